/* The telemetry alarm page: for each of the model's six alarms the value
 * watched, the direction of the comparison and the threshold. The alarm
 * watch itself is the telemetry store's. */
#include "music.h"
#include "pages/128x64x1/pagemem.h"
#include "telemetry.h"

// Edits the telemetry alarms in place in the model: telem_alarm holds the source, a bit of
// telem_flags the direction and telem_alarm_val the threshold. Init shows a message when
// PAGE_TelemStateCheck returns 0, otherwise a list whose rows carry three selectable fields. The
// field callbacks receive the alarm slot, not the screen row, so value_widget translates back when
// a new source requires the threshold to be redrawn. The list position lasts between visits until
// PAGE_TelemconfigReset clears it.
#define gui (&gui_objs.u.telemcfg)

/* The list position, kept across visits. */
static u16 current_selected;
/* The explanation shown instead of the list. */
static char msg[64];

static const char *idx_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    static char num[4];
    tfp_snprintf(num, sizeof(num), "%d", (int)(uintptr_t)data + 1);
    return num;
}

/* The next id with a range from id on in direction dir; at the top the
 * search turns downwards, so it ends at an id with a range or at 0. */
static int skip_rangeless(int id, int dir)
{
    int n = TELEMETRY_GetNumTelemSrc();
    // The direction turns once at most, so the loop cannot swing back and forth. With 10 sources,
    // id 10 without a range and id 9 with one, a step up from 9 ends at 9 again.
    while (id > 0 && TELEMETRY_GetMaxValue(id) == 0) {
        if (dir > 0 && id >= n)
            dir = -1;
        id += dir > 0 ? 1 : -1;
    }
    return id;
}

/* The threshold selector of a slot, if its row is on screen. */
static guiObject_t *value_widget(int slot)
{
    // Slots scrolled out of view have no widget: with row 2 at the top, slot 3 is widget 1 and
    // slot 1 gives NULL.
    int rel = slot - GUI_ScrollableCurrentRow(&gui->scrollable);
    if (rel < 0 || rel >= GUI_ScrollableVisibleRows(&gui->scrollable) || rel >= TELEMCFG_ROWS)
        return NULL;
    return (guiObject_t *)&gui->value[rel];
}

static const char *source_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    static char name[32];
    int slot = (int)(uintptr_t)data;
    u8 *src = &Model.telem_alarm[slot];
    if (dir) {
        u8 changed;
        int id = GUI_TextSelectHelper(*src, 0, TELEMETRY_GetNumTelemSrc(), (s8)dir, 1, 1, &changed);
        if (changed)
            id = skip_rangeless(id, dir);
        // Compares with the stored id rather than testing changed, because skipping may lead back
        // to the old source.
        if (id != *src) {
            *src = (u8)id;
            guiObject_t *value = value_widget(slot);
            if (value)
                GUI_Redraw(value);
        }
    }
    return TELEMETRY_ShortName(name, *src);
}

static const char *gtlt_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int slot = (int)(uintptr_t)data;
    u8 bit = (u8)(1 << slot);
    int below = (Model.telem_flags & bit) ? 1 : 0;
    if (dir) {
        /* RIGHT goes towards ">", LEFT towards "<=" */
        u8 changed;
        // The flag is 1 for "<=", so dir is negated to make a step to the right lead to 0.
        int v = GUI_TextSelectHelper(below, 0, 1, (s8)-dir, 1, 1, &changed);
        if (changed) {
            Model.telem_flags = (u8)(v ? Model.telem_flags | bit : Model.telem_flags & ~bit);
            TELEMETRY_ResetAlarm(slot);
            below = v;
        }
    }
    return below ? "<=" : ">";
}

static void gtlt_press_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    // Needs the alarm sounds to be consecutive in enum Music; slot 2 plays MUSIC_TELEMALARM1 + 2.
    MUSIC_Play((enum Music)(MUSIC_TELEMALARM1 + (int)(uintptr_t)data));
}

/* Steps that suit the value's range and size. */
static void threshold_steps(s32 v, s32 min, s32 max, int dir, u32 *shortstep, u32 *longstep)
{
    *shortstep = 1;
    *longstep = 10;
    // At exactly 1000 the direction decides: up goes by 10 to 1010, down by 1 to 999.
    if (v > 1000 || (v == 1000 && dir > 0)) {
        *shortstep = 10;
        *longstep = 100;
    }
    // These rules override the step chosen above. With a minimum below 50 and a maximum of 5000,
    // even a value of 20 moves by 10; with a maximum of 20000 it moves by 1, at 5000 by 10 and at
    // 12000 by 100.
    if (min > 49) {
        *shortstep = 50;
        *longstep = 500;
    } else if (max > 9999) {
        if (v > 10000 || (v == 10000 && dir > 0)) {
            *shortstep = 100;
            *longstep = 1000;
        }
    } else if (max > 999) {
        *shortstep = 10;
        *longstep = 100;
    }
}

static const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    static char text[40];
    int slot = (int)(uintptr_t)data;
    int id = Model.telem_alarm[slot];
    if (!id)
        return "----";
    s32 *v = &Model.telem_alarm_val[slot];
    // Displaying with dir 0 leaves the stored threshold alone, even if it lies outside the
    // source's range.
    if (dir) {
        s32 min = TELEMETRY_GetMinValue(id), max = TELEMETRY_GetMaxValue(id);
        u32 shortstep, longstep;
        threshold_steps(*v, min, max, dir, &shortstep, &longstep);
        *v = GUI_TextSelectHelper(*v, min, max, (s8)dir, shortstep, longstep, NULL);
    }
    return TELEMETRY_GetValueStrByValue(text, id, *v);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= TELEMCFG_ROWS)
        return 0;
    void *slot = (void *)(uintptr_t)absrow;
    GUI_CreateLabelBox(&gui->idx[relrow], 0, y, 9, LINE_HEIGHT, &Display.font[TINY_FONT], idx_cb, NULL, slot);
    GUI_CreateTextSelectPlate(&gui->name[relrow], 9, y, 51, LINE_HEIGHT, DEFAULT_DESC, NULL, source_cb, slot);
    GUI_CreateTextSelectPlate(&gui->gtlt[relrow], 61, y, 21, LINE_HEIGHT, &Display.font[TINY_FONT], gtlt_press_cb,
                              gtlt_cb, slot);
    GUI_CreateTextSelectPlate(&gui->value[relrow], 83, y, 40, LINE_HEIGHT, DEFAULT_DESC, NULL, value_cb, slot);
    // Three selectable fields per row, matching the columns getobj_cb serves.
    return 3;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= TELEMCFG_ROWS)
        return NULL;
    // Wraps a column into 0 to 2, negative ones included: -1 gives 2, the threshold.
    switch (((col % 3) + 3) % 3) {
    case 0: return (guiObject_t *)&gui->name[relrow];
    case 1: return (guiObject_t *)&gui->gtlt[relrow];
    default: return (guiObject_t *)&gui->value[relrow];
    }
}

void PAGE_TelemconfigInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    if (!PAGE_TelemStateCheck(msg, sizeof(msg))) {
        GUI_CreateLabelBox(&gui->msg, 20, 10, 0, 0, DEFAULT_DESC, NULL, NULL, msg);
        return;
    }
    PAGE_ShowHeader(_tr("Telemetry config"));
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, LINE_SPACE, TELEM_ALARM_COUNT,
                         row_cb, getobj_cb, NULL, NULL);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

void PAGE_TelemconfigEvent(void) {}

void PAGE_TelemconfigReset(void) { current_selected = 0; }
