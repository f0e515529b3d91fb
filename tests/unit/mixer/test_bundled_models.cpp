/* The bundled example models and templates do on their switches what their
 * names promise: a throttle hold holds low, a flight-mode channel has three steps. */
#include "../config/cfg_tempdir.h"
#include "config/modelfile.h"
#include "config/template.h"
#include "config/txfile.h"
#include "mixer.h"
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
