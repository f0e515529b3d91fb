/* Cost of the timer callbacks of the CYRF6936 protocols WK2801, WK2601,
 * WK2401 and J6Pro: one packet period each after the bind (WK: build, write,
 * the status read and every fourth packet the hop; J6Pro: a whole frame, its
 * packet built once and sent four times), on a chip that completes every
 * transmission at the first status read, the test host's recording bus
 * included. Commands as proto_rows.h says (cyrf_bench --packets N ROW). */
#include "mixer.h"
#include "model.h"
#include "proto_rows.h"
#include "tx.h"

static const BenchRow rows[] = {
    /* 2800 us: 1600 + 1200 */
    {"wk2801", PROTOCOL_WK2801, WK2x01_Cmds, 0, 2, 6},
    {"wk2601", PROTOCOL_WK2601, WK2x01_Cmds, 0, 2, 6},
    {"wk2601-6+1", PROTOCOL_WK2601, WK2x01_Cmds, 2, 2, 6},
    {"wk2401", PROTOCOL_WK2401, WK2x01_Cmds, 0, 2, 6},
    /* a 24550 us frame: four transmissions of one packet */
    {"j6pro", PROTOCOL_J6PRO, J6PRO_Cmds, 0, 4, 0},
};

static void setup(const BenchRow &r)
{
    TEST_Reset();
    memset(&Model, 0, sizeof(Model));
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBBu;
    Model.protocol = (u8)r.protocol;
    Model.num_channels = 12;
    Model.tx_power = TXPOWER_150mW;
    Model.proto_opts[0] = r.option0;
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = (i * 1733) % 20000 - 10000;
    BENCH_CyrfCompletesTransmissions();
}

int main(int argc, char **argv) { return BENCH_RowsMain(argc, argv, rows, setup, "BM_CyrfPacket"); }
