/*
 * Runs mixer evaluations on a hand-filled Model and emulated sticks and compares the numbers they
 * leave. A typical test sets up Model and gui, calls calc(), then reads raw(), which holds sources
 * and mixed values, and Channels, which holds the outputs after the limit steps. In raw() channels
 * start at index 23, virtual channels at 35 and PPM inputs at 45, and 10000 is 100 percent.
 * Delays, servo speed, held channels and virtual sources depend on the previous evaluation, so the
 * number of calc() calls matters. Some tests hand their own values straight to the mixer, swash or
 * limit functions instead.
 */
#include "mixer_fixture.h"
#include "trims.h"

TEST_F(MixerTest, EmptyListKeepsMixedValuesAndRunsTheLimitChain)
{
    raw()[23 + 0] = 4000;
    raw()[23 + 1] = 12000;
    raw()[23 + 15] = -777; /* virtual channel 4 */
    Model.limits[0].flags = CH_REVERSE;
    Model.limits[1].max = 100;
    // With no mixer in the list the mixed values stay put and just the outputs are worked out:
    // 4000 reversed gives -4000, and 12000 is cut at max 100, which is 10000.
    calc();
    EXPECT_EQ(4000, raw()[23]);
    EXPECT_EQ(12000, raw()[24]);
    EXPECT_EQ(-777, raw()[38]);
    EXPECT_EQ(-4000, Channels[0]);
    EXPECT_EQ(10000, Channels[1]);
    EXPECT_EQ(0, Channels[2]);
}

TEST_F(MixerTest, StickThroughAMixerReachesTheChannel)
{
    add(INP_AILERON, 0);
    // A stick position p reads as (p - 5) * 2000: 8 gives 6000, 5 is the centre, 0 and 10 are the
    // ends.
    gui.aileron = 8;
    calc();
    EXPECT_EQ(6000, raw()[INP_AILERON]);
    EXPECT_EQ(6000, Channels[0]);
    Mixer &m = Model.mixers[0];
    m.scalar = 50;
    // The scalar comes before the offset: 6000 * 50 % = 3000, then the offset takes off 1000.
    // Inverting the source below flips the 3000 but leaves the offset's sign alone.
    m.offset = -10;
    calc();
    EXPECT_EQ(3000 - 1000, Channels[0]);
    m.src = INP_AILERON | SOURCE_INVERTED;
    calc();
    EXPECT_EQ(-3000 - 1000, Channels[0]);
}

TEST_F(MixerTest, ListOrderDecidesTheCombination)
{
    constant(0, 30);
    constant(0, 20, MUX_ADD);
    calc();
    EXPECT_EQ(5000, Channels[0]);

    nmix = 0;
    // The same two mixers the other way round: the plain one now runs last and replaces what the
    // adding one made, so 3000 remains instead of 5000.
    constant(0, 20, MUX_ADD);
    constant(0, 30);
    calc();
    EXPECT_EQ(3000, Channels[0]);
}

TEST_F(MixerTest, EveryMuxType)
{
    struct {
        // The first mixer lays down dest_pct and the second combines val_pct with it by mux.
        // Multiply works on fractions of full travel, so -50 % times 50 % is -25 %, or -2500. The
        // last case, MUX_REPLACE + 6, must behave like a replace.
        unsigned mux;
        int dest_pct, val_pct;
        s32 want;
    } cases[] = {
        {MUX_REPLACE, 50, 20, 2000},  {MUX_MULTIPLY, 50, 50, 2500}, {MUX_MULTIPLY, -50, 50, -2500},
        {MUX_ADD, 50, -20, 3000},     {MUX_MAX, 50, 20, 5000},      {MUX_MAX, -50, 20, 2000},
        {MUX_MIN, 50, 20, 2000},      {MUX_MIN, -50, 20, -5000},    {MUX_REPLACE + 6, 50, 20, 2000},
    };
    for (auto &c : cases) {
        // Starts each case from a fresh fixture; otherwise the mixers of earlier cases would still
        // be in the list and the old destination value would leak in.
        SetUp();
        constant(0, c.dest_pct);
        constant(0, c.val_pct, c.mux);
        calc();
        EXPECT_EQ(c.want, raw()[23]) << "mux " << c.mux;
    }
}

