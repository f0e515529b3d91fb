/* The main page: the model name and the model's layout elements (value
 * boxes, toggle icons, bars, trims, icon, battery, radio power), kept
 * current on every user-interface tick. */
#include "config/layout.h"
#include "config/modelfile.h"
#include "inputs.h"
#include "mixer.h"
#include "trims.h"
#include "pages/128x64x1/pagemem.h"
#include "pages/128x64x1/toggle_icons.h"
#include "screen/128x64x1/lcd.h"
#include "telemetry.h"
#include "timer.h"
#include "tx.h"

// Both macros name one page's part of memory shared with the other pages, so what lies there holds
// only while this page is the one built.
#define gui (&gui_objs.u.mainpage)
#define mp (pagemem.u.main_page)

#define BATTERY_SCAN_MSEC 2000
#define NUM_TIMER_SRC TIMER_COUNT
#define NUM_TELEM_SRC 58
#define FIRST_TELEM_SRC (NUM_TIMER_SRC + 1)
#define FIRST_CHAN_SRC (FIRST_TELEM_SRC + NUM_TELEM_SRC) /* 63 */

static u32 next_scan;

/* ---- layout elements ---- */
static u32 elem_word(const struct elem *e)
{
    // Low byte first: x is in bits 0 to 8, y in 9 to 17, the type in 18 to 21 and the source in
    // the top byte. For x = 10, y = 20, type 2 and source 0 the word is 10 + 20 * 512 + 2 * 262144
    // = 534538.
    return (u32)e->blob[0] | ((u32)e->blob[1] << 8) | ((u32)e->blob[2] << 16) | ((u32)e->src << 24);
}
static unsigned elem_x(const struct elem *e) { return elem_word(e) & 0x1ff; }
static unsigned elem_y(const struct elem *e) { return (elem_word(e) >> 9) & 0x1ff; }
static unsigned elem_type(const struct elem *e) { return (elem_word(e) >> 18) & 0x0f; }
// An element at (0, 0) ends the list, whatever its type, so the loops here stop at it and elements
// stored after it are not reached.
static int elem_end(const struct elem *e) { return elem_x(e) == 0 && elem_y(e) == 0; }

// Width, then height, in pixels. The type is the index, so the rows must keep the order of the
// ELEM_ values.
static const u8 elem_size[ELEM_LAST][2] = {
    {48, 10}, /* ELEM_SMALLBOX */
    {48, 14}, /* ELEM_BIGBOX */
    {8, 11},  /* ELEM_TOGGLE */
    {4, 24},  /* ELEM_BAR */
    {4, 49},  /* ELEM_VTRIM */
    {49, 4},  /* ELEM_HTRIM */
    {52, 36}, /* ELEM_MODELICO */
    {26, 6},  /* ELEM_BATTERY */
    {26, 6},  /* ELEM_TXPOWER */
};

void GetElementSize(unsigned type, u16 *w, u16 *h)
{
    if (type >= ELEM_LAST) {
        *w = *h = 0;
        return;
    }
    *w = elem_size[type][0];
    *h = elem_size[type][1];
}

// Returns 0 for the list end or an unknown type and then leaves the four outputs unset, so callers
// must test the result before using them.
int GetWidgetLoc(struct elem *elem, u16 *x, u16 *y, u16 *w, u16 *h)
{
    unsigned type = elem_type(elem);
    if (elem_end(elem) || type >= ELEM_LAST)
        return 0;
    *x = elem_x(elem);
    *y = elem_y(elem);
    GetElementSize(type, w, h);
    // With an icon chosen, the file's own size replaces the table's 52 x 36, which stays when the
    // dimensions can't be read. Cutting follows: at y = 40 a height of 36 would reach row 76, so
    // it becomes 64 - 40 = 24. A position off the screen gives size 0, not a negative number
    // wrapped into a u16.
    if (type == ELEM_MODELICO && Model.icon[0]) {
        u16 iw, ih;
        if (LCD_ImageDimensions(CONFIG_GetCurrentIcon(), &iw, &ih)) {
            *w = iw;
            *h = ih;
        }
        /* the picture is cut at the screen edges */
        if (*y + *h > 64)
            *h = *y < 64 ? 64 - *y : 0;
        if (*x + *w > 128)
            *w = *x < 128 ? 128 - *x : 0;
    }
    return 1;
}

