/* The timer page and the permanent-timer page, driven through the real
 * button handler. */
#include "inputs.h"
#include "page_fixture.h"
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"
#include "stdmixer.h"
#include "timer.h"

#define TGUI (gui_objs.u.timer)
#define SGUI (gui_objs.u.settimer)

// The string helpers run the widgets' own callbacks, so a test compares the text the page would
// draw and not a copy of the model value. Text passes 0 as the step, which reads the selector
// without moving it.
class TimerPage : public PageTest
{
  protected:
    // The two menus are pushed below the timer page as a user would have opened them, so EXIT has
    // somewhere to go. Model fields that a test sets before Open survive Start, which is how the
    // later tests choose the timer's type.
    void Open()
    {
        Start();
        PAGE_PushByID(PAGEID_MENU, 0);
        PAGE_PushByID(PAGEID_MODELMNU, 0);
        PAGE_PushByID(PAGEID_TIMER, 0);
        GUI_RefreshScreen();
    }
    static bool Shown(void *o) { return !GUI_IsHidden((guiObject_t *)o); }
    static std::string Text(guiTextSelect_t *ts) { return ts->ValueCB((guiObject_t *)ts, 0, ts->cb_data); }
    static std::string Label(guiLabel_t *l) { return l->strCallback((guiObject_t *)l, l->cb_data); }
    static std::string ButtonText(guiButton_t *b) { return b->strCallback((guiObject_t *)b, b->cb_data); }
    static void SelectObj(void *o) { GUI_SetSelected((guiObject_t *)o); }
    /* The input watcher learns where everything is (one input per call). */
    static void Settle()
    {
        // Nothing may be selected while the backlog is worked off: a selected source selector
        // would take each input found and write it to the model. The loop ends when a call finds
        // nothing new, and after that a single call reports the next moved input.
        INPUT_ResetChanges();
        GUI_SetSelected(NULL);
        while (INPUT_CheckChanges()) {
        }
    }
};

TEST_F(TimerPage, StopwatchShowsNeitherStartNorPermanentButtons)
{
    Open();
    ASSERT_EQ(PAGEID_TIMER, PAGE_GetID());
    ExpectFrame("timer_stopwatch");
    EXPECT_EQ("Timer1", Label(&TGUI.name));
    EXPECT_EQ("Switch", Label(&TGUI.switchlbl));
    EXPECT_FALSE(Shown(&TGUI.start));
    EXPECT_FALSE(Shown(&TGUI.resetperm));
    EXPECT_FALSE(Shown(&TGUI.setperm));
    EXPECT_TRUE(Shown(&TGUI.resetsrc));
}

TEST_F(TimerPage, TypeStepsThroughAllAndWrapsUpwards)
{
    Open();
    SelectObj(&TGUI.type);
    // Five types and the first one again: the fifth press leaves permanent and must arrive at
    // stopwatch.
    const char *names[] = {"stopwatch", "stop-prop", "countdown", "cntdn-prop", "permanent", "stopwatch"};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(names[i], Text(&TGUI.type)) << i;
        Press(BUT_RIGHT);
    }
    // The sixth press of the loop has already moved on to stop-prop, so the type is put back to
    // the first one by hand before LEFT is tried.
    Model.timer[0].type = TIMER_STOPWATCH;
    Press(BUT_LEFT);
    EXPECT_EQ(TIMER_STOPWATCH, Model.timer[0].type) << "no wrap downwards";
}

TEST_F(TimerPage, CountdownShowsStartAndStepsByFiveAndThirty)
{
    Open();
    SelectObj(&TGUI.type);
    Press(BUT_RIGHT); /* stop-prop: the switch is a control */
    EXPECT_EQ("Control", Label(&TGUI.switchlbl));
    Press(BUT_RIGHT);
    ASSERT_EQ(TIMER_COUNTDOWN, Model.timer[0].type);
    EXPECT_EQ("Switch", Label(&TGUI.switchlbl));
    EXPECT_TRUE(Shown(&TGUI.start));
    // The start is cleared so that the steps can be added up: a press gives 0 + 5 = 5 and a long
    // press then 5 + 30 = 35.
    Model.timer[0].timer = 0;
    SelectObj(&TGUI.start);
    Press(BUT_RIGHT);
    EXPECT_EQ(5, Model.timer[0].timer);
    Hold(BUT_RIGHT);
    EXPECT_EQ(35, Model.timer[0].timer);
    // The start is kept in seconds and the running value in milliseconds, so 35 becomes 35000.
    EXPECT_EQ(35000, TIMER_GetValue(0)) << "a change resets the timer to its new start";
    // 5940 s is 99 minutes, the top of the range: another step must leave it there.
    Model.timer[0].timer = 5940;
    Press(BUT_RIGHT);
    EXPECT_EQ(5940, Model.timer[0].timer);
    // This value is written past the page, so the objects are told to redraw between two refreshes
    // before the frame is compared.
    Model.timer[0].timer = 10;
    GUI_RefreshScreen();
    GUI_RedrawAllObjects();
    GUI_RefreshScreen();
    ExpectFrame("timer_countdown");
    EXPECT_EQ("00:10", Text(&TGUI.start));
}

