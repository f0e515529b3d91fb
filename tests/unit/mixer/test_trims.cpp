/*
 * Checks how button presses move trim values, what offset the values give and which tones they
 * sound. Most tests set up a trim in Model and send presses straight to MIXER_UpdateTrim; others
 * register the buttons and let BUTTON_Handler find them in gui.buttons. The offset is read back
 * with MIXER_GetTrimValue or get_trim, or as part of a channel after calc(). Beeps depend on the
 * time since the last one, so the tests move the clock themselves and read the tones from
 * test_tones.
 */
#include "mixer_fixture.h"
#include "trims.h"

class Trims : public MixerTest {
  protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        /* the time of the last beep outlives a test: always start well after it */
        static u32 start = 10000;
        // Loops that call SetUp() for each case get a later start every time too, well over the
        // 150 ms that position beeps must be apart.
        start += 1000;
        TEST_SetMs(start);
    }
    // Fills one trim and returns a reference into Model, so a test can go on to set its values and
    // switch in place. Trims 0 to 3 get neighbouring button pairs, two numbers apart; from 4 on
    // they share the L pair.
    Trim &trim(int i, unsigned src, unsigned step)
    {
        Trim &t = Model.trims[i];
        t.src = (u8)src;
        t.neg = (u8)(BUT_TRIM_LH_NEG + 2 * i);
        t.pos = (u8)(BUT_TRIM_LH_POS + 2 * i);
        if (i >= 4) {
            t.neg = BUT_TRIM_L_NEG;
            t.pos = BUT_TRIM_L_POS;
        }
        t.step = (u8)step;
        return t;
    }
    // Skips the button scan, so a test can send a press, long press or release alone and in any
    // order.
    static void press(const Trim &t, bool neg, unsigned flags = BUTTON_PRESS)
    {
        MIXER_UpdateTrim(CHAN_ButtonMask(neg ? t.neg : t.pos), flags, NULL);
    }
};

TEST_F(Trims, StepsAndOffsets)
{
    struct {
        // A press moves the value by step / 10, but at least by 1; a long press moves nine times
        // as far with the fraction dropped, so step 15 gives 15 * 9 / 10 = 13. From 100 up a press
        // moves step - 90: 150 gives 60. One unit of value is worth step * 10 below step 10 and
        // 100 from there on.
        unsigned step;
        unsigned flags;
        int start, want_value;
        s32 want_offset;
    } cases[] = {
        {1, BUTTON_PRESS, 0, 1, 10},       {5, BUTTON_PRESS, 0, 1, 50},      {9, BUTTON_PRESS, 0, 1, 90},
        {10, BUTTON_PRESS, 0, 1, 100},     {1, BUTTON_LONGPRESS, 0, 9, 90},  {10, BUTTON_LONGPRESS, 0, 9, 900},
        {20, BUTTON_PRESS, 0, 2, 200},     {20, BUTTON_LONGPRESS, 0, 18, 1800}, {15, BUTTON_PRESS, 0, 1, 100},
        {15, BUTTON_LONGPRESS, 0, 13, 1300}, {99, BUTTON_PRESS, 0, 9, 900}, {100, BUTTON_PRESS, 0, 10, 1000},
        {100, BUTTON_LONGPRESS, 0, 10, 1000}, {190, BUTTON_PRESS, 0, 100, 10000}, {150, BUTTON_PRESS, 0, 60, 6000},
        {1, BUTTON_RELEASE, 5, 5, 50},     {0, BUTTON_PRESS, 0, 1, 0},
    };
    for (auto &c : cases) {
        SetUp();
        Trim &t = trim(0, INP_AILERON, c.step);
        t.value[0] = (s8)c.start;
        press(t, false, c.flags);
        EXPECT_EQ(c.want_value, t.value[0]) << c.step << " flags " << c.flags;
        EXPECT_EQ(c.want_offset, MIXER_GetTrimValue(0)) << c.step;
        EXPECT_EQ(c.want_offset, get_trim(INP_AILERON)) << c.step;
        /* and the same way down from the mirrored start */
        t.value[0] = (s8)-c.start;
        press(t, true, c.flags);
        EXPECT_EQ(-c.want_value, t.value[0]) << c.step << " down";
    }
}