TEST_F(MixerTest, DelayLimitsTheRateOfTheDestination)
{
    struct {
        // The step per evaluation is 1000 divided by the delay percentage, whose sign does not
        // matter: 50 gives 20, and both 10 and -10 give 100.
        int delay_pct;
        s32 step;
    } cases[] = {{100, 10}, {10, 100}, {-10, 100}, {50, 20}, {1, 1000}};
    for (auto &c : cases) {
        SetUp();
        add(INP_AILERON, 0);
        constant(0, c.delay_pct, MUX_DELAY);
        gui.aileron = 10;
        calc();
        EXPECT_EQ(c.step, raw()[23]) << c.delay_pct;
        calc();
        EXPECT_EQ(2 * c.step, raw()[23]) << c.delay_pct;
        // The target is now -10000, yet the destination moves back by a single step, from 2 * step
        // to step, instead of jumping.
        gui.aileron = 0; /* reversing the stick: the same rate down */
        calc();
        EXPECT_EQ(c.step, raw()[23]) << c.delay_pct;
    }
}

TEST_F(MixerTest, DelayValueInWholePercents)
{
    /* the editor's way: a private copy of the sources */
    struct {
        // The source value is cut to whole percents before use. 99 becomes 0, which means no
        // delay, so the 5000 stands; 199 becomes 1 and allows a step of 1000; 2500 becomes 25 and
        // allows 1000 / 25 = 40.
        s32 value;
        bool with_orig;
        s32 want;
    } cases[] = {
        {99, true, 5000}, {-99, true, 5000}, {0, true, 5000}, {100, true, 1000},
        {-100, true, 1000}, {199, true, 1000}, {10000, false, 5000}, {2500, true, 40},
    };
    for (auto &c : cases) {
        s32 r[NUM_SOURCES + 1] = {};
        r[INP_AUX4] = c.value;
        r[23] = 5000;
        Mixer m;
        memset(&m, 0, sizeof(m));
        m.src = INP_AUX4;
        m.scalar = 100;
        m.flags = MUX_DELAY;
        // This is the destination's earlier value, from which the rate limit steps toward the 5000
        // in r[23]. When NULL is passed there is nothing to step from and the delay has no effect,
        // even at 10000.
        s32 orig = 0;
        MIXER_ApplyMixer(&m, r, c.with_orig ? &orig : NULL);
        EXPECT_EQ(c.want, r[23]) << c.value;
    }
}

TEST_F(MixerTest, ResultIsClampedToSixteenBits)
{
    // Scalar and offset of 100 make 20000 per mixer, so two of them add up to 40000, past the
    // 16-bit range. The mixed value stops at 32767, and the end points then bring the output down
    // to 15000.
    Mixer &a = constant(0, 100);
    a.offset = 100;
    Mixer &b = constant(0, 100, MUX_ADD);
    b.offset = 100;
    constant(1, -100).offset = -100;
    constant(1, -100, MUX_ADD).offset = -100;
    constant(1, -100, MUX_ADD).offset = -100;
    calc();
    EXPECT_EQ(32767, raw()[23]);
    EXPECT_EQ(-32768, raw()[24]);
    EXPECT_EQ(15000, Channels[0]);
    EXPECT_EQ(-15000, Channels[1]);
}

