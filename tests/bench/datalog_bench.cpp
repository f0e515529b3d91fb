/* Cost of the data logger: finding the end of the recordings at start-up
 * (an empty 64 KiB log, and one full of the smallest records, the most
 * blocks to walk), and one user-interface tick that writes a record of every
 * item (196 bytes of values, one write to the unbuffered file). */
#include "bench_data.h"
#include "datalog.h"
#include "mixer.h"
#include "model.h"
#include "telemetry.h"
#include "testhost.h"
#include "tx.h"
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>
#include <vector>

/* main.cpp is not linked here: the tick's two hooks */
volatile u8 priority_ready;
void medium_priority_cb(void) {}

#define LOG_SIZE 65536

static void write_log(bool full)
{
    std::vector<u8> b(LOG_SIZE, 0);
    if (full) {
        /* one header selecting an input, then 2-byte records to the end */
        b[0] = DLOG_HEADER_VERSION;
        b[1] = DLOG_HEADER_CHANNELS;
        b[3 + DLOG_INPUTS / 8] = (u8)(1 << (DLOG_INPUTS % 8));
        for (size_t i = DLOG_HEADER_SIZE; i + 1 < b.size(); i += 2)
            b[i] = DLOG_RECORD_MARK;
    }
    FILE *fh = fopen(DATALOG_FILE, "wb");
    if (!fh || fwrite(b.data(), 1, b.size(), fh) != b.size())
        abort();
    fclose(fh);
}

static void setup(void)
{
    static int done;
    if (!done) {
        BENCH_EnterScratch(false);
        done = 1;
    }
    TEST_Reset();
    TX_SetDefaults(&Transmitter);
    MODEL_Clear(&Model, 1);
    memset(&Telemetry, 0, sizeof(Telemetry));
}

static void BM_DatalogFindEnd(benchmark::State &state)
{
    setup();
    write_log(state.range(0) != 0);
    for (auto _ : state) {
        DATALOG_Init();
        benchmark::DoNotOptimize(DATALOG_Remaining());
        TEST_ClearConsole(); /* the start-up line, every time */
    }
    int expect = state.range(0) ? 0 : LOG_SIZE;
    if (DATALOG_Remaining() != expect)
        state.SkipWithError("the end of the data was not where it should be");
    DATALOG_Close();
}
BENCHMARK(BM_DatalogFindEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_DatalogFullRecord(benchmark::State &state)
{
    setup();
    write_log(false);
    memset(Model.datalog.source, 0xFF, sizeof(Model.datalog.source));
    Model.datalog.enable = INP_GEAR1;
    MIXER_GetInputs()[INP_GEAR1] = CHAN_MAX_VALUE;
    DATALOG_Init();
    int written = 0;
    for (auto _ : state) {
        if (DATALOG_Remaining() < DLOG_HEADER_SIZE + 1 + DLOG_MAX_DATA) {
            state.PauseTiming();
            DATALOG_Reset();
            TEST_AdvanceMs(4000);
            state.ResumeTiming();
        }
        TEST_AdvanceMs(1000);
        int before = DATALOG_Remaining();
        DATALOG_Update();
        written += before - DATALOG_Remaining();
    }
    if (written < (int)state.iterations() * (1 + DLOG_MAX_DATA))
        state.SkipWithError("a record was not written on every tick");
    DATALOG_Close();
}
BENCHMARK(BM_DatalogFullRecord)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