// Folds both box sizes into one class and both trim directions into another, so each pair is
// searched, counted and numbered as one group.
static unsigned type_class(unsigned type)
{
    if (type == ELEM_BIGBOX)
        return ELEM_SMALLBOX;
    if (type == ELEM_HTRIM)
        return ELEM_VTRIM;
    return type;
}

// The search includes idx itself, so a caller that wants the next match must pass the last result
// plus 1. A negative idx starts at 0, and the result is -1 when the list ends first.
int MAINPAGE_FindNextElem(unsigned type, int idx)
{
    for (int i = idx < 0 ? 0 : idx; i < LAYOUT_ELEM_COUNT; i++) {
        const struct elem *e = &Model.pagecfg2.elem[i];
        if (elem_end(e))
            break;
        if (type_class(elem_type(e)) == type_class(type))
            return i;
    }
    return -1;
}

const char *GetElemName(int type) { return type >= 0 && type < ELEM_LAST ? _tr(LAYOUT_ElemName(type)) : ""; }

// Turns the n-th element of a class, counted from 0, into its list index. In a list of box, bar,
// big box, asking for box 1 finds index 0, steps once and returns 2. The result is -1 when the
// class has too few elements.
int elem_rel_to_abs(int type, int n)
{
    int idx = MAINPAGE_FindNextElem((unsigned)type, 0);
    while (idx >= 0 && n-- > 0)
        idx = MAINPAGE_FindNextElem((unsigned)type, idx + 1);
    return idx;
}

// The reverse of elem_rel_to_abs: counts the elements of the same class before idx. In a list of
// box, bar, big box, index 2 gives 1. An index outside the list gives 0, the same as a first
// element.
int elem_abs_to_rel(int idx)
{
    if (idx < 0 || idx >= LAYOUT_ELEM_COUNT)
        return 0;
    unsigned type = elem_type(&Model.pagecfg2.elem[idx]);
    int n = 0;
    for (int i = MAINPAGE_FindNextElem(type, 0); i >= 0 && i < idx; i = MAINPAGE_FindNextElem(type, i + 1))
        n++;
    return n;
}

int elem_get_count(int type)
{
    int n = 0;
    for (int i = MAINPAGE_FindNextElem((unsigned)type, 0); i >= 0; i = MAINPAGE_FindNextElem((unsigned)type, i + 1))
        n++;
    return n;
}

/* ---- value boxes ---- */
enum BoxKind { BOX_NONE, BOX_TIMER, BOX_TELEM, BOX_CHAN };

// Splits the one source number by range, lowest first, so each test relies on the ones before it.
// Source 4 is a timer, 5 to 62 are telemetry and 63 is the first channel.
static enum BoxKind box_kind(u8 src)
{
    if (src == 0)
        return BOX_NONE;
    if (src < FIRST_TELEM_SRC)
        return BOX_TIMER;
    if (src < FIRST_CHAN_SRC)
        return BOX_TELEM;
    if (src - FIRST_CHAN_SRC < MIXED_CHANNEL_COUNT)
        return BOX_CHAN;
    return BOX_NONE; /* beyond every channel: shown as an empty box */
}

// Channel values run to 10000 for 100 percent. The division drops the fraction towards zero, so
// -50 shows as 0.
static s32 chan_percent(int ch) { return MIXER_GetChannel(ch, (enum LimitMask)(APPLY_SAFETY | APPLY_SCALAR)) / 100; }

