/* Throttle curves and pitch curves: a 9-point curve per flight mode (and,
 * for the pitch, the throttle-hold curve), on the function's channel. */
#include "curves.h"
#include "inputs.h"
#include "mixer.h"
#include "mixer_list.h"
#include "pages/128x64x1/pagemem.h"
#include "pages/128x64x1/standard/standard.h"

// Edits the curves of the mixers on the throttle or pitch channel, one mixer per flight-mode
// position and, for the pitch, possibly one more for throttle hold. curves_init looks the mixers
// up into sp and goes on only if their number fits the switch. From then on current() picks the
// mixer for the chosen mode, and the point editors and the graph both work on that mixer's curve.
// Points the user hasn't enabled are recomputed from the enabled ones after a change.
#define gui (&gui_objs.u.stdcurve)
#define sp (pagemem.u.std_page)

#define MODE_X 34
#define MODE_W 60
#define HOLD_X 96
#define HOLD_W 30
#define MAX_MIXERS 4
#define POINT_MAX 100
#define GRAPH_THRESHOLD 100 /* an input moved this much redraws the graph */

/* Bit i - 1: point i (1-7) set by the user; per flight mode and curve kind,
 * kept while the emulator runs. */
static u8 selectable_bitmaps[4 * 2];

// The masks keep the index within the eight entries: pit_mode 2 gives entry 2, or entry 6 when
// curve_mode has its low bit set.
static u8 *bitmap(void) { return &selectable_bitmaps[(sp.pit_mode & 3) + 4 * (sp.curve_mode & 1)]; }

static int positions(void) { return STDMIX_SwitchPositions(SWITCHFUNC_FLYMODE); }

static int channel(void)
{
    return sp.curve_mode == CURVESMODE_THROTTLE ? mapped_std_channels.throttle : mapped_std_channels.pitch;
}

// Returns the first position of the hold switch, or 0 when no switch is assigned, which callers
// take as "no hold possible".
static u8 hold_switch(void)
{
    u8 sw = mapped_std_channels.switches[SWITCHFUNC_HOLD] & SOURCE_MASK;
    return INPUT_NumSwitchPos(sw) ? (u8)INPUT_GetFirstSwitch(sw) : 0;
}

/* The pitch channel's hold mixer: the fourth, or the third when there is no
 * fourth, on the hold switch (inverted or not). */
static int hold_state(void)
{
    if (sp.curve_mode != CURVESMODE_PITCH || sp.mixer_count < 3 || !hold_switch())
        return 0;
    // With a three-position flight-mode switch the hold mixer is the fourth, with a two-position
    // one the third.
    const struct Mixer *m = sp.mixer[sp.mixer_count >= 4 ? 3 : 2];
    return (m->sw & SOURCE_MASK) == hold_switch();
}

// The hold mixer comes right after those of the flight modes, so positions() is its index. The
// result is NULL in hold mode while hold is off, and callers must handle that.
static struct Mixer *current(void)
{
    if (sp.pit_mode == PITTHROMODE_HOLD)
        return sp.pit_hold_state ? sp.mixer[positions()] : NULL;
    return sp.pit_mode < sp.mixer_count ? sp.mixer[sp.pit_mode] : NULL;
}

// The two end points can't be switched off, as the points between need them. The seven others use
// bits 0 to 6: point 3 is bit 2, value 4.
static int point_enabled(int p) { return p == 0 || p == STDCURVE_POINTS - 1 || (*bitmap() & (1 << (p - 1))); }

/* ---- the graph ---- */
static s32 curve_cb(s32 x, void *data)
{
    (void)data;
    const struct Mixer *m = current();
    return m ? CURVE_Evaluate(x, &m->curve) : 0;
}

static u8 point_cb(s16 *x, s16 *y, u8 pos, void *data)
{
    (void)data;
    // There is one marker, so positions after the first report nothing.
    return pos == 0 ? STDMIX_Marker(current(), x, y) : 0;
}

