/* The permanent-timer page: an amount in hours, minutes and seconds that
 * replaces the timer's value or is added to it. Leaving the page stores the
 * new value. */
#include "pages/128x64x1/pagemem.h"
#include "timer.h"

// Works out a new value for one timer from its value on entry and an amount typed in by unit. The
// entry value, the amount and the result are kept in tp, and the text callbacks format them into
// the shared tempstring. Pressing the Set/Add selector computes the result and marks it applied.
// The exit handler writes it to the running timer and to the model only if that mark is set.
#define tp (pagemem.u.timer_page.permanent)
#define gui (&gui_objs.u.settimer)

enum { VALUE_X = 75, VALUE_W = 53, SEL_X = 0, SEL_W = 55, UNIT_W = 24 };

/* A permanent timer holds at most 100 hours; more starts again from 0. */
#define PERMANENT_LIMIT_MS 360000000u

// Values beyond the signed range would turn negative in the cast, so they show as 0.
static void show_time(char *str, u32 ms) { TIMER_SetString(str, ms > 0x7FFFFFFFu ? 0 : (s32)ms); }

// For 1 hour, 30 minutes and 5 seconds: 3600000 + 1800000 + 5000 = 5405000 ms.
static u32 amount_ms(void) { return tp.hour * 3600000u + tp.minute * 60000u + tp.second * 1000u; }

u32 SETTIMER_NewValue(u32 oldvalue, u32 amount, int add)
{
    // Summed in 64 bits so that two large values can't wrap to a small one and pass the limit. 99
    // h plus 2 h is 363600000 ms, over the limit, and gives 0; exactly 100 h is kept.
    u64 v = (u64)amount + (add ? oldvalue : 0);
    return v > PERMANENT_LIMIT_MS ? 0 : (u32)v;
}

static const char *oldtime_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    show_time(tempstring, tp.oldvalue);
    return tempstring;
}

static const char *addtime_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    show_time(tempstring, amount_ms());
    return tempstring;
}

static const char *newvalue_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    show_time(tempstring, tp.newvalue);
    return tempstring;
}

static const char *hms_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    u8 changed;
    tp.hms = (u16)GUI_TextSelectHelper(tp.hms, TIMER_SECONDS, TIMER_HOURS, (s8)dir, 1, 1, &changed);
    // The value field shows the chosen unit's number, so it has to follow the unit.
    if (changed)
        GUI_Redraw(&gui->value);
    switch (tp.hms) {
    case TIMER_SECONDS: return _tr("Second");
    case TIMER_MINUTES: return _tr("Minute");
    default: return _tr("Hour");
    }
}

static const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    // Edits the chosen unit in place; the other two keep their numbers while the user switches
    // between units.
    u8 *unit = tp.hms == TIMER_SECONDS ? &tp.second : tp.hms == TIMER_MINUTES ? &tp.minute : &tp.hour;
    int max = tp.hms == TIMER_HOURS ? 99 : 59;
    u8 changed;
    *unit = (u8)GUI_TextSelectHelper(*unit, 0, max, (s8)dir, 1, 10, &changed);
    if (changed)
        GUI_Redraw(&gui->addtime);
    tfp_snprintf(tempstring, sizeof(tempstring), "%d", *unit);
    return tempstring;
}

static const char *addset_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    tp.addset = (u8)GUI_TextSelectHelper(tp.addset, SET_BUTTON, ADD_BUTTON, (s8)dir, 1, 1, NULL);
    return tp.addset == SET_BUTTON ? _tr("Set") : _tr("Add");
}

static void addset_select_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    // Counts from the value on entry, not from the last result: with 1 h and an amount of 30 min,
    // pressing Add twice still gives 1 h 30 min. Later changes to the amount take effect only with
    // another press.
    tp.newvalue = SETTIMER_NewValue(tp.oldvalue, amount_ms(), tp.addset == ADD_BUTTON);
    tp.applied = 1;
    GUI_Redraw(&gui->newvalue);
}

void PAGE_SetTimerInit(int index)
{
    // An index out of range falls back to the first timer, so the exit handler can use tp.index
    // unchecked.
    if (index < 0 || index >= TIMER_COUNT)
        index = 0;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    tp.index = (u8)index;
    s32 now = TIMER_GetValue((unsigned)index);
    // A negative timer value counts as 0, because the stored values are unsigned.
    tp.oldvalue = tp.newvalue = now < 0 ? 0 : (u32)now;
    tp.addset = ADD_BUTTON;
    tp.hms = TIMER_HOURS;
    tp.hour = tp.minute = tp.second = 0;
    tp.applied = 0;

    /* the header keeps its text: tempstring is the value texts' scratch */
    static char title[48];
    tfp_snprintf(title, sizeof(title), "%s %d", PAGE_GetName(PAGEID_SETTIMER), index + 1);
    PAGE_ShowHeader(title);

    /* four lines below the header */
    const int h = LINE_HEIGHT;
    const int y = HEADER_HEIGHT, s = LINE_SPACE;
    const LabelDesc *desc = DEFAULT_DESC;
    GUI_CreateLabelBox(&gui->oldtime, VALUE_X, y, VALUE_W, h, desc, oldtime_cb, NULL, NULL);
    GUI_CreateTextSelectPlate(&gui->hms, SEL_X, y + s, SEL_W, h, desc, NULL, hms_cb, NULL);
    GUI_CreateTextSelectPlate(&gui->value, VALUE_X, y + s, UNIT_W, h, desc, NULL, value_cb, NULL);
    GUI_CreateLabelBox(&gui->addtime, VALUE_X, y + 2 * s, VALUE_W, h, desc, addtime_cb, NULL, NULL);
    GUI_CreateTextSelectPlate(&gui->addset, SEL_X, y + 2 * s, SEL_W, h, desc, addset_select_cb, addset_cb, NULL);
    GUI_CreateLabelBox(&gui->newvalue, VALUE_X, y + 3 * s, VALUE_W, h, desc, newvalue_cb, NULL, NULL);
    GUI_SetSelected((guiObject_t *)&gui->hms);
}

void PAGE_SetTimerExit(void)
{
    /* Nothing applied: the timer keeps its value, and keeps the time it
     * may have run while the page was open. */
    if (!tp.applied)
        return;
    // Both copies are written, so that the running timer and the model's stored value agree.
    TIMER_SetValue(tp.index, (s32)tp.newvalue);
    Model.timer[tp.index].val = tp.newvalue;
}