TEST_F(Trims, CentreStopEndsAndTones)
{
    Trim &t = trim(0, INP_AILERON, 1);
    t.value[0] = 3;
    press(t, true, BUTTON_LONGPRESS); /* d = -9 stops at the centre */
    EXPECT_EQ(0, t.value[0]);
    ASSERT_EQ(1u, test_tones.size());
    EXPECT_EQ(3951u, test_tones[0].freq);
    EXPECT_EQ(100u, test_tones[0].volume);
    EXPECT_EQ(100u, test_tones[0].msec);
    // Starting from the centre, the same long press is not stopped and goes the full 9.
    press(t, true, BUTTON_LONGPRESS);
    EXPECT_EQ(-9, t.value[0]);
    press(t, false, BUTTON_LONGPRESS); /* crossing stops at the centre again */
    EXPECT_EQ(0, t.value[0]);
    press(t, true, BUTTON_LONGPRESS);
    press(t, false, BUTTON_LONGPRESS);
    EXPECT_EQ(0, t.value[0]);
    /* the centre tone sounds on every arrival, however soon; position beeps are spaced */
    std::vector<unsigned> freqs;
    for (auto &tn : test_tones)
        freqs.push_back(tn.freq);
    // The centre tone does not start the spacing, so the beep for -9 (1000 + 10 * 9 = 1090)
    // follows it at once. The second move to -9 is silent, because the clock has not moved since
    // that beep.
    EXPECT_EQ((std::vector<unsigned>{3951, 1090, 3951, 3951}), freqs);
}

TEST_F(Trims, EndStopsAndTonePitch)
{
    struct {
        int start;
        bool neg;
        unsigned flags;
        int want;
        // Long presses sound at 1000 + 10 times the distance from the centre, so -41 gives 1410
        // and 29 gives 1290. Single steps tell just the direction: 1300 away from the centre and
        // 1000 toward it. At an end stop the value stays but the tone still sounds.
        unsigned freq;
    } cases[] = {
        {100, false, BUTTON_PRESS, 100, 1300},     /* away from centre, small step */
        {100, false, BUTTON_LONGPRESS, 100, 2000}, /* |d| > 8: pitch tells the position */
        {-95, true, BUTTON_LONGPRESS, -100, 2000},
        {50, true, BUTTON_PRESS, 49, 1000},       /* toward the centre */
        {-50, true, BUTTON_PRESS, -51, 1300},
        {-50, false, BUTTON_LONGPRESS, -41, 1410},
        {20, false, BUTTON_LONGPRESS, 29, 1290},
    };
    for (auto &c : cases) {
        SetUp();
        Trim &t = trim(0, INP_AILERON, 1);
        t.value[0] = (s8)c.start;
        press(t, c.neg, c.flags);
        EXPECT_EQ(c.want, t.value[0]) << c.start;
        ASSERT_EQ(1u, test_tones.size()) << c.start;
        EXPECT_EQ(c.freq, test_tones[0].freq) << c.start;
    }
}

TEST_F(Trims, PositionBeepsAreSpacedBy150ms)
{
    Trim &t = trim(0, INP_AILERON, 1);
    press(t, false);
    TEST_AdvanceMs(100);
    press(t, false);
    TEST_AdvanceMs(50);
    press(t, false); /* exactly 150 ms: not more */
    TEST_AdvanceMs(1);
    press(t, false);
    // All four presses move the value; the spacing silences beeps, not steps. A silent press does
    // not restart the interval either, or the last press would be silent too.
    EXPECT_EQ(4, t.value[0]);
    EXPECT_EQ(2u, test_tones.size());
}

