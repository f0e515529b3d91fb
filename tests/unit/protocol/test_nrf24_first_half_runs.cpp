/* V202 ... BlueFly under the real manager on the tick, one row per protocol
 * and format: started by PROTOCOL_Init from the protocol table, packets go
 * out, the channel count and options come through the manager, and
 * PROTOCOL_DeInit stops it (the chip powered down, or as the protocol leaves
 * it). */
#include "nrf24_protocol_test.h"

struct RunRow {
    const char *name;
    int protocol;
    ProtoCmdFunc cmds;
    s16 opts[2];
    int numchan;
    bool has_options;
    u32 ms;          /* under the manager until packets have gone out */
    u8 config_after; /* CONFIG after PROTOCOL_DeInit */
};

static const RunRow ROWS[] = {
    {"V202", PROTOCOL_V202, V202_Cmds, {0, 0}, 12, true, 60000, 0x08},
    {"V202 JXD-506 rebind", PROTOCOL_V202, V202_Cmds, {1, 1}, 12, true, 60000, 0x08},
    {"SLT", PROTOCOL_SLT, SLT_Cmds, {0, 0}, 6, false, 60000, 0x08},
    {"HiSky", PROTOCOL_HiSky, HiSky_Cmds, {0, 0}, 7, true, 2000, 0x08},
    {"HiSky HK310", PROTOCOL_HiSky, HiSky_Cmds, {1, 0}, 7, true, 2000, 0x08},
    {"YD717", PROTOCOL_YD717, YD717_Cmds, {0, 0}, 9, true, 2000, 0x08},
    {"YD717 SymaX4 no ack", PROTOCOL_YD717, YD717_Cmds, {4, 1}, 9, true, 2000, 0x08},
    {"CFlie", PROTOCOL_CFlie, CFlie_Cmds, {0, 0}, 5, true, 2000, 0x00},
    {"CFlie telemetry", PROTOCOL_CFlie, CFlie_Cmds, {1, 0}, 5, true, 2000, 0x00},
    {"H377", PROTOCOL_H377, H377_Cmds, {0, 0}, 6, false, 2000, 0x08},
    {"HM830", PROTOCOL_HM830, HM830_Cmds, {0, 0}, 5, false, 2000, 0x08},
    {"KN", PROTOCOL_KN, KN_Cmds, {0, 0}, 11, true, 12000, 0x08},
    {"KN rebind", PROTOCOL_KN, KN_Cmds, {1, 0}, 11, true, 12000, 0x08},
    {"ESky150", PROTOCOL_ESKY150, ESKY150_Cmds, {1, 0}, 7, true, 12000, 0x08},
    {"ESky", PROTOCOL_ESKY, ESKY_Cmds, {0, 0}, 6, false, 60000, 0x0E},
    {"BlueFly", PROTOCOL_BLUEFLY, BlueFly_Cmds, {0, 0}, 6, false, 2000, 0x08},
};

class FirstHalfRuns : public NrfProtocolTest, public ::testing::WithParamInterface<RunRow>
{
  protected:
    void SetUp() override { Prepare(GetParam().protocol, GetParam().cmds, 4); }
};

TEST_P(FirstHalfRuns, RunsUnderTheManagerOnTheTick)
{
    const RunRow &r = GetParam();
    EXPECT_EQ(r.cmds, PROTOCOL_CmdsOf(r.protocol)) << "its row of the protocol table";
    Model.proto_opts[0] = r.opts[0];
    Model.proto_opts[1] = r.opts[1];
    PROTOCOL_Init(0);
    ASSERT_TRUE(proto_state & PROTO_READY);
    EXPECT_EQ(r.numchan, PROTOCOL_NumChannels());
    EXPECT_EQ(r.has_options, PROTOCOL_GetOptions() != NULL);
    TEST_RunTicks(r.ms);
    EXPECT_TRUE(timer_enable & (1 << 2)) << "the protocol's timer runs";
    EXPECT_GT(chip.sent.size(), 0u) << "packets go out";
    PROTOCOL_DeInit();
    EXPECT_EQ(r.config_after, chip.config());
    size_t n = chip.sent.size();
    TEST_RunTicks(1000);
    EXPECT_EQ(n, chip.sent.size()) << "and nothing more after it";
}

INSTANTIATE_TEST_SUITE_P(FirstHalf, FirstHalfRuns, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<RunRow> &info) {
                             std::string s = info.param.name;
                             for (char &c : s)
                                 if (!isalnum((unsigned char)c))
                                     c = '_';
                             return s;
                         });
