/*
 * The tests drive the button scanner by setting gui.buttons, moving the fake clock and calling
 * BUTTON_Handler, then compare what the registered callbacks were told. The record callback writes
 * each event it is offered into the file-level events list, with the clock time and the number of
 * its Handler. The Handler passed as user data also decides whether the event counts as consumed,
 * which settles who gets the later events of that press. Time moves only when a test moves it, so
 * long-press times can be checked to the millisecond.
 */
#include "buttons.h"
#include "testhost.h"
#include <gtest/gtest.h>
#include <vector>

// Equality leaves out the time on purpose, so expected events can carry 0 in that field. Tests
// that care about timing compare the at values separately.
struct Event {
    u32 buttons;
    unsigned flags;
    u32 at;
    int who;
    bool operator==(const Event &o) const { return buttons == o.buttons && flags == o.flags && who == o.who; }
};
static std::vector<Event> events;
struct Handler {
    int who;
    unsigned consume; /* flags it consumes */
};
static unsigned record(u32 b, unsigned flags, void *data)
{
    Handler *h = (Handler *)data;
    // The event is stored before the answer is worked out, so a handler that refuses an event
    // still shows up in the list.
    events.push_back({b, flags, CLOCK_getms(), h->who});
    return (flags & h->consume) != 0;
}

class Buttons : public ::testing::Test
{
  protected:
    buttonAction_t a1{}, a2{}, a3{};
    Handler h1{1, 0xff}, h2{2, 0xff}, h3{3, 0xff};
    void SetUp() override
    {
        TEST_Reset();
        BUTTON_Reset();
        // The list is static and outlives the fixture, so events of the previous test would
        // otherwise be counted here.
        events.clear();
    }
    /* Holds `mask` from now for `ms`, scanning every `every` ms. */
    static void scan_for(u32 ms, u32 every = 5)
    {
        // Each round scans first and advances afterwards: scan_for(600) from 0 scans at 0, 5 and
        // so on up to 595 and leaves the clock at 600. The caller sets gui.buttons beforehand.
        for (u32 t = 0; t < ms; t += every) {
            BUTTON_Handler();
            TEST_AdvanceMs(every);
        }
    }
};

static const u32 LEFT = CHAN_ButtonMask(BUT_LEFT);
static const u32 RIGHT = CHAN_ButtonMask(BUT_RIGHT);
static const u32 ENTER = CHAN_ButtonMask(BUT_ENTER);

TEST_F(Buttons, MasksFollowTheNumbering)
{
    // The highest trim button must be bit 11, since 0x800 * 2 - 1 is 0xFFF. The other six buttons
    // fill bits 12 to 17, giving the 0x3F000 that later tests register for.
    EXPECT_EQ(0xFFFu, CHAN_ButtonMask(BUT_TRIM_R_POS) * 2 - 1);
    EXPECT_EQ(0x10000u, ENTER);
    EXPECT_EQ(0x3F000u,
              LEFT | RIGHT | CHAN_ButtonMask(BUT_DOWN) | CHAN_ButtonMask(BUT_UP) | ENTER | CHAN_ButtonMask(BUT_EXIT));
}

TEST_F(Buttons, ShortPressThenRelease)
{
    BUTTON_RegisterCallback(&a1, 0x3F000, BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS, record, &h1);
    BUTTON_Handler();
    gui.buttons = LEFT;
    TEST_AdvanceMs(5);
    BUTTON_Handler();
    gui.buttons = 0;
    TEST_AdvanceMs(5);
    BUTTON_Handler();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ((Event{LEFT, BUTTON_PRESS, 0, 1}), events[0]);
    EXPECT_EQ((Event{LEFT, BUTTON_RELEASE, 0, 1}), events[1]);
}

TEST_F(Buttons, PressAndReleaseBetweenScansAreNotSeen)
{
    BUTTON_RegisterCallback(&a1, 0x3F000, 0xff, record, &h1);
    BUTTON_Handler();
    gui.buttons = LEFT;
    // No scan runs between the two assignments, so the scanner only ever sees the buttons up.
    gui.buttons = 0;
    TEST_AdvanceMs(5);
    BUTTON_Handler();
    EXPECT_TRUE(events.empty());
}

