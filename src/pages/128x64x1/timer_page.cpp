/* The timer page: the model's four timers, one screen each — type, start
 * switch, reset switch, countdown start, and the permanent timer's reset and
 * set. Every change resets the timer it edits. */
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/pagemem.h"
#include "stdmixer.h"
#include "timer.h"

// Builds a scrollable list with one timer per row, each row as tall as the window below the
// header, so a single set of widgets in gui serves whichever timer is on show. row_cb creates the
// widgets for all types at once, and update_widgets then hides the ones the current type has no
// use for. The timer's index travels as callback data, and the callbacks write straight into
// Model.timer, so there is no save step. The permanent timer's reset and set are handed to a
// dialog and to another page.
#define gui (&gui_objs.u.timer)

enum { LABEL_X = 0, LABEL_W = 57, SEL_X = 58, SEL_W = 65, PERM_X = 61, PERM_W = 59 };
// In seconds: 99 minutes. Shown in milliseconds this is 5,940,000, well within an s32.
#define MAX_START_SECONDS 5940

// Outlives the widgets: PAGE_SetScrollable gets its address each time the page is built, and
// PAGE_TimerResetPosition sets it back to 0.
static u16 current_selected;

void PAGE_TimerResetPosition(void) { current_selected = 0; }

// Indexed by the timer type, so the order must follow the type constants.
static const char *const type_names[TIMER_LAST] = {"stopwatch", "stop-prop", "countdown", "cntdn-prop", "permanent"};

// The pointer is the number itself and must not be dereferenced. The switch selectors add
// RESET_SWITCH to it, so their callbacks mask the result with 0xFF.
static int timer_of(const void *data) { return (int)(uintptr_t)data; }

static int is_countdown(int t)
{
    return Model.timer[t].type == TIMER_COUNTDOWN || Model.timer[t].type == TIMER_COUNTDOWN_PROP;
}
static int is_proportional(int t)
{
    return Model.timer[t].type == TIMER_STOPWATCH_PROP || Model.timer[t].type == TIMER_COUNTDOWN_PROP;
}
static int is_permanent(int t) { return Model.timer[t].type == TIMER_PERMANENT; }
static int standard_mode(void) { return Model.mixer_mode == MIXER_STANDARD; }

/* Which widgets the timer's type shows; hidden ones are not selectable. */
static void update_widgets(int t)
{
    GUI_SetHidden((guiObject_t *)&gui->startlbl, !is_countdown(t));
    GUI_SetHidden((guiObject_t *)&gui->start, !is_countdown(t));
    int reset_sw = !is_permanent(t) && !standard_mode();
    GUI_SetHidden((guiObject_t *)&gui->resetlbl, !reset_sw);
    GUI_SetHidden((guiObject_t *)&gui->resetsrc, !reset_sw);
    GUI_SetHidden((guiObject_t *)&gui->resetpermlbl, !is_permanent(t));
    GUI_SetHidden((guiObject_t *)&gui->resetperm, !is_permanent(t));
    GUI_SetHidden((guiObject_t *)&gui->setperm, !is_permanent(t));
    GUI_Redraw(&gui->switchlbl);
}

static const char *name_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return TIMER_Name(tempstring, (unsigned)timer_of(data));
}

static const char *type_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int t = timer_of(data);
    struct Timer *timer = &Model.timer[t];
    // Handled ahead of the helper call, whose range ends at TIMER_LAST - 1. With dir 0 neither
    // branch runs and only the name is returned.
    if (dir > 0 && timer->type == TIMER_PERMANENT) {
        timer->type = TIMER_STOPWATCH; /* stepping up wraps */
        TIMER_Reset(t);
        update_widgets(t);
    } else if (dir) {
        u8 changed;
        timer->type = (u8)GUI_TextSelectHelper(timer->type, 0, TIMER_LAST - 1, (s8)dir, 1, 1, &changed);
        if (changed) {
            TIMER_Reset(t);
            update_widgets(t);
        }
    }
    // A type outside the table must not index type_names.
    return timer->type < TIMER_LAST ? _tr(type_names[timer->type]) : _tr("Unknown");
}

static const char *switchlbl_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return is_proportional(timer_of(data)) ? _tr("Control") : _tr("Switch");
}

/* A standard-mode helicopter's timers run from nothing or from the
 * throttle channel of its standard set-up. */
static int throttle_only(void) { return standard_mode() && Model.type == MODELTYPE_HELI; }
static unsigned throttle_source(void) { return SRC_CH1 + mapped_std_channels.throttle; }

static unsigned step_switch(unsigned src, int dir, u8 *changed)
{
    // With throttle_only, a source other than the throttle channel counts as none, even when dir
    // is 0: another switch gives now = 0 and next = 0, which differs from src, so 0 is returned
    // and reported as a change. An unchanged source is returned whole, so an inverted throttle
    // stepped up again stays inverted.
    if (!throttle_only())
        return INPUT_SelectSource(src, dir, changed);
    unsigned thr = throttle_source();
    unsigned now = (src & SOURCE_MASK) == thr ? thr : 0;
    unsigned next = dir > 0 ? thr : dir < 0 ? 0 : now;
    *changed = next != (src & SOURCE_MASK);
    return *changed ? next : src;
}

static const char *switch_text(unsigned src) { return INPUT_SourceName(tempstring, src); }

/* The switch selectors' data: the timer, with this bit for the reset switch. */
#define RESET_SWITCH 0x100
// Returns a pointer into the model, so callers edit the timer in place. Data 0x102 gives the reset
// switch of timer 2, data 0x002 its start switch; timer indexes must therefore stay below 0x100.
static u8 *switch_of(const void *data)
{
    int t = timer_of(data) & 0xFF;
    return (timer_of(data) & RESET_SWITCH) ? &Model.timer[t].resetsrc : &Model.timer[t].src;
}

