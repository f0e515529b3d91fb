/* Fuzz entry point of the main page configuration, the layout editor and the
 * toggle icon page: the input fills the model's layout (as a damaged model
 * file may leave it), then drives the pages with a script of buttons. Whatever
 * the layout holds, nothing reads or writes outside its tables, and an element
 * the editor moved is on the screen. */
#include "config/layout.h"
#include "fuzz_pages.h"

/* A strip of eight opaque icons, so that the icon page has a list. */
static void write_strip(void)
{
    static const int w = 64, h = 11;
    uint8_t bmp[70 + 64 * 2 * 11] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            bmp[at + i] = (uint8_t)(v >> (8 * i));
    };
    put32(2, sizeof(bmp));
    put32(10, 70);
    put32(14, 56);
    put32(18, w);
    put32(22, h);
    bmp[26] = 1;
    bmp[28] = 16;
    put32(30, 3);
    put32(34, w * 2 * h);
    put32(54, 0xf800);
    put32(58, 0x07e0);
    put32(62, 0x001f);
    for (size_t i = 70; i < sizeof(bmp); i += 3)
        bmp[i] = 0xff;
    fuzz_write_file("media/toggle0.bmp", bmp, sizeof(bmp));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_model_with_layout(&data, &size);
    write_strip();
    fuzz_start_pages();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    PAGE_PushByID(PAGEID_MAINCFG, 0);
    GUI_DrawScreen();
    /* each byte: a button (low bits), held for a long press (bit 3), or a
     * user-interface tick (bit 4) */
    for (size_t i = 0; i < size && i < 400; i++) {
        int before = PAGE_GetID();
        struct PageCfg2 was = Model.pagecfg2;
        fuzz_user_action(data[i], 0);
        if (data[i] & 16) {
            TEST_AdvanceMs(100);
            PAGE_Event();
        }
        GUI_RefreshScreen();
        int now = PAGE_GetID();
        if (now != PAGEID_MAINCFG && now != PAGEID_LAYOUT && now != PAGEID_TGLEDIT && now != PAGEID_LOADSAVE)
            break; /* left for pages of their own */
        if (before == PAGEID_LAYOUT && PAGE_GetID() == PAGEID_LAYOUT) {
            /* an element the editor moved is wholly on the screen, below the top row */
            for (int e = 0; e < LAYOUT_ELEM_COUNT; e++) {
                const struct elem *el = &Model.pagecfg2.elem[e];
                const struct elem *old = &was.elem[e];
                if (ELEM_X(el) == ELEM_X(old) && ELEM_Y(el) == ELEM_Y(old))
                    continue;
                u16 w, h;
                GetElementSize(ELEM_TYPE(el), &w, &h);
                if (ELEM_TYPE(el) != ELEM_MODELICO && (ELEM_Y(el) < 1 || ELEM_X(el) + w > 128 || ELEM_Y(el) + h > 64))
                    abort();
            }
        }
    }
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    GUI_RemoveAllObjects();
    return 0;
}
