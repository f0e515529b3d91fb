/* The mixer as the running firmware drives it: keys move the emulated sticks,
 * the 5 ms callback of the tick evaluates, trim buttons reach the trims
 * through the main loop's button scan. */
#include "clock.h"
#include "main.h"
#include "mixer_fixture.h"
#include "mixer_list.h"
#include "target/common/emu/keys.h"
#include "trims.h"

class MixerWiring : public MixerTest {
  protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        Transmitter.mode = MODE_2;
        /* one simple mixer per stick channel, as a new model has them */
        for (int ch = 0; ch < 4; ch++) {
            Model.templates[ch] = MIXERTEMPLATE_SIMPLE;
            Mixer m;
            memset(&m, 0, sizeof(m));
            MIXER_InitMixer(&m, ch);
            MIXER_SetMixers(&m, 1);
        }
        Trim &t = Model.trims[0];
        t.src = 1; /* RIGHT_H: beside the aileron stick in every mode that keeps it there */
        t.neg = BUT_TRIM_RH_NEG;
        t.pos = BUT_TRIM_RH_POS;
        t.step = 10;
        MIXER_RegisterTrimButtons();
        CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
        TEST_RunTicks(10);
    }
    void TearDown() override { CLOCK_ClearMsecCallback(MEDIUM_PRIORITY); }
    static void key(char c, int shift = 0)
    {
        char text[2] = {c, 0};
        EMU_KeyDown(c, text, shift);
        EMU_KeyUp(c, text, shift);
    }
};

TEST_F(MixerWiring, StickKeysMoveTheirChannelsOnTheTick)
{
    EXPECT_EQ(0, Channels[0]);
    key('r');
    key('r');
    EXPECT_EQ(0, Channels[0]); /* not before the next evaluation */
    TEST_RunTicks(5);
    EXPECT_EQ(4000, Channels[0]);
    /* mode 2: the left vertical stick is throttle, channel 3 */
    int before = Channels[1];
    key('q');
    TEST_RunTicks(5);
    EXPECT_EQ(CHAN_ReadInput(INP_ELEVATOR), Channels[2]);
    EXPECT_EQ(before, Channels[1]);
    key('w');
    TEST_RunTicks(5);
    EXPECT_EQ(CHAN_ReadInput(INP_RUDDER), Channels[3]);
}

TEST_F(MixerWiring, TrimButtonThroughTheMainLoop)
{
    key('r');
    TEST_RunTicks(500); /* well past the spacing of position beeps */
    EXPECT_EQ(2000, Channels[0]);
    size_t tones = test_tones.size();
    EMU_KeyDown('R', "R", 1);
    EventLoop();
    TEST_AdvanceMs(5);
    EMU_KeyUp('R', "R", 1);
    EventLoop();
    EXPECT_EQ(1, Model.trims[0].value[0]);
    TEST_RunTicks(5);
    EXPECT_EQ(2100, Channels[0]);
    ASSERT_EQ(tones + 1, test_tones.size());
    EXPECT_EQ(1300u, test_tones.back().freq);
}
