/* D/R & Exp: rate and expo of the aileron, elevator or rudder for each
 * position of its dual-rate switch, with the selected position's curve. */
#include "curves.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/pagemem.h"
#include "pages/128x64x1/standard/standard.h"

// Edits the mixers of one control channel, one mixer per position of that control's dual-rate
// switch. The chosen type selects both channel and switch, and show_positions looks up the mixers
// and rebuilds the list for them. The list's editors write straight into the mixers, and the graph
// evaluates the one that current_pit_mode points to. That index follows the selection, so the
// curve shown belongs to the row being edited.
#define gui (&gui_objs.u.stddrexp)
#define sp (pagemem.u.std_page)

#define LEFT_W 74
#define RATE_W 36
#define EXPO_X 38
#define MAX_POSITIONS 3
#define EXPO_MAX 100
#define GRAPH_THRESHOLD 100 /* an input moved this much redraws the graph */

// In the order that channel() and function() use for drexp_type.
static const char *const type_names[3] = {"AIL", "ELE", "RUD"};

static int channel(void)
{
    switch (sp.drexp_type) {
    case 1: return mapped_std_channels.elev;
    case 2: return mapped_std_channels.rudd;
    default: return mapped_std_channels.aile;
    }
}

// Relies on the three dual-rate switch functions having consecutive values in the order of
// type_names.
static int function(void) { return SWITCHFUNC_DREXP_AIL + sp.drexp_type; }

static const struct Mixer *current(void)
{
    // With an invalid channel mixer_count is 0, so this gives NULL and the graph has nothing to
    // evaluate.
    return sp.current_pit_mode < sp.mixer_count ? sp.mixer[sp.current_pit_mode] : NULL;
}

/* ---- the graph ---- */
static s32 curve_cb(s32 x, void *data)
{
    (void)data;
    const struct Mixer *m = current();
    // Evaluates the mixer and not just its curve, so a changed rate shows in the graph as well as
    // a changed expo.
    return m ? STDMIX_EvalMixerCb(x, m, CHAN_MAX_VALUE, CHAN_MIN_VALUE) : 0;
}

static u8 point_cb(s16 *x, s16 *y, u8 pos, void *data)
{
    (void)data;
    return pos == 0 ? STDMIX_Marker(current(), x, y) : 0;
}

/* ---- the rows: a position's name, then its rate and expo ---- */
static struct Mixer *row_mixer(void *data) { return sp.mixer[(uintptr_t)data % MAX_POSITIONS]; }

static const char *rate_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    struct Mixer *m = row_mixer(data);
    if (!m)
        return "";
    u8 changed;
    // The rate is the mixer's scalar, limited here to 0 and above, so this editor can't reverse
    // the control.
    m->scalar = (s8)GUI_TextSelectHelper(m->scalar, 0, MAX_SCALAR, dir, 1, 5, &changed);
    if (changed)
        GUI_Redraw(&gui->graph);
    static char str[8];
    tfp_snprintf(str, sizeof(str), "%d%%", m->scalar);
    return str;
}

static const char *expo_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    struct Mixer *m = row_mixer(data);
    if (!m)
        return "";
    u8 changed;
    m->curve.points[0] = (s8)GUI_TextSelectHelper(m->curve.points[0], -EXPO_MAX, EXPO_MAX, dir, 1, 5, &changed);
    // Both expo points get the same value, which keeps the two in step. This runs on each call and
    // not just after a change.
    m->curve.points[1] = m->curve.points[0];
    if (changed)
        GUI_Redraw(&gui->graph);
    // An expo of 0 is a straight line and is named so instead of showing "0%".
    if (!m->curve.points[0])
        return _tr("LIN");
    static char str[8];
    tfp_snprintf(str, sizeof(str), "%d%%", m->curve.points[0]);
    return str;
}

static const char *name_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return STDMIX_ModeName((int)(uintptr_t)data);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    // The widget arrays have PAGE_MAX_ROWS slots, indexed by the row on screen; absrow, the switch
    // position, travels as callback data.
    if (relrow >= PAGE_MAX_ROWS)
        return 0;
    void *pos = (void *)(uintptr_t)absrow;
    GUI_CreateLabelBox(&gui->name[relrow], 0, y, LEFT_W, LINE_HEIGHT, DEFAULT_DESC, name_cb, NULL, pos);
    // The editors go on the row's second line, which is why two_lines reports a height of 2.
    y += LINE_SPACE;
    GUI_CreateTextSelectPlate(&gui->rate[relrow], 0, y, RATE_W, LINE_HEIGHT, DEFAULT_DESC, NULL, rate_cb, pos);
    GUI_CreateTextSelectPlate(&gui->expo[relrow], EXPO_X, y, RATE_W, LINE_HEIGHT, DEFAULT_DESC, NULL, expo_cb, pos);
    return 1;
}

