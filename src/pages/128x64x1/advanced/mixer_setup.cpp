/* The mixer editor of one channel: a title row with the template selector,
 * then the view of the template (Simple, Expo&DR or Complex) beside a live
 * graph. It edits working copies in page memory; only a save stores them. */
#include "curves.h"
#include "inputs.h"
#include "mixer.h"
#include "mixer_list.h"
#include "music.h"
#include "pages/128x64x1/advanced/mixer_page.h"
#include "trims.h"

#define mp (pagemem.u.mixer_page)
#define gui (&gui_objs.u.advmixcfg)

#define TITLE_W 40
#define TMPL_X 40
#define TMPL_W 50
#define SAVE_X 90
#define SAVE_W 38
#define BAR_X 70
#define BAR_Y 15
#define BAR_W 5
#define BAR_H 48
// The limit is what an offset of 125 gives on its own, 125 * 100.
#define GRAPH_MAX_Y 12500

// These values are row numbers and also index simple_labels and simple_kinds, so a new row has to
// be added to all three at the same place.
enum { SIMPLE_SRC = 0, SIMPLE_CURVE, SIMPLE_SCALE, SIMPLE_OFFSET, SIMPLE_LAST };
// Each rate owns three rows in a row. expo_row_cb and expo_selection_cb find the rate by dividing
// by 3, so this grouping must stay.
enum {
    EXPO_SRC = 0,
    EXPO_HIGH_CURVE,
    EXPO_HIGH_SCALE,
    EXPO_SW1,
    EXPO_MID_CURVE,
    EXPO_MID_SCALE,
    EXPO_SW2,
    EXPO_LOW_CURVE,
    EXPO_LOW_SCALE,
    EXPO_LAST,
};
// The order must match complex_labels and complex_kinds, which complex_row_cb indexes by row.
enum {
    COMPLEX_MIXERS = 0,
    COMPLEX_PAGE,
    COMPLEX_SWITCH,
    COMPLEX_MUX,
    COMPLEX_SRC,
    COMPLEX_CURVE,
    COMPLEX_SCALE,
    COMPLEX_OFFSET,
    COMPLEX_TRIM,
    COMPLEX_LAST,
};

/* What the value slot of a row edits. */
enum RowKind { ROW_SRC, ROW_CURVE, ROW_SCALE, ROW_OFFSET, ROW_SWITCH, ROW_MUX, ROW_NUMMIX, ROW_PAGE, ROW_TRIM };

static const char *const simple_labels[SIMPLE_LAST] = {"Src", "Curve", "Scale", "Offset"};
static const u8 simple_kinds[SIMPLE_LAST] = {ROW_SRC, ROW_CURVE, ROW_SCALE, ROW_OFFSET};
static const char *const complex_labels[COMPLEX_LAST] = {"Mixers", "Page",  "Switch", "Mux", "Src",
                                                         "Curve",  "Scale", "Offset", ""};
static const u8 complex_kinds[COMPLEX_LAST] = {ROW_NUMMIX, ROW_PAGE,  ROW_SWITCH, ROW_MUX, ROW_SRC,
                                               ROW_CURVE,  ROW_SCALE, ROW_OFFSET, ROW_TRIM};
// Indexed by the mux value itself, so the order has to follow the MUX_ constants.
static const char *const mux_names[MUX_LAST] = {"replace", "mult", "add", "max", "min", "delay"};

/* The curve editor leaves on the press of EXIT: its release is not ours. */
static u8 ignore_exit_release;

// Most value callbacks here format into this one buffer, so a returned text lasts only until the
// next of them runs.
static char text[32];

static int is_mixer_view(void)
{
    return mp.cur_template == MIXERTEMPLATE_SIMPLE || mp.cur_template == MIXERTEMPLATE_EXPO_DR ||
           mp.cur_template == MIXERTEMPLATE_COMPLEX;
}

// Only the mux bits change; the trim flag in the same field stays.
static void set_mux(struct Mixer *m, unsigned mux) { m->flags = (m->flags & ~MIXER_MUX_MASK) | mux; }
static unsigned curve_type(const struct Mixer *m) { return m->curve.type & CURVE_TYPE_MASK; }
// Valid only while cur_mixer points into mp.mixer, which MIXPAGE_ChangeTemplate sees to before a
// view is built.
static int cur_index(void) { return (int)(mp.cur_mixer - mp.mixer); }
/* Expo&DR rate 1 (mid) or 2 (low): its switch is set / it uses the high-rate curve. */
static int rate_on(int rate) { return mp.mixer[rate].sw != 0; }
// With link_curves at 0xfd, rate 1 reads bit 0 and is linked, while rate 2 reads bit 1 and is not.
static int rate_linked(int rate) { return (mp.link_curves >> (rate - 1)) & 1; }

// Works in place on the working copies and sets num_mixers, which the saving, the bar and the page
// selector rely on. Changing a mixer without calling this leaves linked curves and the copied
// source of the rates out of date.
void MIXPAGE_SyncMixers(void)
{
    struct Mixer *first = &mp.mixer[0];
    switch (mp.cur_template) {
    case MIXERTEMPLATE_SIMPLE:
        first->sw = 0;
        set_mux(first, MUX_REPLACE);
        mp.num_mixers = 1;
        break;
    case MIXERTEMPLATE_EXPO_DR:
        mp.num_mixers = 1;
        for (int rate = 1; rate <= 2; rate++) {
            struct Mixer *m = &mp.mixer[rate];
            // The copy is made even for a rate that is switched off, so that a linked rate already
            // has the right curve when its switch is set.
            if (rate_linked(rate))
                m->curve = first->curve;
            // A rate without a switch is marked empty by taking its source away; the next sync
            // after a switch is set brings the source back from the high rate.
            if (!rate_on(rate)) {
                m->src = 0;
                continue;
            }
            mp.num_mixers++;
            m->src = first->src;
            m->dest = first->dest;
            set_mux(m, MUX_REPLACE);
            m->offset = 0;
            // The trim flag follows the high rate because this view has no trim row of its own.
            m->flags = (m->flags & ~MIXER_USE_TRIM) | (first->flags & MIXER_USE_TRIM);
        }
        set_mux(first, MUX_REPLACE);
        first->offset = 0;
        // The high rate is the base that holds without a switch, so a switch left over from
        // another template is dropped.
        first->sw = 0;
        break;
    // The complex count has its own field, so it survives a visit to a template that sets
    // num_mixers to something else.
    case MIXERTEMPLATE_COMPLEX: mp.num_mixers = mp.num_complex_mixers; break;
    default: mp.num_mixers = 0; break;
    }
}

