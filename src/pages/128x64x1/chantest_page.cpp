/* The channel monitor: live values as numbers and bars, either the mixer
 * outputs the model uses or every stick input (with PPM inputs when they
 * serve as sources). RIGHT and LEFT switch between the two views. */
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/pagemem.h"
#include "tx.h"

// cp carries the state all callbacks share: fill_entries sets the list ch and its length num_bars,
// PAGE_ChantestEvent refreshes the cached pctvalue, and the value and bar callbacks read only that
// cache.
#define cp (pagemem.u.chantest_page)
#define gui (&gui_objs.u.chantest)

enum monitor_type { MONITOR_MIXEROUTPUT = 0, MONITOR_RAWINPUT = 1, MONITOR_BUTTONTEST = 2 };

/* Entry numbering: an index ch into the value list, source ch + 1. */
#define ENTRY_CHANNELS (SRC_CH1 - 1)
#define ENTRY_PPM (SRC_PPM1 - 1)

#define ROWS_ON_SCREEN (CHANTEST_ROW_ENTRIES / 2)
// The right half repeats the left 63 pixels further on. A value ends at 37 + 23 = 60 and a bar at
// 59, so neither reaches the next half.
#define HALF_X 63
#define VALUE_DX 37
#define VALUE_W 23
#define BAR_W 59
#define BAR_H 4

/* The view shown last: a visit finds the view it left. */
static u8 view;

static int text_height(void) { return cp.type == MONITOR_RAWINPUT ? LINE_HEIGHT : 8; }

static void fill_entries(void)
{
    int n = 0;
    if (cp.type == MONITOR_RAWINPUT) {
        // num_ppmin packs two things: the mode from bit 6 up and the input count under
        // PPMIN_COUNT_MASK. The loop also stops at PPM_INPUT_COUNT, so a larger stored count adds
        // no further entries.
        if ((Model.num_ppmin >> 6) == PPM_IN_SOURCE) {
            int k = Model.num_ppmin & PPMIN_COUNT_MASK;
            for (int i = 0; i < k && i < PPM_INPUT_COUNT; i++)
                cp.ch[n++] = (u8)(ENTRY_PPM + i);
        }
        // ignore_src is indexed by source number, one above the entry: entry 0 is tested with bit
        // 1.
        for (int i = 0; i < INPUT_COUNT; i++)
            if (!(Transmitter.ignore_src & (1u << (i + 1))))
                cp.ch[n++] = (u8)i;
    } else {
        for (int i = 0; i < MIXED_CHANNEL_COUNT; i++)
            if (Model.templates[i])
                cp.ch[n++] = (u8)(ENTRY_CHANNELS + i);
    }
    cp.num_bars = (u8)n;
    // List positions mean other entries after a switch of view, so the old cache must go. Zero
    // also matches what the new widgets first show, so the event handler redraws only entries that
    // differ from it.
    memset(cp.pctvalue, 0, sizeof(cp.pctvalue));
}

/* The percent value of an entry now: outputs after their limits, the rest
 * as the mixer computed them. */
static s16 entry_value(int ch)
{
    s32 v;
    // Mixed channels from OUTPUT_CHANNEL_COUNT on have no place in this range and take the other
    // branch, where the index is the source number ch + 1.
    if (ch >= ENTRY_CHANNELS && ch < ENTRY_CHANNELS + OUTPUT_CHANNEL_COUNT)
        v = Channels[ch - ENTRY_CHANNELS];
    else
        v = MIXER_GetInputs()[ch + 1];
    // The division drops the fraction towards zero: 12550 gives 125 and -199 gives -1.
    return (s16)(v / 100);
}

static const char *name_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    // One buffer serves every label, so a returned name holds only until the next call.
    static char name[INPUT_NAME_MAX];
    return INPUT_SourceName(name, (unsigned)(uintptr_t)data + 1);
}

static const char *value_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    static char num[8];
    tfp_snprintf(num, sizeof(num), "%d", cp.pctvalue[(uintptr_t)data]);
    return num;
}