TEST_F(TimerPage, SwitchStepsInvertsAndTakesAMovedInput)
{
    Open();
    // Without this the GEAR check at the end could pick up some other input that the watcher had
    // not seen yet.
    Settle();
    SelectObj(&TGUI.src);
    Press(BUT_RIGHT);
    EXPECT_EQ(1, Model.timer[0].src);
    // ENTER toggles the inverted flag and leaves the source number alone: 1, then 1 with the flag,
    // then 1 again.
    Press(BUT_ENTER);
    EXPECT_EQ(1 | SOURCE_INVERTED, Model.timer[0].src);
    Press(BUT_ENTER);
    EXPECT_EQ(1, Model.timer[0].src);
    Model.timer[0].src = 0;
    Press(BUT_ENTER);
    EXPECT_EQ(0, Model.timer[0].src) << "none is not inverted";
    /* flipping GEAR picks it */
    gui.gear++;
    // One call is enough since Settle used up the earlier changes. The source selector is still
    // selected, so it receives the input, and GEAR going from position 0 to 1 gives INP_GEAR1.
    INPUT_CheckChanges();
    EXPECT_EQ(INP_GEAR1, Model.timer[0].src);
}

TEST_F(TimerPage, DownPastTheLastWidgetShowsTheNextTimer)
{
    Open();
    // For a stopwatch the reset switch is the last widget of its row, so DOWN has to scroll to the
    // next timer.
    SelectObj(&TGUI.resetsrc);
    Press(BUT_DOWN);
    EXPECT_EQ("Timer2", Label(&TGUI.name));
    // The page has one set of widgets that is filled again for the timer shown. The same type
    // object is now that of Timer2, and the scrollable's row tells the two apart.
    EXPECT_EQ(&TGUI.type.header, GUI_GetSelected());
    EXPECT_EQ(1, GUI_ScrollableCurrentRow(&TGUI.scrollable));
}

TEST_F(TimerPage, PermanentTimerResetAndSetTo)
{
    Model.timer[0].type = TIMER_PERMANENT;
    Model.timer[0].val = 3723000; /* 1:02:03 */
    // The reset comes after the fields are written because it loads the stored value into the
    // running count.
    TIMER_Reset(0);
    Open();
    ExpectFrame("timer_permanent");
    EXPECT_FALSE(Shown(&TGUI.resetsrc));
    EXPECT_FALSE(Shown(&TGUI.start));
    /* Reset asks first; Ok clears the stored value */
    SelectObj(&TGUI.resetperm);
    // The first ENTER opens the dialog, the second takes Cancel and must leave the value alone.
    // The third opens it again, and UP moves from Cancel to Ok.
    Press(BUT_ENTER);
    ASSERT_TRUE(PAGE_DialogVisible());
    Press(BUT_ENTER); /* Cancel is selected first */
    EXPECT_EQ(3723000u, Model.timer[0].val);
    Press(BUT_ENTER);
    Press(BUT_UP);
    Press(BUT_ENTER); /* Ok */
    EXPECT_EQ(0u, Model.timer[0].val);
    GUI_RefreshScreen();
    EXPECT_EQ("00:00", ButtonText(&TGUI.resetperm));
    // The running count must be cleared along with the stored value; otherwise the timer would go
    // on from the old time.
    EXPECT_EQ(0, TIMER_GetValue(0));
    /* Set to opens the permanent-timer page; EXIT comes back to the same place */
    SelectObj(&TGUI.setperm);
    Press(BUT_ENTER);
    ASSERT_EQ(PAGEID_SETTIMER, PAGE_GetID());
    Press(BUT_EXIT);
    ASSERT_EQ(PAGEID_TIMER, PAGE_GetID());
    EXPECT_EQ(&TGUI.setperm.header, GUI_GetSelected());
}

TEST_F(TimerPage, StoredValueBeyondTwoToThe31IsShownAsZero)
{
    Model.timer[1].type = TIMER_PERMANENT;
    // 0x80000000 is 2147483648, one more than a signed 32-bit count can hold.
    Model.timer[1].val = 0x80000000u;
    TIMER_Reset(1);
    Open();
    // The page is entered anew and then scrolled to row 1, so that the shared widgets show the
    // second timer.
    PAGE_ChangeByID(PAGEID_TIMER, 0);
    GUI_SetSelected(GUI_ShowScrollableRowCol(&TGUI.scrollable, 1, 0));
    EXPECT_EQ("00:00", ButtonText(&TGUI.resetperm)) << "as the timer module counts it";
}