/* ---------------- saving ---------------- */

/* The mixers a save stores: the first num_mixers, except that an Expo&DR
 * rate is stored whenever its switch is set (with only Switch2 set, the low
 * rate sits in the third slot while the count is 2). */
static unsigned mixers_to_store(const struct mixer_page *m, struct Mixer *out)
{
    unsigned n = 0;
    if (m->cur_template == MIXERTEMPLATE_EXPO_DR) {
        out[n++] = m->mixer[0];
        // The result is packed: with only Switch2 set, the high rate goes to out[0], the low rate
        // from the third slot to out[1], and 2 is returned.
        for (int rate = 1; rate <= 2; rate++)
            if (m->mixer[rate].sw && (m->mixer[rate].src & SOURCE_MASK))
                out[n++] = m->mixer[rate];
        return n;
    }
    for (unsigned i = 0; i < m->num_mixers && i < MIXPAGE_NUM_MIXERS; i++)
        out[n++] = m->mixer[i];
    return n;
}

/* Template and mixers into the model; when the mixers do not fit nothing
 * changes (the template goes back too) and a warning says so. */
static int store_setup(const struct mixer_page *m)
{
    struct Mixer mixers[MIXPAGE_NUM_MIXERS];
    unsigned n = mixers_to_store(m, mixers);
    unsigned ch = m->channel;
    if (ch >= MIXED_CHANNEL_COUNT)
        return 0;
    // Every stored mixer is forced onto the edited channel, whatever destination its working copy
    // carries.
    for (unsigned i = 0; i < n; i++)
        mixers[i].dest = ch;
    // The template is written before the mixers, so the old one is kept for putting it back when
    // they do not fit.
    u8 old = MIXER_GetTemplate(ch);
    MIXER_SetTemplate(ch, m->cur_template);
    if (!MIXER_SetMixers(mixers, n)) {
        MIXER_SetTemplate(ch, old);
        PAGE_ShowWarning(NULL, _tr("Not enough free\nmixers: nothing\nwas saved."));
        return 0;
    }
    return 1;
}

// Saves without leaving the page. The sound is played only after a successful store; on 0 the
// model is as it was.
int PAGE_SaveMixerSetup(const struct mixer_page *m)
{
    BUTTON_InterruptLongPress();
    if (!store_setup(m))
        return 0;
    MUSIC_Play(MUSIC_SAVING);
    return 1;
}

/* ---------------- graphs ---------------- */

static s32 mixer_response(const struct Mixer *m, s32 x)
{
    // An inverted source is handled by mirroring the input, so the graph's axis still shows the
    // uninverted source.
    s32 y = CURVE_Evaluate((m->src & SOURCE_INVERTED) ? -x : x, &m->curve);
    // The scale is in percent and the offset in steps of 100. If the curve gives 5000, a scale of
    // 50 and an offset of 10 make 2500 + 1000 = 3500. Switch and mux play no part in this.
    y = y * m->scalar / 100 + m->offset * 100;
    if (y > GRAPH_MAX_Y)
        return GRAPH_MAX_Y;
    if (y < -GRAPH_MAX_Y)
        return -GRAPH_MAX_Y;
    return y;
}

static s32 graph_cb(s32 xval, void *data)
{
    (void)data;
    // The graph shows one mixer alone, the current one; the combined result is the bar's work.
    return mixer_response(mp.cur_mixer, xval);
}

/* The sources as graphed: the inputs as last cached, the rest live. */
static s32 source_now(unsigned src)
{
    // Source 0 means none, and a number past the last source would read outside the arrays.
    if (src == 0 || src > NUM_SOURCES)
        return 0;
    // Using the cached inputs keeps the point and the bar on the same values that
    // PAGE_MixTemplateEvent last fetched.
    return src <= INPUT_COUNT ? mp.raw[src] : MIXER_GetInputs()[src];
}

static u8 point_cb(s16 *x, s16 *y, u8 pos, void *data)
{
    (void)data;
    // The inversion bit is removed to get an array index; mixer_response applies the inversion
    // itself.
    unsigned src = mp.cur_mixer->src & SOURCE_MASK;
    // There is a single point, so every position after 0 ends the list, and without a source there
    // is none at all.
    if (pos != 0 || src == 0)
        return 0;
    s32 v = source_now(src);
    // The value is held within the graph's horizontal range, so an excessive input leaves the
    // point at the edge.
    if (v > CHAN_MAX_VALUE)
        v = CHAN_MAX_VALUE;
    if (v < CHAN_MIN_VALUE)
        v = CHAN_MIN_VALUE;
    *x = (s16)v;
    *y = (s16)mixer_response(mp.cur_mixer, v);
    return 1;
}

/* The channel's output with the working mixers in place of the model's. */
static s32 bar_cb(void *data)
{
    (void)data;
    // The calculation runs on a local copy, so trying out unsaved mixers does not disturb the live
    // values.
    s32 r[NUM_SOURCES + 1];
    volatile s32 *live = MIXER_GetInputs();
    for (int i = 0; i <= NUM_SOURCES; i++)
        r[i] = (i >= 1 && i <= INPUT_COUNT) ? mp.raw[i] : live[i];
    // The channel values from before any mixer has run are kept apart, because r changes as the
    // mixers are applied.
    s32 orig[MIXED_CHANNEL_COUNT];
    for (int ch = 0; ch < MIXED_CHANNEL_COUNT; ch++)
        orig[ch] = r[SRC_CH1 + ch];
    for (int k = 0; k < MIXER_COUNT; k++) {
        const struct Mixer *m = &Model.mixers[k];
        // The first empty slot ends the scan, so this counts on the model's mixers being stored
        // without gaps.
        if ((m->src & SOURCE_MASK) == 0)
            break;
        // The edited channel's stored mixers are skipped, since the working ones take their place
        // below. They run last, so they see the other channels already computed.
        if (m->dest != mp.channel && m->dest < MIXED_CHANNEL_COUNT)
            MIXER_ApplyMixer(m, r, &orig[m->dest]);
    }
    for (int i = 0; i < mp.num_mixers && i < MIXPAGE_NUM_MIXERS; i++)
        MIXER_ApplyMixer(&mp.mixer[i], r, &orig[mp.channel]);
    s32 v = MIXER_ApplyLimits(mp.channel, mp.limit, r, NULL, APPLY_ALL);
    // The bar is created with exactly this range, so the value is cut to it.
    if (v > CHAN_MAX_VALUE)
        return CHAN_MAX_VALUE;
    if (v < CHAN_MIN_VALUE)
        return CHAN_MIN_VALUE;
    return v;
}