TEST_F(MixerTest, SwitchOffLeavesTheDestination)
{
    constant(0, 40);
    // With the switch off this mixer is passed over, so the 40 % from the mixer before it stands.
    // The inverted switch on channel 1 is on at the same time.
    constant(0, 70).sw = INP_GEAR1;
    constant(1, 25).sw = INP_GEAR1 | SOURCE_INVERTED;
    gui.gear = 0;
    calc();
    EXPECT_EQ(4000, Channels[0]);
    EXPECT_EQ(2500, Channels[1]);
    gui.gear = 1;
    calc();
    EXPECT_EQ(7000, Channels[0]);
    EXPECT_EQ(2500, Channels[1]); /* only mixer off: holds */
    // A new scalar would give 6000 if the mixer ran. The output staying at 2500 shows that the
    // value is held, not worked out again.
    Model.mixers[2].scalar = 60;
    calc();
    EXPECT_EQ(2500, Channels[1]);
}

TEST_F(MixerTest, LaterMixersReadEarlierOnesAndVirtualsLagOneEvaluation)
{
    add(INP_AILERON, 0);
    add(23, 1);         /* Ch1, written above in this evaluation */
    add(35, 2);         /* Virt1, written below: seen next time */
    add(INP_AILERON, 12);
    gui.aileron = 8;
    calc();
    EXPECT_EQ(6000, Channels[1]);
    EXPECT_EQ(0, Channels[2]);
    // Virt1 got its 6000 at the end of the first evaluation, so the mixer that reads it passes the
    // value on in this second one.
    calc();
    EXPECT_EQ(6000, Channels[2]);
}

TEST_F(MixerTest, StickModes)
{
    struct {
        int mode;
        // Mode 2 swaps sources 2 and 3, mode 3 swaps 1 and 4, mode 4 does both, and the unknown
        // mode 9 acts like mode 1. As these are plain swaps, mapping twice gives the number back.
        // Numbers outside the sticks, such as 17, stay as they are.
        unsigned map[5];
    } cases[] = {
        {1, {0, 1, 2, 3, 4}}, {2, {0, 1, 3, 2, 4}}, {3, {0, 4, 2, 3, 1}}, {4, {0, 4, 3, 2, 1}}, {9, {0, 1, 2, 3, 4}},
    };
    for (auto &c : cases) {
        Transmitter.mode = (u8)c.mode;
        for (unsigned i = 0; i < 5; i++) {
            EXPECT_EQ(c.map[i], MIXER_MapChannel(i)) << c.mode << " " << i;
            EXPECT_EQ(i, MIXER_MapChannel(MIXER_MapChannel(i)));
        }
        EXPECT_EQ(17u, MIXER_MapChannel(17));
    }
    Transmitter.mode = MODE_2;
    // Position 9 is 8000 and position 2 is -6000; in mode 2 they arrive under each other's source.
    gui.elevator = 9; /* physical LEFT_V */
    gui.throttle = 2;
    calc();
    EXPECT_EQ(8000, raw()[INP_THROTTLE]);
    EXPECT_EQ(-6000, raw()[INP_ELEVATOR]);
}

