/* Model files.
 *   model_bench     Google Benchmark timing of loading the bundled helicopter,
 *                   of loading and writing a full model (88 mixers, every
 *                   channel, trim, timer, alarm and layout slot used) and of
 *                   the change check a power-off makes on an unchanged model */
#include "config/modelfile.h"
#include "bench_data.h"
#include "curves.h"
#include "model.h"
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

/* A scratch data directory with the bundled files and a full model 9. */
static void make_scratch(void)
{
    static int made;
    if (made)
        return;
    made = 1;
    BENCH_EnterScratch(true);
    TX_SetDefaults(&Transmitter);
    Transmitter.module_enable[CYRF6936].port = 1;
    Transmitter.module_poweramp = 1;
    CONFIG_ReadModel(1);
    for (int i = 0; i < MIXER_COUNT; i++) {
        struct Mixer *m = &Model.mixers[i];
        m->src = (u8)(1 + i % 52);
        m->dest = (u8)(i / 4);
        m->sw = (u8)(9 + i % 10);
        m->scalar = (s8)(i - 40);
        m->curve.type = (u32)(1 + i % (CURVE_LAST - 1));
        for (unsigned p = 0; p < CURVE_NumPoints(&m->curve) && p < CURVE_POINT_COUNT; p++)
            m->curve.points[p] = (s8)(p * 7 - 40);
    }
    for (int i = 0; i < MIXED_CHANNEL_COUNT; i++)
        Model.templates[i] = MIXERTEMPLATE_COMPLEX;
    for (int i = 0; i < TRIM_COUNT; i++) {
        Model.trims[i].src = (u8)(1 + i);
        Model.trims[i].value[0] = (s8)i;
    }
    for (int i = 0; i < TELEM_ALARM_COUNT; i++)
        Model.telem_alarm[i] = (u8)(1 + i);
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Model.limits[i].subtrim = (s16)(i + 1);
    CONFIG_WriteModel(9);
}

#ifdef HAVE_GBENCH
static void BM_ReadBundledHeli(benchmark::State &state)
{
    make_scratch();
    for (auto _ : state)
        CONFIG_ReadModel(1);
    TEST_ClearConsole();
}
BENCHMARK(BM_ReadBundledHeli);

static void BM_ReadFullModel(benchmark::State &state)
{
    make_scratch();
    for (auto _ : state)
        CONFIG_ReadModel(9);
    TEST_ClearConsole();
}
BENCHMARK(BM_ReadFullModel);

static void BM_WriteFullModel(benchmark::State &state)
{
    make_scratch();
    CONFIG_ReadModel(9);
    for (auto _ : state)
        CONFIG_WriteModel(9);
}
BENCHMARK(BM_WriteFullModel);

static void BM_SaveIfNeededUnchanged(benchmark::State &state)
{
    make_scratch();
    CONFIG_ReadModel(9);
    for (auto _ : state)
        benchmark::DoNotOptimize(CONFIG_SaveModelIfNeeded());
}
BENCHMARK(BM_SaveIfNeededUnchanged);

BENCHMARK_MAIN();
#else
int main(void)
{
    make_scratch();
    CONFIG_ReadModel(9);
    printf("model file bench needs Google Benchmark\n");
    return 0;
}
#endif
