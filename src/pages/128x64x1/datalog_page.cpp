/* The data logger page: the switch that turns logging on, the sample rate,
 * which items are recorded, the free space in datalog.bin and emptying it.
 * The selection cannot change while the switch is on, so one recording keeps
 * one layout; every change reaches the logger, which writes a new header. */
#include "datalog.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/pagemem.h"
#include "telemetry.h"

#define gui (&gui_objs.u.datalog)

#define CONTROL_X 63
#define CONTROL_W 60
/* Rows before the items: switch, reset, rate, select. */
enum { ROW_ENABLE = 0, ROW_RESET, ROW_RATE, ROW_SELECT, ROW_ITEMS };
/* Inputs, channels, PPM inputs and GPS follow the family's telemetry. */
#define LATE_ITEMS (DLOG_LAST - DLOG_INPUTS)

// Handed to PAGE_SetScrollable by address and kept outside the page's objects, so the selected row
// outlives a visit.
static u16 current_selected;
static u8 seltype;      /* 0 "None", 1 "All" */
// PAGE_DatalogEvent leaves the free space alone until the clock has passed this second.
static u32 next_update; /* seconds */
static u32 remaining;   /* the free space the title shows */

// The boundary moves with the number of telemetry sources the current family has, so it is worked
// out on each call instead of being a constant.
static int first_late_row(void) { return ROW_ITEMS + DLOG_TELEMETRY + TELEMETRY_GetNumTelemSrc(); }
static int row_count(void) { return first_late_row() + LATE_ITEMS; }

/* The log item of a row (the timers, the family's telemetry ids, then the
 * inputs onwards), or -1 for the settings rows. */
static int row_item(int row)
{
    if (row < ROW_ITEMS)
        return -1;
    // Up to the boundary, rows and items run in parallel: row 4 is item 0. Past it the item
    // numbers jump to DLOG_INPUTS, skipping telemetry ids the family does not use. With 10
    // telemetry sources, the last row before the jump is item DLOG_TELEMETRY + 9.
    if (row < first_late_row())
        return row - ROW_ITEMS;
    return DLOG_INPUTS + row - first_late_row();
}

// Evaluates the switch at the moment of the call. select_press_cb and item_cb ask it before they
// touch the selection.
static int logging(void) { return MIXER_SourceAsBoolean(Model.datalog.enable); }

static const char *title_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    static char text[40];
    tfp_snprintf(text, sizeof(text), _tr_format("%d bytes left"), (int)remaining);
    return text;
}

static const char *name_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    static char name[40];
    // ROW_RESET has no case because row_cb creates no name label for it. Everything from ROW_ITEMS
    // on falls through to the logger's own item names.
    switch ((int)(uintptr_t)data) {
    case ROW_ENABLE: return _tr("Enable");
    case ROW_RATE: return _tr("Rate");
    case ROW_SELECT: return _tr("Select");
    }
    return DATALOG_Source(name, row_item((int)(uintptr_t)data));
}

static const char *enable_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    static char name[INPUT_NAME_MAX];
    // A dir of 0 only asks for the text; a step changes the source, and the logger is told only if
    // the value really changed.
    if (dir) {
        u8 changed;
        Model.datalog.enable = (u8)INPUT_SelectSource(Model.datalog.enable, dir, &changed);
        if (changed)
            DATALOG_UpdateState();
    }
    return INPUT_SourceName(name, Model.datalog.enable);
}

static const char *enable_input_cb(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    u8 changed;
    // Picks the source from the input src that was operated, instead of stepping through the list.
    Model.datalog.enable = (u8)INPUT_SelectInput(Model.datalog.enable, (unsigned)src, &changed);
    if (changed)
        DATALOG_UpdateState();
    // With dir 0 this just returns the name of the source now set, without a further step.
    return enable_cb(obj, 0, data);
}

/* ENTER inverts the switch, as on every source selector. */
static void enable_press_cb(guiObject_t *obj, void *data)
{
    (void)data;
    // Without a source there is nothing to invert, so the flag is not set on an empty selection.
    if (!(Model.datalog.enable & SOURCE_MASK))
        return;
    Model.datalog.enable ^= SOURCE_INVERTED;
    DATALOG_UpdateState();
    GUI_Redraw(obj);
}

static const char *reset_str_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return _tr("Reset");
}

static void reset_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    DATALOG_Reset();
    // Read after the reset, so the title shows the new free space at once instead of waiting for
    // PAGE_DatalogEvent.
    remaining = (u32)DATALOG_Remaining();
    GUI_Redraw(&gui->title);
}

static const char *rate_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    if (dir) {
        u8 changed;
        // Keeps the rate within 0 to DLOG_RATE_COUNT - 1. Calling the logger only on a change
        // matters, as each update leads to a new header.
        Model.datalog.rate =
            (u8)GUI_TextSelectHelper(Model.datalog.rate, 0, DLOG_RATE_COUNT - 1, (s8)dir, 1, 1, &changed);
        if (changed)
            DATALOG_UpdateState();
    }
    return DATALOG_RateString(Model.datalog.rate);
}