static s32 box_value(u8 src)
{
    switch (box_kind(src)) {
    case BOX_TIMER:
        return TIMER_GetValue(src - 1);
    case BOX_TELEM:
        // Timers and channels are counted from 0 but telemetry from 1, so only the timer count is
        // taken off: source 5 becomes telemetry value 1.
        return TELEMETRY_GetValue(src - NUM_TIMER_SRC);
    case BOX_CHAN:
        return chan_percent(src - FIRST_CHAN_SRC);
    default:
        return 0;
    }
}

static const char *box_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    // One buffer serves all the boxes, so the returned text lasts only until the next call.
    static char text[32];
    // The callback data is the element's index, not its source, so the text follows the model's
    // current source.
    u8 src = Model.pagecfg2.elem[(uintptr_t)data].src;
    text[0] = 0;
    switch (box_kind(src)) {
    case BOX_TIMER:
        TIMER_SetString(text, TIMER_GetValue(src - 1));
        break;
    case BOX_TELEM:
        TELEMETRY_GetValueStr(text, src - NUM_TIMER_SRC);
        break;
    case BOX_CHAN:
        tfp_snprintf(text, sizeof(text), "%3d%%", (int)chan_percent(src - FIRST_CHAN_SRC));
        break;
    default:
        break;
    }
    return text;
}

static const LabelDesc *box_desc(unsigned type, int negative)
{
    if (type == ELEM_BIGBOX)
        return &Display.font[negative ? BIGBOXNEG_FONT : BIGBOX_FONT];
    return &Display.font[negative ? SMALLBOXNEG_FONT : SMALLBOX_FONT];
}

/* ---- bars and trims ---- */
static s32 bar_cb(void *data)
{
    u8 src = Model.pagecfg2.elem[(uintptr_t)data].src;
    // Channels are counted from 0 here and stored from 1. Source 0 must not get this far;
    // create_elems builds no bar for it.
    return MIXER_GetChannel(src - 1, APPLY_SAFETY);
}

static s32 trim_cb(void *data)
{
    u8 src = Model.pagecfg2.elem[(uintptr_t)data].src;
    // Multiplying by 100 brings the trim to the graph's scale of -10000 to 10000: a trim of 50
    // gives 5000, half of the upper range. The range test covers only sources that are too high,
    // so create_elems has to keep out source 0.
    return src > TRIM_COUNT ? 0 : *MIXER_GetTrim(src - 1) * 100;
}

/* ---- battery and power ---- */
static const char *battery_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    static char text[12];
    // Readings are in millivolts, and 1000 or less is shown as dashes. 8345 gives 8345 / 1000 = 8
    // and 345 / 10 = 34, so \" 8.34V\"; the last digit is cut, not rounded.
    if (mp.battery <= 1000)
        tfp_snprintf(text, sizeof(text), "-.--V");
    else
        tfp_snprintf(text, sizeof(text), "%2d.%02dV", mp.battery / 1000, (mp.battery % 1000) / 10);
    return text;
}

static const char *txpower_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return Model.tx_power < TXPOWER_LAST ? RADIO_TX_POWER_VAL[Model.tx_power] : "";
}

/* ---- toggles ---- */
static int is_switch_source(u8 src) { return src >= INP_RUD_DR0 && src <= INP_FMOD2; }

/* The icon a toggle shows now, 0 for none. */
static u8 toggle_icon(const struct elem *e)
{
    // The mask leaves only the source number, so any other bits stored with it don't disturb the
    // range test or the index into raw.
    u8 src = e->src & SOURCE_MASK;
    if (src == 0 || src > NUM_SOURCES) /* beyond every source: a layout fault, shown as none */
        return 0;
    volatile s32 *raw = MIXER_GetInputs();
    if (is_switch_source(src)) {
        // A switch has one input per position, in a row from src. The first one that is on and has
        // an icon wins: with extra = {5, 0, 7} and the third position on, j = 2 returns 7. A
        // position without an icon shows nothing.
        for (int j = 0; j < 3; j++)
            if (e->extra[j] && src + j < INP_LAST && raw[src + j] > 0)
                return e->extra[j];
        return 0;
    }
    // Any other source has two states: extra[1] above zero, extra[0] at zero or below.
    return e->extra[raw[src] > 0 ? 1 : 0];
}