static const char *switch_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    u8 *src = switch_of(data);
    u8 changed = 0;
    *src = (u8)step_switch(*src, dir, &changed);
    if (changed)
        TIMER_Reset(timer_of(data) & 0xFF);
    return switch_text(*src);
}

/* ENTER inverts a switch that is set. */
static void switch_select_cb(guiObject_t *obj, void *data)
{
    u8 *src = switch_of(data);
    // The test leaves out the inversion bit, so an empty selector never becomes an inverted
    // nothing. A second ENTER flips the bit back.
    if (!(*src & SOURCE_MASK))
        return;
    *src ^= SOURCE_INVERTED;
    TIMER_Reset(timer_of(data) & 0xFF);
    GUI_Redraw(obj);
}

/* A moved stick or flipped switch while the selector is selected. */
static const char *switch_input_cb(guiObject_t *obj, int moved, int value, void *data)
{
    (void)obj;
    (void)value;
    u8 *src = switch_of(data);
    if (throttle_only())
        return switch_text(*src); /* only none or the throttle channel */
    u8 changed;
    *src = (u8)INPUT_SelectInput(*src, (unsigned)moved, &changed);
    if (changed)
        TIMER_Reset(timer_of(data) & 0xFF);
    return switch_text(*src);
}

static const char *start_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int t = timer_of(data);
    // The start time moves in steps of 5 or 30 seconds between 0 and MAX_START_SECONDS; dir 0 only
    // fetches the text.
    if (dir) {
        u8 changed;
        Model.timer[t].timer =
            (u16)GUI_TextSelectHelper(Model.timer[t].timer, 0, MAX_START_SECONDS, (s8)dir, 5, 30, &changed);
        if (changed)
            TIMER_Reset(t);
    }
    // The model holds seconds and TIMER_SetString takes milliseconds: 90 becomes 90000. The cast
    // comes before the multiplication.
    TIMER_SetString(tempstring, (s32)Model.timer[t].timer * 1000);
    return tempstring;
}

static const char *stored_value_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    // Unsigned milliseconds; from 2^31, about 24.8 days, the cast to s32 would turn negative.
    u32 val = Model.timer[timer_of(data)].val;
    /* beyond 2^31 ms the timer module starts again from 0 */
    TIMER_SetString(tempstring, val > 0x7FFFFFFFu ? 0 : (s32)val);
    return tempstring;
}

static void resetperm_cb(guiObject_t *obj, const void *data) { PAGE_ShowResetPermTimerDialog(obj, timer_of(data)); }

static const char *setperm_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return _tr("Set to");
}

static void setperm_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    PAGE_PushByID(PAGEID_SETTIMER, timer_of(data));
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow > 0)
        return 0; /* one timer fills the window */
    const int s = LINE_SPACE, h = LINE_HEIGHT;
    // The absolute row is the timer's index and becomes the data of the widgets below.
    void *t = (void *)(uintptr_t)absrow;
    const LabelDesc *desc = DEFAULT_DESC;
    GUI_CreateLabelBox(&gui->name, LABEL_X, y, LABEL_W, h, desc, name_cb, NULL, t);
    GUI_CreateTextSelectPlate(&gui->type, SEL_X, y, SEL_W, h, desc, NULL, type_cb, t);

    GUI_CreateLabelBox(&gui->switchlbl, LABEL_X, y + s, LABEL_W, h, desc, switchlbl_cb, NULL, t);
    GUI_CreateTextSourcePlate(&gui->src, SEL_X, y + s, SEL_W, h, desc, switch_select_cb, switch_cb, switch_input_cb, t);

    /* line 3: the reset switch, or the permanent timer's stored value */
    GUI_CreateLabelBox(&gui->resetlbl, LABEL_X, y + 2 * s, LABEL_W, h, desc, NULL, NULL, _tr("Reset sw"));
    // Uses the same three callbacks as the start switch; only the RESET_SWITCH bit in the data
    // directs them to the other field.
    GUI_CreateTextSourcePlate(&gui->resetsrc, SEL_X, y + 2 * s, SEL_W, h, desc, switch_select_cb, switch_cb,
                              switch_input_cb, (void *)(uintptr_t)(absrow | RESET_SWITCH));
    GUI_CreateLabelBox(&gui->resetpermlbl, LABEL_X, y + 2 * s, LABEL_W, h, desc, NULL, NULL, _tr("Reset"));
    GUI_CreateButtonPlateText(&gui->resetperm, PERM_X, y + 2 * s, PERM_W, h, desc, stored_value_cb, 0xFFFF,
                              resetperm_cb, t);

    /* line 4 (3 in standard mode, which has no reset switch) */
    int start_y = y + (standard_mode() ? 2 : 3) * s;
    GUI_CreateLabelBox(&gui->startlbl, LABEL_X, start_y, LABEL_W, h, desc, NULL, NULL, _tr("Start"));
    GUI_CreateTextSelectPlate(&gui->start, SEL_X, start_y, SEL_W, h, desc, NULL, start_cb, t);
    GUI_CreateButtonPlateText(&gui->setperm, PERM_X, y + 3 * s, PERM_W, h, desc, setperm_text_cb, 0xFFFF, setperm_cb,
                              t);
    // Comes last, when every widget exists. A later type change then only has to switch
    // visibility, without building the row again.
    update_widgets(absrow);
    return 1;
}

void PAGE_TimerInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_TIMER));
    // Row height and window height are equal, so scrolling moves by a whole timer.
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, 64 - HEADER_HEIGHT, TIMER_COUNT,
                         row_cb, NULL, NULL, NULL);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

void PAGE_TimerEvent(void) {}

void TIMERPAGE_Show(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    PAGE_TimerInit(0);
}
