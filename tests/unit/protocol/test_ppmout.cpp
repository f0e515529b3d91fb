/* PPM output: the pulse list of a frame from the channels and the options,
 * the channel count the frame holds, and a trainer port taken by PPM input. */
#include "module_free.h"

namespace
{

typedef std::vector<u16> Widths;

class PpmOut : public ModuleFreeProtocol
{
  protected:
    void SetUp() override { start(PROTOCOL_PPM, 8); }
    void options(s16 center, s16 delta, s16 notch, s16 frame)
    {
        Model.proto_opts[0] = center;
        Model.proto_opts[1] = delta;
        Model.proto_opts[2] = notch;
        Model.proto_opts[3] = frame;
    }
    /* The next frame: one callback, which must come back 3000 us later. */
    TestPpmFrame frame()
    {
        size_t n = test_ppm_frames.size();
        EXPECT_EQ(3000, timer_callback());
        EXPECT_EQ(n + 1, test_ppm_frames.size()) << "one frame per call";
        return test_ppm_frames.empty() ? TestPpmFrame{} : test_ppm_frames.back();
    }
};

TEST_F(PpmOut, ChannelCountFollowsTheFrame)
{
    struct {
        s16 center, delta, notch, frame;
        int channels;
    } cases[] = {
        {0, 0, 0, 0, 10},             /* no options yet */
        {1100, 400, 400, 22500, 11},  /* the defaults: 22100 / 1900 */
        {1800, 700, 500, 10000, 3},   /* 9500 / 3000 */
        {1000, 100, 100, 30000, 12},  /* 24 fit, at most 12 are sent */
        {1800, 700, 500, 30000, 9},   /* 29500 / 3000 */
        {1000, 100, 100, -5000, 12},  /* negative (from a model file) */
        {-600, 100, 500, 22500, 12},  /* no period at all: not a division by 0 */
        {-1000, 100, 100, 22500, 12}, /* a negative period */
    };
    for (auto &c : cases) {
        options(c.center, c.delta, c.notch, c.frame);
        EXPECT_EQ(c.channels, (int)PPMOUT_Cmds(PROTOCMD_NUMCHAN))
            << c.center << " " << c.delta << " " << c.notch << " " << c.frame;
    }
}

TEST_F(PpmOut, OptionsAreNumericWithDefaultsForANewModel)
{
    const char *const *table = (const char *const *)PPMOUT_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(1100, Model.proto_opts[0]);
    EXPECT_EQ(400, Model.proto_opts[1]);
    EXPECT_EQ(400, Model.proto_opts[2]);
    EXPECT_EQ(22500, Model.proto_opts[3]);
    struct {
        const char *name;
        int min, max, step, long_step;
    } want[] = {
        {"Center PW", 1000, 1800, 10, 50},
        {"Delta PW", 100, 700, 10, 50},
        {"Notch PW", 100, 500, 10, 50},
        {"Frame Size", 10000, 30000, 100, 500},
    };
    for (int k = 0; k < 4; k++) {
        const char *const *v = PROTOCOL_OptionValues(table, k);
        ASSERT_NE(nullptr, v) << k;
        EXPECT_STREQ(want[k].name, v[-1]);
        EXPECT_TRUE(PROTOCOL_OptionIsNumeric(v)) << want[k].name;
        EXPECT_EQ(want[k].min, atoi(v[0]));
        EXPECT_EQ(want[k].max, atoi(v[1]));
        EXPECT_EQ(want[k].step, PROTOCOL_OptionStep(v, 0)) << want[k].name;
        EXPECT_EQ(want[k].long_step, PROTOCOL_OptionStep(v, 1)) << want[k].name;
    }
    EXPECT_EQ(nullptr, PROTOCOL_OptionValues(table, 4));
    /* options a user set stay; out of range (a model file) they are limited */
    struct {
        s16 in[4], out[4];
    } cases[] = {
        {{1500, 500, 300, 20000}, {1500, 500, 300, 20000}},
        {{5000, 50, 900, 5}, {1800, 100, 500, 10000}},
        {{-600, 1000, -5, 32000}, {1000, 700, 100, 30000}},
    };
    for (auto &c : cases) {
        options(c.in[0], c.in[1], c.in[2], c.in[3]);
        PPMOUT_Cmds(PROTOCMD_GETOPTIONS);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(c.out[k], Model.proto_opts[k]) << c.in[0] << " option " << k;
    }
}

TEST_F(PpmOut, FrameOfTheDefaults)
{
    const s32 values[8] = {10000, -10000, 0, 5000, -1, 15000, -3333, 9999};
    for (int i = 0; i < 8; i++)
        Channels[i] = values[i];
    Channels[8] = 7777; /* beyond the model's channels */
    PPMOUT_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(1, test_pwm_inits);
    EXPECT_TRUE(timer_enable & (1 << 2));
    EXPECT_EQ(1000u + 1000u, msec_cbtime[2]) << "first frame 1000 us after the start";
    EXPECT_EQ(1100, Model.proto_opts[0]) << "the defaults are set at the start";
    TestPpmFrame f = frame();
    EXPECT_EQ(400u, f.low_time);
    /* 1100 + ch * 400 / 10000, truncated toward zero, not limited */
    EXPECT_EQ(Widths({1500, 700, 1100, 1300, 1100, 1700, 967, 1499}), f.pulses);
}

TEST_F(PpmOut, EveryOptionShapesTheFrame)
{
    Channels[0] = 10000;
    Channels[1] = -10000;
    Channels[2] = 2500;
    Model.num_channels = 3;
    struct {
        s16 center, delta, notch, frame;
        unsigned low;
        Widths pulses;
    } cases[] = {
        {1100, 400, 400, 22500, 400, {1500, 700, 1200}},
        {1500, 400, 400, 22500, 400, {1900, 1100, 1600}}, /* centre */
        {1100, 700, 400, 22500, 400, {1800, 400, 1275}},  /* delta */
        {1100, 100, 400, 22500, 400, {1200, 1000, 1125}},
        {1100, 400, 100, 22500, 100, {1500, 700, 1200}}, /* notch: the low time only */
        {1100, 400, 500, 22500, 500, {1500, 700, 1200}},
        {1100, 400, 400, 10000, 400, {1500, 700, 1200}}, /* frame size: only the channel count */
    };
    for (auto &c : cases) {
        options(c.center, c.delta, c.notch, c.frame);
        PPMOUT_Cmds(PROTOCMD_INIT);
        TestPpmFrame f = frame();
        EXPECT_EQ(c.low, f.low_time) << c.center << " " << c.delta << " " << c.notch;
        EXPECT_EQ(c.pulses, f.pulses) << c.center << " " << c.delta << " " << c.notch;
    }
    /* an option changed while the output runs applies to the next frame */
    options(1200, 400, 300, 22500);
    EXPECT_EQ(Widths({1600, 800, 1300}), frame().pulses);
    EXPECT_EQ(300u, test_ppm_frames.back().low_time);
}

TEST_F(PpmOut, OneWidthPerModelChannel)
{
    options(1100, 400, 400, 22500);
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = 1000 * (i + 1);
    struct {
        u8 model_channels;
        size_t widths;
    } cases[] = {{1, 1}, {6, 6}, {12, 12}, {40, 12}};
    for (auto &c : cases) {
        Model.num_channels = c.model_channels;
        PPMOUT_Cmds(PROTOCMD_INIT);
        Widths w = frame().pulses;
        ASSERT_EQ(c.widths, w.size()) << (int)c.model_channels;
        EXPECT_EQ(1100 + 40 * (int)c.widths, w.back());
    }
}

TEST_F(PpmOut, AWidthNeverEndsTheListEarly)
{
    /* far past full throw the width would reach 0 or below: the list would end
     * there, or a negative width wrap to 64 ms */
    options(1000, 700, 400, 22500);
    Model.num_channels = 4;
    Channels[0] = -25000; /* 1000 - 1750 */
    Channels[1] = -14286; /* 1000 - 1000.02 */
    Channels[2] = 25000;
    Channels[3] = -14285; /* 1000 - 999.95 */
    PPMOUT_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(Widths({1, 1, 2750, 1}), frame().pulses);
}

TEST_F(PpmOut, TrainerPortInUseByPpmInput)
{
    for (int mode : {PPM_IN_TRAIN1, PPM_IN_TRAIN2, PPM_IN_SOURCE}) {
        TEST_Reset();
        Model.num_ppmin = (u8)(mode << 6 | 4);
        PPMOUT_Cmds(PROTOCMD_INIT);
        EXPECT_EQ(0, test_pwm_inits) << mode;
        EXPECT_FALSE(timer_enable & (1 << 2)) << mode;
    }
    /* the count of PPM inputs alone does not take the port */
    TEST_Reset();
    Model.num_ppmin = 8;
    PPMOUT_Cmds(PROTOCMD_INIT);
    EXPECT_EQ(1, test_pwm_inits);
    EXPECT_TRUE(timer_enable & (1 << 2));
}

TEST_F(PpmOut, CommandAnswers)
{
    EXPECT_EQ(1u, PPMOUT_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(6u, PPMOUT_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ(PROTO_TELEM_UNSUPPORTED, (int)(intptr_t)PPMOUT_Cmds(PROTOCMD_TELEMETRYSTATE));
    for (ProtoCmds c : {PROTOCMD_CURRENT_ID, PROTOCMD_SETOPTIONS, PROTOCMD_TELEMETRYTYPE, PROTOCMD_RESET})
        EXPECT_EQ(0u, PPMOUT_Cmds(c)) << c;
    EXPECT_EQ(0, test_pwm_stops);
    EXPECT_EQ(0u, PPMOUT_Cmds(PROTOCMD_DEINIT));
    EXPECT_EQ(1, test_pwm_stops);
    /* bind starts the output like init */
    PPMOUT_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(1, test_pwm_inits);
    EXPECT_TRUE(timer_enable & (1 << 2));
}

TEST_F(PpmOut, TheManagerRunsAndStopsIt)
{
    Model.num_channels = 6;
    Channels[0] = 5000;
    PROTOCOL_Load(1);
    EXPECT_EQ(10, PROTOCOL_NumChannels()) << "before the options are set";
    PROTOCOL_Init(1);
    ASSERT_TRUE(proto_state & PROTO_READY);
    EXPECT_EQ(1, PROTOCOL_AutoBindEnabled());
    EXPECT_EQ(11, PROTOCOL_NumChannels()) << "the start sets the default options";
    ASSERT_NE(nullptr, PROTOCOL_GetOptions());
    /* the tick runs the frames (a delay unit lasts a millisecond here) */
    TEST_RunTicks(1000 + 3000 * 20);
    ASSERT_EQ(21u, test_ppm_frames.size());
    for (auto &f : test_ppm_frames)
        ASSERT_EQ(6u, f.pulses.size());
    int stops = test_pwm_stops;
    PROTOCOL_DeInit();
    EXPECT_EQ(stops + 1, test_pwm_stops);
    TEST_RunTicks(6000);
    EXPECT_EQ(21u, test_ppm_frames.size()) << "nothing after the stop";
}

} // namespace
