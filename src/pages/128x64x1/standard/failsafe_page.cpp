/* Fail-safe: each channel's value when the receiver loses the signal, or off. */
#include "pages/128x64x1/pagemem.h"
#include "pages/128x64x1/standard/standard.h"

// Supplies the value and press callbacks for a page laid out by STANDARD_Init; both work directly
// on the model's channel limits.
#define FAILSAFE_MAX 125

static const char *failsafe_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    unsigned ch = (unsigned)(uintptr_t)data;
    if (ch >= OUTPUT_CHANNEL_COUNT)
        return _tr("None");
    struct Limit *l = &Model.limits[ch];
    // Returns before the editor helper, so turning has no effect while off and the stored value
    // survives until fail-safe is enabled again.
    if (!(l->flags & CH_FAILSAFE_EN))
        return _tr("Off");
    l->failsafe = (s8)GUI_TextSelectHelper(l->failsafe, -FAILSAFE_MAX, FAILSAFE_MAX, dir, 1, 5, NULL);
    static char str[8];
    tfp_snprintf(str, sizeof(str), "%d", l->failsafe);
    return str;
}

static void failsafe_press_cb(guiObject_t *obj, void *data)
{
    unsigned ch = (unsigned)(uintptr_t)data;
    if (ch >= OUTPUT_CHANNEL_COUNT)
        return;
    Model.limits[ch].flags ^= CH_FAILSAFE_EN;
    GUI_Redraw(obj);
}

void PAGE_FailSafeInit(int page)
{
    (void)page;
    // Static, so the pointer stays valid after this function returns.
    static const struct page_defs defs = {"Fail-safe", failsafe_cb, failsafe_press_cb};
    STANDARD_Init(&defs);
}
