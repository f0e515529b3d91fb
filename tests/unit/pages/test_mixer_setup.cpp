/* The mixer editor: its views, the working copies and what a save stores. */
#include "config/modelfile.h"
#include "mixer_fixture.h"
#include "music.h"

class MixerEditor : public MixerPageTest
{
  protected:
    static struct advmixcfg_obj *G() { return &gui_objs.u.advmixcfg; }
    static guiScrollable_t *View() { return &G()->scrollable; }
    /* The value widget of view row `row`, scrolled into the window. */
    static guiObject_t *Value(int row)
    {
        GUI_ShowScrollableRowCol(View(), row, 0);
        return GUI_GetScrollableObj(View(), row, 1);
    }
    static guiObject_t *LabelSlot(int row)
    {
        GUI_ShowScrollableRowCol(View(), row, 0);
        return GUI_GetScrollableObj(View(), row, 0);
    }
    /* Selects the value widget of a row. */
    static void Edit(int row)
    {
        guiObject_t *obj = Value(row);
        ASSERT_TRUE(obj) << row;
        GUI_SetSelected(obj);
    }
    /* The template selector steps to template t. */
    void ChooseTemplate(int t)
    {
        GUI_SetSelected((guiObject_t *)&G()->tmpl);
        for (int i = 0; i < 8 && MP.cur_template != t; i++)
            Press(MP.cur_template < t ? BUT_RIGHT : BUT_LEFT);
        ASSERT_EQ(t, MP.cur_template);
        GUI_RefreshScreen();
    }
    static bool Enabled(guiObject_t *obj) { return GUI_IsTextSelectEnabled(obj); }
    static bool Pressable(guiObject_t *obj) { return ((guiTextSelect_t *)obj)->enable & 2; }
    void SaveButton()
    {
        GUI_SetSelected((guiObject_t *)&G()->save);
        Press(BUT_ENTER);
    }
};

enum { SIMPLE_SRC, SIMPLE_CURVE, SIMPLE_SCALE, SIMPLE_OFFSET };
enum { EXPO_SRC, EXPO_HIGH, EXPO_HIGHSCALE, EXPO_SW1, EXPO_MID, EXPO_MIDSCALE, EXPO_SW2, EXPO_LOW, EXPO_LOWSCALE };
enum { CX_MIXERS, CX_PAGE, CX_SWITCH, CX_MUX, CX_SRC, CX_CURVE, CX_SCALE, CX_OFFSET, CX_TRIM };

/* ---------------- views ---------------- */

