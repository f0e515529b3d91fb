/* The standard-mode pages with a curve graph: D/R & Exp, Throttle curves
 * and Pitch curves. */
#include "curves.h"
#include "mixer.h"
#include "std_pages_fixture.h"

class StdCurvePages : public StdPages
{
  protected:
    static std::vector<int> Points(const struct Mixer &m)
    {
        return std::vector<int>(m.curve.points, m.curve.points + STDCURVE_POINTS);
    }
    static guiTextSelect_t *Point(int p) { return &gui_objs.u.stdcurve.val[p]; }
    static bool GraphDirty(guiXYGraph_t *g) { return GUI_ObjectNeedsRedraw(&g->header); }
};

/* ---- D/R & Exp ---- */
TEST_F(StdCurvePages, DrExpRowsPerPosition)
{
    Open(PAGEID_DREXP);
    EXPECT_EQ("D/R & Exp - FMODE", Header());
    EXPECT_EQ("AIL", SelectedText());
    ExpectFrame("std_drexp");
    auto *g = &gui_objs.u.stddrexp;
    EXPECT_EQ(3, g->scrollable.item_count);
    EXPECT_EQ("Normal", LabelText(&g->name[0]));
    EXPECT_EQ("Idle Up 1", LabelText(&g->name[1]));
    EXPECT_EQ("80%", Text(&g->rate[0]));
    EXPECT_EQ("20%", Text(&g->expo[0]));
    /* rate 0 ... 125, steps 1 and 5 */
    Select(&g->rate[0]);
    Step(BUT_RIGHT, 10, true);
    EXPECT_EQ(125, Mixers(12)[0].scalar);
    Step(BUT_LEFT, 30, true);
    EXPECT_EQ(0, Mixers(12)[0].scalar);
    EXPECT_EQ("0%", SelectedText());
    /* expo -100 ... 100 into both points; 0 is linear */
    Select(&g->expo[0]);
    Step(BUT_LEFT, 4, true);
    EXPECT_EQ("LIN", SelectedText());
    EXPECT_EQ(0, Mixers(12)[0].curve.points[1]);
    Step(BUT_LEFT, 30, true);
    EXPECT_EQ(-100, Mixers(12)[0].curve.points[0]);
    EXPECT_EQ(-100, Mixers(12)[0].curve.points[1]);
    Press(BUT_RIGHT);
    EXPECT_EQ("-99%", SelectedText());
}

TEST_F(StdCurvePages, DrExpGraphFollowsTheRowAndTheSticks)
{
    Open(PAGEID_DREXP);
    auto *g = &gui_objs.u.stddrexp;
    EXPECT_EQ(0, pagemem.u.std_page.current_pit_mode);
    s32 normal = g->graph.CallBack(10000, NULL);
    EXPECT_EQ(8000, normal) << "the curve times its rate";
    GUI_SetSelected(GUI_ShowScrollableRowCol(&g->scrollable, 1, 0));
    EXPECT_EQ(1, pagemem.u.std_page.current_pit_mode);
    EXPECT_EQ(10000, g->graph.CallBack(10000, NULL));
    s16 x, y;
    ASSERT_TRUE(g->graph.point_cb(&x, &y, 0, NULL));
    EXPECT_EQ(MIXER_GetInputs()[INP_AILERON], x);
    /* the page's tick redraws the graph only when a stick moved */
    Tick();
    Tick();
    EXPECT_FALSE(GraphDirty(&g->graph));
    PAGE_DrExpEvent();
    EXPECT_FALSE(GraphDirty(&g->graph));
    gui.aileron = 8;
    MIXER_CalcChannels();
    PAGE_DrExpEvent();
    EXPECT_TRUE(GraphDirty(&g->graph));
    Tick();
    ExpectFrame("std_drexp_idle1");
    gui.aileron = 5;
}

TEST_F(StdCurvePages, DrExpTypesAndTheirSwitches)
{
    /* the rudder's dual rate on RUD DR, two positions */
    struct Mixer m[3];
    MIXER_GetMixers(3, m, 3);
    m[1].sw = INP_RUD_DR1;
    MIXER_SetMixers(m, 2);
    STDMIXER_InitSwitches();
    Open(PAGEID_DREXP);
    Press(BUT_RIGHT);
    EXPECT_EQ("ELE", SelectedText());
    EXPECT_EQ(13, pagemem.u.std_page.mixer[0]->dest);
    Press(BUT_RIGHT);
    EXPECT_EQ("RUD", SelectedText());
    EXPECT_EQ("D/R & Exp - RUD DR", Header());
    EXPECT_EQ(2, gui_objs.u.stddrexp.scrollable.item_count);
    Tick();
    ExpectFrame("std_drexp_rud");
}

