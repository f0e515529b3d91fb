/* Cost of the nRF24L01 protocols' timer callbacks: one packet period each
 * (Bayang: build, XN297 frame, write, modes and the console trace, and with
 * telemetry the four receive checks; SymaX: build, write and trace), on the
 * bus without a chip that the desktop has (every byte echoed).
 *
 *   nrf24_bench                                   Google Benchmark timings
 *   nrf24_bench --packets N bayang|bayang-telem|symax
 *                  N packet periods after the bind and nothing else, for
 *                  callgrind: the difference of two runs with different N,
 *                  divided by the difference in N, is the instruction count
 *                  of one packet. */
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

enum Kind { BAYANG = 0, BAYANG_TELEM, SYMAX };

/* Callbacks per packet period: 900 us / 450, 2250 us / 450, 4000 us / 4000. */
static const int calls_per_packet[3] = {2, 5, 1};

static void setup(int kind)
{
    TEST_Reset();
    memset(&Model, 0, sizeof(Model));
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.module_enable[NRF24L01].port = 0xAAAAAAAAu;
    Model.protocol = kind == SYMAX ? PROTOCOL_SymaX : PROTOCOL_BAYANG;
    Model.num_channels = 10;
    Model.fixed_id = 123456;
    Model.tx_power = TXPOWER_150mW;
    Model.proto_opts[0] = kind == BAYANG_TELEM ? 1 : 0;
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = (i * 1733) % 20000 - 10000;
    proto_state = PROTO_INIT | PROTO_READY;
    (kind == SYMAX ? SYMAX_Cmds : Bayang_Cmds)(PROTOCMD_INIT);
    /* through the bind, so that only data packets are measured */
    for (int i = 0; i < 40; i++)
        timer_callback();
    test_bus.clear();
    TEST_ClearConsole();
}

static void one_packet(int kind)
{
    for (int i = 0; i < calls_per_packet[kind]; i++)
        timer_callback();
    /* the recording bus and console keep their capacity */
    test_bus.clear();
    TEST_ClearConsole();
}

static void BM_Nrf24Packet(benchmark::State &state)
{
    int kind = (int)state.range(0);
    setup(kind);
    for (auto _ : state)
        one_packet(kind);
    CLOCK_StopTimer();
}
BENCHMARK(BM_Nrf24Packet)->Arg(BAYANG)->Arg(BAYANG_TELEM)->Arg(SYMAX)->ArgName("bayang_bayangtelem_symax");

int main(int argc, char **argv)
{
    if (argc >= 4 && strcmp(argv[1], "--packets") == 0) {
        int kind = !strcmp(argv[3], "symax") ? SYMAX : !strcmp(argv[3], "bayang-telem") ? BAYANG_TELEM : BAYANG;
        setup(kind);
        long n = atol(argv[2]);
        for (long i = 0; i < n; i++)
            one_packet(kind);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