TEST_F(MixerEditor, SimpleOnAnEmptyChannel)
{
    OpenEditor(4);
    EXPECT_EQ(MIXERTEMPLATE_NONE, MP.cur_template);
    ExpectFrame("mixer_none");
    ChooseTemplate(MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(0, MP.mixer[0].src);
    EXPECT_EQ(CURVE_EXPO, MP.mixer[0].curve.type);
    EXPECT_EQ(100, MP.mixer[0].scalar);
    EXPECT_EQ(1, MP.num_mixers);
    /* saving before a source is chosen stores no mixer, only the template */
    SaveButton();
    EXPECT_EQ(PAGEID_MIXER, PAGE_GetID());
    EXPECT_EQ(MIXERTEMPLATE_SIMPLE, Model.templates[4]);
    EXPECT_EQ(0u, Mixers(4).size());
}

TEST_F(MixerEditor, SimpleFrameAndEdits)
{
    SetChannel(0, MIXERTEMPLATE_SIMPLE, {Mix(0, INP_ELEVATOR)});
    gui.throttle = 8; /* ELE at 60 % (stick mode 2): the marker is off centre */
    MIXER_CalcChannels();
    OpenEditor(0);
    EXPECT_EQ(&G()->tmpl, (guiTextSelect_t *)GUI_GetSelected());
    ExpectFrame("mixer_simple");
    Edit(SIMPLE_SRC);
    EXPECT_EQ("ELE", SelectedText());
    Press(BUT_RIGHT);
    EXPECT_EQ("THR", SelectedText());
    Press(BUT_ENTER); /* inverts */
    EXPECT_EQ("!THR", SelectedText());
    Edit(SIMPLE_SCALE);
    Press(BUT_LEFT);
    EXPECT_EQ("99", SelectedText());
    Edit(SIMPLE_OFFSET);
    Press(BUT_RIGHT);
    Press(BUT_RIGHT);
    EXPECT_EQ("2", SelectedText());
    /* nothing reached the model yet */
    EXPECT_EQ(INP_ELEVATOR, Mixers(0)[0].src);
    SaveButton();
    auto m = Mixers(0);
    ASSERT_EQ(1u, m.size());
    EXPECT_EQ(INP_THROTTLE | SOURCE_INVERTED, m[0].src);
    EXPECT_EQ(99, m[0].scalar);
    EXPECT_EQ(2, m[0].offset);
    EXPECT_EQ(0, m[0].sw);
    EXPECT_EQ(MUX_REPLACE, m[0].flags & MIXER_MUX_MASK);
    EXPECT_TRUE(m[0].flags & MIXER_USE_TRIM); /* a simple mixer always follows its trim */
}

TEST_F(MixerEditor, FixedCurveDisablesSource)
{
    SetChannel(0, MIXERTEMPLATE_SIMPLE, {Mix(0, INP_ELEVATOR)});
    OpenEditor(0);
    guiObject_t *src = Value(SIMPLE_SRC);
    EXPECT_TRUE(Enabled(src));
    EXPECT_TRUE(Pressable(src));
    Edit(SIMPLE_CURVE);
    /* EXPO (7) down to Fixed (1) */
    PressN(BUT_LEFT, 6);
    EXPECT_EQ("Fixed", SelectedText());
    EXPECT_FALSE(Pressable(GUI_GetSelected())); /* no curve editor for a fixed value */
    src = Value(SIMPLE_SRC);
    EXPECT_FALSE(Enabled(src));
    EXPECT_FALSE(Pressable(src));
    EXPECT_EQ("None", Text(src));
    /* a moved input does not pick a source for a disabled selector */
    GUI_SetSelected(src);
    GUI_HandleInput(INP_AILERON, 10000);
    EXPECT_EQ(INP_ELEVATOR, MP.mixer[0].src);
    Edit(SIMPLE_CURVE);
    Press(BUT_RIGHT);
    EXPECT_TRUE(Enabled(Value(SIMPLE_SRC)));
}

TEST_F(MixerEditor, MovingAnInputPicksTheSource)
{
    OpenEditor(0);
    ChooseTemplate(MIXERTEMPLATE_SIMPLE);
    /* the main loop's watcher has seen the switches as they stand */
    INPUT_ResetChanges();
    while (INPUT_CheckChanges()) {
    }
    Edit(SIMPLE_SRC);
    EXPECT_FALSE(Pressable(GUI_GetSelected())); /* nothing to invert yet */
    gui.gear = 1;                               /* GEAR0 -> GEAR1 */
    INPUT_CheckChanges();
    EXPECT_EQ(INP_GEAR1, MP.mixer[0].src);
    EXPECT_TRUE(Pressable(GUI_GetSelected()));
}

TEST_F(MixerEditor, CurveSelectorKeepsSmoothingAndWalksAllTypes)
{
    struct Mixer m = Mix(0, INP_AILERON, CURVE_5POINT | CURVE_SMOOTH);
    SetChannel(0, MIXERTEMPLATE_SIMPLE, {m});
    OpenEditor(0);
    Edit(SIMPLE_CURVE);
    PressN(BUT_RIGHT, 20);
    EXPECT_EQ((u32)(CURVE_13POINT | CURVE_SMOOTH), MP.mixer[0].curve.type);
    PressN(BUT_LEFT, 20);
    EXPECT_EQ((u32)(CURVE_NONE | CURVE_SMOOTH), MP.mixer[0].curve.type);
    EXPECT_EQ("1-to-1", SelectedText());
}

TEST_F(MixerEditor, ExpoAndDualRates)
{
    SetChannel(1, MIXERTEMPLATE_EXPO_DR, {Mix(1, INP_AILERON)});
    OpenEditor(1);
    EXPECT_EQ(0xff, MP.link_curves);
    ExpectFrame("mixer_expo");
    /* without Switch1 the mid rate is off */
    EXPECT_FALSE(Enabled(Value(EXPO_MID)));
    EXPECT_FALSE(Enabled(Value(EXPO_MIDSCALE)));
    EXPECT_FALSE(GUI_IsButtonEnabled(LabelSlot(EXPO_MID)));
    EXPECT_EQ("Linked", Text(Value(EXPO_MID)));
    /* Switch1 = AIL DR1 */
    Edit(EXPO_SW1);
    for (int i = 0; i < 30 && MP.mixer[1].sw != INP_AIL_DR1; i++)
        Press(BUT_RIGHT);
    ASSERT_EQ(INP_AIL_DR1, MP.mixer[1].sw);
    EXPECT_EQ(2, MP.num_mixers);
    EXPECT_EQ(INP_AILERON, MP.mixer[1].src);
    EXPECT_TRUE(Enabled(Value(EXPO_MIDSCALE)));
    EXPECT_FALSE(Enabled(Value(EXPO_MID))); /* still linked: no curve of its own */
    EXPECT_TRUE(GUI_IsButtonEnabled(LabelSlot(EXPO_MID)) == 0);
    /* unlink and give the mid rate its own expo */
    GUI_SetSelected(LabelSlot(EXPO_MID));
    Press(BUT_ENTER);
    EXPECT_EQ(0xfe, MP.link_curves);
    EXPECT_TRUE(GUI_IsButtonEnabled(LabelSlot(EXPO_MID)));
    EXPECT_TRUE(Enabled(Value(EXPO_MID)));
    GUI_SetSelected(GUI_ShowScrollableRowCol(View(), EXPO_SW1, 0));
    GUI_RefreshScreen();
    ExpectFrame("mixer_expo_midrate");
    Edit(EXPO_MIDSCALE);
    PressN(BUT_LEFT, 50);
    EXPECT_EQ("50", SelectedText());
    /* the graph follows the rate being edited */
    EXPECT_EQ(&MP.mixer[1], MP.cur_mixer);
    Edit(EXPO_HIGHSCALE);
    EXPECT_EQ(&MP.mixer[0], MP.cur_mixer);
    Edit(EXPO_HIGH);
    Press(BUT_RIGHT); /* Deadband */
    EXPECT_EQ(CURVE_DEADBAND, MP.mixer[0].curve.type);
    EXPECT_EQ(CURVE_EXPO, MP.mixer[1].curve.type); /* unlinked: its own curve */
    GUI_RefreshScreen();
    ExpectFrame("mixer_expo_rates");
    SaveButton();
    auto m = Mixers(1);
    ASSERT_EQ(2u, m.size());
    EXPECT_EQ(CURVE_DEADBAND, m[0].curve.type);
    EXPECT_EQ(0, m[0].sw);
    EXPECT_EQ(INP_AILERON, m[1].src);
    EXPECT_EQ(INP_AIL_DR1, m[1].sw);
    EXPECT_EQ(50, m[1].scalar);
    EXPECT_EQ(CURVE_EXPO, m[1].curve.type);
    EXPECT_EQ(MUX_REPLACE, m[1].flags & MIXER_MUX_MASK);
}

TEST_F(MixerEditor, ExpoLinkingCopiesHighRateCurve)
{
    Mixer high = Mix(1, INP_AILERON), mid = Mix(1, INP_AILERON, CURVE_3POINT, 60, INP_AIL_DR1);
    high.curve.points[0] = high.curve.points[1] = 30;
    SetChannel(1, MIXERTEMPLATE_EXPO_DR, {high, mid});
    OpenEditor(1);
    EXPECT_EQ(0xfe, MP.link_curves);
    EXPECT_EQ("3 Point", Text(Value(EXPO_MID)));
    GUI_SetSelected(LabelSlot(EXPO_MID));
    Press(BUT_ENTER); /* link */
    EXPECT_EQ(0xff, MP.link_curves);
    EXPECT_EQ(0, memcmp(&MP.mixer[0].curve, &MP.mixer[1].curve, sizeof(struct Curve)));
    EXPECT_FALSE(Enabled(Value(EXPO_MID)));
    EXPECT_EQ("Linked", Text(Value(EXPO_MID)));
    /* a later change of the high rate reaches the linked rate */
    Edit(EXPO_HIGH);
    Press(BUT_LEFT);
    EXPECT_EQ(CURVE_ABSVAL, MP.mixer[1].curve.type);
}

TEST_F(MixerEditor, ExpoOnlySwitch2StoresTheLowRate)
{
    SetChannel(1, MIXERTEMPLATE_EXPO_DR, {Mix(1, INP_AILERON)});
    OpenEditor(1);
    Edit(EXPO_SW2);
    for (int i = 0; i < 30 && MP.mixer[2].sw != INP_GEAR1; i++)
        Press(BUT_RIGHT);
    Edit(EXPO_LOWSCALE);
    PressN(BUT_LEFT, 75);
    EXPECT_EQ(2, MP.num_mixers);
    SaveButton();
    auto m = Mixers(1);
    ASSERT_EQ(2u, m.size()); /* the low rate is kept though it sits in the third slot */
    EXPECT_EQ(INP_GEAR1, m[1].sw);
    EXPECT_EQ(25, m[1].scalar);
}

TEST_F(MixerEditor, ComplexFrameAndMixerPages)
{
    Mixer a = Mix(3, INP_RUDDER), b = Mix(3, INP_GEAR1, CURVE_FIXED, 30, INP_GEAR1);
    b.flags = MUX_ADD;
    SetChannel(3, MIXERTEMPLATE_COMPLEX, {a, b});
    gui.rudder = 7;
    MIXER_CalcChannels();
    OpenEditor(3);
    EXPECT_EQ(2, MP.num_complex_mixers);
    ExpectFrame("mixer_complex");
    EXPECT_EQ("2", Text(Value(CX_MIXERS)));
    EXPECT_EQ("1", Text(Value(CX_PAGE)));
    EXPECT_EQ("RUD", Text(Value(CX_SRC)));
    /* page 2 shows the second mixer, the selection stays on the page selector */
    Edit(CX_PAGE);
    Press(BUT_RIGHT);
    EXPECT_EQ(&MP.mixer[1], MP.cur_mixer);
    EXPECT_EQ("2", SelectedText());
    EXPECT_EQ("add", Text(Value(CX_MUX)));
    EXPECT_EQ("GEAR1", Text(Value(CX_SWITCH)));
    EXPECT_EQ("Fixed", Text(Value(CX_CURVE)));
    EXPECT_FALSE(Enabled(Value(CX_SRC)));
    /* "Mixers" cannot go below the mixer being edited */
    Edit(CX_MIXERS);
    PressN(BUT_LEFT, 3);
    EXPECT_EQ(2, MP.num_complex_mixers);
    /* a third mixer is not empty */
    Press(BUT_RIGHT);
    EXPECT_EQ(3, MP.num_complex_mixers);
    EXPECT_EQ(1, MP.mixer[2].src);
    Edit(CX_PAGE);
    Press(BUT_RIGHT);
    EXPECT_EQ(&MP.mixer[2], MP.cur_mixer);
    Edit(CX_MUX);
    PressN(BUT_RIGHT, 10);
    EXPECT_EQ("delay", SelectedText());
    Edit(CX_PAGE);
    PressN(BUT_LEFT, 2);
    EXPECT_EQ(&MP.mixer[0], MP.cur_mixer);
    Edit(CX_SCALE);
    PressN(BUT_RIGHT, 40); /* 125 at most */
    EXPECT_EQ("125", SelectedText());
    SaveButton();
    auto m = Mixers(3);
    ASSERT_EQ(3u, m.size());
    EXPECT_EQ(INP_RUDDER, m[0].src);
    EXPECT_EQ(125, m[0].scalar);
    EXPECT_EQ(MUX_ADD, m[1].flags & MIXER_MUX_MASK);
    EXPECT_EQ(INP_GEAR1, m[1].sw);
    EXPECT_EQ(1, m[2].src);
    EXPECT_EQ(MUX_DELAY, m[2].flags & MIXER_MUX_MASK);
}

TEST_F(MixerEditor, ComplexTrimToggleFollowsItsMixer)
{
    Mixer a = Mix(3, INP_RUDDER), b = Mix(3, INP_GEAR1);
    a.flags = MIXER_USE_TRIM;
    SetChannel(3, MIXERTEMPLATE_COMPLEX, {a, b});
    Model.trims[0].src = INP_RUDDER;
    OpenEditor(3);
    guiObject_t *trim = Value(CX_TRIM);
    ASSERT_TRUE(trim);
    EXPECT_FALSE(GUI_IsHidden(trim));
    EXPECT_EQ("Trim", Text(trim));
    GUI_SetSelected(trim);
    Press(BUT_ENTER);
    EXPECT_EQ("No Trim", Text(trim));
    EXPECT_FALSE(MP.mixer[0].flags & MIXER_USE_TRIM);
    /* GEAR has no trim: no toggle */
    Edit(CX_SRC);
    for (int i = 0; i < 30 && MP.mixer[0].src != INP_GEAR1; i++)
        Press(BUT_RIGHT);
    EXPECT_TRUE(GUI_IsHidden(Value(CX_TRIM)));
    SaveButton();
    EXPECT_FALSE(Mixers(3)[0].flags & MIXER_USE_TRIM); /* complex keeps the flag as set */
}

TEST_F(MixerEditor, ComplexMixerReorder)
{
    SetChannel(3, MIXERTEMPLATE_COMPLEX, {Mix(3, INP_RUDDER), Mix(3, INP_AILERON), Mix(3, INP_ELEVATOR)});
    OpenEditor(3);
    Edit(CX_PAGE);
    Press(BUT_RIGHT); /* mixer 2 (AIL) */
    Press(BUT_ENTER);
    ASSERT_EQ(PAGEID_REORDER, PAGE_GetID());
    GUI_RefreshScreen();
    ExpectFrame("reorder_mixers");
    /* the selected entry starts at the current mixer: move it up, insert a new one */
    SelectText("Up");
    Press(BUT_ENTER);
    SelectText("+");
    Press(BUT_ENTER);
    EXPECT_EQ(255, MP.list[0]);
    EXPECT_EQ(2, MP.list[1]);
    GUI_RefreshScreen();
    ExpectFrame("reorder_mixers_new");
    SelectText("Save");
    Press(BUT_ENTER);
    ASSERT_EQ(PAGEID_MIXTEMPL, PAGE_GetID());
    EXPECT_EQ(4, MP.num_complex_mixers);
    EXPECT_EQ(1, MP.mixer[0].src); /* the new one */
    EXPECT_EQ(INP_AILERON, MP.mixer[1].src);
    EXPECT_EQ(INP_RUDDER, MP.mixer[2].src);
    EXPECT_EQ(INP_ELEVATOR, MP.mixer[3].src);
    EXPECT_EQ(&MP.mixer[1], MP.cur_mixer); /* it followed its mixer */
    EXPECT_EQ("2", SelectedText());        /* back on the page selector */
    /* the model only changes on save */
    EXPECT_EQ(INP_RUDDER, Mixers(3)[0].src);
    SaveButton();
    auto m = Mixers(3);
    ASSERT_EQ(4u, m.size());
    EXPECT_EQ(INP_AILERON, m[1].src);
}

TEST_F(MixerEditor, CyclicOnlyForHelicopters)
{
    OpenEditor(0);
    ChooseTemplate(MIXERTEMPLATE_COMPLEX);
    Press(BUT_RIGHT);
    EXPECT_EQ(MIXERTEMPLATE_COMPLEX, MP.cur_template); /* a plane has no cyclic templates */
    Model.type = MODELTYPE_HELI;
    Press(BUT_RIGHT);
    EXPECT_EQ(MIXERTEMPLATE_CYC1, MP.cur_template);
    EXPECT_EQ("Cyclic1", SelectedText());
    EXPECT_EQ(0, MP.num_mixers);
    SaveButton();
    EXPECT_EQ(MIXERTEMPLATE_CYC1, Model.templates[0]);
    EXPECT_EQ(0u, Mixers(0).size());
}

/* ---------------- saving and leaving ---------------- */

TEST_F(MixerEditor, ExitLeavesTheModelUntouched)
{
    SetChannel(2, MIXERTEMPLATE_EXPO_DR, {Mix(2, INP_THROTTLE), Mix(2, INP_THROTTLE, CURVE_EXPO, 50, INP_GEAR1)});
    struct Model before = Model;
    OpenEditor(2);
    ChooseTemplate(MIXERTEMPLATE_COMPLEX);
    Edit(CX_SCALE);
    PressN(BUT_LEFT, 10);
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_MIXER, PAGE_GetID());
    EXPECT_EQ(0, memcmp(&before, &Model, sizeof(Model)));
}

