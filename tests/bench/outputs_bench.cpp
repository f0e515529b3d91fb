/* Cost of the timer callbacks of the protocols without a radio module of
 * their own: a PPM frame (eleven widths handed to the board), a USB joystick
 * report, and the RF test's packet on each of the four radios (the counter,
 * the send; every 256th packet also the power), on the bus without a chip
 * that the desktop has (every byte echoed), the test host's recording of
 * frames, reports and bus included. Commands as proto_rows.h says
 * (outputs_bench --packets N ROW). */
#include "mixer.h"
#include "model.h"
#include "proto_rows.h"
#include "testoutputs.h"
#include "tx.h"

static const BenchRow rows[] = {
    /* 3000 us */
    {"ppm", PROTOCOL_PPM, PPMOUT_Cmds, 0, 1, 0},
    /* 50000 us */
    {"usbhid", PROTOCOL_USBHID, USBHID_Cmds, 0, 1, 0},
    /* "Rate(ms)" 5: 5000 us; option 0 is the radio */
    {"testrf-cyrf6936", PROTOCOL_TESTRF, TESTRF_Cmds, 0, 1, 0},
    {"testrf-a7105", PROTOCOL_TESTRF, TESTRF_Cmds, 1, 1, 0},
    {"testrf-cc2500", PROTOCOL_TESTRF, TESTRF_Cmds, 2, 1, 0},
    {"testrf-nrf24l01", PROTOCOL_TESTRF, TESTRF_Cmds, 3, 1, 0},
};

static void setup(const BenchRow &r)
{
    TEST_Reset();
    memset(&Model, 0, sizeof(Model));
    memset(&Transmitter, 0, sizeof(Transmitter));
    for (int m = 0; m < 4; m++)
        Transmitter.module_enable[m].port = 0xAAAAAAAAu;
    Model.protocol = (u8)r.protocol;
    Model.num_channels = 12;
    Model.proto_opts[0] = r.option0;
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = (i * 1733) % 20000 - 10000;
}

int main(int argc, char **argv)
{
    return BENCH_RowsMain(argc, argv, rows, setup, "BM_OutputsPacket", TEST_ResetOutputs);
}
