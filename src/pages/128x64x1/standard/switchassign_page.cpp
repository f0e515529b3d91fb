/* Switch assignment: the switch of each function; ENTER rewrites the
 * function channels' mixers for the new assignment. */
#include "inputs.h"
#include "music.h"
#include "pages/128x64x1/pagemem.h"
#include "pages/128x64x1/standard/standard.h"

// Lets the user pick a switch per function on a working copy, which takes effect only on ENTER.
// Init calls STDMIXER_InitSwitches, then copies each switch, reduced to its first position, into
// sp.switches; switch_cb edits that copy alone. Releasing ENTER runs apply, which copies the
// selection back, updates the throttle's safety switch and calls STDMIXER_SaveSwitches. Edits left
// without ENTER are dropped, as the next Init fills the copy afresh.
#define gui (&gui_objs.u.stdswitch)
#define sp (pagemem.u.std_page)

#define VALUE_X 63
#define VALUE_W 60
/* Switches only: the first position of the first and of the last switch. */
#define FIRST_SWITCH INP_RUD_DR0
#define LAST_SWITCH INP_FMOD0

static const char *const labels[SWITCHFUNC_LAST] = {"Fly mode",     "Thr hold",     "Gyro sense",
                                                    "D/R&Exp -AIL", "D/R&Exp -ELE", "D/R&Exp -RUD"};

static const char *switch_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    u8 *sw = &sp.switches[(uintptr_t)data % SWITCHFUNC_LAST];
    unsigned next = INPUT_SelectAbbrevSource(*sw, dir);
    // Sources below the first switch are raised to it, and a result past the last one leaves the
    // selection as it was, so the copy stays within the switch range.
    if (next < FIRST_SWITCH)
        next = FIRST_SWITCH;
    if (next <= LAST_SWITCH)
        *sw = (u8)next;
    static char name[INPUT_NAME_MAX];
    return INPUT_SourceNameAbbrevSwitch(name, *sw);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= PAGE_MAX_ROWS || absrow >= SWITCHFUNC_LAST)
        return 0;
    GUI_CreateLabelBox(&gui->label[relrow], 0, y, VALUE_X - 1, LINE_HEIGHT, DEFAULT_DESC, NULL, NULL,
                       _tr(labels[absrow]));
    GUI_CreateTextSelectPlate(&gui->value[relrow], VALUE_X, y, VALUE_W, LINE_HEIGHT, DEFAULT_DESC, NULL, switch_cb,
                              (void *)(uintptr_t)absrow);
    return 1;
}

static void apply(void)
{
    MUSIC_Play(MUSIC_SAVING);
    // STDMIXER_SaveSwitches takes no argument, so the new selection has to be in
    // mapped_std_channels before that call.
    memcpy(mapped_std_channels.switches, sp.switches, sizeof(sp.switches));
    struct Limit *thr = &Model.limits[mapped_std_channels.throttle % OUTPUT_CHANNEL_COUNT];
    // Only a throttle hold that is on follows the new switch; one that is off stays off.
    if (thr->safetysw)
        thr->safetysw = sp.switches[SWITCHFUNC_HOLD] | SOURCE_INVERTED;
    STDMIXER_SaveSwitches();
}

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    if (button & CHAN_ButtonMask(BUT_ENTER)) {
        // Press and repeat are swallowed as well, so the default action does not see ENTER and one
        // push applies once, on release.
        if (flags & BUTTON_RELEASE)
            apply();
        return 1;
    }
    return default_button_action_cb(button, flags, data);
}

void PAGE_SwitchAssignInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(action_cb);
    PAGE_ShowHeader(_tr("Press ENT to change"));
    STDMIXER_InitSwitches();
    for (int f = 0; f < SWITCHFUNC_LAST; f++) {
        u8 sw = mapped_std_channels.switches[f] & SOURCE_MASK;
        /* the first position of each; a function without a switch starts on the first */
        sp.switches[f] = INPUT_NumSwitchPos(sw) ? (u8)INPUT_GetFirstSwitch(sw) : (u8)FIRST_SWITCH;
    }
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, LINE_SPACE, SWITCHFUNC_LAST,
                         row_cb, NULL, NULL, NULL);
    GUI_SetSelected(GUI_ShowScrollableRowCol(&gui->scrollable, 0, 0));
}