TEST_F(StdCurvePages, DrExpWithFewerMixersThanPositions)
{
    struct Mixer m[3];
    MIXER_GetMixers(12, m, 3);
    MIXER_SetMixers(m, 2); /* 2 aileron mixers, FMODE has 3 positions */
    static struct Model before;
    before = Model;
    Open(PAGEID_DREXP);
    auto *g = &gui_objs.u.stddrexp;
    EXPECT_TRUE(Shown(&g->msg));
    EXPECT_FALSE(Shown(&g->graph));
    EXPECT_FALSE(Shown(&g->scrollable));
    ExpectFrame("std_drexp_invalid");
    Press(BUT_DOWN);
    Press(BUT_ENTER);
    EXPECT_EQ(0, memcmp(&before, &Model, sizeof(Model))) << "nothing changes";
    /* the elevator is whole: its rows show */
    Press(BUT_RIGHT);
    EXPECT_TRUE(Shown(&g->scrollable));
    EXPECT_FALSE(Shown(&g->msg));
}

/* ---- throttle and pitch curves ---- */
TEST_F(StdCurvePages, ThrottleCurvePoints)
{
    Open(PAGEID_THROCURVES);
    EXPECT_EQ("Normal", SelectedText());
    ExpectFrame("std_throcurves");
    EXPECT_EQ("-100", Text(Point(0)));
    EXPECT_EQ("100", Text(Point(8)));
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&Point(4)->header)) << "inner points start generated";
    /* a generated point takes no value; LEFT or RIGHT on it acts as a press */
    EXPECT_EQ("10", std::string(Point(4)->ValueCB(&Point(4)->header, 1, Point(4)->cb_data)));
    EXPECT_EQ(10, Mixers(2)[0].curve.points[4]);
    /* the ends alone: a straight line */
    Select(Point(0));
    Press(BUT_RIGHT);
    EXPECT_EQ((std::vector<int>{-99, -75, -50, -25, 0, 25, 50, 75, 100}), Points(Mixers(2)[0]));
    Press(BUT_LEFT);
    EXPECT_EQ((std::vector<int>{-100, -75, -50, -25, 0, 25, 50, 75, 100}), Points(Mixers(2)[0]));
    /* M set by the user: both halves follow it */
    Select(Point(4));
    Press(BUT_ENTER);
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&Point(4)->header));
    Step(BUT_RIGHT, 4, true);
    EXPECT_EQ((std::vector<int>{-100, -70, -40, -10, 20, 40, 60, 80, 100}), Points(Mixers(2)[0]));
    /* point 8 ("7") set too; the ends move, the set points stay */
    Select(Point(6));
    Press(BUT_ENTER);
    Step(BUT_RIGHT, 10, true);
    Select(Point(8));
    Step(BUT_LEFT, 10, true);
    EXPECT_EQ((std::vector<int>{-100, -70, -40, -10, 20, 60, 100, 75, 50}), Points(Mixers(2)[0]));
    Tick();
    ExpectFrame("std_throcurves_points");
    /* un-setting M makes it generated again */
    Select(Point(4));
    Press(BUT_ENTER);
    EXPECT_EQ((std::vector<int>{-100, -67, -34, 0, 33, 66, 100, 75, 50}), Points(Mixers(2)[0]));
    EXPECT_EQ(CURVE_9POINT, Mixers(2)[0].curve.type & CURVE_TYPE_MASK);
}

TEST_F(StdCurvePages, ThrottleModesAreTheFlightModes)
{
    Open(PAGEID_THROCURVES);
    Press(BUT_RIGHT);
    EXPECT_EQ("Idle Up 1", SelectedText());
    EXPECT_EQ("40", Text(Point(0)));
    Press(BUT_RIGHT);
    EXPECT_EQ("Idle Up 2", SelectedText());
    Press(BUT_RIGHT);
    EXPECT_EQ("Idle Up 2", SelectedText()) << "no hold mode for the throttle";
    EXPECT_FALSE(Shown(&gui_objs.u.stdcurve.hold));
    /* each mode keeps which points the user set */
    Select(Point(2));
    Press(BUT_ENTER);
    Select(&gui_objs.u.stdcurve.mode);
    Press(BUT_LEFT);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&Point(2)->header));
    Press(BUT_RIGHT);
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&Point(2)->header));
}

