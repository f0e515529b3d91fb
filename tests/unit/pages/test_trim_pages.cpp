/* The trim list and the trim editor, driven through the real button handler. */
#include "inputs.h"
#include "mixer.h"
#include "page_fixture.h"
#include "pages/128x64x1/pagemem.h"
#include "trims.h"

#define LGUI (gui_objs.u.trim)
#define EGUI (gui_objs.u.trim2)

// The list edits the step directly in the model. The editor works on a copy in pagemem, which
// reaches the model through Save alone, so the tests look at the copy while the editor is open and
// at the model afterwards.
class TrimPages : public PageTest
{
  protected:
    void SetUp() override
    {
        PageTest::SetUp();
        /* the four stick trims of a new model */
        const u8 src[4] = {INP_ELEVATOR, INP_AILERON, INP_THROTTLE, INP_RUDDER};
        const u8 pos[4] = {BUT_TRIM_LV_POS, BUT_TRIM_RH_POS, BUT_TRIM_RV_POS, BUT_TRIM_LH_POS};
        for (int i = 0; i < 4; i++) {
            Model.trims[i].src = src[i];
            Model.trims[i].pos = pos[i];
            // Relies on each negative trim button being numbered directly below its positive one.
            Model.trims[i].neg = pos[i] - 1;
        }
        // Different kinds of step give the list frame something to show; the first trim keeps its
        // step of 1.
        Model.trims[1].step = 10;
        Model.trims[2].step = TRIM_TOGGLE;
        Model.trims[3].step = 150;
        // The registration has to follow the assignments above, since the trims answer to the
        // buttons they have at this point.
        MIXER_RegisterTrimButtons();
    }
    void OpenList()
    {
        Start();
        PAGE_PushByID(PAGEID_MENU, 0);
        PAGE_PushByID(PAGEID_MODELMNU, 0);
        PAGE_PushByID(PAGEID_TRIM, 0);
        GUI_RefreshScreen();
    }
    void OpenEditor(int trim)
    {
        OpenList();
        // Column 0 of a row is the source, and ENTER on it opens the editor for that trim. Column
        // 1 is the step selector.
        GUI_SetSelected(GUI_ShowScrollableRowCol(&LGUI.scrollable, trim, 0));
        Press(BUT_ENTER);
        ASSERT_EQ(PAGEID_TRIMEDIT, PAGE_GetID());
        GUI_RefreshScreen();
    }
    static std::string Text(guiTextSelect_t *ts) { return ts->ValueCB((guiObject_t *)ts, 0, ts->cb_data); }
    // The rows are, from 0: input, step, Trim -, Trim + and switch.
    static guiTextSelect_t *Row(int row) { return &EGUI.value[row]; }
};

TEST(TrimStepPositions, ConversionsBothWays)
{
    // There are 193 positions: three named steps and then the numbers 1 to 190. Going there and
    // back must give the same position for each.
    for (int pos = 0; pos < 193; pos++)
        EXPECT_EQ(pos, TRIMPAGE_StepPosition(TRIMPAGE_PositionStep(pos))) << pos;
    // The named steps take positions 0 to 2, so a number sits at its value plus 2, such as 99 at
    // 101.
    struct {
        unsigned step;
        int pos;
    } cases[] = {{TRIM_ONOFF, 0}, {TRIM_TOGGLE, 1}, {TRIM_MOMENTARY, 2}, {1, 3}, {99, 101}, {100, 102}, {190, 192}};
    for (auto &c : cases) {
        EXPECT_EQ(c.pos, TRIMPAGE_StepPosition(c.step)) << c.step;
        EXPECT_EQ(c.step, TRIMPAGE_PositionStep(c.pos)) << c.pos;
    }
}

TEST_F(TrimPages, ListFrame)
{
    OpenList();
    EXPECT_EQ(PAGEID_TRIM, PAGE_GetID());
    ExpectFrame("trim");
}

TEST_F(TrimPages, StepSelectorWalksThePositionsInTheList)
{
    OpenList();
    GUI_SetSelected(GUI_ShowScrollableRowCol(&LGUI.scrollable, 0, 1));
    guiTextSelect_t *sel = &LGUI.item[0];
    ASSERT_EQ(&sel->header, GUI_GetSelected());
    struct {
        int button; /* a press, or a long press when negative */
        u8 step;
        // Starting from step 1, the first number, LEFT walks down through the named steps and
        // stays at On/Off.
        const char *text;
    } walk[] = {
        {BUT_LEFT, TRIM_MOMENTARY, "Momentary"}, {BUT_LEFT, TRIM_TOGGLE, "Toggle"},  {BUT_LEFT, TRIM_ONOFF, "On/Off"},
        {BUT_LEFT, TRIM_ONOFF, "On/Off"},        {BUT_RIGHT, TRIM_TOGGLE, "Toggle"},
    };
    for (auto &w : walk) {
        Press(w.button);
        EXPECT_EQ(w.step, Model.trims[0].step) << w.text;
        EXPECT_EQ(w.text, Text(sel));
    }
    Model.trims[0].step = 1;
    // 1 + 5 = 6, shown in tenths as 0.6.
    Hold(BUT_RIGHT);
    EXPECT_EQ(6, Model.trims[0].step) << "a long step is five positions";
    EXPECT_EQ("0.6", Text(sel));
    // Up to 100 the step counts tenths, so 99 reads 9.9 and 100 reads 10. Above that each step is
    // a whole unit: 190 is 10 + 90 = 100.
    Model.trims[0].step = 99;
    EXPECT_EQ("9.9", Text(sel));
    Press(BUT_RIGHT);
    EXPECT_EQ(100, Model.trims[0].step);
    EXPECT_EQ("10", Text(sel));
    Model.trims[0].step = 190;
    EXPECT_EQ("100", Text(sel));
    Press(BUT_RIGHT);
    EXPECT_EQ(190, Model.trims[0].step) << "the last position";
}