TEST_F(MixerTest, SwashOutputsOfEveryType)
{
    /* ail, ele, col on virtual channels 1-3; swashmix 100 so the table reads plainly */
    struct {
        unsigned type;
        // Bit 1 flips ele, bit 2 flips ail and bit 4 flips col before they are combined. Without a
        // swash the three inputs pass through and the invert bits have no effect.
        u8 invert;
        s32 out[3];
    } cases[] = {
        {SWASH_TYPE_NONE, 0, {2000, 1001, 3000}},
        {SWASH_TYPE_120, 0, {3000 - 1001, 3000 + 500 + 2000, 3000 + 500 - 2000}},
        {SWASH_TYPE_120X, 0, {3000 - 2000, 3000 + 1000 + 1001, 3000 + 1000 - 1001}},
        {SWASH_TYPE_140, 0, {3000 - 1001, 3000 + 1001 + 2000, 3000 + 1001 - 2000}},
        {SWASH_TYPE_90, 0, {3000 - 1001, 3000 + 2000, 3000 - 2000}},
        {SWASH_TYPE_120, 1, {3000 + 1001, 3000 - 500 + 2000, 3000 - 500 - 2000}},
        {SWASH_TYPE_120, 2, {3000 - 1001, 3000 + 500 - 2000, 3000 + 500 + 2000}},
        {SWASH_TYPE_90, 4, {-3000 - 1001, -3000 + 2000, -3000 - 2000}},
        {SWASH_TYPE_NONE, 7, {2000, 1001, 3000}},
    };
    for (auto &c : cases) {
        Model.swash_type = (u8)c.type;
        Model.swash_invert = c.invert;
        Model.swashmix[0] = Model.swashmix[1] = Model.swashmix[2] = 100;
        raw()[35] = 2000;
        // An odd value shows the rounding: type 120 uses half of ele, and 1001 / 2 becomes 500.
        raw()[36] = 1001;
        raw()[37] = 3000;
        for (unsigned k = 1; k <= 3; k++)
            EXPECT_EQ(c.out[k - 1], MIXER_CreateCyclicOutput(raw(), k)) << c.type << "/" << (int)c.invert << " out " << k;
    }
}

TEST_F(MixerTest, SwashMixScalesEachInput)
{
    Model.swash_type = SWASH_TYPE_120;
    Model.swashmix[0] = 60;
    Model.swashmix[1] = 50;
    Model.swashmix[2] = 30;
    raw()[35] = 10000;
    // 50 % of -3001 is -1500.5 and is cut toward zero to -1500. Rounding down to -1501 would make
    // the first output, col - ele, 3001 instead of 3000.
    raw()[36] = -3001;
    raw()[37] = 5000;
    /* ail 6000, ele -1500, col 1500; -1500 / 2 = -750 */
    EXPECT_EQ(3000, MIXER_CreateCyclicOutput(raw(), 1));
    EXPECT_EQ(1500 - 750 + 6000, MIXER_CreateCyclicOutput(raw(), 2));
    EXPECT_EQ(1500 - 750 - 6000, MIXER_CreateCyclicOutput(raw(), 3));
}

TEST_F(MixerTest, CyclicTemplatesTakeTheSwashOutput)
{
    Model.swash_type = SWASH_TYPE_90;
    Model.swashmix[0] = Model.swashmix[1] = Model.swashmix[2] = 100;
    add(INP_AILERON, 12);
    add(INP_ELEVATOR, 13);
    add(INP_THROTTLE, 14);
    constant(1, 77); /* overwritten by the swash output */
    // The swash outputs are taken after the mixers have run, so one evaluation is enough for the
    // virtual channels written above to reach them. With col 4000, ele -2000 and ail 2000 the
    // outputs are 4000 + 2000, 4000 + 2000 and 4000 - 2000.
    Model.templates[0] = MIXERTEMPLATE_CYC1;
    Model.templates[1] = MIXERTEMPLATE_CYC2;
    Model.templates[2] = MIXERTEMPLATE_CYC3;
    gui.aileron = 6;  /* 2000 */
    gui.elevator = 4; /* -2000 */
    gui.throttle = 7; /* 4000 */
    calc();
    EXPECT_EQ(6000, Channels[0]);
    EXPECT_EQ(6000, Channels[1]);
    EXPECT_EQ(2000, Channels[2]);
}