static const char *select_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    // Turning the selector changes only this page's choice between None and All; the model is
    // untouched until select_press_cb applies it.
    seltype = (u8)GUI_TextSelectHelper(seltype, 0, 1, (s8)dir, 1, 1, NULL);
    return seltype ? _tr("All") : _tr("None");
}

static void redraw_items(void)
{
    int first = GUI_ScrollableCurrentRow(&gui->scrollable);
    int shown = GUI_ScrollableVisibleRows(&gui->scrollable);
    // r counts rows on screen and first + r is the absolute row. Settings rows give -1 and are
    // skipped, as they are not item buttons: with first = 2, r = 0 and 1 are the rate and select
    // rows.
    for (int r = 0; r < shown && r < PAGE_MAX_ROWS; r++)
        if (row_item(first + r) >= 0)
            GUI_Redraw(&gui->col[r].but);
}

static void select_press_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    // Ignores the press while the switch is on, which keeps the layout of the running recording.
    if (logging())
        return;
    // Writes the whole selection mask at once, every bit set for All and every bit clear for None.
    // The visible item buttons then need a redraw, since their text comes from this mask.
    memset(Model.datalog.source, seltype ? 0xFF : 0, sizeof(Model.datalog.source));
    DATALOG_UpdateState();
    redraw_items();
}

static const char *item_str_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return DATALOG_IsSelected(row_item((int)(uintptr_t)data)) ? _tr("On") : _tr("Off");
}

static void item_cb(guiObject_t *obj, const void *data)
{
    if (logging())
        return;
    int item = row_item((int)(uintptr_t)data);
    // Flips the item's present state. The item cannot be -1 here, because row_cb attaches this
    // callback only to rows from ROW_ITEMS on.
    DATALOG_ApplyMask(item, !DATALOG_IsSelected(item));
    DATALOG_UpdateState();
    GUI_Redraw(obj);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    // Widgets exist per row on screen, not per list row, so relrow picks the slot and absrow
    // decides what goes into it.
    if (relrow >= PAGE_MAX_ROWS)
        return 0;
    // The absolute row travels as the callback data, from which name_cb, item_str_cb and item_cb
    // find their item through row_item.
    const void *row = (const void *)(uintptr_t)absrow;
    if (absrow != ROW_RESET)
        GUI_CreateLabelBox(&gui->name[relrow], 0, y, 0, LINE_HEIGHT, DEFAULT_DESC, name_cb, NULL, row);
    switch (absrow) {
    case ROW_ENABLE:
        GUI_CreateTextSourcePlate(&gui->col[relrow].ts, CONTROL_X, y, CONTROL_W, LINE_HEIGHT, DEFAULT_DESC,
                                  enable_press_cb, enable_cb, enable_input_cb, NULL);
        break;
    case ROW_RESET:
        GUI_CreateButtonPlateText(&gui->col[relrow].but, CONTROL_X, y, CONTROL_W, LINE_HEIGHT, DEFAULT_DESC,
                                  reset_str_cb, 0xFFFF, reset_cb, NULL);
        break;
    case ROW_RATE:
        GUI_CreateTextSelectPlate(&gui->col[relrow].ts, CONTROL_X, y, CONTROL_W, LINE_HEIGHT, DEFAULT_DESC, NULL,
                                  rate_cb, NULL);
        break;
    // Turning runs select_cb and pressing runs select_press_cb, so choosing and applying are
    // separate steps.
    case ROW_SELECT:
        GUI_CreateTextSelectPlate(&gui->col[relrow].ts, CONTROL_X, y, CONTROL_W, LINE_HEIGHT, DEFAULT_DESC,
                                  select_press_cb, select_cb, NULL);
        break;
    default:
        GUI_CreateButtonPlateText(&gui->col[relrow].but, CONTROL_X, y, CONTROL_W, LINE_HEIGHT, DEFAULT_DESC,
                                  item_str_cb, 0xFFFF, item_cb, row);
        break;
    }
    return 1;
}

void PAGE_DatalogInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    seltype = 0;
    // Set before the title label is created, because title_cb prints this variable and does not
    // ask the logger itself.
    remaining = (u32)DATALOG_Remaining();
    next_update = CLOCK_getms() / 1000;
    LabelDesc title = *DEFAULT_DESC;
    title.style = LABEL_UNDERLINE;
    GUI_CreateLabelBox(&gui->title, 0, 0, 127, LINE_HEIGHT, &title, title_cb, NULL, NULL);
    // The row count is taken once here, while row_item follows the telemetry family at each call.
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, LINE_SPACE, (u8)row_count(),
                         row_cb, NULL, NULL, NULL);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

void PAGE_DatalogEvent(void)
{
    u32 now = CLOCK_getms() / 1000;
    // The comparison is strict: after a change seen at second 100, next_update is 105 and the next
    // look comes at 106.
    if (now <= next_update)
        return;
    u32 r = (u32)DATALOG_Remaining();
    // An unchanged amount leaves next_update as it is, so the free space is looked up again at the
    // next event; the five-second pause starts only with a redraw.
    if (r == remaining)
        return;
    remaining = r;
    next_update = now + 5;
    GUI_Redraw(&gui->title);
}

// Puts the selection back on the first row. The other page variables need no reset here, as
// PAGE_DatalogInit sets them on every visit.
void PAGE_DatalogReset(void) { current_selected = 0; }