TEST_F(Trims, SwitchTypeTrims)
{
    struct {
        // A toggle goes to 100 from -100 and to -100 from 0 or 100, and it ignores releases.
        // On/off takes its side from the button. Momentary is 100 while pressed and falls back to
        // -100 on release. These trims ignore the usual step size and make no sound.
        unsigned step;
        int start;
        bool neg;
        unsigned flags;
        int want;
    } cases[] = {
        {TRIM_TOGGLE, 0, false, BUTTON_PRESS, -100},   {TRIM_TOGGLE, -100, true, BUTTON_PRESS, 100},
        {TRIM_TOGGLE, 100, false, BUTTON_PRESS, -100}, {TRIM_TOGGLE, 100, false, BUTTON_RELEASE, 100},
        {TRIM_ONOFF, 0, true, BUTTON_PRESS, -100},     {TRIM_ONOFF, -100, false, BUTTON_PRESS, 100},
        {TRIM_ONOFF, 100, false, BUTTON_LONGPRESS, 100}, {TRIM_ONOFF, 0, false, BUTTON_RELEASE, 0},
        {TRIM_MOMENTARY, -100, false, BUTTON_PRESS, 100}, {TRIM_MOMENTARY, 100, true, BUTTON_RELEASE, -100},
        {TRIM_MOMENTARY, 100, false, BUTTON_LONGPRESS, 100},
    };
    for (auto &c : cases) {
        SetUp();
        Trim &t = trim(0, INP_GEAR0, c.step);
        t.value[0] = (s8)c.start;
        press(t, c.neg, c.flags);
        EXPECT_EQ(c.want, t.value[0]) << c.step << " " << c.start;
        // The offset is the full 10000 or -10000 whatever the step number is, so a mixer or switch
        // reading it sees plain on or off.
        EXPECT_EQ(c.want * 100, MIXER_GetTrimValue(0));
        EXPECT_TRUE(test_tones.empty());
    }
}

TEST_F(Trims, ThreeValuesBySwitch)
{
    Trim &t = trim(0, INP_AILERON, 10);
    // The switch names the first of three neighbouring sources, and the active one picks the slot:
    // with fmod at 1, value[1] is in use.
    t.sw = INP_FMOD0;
    t.value[0] = 1;
    t.value[1] = 2;
    t.value[2] = 3;
    add(INP_AILERON, 0).flags |= MIXER_USE_TRIM;
    gui.fmod = 1;
    calc();
    EXPECT_EQ(&t.value[1], MIXER_GetTrim(0));
    EXPECT_EQ(200, Channels[0]);
    press(t, false);
    EXPECT_EQ(3, t.value[1]);
    // A press changes the slot in use and leaves the other positions' values alone.
    EXPECT_EQ(1, t.value[0]);
    gui.fmod = 2;
    calc();
    EXPECT_EQ(300, Channels[0]);
    /* a switch source with no active position (the raw value is 0) uses slot 0 */
    t.sw = 23;
    EXPECT_EQ(&t.value[0], MIXER_GetTrim(0));
    /* near the end of the sources only the positions that exist are read */
    t.sw = 52;
    MIXER_GetInputs()[52] = 5;
    EXPECT_EQ(&t.value[0], MIXER_GetTrim(0));
    t.sw = 51;
    // Source 51 reads 0 and is not active, but 52 holds 5 and is the second position, hence slot
    // 1.
    EXPECT_EQ(&t.value[1], MIXER_GetTrim(0));
}

