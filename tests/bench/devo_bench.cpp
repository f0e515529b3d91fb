/* Cost of the DEVO protocol's timer callback: one packet period (build,
 * scramble, write, poll, and with telemetry the receive window).
 *
 *   devo_bench                      Google Benchmark timings
 *   devo_bench --packets N [telem]  N packet periods and nothing else, for
 *                                   callgrind: the difference of two runs with
 *                                   different N, divided by the difference in N,
 *                                   is the instruction count of one packet. */
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testhost.h"
#include "tx.h"
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

/* main.cpp is not linked into the benchmarks: the tick's ready bits and mixer hook. */
volatile u8 priority_ready;
void medium_priority_cb(void) {}

static void setup(int telemetry)
{
    TEST_Reset();
    memset(&Model, 0, sizeof(Model));
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBBu;
    Model.protocol = PROTOCOL_DEVO;
    Model.num_channels = 12;
    Model.fixed_id = 123456;
    Model.proto_opts[0] = telemetry ? 0 : 1;
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = (i * 1733) % 20000 - 10000;
    /* a chip that completes every transmission, so the hop path runs too */
    TEST_SetBusResponder([](u8 out, int, int index) -> u8 {
        static u8 reg;
        if (index == 0)
            reg = out;
        return index > 0 && reg == 0x04 ? 0x02 : 0;
    });
    DEVO_Cmds(PROTOCMD_INIT);
    test_bus.clear();
}

/* One packet period: callbacks until their delays add up to 2400 us. */
static void one_packet(void)
{
    unsigned sum = 0;
    while (sum < 2400)
        sum += timer_callback();
    test_bus.clear(); /* the recording bus keeps its capacity */
}

static void BM_DevoPacket(benchmark::State &state)
{
    setup((int)state.range(0));
    for (auto _ : state)
        one_packet();
    CLOCK_StopTimer();
}
BENCHMARK(BM_DevoPacket)->Arg(0)->Arg(1)->ArgName("telemetry");

int main(int argc, char **argv)
{
    if (argc >= 3 && strcmp(argv[1], "--packets") == 0) {
        setup(argc >= 4);
        long n = atol(argv[2]);
        for (long i = 0; i < n; i++)
            one_packet();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
