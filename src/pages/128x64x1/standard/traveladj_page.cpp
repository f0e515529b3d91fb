/* Travel adjust: each channel's down and up travel. */
#include "pages/128x64x1/pagemem.h"
#include "pages/128x64x1/standard/standard.h"

// Edits how far each channel travels down and up, stored as servoscale_neg and servoscale in its
// Limit. Each list row holds the channel name and both editors. A servoscale_neg of 0 means that
// both directions share servoscale, and the callbacks keep to that rule: up_cb splits the scales
// when the shared one moves, and down_cb joins them again when they are equal. An edit also sets
// the end point of its own side.
#define gui (&gui_objs.u.stdtravel)

#define NAME_W 43
#define DOWN_X 44
#define UP_X 85
#define SEL_W 39
#define SCALE_MAX 175
#define LIMIT_MIN 150 /* the end points never go below the default */

static const char *up_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    struct Limit *l = &Model.limits[(uintptr_t)data % OUTPUT_CHANNEL_COUNT];
    u8 changed;
    u8 old = l->servoscale;
    l->servoscale = (u8)GUI_TextSelectHelper(l->servoscale, 1, SCALE_MAX, dir, 1, 5, &changed);
    if (changed) {
        // Above 150 the end point follows the scale: a scale of 160 gives 160, while 120 gives
        // 150.
        l->max = l->servoscale > LIMIT_MIN ? l->servoscale : LIMIT_MIN;
        // With a shared scale of 100, raising up to 101 pins down at 100; otherwise down would
        // move to 101 as well.
        if (!l->servoscale_neg)
            l->servoscale_neg = old; /* the down side keeps its travel */
        GUI_Redraw(&gui->scrollable);
    }
    static char str[8];
    tfp_snprintf(str, sizeof(str), "+%d", l->servoscale);
    return str;
}

static const char *down_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    struct Limit *l = &Model.limits[(uintptr_t)data % OUTPUT_CHANNEL_COUNT];
    u8 changed;
    int down = -(int)(l->servoscale_neg ? l->servoscale_neg : l->servoscale);
    // Zero is left out of the range because a stored 0 means the shared scale.
    down = GUI_TextSelectHelper(down, -SCALE_MAX, -1, dir, 1, 5, &changed);
    if (changed) {
        // The down limit is stored as a magnitude: -160 sets min to 160.
        u8 mag = (u8)-down;
        l->servoscale_neg = mag;
        l->min = mag > LIMIT_MIN ? mag : LIMIT_MIN;
        if (mag == l->servoscale)
            l->servoscale_neg = 0; /* one scale for both directions */
    }
    static char str[8];
    tfp_snprintf(str, sizeof(str), "%d", down);
    return str;
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= PAGE_MAX_ROWS)
        return 0;
    void *ch = (void *)(uintptr_t)absrow;
    GUI_CreateLabelBox(&gui->name[relrow], 0, y, NAME_W, LINE_HEIGHT, DEFAULT_DESC, STDMIX_channelname_cb, NULL, ch);
    GUI_CreateTextSelectPlate(&gui->down[relrow], DOWN_X, y, SEL_W, LINE_HEIGHT, DEFAULT_DESC, NULL, down_cb, ch);
    GUI_CreateTextSelectPlate(&gui->up[relrow], UP_X, y, SEL_W, LINE_HEIGHT, DEFAULT_DESC, NULL, up_cb, ch);
    return 1;
}

void PAGE_TravelAdjInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_TRAVELADJ));
    LabelDesc desc = *DEFAULT_DESC;
    desc.style = LABEL_CENTER;
    u16 y = HEADER_HEIGHT;
    GUI_CreateLabelBox(&gui->dnlbl, DOWN_X, y, SEL_W, LINE_HEIGHT, &desc, NULL, NULL, _tr("Down"));
    GUI_CreateLabelBox(&gui->uplbl, UP_X, y, SEL_W, LINE_HEIGHT, &desc, NULL, NULL, _tr("Up"));
    int rows = Model.num_channels >= 1 && Model.num_channels <= OUTPUT_CHANNEL_COUNT ? Model.num_channels
                                                                                     : OUTPUT_CHANNEL_COUNT;
    // The list starts one line lower to leave room for the Down and Up captions.
    y += LINE_SPACE;
    GUI_CreateScrollable(&gui->scrollable, 0, y, 128, 64 - y, LINE_SPACE, (u8)rows, row_cb, NULL, NULL, NULL);
    GUI_SetSelected(GUI_ShowScrollableRowCol(&gui->scrollable, 0, 0));
}