TEST_F(Buttons, LongPressTiming)
{
    BUTTON_RegisterCallback(&a1, 0x3F000, BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS, record, &h1);
    gui.buttons = RIGHT;
    scan_for(1000);
    gui.buttons = 0;
    BUTTON_Handler();
    std::vector<u32> long_at;
    for (auto &e : events)
        if (e.flags == BUTTON_LONGPRESS)
            long_at.push_back(e.at);
    // An event comes only once its due time has passed. The scan at 500 is not late enough, so the
    // first event falls at 505, and the following due times 600 to 900 are met at 605 to 905.
    EXPECT_EQ((std::vector<u32>{505, 605, 705, 805, 905}), long_at);
    EXPECT_EQ(BUTTON_PRESS, events.front().flags);
    EXPECT_EQ(0u, events.front().at);
    // A release after a long press carries an extra bit besides BUTTON_RELEASE, so a handler can
    // tell it from the release of a short press.
    EXPECT_EQ(0x42u, events.back().flags);
    EXPECT_EQ(RIGHT, events.back().buttons);
    // One press, five long presses and one release. The next long press would be due at 1000, but
    // that scan already sees the button up.
    EXPECT_EQ(7u, events.size());
}

TEST_F(Buttons, SlowScansCatchUpOneEventPerScan)
{
    // Registered for long presses alone, so the press at 0 is not recorded, yet the long presses
    // still arrive.
    BUTTON_RegisterCallback(&a1, 0x3F000, BUTTON_LONGPRESS, record, &h1);
    gui.buttons = ENTER;
    BUTTON_Handler(); /* press at 0 */
    TEST_SetMs(800);
    BUTTON_Handler(); /* schedule 500 */
    TEST_SetMs(810);
    BUTTON_Handler(); /* 600 */
    TEST_SetMs(820);
    BUTTON_Handler(); /* 700 */
    TEST_SetMs(830);
    BUTTON_Handler(); /* 800 */
    TEST_SetMs(831);
    BUTTON_Handler(); /* next due 900 */
    TEST_SetMs(900);
    BUTTON_Handler(); /* due time itself is not past it */
    TEST_SetMs(901);
    BUTTON_Handler();
    std::vector<u32> at;
    for (auto &e : events)
        at.push_back(e.at);
    // The due time moves on by 100 from the previous due time, not from the scan that served it.
    // The scan at 800 therefore serves 500, and the three after it work off 600, 700 and 800
    // before the pace is regular again.
    EXPECT_EQ((std::vector<u32>{800, 810, 820, 830, 901}), at);
}

TEST_F(Buttons, SecondButtonDuringLongPress)
{
    BUTTON_RegisterCallback(&a1, 0x3F000, 0xff, record, &h1);
    gui.buttons = LEFT;
    scan_for(600);
    size_t before = events.size();
    gui.buttons = LEFT | RIGHT; /* no press event for RIGHT */
    scan_for(5);
    scan_for(300);
    bool any_press = false;
    for (size_t i = before; i < events.size(); i++) {
        any_press |= events[i].flags == BUTTON_PRESS;
        if (events[i].flags == BUTTON_LONGPRESS) {
            // Long presses keep naming the button that started the press, even while RIGHT is held
            // too.
            EXPECT_EQ(LEFT, events[i].buttons);
        }
    }
    EXPECT_FALSE(any_press);
    EXPECT_GT(events.size(), before + 1);
    gui.buttons = 0;
    BUTTON_Handler();
    // The release reports both buttons, although RIGHT never had a press event of its own.
    EXPECT_EQ((Event{LEFT | RIGHT, 0x42, 0, 1}), events.back());
}

TEST_F(Buttons, InterruptLongPress)
{
    BUTTON_RegisterCallback(&a1, 0x3F000, 0xff, record, &h1);
    gui.buttons = LEFT;
    scan_for(520); /* one long press at 505 */
    BUTTON_InterruptLongPress();
    scan_for(500);
    int longs = 0;
    for (auto &e : events)
        longs += e.flags == BUTTON_LONGPRESS;
    // Without the interruption, events would also be due at 600, 700, 800, 900 and 1000.
    EXPECT_EQ(1, longs);
    gui.buttons = 0;
    BUTTON_Handler();
    // The interruption stops further repeats but does not forget that a long press was already
    // given, so the release still has the extra bit.
    EXPECT_EQ(0x42u, events.back().flags);
    /* the next press starts afresh */
    events.clear();
    gui.buttons = LEFT;
    scan_for(600);
    longs = 0;
    for (auto &e : events)
        longs += e.flags == BUTTON_LONGPRESS;
    // This press starts at 1020, so its long press comes at 1525. The next is due at 1620, after
    // the last scan at 1615.
    EXPECT_EQ(1, longs);
}