TEST_F(TimerPage, StandardModeHasNoResetSwitchAndStartOneLineUp)
{
    Model.mixer_mode = MIXER_STANDARD;
    Model.type = MODELTYPE_HELI;
    Model.protocol = PROTOCOL_DEVO;
    // The map counts channels from 0, so 2 is the third channel and the expected source is SRC_CH1
    // + 2.
    mapped_std_channels.throttle = 2; /* the engine's map for DEVO's order */
    Model.timer[0].type = TIMER_COUNTDOWN;
    Open();
    Settle();
    EXPECT_FALSE(Shown(&TGUI.resetsrc));
    // With the reset switch hidden, the start moves to the line directly below the switch label.
    EXPECT_EQ(TGUI.switchlbl.header.box.y + LINE_SPACE, TGUI.start.header.box.y);
    ExpectFrame("timer_countdown_standard");
    /* a helicopter's timer runs from nothing or its throttle channel (here Ch3) */
    SelectObj(&TGUI.src);
    Press(BUT_RIGHT);
    EXPECT_EQ(SRC_CH1 + 2, Model.timer[0].src);
    // The list holds just two entries here, none and the throttle channel, so a second RIGHT has
    // nowhere to go.
    Press(BUT_RIGHT);
    EXPECT_EQ(SRC_CH1 + 2, Model.timer[0].src);
    Press(BUT_LEFT);
    EXPECT_EQ(0, Model.timer[0].src);
    // The source selector is selected as in the switch test above, where the same flip was taken.
    gui.gear++;
    INPUT_CheckChanges();
    EXPECT_EQ(0, Model.timer[0].src) << "a flipped switch is not taken";
}

/* ---- the permanent-timer page ---- */

TEST(SetTimerValue, HoursMinutesSecondsAndTheLimits)
{
    // All values are in milliseconds. The limit of 100 hours is 360000000, which fits a u32 with
    // much room to spare.
    const u32 h = 3600000, m = 60000;
    // With add set the amount is added to the old value, otherwise it replaces it. A sum above 100
    // hours gives 0: 99:30 and 1:00 make 100:30. In 32 bits 0xFFFFFFFF + 1000 would wrap to 999
    // and look like a valid time, so that row expects 0 as well.
    struct {
        u32 old, amount;
        int add;
        u32 want;
    } cases[] = {
        {0, h, 1, h},
        {5 * h, 2 * h, 0, 2 * h}, /* set replaces */
        {5 * h, 2 * h + 3 * m, 1, 7 * h + 3 * m},
        {99 * h + 30 * m, h, 1, 0},            /* over 100 hours */
        {99 * h + 30 * m, 30 * m, 1, 100 * h}, /* exactly 100 hours is kept */
        {99 * h, 99 * h + 59 * m + 59000, 0, 99 * h + 59 * m + 59000},
        {0x7FFFFFFFu, 99 * h, 1, 0},
        {0xFFFFFFFFu, 1000, 1, 0}, /* no wrap past 2^32 */
        {0xFFFFFFFFu, 1000, 0, 1000},
    };
    for (auto &c : cases)
        EXPECT_EQ(c.want, SETTIMER_NewValue(c.old, c.amount, c.add)) << c.old << " " << c.amount << " " << c.add;
}

class SetTimerPage : public TimerPage
{
  protected:
    // The value is stored and loaded into the running count before the page opens. The timer index
    // goes along as the page's argument, and the timer page lies below for EXIT to return to.
    void OpenFor(int t, u32 val)
    {
        Model.timer[t].type = TIMER_PERMANENT;
        Model.timer[t].val = val;
        TIMER_Reset(t);
        Start();
        PAGE_PushByID(PAGEID_MENU, 0);
        PAGE_PushByID(PAGEID_MODELMNU, 0);
        PAGE_PushByID(PAGEID_TIMER, 0);
        PAGE_PushByID(PAGEID_SETTIMER, t);
        GUI_RefreshScreen();
    }
};

