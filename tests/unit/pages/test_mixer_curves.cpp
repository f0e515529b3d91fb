/* The curve editor, reached from the Curve row of the mixer editor. */
#include "curves.h"
#include "mixer_fixture.h"

class CurveEditor : public MixerPageTest
{
  protected:
    static struct advcurve_obj *G() { return &gui_objs.u.advcurve; }
    /* Channel 1 as a Simple mixer with this curve, the curve editor open on it. */
    void OpenCurve(const struct Curve &c, u8 src = INP_AILERON)
    {
        struct Mixer m = Mix(0, src);
        m.curve = c;
        SetChannel(0, MIXERTEMPLATE_SIMPLE, {m});
        OpenEditor(0);
        guiScrollable_t *view = &gui_objs.u.advmixcfg.scrollable;
        GUI_SetSelected(GUI_ShowScrollableRowCol(view, 1, 0)); /* the Curve selector */
        Press(BUT_ENTER);
        ASSERT_EQ(PAGEID_EDITCURVE, PAGE_GetID());
        GUI_RefreshScreen();
    }
    static struct Curve MakeCurve(unsigned type, std::vector<int> points)
    {
        struct Curve c;
        memset(&c, 0, sizeof(c));
        c.type = type;
        for (size_t i = 0; i < points.size(); i++)
            c.points[i] = (s8)points[i];
        return c;
    }
    static std::string Value() { return Text((guiObject_t *)&G()->value); }
    static s32 Plot(s32 x) { return G()->graph.CallBack(x, G()->graph.cb_data); }
};

TEST_F(CurveEditor, StraightMultiPointCurve)
{
    OpenCurve(MakeCurve(CURVE_5POINT, {-100, -20, 0, 40, 100}));
    ExpectFrame("curve_5point");
    EXPECT_EQ(&G()->point, (guiTextSelect_t *)GUI_GetSelected());
    EXPECT_EQ("1", SelectedText());
    EXPECT_EQ("-100", Value());
    Press(BUT_RIGHT);
    Press(BUT_RIGHT);
    Press(BUT_RIGHT);
    EXPECT_EQ("4", SelectedText());
    EXPECT_EQ("40", Value());
    Press(BUT_DOWN); /* the value */
    Press(BUT_RIGHT);
    EXPECT_EQ(41, MP.edit.curve.points[3]);
    EXPECT_EQ(CURVE_Evaluate(5000, &MP.edit.curve), Plot(5000));
    /* the working copy only: the mixer editor's copy is as it was */
    EXPECT_EQ(40, MP.mixer[0].curve.points[3]);
}

TEST_F(CurveEditor, SmoothCurveAndPointCount)
{
    OpenCurve(MakeCurve(CURVE_13POINT | CURVE_SMOOTH, {-100, -80, -60, -40, -20, -10, 0, 10, 20, 40, 60, 80, 100}));
    ExpectFrame("curve_13point_smooth");
    /* point 13 selected, then 3 points: the selector shows point 3 */
    PressN(BUT_RIGHT, 12);
    EXPECT_EQ("13", SelectedText());
    GUI_SetSelected((guiObject_t *)&G()->name);
    PressN(BUT_LEFT, 5);
    EXPECT_EQ((u32)(CURVE_3POINT | CURVE_SMOOTH), MP.edit.curve.type);
    EXPECT_EQ("3", Text((guiObject_t *)&G()->point));
    PressN(BUT_LEFT, 3); /* 3 points at least */
    EXPECT_EQ("3 Point", SelectedText());
    /* smoothing off */
    GUI_SetSelected((guiObject_t *)&G()->smooth);
    EXPECT_EQ("Yes", SelectedText());
    Press(BUT_LEFT);
    EXPECT_EQ("No", SelectedText());
    EXPECT_EQ((u32)CURVE_3POINT, MP.edit.curve.type);
}

TEST_F(CurveEditor, ExpoSymmetricChangesBothSides)
{
    OpenCurve(MakeCurve(CURVE_EXPO, {20, 20}));
    EXPECT_EQ(-1, MP.edit.pointnum);
    EXPECT_EQ("Symmetric", SelectedText());
    ExpectFrame("curve_expo");
    Press(BUT_DOWN);
    PressN(BUT_RIGHT, 5);
    EXPECT_EQ(25, MP.edit.curve.points[0]);
    EXPECT_EQ(25, MP.edit.curve.points[1]);
    /* one side alone */
    Press(BUT_UP);
    Press(BUT_RIGHT);
    EXPECT_EQ("Pos", SelectedText());
    Press(BUT_RIGHT);
    EXPECT_EQ("Neg", SelectedText());
    Press(BUT_DOWN);
    Press(BUT_LEFT);
    EXPECT_EQ(25, MP.edit.curve.points[0]);
    EXPECT_EQ(24, MP.edit.curve.points[1]);
    /* expo values stay within -100..100 */
    HoldFor(BUT_LEFT, 3000);
    EXPECT_EQ(-100, MP.edit.curve.points[1]);
}