TEST_F(Buttons, InterruptBeforeAnyLongPressGivesPlainRelease)
{
    BUTTON_RegisterCallback(&a1, 0x3F000, 0xff, record, &h1);
    gui.buttons = LEFT;
    scan_for(100);
    BUTTON_InterruptLongPress();
    scan_for(900);
    gui.buttons = 0;
    BUTTON_Handler();
    ASSERT_EQ(2u, events.size());
    // No long press was ever delivered, so after a full second of holding the release is still
    // that of a short press.
    EXPECT_EQ((unsigned)BUTTON_RELEASE, events.back().flags);
}

TEST_F(Buttons, OverlapWarningAndFirstRegisteredWins)
{
    BUTTON_RegisterCallback(&a1, LEFT | RIGHT, BUTTON_PRESS | BUTTON_RELEASE, record, &h1);
    EXPECT_EQ("", TEST_Console());
    BUTTON_RegisterCallback(&a2, LEFT, BUTTON_PRESS, record, &h2);
    // The mask and flags printed are those of the new registration. The warning does not refuse
    // it.
    EXPECT_EQ("WARNING: Button 00001000 with flags 1 is already assigned\n", TEST_Console());
    TEST_ClearConsole();
    /* no overlap of flags or of buttons: silent */
    BUTTON_RegisterCallback(&a3, LEFT, BUTTON_LONGPRESS, record, &h3);
    BUTTON_RegisterCallback(&a3, ENTER, BUTTON_PRESS, record, &h3);
    EXPECT_EQ("", TEST_Console());
    gui.buttons = LEFT;
    BUTTON_Handler();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(1, events[0].who);
}

TEST_F(Buttons, OneWarningPerOverlappingRecord)
{
    BUTTON_RegisterCallback(&a1, LEFT, BUTTON_PRESS, record, &h1);
    BUTTON_RegisterCallback(&a2, LEFT, BUTTON_PRESS | BUTTON_PRIORITY, record, &h2); /* priority: not counted */
    BUTTON_RegisterCallback(&a3, LEFT, BUTTON_PRESS, record, &h3);
    // Only the first record counts against the third: the priority record neither causes a warning
    // when it registers nor adds one later.
    EXPECT_EQ("WARNING: Button 00001000 with flags 1 is already assigned\n", TEST_Console());
    TEST_ClearConsole();
    buttonAction_t a4{};
    BUTTON_RegisterCallback(&a4, LEFT | ENTER, BUTTON_PRESS | BUTTON_RELEASE, record, &h3);
    EXPECT_EQ("WARNING: Button 00011000 with flags 3 is already assigned\n"
              "WARNING: Button 00011000 with flags 3 is already assigned\n",
              TEST_Console());
}

TEST_F(Buttons, PriorityHandlerSeesEverythingFirst)
{
    Handler pass{2, 0};
    // The priority bit is taken out of the mask to keep this an ordinary handler. It registers
    // first, so being asked second shows that priority outranks registration order.
    BUTTON_RegisterCallback(&a1, LEFT, 0xff & ~BUTTON_PRIORITY, record, &h1);
    BUTTON_RegisterCallback(&a2, 0x3FFFF, BUTTON_PRESS | BUTTON_RELEASE | BUTTON_PRIORITY, record, &pass);
    gui.buttons = LEFT;
    BUTTON_Handler();
    gui.buttons = 0;
    TEST_AdvanceMs(5);
    BUTTON_Handler();
    /* priority handler refuses the press; ordinary handler takes it; release goes to the
     * press's consumer only, so the priority handler is not even offered it */
    std::vector<Event> want = {{LEFT, BUTTON_PRESS, 0, 2}, {LEFT, BUTTON_PRESS, 0, 1}, {LEFT, BUTTON_RELEASE, 0, 1}};
    EXPECT_EQ(want, events);
}

