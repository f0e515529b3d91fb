/* The frame of the protocol benchmarks that measure a table of rows, one per
 * protocol and format: one packet period is `calls_per_packet` timer
 * callbacks after `bind_calls` callbacks that take the protocol past its
 * bind, the recording bus cleared after each (it keeps its capacity).
 *
 *   NAME_bench                    Google Benchmark timings of every row
 *   NAME_bench --packets N ROW    N packet periods of ROW and nothing else,
 *                                 for callgrind: the difference of two runs
 *                                 with different N, divided by the difference
 *                                 in N, is the instruction count of one. */
#pragma once
#include "clock.h"
#include "protocol/protocol.h"
#include "testhost.h"
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

/* main.cpp is not linked into the benchmarks: the tick's ready bits and mixer hook. */
volatile u8 priority_ready;
void medium_priority_cb(void) {}

struct BenchRow {
    const char *name;
    int protocol;
    ProtoCmdFunc cmds;
    s16 option0;
    int calls_per_packet; /* timer callbacks in one packet period */
    int bind_calls;       /* callbacks that take the protocol past its bind */
};

/* A bus whose CYRF6936 completes every transmission: CYRF_04_TX_IRQ_STATUS
 * reads 0x02 (transmit complete), everything else 0. */
static inline void BENCH_CyrfCompletesTransmissions(void)
{
    TEST_SetBusResponder([](u8 out, int, int index) -> u8 {
        static u8 reg;
        if (index == 0)
            reg = out;
        return index > 0 && reg == 0x04 ? 0x02 : 0;
    });
}

/* The row's start (its own: the model and the bus), then its bind calls. */
typedef void (*BenchSetup)(const BenchRow &r);

static inline void BENCH_StartRow(const BenchRow &r, BenchSetup setup)
{
    setup(r);
    proto_state = PROTO_INIT | PROTO_READY;
    r.cmds(PROTOCMD_INIT);
    for (int i = 0; i < r.bind_calls; i++)
        timer_callback();
    test_bus.clear();
    TEST_ClearConsole();
}

/* Called after each packet period when set (a bench whose protocols record
 * into the test host clears that record there). */
static void (*bench_after_packet)(void);

static inline void BENCH_OnePacket(const BenchRow &r)
{
    for (int i = 0; i < r.calls_per_packet; i++)
        timer_callback();
    test_bus.clear();
    TEST_ClearConsole();
    if (bench_after_packet)
        bench_after_packet();
}

/* main() of a row benchmark; the Google Benchmark names are PREFIX/row. */
template <size_t N>
int BENCH_RowsMain(int argc, char **argv, const BenchRow (&rows)[N], BenchSetup setup, const char *prefix,
                   void (*after_packet)(void) = nullptr)
{
    static BenchSetup the_setup;
    the_setup = setup;
    bench_after_packet = after_packet;
    if (argc >= 4 && strcmp(argv[1], "--packets") == 0) {
        for (const BenchRow &r : rows) {
            if (strcmp(r.name, argv[3]))
                continue;
            BENCH_StartRow(r, setup);
            long n = atol(argv[2]);
            for (long i = 0; i < n; i++)
                BENCH_OnePacket(r);
            return 0;
        }
        fprintf(stderr, "no row %s\n", argv[3]);
        return 2;
    }
    for (const BenchRow &r : rows)
        benchmark::RegisterBenchmark((std::string(prefix) + "/" + r.name).c_str(), [&r](benchmark::State &state) {
            BENCH_StartRow(r, the_setup);
            for (auto _ : state)
                BENCH_OnePacket(r);
            CLOCK_StopTimer();
        });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
