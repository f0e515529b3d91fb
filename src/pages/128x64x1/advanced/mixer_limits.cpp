/* The limits editor: the output stage of one channel (reverse, fail-safe,
 * safety switch and value, end points, scales, sub-trim, speed), edited in
 * the model at once; "Revert" restores what it was on entry. */
#include "inputs.h"
#include "pages/128x64x1/advanced/mixer_page.h"

#define mp (pagemem.u.mixer_page)
#define gui (&gui_objs.u.advlimit)

#define TITLE_W 77
#define REVERT_X 66
#define REVERT_W 54
#define LABEL_W 63
#define VALUE_X 63
#define VALUE_W 60

// These are the row numbers of the list in display order. They also index labels and reach the
// callbacks as their data pointer, so a new item needs its label at the same position and its own
// case in value_cb.
enum {
    ITEM_REVERSE = 0,
    ITEM_FAILSAFE,
    ITEM_SAFETY,
    ITEM_SAFEVAL,
    ITEM_MINLIMIT,
    ITEM_MAXLIMIT,
    ITEM_SCALENEG,
    ITEM_SCALEPOS,
    ITEM_SUBTRIM,
    ITEM_SPEED,
    ITEM_LAST,
};

// Shared by the value and label callbacks, so each returned string is good only until the next one
// is made.
static char text[INPUT_NAME_MAX];

/* The selector of a row, when the row is built. */
static guiTextSelect_t *row_select(int row)
{
    // Selectors exist only for rows on screen: with the list starting at row 2, row 3 is value[1].
    // Callers must expect NULL for a row scrolled out of view.
    int rel = row - GUI_ScrollableCurrentRow(&gui->scrollable);
    if (rel < 0 || rel >= PAGE_MAX_ROWS || !GUI_ScrollableHolds(&gui->scrollable, (guiObject_t *)&gui->value[rel]))
        return NULL;
    return &gui->value[rel];
}

/* Safe Val applies only with a safety switch; without one it is 0. */
static void safety_changed(void)
{
    struct Limit *l = mp.limit;
    // Masked so that a lone inversion bit (0x80) still counts as no switch.
    if (!(l->safetysw & SOURCE_MASK))
        l->safetyval = 0;
    // If the Safe Val row is out of view nothing needs updating, as row_cb sets the enable state
    // when it builds the row.
    guiTextSelect_t *sel = row_select(ITEM_SAFEVAL);
    if (sel) {
        GUI_TextSelectEnable(sel, (l->safetysw & SOURCE_MASK) != 0);
        GUI_Redraw(sel);
    }
    sel = row_select(ITEM_SAFETY);
    // A press inverts the switch, which has a meaning only when one is chosen.
    if (sel)
        GUI_TextSelectEnablePress(sel, (l->safetysw & SOURCE_MASK) != 0);
}

static s32 step(s32 value, s32 min, s32 max, int dir)
{
    return GUI_TextSelectHelper(value, min, max, (s8)dir, 1, 5, NULL);
}

static const char *number(s32 v)
{
    tfp_snprintf(text, sizeof(text), "%d", (int)v);
    return text;
}

