/* USB joystick: the report bytes for known channel values, the report rate,
 * a USB layer still busy with the previous report, and the command answers. */
#include "module_free.h"
#include "target.h"

namespace
{

typedef std::vector<s8> Report;

/* The report as a joystick reads it, worked out from channels alone: axis k
 * is channel k+1 in hundredths, held to +-127; button k is channel 9+k above
 * 0.99 %; both only for channels the model has. */
Report expected_report(const s32 *ch, int num_channels)
{
    Report r(9, 0);
    for (int k = 0; k < 8; k++) {
        if (k >= num_channels)
            continue;
        long v = ch[k] / 100;
        r[k] = (s8)(v > 127 ? 127 : v < -127 ? -127 : v);
    }
    for (int k = 0; k < 4; k++)
        if (8 + k < num_channels && ch[8 + k] >= 100)
            r[8] = (s8)(r[8] | (1 << k));
    return r;
}

class UsbHid : public ModuleFreeProtocol
{
  protected:
    void SetUp() override { start(PROTOCOL_USBHID, 12); }
    /* One report period: the callback must come back 50000 us later. */
    void period() { EXPECT_EQ(50000, timer_callback()); }
    Report report()
    {
        size_t n = test_hid_reports.size();
        period();
        EXPECT_EQ(n + 1, test_hid_reports.size()) << "one report per period";
        return test_hid_reports.empty() ? Report() : test_hid_reports.back();
    }
};

TEST_F(UsbHid, ReportBytesForKnownValues)
{
    struct {
        const char *what;
        int num_channels;
        s32 ch[12];
        Report want;
    } cases[] = {
        {"centre", 12, {0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"full throw and beyond",
         12,
         {10000, -10000, 15000, -12800, 12699, -12799, 99, -199, 0, 0, 0, 0},
         {100, -100, 127, -127, 126, -127, 0, -1, 0}},
        {"buttons from channels 9-12",
         12,
         {0, 0, 0, 0, 0, 0, 0, 0, 100, 99, -5000, 10000},
         {0, 0, 0, 0, 0, 0, 0, 0, 0x09}},
        {"all four buttons", 12, {0, 0, 0, 0, 0, 0, 0, 0, 101, 20000, 300, 10000}, {0, 0, 0, 0, 0, 0, 0, 0, 0x0F}},
        {"axes beyond the model's channels",
         3,
         {5000, 6000, 7000, 8000, 9000, 1, 2, 3, 10000, 10000, 10000, 10000},
         {50, 60, 70, 0, 0, 0, 0, 0, 0}},
        {"buttons beyond the model's channels",
         10,
         {0, 0, 0, 0, 0, 0, 0, 0, 10000, 10000, 10000, 10000},
         {0, 0, 0, 0, 0, 0, 0, 0, 0x03}},
    };
    for (auto &c : cases) {
        Model.num_channels = (u8)c.num_channels;
        for (int i = 0; i < 12; i++)
            Channels[i] = c.ch[i];
        USBHID_Cmds(PROTOCMD_INIT);
        Report r = report();
        EXPECT_EQ(c.want, r) << c.what;
        EXPECT_EQ(expected_report(c.ch, c.num_channels), r) << c.what;
    }
}

TEST_F(UsbHid, ReportRoundTripOverRandomChannels)
{
    u32 seed = 0x1234567;
    USBHID_Cmds(PROTOCMD_INIT);
    for (int n = 0; n < 500; n++) {
        s32 ch[12];
        for (int i = 0; i < 12; i++) {
            ch[i] = (s32)(rand32_r(&seed, 0) % 40001) - 20000;
            Channels[i] = ch[i];
        }
        Model.num_channels = (u8)(1 + n % 12);
        USBHID_Cmds(PROTOCMD_INIT);
        Report r = report();
        ASSERT_EQ(expected_report(ch, Model.num_channels), r) << "report " << n;
        /* and the report reads back to the channels, to the hundredth */
        for (int k = 0; k < 8 && k < Model.num_channels; k++) {
            if (ch[k] > -12700 && ch[k] < 12800) {
                ASSERT_EQ(ch[k] / 100, r[k]);
            }
        }
    }
}

TEST_F(UsbHid, StartsTheDeviceAndReportsEvery50ms)
{
    Channels[0] = 2500;
    USBHID_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(1, test_hid_enables);
    EXPECT_EQ(1, PrevXferComplete);
    EXPECT_TRUE(timer_enable & (1 << 2));
    EXPECT_EQ(1000u + 1000u, msec_cbtime[2]) << "first report 1000 us after the start";
    EXPECT_TRUE(test_hid_reports.empty());
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(25, report()[0]);
    /* the value of the moment goes out */
    Channels[0] = -2500;
    EXPECT_EQ(-25, report()[0]);
    EXPECT_EQ(0u, USBHID_Cmds(PROTOCMD_DEINIT));
    EXPECT_EQ(1, test_hid_disables);
}

TEST_F(UsbHid, WaitsWhileTheUsbLayerIsBusy)
{
    TEST_HoldHidTransfers(1);
    USBHID_Cmds(PROTOCMD_INIT);
    report();
    EXPECT_EQ(0, PrevXferComplete);
    /* no report while the last is on its way; the period stays */
    for (int i = 0; i < 3; i++)
        period();
    EXPECT_EQ(1u, test_hid_reports.size());
    TEST_HidTransferDone();
    Channels[1] = 10000;
    EXPECT_EQ(100, report()[1]);
    /* a restart finds the device free again */
    USBHID_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(1, PrevXferComplete);
}

TEST_F(UsbHid, CommandAnswers)
{
    EXPECT_EQ(1u, USBHID_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(12u, USBHID_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(6u, USBHID_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ(PROTO_TELEM_UNSUPPORTED, (int)(intptr_t)USBHID_Cmds(PROTOCMD_TELEMETRYSTATE));
    for (ProtoCmds c :
         {PROTOCMD_CURRENT_ID, PROTOCMD_GETOPTIONS, PROTOCMD_SETOPTIONS, PROTOCMD_TELEMETRYTYPE, PROTOCMD_RESET})
        EXPECT_EQ(0u, USBHID_Cmds(c)) << c;
    USBHID_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(1, test_hid_enables) << "bind starts it like init";
}

TEST_F(UsbHid, TheManagerRunsAndStopsIt)
{
    PROTOCOL_Init(1);
    ASSERT_TRUE(proto_state & PROTO_READY);
    EXPECT_EQ(12, PROTOCOL_NumChannels());
    EXPECT_EQ(nullptr, PROTOCOL_GetOptions());
    TEST_RunTicks(1000 + 50000 * 3);
    EXPECT_EQ(4u, test_hid_reports.size());
    PROTOCOL_DeInit();
    EXPECT_EQ(1, test_hid_disables);
    TEST_RunTicks(100000);
    EXPECT_EQ(4u, test_hid_reports.size());
}

} // namespace