TEST_F(Buttons, ReleaseGoesToThePressConsumerOnly)
{
    Handler press_only{1, BUTTON_PRESS};
    BUTTON_RegisterCallback(&a1, LEFT | RIGHT, BUTTON_PRESS | BUTTON_RELEASE, record, &press_only);
    BUTTON_RegisterCallback(&a2, LEFT | RIGHT, BUTTON_RELEASE, record, &h2);
    gui.buttons = LEFT;
    BUTTON_Handler();
    gui.buttons = 0;
    TEST_AdvanceMs(5);
    BUTTON_Handler();
    /* the consumer did not take the release: it stays the press's record, nobody else is asked */
    gui.buttons = RIGHT;
    TEST_AdvanceMs(5);
    BUTTON_Handler();
    gui.buttons = 0;
    TEST_AdvanceMs(5);
    BUTTON_Handler();
    std::vector<Event> want = {{LEFT, BUTTON_PRESS, 0, 1},
                               {LEFT, BUTTON_RELEASE, 0, 1},
                               {RIGHT, BUTTON_PRESS, 0, 1},
                               {RIGHT, BUTTON_RELEASE, 0, 1}};
    EXPECT_EQ(want, events);
}

TEST_F(Buttons, UnconsumedPressLeavesNoConsumer)
{
    Handler refuse{1, 0};
    BUTTON_RegisterCallback(&a1, LEFT, BUTTON_PRESS | BUTTON_RELEASE, record, &refuse);
    gui.buttons = LEFT;
    BUTTON_Handler();
    gui.buttons = 0;
    TEST_AdvanceMs(5);
    BUTTON_Handler();
    // The one event is the press, recorded although the handler refused it.
    ASSERT_EQ(1u, events.size()); /* no release: nobody consumed the press */
}

TEST_F(Buttons, UnregisterAndReRegister)
{
    BUTTON_RegisterCallback(&a1, LEFT, BUTTON_PRESS, record, &h1);
    BUTTON_RegisterCallback(&a2, LEFT, BUTTON_PRESS, record, &h2);
    BUTTON_UnregisterCallback(&a1);
    BUTTON_UnregisterCallback(&a1); /* not linked: nothing */
    buttonAction_t never{};
    BUTTON_UnregisterCallback(&never);
    /* registering twice moves, not duplicates */
    BUTTON_RegisterCallback(&a2, LEFT, BUTTON_PRESS, record, &h2);
    gui.buttons = LEFT;
    BUTTON_Handler();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(2, events[0].who);
}

TEST_F(Buttons, ClockGoingBackSkipsTheScan)
{
    BUTTON_RegisterCallback(&a1, LEFT, 0xff, record, &h1);
    TEST_SetMs(1000);
    BUTTON_Handler();
    gui.buttons = LEFT;
    TEST_SetMs(1005);
    BUTTON_Handler();
    ASSERT_EQ(1u, events.size());
    gui.buttons = 0;
    TEST_SetMs(900);
    BUTTON_Handler();
    // The scan at 900 lies before the last one at 1005 and is ignored. The release is not lost:
    // the scan at 1010 reports it.
    EXPECT_EQ(1u, events.size());
    TEST_SetMs(1010);
    BUTTON_Handler();
    EXPECT_EQ(2u, events.size());
}

/* A release callback that runs a scanning loop of its own (the stick
 * calibration does) sees each change once: the nested scans start from
 * the state of the scan that called it. */
static std::vector<std::pair<u32, unsigned>> nested_events;
static unsigned nested_loop(u32 buttons, unsigned flags, void *data)
{
    (void)data;
    nested_events.push_back({buttons, flags});
    // The size test lets only the second event, the release of ENTER, start the loop. The nested
    // calls for RIGHT just record and return, so the loop cannot nest further.
    if (buttons == ENTER && (flags & BUTTON_RELEASE) && nested_events.size() == 2) {
        for (int i = 0; i < 20; i++) {
            if (i == 5)
                gui.buttons = RIGHT;
            if (i == 10)
                gui.buttons = 0;
            TEST_AdvanceMs(5);
            BUTTON_Handler();
        }
    }
    return 1;
}

TEST_F(Buttons, ScanInsideACallbackSeesEachChangeOnce)
{
    nested_events.clear();
    BUTTON_RegisterCallback(&a1, 0x3F000, BUTTON_PRESS | BUTTON_RELEASE, nested_loop, nullptr);
    gui.buttons = ENTER;
    BUTTON_Handler();
    gui.buttons = 0;
    TEST_AdvanceMs(5);
    BUTTON_Handler(); /* the release runs the loop */
    TEST_AdvanceMs(5);
    // One more scan after the outer one has returned, to show that it left no stale state that
    // would report a change again.
    BUTTON_Handler();
    std::vector<std::pair<u32, unsigned>> want = {
        {ENTER, BUTTON_PRESS}, {ENTER, BUTTON_RELEASE}, {RIGHT, BUTTON_PRESS}, {RIGHT, BUTTON_RELEASE}};
    EXPECT_EQ(want, nested_events);
}
