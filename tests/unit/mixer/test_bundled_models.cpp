/* The bundled example models and templates do on their switches what their
 * names promise: a throttle hold holds low, a flight-mode channel has three steps. */
#include "../config/cfg_tempdir.h"
#include "config/modelfile.h"
#include "config/template.h"
#include "config/txfile.h"
#include "mixer.h"
#include "protocol/protocol.h"
#include "testhost.h"
#include "tx.h"

class BundledModels : public CfgDir
{
  protected:
    void SetUp() override
    {
        CfgDir::SetUp();
        std::string cmd = std::string("cp -r ") + ORV_SOURCE_DIR + "/filesystem/devo12e/. .";
        ASSERT_EQ(0, system(cmd.c_str()));
        TEST_Reset();
        CONFIG_LoadTx();
    }
    s32 channel(int ch)
    {
        MIXER_CalcChannels();
        return Channels[ch];
    }
};

TEST_F(BundledModels, HeliThrottleHoldHoldsLow)
{
    ASSERT_TRUE(CONFIG_ReadModel(1));
    MIXER_Init();
    gui.throttle = gui.elevator = 10; /* throttle stick up in either mode */
    s32 flying = channel(2);
    EXPECT_GT(flying, 0);
    gui.rud_dr = 1; /* RUD DR1: hold */
    EXPECT_EQ(-10000, channel(2));
    gui.rud_dr = 0;
    EXPECT_EQ(flying, channel(2));
}

TEST_F(BundledModels, QuadFlightModeChannelHasThreeSteps)
{
    ASSERT_TRUE(CONFIG_ReadModel(3));
    MIXER_Init();
    const s32 want[3] = {-10000, 0, 10000};
    for (int pos = 0; pos < 3; pos++) {
        gui.fmod = pos;
        EXPECT_EQ(want[pos], channel(4)) << "FMODE" << pos;
    }
}

TEST_F(BundledModels, BayangQuadFliesOnTheBayangChannelOrder)
{
    ASSERT_TRUE(CONFIG_ReadModel(4));
    EXPECT_EQ(PROTOCOL_BAYANG, Model.protocol);
    EXPECT_EQ(1, Model.proto_opts[0]) << "telemetry on";
    MIXER_Init();
    /* aileron, elevator, throttle, rudder on channels 1-4 */
    gui.aileron = 10;
    EXPECT_GT(channel(0), 0);
    gui.aileron = 0;
    gui.rudder = -10;
    EXPECT_LT(channel(3), 0);
    gui.rudder = 0;
    /* channels 5-8 are switches: off below 0, on above */
    struct {
        int *sw;
        int ch;
    } switches[] = {{&gui.gear, 4}, {&gui.ail_dr, 5}, {&gui.ele_dr, 6}, {&gui.mix, 7}};
    for (auto &s : switches) {
        *s.sw = 0;
        EXPECT_LT(channel(s.ch), 0) << "Ch" << s.ch + 1;
        *s.sw = s.ch == 7 ? 2 : 1;
        EXPECT_GT(channel(s.ch), 0) << "Ch" << s.ch + 1;
        *s.sw = 0;
    }
}

TEST_F(BundledModels, TemplatesHoldAndStepLikeTheModels)
{
    ASSERT_TRUE(CONFIG_ReadModel(2));
    ASSERT_TRUE(CONFIG_ReadTemplate("heli120.ini"));
    MIXER_Init();
    gui.throttle = gui.elevator = 10;
    EXPECT_GT(channel(2), 0);
    gui.rud_dr = 1;
    EXPECT_EQ(-10000, channel(2));

    ASSERT_TRUE(CONFIG_ReadTemplate("multi.ini"));
    MIXER_Init();
    const s32 want[3] = {-10000, 0, 10000};
    for (int pos = 0; pos < 3; pos++) {
        gui.fmod = pos;
        EXPECT_EQ(want[pos], channel(4)) << "FMODE" << pos;
    }
}

/* The AFHDS-2A example: channels in the protocol's AETRG order, throttle and
 * gear with failsafe positions, the receiver's settings in its options. */
TEST_F(BundledModels, AfhdsPlaneFollowsItsProtocolsChannelOrder)
{
    ASSERT_TRUE(CONFIG_ReadModel(5));
    EXPECT_EQ(PROTOCOL_AFHDS2A, Model.protocol);
    EXPECT_EQ(0, Model.proto_opts[0]) << "PWM/IBUS";
    EXPECT_EQ(50, Model.proto_opts[1]) << "Servo Hz";
    MIXER_Init();
    gui.aileron = gui.elevator = gui.throttle = gui.rudder = 5; /* centred */
    gui.aileron = 10;                                           /* the aileron stick to the right: channel 1 */
    EXPECT_GT(channel(0), 0);
    EXPECT_EQ(0, channel(1));
    EXPECT_EQ(0, channel(3));
    gui.aileron = 5;
    gui.throttle = gui.elevator = 0; /* throttle stick down in either mode */
    EXPECT_EQ(-10000, channel(2)) << "channel 3 is the throttle";
    EXPECT_TRUE(Model.limits[2].flags & CH_FAILSAFE_EN);
    EXPECT_EQ(-100, Model.limits[2].failsafe);
    EXPECT_TRUE(Model.limits[4].flags & CH_FAILSAFE_EN);
    EXPECT_FALSE(Model.limits[0].flags & CH_FAILSAFE_EN);
    EXPECT_EQ(INPUT_COUNT + 2, PROTOCOL_MapChannel(INP_THROTTLE, 0)) << "the safety check watches channel 3";
}