TEST_F(MixerTest, LimitChainOrder)
{
    struct {
        s32 in;
        // scale_neg applies to negative input, judged before the reverse: -10000 at 50 % is -5000,
        // reversed 5000, less 500 of sub-trim is 4500. A scale_neg of 0 means that scale serves
        // both sides. Sub-trim counts in tenths of a percent, so 100 is 1000.
        u8 scale, scale_neg, flags;
        s16 subtrim;
        // Both end points are given as positive percents: a min of 110 stops at -11000.
        u8 max, min;
        s32 want;
    } cases[] = {
        {10000, 50, 0, CH_REVERSE, 100, 150, 150, -4000}, /* scale, then reverse, then sub-trim */
        {-10000, 100, 50, 0, 0, 150, 150, -5000},        /* negative side scale */
        {10000, 100, 50, 0, 0, 150, 150, 10000},
        {-10000, 100, 50, CH_REVERSE, -50, 150, 150, 5000 - 500},
        {12000, 100, 0, 0, 0, 100, 150, 10000},
        {-12000, 100, 0, 0, 0, 100, 110, -11000},
        {20000, 100, 0, 0, 0, 150, 150, 15000},
        {-20000, 100, 0, 0, 0, 150, 150, -15000},
        {9800, 100, 0, 0, 300, 100, 100, 10000}, /* end points after sub-trim */
    };
    for (auto &c : cases) {
        Limit l;
        // Zero also leaves out the safety switch and the speed limit, so just scale, reverse,
        // sub-trim and end points take part.
        memset(&l, 0, sizeof(l));
        l.servoscale = c.scale;
        l.servoscale_neg = c.scale_neg;
        l.flags = c.flags;
        l.subtrim = c.subtrim;
        l.max = c.max;
        l.min = c.min;
        raw()[23 + 3] = c.in;
        EXPECT_EQ(c.want, MIXER_ApplyLimits(3, &l, raw(), NULL, APPLY_ALL)) << c.in;
    }
}

TEST_F(MixerTest, LimitMaskSwitchesStepsOff)
{
    Limit l;
    memset(&l, 0, sizeof(l));
    l.servoscale = 50;
    l.flags = CH_REVERSE;
    l.subtrim = 100;
    l.max = l.min = 100;
    raw()[23] = 30000;
    // The full chain turns 30000 into 15000, then -15000, then -14000, then -10000. Leaving out
    // the end points exposes the -14000; the calls below leave out one other step each, and the
    // end points still cut the result to 10000 on one side or the other.
    EXPECT_EQ(-15000 + 1000, MIXER_ApplyLimits(0, &l, raw(), NULL, APPLY_ALL & ~APPLY_LIMITS));
    EXPECT_EQ(-10000, MIXER_ApplyLimits(0, &l, raw(), NULL, APPLY_ALL & ~APPLY_SUBTRIM));
    EXPECT_EQ(10000, MIXER_ApplyLimits(0, &l, raw(), NULL, APPLY_ALL & ~APPLY_REVERSE));
    EXPECT_EQ(-10000, MIXER_ApplyLimits(0, &l, raw(), NULL, APPLY_ALL & ~APPLY_SCALAR));
    EXPECT_EQ(30000, MIXER_ApplyLimits(0, &l, raw(), NULL, 0));
    raw()[23] = 40000; /* unclamped mixed value from a page's own copy */
    EXPECT_EQ(32767, MIXER_ApplyLimits(0, &l, raw(), NULL, 0));
    /* a virtual channel gets no step and no clamp */
    raw()[23 + 14] = 40000;
    EXPECT_EQ(40000, MIXER_ApplyLimits(14, &l, raw(), NULL, APPLY_ALL));
}