static void update_toggle(guiImage_t *img, const struct elem *e)
{
    u8 icon = toggle_icon(e);
    if (icon) {
        struct ImageMap map = TGLICO_GetImage(icon);
        // The picture is set before the widget is shown, so a toggle coming out of hiding does not
        // appear with its former icon.
        GUI_ChangeImage(img, map.file, map.x_off, map.y_off);
        GUI_SetHidden(&img->header, 0);
    } else {
        GUI_SetHidden(&img->header, 1);
    }
}

/* ---- building the page ---- */
static unsigned main_button_cb(u32 button, unsigned flags, void *data);

// Index i ties together the model element, its widget and its last shown value in mp.elem. The
// stored value is what PAGE_MainEvent compares against, so it is filled in as the widget is made.
static void create_elems(void)
{
    for (int i = 0; i < LAYOUT_ELEM_COUNT; i++) {
        struct elem *e = &Model.pagecfg2.elem[i];
        u16 x, y, w, h;
        if (!GetWidgetLoc(e, &x, &y, &w, &h))
            break;
        unsigned type = elem_type(e);
        void *data = (void *)(uintptr_t)i;
        switch (type) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX: {
            enum BoxKind kind = box_kind(e->src);
            // This break leaves only the switch. The element gets no widget, its flags stay
            // cleared by PAGE_MainInit, and PAGE_MainEvent passes over it.
            if (kind == BOX_NONE)
                break;
            mp.elem[i] = box_value(e->src);
            // A timer that is already below zero gets its negative look from the start, since the
            // tick changes the look only when the sign changes.
            GUI_CreateLabelBox(&gui->elem[i].box, x, y, w, h, box_desc(type, kind == BOX_TIMER && mp.elem[i] < 0),
                               box_text_cb, NULL, data);
            break;
        }
        case ELEM_TOGGLE: {
            struct ImageMap map = TGLICO_GetImage(e->extra[0]);
            GUI_CreateImageOffset(&gui->elem[i].img, x, y, w, h, map.x_off, map.y_off, map.file, NULL, NULL);
            /* the switch's icon from the first drawing on, not only from the next tick */
            update_toggle(&gui->elem[i].img, e);
            break;
        }
        case ELEM_BAR:
            if (!e->src || e->src > MIXED_CHANNEL_COUNT)
                break;
            mp.elem[i] = bar_cb(data);
            GUI_CreateBarGraph(&gui->elem[i].bar, x, y, w, h, -10000, 10000, BAR_VERTICAL, bar_cb, data);
            break;
        case ELEM_VTRIM:
        case ELEM_HTRIM:
            if (!e->src || e->src > TRIM_COUNT)
                break;
            mp.elem[i] = trim_cb(data);
            GUI_CreateBarGraph(&gui->elem[i].bar, x, y, w, h, -10000, 10000,
                               type == ELEM_VTRIM ? TRIM_VERTICAL : TRIM_INVHORIZONTAL, trim_cb, data);
            break;
        case ELEM_MODELICO:
            GUI_CreateImageOffset(&gui->elem[i].img, x, y, w, h, 0, 0, CONFIG_GetCurrentIcon(), NULL, NULL);
            break;
        case ELEM_BATTERY:
            GUI_CreateLabelBox(&gui->elem[i].box, x, y, w, h, &Display.font[MICRO_FONT], battery_cb, NULL, NULL);
            break;
        case ELEM_TXPOWER:
            GUI_CreateLabelBox(&gui->elem[i].box, x, y, w, h, &Display.font[MICRO_FONT], txpower_cb, NULL, NULL);
            break;
        }
    }
}