void MIXPAGE_RedrawGraphs(void)
{
    if (!is_mixer_view())
        return;
    // The graph and the bar are redrawn only when they exist, as this can be called while the view
    // is not built.
    if (gui->graph.header.flags & OBJ_USED)
        GUI_Redraw(&gui->graph);
    if (mp.cur_template == MIXERTEMPLATE_COMPLEX && (gui->bar.header.flags & OBJ_USED))
        GUI_Redraw(&gui->bar);
}

/* ---------------- row widgets ---------------- */

static guiScrollable_t *scroll(void) { return &gui->scrollable; }

/* Widget of absolute row, column 0 (the label slot) or 1 (the value slot),
 * when the row is built. */
static guiObject_t *row_widget(int row, int col) { return GUI_GetScrollableObj(scroll(), row, col); }

static void redraw_row(int row)
{
    for (int col = 0; col < 2; col++) {
        guiObject_t *obj = row_widget(row, col);
        // A row that is scrolled out of sight has no widget, so there is nothing to redraw.
        if (obj)
            GUI_Redraw(obj);
    }
}

/* The absolute row of a widget of the view, or -1. */
static int row_of(guiObject_t *obj)
{
    // Title row widgets and the graph do not belong to the scrollable and end here with -1.
    if (!obj || !GUI_ScrollableHolds(scroll(), obj))
        return -1;
    for (int i = 0; i < PAGE_MAX_ROWS; i++)
        if (obj == (guiObject_t *)&gui->label[i] || obj == (guiObject_t *)&gui->value[i] ||
            obj == (guiObject_t *)&gui->rule[i])
            return GUI_ScrollableCurrentRow(scroll()) + i;
    return -1;
}

/* The source selector's state: a fixed curve ignores its source. In the
 * Expo&DR view it stays on while any active rate shapes its source. */
static int source_used(void)
{
    if (mp.cur_template == MIXERTEMPLATE_EXPO_DR) {
        // The high rate needs no switch to be active, so its curve alone can keep the selector on.
        if (curve_type(&mp.mixer[0]) != CURVE_FIXED)
            return 1;
        for (int rate = 1; rate <= 2; rate++)
            if (rate_on(rate) && curve_type(&mp.mixer[rate]) != CURVE_FIXED)
                return 1;
        return 0;
    }
    return curve_type(mp.cur_template == MIXERTEMPLATE_COMPLEX ? mp.cur_mixer : &mp.mixer[0]) != CURVE_FIXED;
}

static int source_row(void)
{
    switch (mp.cur_template) {
    case MIXERTEMPLATE_SIMPLE: return SIMPLE_SRC;
    case MIXERTEMPLATE_EXPO_DR: return EXPO_SRC;
    case MIXERTEMPLATE_COMPLEX: return COMPLEX_SRC;
    default: return -1;
    }
}

static void apply_source_state(guiObject_t *obj)
{
    guiTextSelect_t *sel = (guiTextSelect_t *)obj;
    // The mixer comes from the selector's own callback data, so the source row must be created
    // with its mixer as that data, as create_value does.
    const struct Mixer *m = (const struct Mixer *)sel->cb_data;
    int on = source_used();
    GUI_TextSelectEnable(sel, on);
    // A press inverts the source, which makes sense only when one is chosen and used.
    GUI_TextSelectEnablePress(sel, on && (m->src & SOURCE_MASK));
    GUI_Redraw(sel);
}

static void update_source_selector(void)
{
    int row = source_row();
    guiObject_t *obj = row >= 0 ? row_widget(row, 1) : NULL;
    if (obj)
        apply_source_state(obj);
}

/* Trims apply to the current mixer's source: the toggle shows only for a
 * source that has one. */
static void update_trim_button(void)
{
    if (mp.cur_template != MIXERTEMPLATE_COMPLEX)
        return;
    guiObject_t *obj = row_widget(COMPLEX_TRIM, 1);
    // The row may be scrolled away; complex_row_cb then settles the visibility when it builds the
    // row again.
    if (obj)
        GUI_SetHidden(obj, !MIXER_SourceHasTrim(mp.cur_mixer->src & SOURCE_MASK));
}

/* Expo&DR rate widgets: enabled while the rate's switch is set; the curve
 * only while not linked; the link button is outlined while it can unlink or
 * link a rate that is switched, and shows no outline while linked. Each
 * widget may be missing (its row not built). */
static void apply_rate_state(int rate, guiObject_t *link, guiObject_t *curve, guiObject_t *scale)
{
    int on = rate_on(rate), linked = rate_linked(rate);
    if (link)
        GUI_ButtonEnable(link, on && !linked);
    if (curve) {
        guiTextSelect_t *sel = (guiTextSelect_t *)curve;
        GUI_TextSelectEnable(sel, on && !linked);
        // Curve types up to CURVE_FIXED have no press action, the same rule that curve_editable
        // applies.
        GUI_TextSelectEnablePress(sel, on && !linked && curve_type(&mp.mixer[rate]) > CURVE_FIXED);
        GUI_Redraw(sel);
    }
    if (scale)
        GUI_TextSelectEnable((guiTextSelect_t *)scale, on);
}

static void update_rate_widgets(int rate)
{
    // The switch row is the base: for rate 2 that is row 6, with the link button and curve in row
    // 7 and the scale in row 8.
    int base = rate == 1 ? EXPO_SW1 : EXPO_SW2;
    apply_rate_state(rate, row_widget(base + 1, 0), row_widget(base + 1, 1), row_widget(base + 2, 1));
}

