/* Cost of the DSM2/DSMX timer callback: one packet of 12 channels built and
 * sent on its two radio channels (the callbacks of 11000 us: build, two
 * transmissions, their status polls, the next radio channel's codes, the
 * power, and with telemetry the receive window, which here always holds a
 * flight log to parse), on a chip that completes every transmission.
 *
 *   dsm_bench                         Google Benchmark timings
 *   dsm_bench --packets N NAME        N packets of the row NAME (dsm2, dsmx,
 *                                     dsmx-telem) and nothing else, for
 *                                     callgrind: the difference of two runs
 *                                     with different N, divided by the
 *                                     difference in N, is the instruction
 *                                     count of one packet. */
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

struct Row {
    const char *name;
    int protocol;
    int telemetry;
};
static const Row rows[] = {{"dsm2", PROTOCOL_DSM2, 0}, {"dsmx", PROTOCOL_DSMX, 0}, {"dsmx-telem", PROTOCOL_DSMX, 1}};

/* A flight log as the receiver sends it, big-endian words. */
static const u8 flight_log[16] = {0x7F, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0, 0x01, 0xF4};

static u8 respond(u8 out, int, int index)
{
    static u8 reg;
    if (index == 0) {
        reg = out;
        return 0;
    }
    switch (reg) {
    case 0x04: return 0x02; /* transmission complete */
    case 0x07: return 0x02; /* a packet received */
    case 0x09: return 16;
    case 0x21: return index <= 16 ? flight_log[index - 1] : 0;
    default: return 0;
    }
}

static void setup(const Row &r)
{
    TEST_Reset();
    memset(&Model, 0, sizeof(Model));
    memset(&Transmitter, 0, sizeof(Transmitter));
    memset(&Telemetry, 0, sizeof(Telemetry));
    Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBBu;
    Model.protocol = (u8)r.protocol;
    Model.num_channels = 12;
    Model.tx_power = TXPOWER_150mW;
    Model.proto_opts[0] = (s16)r.telemetry;
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = (i * 1733) % 20000 - 10000;
    TEST_SetBusResponder(respond);
    DSM2_Cmds(PROTOCMD_INIT);
    timer_callback(); /* the channel selection */
    test_bus.clear();
}

/* One packet: callbacks until their delays add up to 11000 us. */
static void one_packet(void)
{
    unsigned sum = 0;
    while (sum < 11000)
        sum += timer_callback();
    test_bus.clear(); /* the recording bus keeps its capacity */
}

static void BM_DsmPacket(benchmark::State &state)
{
    setup(rows[state.range(0)]);
    for (auto _ : state)
        one_packet();
    state.SetLabel(rows[state.range(0)].name);
    CLOCK_StopTimer();
}
BENCHMARK(BM_DsmPacket)->DenseRange(0, (int)(sizeof(rows) / sizeof(rows[0])) - 1)->ArgName("row");

int main(int argc, char **argv)
{
    if (argc >= 4 && strcmp(argv[1], "--packets") == 0) {
        for (const Row &r : rows) {
            if (strcmp(r.name, argv[3]) != 0)
                continue;
            setup(r);
            long n = atol(argv[2]);
            for (long i = 0; i < n; i++)
                one_packet();
            return 0;
        }
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