static const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    struct Limit *l = mp.limit;
    switch ((int)(uintptr_t)data) {
    case ITEM_REVERSE:
        if (dir) {
            u8 was = l->flags;
            // The direction sets or clears the bit instead of flipping it, so repeated steps the
            // same way change nothing; a press does flip it.
            if (dir > 0)
                l->flags |= CH_REVERSE;
            else
                l->flags &= ~CH_REVERSE;
            if (was != l->flags)
                GUI_Redraw(&gui->title);
        }
        return (l->flags & CH_REVERSE) ? _tr("Reversed") : _tr("Normal");
    case ITEM_FAILSAFE:
        // While off, steps are ignored and the stored value is kept, so it reappears when
        // fail-safe is turned on again.
        if (!(l->flags & CH_FAILSAFE_EN))
            return _tr("Off");
        l->failsafe = (s8)step(l->failsafe, -125, 125, dir);
        return number(l->failsafe);
    case ITEM_SAFETY:
        if (dir) {
            u8 moved = 0;
            l->safetysw = (u8)INPUT_SelectSource(l->safetysw, dir, &moved);
            if (moved)
                safety_changed();
        }
        return INPUT_SourceName(text, l->safetysw);
    case ITEM_SAFEVAL:
        // Without a switch the value cannot be stepped, which keeps the 0 that safety_changed
        // stored.
        if (!(l->safetysw & SOURCE_MASK))
            return "0";
        l->safetyval = (s16)step(l->safetyval, -150, 150, dir);
        return number(l->safetyval);
    // The limit is stepped as a negative number and stored as its magnitude: a stored 100 is
    // stepped as -100, and one unit up gives -99, stored as 99.
    case ITEM_MINLIMIT: l->min = (u8)-step(-(s32)l->min, -250, 0, dir); return number(-(s32)l->min);
    case ITEM_MAXLIMIT: l->max = (u8)step(l->max, 0, 250, dir); return number(l->max);
    case ITEM_SCALENEG: {
        /* 0 stored: the negative side follows the positive scale */
        s32 v = l->servoscale_neg ? l->servoscale_neg : l->servoscale;
        if (dir) {
            v = step(v, 1, 250, dir);
            // Choosing the same value as the positive scale stores 0 and so links the two again.
            // With a positive scale of 100, stepping to 101 stores 101, and stepping back to 100
            // stores 0.
            l->servoscale_neg = v == l->servoscale ? 0 : (u8)v;
        }
        return number(v);
    }
    case ITEM_SCALEPOS:
        if (dir) {
            u8 was = l->servoscale;
            l->servoscale = (u8)step(l->servoscale, 1, 250, dir);
            guiTextSelect_t *neg = row_select(ITEM_SCALENEG);
            // A linked negative scale shows the positive one, so its row is out of date once that
            // changes. It may be scrolled away, hence the check on neg.
            if (was != l->servoscale && l->servoscale_neg == 0 && neg)
                GUI_Redraw(neg);
        }
        return number(l->servoscale);
    case ITEM_SUBTRIM: {
        l->subtrim = (s16)step(l->subtrim, -500, 500, dir);
        // The sign is printed separately because integer division would lose it: -5 gives "-0.5",
        // whereas -5 / 10 is plain 0.
        s32 a = l->subtrim < 0 ? -l->subtrim : l->subtrim;
        tfp_snprintf(text, sizeof(text), "%s%d.%d", l->subtrim < 0 ? "-" : "", (int)(a / 10), (int)(a % 10));
        return text;
    }
    case ITEM_SPEED: l->speed = (u8)step(l->speed, 0, 250, dir); return number(l->speed);
    default: (void)obj; return "";
    }
}

static const char *safety_input_cb(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    u8 moved = 0;
    mp.limit->safetysw = (u8)INPUT_SelectInput(mp.limit->safetysw, (unsigned)src, &moved);
    if (moved)
        safety_changed();
    // A dir of 0 asks value_cb only for the text of the new switch.
    return value_cb(obj, 0, data);
}

static void press_cb(guiObject_t *obj, void *data)
{
    struct Limit *l = mp.limit;
    switch ((int)(uintptr_t)data) {
    case ITEM_REVERSE:
        l->flags ^= CH_REVERSE;
        GUI_Redraw(&gui->title);
        break;
    case ITEM_FAILSAFE:
        l->flags ^= CH_FAILSAFE_EN;
        // obj is the fail-safe row's own selector; enabling it follows the flag, so the value can
        // be stepped only while fail-safe is on.
        GUI_TextSelectEnable((guiTextSelect_t *)obj, (l->flags & CH_FAILSAFE_EN) != 0);
        break;
    case ITEM_SAFETY:
        // Flips only a real switch: 0x05 becomes 0x85 and a second press restores 0x05. With no
        // switch the byte is left alone.
        if (l->safetysw & SOURCE_MASK) {
            l->safetysw ^= SOURCE_INVERTED;
            safety_changed();
        }
        break;
    default: break;
    }
    // Redraws just the pressed row; other widgets that depend on the change are redrawn in the
    // cases above.
    GUI_Redraw(obj);
}

// Indexed by row number. label_cb returns before reaching the table for the two scale rows, whose
// text it builds from one translated pattern and a sign.
static const char *const labels[ITEM_LAST] = {"Reverse",   "Fail-safe", "Safety", "Safe Val", "Min Limit",
                                              "Max Limit", "",          "",       "Subtrim",  "Speed"};