// The sync comes first, so that the graphs are drawn from mixers that already agree with the
// template.
static void changed(void)
{
    MIXPAGE_SyncMixers();
    MIXPAGE_RedrawGraphs();
}

/* ---------------- value callbacks ---------------- */

static const char *src_name(const struct Mixer *m)
{
    INPUT_SourceName(text, m->src);
    return text;
}

static void source_changed(guiObject_t *obj)
{
    changed();
    update_source_selector();
    update_trim_button();
    GUI_Redraw(obj);
}

static const char *src_cb(guiObject_t *obj, int dir, void *data)
{
    struct Mixer *m = (struct Mixer *)data;
    // A disabled selector shows "None" although the mixer keeps its source, which reappears once a
    // curve uses it again.
    if (!GUI_IsTextSelectEnabled(obj))
        return _tr("None");
    if (dir) {
        u8 moved = 0;
        m->src = (u8)INPUT_SelectSource(m->src, dir, &moved);
        // The model of the view is refreshed only when the value really moved, not on every call
        // made just to get the text.
        if (moved)
            source_changed(obj);
    }
    return src_name(m);
}

static const char *src_input_cb(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    struct Mixer *m = (struct Mixer *)data;
    if (!GUI_IsTextSelectEnabled(obj))
        return _tr("None");
    u8 moved = 0;
    m->src = (u8)INPUT_SelectInput(m->src, (unsigned)src, &moved);
    if (moved)
        source_changed(obj);
    return src_name(m);
}

static void src_press_cb(guiObject_t *obj, void *data)
{
    struct Mixer *m = (struct Mixer *)data;
    // Without a source there is nothing to invert, and flipping the bit would make src nonzero
    // while it still names no source.
    if (!(m->src & SOURCE_MASK))
        return;
    m->src ^= SOURCE_INVERTED;
    source_changed(obj);
}

static int rate_of(const struct Mixer *m)
{
    if (mp.cur_template != MIXERTEMPLATE_EXPO_DR)
        return 0;
    // The high rate also gives 0, so callers can use the result as a test for a rate that has a
    // switch and a link.
    return m == &mp.mixer[1] ? 1 : m == &mp.mixer[2] ? 2 : 0;
}

static void switch_changed(guiObject_t *obj, struct Mixer *m, int was_on)
{
    changed();
    int rate = rate_of(m);
    // Going from one switch to another leaves the rate on, so its widgets need an update only when
    // it turns on or off.
    if (rate && was_on != (m->sw != 0)) {
        update_rate_widgets(rate);
        update_source_selector();
    }
    GUI_TextSelectEnablePress((guiTextSelect_t *)obj, m->sw != 0);
    GUI_Redraw(obj);
}

static const char *sw_name(const struct Mixer *m)
{
    INPUT_SourceName(text, m->sw);
    return text;
}

static const char *switch_cb(guiObject_t *obj, int dir, void *data)
{
    struct Mixer *m = (struct Mixer *)data;
    if (dir) {
        u8 moved = 0;
        // The old state has to be read before the selection overwrites sw, or the change from off
        // to on could not be seen.
        int was_on = m->sw != 0;
        m->sw = (u8)INPUT_SelectSource(m->sw, dir, &moved);
        if (moved)
            switch_changed(obj, m, was_on);
    }
    return sw_name(m);
}

static const char *switch_input_cb(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    struct Mixer *m = (struct Mixer *)data;
    u8 moved = 0;
    // Taken before sw is replaced, as in switch_cb.
    int was_on = m->sw != 0;
    m->sw = (u8)INPUT_SelectInput(m->sw, (unsigned)src, &moved);
    if (moved)
        switch_changed(obj, m, was_on);
    return sw_name(m);
}

static void switch_press_cb(guiObject_t *obj, void *data)
{
    struct Mixer *m = (struct Mixer *)data;
    if (!(m->sw & SOURCE_MASK))
        return;
    m->sw ^= SOURCE_INVERTED;
    // Inverting never clears the switch, so it was on before and is on after; passing 1 skips the
    // update of the rate widgets.
    switch_changed(obj, m, 1);
}

/* The selected widget's place, kept while a sub-page is shown. */
static void remember_view_position(void)
{
    guiObject_t *obj = GUI_GetSelected();
    if (obj && GUI_ScrollableHolds(scroll(), obj)) {
        // The position is stored as an offset and not as a pointer, since the widgets are rebuilt
        // before PAGE_MixTemplateInit restores the selection.
        mp.view_pos = (u16)GUI_ScrollableGetObjRowOffset(scroll(), obj);
        mp.restore_view = 1;
    }
}

static int curve_editable(const struct Mixer *m)
{
    // A linked rate cannot be edited on its own, because the next sync would overwrite its curve
    // with the high rate's.
    int rate = rate_of(m);
    return curve_type(m) > CURVE_FIXED && !(rate && rate_linked(rate));
}

static const char *curve_cb(guiObject_t *obj, int dir, void *data)
{
    struct Mixer *m = (struct Mixer *)data;
    int rate = rate_of(m);
    // A rate that is merely switched off, without being linked, goes on showing its curve name.
    if (!GUI_IsTextSelectEnabled(obj) && rate && rate_linked(rate))
        return _tr("Linked");
    if (dir && GUI_IsTextSelectEnabled(obj)) {
        u8 moved = 0;
        unsigned type = (unsigned)GUI_TextSelectHelper(curve_type(m), 0, CURVE_LAST - 1, (s8)dir, 1, 1, &moved);
        if (moved) {
            // The smoothing flag shares the field with the type and is carried over to the new
            // type.
            m->curve.type = (m->curve.type & CURVE_SMOOTH) | type;
            changed();
            // Moving to or from a fixed curve decides whether the source is used at all.
            update_source_selector();
            GUI_TextSelectEnablePress((guiTextSelect_t *)obj, curve_editable(m));
        }
    }
    return CURVE_GetName(text, &m->curve);
}

