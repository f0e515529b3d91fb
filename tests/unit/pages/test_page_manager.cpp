/*
 * Drives the page stack with button presses and direct PAGE_ calls, then checks which page is
 * shown and how deep the stack is. The depth counts the pages above the main page, so the main
 * page itself is at 0. Settings in Model and Transmitter are written before Start() or before the
 * page that reads them is opened. Press() stands for a short press and Hold() for a long one, and
 * EXIT, UP and DOWN act differently in the two cases.
 */
#include "page_fixture.h"

class PageManager : public PageTest
{
};

TEST_F(PageManager, StartsOnSplashThenMainPage)
{
    Transmitter.splash_delay = 0;
    Start();
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
    EXPECT_EQ(0, PAGE_StackDepth());
}

TEST_F(PageManager, EnterOpensMenuAndExitReturns)
{
    Start();
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());
    EXPECT_EQ(1, PAGE_StackDepth());
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
    EXPECT_EQ(0, PAGE_StackDepth());
}

TEST_F(PageManager, MenuEntriesPushTheirPages)
{
    Start();
    Press(BUT_ENTER); /* main menu, its first entry selected: Model menu */
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_MODELMNU, PAGE_GetID());
    Press(BUT_ENTER); /* Model setup */
    EXPECT_EQ(PAGEID_MODEL, PAGE_GetID());
    // Main menu, Model menu and Model setup make three levels; each EXIT below takes off just one.
    EXPECT_EQ(3, PAGE_StackDepth());
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_MODELMNU, PAGE_GetID());
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());
}

TEST_F(PageManager, ExitHeldThreeLevelsDeepShowsMainPage)
{
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_TXMENU, 0);
    PAGE_PushByID(PAGEID_CHANMON, 0);
    ASSERT_EQ(3, PAGE_StackDepth());
    // A held EXIT drops all three levels at once, where a short press would only go back to the
    // Transmitter menu.
    Hold(BUT_EXIT);
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
    EXPECT_EQ(0, PAGE_StackDepth());
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetCurrentID());
}

TEST_F(PageManager, SixthNestedPushIsRefused)
{
    Start();
    const enum PageID ids[] = {PAGEID_MENU, PAGEID_MODELMNU, PAGEID_MODEL, PAGEID_TXMENU, PAGEID_ABOUT};
    for (auto id : ids)
        PAGE_PushByID(id, 0);
    // Five pushed pages and the main page below them fill the six places named in the error
    // message, so 5 is the greatest depth.
    ASSERT_EQ(5, PAGE_StackDepth());
    // Looked at before the next push, so that the error found afterwards can only come from that
    // push.
    EXPECT_EQ(std::string::npos, TEST_Console().find("ERROR"));
    PAGE_PushByID(PAGEID_DEBUGLOG, 0);
    EXPECT_NE(std::string::npos, TEST_Console().find("ERROR: Page stack limit(6) exceeded\n"));
    // A refused push must leave both the page shown and the depth as they were.
    EXPECT_EQ(PAGEID_ABOUT, PAGE_GetID());
    EXPECT_EQ(5, PAGE_StackDepth());
}

TEST_F(PageManager, ModalRefusesChangesAndPops)
{
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    // While the modal flag is set, a push, a pop and a held EXIT all have to leave the menu in
    // place at depth 1.
    PAGE_SetModal(1);
    PAGE_PushByID(PAGEID_ABOUT, 0);
    PAGE_Pop();
    Hold(BUT_EXIT);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());
    EXPECT_EQ(1, PAGE_StackDepth());
    // The call returns the previous value: 1 shows that the flag was still set. It also clears the
    // flag, so the pop that follows works again.
    EXPECT_EQ(1, PAGE_SetModal(0));
    PAGE_Pop();
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
}

/* A pop asked for while a message box is open (a telemetry alarm, say) is
 * refused whole: the stack keeps naming the page shown, so EXIT afterwards
 * still goes back one level. */
TEST_F(PageManager, PopDuringDialogKeepsTheStack)
{
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_TXMENU, 0);
    PAGE_ShowLowBattDialog();
    ASSERT_TRUE(PAGE_DialogVisible());
    PAGE_Pop();
    EXPECT_EQ(PAGEID_TXMENU, PAGE_GetID());
    EXPECT_EQ(2, PAGE_StackDepth());
    EXPECT_EQ(PAGEID_TXMENU, PAGE_GetCurrentID());
    Press(BUT_ENTER); /* Ok */
    ASSERT_FALSE(PAGE_DialogVisible());
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());
    EXPECT_EQ(1, PAGE_StackDepth());
}

