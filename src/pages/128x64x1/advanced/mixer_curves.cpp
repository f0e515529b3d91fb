/* The curve editor: the parameters of one mixer curve of the mixer editor
 * (expo and dead band per side, or the points of a 3- to 13-point curve)
 * with a live plot. It edits a copy; "Save" hands it to the mixer editor. */
#include "curves.h"
#include "mixer.h"
#include "pages/128x64x1/advanced/mixer_page.h"

#define mp (pagemem.u.mixer_page)
#define ed (pagemem.u.mixer_page.edit)
#define gui (&gui_objs.u.advcurve)

#define NAME_W 60
#define SAVE_X 68
#define SAVE_W 60
#define WIDE_W 74
#define SMOOTH_LBL_W 39
#define POINT_LBL_W 50
#define SMOOTH_X 39
#define SMOOTH_W 35
#define POINT_X 50
#define POINT_W 24
// The left column ends at 74 and the plot spans 77 to 127, so widening either one makes them
// collide or leave the 128-pixel screen.
#define GRAPH_X 77
#define GRAPH_SIZE 50

// Shared by the text callbacks: a returned string holds only until the next callback writes here.
static char text[CURVE_NAME_MAX];

static unsigned type_of(void) { return ed.curve.type & CURVE_TYPE_MASK; }
static int is_multipoint(void) { return type_of() >= CURVE_3POINT && type_of() <= CURVE_13POINT; }
static int has_sides(void) { return type_of() == CURVE_EXPO || type_of() == CURVE_DEADBAND; }
// A pointnum of -1 marks both sides as edited together; points[0] is then the master and points[1]
// its copy.
static int symmetric(void) { return has_sides() && ed.pointnum < 0; }

/* The parameter the value selector edits. */
static int value_index(void)
{
    // Clamped because the type can shrink under the selected point: index 6 on a 5-point curve
    // gives 4. The negative side of an expo or dead band curve takes this path too.
    if (is_multipoint() || (has_sides() && ed.pointnum > 0)) {
        int last = (int)CURVE_NumPoints(&ed.curve) - 1;
        return ed.pointnum > last ? last : (ed.pointnum < 0 ? 0 : ed.pointnum);
    }
    // Single-value curves, the positive side and the symmetric setting all edit points[0].
    return 0;
}

static s32 graph_cb(s32 xval, void *data)
{
    (void)data;
    // Works on a copy so that drawing a symmetric curve does not alter the points being edited.
    struct Curve c = ed.curve;
    if (symmetric())
        c.points[1] = c.points[0];
    // With an inverted source the plot is mirrored left to right: the curve is evaluated at -xval,
    // as the mixer's input arrives with its sign flipped.
    return CURVE_Evaluate(ed.reverse ? -xval : xval, &c);
}

static void redraw_values(void)
{
    GUI_Redraw(&gui->value);
    GUI_Redraw(&gui->graph);
    // The point selector is created only for multi-point and two-sided curves, so it is redrawn
    // only when in use.
    if (gui->point.header.flags & OBJ_USED)
        GUI_Redraw(&gui->point);
}

static const char *name_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    // Other curve types keep their type here; only the number of points can be changed, and only
    // between 3 and 13.
    if (dir && is_multipoint()) {
        u8 moved = 0;
        unsigned t = (unsigned)GUI_TextSelectHelper(type_of(), CURVE_3POINT, CURVE_13POINT, (s8)dir, 1, 1, &moved);
        if (moved) {
            // Carries the smoothing bit over: 0x89 (smooth, 3 points) becomes 0x8a (smooth, 5
            // points). The points themselves are not touched, so values beyond a shorter curve's
            // end stay in the working copy.
            ed.curve.type = (ed.curve.type & CURVE_SMOOTH) | t;
            int last = (int)CURVE_NumPoints(&ed.curve) - 1;
            // Going from 13 to 11 points with the last one selected moves pointnum from 12 to 10.
            if (ed.pointnum > last)
                ed.pointnum = (s8)last;
            redraw_values();
        }
    }
    return CURVE_GetName(text, &ed.curve);
}