TEST_F(MixerEditor, LongEnterSavesAndStays)
{
    OpenEditor(0);
    ChooseTemplate(MIXERTEMPLATE_SIMPLE);
    Edit(SIMPLE_SRC);
    Press(BUT_RIGHT);
    Hold(BUT_ENTER);
    EXPECT_EQ(PAGEID_MIXTEMPL, PAGE_GetID());
    auto m = Mixers(0);
    ASSERT_EQ(1u, m.size());
    EXPECT_EQ(INP_AILERON, m[0].src); /* not inverted: the long press was not a short one */
    EXPECT_EQ(MIXERTEMPLATE_SIMPLE, Model.templates[0]);
    ASSERT_FALSE(test_tones.empty()); /* the saving tune */
    /* the selector's press was cancelled: the next RIGHT steps, not inverts */
    Press(BUT_RIGHT);
    EXPECT_EQ(INP_ELEVATOR, MP.mixer[0].src);
}

TEST_F(MixerEditor, SaveRefusedAtTheMixerLimit)
{
    /* 87 mixers on other channels: a two-mixer setup needs 89 */
    SetChannel(1, MIXERTEMPLATE_COMPLEX, std::vector<struct Mixer>(87, Mix(1, INP_AILERON)));
    SetChannel(0, MIXERTEMPLATE_SIMPLE, {Mix(0, INP_ELEVATOR)});
    struct Model before = Model;
    OpenEditor(0);
    ChooseTemplate(MIXERTEMPLATE_EXPO_DR);
    Edit(EXPO_SW1);
    Press(BUT_RIGHT);
    ASSERT_EQ(2, MP.num_mixers);
    SaveButton();
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(PAGEID_MIXTEMPL, PAGE_GetID());
    EXPECT_EQ(0, memcmp(&before, &Model, sizeof(Model))) << "template or mixers changed";
    EXPECT_NE(std::string::npos, TEST_Console().find("Need 2 free mixers, but only 1 are available"));
    GUI_RefreshScreen();
    ExpectFrame("mixer_full");
    Press(BUT_ENTER); /* Ok */
    EXPECT_FALSE(PAGE_DialogVisible());
    /* the long press is refused alike */
    Hold(BUT_ENTER);
    EXPECT_EQ(0, memcmp(&before, &Model, sizeof(Model)));
    Press(BUT_ENTER);
}

