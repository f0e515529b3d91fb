#include "../music/tune_dir.h"
#include "mixer.h"
#include "protocol/protocol.h"
#include "timer.h"
#include "tx.h"

/* User-interface ticks with the fake clock: every 100 ms one TIMER_Update,
 * and every tune that started is noted with its clock time. */
class Timers : public ::testing::Test {
  protected:
    void SetUp() override
    {
        TEST_Reset();
        TX_SetDefaults(&Transmitter);
        Transmitter.power_alarm = 0;
        memset(&Model, 0, sizeof(Model));
        for (int i = 0; i <= SOURCE_COUNT; i++)
            MIXER_GetInputs()[i] = 0;
        proto_state = PROTO_INIT | PROTO_READY;
        dir.WriteOneNotePerEvent();
        SOUND_Stop();
        test_tones.clear();
        heard.clear();
    }
    void Ticks(u32 ms)
    {
        for (u32 t = 0; t < ms; t += 100) {
            TEST_AdvanceMs(100);
            size_t before = test_tones.size();
            TIMER_Update();
            for (size_t k = before; k < test_tones.size(); k++)
                heard.push_back({TuneDir::ToneEvent(test_tones[k]), TIMER_GetValue(0)});
        }
    }
    /* (tune, value of timer 0 just after it) for every tune heard */
    std::vector<std::pair<int, s32>> heard;
    TuneDir dir;
};

static void set_countdown(unsigned i, u16 seconds, u8 type = TIMER_COUNTDOWN)
{
    Model.timer[i].type = type;
    Model.timer[i].timer = seconds;
}

TEST_F(Timers, TenSecondCountdownWithPreAlertAndTimeUp)
{
    Transmitter.countdown_timer_settings = {30000, 5000, 0};
    set_countdown(0, 10);
    TIMER_Init();
    EXPECT_EQ(10000, TIMER_GetValue(0));
    TIMER_StartStop(0);
    Ticks(12000);
    /* the warning as it passes 5 s, the alarm once as it passes 0 */
    std::vector<std::pair<int, s32>> want = {{MUSIC_TIMER_WARNING, 5000}, {MUSIC_ALARM1, -100}};
    EXPECT_EQ(want, heard);
    EXPECT_EQ(-2000, TIMER_GetValue(0));
    char str[16];
    TIMER_SetString(str, TIMER_GetValue(0));
    EXPECT_STREQ("-00:02", str);
}

TEST_F(Timers, TimeUpRepeatsEveryInterval)
{
    Transmitter.countdown_timer_settings = {0, 0, 1000};
    set_countdown(0, 2);
    TIMER_Init();
    TIMER_StartStop(0);
    Ticks(5000);
    std::vector<std::pair<int, s32>> want = {{MUSIC_ALARM1, -100}, {MUSIC_ALARM1, -1000}, {MUSIC_ALARM1, -2000},
                                             {MUSIC_ALARM1, -3000}};
    EXPECT_EQ(want, heard);
}

TEST_F(Timers, PreAlertsOfAMinuteCountdown)
{
    Transmitter.countdown_timer_settings = {30000, 10000, 0};
    set_countdown(0, 60);
    TIMER_Init();
    TIMER_StartStop(0);
    Ticks(59000);
    std::vector<std::pair<int, s32>> want = {{MUSIC_TIMER_WARNING, 30000}, {MUSIC_TIMER_WARNING, 20000},
                                             {MUSIC_TIMER_WARNING, 10000}};
    EXPECT_EQ(want, heard);
    heard.clear();
    Ticks(2000); /* through zero: the alarm, no warning */
    EXPECT_EQ((std::vector<std::pair<int, s32>>{{MUSIC_ALARM1, -100}}), heard);
}

TEST_F(Timers, EachCountdownHasItsOwnAlarm)
{
    Transmitter.countdown_timer_settings = {0, 0, 0};
    for (unsigned i = 0; i < 4; i++)
        set_countdown(i, (u16)(i + 1));
    TIMER_Init();
    for (unsigned i = 0; i < 4; i++)
        TIMER_StartStop(i);
    Ticks(5000);
    std::vector<int> tunes;
    for (auto &h : heard)
        tunes.push_back(h.first);
    EXPECT_EQ((std::vector<int>{MUSIC_ALARM1, MUSIC_ALARM2, MUSIC_ALARM3, MUSIC_ALARM4}), tunes);
}

TEST_F(Timers, ProportionalRate)
{
    struct {
        s32 value;
        u8 src;
        s32 after_10s;
    } cases[] = {
        {10000, INP_THROTTLE, 10000}, {5000, INP_THROTTLE, 5000}, {-5000, INP_THROTTLE, 5000},
        {0, INP_THROTTLE, 0},         {12000, INP_THROTTLE, 10000}, /* at most real time */
        {2550, INP_THROTTLE, 2500},   /* whole percent */
        {-10000, 0x80 | INP_THROTTLE, 10000},
        {10000, 0, 0}, /* no source: stands still */
    };
    for (auto &c : cases) {
        SetUp();
        Model.timer[0].type = TIMER_STOPWATCH_PROP;
        Model.timer[0].src = c.src;
        Model.timer[1].type = TIMER_COUNTDOWN_PROP;
        Model.timer[1].src = c.src;
        Model.timer[1].timer = 20;
        MIXER_GetInputs()[INP_THROTTLE] = c.value;
        TIMER_Init();
        TIMER_StartStop(0); /* no effect on a proportional timer */
        Ticks(10000);
        EXPECT_EQ(c.after_10s, TIMER_GetValue(0)) << c.value << " src " << (int)c.src;
        EXPECT_EQ(20000 - c.after_10s, TIMER_GetValue(1)) << c.value;
    }
}

