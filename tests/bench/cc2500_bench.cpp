/* Cost of the CC2500 protocols' timer callbacks on a bus whose every read is
 * 0 (as on the desktop): FrSky X, one 90-unit frame of 12 channels (the
 * packet and its receive window), with and without the desktop's emulated
 * reception; Frsky two-way, one 360-unit cycle (three packets and a receive
 * slot), likewise; Frsky-V8, one 9006-unit data packet; Skyartec, one
 * 36000-unit cycle of six packets after its 10000 bind cycles; S-FHSS, one
 * 6800-unit hop of two packets after its calibrations.
 *
 *   cc2500_bench                                 Google Benchmark timings
 *   cc2500_bench --packets N NAME                N periods of NAME (frskyx,
 *                                                frskyx-emu, frsky2way,
 *                                                frsky2way-emu, frsky1way,
 *                                                skyartec, sfhss) and nothing
 *                                                else, for callgrind: the
 *                                                difference of two runs with
 *                                                different N, divided by the
 *                                                difference in N, is the
 *                                                instruction count of one
 *                                                period. */
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testhost.h"
#include "testradio.h"
#include "tx.h"
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

/* main.cpp is not linked into the benchmarks: the tick's ready bits and mixer hook. */
volatile u8 priority_ready;
void medium_priority_cb(void) {}

static const struct Row {
    const char *name;
    int protocol;
    ProtoCmdFunc cmds;
    int emulated;
    unsigned period; /* protocol units of one frame or cycle */
    unsigned warmup; /* units run before the steady periods */
} rows[] = {
    {"frskyx", PROTOCOL_FRSKYX, FRSKYX_Cmds, 0, 90, 0},
    {"frskyx-emu", PROTOCOL_FRSKYX, FRSKYX_Cmds, 1, 90, 0},
    {"frsky2way", PROTOCOL_FRSKY2WAY, FRSKY2WAY_Cmds, 0, 360, 270},
    {"frsky2way-emu", PROTOCOL_FRSKY2WAY, FRSKY2WAY_Cmds, 1, 360, 270},
    {"frsky1way", PROTOCOL_FRSKY1WAY, FRSKY1WAY_Cmds, 0, 9006, 0},
    {"skyartec", PROTOCOL_SKYARTEC, SKYARTEC_Cmds, 0, 36000, 10000u * 36000},
    {"sfhss", PROTOCOL_SFHSS, SFHSS_Cmds, 0, 6800, 2000 * 30},
};

static void setup(const Row &r)
{
    TEST_Reset();
    memset(&Model, 0, sizeof(Model));
    memset(&Transmitter, 0, sizeof(Transmitter));
    memset(&Telemetry, 0, sizeof(Telemetry));
    TELEMETRY_SetType(TELEM_FRSKY);
    Transmitter.module_enable[CC2500].port = 0xAAAAAAAAu;
    Model.protocol = (u8)r.protocol;
    Model.num_channels = r.protocol == PROTOCOL_FRSKYX ? 12 : 8;
    Model.fixed_id = 123456;
    Model.tx_power = TXPOWER_100mW;
    Model.proto_opts[r.protocol == PROTOCOL_FRSKYX ? 1 : 3] = 100; /* AD2GAIN */
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = (i * 1733) % 20000 - 10000;
    TEST_SetEmulatedTelemetry(r.emulated);
    TEST_SetBusResponder([](u8, int, int) -> u8 { return 0; });
    r.cmds(PROTOCMD_INIT);
    /* into the steady frames: FrSky X starts with its first packet, two-way
     * with state 10 and its first slot, Skyartec past its bind, S-FHSS past
     * its calibrations */
    unsigned sum = 0;
    for (int calls = 1; sum < r.warmup; calls++) {
        sum += timer_callback();
        if (calls % 1000 == 0)
            test_bus.clear();
    }
    test_bus.clear();
}

/* One period: callbacks until their delays add up to it. */
static void one_period(const Row &r)
{
    unsigned sum = 0;
    while (sum < r.period)
        sum += timer_callback();
    test_bus.clear(); /* the recording bus keeps its capacity */
    test_uart_sent.clear();
}

static void BM_CC2500Period(benchmark::State &state)
{
    const Row &r = rows[state.range(0)];
    setup(r);
    state.SetLabel(r.name);
    for (auto _ : state)
        one_period(r);
    CLOCK_StopTimer();
}
BENCHMARK(BM_CC2500Period)->DenseRange(0, NUM_ELEMS(rows) - 1)->ArgName("row");

int main(int argc, char **argv)
{
    if (argc >= 4 && strcmp(argv[1], "--packets") == 0) {
        for (const Row &r : rows) {
            if (strcmp(argv[3], r.name) != 0)
                continue;
            setup(r);
            long n = atol(argv[2]);
            for (long i = 0; i < n; i++)
                one_period(r);
            return 0;
        }
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