/* ---- the editors ---- */
static void show_editors(void)
{
    // In hold mode with hold off there is no curve to edit: points and graph disappear and the
    // hold selector remains to turn it on.
    int visible = current() != NULL;
    for (int p = 0; p < STDCURVE_POINTS; p++) {
        GUI_SetHidden((guiObject_t *)&gui->vallbl[p], !visible);
        GUI_SetHidden((guiObject_t *)&gui->val[p], !visible);
        GUI_TextSelectEnable(&gui->val[p], point_enabled(p));
        GUI_Redraw(&gui->val[p]);
    }
    GUI_SetHidden((guiObject_t *)&gui->graph, !visible);
    GUI_SetHidden((guiObject_t *)&gui->hold, sp.pit_mode != PITTHROMODE_HOLD);
    GUI_Redraw(&gui->graph);
    GUI_Redraw(&gui->hold);
}

static void point_changed(void)
{
    // One change can shift several computed points, so the whole set is redrawn.
    for (int p = 0; p < STDCURVE_POINTS; p++)
        GUI_Redraw(&gui->val[p]);
    GUI_Redraw(&gui->graph);
}

static const char *point_value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int p = (int)(uintptr_t)data;
    struct Mixer *m = current();
    if (!m)
        return "";
    s8 *points = m->curve.points;
    // A dir of 0 just asks for the text. A point that isn't enabled shows its computed value but
    // can't be edited.
    if (dir && point_enabled(p)) {
        u8 changed;
        points[p] = (s8)GUI_TextSelectHelper(points[p], -POINT_MAX, POINT_MAX, dir, 1, 5, &changed);
        if (changed) {
            /* the editors are the points of a 9-point curve */
            m->curve.type = (m->curve.type & ~(u32)CURVE_TYPE_MASK) | CURVE_9POINT;
            // Must follow the new value, since the points that aren't enabled are derived from it.
            STDMIX_RegeneratePoints(points, *bitmap());
            point_changed();
        }
    }
    // Shared by the nine editors and overwritten by the next call.
    static char str[8];
    tfp_snprintf(str, sizeof(str), "%d", points[p]);
    return str;
}

static void point_press_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    int p = (int)(uintptr_t)data;
    struct Mixer *m = current();
    // The end points stay enabled, and p - 1 below would be no valid bit for point 0.
    if (!m || p < 1 || p >= STDCURVE_POINTS - 1)
        return;
    *bitmap() ^= (u8)(1 << (p - 1));
    GUI_TextSelectEnable(&gui->val[p], point_enabled(p));
    // Enabling a point keeps its present value as the starting value; disabling it gives that
    // value up and computes it anew.
    if (!point_enabled(p)) {
        STDMIX_RegeneratePoints(m->curve.points, *bitmap());
        point_changed();
    }
}

/* ---- mode and hold ---- */
static const char *mode_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    // Hold comes after the last flight mode, for the pitch only. With three positions, going up
    // from 2 leads to hold on the pitch page and stays at 2 on the throttle page; going down from
    // hold leads to 2.
    int last = positions() - 1;
    int mode = sp.pit_mode;
    if (dir > 0 && mode < PITTHROMODE_HOLD) {
        mode = mode < last ? mode + 1 : (sp.curve_mode == CURVESMODE_PITCH ? PITTHROMODE_HOLD : mode);
    } else if (dir < 0 && mode > 0) {
        mode = mode == PITTHROMODE_HOLD ? last : mode - 1;
    }
    if (mode != sp.pit_mode) {
        sp.pit_mode = (u8)mode;
        show_editors();
    }
    return STDMIX_ModeName(sp.pit_mode);
}

/* One more than the channel may hold, so that a mixer too many shows. */
static void find_mixers(void) { sp.mixer_count = (u8)STDMIX_GetMixers(sp.mixer, channel(), MAX_MIXERS + 1); }