TEST_F(Timers, SwitchedStopwatchFollowsItsSource)
{
    Model.timer[0].type = TIMER_STOPWATCH;
    Model.timer[0].src = INP_GEAR1;
    Model.timer[1].type = TIMER_STOPWATCH;
    Model.timer[1].src = 0x80 | INP_GEAR1; /* inverted */
    TIMER_Init();
    MIXER_GetInputs()[INP_GEAR1] = -10000;
    Ticks(1000);
    EXPECT_EQ(0, TIMER_GetValue(0));
    EXPECT_EQ(900, TIMER_GetValue(1)); /* counted from the first tick that saw it on */
    MIXER_GetInputs()[INP_GEAR1] = 10000;
    Ticks(2000);
    EXPECT_EQ(1900, TIMER_GetValue(0));
    EXPECT_EQ(900, TIMER_GetValue(1));
    TIMER_StartStop(0); /* stopped by hand, started again by its source at the next tick */
    Ticks(1000);
    EXPECT_EQ(2800, TIMER_GetValue(0));
    /* the on threshold: above -9000 */
    struct {
        s32 value;
        int runs;
    } levels[] = {{-9000, 0}, {-8999, 1}, {0, 1}};
    for (auto &l : levels) {
        MIXER_GetInputs()[INP_GEAR1] = l.value;
        Ticks(100);
        s32 before = TIMER_GetValue(0);
        Ticks(1000);
        EXPECT_EQ(l.runs ? before + 1000 : before, TIMER_GetValue(0)) << l.value;
    }
}

TEST_F(Timers, ChannelSourceIsReadWithSafety)
{
    Model.timer[0].type = TIMER_STOPWATCH;
    Model.timer[0].src = INPUT_COUNT + 1; /* output channel 1 */
    Model.limits[0].max = Model.limits[0].min = 100;
    Model.limits[0].servoscale = 100;
    TIMER_Init();
    MIXER_GetInputs()[INPUT_COUNT + 1] = 10000;
    Ticks(1000);
    EXPECT_EQ(900, TIMER_GetValue(0));
    /* the safety switch holds the channel at -100 %: the timer stops */
    Model.limits[0].safetysw = INP_GEAR1;
    Model.limits[0].safetyval = -100;
    MIXER_GetInputs()[INP_GEAR1] = 10000;
    Ticks(1000);
    EXPECT_EQ(900, TIMER_GetValue(0));
}

TEST_F(Timers, ResetSourceResetsOnEveryTickWhileOn)
{
    Transmitter.countdown_timer_settings = {0, 0, 0};
    set_countdown(0, 30);
    Model.timer[0].resetsrc = INP_MIX2;
    TIMER_Init();
    TIMER_StartStop(0);
    MIXER_GetInputs()[INP_MIX2] = -10000;
    Ticks(5000);
    EXPECT_EQ(25000, TIMER_GetValue(0));
    MIXER_GetInputs()[INP_MIX2] = 10000;
    Ticks(1000);
    EXPECT_EQ(30000, TIMER_GetValue(0));
    MIXER_GetInputs()[INP_MIX2] = -10000;
    Ticks(1000);
    EXPECT_EQ(30000, TIMER_GetValue(0)); /* the reset also stopped it */
}

TEST_F(Timers, PermanentTimerAccumulatesAcrossResetsAndReloads)
{
    Model.timer[2].type = TIMER_PERMANENT;
    Model.timer[2].val = 5000;
    TIMER_Init();
    EXPECT_EQ(5000, TIMER_GetValue(2));
    TIMER_StartStop(2);
    Ticks(3000);
    EXPECT_EQ(8000, TIMER_GetValue(2));
    EXPECT_EQ(8000u, Model.timer[2].val); /* kept in the model, so it is saved */
    TIMER_Reset(2);
    EXPECT_EQ(8000, TIMER_GetValue(2));
    struct Timer saved = Model.timer[2];
    memset(&Model, 0, sizeof(Model)); /* another model ... */
    TIMER_Init();
    Model.timer[2] = saved; /* ... and back */
    TIMER_Init();
    TIMER_StartStop(2);
    Ticks(1000);
    EXPECT_EQ(9000, TIMER_GetValue(2));

    /* SetValue only for the permanent type */
    TIMER_SetValue(2, 359999800);
    Model.timer[1].type = TIMER_STOPWATCH;
    TIMER_SetValue(1, 1234);
    EXPECT_EQ(0, TIMER_GetValue(1));
    Ticks(100);
    EXPECT_EQ(0, TIMER_GetValue(2)); /* 359999900 is past 99:59:59.899: back to 0 */
    Ticks(100);
    EXPECT_EQ(100, TIMER_GetValue(2));
    EXPECT_EQ(100u, Model.timer[2].val);
}

