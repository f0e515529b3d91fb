/* Reverse: each channel normal or reversed. */
#include "pages/128x64x1/pagemem.h"
#include "pages/128x64x1/standard/standard.h"

// Sets or clears the channel's reverse flag straight in the model: a positive dir sets it, a
// negative one clears it and zero only reads it, while STANDARD_Init supplies the row for each
// channel.
static const char *reverse_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    unsigned ch = (unsigned)(uintptr_t)data;
    if (ch >= OUTPUT_CHANNEL_COUNT)
        return _tr("None");
    if (dir > 0)
        Model.limits[ch].flags |= CH_REVERSE;
    else if (dir < 0)
        Model.limits[ch].flags &= ~CH_REVERSE;
    return (Model.limits[ch].flags & CH_REVERSE) ? _tr("Reversed") : _tr("Normal");
}

void PAGE_ReverseInit(int page)
{
    (void)page;
    static const struct page_defs defs = {"Reverse", reverse_cb, NULL};
    STANDARD_Init(&defs);
}