TEST_F(CurveEditor, ExpoSidesStartApartAndPlotMirroredForInvertedSource)
{
    OpenCurve(MakeCurve(CURVE_EXPO, {60, -30}), INP_AILERON | SOURCE_INVERTED);
    EXPECT_EQ(0, MP.edit.pointnum);
    EXPECT_EQ("Pos", SelectedText());
    EXPECT_EQ("60", Value());
    EXPECT_EQ(CURVE_Evaluate(-5000, &MP.edit.curve), Plot(5000));
    /* in the symmetric setting the plot takes the negative side as the positive one */
    Press(BUT_LEFT);
    EXPECT_EQ("Symmetric", SelectedText());
    struct Curve sym = MakeCurve(CURVE_EXPO, {60, 60});
    EXPECT_EQ(CURVE_Evaluate(-5000, &sym), Plot(5000));
}

TEST_F(CurveEditor, DeadbandInTenths)
{
    OpenCurve(MakeCurve(CURVE_DEADBAND, {25, 200}));
    ExpectFrame("curve_deadband");
    EXPECT_EQ("Pos", SelectedText());
    EXPECT_EQ("2.5", Value());
    Press(BUT_RIGHT);
    EXPECT_EQ("20.0", Value()); /* 200 as an unsigned byte */
    Press(BUT_DOWN);
    PressN(BUT_RIGHT, 60);
    EXPECT_EQ("25.5", Value()); /* 255 at most */
    EXPECT_EQ(255, (u8)MP.edit.curve.points[1]);
}

TEST_F(CurveEditor, TypesWithOneParameter)
{
    OpenCurve(MakeCurve(CURVE_MIN_MAX, {30}));
    EXPECT_FALSE(GUI_GetSelected()); /* nothing to choose: nothing selected */
    EXPECT_FALSE(G()->point.header.flags & OBJ_USED);
    EXPECT_EQ(2 * LINE_SPACE, G()->valuelbl.header.box.y); /* the value row one line up */
    SelectText("30");
    EXPECT_EQ(&G()->value, (guiTextSelect_t *)GUI_GetSelected());
    Press(BUT_LEFT);
    EXPECT_EQ(29, MP.edit.curve.points[0]);
    EXPECT_FALSE(GUI_IsTextSelectEnabled((guiObject_t *)&G()->name)); /* the type is chosen in the mixer editor */
}

TEST_F(CurveEditor, ExitDiscardsSaveKeepsInTheEditorLongEnterStores)
{
    OpenCurve(MakeCurve(CURVE_EXPO, {20, 20}));
    Press(BUT_DOWN);
    PressN(BUT_RIGHT, 10);
    Press(BUT_EXIT);
    ASSERT_EQ(PAGEID_MIXTEMPL, PAGE_GetID()); /* one page back, not two */
    EXPECT_EQ(20, MP.mixer[0].curve.points[0]);
    /* back on the Curve selector it was opened from */
    EXPECT_EQ("EXPO 20", SelectedText());
    /* "Save": into the mixer editor's copy only */
    Press(BUT_ENTER);
    Press(BUT_DOWN);
    PressN(BUT_RIGHT, 10);
    GUI_SetSelected((guiObject_t *)&G()->save);
    Press(BUT_ENTER);
    ASSERT_EQ(PAGEID_MIXTEMPL, PAGE_GetID());
    EXPECT_EQ(30, MP.mixer[0].curve.points[0]);
    EXPECT_EQ(30, MP.mixer[0].curve.points[1]);
    EXPECT_EQ(20, Mixers(0)[0].curve.points[0]);
    EXPECT_EQ("EXPO 30", SelectedText());
    /* a long ENTER also stores the setup in the model and stays */
    Press(BUT_ENTER);
    Press(BUT_DOWN);
    Press(BUT_LEFT);
    Hold(BUT_ENTER);
    EXPECT_EQ(PAGEID_EDITCURVE, PAGE_GetID());
    EXPECT_EQ(29, Mixers(0)[0].curve.points[0]);
    EXPECT_EQ(29, Mixers(0)[0].curve.points[1]);
    Press(BUT_LEFT); /* the value selector still steps */
    EXPECT_EQ(28, MP.edit.curve.points[0]);
}

TEST_F(CurveEditor, LinkedRateHasNoCurveEditor)
{
    SetChannel(1, MIXERTEMPLATE_EXPO_DR, {Mix(1, INP_AILERON), Mix(1, INP_AILERON, CURVE_EXPO, 50, INP_GEAR1)});
    OpenEditor(1);
    guiScrollable_t *view = &gui_objs.u.advmixcfg.scrollable;
    GUI_SetSelected(GUI_ShowScrollableRowCol(view, 4, 1)); /* the mid rate's curve (the link button is col 0) */
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_MIXTEMPL, PAGE_GetID());
}