static void curve_press_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    struct Mixer *m = (struct Mixer *)data;
    // The condition is tested again here, so the editor cannot open for a linked rate or a curve
    // without points to edit.
    if (!curve_editable(m))
        return;
    // Makes the pressed row's mixer the current one; in the Simple and Expo&DR views the rows are
    // not tied to cur_mixer.
    mp.cur_mixer = m;
    remember_view_position();
    // This points at the working mixer's curve, not at the model's, so a changed curve reaches the
    // model only with a save.
    mp.edit.curveptr = &m->curve;
    PAGE_PushByID(PAGEID_EDITCURVE, 0);
}

/* Scale and offset: -125..125 %, 1 a press, 5 held; a disabled one only shows it. */
static const char *percent_cb(guiObject_t *obj, int dir, s8 *value)
{
    // With dir 0 the call only asks for the text, and the value stays untouched.
    if (dir && GUI_IsTextSelectEnabled(obj)) {
        u8 moved = 0;
        *value = (s8)GUI_TextSelectHelper(*value, -125, 125, (s8)dir, 1, 5, &moved);
        if (moved)
            changed();
    }
    tfp_snprintf(text, sizeof(text), "%d", *value);
    return text;
}

static const char *scale_cb(guiObject_t *obj, int dir, void *data)
{
    return percent_cb(obj, dir, &((struct Mixer *)data)->scalar);
}

static const char *offset_cb(guiObject_t *obj, int dir, void *data)
{
    return percent_cb(obj, dir, &((struct Mixer *)data)->offset);
}

static const char *mux_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    struct Mixer *m = (struct Mixer *)data;
    unsigned mux = m->flags & MIXER_MUX_MASK;
    if (mux >= MUX_LAST)
        mux = MUX_REPLACE; /* the mixer treats unknown types as replace */
    if (dir) {
        u8 moved = 0;
        unsigned v = (unsigned)GUI_TextSelectHelper(mux, MUX_REPLACE, MUX_DELAY, (s8)dir, 1, 1, &moved);
        // The second test catches an unknown stored type: it is shown as replace, so choosing
        // replace does not count as moved, yet the flags still have to be corrected.
        if (moved || v != (m->flags & MIXER_MUX_MASK)) {
            set_mux(m, v);
            changed();
        }
        mux = v;
    }
    return _tr(mux_names[mux]);
}

static void redraw_complex_counts(void)
{
    redraw_row(COMPLEX_MIXERS);
    redraw_row(COMPLEX_PAGE);
}

static const char *nummix_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    if (dir) {
        u8 moved = 0;
        int old = mp.num_complex_mixers;
        // The lower limit keeps the current mixer in use: while page 3 is shown, the count cannot
        // go below 3. Mixers cut off here keep their contents, so raising the count again brings
        // them back.
        int n = GUI_TextSelectHelper(old, cur_index() + 1, MIXPAGE_NUM_MIXERS, (s8)dir, 1, 1, &moved);
        if (moved) {
            /* a new mixer gets a source, so that it is not empty */
            for (int i = old; i < n; i++)
                if (!(mp.mixer[i].src & SOURCE_MASK))
                    mp.mixer[i].src = 1;
            mp.num_complex_mixers = (u8)n;
            // The sync copies the new count to num_mixers, which limits the page selector, before
            // both rows are redrawn.
            changed();
            redraw_complex_counts();
        }
    }
    tfp_snprintf(text, sizeof(text), "%d", mp.num_complex_mixers);
    return text;
}

static const char *page_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    if (dir) {
        u8 moved = 0;
        // Without any mixer the range shrinks to page 0 instead of reaching -1.
        int last = mp.num_mixers ? mp.num_mixers - 1 : 0;
        int idx = GUI_TextSelectHelper(cur_index(), 0, last, (s8)dir, 1, 1, &moved);
        if (moved) {
            /* the rows show the new mixer; the selection stays where it was */
            u16 pos = (u16)GUI_ScrollableGetObjRowOffset(scroll(), obj);
            mp.cur_mixer = &mp.mixer[idx];
            // This removes and rebuilds the rows, including the widget this callback was called
            // for. The position is therefore taken beforehand, and an empty text is returned
            // instead of using obj any further.
            MIXPAGE_ChangeTemplate(0);
            GUI_SetSelected(GUI_ShowScrollableRowOffset(scroll(), pos));
            return "";
        }
    }
    tfp_snprintf(text, sizeof(text), "%d", cur_index() + 1);
    return text;
}

static const char *reorder_name_cb(u8 idx)
{
    if (idx == 0)
        return "";
    if (idx == REORDER_NEW_ENTRY)
        return _tr("New");
    tfp_snprintf(text, sizeof(text), "%s %d", _tr("Mixer"), idx);
    return text;
}

/* The reorder page's new order: entry j holds the old mixer number, or a new one. */
static void reorder_mixers_cb(u8 *list)
{
    // The new order is built aside, because an old mixer may be needed after its slot has been
    // given to another one.
    struct Mixer tmp[MIXPAGE_NUM_MIXERS];
    int cur = cur_index(), newcur = -1, n = 0;
    for (int j = 0; j < MIXPAGE_NUM_MIXERS && list[j]; j++) {
        u8 v = list[j];
        // A number beyond the editor's mixers is treated like a new entry, so it never indexes
        // mp.mixer.
        if (v == REORDER_NEW_ENTRY || v > MIXPAGE_NUM_MIXERS) {
            memset(&tmp[n], 0, sizeof(tmp[n]));
            MIXER_InitMixer(&tmp[n], mp.channel);
            tmp[n].src = 1;
        } else {
            tmp[n] = mp.mixer[v - 1];
            // The current mixer is followed to its new place, the first one if it was duplicated.
            // With mixer 2 current and the order 2, 1, 3, the new index is 0.
            if (v - 1 == cur && newcur < 0)
                newcur = n;
        }
        n++;
    }
    // An order without entries is ignored, since the editor needs at least one mixer to show.
    if (n == 0)
        return;
    memcpy(mp.mixer, tmp, sizeof(struct Mixer) * n);
    // The slots behind the new order are emptied, or old mixers would return when the count is
    // raised.
    for (int i = n; i < MIXPAGE_NUM_MIXERS; i++) {
        memset(&mp.mixer[i], 0, sizeof(mp.mixer[i]));
        MIXER_InitMixer(&mp.mixer[i], mp.channel);
        mp.mixer[i].src = 0;
    }
    mp.num_complex_mixers = (u8)n;
    // If the current mixer was removed, the last remaining one becomes current.
    mp.cur_mixer = &mp.mixer[newcur >= 0 ? newcur : n - 1];
    MIXPAGE_SyncMixers();
}