TEST_F(MixerTest, SafetyJumpsToItsValueThroughScaleReverseAndSubtrim)
{
    constant(0, 100);
    Limit &l = Model.limits[0];
    l.safetysw = INP_GEAR1;
    l.safetyval = -40;
    l.servoscale = 50;
    l.flags = CH_REVERSE;
    l.subtrim = 100;
    // The slowest speed, 8 per evaluation, shows that safety does not wait for it: the output
    // reaches its value in one evaluation.
    l.speed = 1;
    gui.gear = 1;
    calc();
    // The safety value of -4000 still goes through the other steps: 50 % gives -2000, reversed
    // 2000, plus 1000 of sub-trim.
    EXPECT_EQ(2000 + 1000, Channels[0]);
    EXPECT_EQ(2000 + 1000, MIXER_GetChannel(0, APPLY_SAFETY | APPLY_SCALAR | APPLY_REVERSE | APPLY_SUBTRIM));
    EXPECT_EQ(-4000, MIXER_GetChannel(0, APPLY_SAFETY));
    /* safety off: the speed limit starts from the safety output */
    gui.gear = 0;
    calc();
    // The mixer's 10000 now aims at -5000 + 1000 = -4000. The output leaves 3000 toward it by one
    // step of 8.
    EXPECT_EQ(3000 - 8, Channels[0]);
    /* an editor's copy of the limit still takes the model's own safety value */
    Limit copy = l;
    copy.safetyval = 90;
    gui.gear = 1;
    // Brings the switch into raw() without running the mixers, so the call below sees the safety
    // switch on.
    MIXER_UpdateRawInputs();
    EXPECT_EQ(-4000, MIXER_ApplyLimits(0, &copy, raw(), NULL, APPLY_SAFETY));
}

TEST_F(MixerTest, ServoSpeed)
{
    struct {
        // The step per evaluation is speed * 500 / 60 with the fraction dropped: 7 gives 58 and
        // 250 gives 2083. At 60 the way from 0 to 10000 takes 20 evaluations.
        u8 speed;
        s32 step;
    } cases[] = {{60, 500}, {1, 8}, {30, 250}, {7, 58}, {250, 2083}};
    for (auto &c : cases) {
        SetUp();
        Model.limits[0].speed = c.speed;
        add(INP_AILERON, 0);
        gui.aileron = 10;
        calc();
        EXPECT_EQ(c.step, Channels[0]) << (int)c.speed;
        calc();
        EXPECT_EQ(2 * c.step, Channels[0]) << (int)c.speed;
    }
    SetUp();
    Model.limits[0].speed = 60;
    add(INP_AILERON, 0);
    gui.aileron = 10;
    int n = 0;
    // The cap on n ends the loop with a failed check instead of a hang if the output does not get
    // there.
    while (Channels[0] < 10000 && n < 100) {
        calc();
        n++;
    }
    EXPECT_EQ(20, n); /* 100 ms */
    gui.aileron = 5;
    calc();
    EXPECT_EQ(9500, Channels[0]);
}

TEST_F(MixerTest, TrainerReplacesChannelsAndHoldsWhenLost)
{
    // The trainer mode sits above bit 6 and the number of PPM channels in the six bits below.
    Model.num_ppmin = PPM_IN_TRAIN1 << 6 | 8;
    Model.train_sw = INP_GEAR1;
    Model.ppm_map[0] = 2;
    Model.ppm_map[3] = 2; /* the lowest entry wins */
    Model.limits[2].flags = CH_REVERSE;
    add(INP_AILERON, 2);
    gui.aileron = 7;
    calc();
    EXPECT_EQ(-4000, Channels[2]);
    ppmSync = 1;
    ppmChannels[0] = 1234;
    ppmChannels[3] = 999;
    calc();
    EXPECT_EQ(-4000, Channels[2]); /* switch off */
    gui.gear = 1;
    calc();
    EXPECT_EQ(1234, Channels[2]); /* no limit step on the trainer's value */
    // Losing the signal with the switch still on keeps the last trainer value, although the stick
    // moves. Clearing train_sw gives the channel back to its mixer: -10000, reversed to 10000.
    ppmSync = 0;
    gui.aileron = 0;
    calc();
    calc();
    EXPECT_EQ(1234, Channels[2]);
    Model.train_sw = 0;
    calc();
    EXPECT_EQ(10000, Channels[2]);
}