static const char *smooth_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    int on = (ed.curve.type & CURVE_SMOOTH) ? 1 : 0;
    if (dir) {
        u8 moved = 0;
        on = GUI_TextSelectHelper(on, 0, 1, (s8)dir, 1, 1, &moved);
        if (moved) {
            ed.curve.type = on ? (ed.curve.type | CURVE_SMOOTH) : (ed.curve.type & ~(u32)CURVE_SMOOTH);
            redraw_values();
        }
    }
    return on ? _tr("Yes") : _tr("No");
}

static const char *point_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    int last = (int)CURVE_NumPoints(&ed.curve) - 1;
    if (ed.pointnum > last)
        ed.pointnum = (s8)last;
    if (dir) {
        u8 moved = 0;
        ed.pointnum = (s8)GUI_TextSelectHelper(ed.pointnum, 0, last, (s8)dir, 1, 1, &moved);
        if (moved) {
            GUI_Redraw(&gui->value);
            GUI_Redraw(&gui->graph);
        }
    }
    // Points are indexed from 0 but shown from 1.
    tfp_snprintf(text, sizeof(text), "%d", ed.pointnum + 1);
    return text;
}

static const char *side_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    if (dir) {
        u8 moved = 0;
        // The choices are -1 symmetric, 0 positive and 1 negative. Once symmetric is chosen, the
        // next run of value_cb overwrites the negative side with the positive one.
        ed.pointnum = (s8)GUI_TextSelectHelper(ed.pointnum, -1, 1, (s8)dir, 1, 1, &moved);
        if (moved) {
            GUI_Redraw(&gui->value);
            GUI_Redraw(&gui->graph);
        }
    }
    if (ed.pointnum < 0)
        return _tr("Symmetric");
    return ed.pointnum == 0 ? _tr("Pos") : _tr("Neg");
}

static const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    s8 *p = &ed.curve.points[value_index()];
    if (type_of() == CURVE_DEADBAND) {
        /* tenths of a percent, kept as an unsigned byte */
        u8 moved = 0;
        // The casts through u8 keep values above 127 positive: a stored -56 is read as 200 and
        // shown as 20.0.
        s32 v = GUI_TextSelectHelper((u8)*p, 0, 255, (s8)dir, 1, 5, &moved);
        *p = (s8)(u8)v;
        // Done on every call, even with dir 0, so the two sides agree whenever the value is drawn.
        if (symmetric())
            ed.curve.points[1] = ed.curve.points[0];
        if (moved)
            GUI_Redraw(&gui->graph);
        tfp_snprintf(text, sizeof(text), "%d.%d", (int)(v / 10), (int)(v % 10));
        return text;
    }
    // PAGEMIXER_SetNumberCB gives no moved flag here, so a change is found by comparing with the
    // old value.
    s8 old = *p;
    const char *str = PAGEMIXER_SetNumberCB(obj, dir, p);
    if (symmetric())
        ed.curve.points[1] = ed.curve.points[0];
    if (*p != old)
        GUI_Redraw(&gui->graph);
    return str;
}

/* The working curve into the mixer editor's copy (a symmetric curve gets
 * its two sides equal). */
static void store_curve(void)
{
    if (symmetric())
        ed.curve.points[1] = ed.curve.points[0];
    if (ed.curveptr)
        *ed.curveptr = ed.curve;
}

static void save_press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    store_curve();
    PAGE_Pop();
}

static unsigned curve_action_cb(u32 button, unsigned flags, void *data)
{
    (void)data;
    // Exit closes the page without store_curve, so the working copy is dropped. The page goes away
    // on the press while the button is still down; MIXPAGE_IgnoreExitRelease is called first to
    // deal with the release that follows. Other Exit events are consumed as well.
    if (button & CHAN_ButtonMask(BUT_EXIT)) {
        if (flags & (BUTTON_PRESS | BUTTON_LONGPRESS)) {
            MIXPAGE_IgnoreExitRelease();
            PAGE_Pop();
        }
        return 1;
    }
    // The curve must reach the mixer editor's copy before MIXPAGE_SaveOnLongEnter runs, or the
    // save would go ahead with the old curve.
    if ((button & CHAN_ButtonMask(BUT_ENTER)) && (flags & BUTTON_LONGPRESS))
        store_curve();
    return MIXPAGE_SaveOnLongEnter(button, flags);
}