static void page_press_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    // Done before the reorder list replaces the page, while the selected widget still exists.
    remember_view_position();
    PAGE_ShowReorderList(mp.list, mp.num_mixers, (u8)cur_index(), MIXPAGE_NUM_MIXERS, reorder_name_cb,
                         reorder_mixers_cb);
}

static const char *trim_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // Reads cur_mixer at drawing time, so the button needs only a redraw after the flag changes.
    return (mp.cur_mixer->flags & MIXER_USE_TRIM) ? _tr("Trim") : _tr("No Trim");
}

static void trim_press_cb(guiObject_t *obj, const void *data)
{
    (void)data;
    mp.cur_mixer->flags ^= MIXER_USE_TRIM;
    changed();
    GUI_Redraw(obj);
}

/* Mid-Rate / Low-Rate: linking makes the rate use the high-rate curve. */
static const char *link_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return (uintptr_t)data == 1 ? _tr("Mid-Rate") : _tr("Low-Rate");
}

static void link_press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    int rate = (int)(uintptr_t)data;
    // A rate without a switch is inactive, so its link cannot be changed.
    if (!rate_on(rate))
        return;
    // Rate 2 toggles bit 1, taking 0xff to 0xfd.
    mp.link_curves ^= (u8)(1 << (rate - 1));
    // When linking, the sync overwrites the rate's own curve; unlinking later therefore starts
    // from a copy of the high-rate curve.
    changed();
    update_rate_widgets(rate);
    update_source_selector();
}

static const char *scale_label_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    // The suffix tells the rates apart: the mid rate shows "Scale1", the low rate "Scale2" and the
    // high rate no number.
    tfp_snprintf(text, sizeof(text), _tr_format("Scale%s"), (const char *)data);
    return text;
}

/* ---------------- rows ---------------- */

static LabelDesc value_desc(void)
{
    // A copy is changed, so the shared default description keeps its own alignment.
    LabelDesc d = *DEFAULT_DESC;
    d.style = LABEL_CENTER;
    return d;
}

/* The value slot of a row at pixel row y, editing m. */
static guiObject_t *create_value(int relrow, int y, enum RowKind kind, struct Mixer *m)
{
    // getobj_cb and row_of treat the address of the slot as the widget, so whatever is created
    // here must begin at the start of the slot.
    guiTextSelect_t *sel = &gui->value[relrow].select;
    LabelDesc d = value_desc();
    u16 w = MIXPAGE_LEFT_VIEW_W, h = LINE_HEIGHT;
    switch (kind) {
    case ROW_SRC:
        GUI_CreateTextSourcePlate(sel, 0, y, w, h, &d, src_press_cb, src_cb, src_input_cb, m);
        // This is only the starting state; the row callbacks pass the selector to
        // apply_source_state, which also takes the curve into account.
        GUI_TextSelectEnablePress(sel, (m->src & SOURCE_MASK) != 0);
        break;
    case ROW_SWITCH:
        GUI_CreateTextSourcePlate(sel, 0, y, w, h, &d, switch_press_cb, switch_cb, switch_input_cb, m);
        GUI_TextSelectEnablePress(sel, (m->sw & SOURCE_MASK) != 0);
        break;
    case ROW_CURVE:
        GUI_CreateTextSelectPlate(sel, 0, y, w, h, &d, curve_press_cb, curve_cb, m);
        GUI_TextSelectEnablePress(sel, curve_editable(m));
        break;
    case ROW_SCALE: GUI_CreateTextSelectPlate(sel, 0, y, w, h, &d, NULL, scale_cb, m); break;
    case ROW_OFFSET: GUI_CreateTextSelectPlate(sel, 0, y, w, h, &d, NULL, offset_cb, m); break;
    case ROW_MUX: GUI_CreateTextSelectPlate(sel, 0, y, w, h, &d, NULL, mux_cb, m); break;
    case ROW_NUMMIX: GUI_CreateTextSelectPlate(sel, 0, y, w, h, &d, NULL, nummix_cb, NULL); break;
    case ROW_PAGE: GUI_CreateTextSelectPlate(sel, 0, y, w, h, &d, page_press_cb, page_cb, NULL); break;
    case ROW_TRIM: {
        guiObject_t *b = GUI_CreateButtonPlateText(&gui->value[relrow].button, 0, y, w, h, DEFAULT_DESC, trim_text_cb,
                                                   0xffff, trim_press_cb, NULL);
        GUI_SetHidden(b, !MIXER_SourceHasTrim(m->src & SOURCE_MASK));
        return b;
    }
    }
    return (guiObject_t *)sel;
}

static void create_label(int relrow, int y, const char *str)
{
    GUI_CreateLabelBox(&gui->label[relrow].label, 0, y, MIXPAGE_LEFT_VIEW_W, LINE_HEIGHT, &labelDesc, NULL, NULL, str);
}

static int simple_row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= PAGE_MAX_ROWS || absrow >= SIMPLE_LAST)
        return 0;
    create_label(relrow, y, _tr(simple_labels[absrow]));
    // The value goes one line below its label, which is why two_lines_cb reports two lines for
    // each row.
    guiObject_t *obj = create_value(relrow, y + LINE_SPACE, (enum RowKind)simple_kinds[absrow], &mp.mixer[0]);
    if (absrow == SIMPLE_SRC)
        apply_source_state(obj);
    return 1;
}

static int complex_row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= PAGE_MAX_ROWS || absrow >= COMPLEX_LAST)
        return 0;
    // The trim button carries its own text, so this row has no label and column 0 stays empty.
    if (absrow == COMPLEX_TRIM) {
        create_value(relrow, y, ROW_TRIM, mp.cur_mixer);
        return 1;
    }
    create_label(relrow, y, _tr(complex_labels[absrow]));
    guiObject_t *obj = create_value(relrow, y + LINE_SPACE, (enum RowKind)complex_kinds[absrow], mp.cur_mixer);
    if (absrow == COMPLEX_SRC)
        apply_source_state(obj);
    return 1;
}