TEST_F(MixerTest, TrainerReplacesSticksInStickMode)
{
    Model.num_ppmin = PPM_IN_TRAIN2 << 6 | 4;
    // Inverted, so the trainer is on while the gear switch is at 0.
    Model.train_sw = INP_GEAR1 | SOURCE_INVERTED;
    Model.ppm_map[1] = INP_ELEVATOR;
    add(INP_ELEVATOR, 0);
    add(INP_AILERON, 1);
    gui.gear = 1;
    gui.elevator = 8;
    gui.aileron = 9;
    ppmSync = 1;
    ppmChannels[1] = -2500;
    calc();
    EXPECT_EQ(6000, Channels[0]); /* inverted switch off */
    gui.gear = 0;
    calc(); /* the sticks come before the switch: it is seen as it was one evaluation ago */
    EXPECT_EQ(6000, Channels[0]);
    calc();
    EXPECT_EQ(-2500, Channels[0]);
    // Just the mapped stick is replaced; aileron still follows its own position 9.
    EXPECT_EQ(8000, Channels[1]);
    ppmSync = 0;
    // With the signal gone the elevator source holds the trainer's last value and does not follow
    // this move.
    gui.elevator = 2;
    calc();
    EXPECT_EQ(-2500, raw()[INP_ELEVATOR]);
}

TEST_F(MixerTest, PpmInputsAsSources)
{
    Model.num_ppmin = PPM_IN_SOURCE << 6 | 3;
    add(45 + 2, 0);
    ppmChannels[0] = 100;
    ppmChannels[2] = -3300;
    ppmChannels[3] = 7;
    calc();
    // Until a frame has arrived the PPM sources read 0, whatever ppmChannels holds.
    EXPECT_EQ(0, Channels[0]); /* no frame yet */
    ppmSync = 1;
    calc();
    EXPECT_EQ(-3300, Channels[0]);
    EXPECT_EQ(100, raw()[45]);
    EXPECT_EQ(0, raw()[48]); /* beyond the count */
    /* a count above the eight inputs from a bad file stays within them */
    Model.num_ppmin = PPM_IN_SOURCE << 6 | 63;
    calc();
    EXPECT_EQ(7, raw()[48]);
}

TEST_F(MixerTest, TrimsInMixersAndOnChannels)
{
    Trim &t = Model.trims[0];
    t.src = INP_AILERON;
    t.step = 10;
    // A trim adds value * step * 10: 5 * 10 * 10 = 500. The channel trim below gives -30 * 2 * 10
    // = -600.
    t.value[0] = 5;
    Trim &tc = Model.trims[1];
    tc.src = 23 + 4; /* Ch5 */
    tc.step = 2;
    tc.value[0] = -30;
    Mixer &m = add(INP_AILERON, 0);
    m.flags |= MIXER_USE_TRIM;
    // The trim is inverted together with its source, so it keeps its direction relative to the
    // stick.
    Mixer &n = add(INP_AILERON | SOURCE_INVERTED, 1);
    n.flags |= MIXER_USE_TRIM;
    add(INP_AILERON, 2); /* no trim flag */
    add(INP_ELEVATOR, 4);
    gui.aileron = 6;
    calc();
    EXPECT_EQ(2000 + 500, Channels[0]);
    EXPECT_EQ(-2000 - 500, Channels[1]);
    EXPECT_EQ(2000, Channels[2]);
    EXPECT_EQ(-600, Channels[4]);
    EXPECT_EQ(0, raw()[27]); /* the channel trim is not part of the mixed value */
}