TEST_F(PageManager, QuickPagesFlipBothWays)
{
    // Slots holding 0 or 1 count as empty, which leaves a ring of main page, Timers and Channel
    // monitor. UP goes round it forward, DOWN backward.
    Model.pagecfg2.quickpage[0] = PAGEID_TIMER;
    Model.pagecfg2.quickpage[1] = 0;
    Model.pagecfg2.quickpage[2] = PAGEID_CHANMON;
    Model.pagecfg2.quickpage[3] = 1;
    Start();
    const int forward[] = {PAGEID_TIMER, PAGEID_CHANMON, PAGEID_MAIN, PAGEID_TIMER};
    for (int id : forward) {
        Hold(BUT_UP);
        EXPECT_EQ(id, PAGE_GetID());
    }
    // The forward loop ended on Timers after one full round, so one more step gives the start for
    // the way back.
    Hold(BUT_UP); /* Channel monitor */
    const int backward[] = {PAGEID_TIMER, PAGEID_MAIN, PAGEID_CHANMON};
    for (int id : backward) {
        Hold(BUT_DOWN);
        EXPECT_EQ(id, PAGE_GetID());
    }
    EXPECT_EQ(0, PAGE_StackDepth()); /* quick pages do not touch the stack */
}

TEST_F(PageManager, PagesFromMainMenuDoNotFlip)
{
    // A filled slot gives the held buttons somewhere to go. Staying on the page then shows that
    // flipping is off here, not merely that no slot was set.
    Model.pagecfg2.quickpage[0] = PAGEID_TIMER;
    Start();
    Press(BUT_ENTER);
    PAGE_PushByID(PAGEID_ABOUT, 0);
    Hold(BUT_UP);
    EXPECT_EQ(PAGEID_ABOUT, PAGE_GetID());
    Hold(BUT_DOWN);
    EXPECT_EQ(PAGEID_ABOUT, PAGE_GetID());
}

TEST_F(PageManager, QuickSlotBeyondTheTableIsSkipped)
{
    // 200 is past the last page ID. The first hold must pass over it to slot 1, and the second
    // goes round to the main page.
    Model.pagecfg2.quickpage[0] = 200;
    Model.pagecfg2.quickpage[1] = PAGEID_ABOUT;
    Start();
    Hold(BUT_UP);
    EXPECT_EQ(PAGEID_ABOUT, PAGE_GetID());
    Hold(BUT_UP);
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
}

TEST_F(PageManager, MenuRemembersSelection)
{
    Start();
    Press(BUT_ENTER);
    Press(BUT_DOWN);
    Press(BUT_DOWN); /* USB is the third entry */
    guiObject_t *sel = GUI_GetSelected();
    ASSERT_TRUE(sel);
    PAGE_PushByID(PAGEID_ABOUT, 0);
    Press(BUT_EXIT);
    ASSERT_EQ(PAGEID_MENU, PAGE_GetID());
    // The menu is built again after EXIT. Had it started on its first entry, ENTER would open the
    // Model menu instead of the USB page.
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_USB, PAGE_GetID());
}

TEST_F(PageManager, StandardModeModelMenu)
{
    // Set before the menu is pushed, because the mixer mode decides which entries it lists.
    Model.mixer_mode = MIXER_STANDARD;
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    /* Walk the whole list: 16 entries, then the selection wraps to the first */
    std::vector<std::string> titles;
    // The limit of 20 is above the 16 expected titles, so the wrap is reached, and a list that
    // never wraps still ends the loop and fails the comparison.
    for (int i = 0; i < 20; i++) {
        guiObject_t *obj = GUI_GetSelected();
        // The cast below is valid only for a label, so the type is checked first.
        ASSERT_TRUE(obj && obj->Type == Label);
        guiLabel_t *l = (guiLabel_t *)obj;
        std::string t = l->strCallback(obj, l->cb_data);
        if (!titles.empty() && t == titles[0])
            break;
        titles.push_back(t);
        Press(BUT_DOWN);
    }
    EXPECT_EQ(
        (std::vector<std::string>{"Model setup", "Reverse", "D/R & Exp", "Subtrim", "Travel adjust", "Throttle curves",
                                  "Pitch curves", "Throttle hold", "Gyro sense", "Swash", "Fail-safe",
                                  "Switch assignment", "Timers", "Telemetry config", "Datalog", "Main page config"}),
        titles);
}