void PAGE_EditCurvesInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(curve_action_cb);
    // The action callback is already set at this point, so Exit still works on the empty page.
    if (!ed.curveptr || !mp.cur_mixer)
        return; /* only the mixer editor opens this page */
    ed.pointnum = 0;
    ed.reverse = (mp.cur_mixer->src & SOURCE_INVERTED) ? 1 : 0;
    // The copy must come before has_sides(), which reads the type from ed.curve.
    ed.curve = *ed.curveptr;
    // Equal sides open as symmetric: 30/30 starts at -1, while 30/10 starts on the positive side.
    if (has_sides() && ed.curve.points[0] == ed.curve.points[1])
        ed.pointnum = -1;

    LabelDesc centre = *DEFAULT_DESC;
    centre.style = LABEL_CENTER;
    GUI_CreateTextSelectPlate(&gui->name, 0, 0, NAME_W, HEADER_HEIGHT, &centre, NULL, name_cb, NULL);
    GUI_TextSelectEnable(&gui->name, is_multipoint());
    GUI_CreateButtonPlateText(&gui->save, SAVE_X, 0, SAVE_W, HEADER_WIDGET_HEIGHT, DEFAULT_DESC, MIXPAGE_SaveTextCB,
                              0xffff, save_press_cb, NULL);
    GUI_CreateRect(&gui->rect, 0, HEADER_WIDGET_HEIGHT, 128, 1, &labelDesc);

    u16 a = LINE_SPACE, h = LINE_HEIGHT;
    guiObject_t *first = NULL;
    int value_line = 3;
    if (is_multipoint()) {
        GUI_CreateLabelBox(&gui->smoothlbl, 0, a, SMOOTH_LBL_W, h, &labelDesc, NULL, NULL, _tr("Smooth"));
        GUI_CreateTextSelectPlate(&gui->smooth, SMOOTH_X, a, SMOOTH_W, h, &centre, NULL, smooth_cb, NULL);
        GUI_CreateLabelBox(&gui->pointlbl, 0, 2 * a, POINT_LBL_W, h, &labelDesc, NULL, NULL, _tr("Point"));
        first = GUI_CreateTextSelectPlate(&gui->point, POINT_X, 2 * a, POINT_W, h, &Display.font[TINY_FONT], NULL,
                                          point_cb, NULL);
    } else if (has_sides()) {
        GUI_CreateLabelBox(&gui->pointlbl, 0, a, WIDE_W, h, &labelDesc, NULL, NULL, _tr("Pos/Neg"));
        first = GUI_CreateTextSelectPlate(&gui->point, 0, 2 * a, WIDE_W, h, &centre, NULL, side_cb, NULL);
    } else {
        value_line = 2;
    }
    GUI_CreateLabelBox(&gui->valuelbl, 0, value_line * a, WIDE_W, h, &labelDesc, NULL, NULL, _tr("Value"));
    GUI_CreateTextSelectPlate(&gui->value, 0, (value_line + 1) * a, WIDE_W, h, &centre, NULL, value_cb, NULL);
    GUI_CreateXYGraph(&gui->graph, GRAPH_X, LINE_HEIGHT, GRAPH_SIZE, GRAPH_SIZE, CHAN_MIN_VALUE, CHAN_MIN_VALUE,
                      CHAN_MAX_VALUE, CHAN_MAX_VALUE, 0, 0, graph_cb, NULL, NULL, NULL);
    // Single-value curves have no point or side selector, so no selection is made here for them.
    if (first)
        GUI_SetSelected(first);
}