TEST_F(MixerTest, SourceValuesAndBooleans)
{
    add(INP_AILERON, 0);
    Model.limits[0].servoscale = 50;
    Model.limits[0].safetysw = INP_GEAR1;
    Model.limits[0].safetyval = -100;
    gui.aileron = 10;
    calc();
    // The mask picks the limit steps for a channel source: safety alone leaves 10000, the full
    // chain applies the 50 % scale. Source 100 does not exist and reads 0.
    EXPECT_EQ(10000, MIXER_GetSourceVal(23, APPLY_SAFETY));
    EXPECT_EQ(5000, MIXER_GetSourceVal(23, APPLY_ALL));
    EXPECT_EQ(10000, MIXER_GetSourceVal(1, 0));
    EXPECT_EQ(0, MIXER_GetSourceVal(100, 0));
    // A source is off just at -9000 and below, so at stick position 1 both -8000 and its inverse
    // 8000 count as on. For a channel the 50 % scale is left out: with it, -10000 would become
    // -5000 and count as on.
    struct {
        int aileron;
        unsigned src;
        int want;
    } cases[] = {
        {10, 1, 1}, {0, 1, 0}, {0, 1 | 0x80, 1}, {1, 1, 1} /* -8000 */, {1, 1 | 0x80, 1},
        {5, 1, 1},  {0, 0, 0}, {0, 0x80, 1} /* inverted None reads 0 negated: on */, {10, 23, 1}, {0, 23, 0},
    };
    for (auto &c : cases) {
        gui.aileron = c.aileron;
        calc();
        EXPECT_EQ(c.want, MIXER_SourceAsBoolean(c.src)) << c.aileron << " " << c.src;
    }
    /* boundary: above -9000 counts as on */
    raw()[2] = -9000;
    EXPECT_EQ(0, MIXER_SourceAsBoolean(2));
    raw()[2] = -8999;
    EXPECT_EQ(1, MIXER_SourceAsBoolean(2));
    gui.gear = 1; /* safety holds the channel at -100 % */
    gui.aileron = 10;
    calc();
    EXPECT_EQ(0, MIXER_SourceAsBoolean(23));
}

TEST_F(MixerTest, CachedInputsReportRealMoves)
{
    s32 cache[NUM_SOURCES + 1] = {};
    calc();
    EXPECT_EQ(1, MIXER_GetCachedInputs(cache, 100)); /* switch positions read +-10000 */
    EXPECT_EQ(10000, cache[INP_GEAR0]);
    EXPECT_EQ(-10000, cache[INP_GEAR1]);
    EXPECT_EQ(0, MIXER_GetCachedInputs(cache, 100));
    gui.aileron = 6; /* +2000 */
    calc();
    // A move has to be greater than the threshold. One that is too small leaves the cache alone,
    // so slow movement adds up until it is reported.
    EXPECT_EQ(0, MIXER_GetCachedInputs(cache, 2000));
    EXPECT_EQ(0, cache[INP_AILERON]);
    EXPECT_EQ(1, MIXER_GetCachedInputs(cache, 1999));
    EXPECT_EQ(2000, cache[INP_AILERON]);
    /* channel values are no inputs */
    raw()[23] = 9999;
    EXPECT_EQ(0, MIXER_GetCachedInputs(cache, 0));
    EXPECT_EQ(0, cache[23]);
}

TEST_F(MixerTest, DamagedRecordsAreReadSafely)
{
    /* numbers no file reader should produce: they read as 0 and write nothing */
    Mixer &m = add(0x7f, 0);
    m.sw = 0x7e;
    add(0x7d, 0);
    // Destination 200 does not exist, so this mixer has nowhere to write.
    add(INP_AILERON, 200);
    Model.limits[0].safetysw = 0x7c;
    Model.trims[0].src = 0x70;
    Model.trims[0].sw = 52;
    // With an unknown swash type the first cyclic output is the ail input unchanged, which is why
    // channel 1 shows the 4444 put into raw()[35].
    Model.swash_type = 77;
    Model.templates[1] = MIXERTEMPLATE_CYC1;
    raw()[35] = 4444;
    gui.aileron = 10;
    calc();
    EXPECT_EQ(0, Channels[0]);
    EXPECT_EQ(4444, Channels[1]);
    EXPECT_EQ(0, MIXER_GetChannel(40, APPLY_ALL));
    EXPECT_EQ(0, MIXER_ApplyLimits(40, &Model.limits[0], raw(), Channels, APPLY_ALL));
}
