/* Text selectors driven through the button handler. */
#include "gui_fixture.h"

namespace {

// Drives one text selector with simulated button presses and checks which steps reach the value
// callback, how the widget's state changes and what it draws. A record holds the current number,
// the steps asked for and the select count; its address is the widget's callback data, so the
// callbacks write to it and the tests read it back. Make has to run first in tests that use the
// fixture's own widget, because it resets the record, selects the widget and draws it.
struct Value {
    int value;
    std::vector<int> dirs; /* every non-zero step asked for */
    int selects;
    char text[16];
};

// A call with dir 0 only fetches the text and is not recorded, so drawing leaves dirs empty. A
// step of 1 moves the value by 1 and a step of 2 by 5. The returned text lives in the record, so
// it stays valid after the call.
const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    Value *v = (Value *)data;
    if (dir)
        v->dirs.push_back(dir);
    v->value = GUI_TextSelectHelper(v->value, 0, 100, dir, 1, 5, NULL);
    snprintf(v->text, sizeof(v->text), "%d", v->value);
    return v->text;
}

void select_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    ((Value *)data)->selects++;
}

class GuiTextSel : public GuiTest {
  protected:
    guiTextSelect_t ts;
    Value v;
    void Make(bool with_select)
    {
        // Value() zeroes the counters and empties dirs; starting at 50 leaves room to step both
        // ways within 0 to 100.
        v = Value();
        v.value = 50;
        LabelDesc d = Desc(LABEL_CENTER);
        GUI_CreateTextSelectPlate(&ts, 10, 10, 50, 10, &d, with_select ? select_cb : NULL, value_cb,
                                  &v);
        GUI_SetSelected((guiObject_t *)&ts);
        GUI_RefreshScreen();
    }
};

TEST_F(GuiTextSel, ShortPressStepsOnceOnRelease)
{
    Make(false);
    Down(BUT_LEFT);
    EXPECT_TRUE(v.dirs.empty());
    Up(BUT_LEFT);
    EXPECT_EQ(std::vector<int>{-1}, v.dirs);
    EXPECT_EQ(49, v.value);
    Click(BUT_RIGHT);
    EXPECT_EQ((std::vector<int>{-1, 1}), v.dirs);
    EXPECT_EQ(50, v.value);
}

TEST_F(GuiTextSel, HoldingStepsFastFromTheLongPressAndNotOnRelease)
{
    Make(false);
    Down(BUT_RIGHT);
    // 495 stays just short of the long press; 10 more cross it at 505, so the first fast step
    // arrives while the button is still down.
    Hold(495);
    EXPECT_TRUE(v.dirs.empty());
    Hold(10); /* long press starts */
    EXPECT_EQ(std::vector<int>{2}, v.dirs);
    Hold(300); /* three more repeats */
    EXPECT_EQ((std::vector<int>{2, 2, 2, 2}), v.dirs);
    Up(BUT_RIGHT);
    EXPECT_EQ((std::vector<int>{2, 2, 2, 2}), v.dirs);
    // Four fast steps of 5 from 50 give 70; a further step on release would show up here as well.
    EXPECT_EQ(70, v.value);
    EXPECT_EQ(0, ts.state);
    /* the next short press is an ordinary step again */
    Click(BUT_LEFT);
    EXPECT_EQ(-1, v.dirs.back());
}

TEST_F(GuiTextSel, EnterRunsTheSelectCallbackOnRelease)
{
    Make(true);
    Down(BUT_ENTER);
    EXPECT_EQ(0, v.selects);
    // State 4 marks ENTER as held; the callback itself waits for the release.
    EXPECT_EQ(4, ts.state);
    Up(BUT_ENTER);
    EXPECT_EQ(1, v.selects);
    EXPECT_TRUE(v.dirs.empty());
}

TEST_F(GuiTextSel, EnterWithoutSelectCallbackDoesNothing)
{
    Make(false);
    Click(BUT_ENTER);
    EXPECT_EQ(0, v.selects);
    EXPECT_EQ(0, ts.state);
    EXPECT_TRUE(v.dirs.empty());
}

TEST_F(GuiTextSel, DisabledValuesIgnoreLeftAndRight)
{
    Make(true);
    GUI_TextSelectEnable(&ts, 0);
    EXPECT_FALSE(GUI_IsTextSelectEnabled((guiObject_t *)&ts));
    Click(BUT_LEFT);
    Click(BUT_RIGHT);
    EXPECT_TRUE(v.dirs.empty());
    /* the LEFT press falls into the middle logic: it acts like ENTER */
    EXPECT_EQ(2, v.selects);
}

TEST_F(GuiTextSel, ReleaseWithAnUnknownStateIsReported)
{
    Make(false);
    // State 3 is set by hand to reach the fallback branch. The first release reports it and resets
    // the state, so the second call meets an idle selector.
    ts.state = 3;
    EXPECT_EQ(0, GUI_TouchTextSelect((guiObject_t *)&ts, NULL, -1));
    EXPECT_EQ("Error: Should not get here\n", TEST_Console());
    EXPECT_EQ(0, GUI_TouchTextSelect((guiObject_t *)&ts, NULL, -1)); /* state 0: not taken */
}