static const char *hold_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    // Up asks for on, down for off, and 0 keeps the state, so a plain redraw changes no mixers.
    int want = dir > 0 ? 1 : dir < 0 ? 0 : sp.pit_hold_state;
    if (want != sp.pit_hold_state && hold_switch()) {
        /* the pitch mixers again, with or without the hold mixer last */
        struct Mixer mixers[MAX_MIXERS];
        int n = positions();
        for (int i = 0; i < n; i++)
            mixers[i] = *sp.mixer[i];
        if (want) {
            // Hold starts with the first flight mode's curve. Turning hold off leaves that mixer
            // out of the new set, so its curve is lost and the next "on" starts from the copy
            // again.
            mixers[n] = mixers[0];
            // The first position inverted: the mixer applies when the hold switch is anywhere
            // else.
            mixers[n].sw = hold_switch() | SOURCE_INVERTED;
            n++;
        }
        // The stored pointers and the hold state are refreshed only after success; if the mixers
        // are refused, the page keeps its old state and text.
        if (MIXER_SetMixers(mixers, (unsigned)n)) {
            find_mixers();
            sp.pit_hold_state = (u8)hold_state();
            show_editors();
        }
    }
    return sp.pit_hold_state ? _tr("On") : _tr("Off");
}

static void curves_init(int mode)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    // Set before find_mixers, which picks the channel by it; hold_state in turn needs the mixers
    // found.
    sp.curve_mode = (u8)mode;
    sp.pit_mode = PITTHROMODE_NORMAL;
    find_mixers();
    sp.pit_hold_state = (u8)hold_state();
    int n = positions();
    // Three positions with hold need exactly four mixers. Any other number means the channel was
    // built differently, and its mixers aren't offered for editing here.
    if (n <= 0 || n + sp.pit_hold_state > MAX_MIXERS || sp.mixer_count != n + sp.pit_hold_state) {
        PAGE_ShowHeader(PAGE_GetName(mode == CURVESMODE_THROTTLE ? PAGEID_THROCURVES : PAGEID_PITCURVES));
        STDMIX_ShowInvalid(&gui->msg, (u16)(HEADER_HEIGHT + 2 * LINE_SPACE));
        return;
    }
    PAGE_ShowHeader(_tr("Mode"));
    GUI_CreateTextSelectPlate(&gui->mode, MODE_X, 0, MODE_W, HEADER_WIDGET_HEIGHT, DEFAULT_DESC, NULL, mode_cb, NULL);
    GUI_CreateTextSelectPlate(&gui->hold, HOLD_X, 0, HOLD_W, HEADER_WIDGET_HEIGHT, DEFAULT_DESC, NULL, hold_cb, NULL);
    STANDARD_DrawCurvePoints(gui->vallbl, gui->val, *bitmap(), point_press_cb, point_value_cb);
    GUI_CreateXYGraph(&gui->graph, STD_GRAPH_X, HEADER_HEIGHT + 1, STD_GRAPH_SIZE, STD_GRAPH_SIZE, CHAN_MIN_VALUE,
                      CHAN_MIN_VALUE, CHAN_MAX_VALUE, CHAN_MAX_VALUE, 0, 0, curve_cb, point_cb, NULL, NULL);
    show_editors();
    // Takes the present inputs as the baseline for the event handler's comparison.
    MIXER_GetCachedInputs(sp.raw, GRAPH_THRESHOLD);
    GUI_SetSelected((guiObject_t *)&gui->mode);
}

void PAGE_ThroCurvesInit(int page)
{
    (void)page;
    curves_init(CURVESMODE_THROTTLE);
}

void PAGE_PitCurvesInit(int page)
{
    (void)page;
    curves_init(CURVESMODE_PITCH);
}

// Forgets which points were enabled, for both curve kinds and all modes; the curves themselves are
// untouched.
void PAGE_CurvesReset(void) { memset(selectable_bitmaps, 0, sizeof(selectable_bitmaps)); }

void PAGE_CurvesEvent(void)
{
    // The inputs are compared first, so the baseline keeps up even while the graph is hidden. The
    // OBJ_USED test covers the page with the invalid message, where no graph was created.
    if (MIXER_GetCachedInputs(sp.raw, GRAPH_THRESHOLD) && (gui->graph.header.flags & OBJ_USED) &&
        !GUI_IsHidden((guiObject_t *)&gui->graph))
        GUI_Redraw(&gui->graph);
}
