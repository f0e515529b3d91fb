/* Subtrim: each channel's centre offset in tenths of a percent. */
#include "pages/128x64x1/pagemem.h"
#include "pages/128x64x1/standard/standard.h"

// Edits each channel's subtrim in the model, from -500 to 500 tenths, through the shared channel
// list.
#define SUBTRIM_MAX 500

static const char *subtrim_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    unsigned ch = (unsigned)(uintptr_t)data;
    if (ch >= OUTPUT_CHANNEL_COUNT)
        return _tr("None");
    s16 *v = &Model.limits[ch].subtrim;
    *v = (s16)GUI_TextSelectHelper(*v, -SUBTRIM_MAX, SUBTRIM_MAX, dir, 1, 5, NULL);
    static char str[12];
    // The sign is printed apart because the whole part alone would lose it: -5 gives "-0.5" and
    // -125 gives "-12.5".
    int a = *v < 0 ? -*v : *v;
    tfp_snprintf(str, sizeof(str), "%s%d.%d", *v < 0 ? "-" : "", a / 10, a % 10);
    return str;
}

void PAGE_SubtrimInit(int page)
{
    (void)page;
    static const struct page_defs defs = {"Subtrim", subtrim_cb, NULL};
    STANDARD_Init(&defs);
}