TEST_F(Trims, WhichTrimAppliesToASource)
{
    trim(0, INP_ELEVATOR, 10).value[0] = 7;
    trim(1, INP_ELEVATOR, 10).value[0] = 50;
    trim(2, 23 + 5, 10).value[0] = -4;
    // Two trims name this source and the one with the lower index wins: 7 * 100, not 50 * 100 and
    // not the sum.
    EXPECT_EQ(700, get_trim(INP_ELEVATOR));
    EXPECT_TRUE(MIXER_SourceHasTrim(INP_ELEVATOR));
    EXPECT_TRUE(MIXER_SourceHasTrim(28));
    EXPECT_FALSE(MIXER_SourceHasTrim(INP_THROTTLE));
    EXPECT_EQ(0, get_trim(INP_THROTTLE));
    /* mode 2: the trim beside LEFT_V (axis 2) trims throttle */
    Transmitter.mode = MODE_2;
    // The same trim now answers for throttle, because the lookup follows the stick mode; elevator
    // is left without one.
    EXPECT_EQ(700, get_trim(INP_THROTTLE));
    EXPECT_EQ(0, get_trim(INP_ELEVATOR));
    add(INP_THROTTLE, 0).flags |= MIXER_USE_TRIM;
    gui.elevator = 5; /* LEFT_V centred */
    calc();
    EXPECT_EQ(700, Channels[0]);
    // The trim on Ch6 needs no mixer on that channel, and the stick mode does not move it.
    EXPECT_EQ(-400, Channels[5]);
}

TEST_F(Trims, ButtonsRegisteredForEveryTrimDriveTheValues)
{
    Trim &a = trim(0, INP_AILERON, 1);
    Trim &b = trim(3, INP_RUDDER, 10);
    MIXER_RegisterTrimButtons();
    EXPECT_EQ("", TEST_Console());
    MIXER_RegisterTrimButtons(); /* again: re-linked, not doubled */
    EXPECT_EQ("", TEST_Console());
    gui.buttons = CHAN_ButtonMask(a.pos);
    BUTTON_Handler();
    gui.buttons = 0;
    TEST_AdvanceMs(5);
    // The release has to be scanned as well, or the handler would still take the button as held.
    // It adds no step, so the value stays at 1.
    BUTTON_Handler();
    EXPECT_EQ(1, a.value[0]);
    gui.buttons = CHAN_ButtonMask(b.neg);
    TEST_AdvanceMs(5);
    BUTTON_Handler();
    EXPECT_EQ(-1, b.value[0]);
    /* a button no trim uses is not taken */
    gui.buttons = CHAN_ButtonMask(BUT_ENTER);
    TEST_AdvanceMs(5);
    BUTTON_Handler();
    EXPECT_EQ(-1, b.value[0]);
    EXPECT_EQ(1, a.value[0]);
}

TEST_F(Trims, HoldingStopsAtTheCentreAndTheRepeatEnds)
{
    Trim &t = trim(0, INP_AILERON, 1);
    t.value[0] = 12;
    MIXER_RegisterTrimButtons();
    gui.buttons = CHAN_ButtonMask(t.neg);
    // The held button repeats for far longer than the trim needs to reach the centre. If the
    // repeats went on, the value would run past 0 to the negative side.
    for (int i = 0; i < 400; i++) { /* 2 s of holding, scans every 5 ms */
        BUTTON_Handler();
        TEST_AdvanceMs(5);
    }
    /* press -1 -> 11, long press -9 -> 2, -9 -> centre: stop; no further repeats */
    EXPECT_EQ(0, t.value[0]);
    gui.buttons = 0;
    // Letting go ends the stop at the centre, so the next press counts as a new one and steps by
    // 1.
    BUTTON_Handler();
    gui.buttons = CHAN_ButtonMask(t.neg);
    TEST_AdvanceMs(5);
    BUTTON_Handler();
    EXPECT_EQ(-1, t.value[0]);
}

TEST_F(Trims, SwitchOnAChannelIsReadAsTheMixersLeaveIt)
{
    /* the trim's value switch is Ch1/Ch2/Ch3, which the mixers before it write in this
     * very evaluation; the trim must follow them, not the values of the last one */
    Trim &t = trim(0, INP_AILERON, 10);
    t.sw = 23;
    t.value[0] = 5;
    t.value[1] = 20;
    constant(0, -100);
    // Ch2 is now the active one of the three positions, which picks value[1]: 20 * 100 = 2000.
    // Read from the previous evaluation, no position would be active and slot 0 would give 500.
    constant(1, 100);
    add(INP_AILERON, 5).flags |= MIXER_USE_TRIM;
    calc();
    EXPECT_EQ(2000, Channels[5]);
}