static s32 bar_cb(void *data) { return cp.pctvalue[(uintptr_t)data]; }

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= ROWS_ON_SCREEN)
        return 0;
    int h = text_height();
    LabelDesc name_desc = labelDesc;
    name_desc.font = Display.font[cp.type == MONITOR_RAWINPUT ? DEFAULT_FONT : MICRO_FONT].font;
    LabelDesc value_desc = Display.font[MICRO_FONT];
    value_desc.style = LABEL_RIGHT;
    for (int j = 0; j < 2; j++) {
        // n is the position in the list, w the widget slot on screen. Absolute row 3 shown as
        // relative row 1 puts entries 6 and 7 into slots 2 and 3.
        int n = 2 * absrow + j;
        // An odd number of entries leaves the right half of the last row empty.
        if (n >= cp.num_bars)
            break;
        int w = 2 * relrow + j;
        int x0 = j * HALF_X;
        // The name callback gets the entry number cp.ch[n], while value and bar get the position
        // n, because pctvalue is indexed by position.
        GUI_CreateLabelBox(&gui->chan[w], x0, y, 0, h, &name_desc, name_cb, NULL, (const void *)(uintptr_t)cp.ch[n]);
        GUI_CreateLabelBox(&gui->value[w], x0 + VALUE_DX, y, VALUE_W, h, &value_desc, value_cb, NULL,
                           (const void *)(uintptr_t)n);
        GUI_CreateBarGraph(&gui->bar[w], x0, y + h, BAR_W, BAR_H, -125, 125, TRIM_HORIZONTAL, bar_cb,
                           (void *)(uintptr_t)n);
    }
    return 0;
}

/* Navigation columns: the left bar and value, the right bar and value. */
static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= ROWS_ON_SCREEN)
        return NULL;
    // Wraps the column in both directions. The extra + 4 is needed because % keeps the sign: -1
    // becomes 3, the right value, and 5 becomes 1, the left value.
    col = ((col % 4) + 4) % 4;
    int w = 2 * relrow + col / 2;
    return col % 2 ? (guiObject_t *)&gui->value[w] : (guiObject_t *)&gui->bar[w];
}

static const char *arrow_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return cp.type == MONITOR_RAWINPUT ? "<-" : "->";
}

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    u32 left = CHAN_ButtonMask(BUT_LEFT), right = CHAN_ButtonMask(BUT_RIGHT);
    if (!(button & (left | right)))
        return default_button_action_cb(button, flags, data);
    // Only the release switches the view; the other events of LEFT and RIGHT are consumed by the
    // return of 1 and never reach the default action.
    if (flags & BUTTON_RELEASE) {
        if ((button & right) && cp.type == MONITOR_MIXEROUTPUT) {
            // view has to change before the call, since PAGE_ChantestInit derives cp.type from it
            // and rebuilds the whole page.
            view = MONITOR_RAWINPUT;
            PAGE_ChantestInit(0);
        } else if ((button & left) && cp.type == MONITOR_RAWINPUT) {
            view = MONITOR_MIXEROUTPUT;
            PAGE_ChantestInit(0);
        }
    }
    return 1;
}

void PAGE_ChantestInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_SetActionCB(action_cb);
    PAGE_RemoveAllObjects();
    // Must come before the header, fill_entries and the row callback, which all depend on cp.type.
    cp.type = view == MONITOR_RAWINPUT ? MONITOR_RAWINPUT : MONITOR_MIXEROUTPUT;
    cp.is_locked = 0;
    PAGE_ShowHeader(_tr(cp.type == MONITOR_RAWINPUT ? "Stick input" : "Mixer output"));
    fill_entries();
    // Text height plus 4 pixels of bar and 1 of spacing: 8 + 5 = 13 for the mixer view. It has to
    // stay in step with text_height and BAR_H.
    int row_height = cp.type == MONITOR_RAWINPUT ? LINE_HEIGHT + 5 : 13;
    // The row count rounds up, so 7 entries take 4 rows. fill_entries must have run by now to set
    // num_bars.
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, (u8)row_height,
                         (u8)((cp.num_bars + 1) / 2), row_cb, getobj_cb, NULL, NULL);
    GUI_CreateLabelBox(&gui->page, 118, 0, 10, HEADER_HEIGHT, DEFAULT_DESC, arrow_cb, NULL, NULL);
}

void PAGE_ChantestEvent(void)
{
    int first = GUI_ScrollableCurrentRow(&gui->scrollable);
    int shown = GUI_ScrollableVisibleRows(&gui->scrollable);
    // Entries scrolled out of view are updated too, so a row that scrolls in shows a recent value;
    // only the redraw is limited to visible rows.
    for (int n = 0; n < cp.num_bars; n++) {
        s16 v = entry_value(cp.ch[n]);
        if (v == cp.pctvalue[n])
            continue;
        cp.pctvalue[n] = v;
        int row = n / 2;
        if (row >= first && row < first + shown && row - first < ROWS_ON_SCREEN) {
            // The inverse of the mapping in row_cb: with first = 2, entry 7 is in row 3 and uses
            // slot 2 * 1 + 1 = 3.
            int w = 2 * (row - first) + n % 2;
            GUI_Redraw(&gui->value[w]);
            GUI_Redraw(&gui->bar[w]);
        }
    }
}

void PAGE_ChantestExit(void) { BUTTON_UnregisterCallback(&cp.action); }

/* Start-up state: the mixer outputs first (tests start more than once). */
void PAGE_ChantestReset(void) { view = MONITOR_MIXEROUTPUT; }