TEST_F(TrimPages, StoredStepZeroIsShownAndLeftAlone)
{
    Model.trims[0].step = 0; /* only from a hand-edited file */
    OpenList();
    GUI_SetSelected(GUI_ShowScrollableRowCol(&LGUI.scrollable, 0, 1));
    // The refresh runs the selector's callback, which must not replace the odd value with a valid
    // one.
    GUI_RefreshScreen();
    EXPECT_EQ("0.0", Text(&LGUI.item[0]));
    EXPECT_EQ(0, Model.trims[0].step) << "drawing rewrote it";
    // Zero behaves as if it lay between Momentary and 1: RIGHT gives 1, and LEFT from zero gives
    // Momentary.
    Press(BUT_RIGHT);
    EXPECT_EQ(1, Model.trims[0].step);
    Model.trims[0].step = 0;
    Press(BUT_LEFT);
    EXPECT_EQ(TRIM_MOMENTARY, Model.trims[0].step);
}

TEST_F(TrimPages, SourceFollowsTheStickMode)
{
    Transmitter.mode = MODE_2;
    Model.trims[0].src = 2; /* LEFT_V: the throttle stick in mode 2 */
    OpenList();
    char name[INPUT_NAME_MAX];
    // Copied into a string because the name buffer is used again further down.
    std::string thr = INPUT_SourceName(name, INP_THROTTLE);
    EXPECT_EQ(thr, LGUI.src[0].strCallback((guiObject_t *)&LGUI.src[0], LGUI.src[0].cb_data));
    GUI_SetSelected((guiObject_t *)&LGUI.src[0]);
    Press(BUT_ENTER);
    ASSERT_EQ(PAGEID_TRIMEDIT, PAGE_GetID());
    EXPECT_EQ(thr, Text(Row(0)));
    // The mode changes while the editor is open. The stored source stays the same and only its
    // name follows the mode.
    Transmitter.mode = MODE_1;
    EXPECT_EQ(std::string(INPUT_SourceName(name, INP_ELEVATOR)), Text(Row(0)));
}

TEST_F(TrimPages, EditorFramesAndTheRowsASwitchStepDisables)
{
    // Set before the editor opens, so that the switch row has a value to hide and to bring back.
    Model.trims[0].sw = INP_FMOD1;
    OpenEditor(0);
    ExpectFrame("trimedit");
    EXPECT_EQ(&Row(0)->header, GUI_GetSelected()) << "the input row is selected first";
    char name[INPUT_NAME_MAX];
    const std::string fmod1 = INPUT_SourceName(name, INP_FMOD1);
    // The presses in the loop below act on the selected widget, which has to be the step row.
    GUI_SetSelected((guiObject_t *)Row(1));
    // Trim - is needed for On/Off and for a numeric step; the switch works with a numeric step
    // only.
    struct {
        u8 step;
        bool neg, sw;
    } cases[] = {
        {TRIM_ONOFF, true, false},
        {TRIM_TOGGLE, false, false},
        {TRIM_MOMENTARY, false, false},
        {10, true, true},
    };
    // A reference to the editor's copy, so the loop sees each press take effect.
    u8 &step = pagemem.u.trim_page.trim.step;
    for (auto &c : cases) {
        /* step there through the selector */
        for (int guard = 0; step != c.step && guard < 200; guard++)
            Press(TRIMPAGE_StepPosition(step) > TRIMPAGE_StepPosition(c.step) ? BUT_LEFT : BUT_RIGHT);
        // The guard of 200 presses is more than the 193 positions, so a selector that sticks fails
        // here and does not hang the test.
        ASSERT_EQ(c.step, step);
        EXPECT_EQ(c.neg, GUI_IsTextSelectEnabled((guiObject_t *)Row(2))) << (int)c.step;
        EXPECT_EQ(c.sw, GUI_IsTextSelectEnabled((guiObject_t *)Row(4))) << (int)c.step;
        // A disabled row reads None whatever it holds.
        EXPECT_EQ(c.neg ? "TRIMLV-" : "None", Text(Row(2)));
        EXPECT_EQ(c.sw ? fmod1 : "None", Text(Row(4)));
        EXPECT_TRUE(GUI_IsTextSelectEnabled((guiObject_t *)Row(3))) << "Trim + always";
        if (c.step == TRIM_TOGGLE) {
            GUI_RefreshScreen();
            ExpectFrame("trimedit_toggle");
        }
    }
    EXPECT_EQ(INP_FMOD1, pagemem.u.trim_page.trim.sw) << "a disabled row keeps its value";
}