TEST_F(MixerEditor, GraphRedrawnOnlyWhenAnInputMoves)
{
    SetChannel(0, MIXERTEMPLATE_SIMPLE, {Mix(0, INP_ELEVATOR)});
    OpenEditor(0);
    Tick();
    EXPECT_FALSE(GUI_ObjectNeedsRedraw((guiObject_t *)&G()->graph));
    /* a small change (below the 100 threshold of the cache) redraws nothing */
    MIXER_GetInputs()[INP_ELEVATOR] += 80;
    TEST_AdvanceMs(100);
    PAGE_Event();
    EXPECT_FALSE(GUI_ObjectNeedsRedraw((guiObject_t *)&G()->graph));
    gui.throttle = 6; /* ELE in stick mode 2 */
    MIXER_CalcChannels();
    TEST_AdvanceMs(100);
    PAGE_Event();
    EXPECT_TRUE(GUI_ObjectNeedsRedraw((guiObject_t *)&G()->graph));
}

TEST_F(MixerEditor, ComplexBarShowsTheWorkingOutput)
{
    SetChannel(3, MIXERTEMPLATE_COMPLEX, {Mix(3, INP_RUDDER)});
    Model.limits[3].flags |= CH_REVERSE;
    gui.rudder = 8; /* +60 % */
    MIXER_CalcChannels();
    OpenEditor(3);
    guiBarGraph_t *bar = &G()->bar;
    EXPECT_EQ(-6000, bar->CallBack(bar->cb_data)); /* reversed */
    Edit(CX_SCALE);
    PressN(BUT_LEFT, 50);
    EXPECT_EQ(-3000, bar->CallBack(bar->cb_data)); /* the working copy, not the model */
}