static int two_lines(int absrow, void *data)
{
    (void)absrow;
    (void)data;
    return 2;
}

/* The graph follows the position whose values are selected. */
static void selection_cb(guiObject_t *obj)
{
    for (int i = 0; i < PAGE_MAX_ROWS; i++) {
        if (obj == (guiObject_t *)&gui->rate[i] || obj == (guiObject_t *)&gui->expo[i]) {
            // The position comes from the callback data because slot and position differ once the
            // list has scrolled: slot 0 may then show position 1. A row's rate and expo share the
            // position, so reading the rate's is enough.
            u8 pos = (u8)(uintptr_t)gui->rate[i].cb_data;
            if (pos != sp.current_pit_mode) {
                sp.current_pit_mode = pos;
                GUI_Redraw(&gui->graph);
            }
        }
    }
}

/* The rows of the chosen function's channel, or the message that it has
 * lost its shape. */
static void show_positions(void)
{
    guiObject_t *list = (guiObject_t *)&gui->scrollable;
    // On the first call from PAGE_DrExpInit there is no list yet; later calls must drop the
    // previous function's list before creating another.
    if (list->flags & OBJ_USED)
        GUI_RemoveObj(list);
    headerLabel.cb_data = STDMIX_TITLE(PAGEID_DREXP, function());
    GUI_Redraw(&headerLabel);
    // Asks for one more than allowed, so that a fourth mixer makes the channel invalid instead of
    // going unnoticed.
    sp.mixer_count = (u8)STDMIX_GetMixers(sp.mixer, channel(), MAX_POSITIONS + 1);
    sp.current_pit_mode = 0;
    int valid =
        sp.mixer_count > 0 && sp.mixer_count <= MAX_POSITIONS && sp.mixer_count == STDMIX_SwitchPositions(function());
    GUI_SetHidden((guiObject_t *)&gui->graph, !valid);
    GUI_SetHidden((guiObject_t *)&gui->msg, valid);
    if (!valid) {
        // Clears the count so that current() no longer returns a mixer of the rejected channel.
        sp.mixer_count = 0;
        return;
    }
    u16 y = HEADER_HEIGHT + LINE_SPACE;
    /* whole positions only: a row cut at the screen's edge would show a sliver */
    u16 h = (u16)((64 - y) / (2 * LINE_SPACE) * 2 * LINE_SPACE);
    GUI_CreateScrollable(&gui->scrollable, 0, y, LEFT_W + 4, h, LINE_SPACE, sp.mixer_count, row_cb, NULL, two_lines,
                         NULL);
    GUI_Redraw(&gui->graph);
}

static const char *type_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    u8 changed;
    sp.drexp_type = (u8)GUI_TextSelectHelper(sp.drexp_type, 0, 2, dir, 1, 1, &changed);
    // Rebuilds list, title and graph, since channel and switch both depend on the type.
    if (changed)
        show_positions();
    return _tr(type_names[sp.drexp_type]);
}

void PAGE_DrExpInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    // Comes first because function() reads it for the title below.
    sp.drexp_type = 0;
    LabelDesc title = {DEFAULT_DESC->font, LABEL_UNDERLINE, 0xFFFF, 0, 1};
    // Built here and not with PAGE_ShowHeader, since show_positions changes the title through the
    // label's callback data.
    GUI_CreateLabelBox(&headerLabel, 0, 0, 128, HEADER_HEIGHT, &title, STDMIX_TitleString, NULL,
                       STDMIX_TITLE(PAGEID_DREXP, function()));
    GUI_CreateTextSelectPlate(&gui->type, 0, HEADER_HEIGHT, LEFT_W, LINE_HEIGHT, DEFAULT_DESC, NULL, type_cb, NULL);
    GUI_CreateXYGraph(&gui->graph, STD_GRAPH_X, HEADER_HEIGHT + 1, STD_GRAPH_SIZE, STD_GRAPH_SIZE, CHAN_MIN_VALUE,
                      CHAN_MIN_VALUE, CHAN_MAX_VALUE, CHAN_MAX_VALUE, 0, 0, curve_cb, point_cb, NULL, NULL);
    STDMIX_ShowInvalid(&gui->msg, (u16)(HEADER_HEIGHT + 2 * LINE_SPACE));
    // Needs graph and message to exist already, as it hides one of them and shows the other.
    show_positions();
    MIXER_GetCachedInputs(sp.raw, GRAPH_THRESHOLD);
    GUI_SelectionNotify(selection_cb);
    GUI_SetSelected((guiObject_t *)&gui->type);
}

void PAGE_DrExpEvent(void)
{
    // No test for an existing graph is needed: this page creates it even for an invalid channel
    // and merely hides it.
    if (MIXER_GetCachedInputs(sp.raw, GRAPH_THRESHOLD) && !GUI_IsHidden((guiObject_t *)&gui->graph))
        GUI_Redraw(&gui->graph);
}