TEST_F(TrimPages, ButtonsStepWithoutWrapAndSkipAbsentOnes)
{
    // The mask has one bit per button number. Both right vertical trim buttons and Exit are marked
    // as absent.
    Transmitter.ignore_buttons = (1u << BUT_TRIM_RV_NEG) | (1u << BUT_TRIM_RV_POS) | (1u << BUT_EXIT);
    OpenEditor(0);
    GUI_SetSelected((guiObject_t *)Row(3));
    pagemem.u.trim_page.trim.pos = BUT_TRIM_LV_POS;
    Press(BUT_RIGHT);
    EXPECT_EQ(BUT_TRIM_LH_NEG, pagemem.u.trim_page.trim.pos) << "past the two absent buttons";
    Press(BUT_LEFT);
    EXPECT_EQ(BUT_TRIM_LV_POS, pagemem.u.trim_page.trim.pos);
    // The only button after Enter is absent, so the selector must stay where it is and not run off
    // the end.
    pagemem.u.trim_page.trim.pos = BUT_ENTER;
    Press(BUT_RIGHT);
    EXPECT_EQ(BUT_ENTER, pagemem.u.trim_page.trim.pos) << "Exit is absent and nothing follows it";
    pagemem.u.trim_page.trim.pos = 0;
    Press(BUT_LEFT);
    EXPECT_EQ(0, pagemem.u.trim_page.trim.pos) << "no wrap below None";
}

TEST_F(TrimPages, SaveStoresTheCopyAndTheNewButtonsWork)
{
    Model.trims[0].value[0] = 7;
    OpenEditor(0);
    GUI_SetSelected((guiObject_t *)Row(3));
    // Placed one below the wanted button, so that a single press lands on it.
    pagemem.u.trim_page.trim.pos = BUT_TRIM_R_POS - 1;
    Press(BUT_RIGHT); /* Trim + on the right side button */
    ASSERT_EQ(BUT_TRIM_R_POS, pagemem.u.trim_page.trim.pos);
    /* a trim press while the editor is open is replaced by Save */
    Press(BUT_TRIM_LV_POS);
    // The old button still moves the live trim from 7 to 8, while the editor's copy holds 7.
    ASSERT_EQ(8, Model.trims[0].value[0]);
    GUI_SetSelected((guiObject_t *)&EGUI.save);
    // Save writes the whole copy back, the trim values included, so the 8 becomes 7 again.
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_TRIM, PAGE_GetID());
    EXPECT_EQ(BUT_TRIM_R_POS, Model.trims[0].pos);
    EXPECT_EQ(7, Model.trims[0].value[0]) << "the values as they were when the editor opened";
    // This works only if Save also registers the buttons again: 7 + 1 = 8.
    Press(BUT_TRIM_R_POS);
    EXPECT_EQ(8, Model.trims[0].value[0]) << "the new button moves the trim";
}

TEST_F(TrimPages, ExitLeavesTheTrimUnchanged)
{
    OpenEditor(1);
    // The whole structure is kept, so the comparison at the end notices a change in any field and
    // not just in the two edited here.
    struct Trim before = Model.trims[1];
    GUI_SetSelected((guiObject_t *)Row(1));
    Press(BUT_RIGHT);
    GUI_SetSelected((guiObject_t *)Row(0));
    Press(BUT_RIGHT);
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_TRIM, PAGE_GetID());
    EXPECT_EQ(0, memcmp(&before, &Model.trims[1], sizeof(before)));
}

TEST_F(TrimPages, MovedStickAndSwitchAreTaken)
{
    Transmitter.mode = MODE_2;
    OpenEditor(0);
    // The pending inputs are worked off with no row selected, so that none of them lands in the
    // trim.
    INPUT_ResetChanges();
    GUI_SetSelected(NULL);
    while (INPUT_CheckChanges()) {
    }
    GUI_SetSelected((guiObject_t *)Row(0));
    // The input row is selected and takes the stick that moved.
    gui.aileron = 9; /* the right stick sideways */
    INPUT_CheckChanges();
    EXPECT_EQ(INP_AILERON, pagemem.u.trim_page.trim.src);
    gui.elevator = 9; /* the left stick up and down: the throttle in mode 2 */
    INPUT_CheckChanges();
    EXPECT_EQ(INP_ELEVATOR, pagemem.u.trim_page.trim.src) << "stored as the physical stick";
    char name[INPUT_NAME_MAX];
    EXPECT_EQ(std::string(INPUT_SourceName(name, INP_THROTTLE)), Text(Row(0)));
    // The switch row can take an input because this trim has a numeric step. Position 1 of the
    // switch gives INP_FMOD1.
    GUI_SetSelected((guiObject_t *)Row(4));
    gui.fmod = 1;
    INPUT_CheckChanges();
    EXPECT_EQ(INP_FMOD1, pagemem.u.trim_page.trim.sw);
}
