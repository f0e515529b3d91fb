/* Cost of the A7105 protocols' timer callbacks, one packet period each, on a
 * bus whose every read is 0 (as on the desktop): AFHDS-2A (the transmission
 * with its reply check, then the receive window), Hubsan (the packet and its
 * seven receive slots, telemetry on), Flysky (one packet) and Joysway (one
 * packet).
 *
 *   a7105_bench                                   Google Benchmark timings
 *   a7105_bench --packets N NAME                  N packet periods of NAME
 *                                                 (afhds2a, hubsan, flysky,
 *                                                 joysway) and nothing
 *                                                 else, for callgrind: the
 *                                                 difference of two runs with
 *                                                 different N, divided by the
 *                                                 difference in N, is the
 *                                                 instruction count of one
 *                                                 packet. */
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

enum { AFHDS2A = 0, HUBSAN, FLYSKY, JOYSWAY, PROTOCOLS };
static const char *const names[PROTOCOLS] = {"afhds2a", "hubsan", "flysky", "joysway"};
static const unsigned period_units[PROTOCOLS] = {3850, 10000, 1510, 6000};

static void setup(int which)
{
    TEST_Reset();
    memset(&Model, 0, sizeof(Model));
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.module_enable[A7105].port = 0xAAAAAAAAu;
    Model.num_channels = 12;
    Model.fixed_id = 123456;
    Model.tx_power = TXPOWER_100mW;
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = (i * 1733) % 20000 - 10000;
    TEST_SetBusResponder([](u8, int, int) -> u8 { return 0; });
    switch (which) {
    case AFHDS2A:
        Model.protocol = PROTOCOL_AFHDS2A;
        Model.proto_opts[1] = 50;
        AFHDS2A_Cmds(PROTOCMD_INIT);
        break;
    case HUBSAN:
        Model.protocol = PROTOCOL_HUBSAN;
        Model.proto_opts[0] = 1; /* H301: bound at once */
        HUBSAN_Cmds(PROTOCMD_INIT);
        break;
    case FLYSKY:
        Model.protocol = PROTOCOL_FLYSKY;
        FLYSKY_Cmds(PROTOCMD_INIT);
        break;
    default:
        Model.protocol = PROTOCOL_JOYSWAY;
        JOYSWAY_Cmds(PROTOCMD_INIT);
        break;
    }
    test_bus.clear();
}

/* One packet period: callbacks until their delays add up to the period. */
static void one_packet(int which)
{
    unsigned sum = 0;
    while (sum < period_units[which])
        sum += timer_callback();
    test_bus.clear(); /* the recording bus keeps its capacity */
}

static void BM_A7105Packet(benchmark::State &state)
{
    int which = (int)state.range(0);
    setup(which);
    state.SetLabel(names[which]);
    for (auto _ : state)
        one_packet(which);
    CLOCK_StopTimer();
}
BENCHMARK(BM_A7105Packet)->DenseRange(0, PROTOCOLS - 1)->ArgName("protocol");

int main(int argc, char **argv)
{
    if (argc >= 4 && strcmp(argv[1], "--packets") == 0) {
        int which = -1;
        for (int i = 0; i < PROTOCOLS; i++)
            if (strcmp(argv[3], names[i]) == 0)
                which = i;
        if (which < 0)
            return 2;
        setup(which);
        long n = atol(argv[2]);
        for (long i = 0; i < n; i++)
            one_packet(which);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
