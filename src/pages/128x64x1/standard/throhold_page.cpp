/* Throttle hold: the throttle channel's safety switch (the hold switch) and
 * the value it holds the throttle at. */
#include "pages/128x64x1/pagemem.h"
#include "pages/128x64x1/standard/standard.h"

// Switches the throttle channel's hold on or off and edits the value it holds. Both callbacks
// reach the same Limit through throttle(), where a nonzero safetysw means the hold is on. hold_cb
// redraws the position row when it handles a switch on or off, since position_cb shows "Off" and
// ignores edits while the hold is off.
#define gui (&gui_objs.u.stdthold)

#define VALUE_X 63
#define VALUE_W 60
#define HOLD_MAX 200
#define HOLD_DEFAULT (-110)

// The modulo keeps the index inside limits whatever throttle channel is mapped.
static struct Limit *throttle(void) { return &Model.limits[mapped_std_channels.throttle % OUTPUT_CHANNEL_COUNT]; }

static const char *hold_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    struct Limit *l = throttle();
    if (dir > 0 && !l->safetysw) {
        u8 sw = mapped_std_channels.switches[SWITCHFUNC_HOLD] & SOURCE_MASK;
        // Without a hold switch the result is 0, so the hold stays off.
        l->safetysw = sw ? (u8)(sw | SOURCE_INVERTED) : 0;
        // Zero counts as not set: a position of 0 becomes -110 when the hold is switched on, while
        // another value survives switching off and on.
        if (l->safetyval == 0)
            l->safetyval = HOLD_DEFAULT;
        GUI_Redraw(&gui->value[1]);
    } else if (dir < 0 && l->safetysw) {
        l->safetysw = 0;
        GUI_Redraw(&gui->value[1]);
    }
    return l->safetysw ? _tr("On") : _tr("Off");
}

static const char *position_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    struct Limit *l = throttle();
    if (!l->safetysw)
        return _tr("Off");
    l->safetyval = (s16)GUI_TextSelectHelper(l->safetyval, -HOLD_MAX, HOLD_MAX, dir, 1, 5, NULL);
    static char str[8];
    tfp_snprintf(str, sizeof(str), "%d", l->safetyval);
    return str;
}

void PAGE_ThroHoldInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_THROHOLD));
    static const char *const labels[2] = {"Thr hold", "Hold position"};
    static const guiTextSelectValueCB values[2] = {hold_cb, position_cb};
    for (int i = 0; i < 2; i++) {
        u16 y = (u16)(HEADER_HEIGHT + 1 + i * LINE_SPACE);
        GUI_CreateLabelBox(&gui->label[i], 0, y, VALUE_X - 1, LINE_HEIGHT, DEFAULT_DESC, NULL, NULL, _tr(labels[i]));
        GUI_CreateTextSelectPlate(&gui->value[i], VALUE_X, y, VALUE_W, LINE_HEIGHT, DEFAULT_DESC, NULL, values[i],
                                  NULL);
    }
    GUI_SetSelected((guiObject_t *)&gui->value[0]);
}