static int expo_row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= PAGE_MAX_ROWS || absrow >= EXPO_LAST)
        return 0;
    int rate = absrow / 3; /* rows 0-2 the high rate, 3-5 the mid rate, 6-8 the low rate */
    struct Mixer *m = &mp.mixer[rate];
    int line = absrow % 3;
    int vy = y + LINE_SPACE;
    if (line == 0 && rate == 0) {
        create_label(relrow, y, _tr("Src"));
        apply_source_state(create_value(relrow, vy, ROW_SRC, m));
    } else if (line == 0) {
        create_label(relrow, y, rate == 1 ? _tr("Switch1") : _tr("Switch2"));
        LabelDesc rule = labelDesc;
        // The rule marks where the next rate begins; row_of counts it among the row's widgets.
        GUI_CreateRect(&gui->rule[relrow], 0, y, MIXPAGE_LEFT_VIEW_W, 1, &rule);
        create_value(relrow, vy, ROW_SWITCH, m);
    } else if (line == 1 && rate == 0) {
        create_label(relrow, y, _tr("High-Rate"));
        create_value(relrow, vy, ROW_CURVE, m);
    } else if (line == 1) {
        guiObject_t *link =
            GUI_CreateButtonPlateText(&gui->label[relrow].button, 0, y, MIXPAGE_LEFT_VIEW_W, LINE_HEIGHT, DEFAULT_DESC,
                                      link_text_cb, 0xffff, link_press_cb, (const void *)(uintptr_t)rate);
        // The scale belongs to the next row, which sets its own state, so it is passed as NULL
        // here.
        apply_rate_state(rate, link, create_value(relrow, vy, ROW_CURVE, m), NULL);
    } else if (rate > 0) {
        static const char *const suffix[3] = {"", "1", "2"};
        GUI_CreateLabelBox(&gui->label[relrow].label, 0, y, MIXPAGE_LEFT_VIEW_W, LINE_HEIGHT, &labelDesc,
                           scale_label_cb, NULL, suffix[rate]);
        apply_rate_state(rate, NULL, NULL, create_value(relrow, vy, ROW_SCALE, m));
    } else {
        static const char *const suffix[3] = {"", "1", "2"};
        GUI_CreateLabelBox(&gui->label[relrow].label, 0, y, MIXPAGE_LEFT_VIEW_W, LINE_HEIGHT, &labelDesc,
                           scale_label_cb, NULL, suffix[rate]);
        create_value(relrow, vy, ROW_SCALE, m);
    }
    return 1;
}

static int two_lines_cb(int absrow, void *data)
{
    (void)absrow;
    (void)data;
    return 2;
}

/* Column 0 is the row's label slot, column 1 its value slot. */
static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_MAX_ROWS)
        return NULL;
    guiObject_t *label = (guiObject_t *)&gui->label[relrow];
    guiObject_t *value = (guiObject_t *)&gui->value[relrow];
    if (mp.cur_template == MIXERTEMPLATE_EXPO_DR) {
        tfp_printf("Getobj: 1\n");
        if (label->Type == Label)
            tfp_printf("Getobj: label\n");
    }
    guiObject_t *obj = col == 0 ? label : value;
    // Only a widget the scrollable currently holds is returned, which gives NULL for a row that
    // has no label.
    return GUI_ScrollableHolds(scroll(), obj) ? obj : NULL;
}

/* While the Expo&DR view is shown, the graph follows the rate being edited. */
static void expo_selection_cb(guiObject_t *obj)
{
    // Selecting something in the title row gives -1, and the graph stays with the last edited
    // rate.
    int row = row_of(obj);
    if (row < 0)
        return;
    struct Mixer *m = &mp.mixer[row / 3];
    // Moving within the three rows of one rate does not redraw the graph.
    if (m != mp.cur_mixer) {
        mp.cur_mixer = m;
        MIXPAGE_RedrawGraphs();
    }
}

static void create_graph(void)
{
    GUI_CreateXYGraph(&gui->graph, MIXPAGE_GRAPH_X, MIXPAGE_GRAPH_Y, MIXPAGE_GRAPH_SIZE, MIXPAGE_GRAPH_SIZE,
                      CHAN_MIN_VALUE, -GRAPH_MAX_Y, CHAN_MAX_VALUE, GRAPH_MAX_Y, 0, 0, graph_cb, point_cb, NULL, NULL);
}

static guiObject_t *create_view(int rows, guiRowCallback row_cb)
{
    /* as many lines as fit below the header, an even number: rows are two lines */
    int lines = ((64 - HEADER_HEIGHT) / LINE_SPACE) & ~1;
    guiObject_t *first =
        GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, MIXPAGE_LEFT_VIEW_W + 4, lines * LINE_SPACE,
                             LINE_SPACE, rows, row_cb, getobj_cb, two_lines_cb, NULL);
    if (GUI_GetSelected() == first)
        GUI_SetSelectedRaw(NULL); /* the scrollable took the selection only for want of a row widget */
    return first;
}

/* ---------------- title row and views ---------------- */

static const char *template_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    if (dir) {
        // The cyclic templates are offered to helicopters only; for other types the selector ends
        // at Complex.
        int last = Model.type == MODELTYPE_HELI ? MIXERTEMPLATE_CYC3 : MIXERTEMPLATE_COMPLEX;
        u8 moved = 0;
        int t = GUI_TextSelectHelper(mp.cur_template, MIXERTEMPLATE_NONE, last, (s8)dir, 1, 1, &moved);
        if (moved) {
            mp.cur_template = (enum TemplateType)t;
            // Only the view below is rebuilt. The title row with this selector remains, so its
            // name can still be returned normally.
            MIXPAGE_ChangeTemplate(0);
        }
    }
    return MIXER_TemplateName(mp.cur_template);
}

const char *MIXPAGE_SaveTextCB(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return _tr("Save");
}

static void save_press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // The page is left only after a successful store; otherwise the working copies stay open for
    // changes.
    if (store_setup(&mp))
        PAGE_Pop();
}

