/* Translation lookup and settings reading.
 *   config_bench     Google Benchmark timing of _tr (hit at the front and the
 *                    back of a full 429-entry table, and a miss that scans it
 *                    all), of loading a language file, and of CONFIG_LoadTx */
#include "config/language.h"
#include "bench_data.h"
#include "config/txfile.h"
#include "testhost.h"
#include "tx.h"
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __has_include
#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>
#define HAVE_GBENCH 1
#endif
#endif

volatile u8 priority_ready;
void medium_priority_cb(void) {}

/* A scratch data directory with a full language file and a complete tx.ini. */
static void make_scratch(void)
{
    static int made;
    if (made)
        return;
    made = 1;
    BENCH_EnterScratch(false);
    mkdir("language", 0755);
    FILE *fh = fopen("language/lang1.ben", "w");
    fprintf(fh, "Bench\n");
    for (int i = 0; i < 429; i++)
        fprintf(fh, ":English text number %d\nTranslated text %d\n", i, i);
    fclose(fh);
    TX_SetDefaults(&Transmitter);
    CONFIG_WriteTx();
}

#ifdef HAVE_GBENCH
static void BM_TrHitFirst(benchmark::State &state)
{
    make_scratch();
    CONFIG_ReadLang(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(_tr("English text number 0"));
    CONFIG_ReadLang(0);
}
BENCHMARK(BM_TrHitFirst);

static void BM_TrHitLast(benchmark::State &state)
{
    make_scratch();
    CONFIG_ReadLang(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(_tr("English text number 428"));
    CONFIG_ReadLang(0);
}
BENCHMARK(BM_TrHitLast);

static void BM_TrMissFullTable(benchmark::State &state)
{
    make_scratch();
    CONFIG_ReadLang(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(_tr("A text no language has"));
    CONFIG_ReadLang(0);
}
BENCHMARK(BM_TrMissFullTable);

static void BM_TrNoLanguage(benchmark::State &state)
{
    CONFIG_ReadLang(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(_tr("A text no language has"));
}
BENCHMARK(BM_TrNoLanguage);

static void BM_ReadLangFull(benchmark::State &state)
{
    make_scratch();
    for (auto _ : state)
        CONFIG_ReadLang(1);
    CONFIG_ReadLang(0);
}
BENCHMARK(BM_ReadLangFull);

static void BM_LoadTx(benchmark::State &state)
{
    make_scratch();
    for (auto _ : state)
        CONFIG_LoadTx();
}
BENCHMARK(BM_LoadTx);

BENCHMARK_MAIN();
#else
int main(void)
{
    make_scratch();
    CONFIG_ReadLang(1);
    printf("%s\n", _tr("English text number 428"));
    return 0;
}
#endif