TEST_F(MixerEditor, GraphPlotsScaleOffsetAndInversion)
{
    Mixer m = Mix(0, INP_ELEVATOR | SOURCE_INVERTED, CURVE_NONE, 50);
    m.offset = 10;
    SetChannel(0, MIXERTEMPLATE_SIMPLE, {m});
    OpenEditor(0);
    guiXYGraph_t *g = &G()->graph;
    EXPECT_EQ(-5000 + 1000, g->CallBack(10000, g->cb_data));
    EXPECT_EQ(5000 + 1000, g->CallBack(-10000, g->cb_data));
    MP.mixer[0].scalar = 125;
    MP.mixer[0].offset = 100;
    EXPECT_EQ(12500, g->CallBack(-10000, g->cb_data)); /* limited to the graph */
}

TEST_F(MixerEditor, SavedSetupsReadBackFromTheModelFile)
{
    CONFIG_ReadModel(0); /* a new model */
    Model.fixed_id = 1;
    /* channel 5: Expo&DR with a linked low rate, channel 6: two complex mixers with a curve */
    OpenEditor(4);
    ChooseTemplate(MIXERTEMPLATE_EXPO_DR);
    Edit(EXPO_SW2);
    Press(BUT_RIGHT);
    Edit(EXPO_LOWSCALE);
    PressN(BUT_LEFT, 3);
    SaveButton();
    PAGE_Pop();
    OpenEditor(5);
    ChooseTemplate(MIXERTEMPLATE_COMPLEX);
    Edit(CX_SRC);
    PressN(BUT_RIGHT, 4);
    Edit(CX_CURVE);
    PressN(BUT_RIGHT, 4); /* 3 Point */
    Edit(CX_MIXERS);
    Press(BUT_RIGHT);
    Edit(CX_PAGE);
    Press(BUT_RIGHT);
    Edit(CX_MUX);
    PressN(BUT_RIGHT, 2);
    Edit(CX_SWITCH);
    PressN(BUT_RIGHT, 15);
    SaveButton();
    ASSERT_EQ(2u, Mixers(5).size());
    ASSERT_EQ(2u, Mixers(4).size());
    struct Model edited = Model;
    ASSERT_TRUE(CONFIG_WriteModel(1));
    CONFIG_ReadModel(1);
    EXPECT_EQ(0, memcmp(&edited, &Model, sizeof(Model))) << "the record read back differs";
}