/* A stored value past 99:59:59.899 (a hand-edited or broken model file)
 * restarts at 0 as if the timer had just passed it; it never shows as a
 * negative time. */
TEST_F(Timers, PermanentValueBeyondTheMaximumRestartsAtZero)
{
    struct {
        u32 stored;
        s32 loaded, after_1s;
    } cases[] = {
        {5000, 5000, 6000},
        {359999899, 359999899, 900}, /* wraps on the first tick, then 900 ms */
        {359999900, 0, 1000},
        {2147483647u, 0, 1000},
        {3000000000u, 0, 1000},
        {0xFFFFFFFFu, 0, 1000},
    };
    for (auto &c : cases) {
        SetUp();
        Model.timer[0].type = TIMER_PERMANENT;
        Model.timer[0].val = c.stored;
        TIMER_Init();
        EXPECT_EQ(c.loaded, TIMER_GetValue(0)) << c.stored;
        TIMER_StartStop(0);
        Ticks(1000);
        EXPECT_EQ(c.after_1s, TIMER_GetValue(0)) << c.stored;
        EXPECT_EQ((u32)c.after_1s, Model.timer[0].val) << c.stored;
    }
}

TEST_F(Timers, NothingRunsWhileWaitingForSafe)
{
    Transmitter.countdown_timer_settings = {0, 0, 0};
    Transmitter.power_alarm = 1;
    set_countdown(0, 3);
    TIMER_Init();
    TIMER_StartStop(0);
    Ticks(1000);
    EXPECT_EQ(2000, TIMER_GetValue(0));
    proto_state = PROTO_INIT; /* started, not yet safe */
    ASSERT_TRUE(PROTOCOL_WaitingForSafe());
    Ticks(180000); /* no countdown alarm, no inactivity alarm */
    EXPECT_EQ(2000, TIMER_GetValue(0));
    EXPECT_TRUE(heard.empty());
    proto_state = PROTO_INIT | PROTO_READY;
    Ticks(100); /* the waiting time is accounted at the next tick */
    EXPECT_EQ(2000 - 180100, TIMER_GetValue(0));
    ASSERT_GE(heard.size(), 1u);
    EXPECT_EQ(MUSIC_ALARM1, heard[0].first);
}

/* Raw input 2 and 3 of the emulator are gui.elevator and gui.throttle; in
 * modes 2 and 4 input 2 is the throttle stick, in modes 1 and 3 input 3. A
 * gui position of 5 is the centre, each step 2000. */
TEST_F(Timers, InactivityAlarm)
{
    struct {
        u8 mode;
        int *throttle, *elevator;
    } modes[] = {{MODE_2, &gui.elevator, &gui.throttle}, {MODE_4, &gui.elevator, &gui.throttle},
                 {MODE_1, &gui.throttle, &gui.elevator}, {MODE_3, &gui.throttle, &gui.elevator}};
    for (auto &md : modes) {
        SCOPED_TRACE((int)md.mode);
        SetUp();
        Transmitter.power_alarm = 1; /* minutes */
        Transmitter.mode = md.mode;
        gui.aileron = gui.rudder = 5;
        *md.elevator = 5;
        *md.throttle = 0; /* the throttle may rest anywhere */
        TEST_SetMs(100000);
        gui.aileron = 6;
        Ticks(100); /* activity arms it: due a minute after 100100 */
        gui.aileron = 5;
        heard.clear();
        Ticks(60000);
        EXPECT_TRUE(heard.empty());
        Ticks(6000); /* the tune at 160200, then every 2 s */
        std::vector<int> tunes;
        for (auto &h : heard)
            tunes.push_back(h.first);
        EXPECT_EQ((std::vector<int>(3, MUSIC_SHUTDOWN)), tunes);

        /* a stick moved re-arms it for a full minute */
        struct {
            const char *what;
            int *field;
            int to, back;
        } moves[] = {{"aileron", &gui.aileron, 6, 5},
                     {"rudder", &gui.rudder, 4, 5},
                     {"elevator", md.elevator, 6, 5},
                     {"throttle moved", md.throttle, 1, 1}, /* and left there */
                     {"button", (int *)&gui.buttons, (int)CHAN_ButtonMask(BUT_ENTER), 0}};
        for (auto &m : moves) {
            *m.field = m.to;
            Ticks(100);
            *m.field = m.back;
            heard.clear();
            Ticks(60000);
            EXPECT_TRUE(heard.empty()) << m.what;
            Ticks(300);
            EXPECT_EQ(1u, heard.size()) << m.what;
        }
        /* held off centre: never idle */
        *md.elevator = 7;
        heard.clear();
        Ticks(180000);
        EXPECT_TRUE(heard.empty());
    }
}