TEST_F(StdCurvePages, PitchHoldMode)
{
    Open(PAGEID_PITCURVES);
    auto *g = &gui_objs.u.stdcurve;
    EXPECT_EQ(1, pagemem.u.std_page.pit_hold_state);
    Step(BUT_RIGHT, 3);
    EXPECT_EQ("Thr hold", SelectedText());
    EXPECT_TRUE(Shown(&g->hold));
    EXPECT_EQ("On", Text(&g->hold));
    EXPECT_TRUE(Shown(&g->graph));
    Tick();
    ExpectFrame("std_pitcurves_hold");
    /* hold off: the hold mixer goes, the curve with it */
    Select(&g->hold);
    Press(BUT_LEFT);
    EXPECT_EQ("Off", SelectedText());
    EXPECT_EQ(3u, Mixers(14).size());
    EXPECT_FALSE(Shown(&g->graph));
    EXPECT_FALSE(Shown(&g->val[0]));
    Tick();
    ExpectFrame("std_pitcurves_hold_off");
    /* and on again: a copy of the normal curve on the inverted hold switch */
    Press(BUT_RIGHT);
    auto pitch = Mixers(14);
    ASSERT_EQ(4u, pitch.size());
    EXPECT_EQ(SOURCE_INVERTED | INP_GEAR0, pitch[3].sw);
    EXPECT_EQ(Points(pitch[0]), Points(pitch[3]));
    EXPECT_TRUE(Shown(&g->graph));
    /* the page opens again on a model without hold */
    Select(&g->hold);
    Press(BUT_LEFT);
    PAGE_ChangeByID(PAGEID_PITCURVES, 0);
    EXPECT_EQ(0, pagemem.u.std_page.pit_hold_state);
    Step(BUT_RIGHT, 3);
    EXPECT_EQ("Thr hold", SelectedText());
    EXPECT_EQ("Off", Text(&g->hold));
    /* the engine keeps it off when switches are saved */
    STDMIXER_SaveSwitches();
    EXPECT_EQ(3u, Mixers(14).size());
}

TEST_F(StdCurvePages, CurvesOfTheWrongShape)
{
    struct Mixer m[4];
    MIXER_GetMixers(2, m, 4);
    MIXER_SetMixers(m, 2); /* two throttle curves, three flight modes */
    static struct Model before;
    before = Model;
    Open(PAGEID_THROCURVES);
    EXPECT_EQ("Throttle curves", Header());
    EXPECT_TRUE(Shown(&gui_objs.u.stdcurve.msg));
    EXPECT_FALSE(Shown(&gui_objs.u.stdcurve.mode));
    ExpectFrame("std_throcurves_invalid");
    Press(BUT_RIGHT);
    Press(BUT_ENTER);
    Tick();
    EXPECT_EQ(0, memcmp(&before, &Model, sizeof(Model)));
    /* a pitch channel with a fifth mixer */
    MIXER_GetMixers(14, m, 4);
    struct Mixer five[5] = {m[0], m[1], m[2], m[3], m[0]};
    MIXER_SetMixers(five, 5);
    PAGE_ChangeByID(PAGEID_PITCURVES, 0);
    EXPECT_TRUE(Shown(&gui_objs.u.stdcurve.msg));
}

TEST_F(StdCurvePages, PitchGraphMarkerFollowsTheThrottle)
{
    Open(PAGEID_PITCURVES);
    auto *g = &gui_objs.u.stdcurve;
    gui.throttle = gui.elevator = 10;
    MIXER_CalcChannels();
    PAGE_CurvesEvent();
    EXPECT_TRUE(GraphDirty(&g->graph));
    s16 x, y;
    ASSERT_TRUE(g->graph.point_cb(&x, &y, 0, NULL));
    EXPECT_EQ(10000, x);
    EXPECT_EQ(10000, y) << "the normal pitch curve's last point";
    Tick();
    ExpectFrame("std_pitcurves");
}