static void show_title(void)
{
    LabelDesc title = {DEFAULT_DESC->font, LABEL_UNDERLINE, 0xffff, 0xffff, 0xffff};
    GUI_CreateLabelBox(&gui->chan, 0, 0, TITLE_W, HEADER_HEIGHT, &title, MIXPAGE_ChanNameProtoCB, NULL,
                       (const void *)(uintptr_t)mp.channel);
    LabelDesc d = value_desc();
    GUI_CreateTextSelectPlate(&gui->tmpl, TMPL_X, 0, TMPL_W, HEADER_WIDGET_HEIGHT, &d, NULL, template_cb, NULL);
    GUI_CreateButtonPlateText(&gui->save, SAVE_X, 0, SAVE_W, HEADER_WIDGET_HEIGHT, DEFAULT_DESC, MIXPAGE_SaveTextCB,
                              0xffff, save_press_cb, NULL);
}

// Rebuilds the view for the current template, with the title row too when show_header is set. Page
// entry, the template selector and the page selector all come through here.
void MIXPAGE_ChangeTemplate(int show_header)
{
    // The Complex view keeps its current mixer, which page_cb relies on; the other views start at
    // the first one. The NULL set by open_editor fails the range test.
    int keep = mp.cur_template == MIXERTEMPLATE_COMPLEX && mp.cur_mixer >= mp.mixer &&
               mp.cur_mixer < mp.mixer + MIXPAGE_NUM_MIXERS;
    if (!keep)
        mp.cur_mixer = &mp.mixer[0];
    // Must come before the sync and the switch below, so that both see a template this model type
    // can have.
    if (mp.cur_template > MIXERTEMPLATE_CYC3 ||
        (Model.type == MODELTYPE_PLANE && mp.cur_template >= MIXERTEMPLATE_CYC1))
        mp.cur_template = MIXERTEMPLATE_NONE;
    MIXPAGE_SyncMixers();
    // expo_selection_cb looks at the rows of the view, so it is taken out before they are removed
    // and set again only for a finished Expo&DR view.
    GUI_SelectionNotify(NULL);
    if (show_header) {
        PAGE_RemoveAllObjects();
        show_title();
    } else if (mp.firstObj) {
        GUI_RemoveHierObjects(mp.firstObj);
    }
    // Templates without a view leave this NULL, so the next change does not try to remove objects
    // that are already gone.
    mp.firstObj = NULL;
    switch (mp.cur_template) {
    case MIXERTEMPLATE_SIMPLE:
        // The scrollable must be the first object created, as firstObj marks where the next
        // removal starts; the graph and the bar follow it.
        mp.firstObj = create_view(SIMPLE_LAST, simple_row_cb);
        create_graph();
        break;
    case MIXERTEMPLATE_EXPO_DR:
        mp.firstObj = create_view(EXPO_LAST, expo_row_cb);
        create_graph();
        GUI_SelectionNotify(expo_selection_cb);
        break;
    case MIXERTEMPLATE_COMPLEX:
        mp.firstObj = create_view(COMPLEX_LAST, complex_row_cb);
        GUI_CreateBarGraph(&gui->bar, BAR_X, BAR_Y, BAR_W, BAR_H, CHAN_MIN_VALUE, CHAN_MAX_VALUE, BAR_VERTICAL, bar_cb,
                           NULL);
        create_graph();
        break;
    default: break;
    }
    update_source_selector();
    // Without a selection the user could not go on, so the template selector takes it; a selection
    // that survived in the title row is left alone.
    if (show_header || !GUI_GetSelected())
        GUI_SetSelected((guiObject_t *)&gui->tmpl);
}

/* ---------------- the page ---------------- */

void MIXPAGE_IgnoreExitRelease(void) { ignore_exit_release = 1; }

/* After the page took a long ENTER, the press the selected selector took
 * must not act on the next LEFT or RIGHT release. */
static void cancel_press(void)
{
    guiObject_t *obj = GUI_GetSelected();
    if (obj && obj->Type == TextSelect)
        ((guiTextSelect_t *)obj)->state = 0;
}

unsigned MIXPAGE_SaveOnLongEnter(u32 button, unsigned flags)
{
    if (!(button & CHAN_ButtonMask(BUT_ENTER)))
        return 0;
    if (flags & BUTTON_LONGPRESS) {
        cancel_press();
        // The sync before saving makes sure that the count and the rates match the template.
        MIXPAGE_SyncMixers();
        PAGE_SaveMixerSetup(&mp);
        // The press counts as taken even when the store failed; the warning has then been shown
        // and the page stays.
        return 1;
    }
    // Taking this release keeps a button from also being pressed when ENTER is let go. A short
    // ENTER gives 0 and is left to the normal handling.
    return (flags & BUTTON_RELEASE) && (flags & BUTTON_HAD_LONGPRESS);
}

static unsigned editor_action_cb(u32 button, unsigned flags, void *data)
{
    if (button & CHAN_ButtonMask(BUT_EXIT)) {
        // A fresh press belongs to this page, so a flag left standing must not swallow its
        // release.
        if (flags & BUTTON_PRESS)
            ignore_exit_release = 0;
        if ((flags & BUTTON_RELEASE) && ignore_exit_release) {
            // The flag works for one release only, so the next EXIT acts as usual.
            ignore_exit_release = 0;
            return 1;
        }
        return default_button_action_cb(button, flags, data);
    }
    return MIXPAGE_SaveOnLongEnter(button, flags);
}

void PAGE_MixTemplateInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_SetActionCB(editor_action_cb);
    // The point and the bar read mp.raw, so it is filled before the view is created.
    MIXER_GetCachedInputs(mp.raw, 0);
    MIXPAGE_ChangeTemplate(1);
    if (mp.restore_view) {
        // The remembered place is used once; it is restored after the rebuild because
        // MIXPAGE_ChangeTemplate selects the template selector.
        mp.restore_view = 0;
        GUI_SetSelected(GUI_ShowScrollableRowOffset(scroll(), mp.view_pos));
    }
}

void PAGE_MixTemplateEvent(void)
{
    // The test of the view comes first, so templates without a graph do not fetch inputs at all.
    if (is_mixer_view() && MIXER_GetCachedInputs(mp.raw, 100))
        MIXPAGE_RedrawGraphs();
}