TEST_F(GuiTextSel, PressablePlatesBecomeBoxes)
{
    static guiTextSelect_t a, b;
    Value va = Value(), vb = Value();
    LabelDesc d = Desc(LABEL_NO_BOX);
    GUI_CreateTextSelectPlate(&a, 0, 0, 40, 10, &d, select_cb, value_cb, &va);
    GUI_CreateTextSelectPlate(&b, 0, 12, 40, 10, &d, NULL, value_cb, &vb);
    EXPECT_EQ(LABEL_BOX, a.desc.style);
    EXPECT_EQ(LABEL_CENTER, b.desc.style);
    // In enable, 1 stands for changeable values and 2 for the press: with a select callback it is
    // 3, and switching the press off leaves 1.
    EXPECT_EQ(3, a.enable);
    EXPECT_EQ(1, b.enable);
    EXPECT_EQ(TEXTSELECT_DEVO10, a.type);
    EXPECT_TRUE(a.header.flags & OBJ_SELECTABLE);
    EXPECT_FALSE(a.header.flags & OBJ_TRANSPARENT);
    GUI_TextSelectEnablePress(&a, 0);
    EXPECT_EQ(LABEL_CENTER, a.desc.style);
    EXPECT_EQ(1, a.enable);
}

TEST_F(GuiTextSel, ArrowsShowOnlyWhileTheValueCanChange)
{
    Make(true);
    /* "<" at the left edge: (x, yc) to (x+2, yc-2) and (x+2, yc+2) */
    EXPECT_EQ("..#\n"
              ".#.\n"
              "#..\n"
              ".#.\n"
              "..#\n",
              Area(10, 13, 3, 5));
    // The right arrow mirrors the left one in the last three columns: 10 + 50 - 3 = 57.
    EXPECT_EQ("#..\n"
              ".#.\n"
              "..#\n"
              ".#.\n"
              "#..\n",
              Area(57, 13, 3, 5));
    GUI_TextSelectEnable(&ts, 0);
    GUI_RemoveObj((guiObject_t *)&ts); /* redraw it unselected, values off, ENTER on */
    LCD_Clear(0);
    LabelDesc d = Desc(LABEL_CENTER);
    GUI_CreateTextSelectPlate(&ts, 10, 10, 50, 10, &d, select_cb, value_cb, &v);
    // Creating the plate switches its values on again, so they have to be turned off once more
    // before the refresh.
    GUI_TextSelectEnable(&ts, 0);
    GUI_RefreshScreen();
    EXPECT_EQ(0, CountOn(10, 10, 3, 10)); /* no arrows */
    EXPECT_EQ(0, CountOn(57, 10, 3, 10));
    /* drawn as a box: the rounded outline runs along the top of the inner area */
    std::string top = Area(13, 10, 44, 1);
    LCD_Clear(0);
    LCD_DrawRoundRect(13, 10, 44, 10, 3, 1);
    EXPECT_EQ(Area(13, 10, 44, 1), top);
}

TEST_F(GuiTextSel, GoldenStates)
{
    static guiTextSelect_t t[4];
    // The widgets hold pointers to these records and read them when drawn, so both arrays are
    // static; the loop resets them because statics keep old contents.
    static Value vals[4];
    LabelDesc d = Desc(LABEL_CENTER);
    for (int i = 0; i < 4; i++) {
        vals[i] = Value();
        vals[i].value = 10 * (i + 1);
    }
    GUI_CreateTextSelectPlate(&t[0], 2, 2, 60, 11, &d, NULL, value_cb, &vals[0]);      /* plain */
    GUI_CreateTextSelectPlate(&t[1], 66, 2, 60, 11, &d, NULL, value_cb, &vals[1]);     /* selected */
    GUI_CreateTextSelectPlate(&t[2], 2, 18, 60, 11, &d, select_cb, value_cb, &vals[2]); /* pressable */
    GUI_CreateTextSelectPlate(&t[3], 66, 18, 60, 11, &d, select_cb, value_cb, &vals[3]);
    GUI_TextSelectEnable(&t[3], 0); /* values off, ENTER on: a box, no arrows */
    static guiTextSelect_t off;
    static Value voff;
    voff = Value();
    GUI_CreateTextSelectPlate(&off, 2, 34, 60, 11, &d, NULL, value_cb, &voff);
    GUI_TextSelectEnable(&off, 0); /* nothing at all: centred text */
    static guiTextSelect_t hidden;
    static Value vh;
    vh = Value();
    GUI_CreateTextSelectPlate(&hidden, 66, 34, 60, 11, &d, NULL, value_cb, &vh);
    GUI_SetHidden((guiObject_t *)&hidden, 1);
    GUI_SetSelected((guiObject_t *)&t[1]);
    GUI_DrawScreen();
    ExpectGolden("gui_textsel");
}

} // namespace