static const char *label_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    int row = (int)(uintptr_t)data;
    if (row == ITEM_SCALENEG || row == ITEM_SCALEPOS) {
        tfp_snprintf(text, sizeof(text), _tr_format("Scale%s"), row == ITEM_SCALENEG ? "-" : "+");
        return text;
    }
    return _tr(labels[row]);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    // absrow is the item and relrow its slot on screen; the slot is checked because it indexes the
    // label and value arrays.
    if (relrow >= PAGE_MAX_ROWS || absrow >= ITEM_LAST)
        return 0;
    struct Limit *l = mp.limit;
    // The row number itself travels in the pointer and is cast back in the callbacks; it must
    // never be dereferenced.
    void *row = (void *)(uintptr_t)absrow;
    GUI_CreateLabelBox(&gui->label[relrow], 0, y, LABEL_W, LINE_HEIGHT, &labelDesc, label_cb, NULL, row);
    LabelDesc centre = *DEFAULT_DESC;
    centre.style = LABEL_CENTER;
    guiTextSelect_t *sel = &gui->value[relrow];
    switch (absrow) {
    case ITEM_REVERSE:
    case ITEM_FAILSAFE:
        GUI_CreateTextSelectPlate(sel, VALUE_X, y, VALUE_W, LINE_HEIGHT, &centre, press_cb, value_cb, row);
        // Enable states are set at build time because widgets are reused as the list scrolls, so a
        // slot may have held another row before.
        if (absrow == ITEM_FAILSAFE)
            GUI_TextSelectEnable(sel, (l->flags & CH_FAILSAFE_EN) != 0);
        break;
    case ITEM_SAFETY:
        GUI_CreateTextSourcePlate(sel, VALUE_X, y, VALUE_W, LINE_HEIGHT, &centre, press_cb, value_cb, safety_input_cb,
                                  row);
        // Same rule as in safety_changed; keep the two in step.
        GUI_TextSelectEnablePress(sel, (l->safetysw & SOURCE_MASK) != 0);
        break;
    default:
        GUI_CreateTextSelectPlate(sel, VALUE_X, y, VALUE_W, LINE_HEIGHT, &centre, NULL, value_cb, row);
        if (absrow == ITEM_SAFEVAL)
            GUI_TextSelectEnable(sel, (l->safetysw & SOURCE_MASK) != 0);
        break;
    }
    return 1;
}

static void revert_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    *mp.limit = mp.origin_limit;
    /* the rows carry the enable states: build them again */
    GUI_RemoveScrollableObjs((guiObject_t *)&gui->scrollable);
    // The offset carries the row in its high byte, so row 3 is passed as 0x300. Using the current
    // row keeps the list where it was after a revert.
    GUI_ShowScrollableRowOffset(&gui->scrollable, (u16)(GUI_ScrollableCurrentRow(&gui->scrollable) << 8));
    GUI_RedrawAllObjects();
}

static const char *revert_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return _tr("Revert");
}

void PAGE_EditLimitsInit(int ch)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    struct Limit *l = MIXER_GetLimit(ch);
    // Leaves before mp.limit is changed, so no row is built with a NULL limit.
    if (!l)
        return; /* virtual channels have no output stage */
    mp.limit = l;
    mp.channel = (u8)ch;
    // The snapshot for "Revert" has to be taken before any row can edit the limit. mp.limit must
    // likewise be set before the list is created, since row_cb reads it.
    mp.origin_limit = *l;
    LabelDesc title = {DEFAULT_DESC->font, LABEL_UNDERLINE, 0xffff, 0, 1};
    GUI_CreateLabelBox(&gui->title, 0, 0, TITLE_W, HEADER_HEIGHT, &title, MIXPAGE_ChanNameProtoCB, NULL,
                       (const void *)(uintptr_t)ch);
    LabelDesc centre = *DEFAULT_DESC;
    centre.style = LABEL_CENTER;
    GUI_CreateButtonPlateText(&gui->revert, REVERT_X, 0, REVERT_W, HEADER_WIDGET_HEIGHT, &centre, revert_text_cb,
                              0xffff, revert_cb, NULL);
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, LINE_SPACE, ITEM_LAST, row_cb,
                         NULL, NULL, NULL);
    // Must follow the creation of the list, whose row_cb builds value[0].
    GUI_SetSelected((guiObject_t *)&gui->value[0]);
}