/* The model name ends where the first element on its rows begins, so that a
 * long name is cut there instead of running over the read-outs. */
static u16 name_width(u16 name_y)
{
    u16 tw, th;
    // The font must be set before measuring, as the text height decides which elements count as
    // being on the name's rows.
    LCD_SetFont(Display.font[SMALL_FONT].font ? Display.font[SMALL_FONT].font : Display.font[DEFAULT_FONT].font);
    LCD_GetStringDimensions((const u8 *)Model.name, &tw, &th);
    u16 limit = 128; /* the screen width */
    for (int i = 0; i < LAYOUT_ELEM_COUNT; i++) {
        u16 x, y, w, h;
        if (!GetWidgetLoc(&Model.pagecfg2.elem[i], &x, &y, &w, &h))
            break;
        // The rows overlap when each starts above the other's end. For a name at row 1 and 7 high,
        // a box at y = 5 counts (5 < 8), one at y = 8 does not. Elements at x = 0 are left out, as
        // they would leave the name no width.
        if (x > 0 && x < limit && y < name_y + th && y + h > name_y)
            limit = x;
    }
    // Leaves one free column before the element: one at x = 60 gives a width of 59. With no
    // element in the way the full 128 is used.
    return limit < 128 ? limit - 1 : limit;
}

void PAGE_MainInit(int page)
{
    (void)page;
    // Must come before create_elems, which stores the first values in mp.elem.
    memset(&mp, 0, sizeof(mp));
    PAGE_SetModal(0);
    PAGE_SetActionCB(main_button_cb);
    /* the widget set shares its memory with the other pages': unlink first */
    PAGE_RemoveAllObjects();
    // Clearing also resets the in-use flags, which PAGE_MainEvent relies on to tell built widgets
    // from elements that got none.
    memset(gui, 0, sizeof(*gui));
    next_scan = CLOCK_getms() + BATTERY_SCAN_MSEC;
    GUI_CreateLabelBox(&gui->name, 0, 1, name_width(1), 0, &Display.font[SMALL_FONT], NULL, NULL, Model.name);
    create_elems();
    // Read at once, because mp.battery is 0 after the clearing and the label would show dashes
    // until the first scan two seconds later.
    mp.battery = PWR_ReadVoltage();
}

static int in_use(guiObject_t *obj) { return obj->flags & OBJ_USED; }

static void update_battery(guiLabel_t *label)
{
    u32 now = CLOCK_getms();
    // The signed difference keeps working when the millisecond counter wraps: with next_scan at
    // 0xfffffff0 and now at 0x10 it is 32, so the scan is due. A plain comparison would wait
    // almost a full turn of the counter.
    if ((s32)(now - next_scan) < 0)
        return;
    next_scan = now + BATTERY_SCAN_MSEC;
    s32 volt = PWR_ReadVoltage();
    // Testing the style as well makes the change and its redraw happen once, not at every scan
    // while the voltage stays low.
    if (volt < Transmitter.batt_alarm && label->desc.style != LABEL_INVERTED) {
        LabelDesc desc = label->desc;
        desc.style = LABEL_INVERTED;
        GUI_SetLabelDesc(label, &desc);
        GUI_Redraw(label);
    }
    /* A one-step rise is ignored so the reading does not flicker upwards */
    s32 step_new = volt / 10, step_old = mp.battery / 10;
    // Steps are 10 mV. From 8340, a reading of 8350 is ignored, while 8330 or 8360 is taken. An
    // ignored reading isn't stored, so a slow rise still shows once it is two steps up.
    if (step_new != step_old && step_new != step_old + 1) {
        mp.battery = volt;
        GUI_Redraw(label);
    }
}