TEST_F(MixerEditor, UnknownTemplateShowsNoneAndKeepsItsMixers)
{
    SetChannel(3, MIXERTEMPLATE_COMPLEX, {Mix(3, INP_RUDDER), Mix(3, INP_AILERON)});
    Model.templates[3] = 200; /* a value no editor knows, as a damaged file may leave it */
    OpenEditor(3);
    EXPECT_EQ(MIXERTEMPLATE_NONE, MP.cur_template);
    EXPECT_EQ(2, MP.num_complex_mixers); /* loaded all the same */
    ChooseTemplate(MIXERTEMPLATE_COMPLEX);
    EXPECT_EQ("RUD", Text(Value(CX_SRC)));
    EXPECT_EQ("2", Text(Value(CX_MIXERS)));
}

TEST_F(MixerEditor, ExpoRowLookupsAreLogged)
{
    SetChannel(1, MIXERTEMPLATE_EXPO_DR, {Mix(1, INP_AILERON)});
    OpenEditor(1);
    TEST_ClearConsole();
    Edit(EXPO_SW1);
    Press(BUT_RIGHT); /* a switch: the rate widgets are looked up */
    EXPECT_NE(std::string::npos, TEST_Console().find("Getobj: 1\n"));
    EXPECT_NE(std::string::npos, TEST_Console().find("Getobj: label\n"));
}
