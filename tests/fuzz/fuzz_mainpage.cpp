/* Fuzz entry point of the main page's layout reading: the input fills the
 * model's layout elements and quick pages (as a model file may leave them),
 * some input values and the radio power; the page is built, updated, drawn
 * and flipped through its quick pages. */
#include "fuzz_pages.h"
#include "mixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_model_with_layout(&data, &size);
    /* The stick calibration runs its own loop until the user leaves it, and
     * no button comes here: as a quick page it would wait forever. */
    for (int i = 0; i < QUICKPAGE_COUNT; i++)
        if (Model.pagecfg2.quickpage[i] == PAGEID_CALIB)
            Model.pagecfg2.quickpage[i] = 0;
    if (size) {
        Model.tx_power = *data++;
        size--;
    }
    if (size) {
        Model.mixer_mode = *data++ & 3;
        size--;
    }
    volatile s32 *raw = MIXER_GetInputs();
    for (int i = 1; i < INP_LAST && size >= 2; i++, data += 2, size -= 2)
        raw[i] = (s16)(data[0] | data[1] << 8);
    TEST_SetVoltage(size ? data[0] * 50 : 0);

    fuzz_start_pages();
    GUI_DrawScreen();
    for (int t = 0; t < 3; t++) {
        TEST_AdvanceMs(1000);
        PAGE_Event();
        GUI_RefreshScreen();
    }
    for (int i = 0; i < 6; i++) {
        PAGE_ChangeQuick(i & 1 ? -1 : 1);
        PAGE_Event();
        GUI_RefreshScreen();
    }
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    GUI_RemoveAllObjects();
    return 0;
}