// Compares each live value with the one last shown in mp.elem and redraws on a difference, so an
// unchanged value box, bar or trim costs no drawing. Nothing is updated while a modal page is up.
void PAGE_MainEvent(void)
{
    if (PAGE_GetModal())
        return;
    for (int i = 0; i < LAYOUT_ELEM_COUNT; i++) {
        struct elem *e = &Model.pagecfg2.elem[i];
        if (elem_end(e))
            break;
        unsigned type = elem_type(e);
        union mainpage_elem *w = &gui->elem[i];
        // The widget is a union, and its flags are read through box whichever kind was built. The
        // type is checked too, because this loop passes over an unknown type where create_elems
        // stops.
        if (type >= ELEM_LAST || !in_use(&w->box.header))
            continue;
        switch (type) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX: {
            s32 val = box_value(e->src);
            switch (box_kind(e->src)) {
            case BOX_TIMER:
                // The sign needs its own test: -500 and 500 both give 0 when divided by 1000, so
                // the seconds test alone would miss the change of look.
                if ((val < 0) != (mp.elem[i] < 0)) {
                    GUI_SetLabelDesc(&w->box, box_desc(type, val < 0));
                    mp.elem[i] = val;
                    GUI_Redraw(&w->box);
                } else if (val / 1000 != mp.elem[i] / 1000) {
                    mp.elem[i] = val;
                    GUI_Redraw(&w->box);
                }
                break;
            case BOX_TELEM:
                if (TELEMETRY_HasAlarm(e->src - NUM_TIMER_SRC) || !TELEMETRY_IsUpdated(0xff)) {
                    GUI_SetLabelDesc(&w->box, box_desc(type, 1));
                } else if (val != mp.elem[i]) {
                    GUI_SetLabelDesc(&w->box, box_desc(type, 0));
                    mp.elem[i] = val;
                    GUI_Redraw(&w->box);
                }
                break;
            case BOX_CHAN:
                if (val != mp.elem[i]) {
                    mp.elem[i] = val;
                    GUI_Redraw(&w->box);
                }
                break;
            default:
                break;
            }
            break;
        }
        case ELEM_TOGGLE:
            update_toggle(&w->img, e);
            break;
        case ELEM_BAR:
        case ELEM_VTRIM:
        case ELEM_HTRIM: {
            // Calls the graph's own callback with the same index, so the value compared is worked
            // out just as the drawn one is.
            s32 val = type == ELEM_BAR ? bar_cb((void *)(uintptr_t)i) : trim_cb((void *)(uintptr_t)i);
            if (val != mp.elem[i]) {
                mp.elem[i] = val;
                GUI_Redraw(&w->bar);
            }
            break;
        }
        case ELEM_BATTERY:
            update_battery(&w->box);
            break;
        default: /* model icon and radio power never change here */
            break;
        }
    }
}

void PAGE_MainExit(void) {}

// ENTER, RIGHT and LEFT act on the press and return 1, which marks the event as used. Other events
// reach the trims at the end.
static unsigned main_button_cb(u32 button, unsigned flags, void *data)
{
    if ((flags & BUTTON_PRESS) && (button & CHAN_ButtonMask(BUT_ENTER))) {
        PAGE_PushByID(PAGEID_MENU, 0);
        return 1;
    }
    if ((flags & BUTTON_PRESS) && (button & CHAN_ButtonMask(BUT_RIGHT))) {
        for (unsigned i = 0; i < TIMER_COUNT; i++)
            TIMER_StartStop(i);
        return 1;
    }
    if ((flags & BUTTON_PRESS) && (button & CHAN_ButtonMask(BUT_LEFT))) {
        for (unsigned i = 0; i < TIMER_COUNT; i++)
            TIMER_Reset(i);
        return 1;
    }
    // A quick page is tried first on a long press; if it doesn't take the button, the same event
    // goes on to the trims, so holding a trim button can still work.
    if ((flags & BUTTON_LONGPRESS) && PAGE_QuickPage(button, flags, data))
        return 1;
    return MIXER_UpdateTrim(button, flags, data);
}
