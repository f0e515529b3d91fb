/* Cost of the nRF24L01 protocols' timer callbacks: one packet period each
 * (Bayang: build, XN297 frame, write, modes and the console trace, and with
 * telemetry the four receive checks; SymaX: build, write and trace; the other
 * rows as their protocol files say), on the bus without a chip that the
 * desktop has (every byte echoed).
 *
 * Commands as proto_rows.h says (nrf24_bench --packets N ROW).
 *
 * One row per protocol and format: add yours to `rows`. */
#include "mixer.h"
#include "model.h"
#include "proto_rows.h"
#include "tx.h"

static const BenchRow rows[] = {
    /* 900 us / 450 */
    {"bayang", PROTOCOL_BAYANG, Bayang_Cmds, 0, 2, 40},
    /* 2250 us / 450 */
    {"bayang-telem", PROTOCOL_BAYANG, Bayang_Cmds, 1, 5, 40},
    /* 4000 us / 4000 */
    {"symax", PROTOCOL_SymaX, SYMAX_Cmds, 0, 1, 40},
    /* 4000 us: the transmit-status look and the packet */
    {"v202", PROTOCOL_V202, V202_Cmds, 0, 1, 0},
    /* a frame of three packets, 1000 + 1000 + 20000 us (every 100th frame
     * with its bind packet) */
    {"slt", PROTOCOL_SLT, SLT_Cmds, 0, 3, 0},
    /* 3333 us */
    {"esky", PROTOCOL_ESKY, ESKY_Cmds, 0, 1, 0},
    /* 900 us / 100: a cycle of nine calls */
    {"hisky", PROTOCOL_HiSky, HiSky_Cmds, 0, 9, 0},
    /* 500 us / 100 */
    {"hisky-hk310", PROTOCOL_HiSky, HiSky_Cmds, 1, 5, 0},
    /* HiSky's 900 us with the console line of every packet */
    {"h377", PROTOCOL_H377, H377_Cmds, 0, 9, 0},
    /* 600 us / 100 */
    {"bluefly", PROTOCOL_BLUEFLY, BlueFly_Cmds, 0, 6, 0},
    /* 2000 us ("WLToys"): a fifth of the packets read the controls */
    {"kn", PROTOCOL_KN, KN_Cmds, 0, 1, 0},
    /* 4800 us: every second packet reads the controls */
    {"esky150", PROTOCOL_ESKY150, ESKY150_Cmds, 0, 1, 0},
    /* 1000 us: the look at the last packet's acknowledge, then the next
     * (every read 0xFF: acknowledged at the first look) */
    {"yd717", PROTOCOL_YD717, YD717_Cmds, 0, 1, 2},
    /* 20000 us: one look at the last packet's acknowledge and the next */
    {"hm830", PROTOCOL_HM830, HM830_Cmds, 0, 1, 2},
    /* 10500 us: the commander packet, then its acknowledge looked at (the
     * fixed id names no rate: the search finds channel 0 at once) */
    {"cflie", PROTOCOL_CFlie, CFlie_Cmds, 0, 2, 2},
    /* the same with "Telemetry" on: every other packet a log request */
    {"cflie-telem", PROTOCOL_CFlie, CFlie_Cmds, 1, 2, 2},
    /* CX10 ... Q303: one callback per packet */
    {"cx10", PROTOCOL_CX10, CX10_Cmds, 0, 1, 10},
    {"cg023", PROTOCOL_CG023, CG023_Cmds, 0, 1, 30},
    {"h8-3d", PROTOCOL_H8_3D, H8_3D_Cmds, 0, 1, 20},
    {"mt99xx", PROTOCOL_MT99XX, MT99XX_Cmds, 0, 1, 30},
    {"q303", PROTOCOL_Q303, Q303_Cmds, 0, 1, 10},
    {"mjxq", PROTOCOL_MJXQ, MJXq_Cmds, 0, 1, 30},
    {"mjxq-h26d", PROTOCOL_MJXQ, MJXq_Cmds, 3, 1, 30},
    {"hontai", PROTOCOL_HONTAI, HonTai_Cmds, 0, 1, 30},
    {"hontai-jjrcx1", PROTOCOL_HONTAI, HonTai_Cmds, 1, 1, 30},
    {"fy326", PROTOCOL_FY326, FY326_Cmds, 0, 1, 5},
    {"fq777", PROTOCOL_FQ777, FQ777_Cmds, 0, 1, 25},
    {"inav", PROTOCOL_INAV, INAV_Cmds, 0, 1, 5},
    {"inav-telem-off", PROTOCOL_INAV, INAV_Cmds, 1, 1, 5},
    /* a cycle of 12000 us: the switch and two packets */
    {"assan", PROTOCOL_ASSAN, ASSAN_Cmds, 0, 3, 0},
};

static void setup(const BenchRow &r)
{
    TEST_Reset();
    memset(&Model, 0, sizeof(Model));
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.module_enable[NRF24L01].port = 0xAAAAAAAAu;
    Model.protocol = (u8)r.protocol;
    Model.num_channels = 10;
    Model.fixed_id = 123456;
    Model.tx_power = TXPOWER_150mW;
    Model.proto_opts[0] = r.option0;
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = (i * 1733) % 20000 - 10000;
}

int main(int argc, char **argv) { return BENCH_RowsMain(argc, argv, rows, setup, "BM_Nrf24Packet"); }