TEST_F(SetTimerPage, AddHoursAndMinutesThenLeave)
{
    OpenFor(0, 3723000);
    ExpectFrame("settimer");
    EXPECT_EQ("Hour", Text(&SGUI.hms));
    SelectObj(&SGUI.value);
    Press(BUT_RIGHT);
    Press(BUT_RIGHT); /* 2 hours */
    SelectObj(&SGUI.hms);
    // LEFT goes from Hour to Minute. Each unit keeps its own number: the minutes start at 0 while
    // the 2 hours stay in the sum.
    Press(BUT_LEFT);
    EXPECT_EQ("Minute", Text(&SGUI.hms));
    EXPECT_EQ("0", Text(&SGUI.value));
    SelectObj(&SGUI.value);
    Hold(BUT_RIGHT); /* 10 minutes */
    Press(BUT_RIGHT);
    EXPECT_EQ("02:11:00", Label(&SGUI.addtime));
    SelectObj(&SGUI.addset);
    EXPECT_EQ("Add", Text(&SGUI.addset));
    Press(BUT_ENTER);
    // 01:02:03 and 02:11:00 make 03:13:03.
    EXPECT_EQ("03:13:03", Label(&SGUI.newvalue));
    GUI_RefreshScreen();
    ExpectFrame("settimer_added");
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_TIMER, PAGE_GetID());
    EXPECT_EQ(3u * 3600000 + 13 * 60000 + 3000, Model.timer[0].val);
    // Both the stored value and the running count have to be the new time, 11583000 ms.
    EXPECT_EQ((s32)Model.timer[0].val, TIMER_GetValue(0));
}

TEST_F(SetTimerPage, SetReplacesAndTheSecondsStopAt59)
{
    OpenFor(2, 3723000);
    // The index counts from 0 and the title from 1.
    EXPECT_STREQ("Set permanent timer 3", (const char *)headerLabel.cb_data);
    SelectObj(&SGUI.hms);
    Press(BUT_LEFT);
    Press(BUT_LEFT);
    EXPECT_EQ("Second", Text(&SGUI.hms));
    SelectObj(&SGUI.value);
    // Seven long steps of ten would reach 70, so the selector has to stop at 59 on the way.
    for (int i = 0; i < 7; i++)
        Hold(BUT_RIGHT);
    EXPECT_EQ("59", Text(&SGUI.value));
    SelectObj(&SGUI.addset);
    Press(BUT_LEFT);
    EXPECT_EQ("Set", Text(&SGUI.addset));
    // With Set chosen, the old 1:02:03 is dropped and the 59 seconds alone are stored.
    Press(BUT_ENTER);
    Press(BUT_EXIT);
    EXPECT_EQ(59000u, Model.timer[2].val);
}

TEST_F(SetTimerPage, LeavingWithoutEnterKeepsTheRunningValue)
{
    OpenFor(0, 3723000);
    Model.timer[0].src = INP_GEAR0; /* runs while GEAR is in position 0 */
    TIMER_Reset(0);
    MIXER_CalcChannels();
    // Twenty steps of 100 ms are two seconds, enough to move the count away from the value the
    // page was opened with.
    for (int i = 0; i < 20; i++) {
        TEST_AdvanceMs(100);
        TIMER_Update();
    }
    ASSERT_GT(TIMER_GetValue(0), 3723000);
    // Taken before EXIT: leaving has to store this count and not the older 3723000.
    s32 running = TIMER_GetValue(0);
    Press(BUT_EXIT);
    EXPECT_EQ(running, TIMER_GetValue(0));
    EXPECT_EQ((u32)running, Model.timer[0].val);
}

TEST_F(SetTimerPage, OverOneHundredHoursGivesZero)
{
    // 99:30:00 and the one hour added below make 100:30:00, which is over the limit.
    OpenFor(0, 99u * 3600000 + 30 * 60000);
    SelectObj(&SGUI.value);
    Press(BUT_RIGHT); /* 1 hour */
    SelectObj(&SGUI.addset);
    Press(BUT_ENTER);
    EXPECT_EQ("00:00", Label(&SGUI.newvalue));
    Press(BUT_EXIT);
    EXPECT_EQ(0u, Model.timer[0].val);
}

/* The main page of the end-to-end test's model while its first timer counts
 * down from 10 s: the frames the emulator must show. */
TEST_F(TimerPage, EndToEndCountdownFrames)
{
    LoadEndToEndModel("settings_model1.ini");
    Start();
    Tick();
    ExpectFrame("main_settings_stopwatch");
    Model.timer[0].type = TIMER_COUNTDOWN;
    Model.timer[0].timer = 10;
    // The timers are set up again after the type and start are changed, so that the count begins
    // at the new 10 s.
    TIMER_Init();
    Tick();
    ExpectFrame("main_settings_10");
    Press(BUT_RIGHT); /* starts the timers */
    // Stopping near the middle of a second keeps the frame steady if the count is a step off. The
    // loop relies on the press above: a timer that stands still would never get here.
    while (TIMER_GetValue(0) > 5500) {
        TEST_AdvanceMs(100);
        TIMER_Update();
    }
    Tick();
    ExpectFrame("main_settings_05");
    while (TIMER_GetValue(0) > -2500) { /* past zero it goes on below */
        TEST_AdvanceMs(100);
        TIMER_Update();
    }
    Tick();
    ExpectFrame("main_settings_minus02");
}
