/* media/config.ini reader: any bytes; the style boxes stay within the
 * label types and the font numbers within the font slots. */
#include "config/display.h"
#include "fuzz_scratch.h"
#include "screen/128x64x1/lcd.h"
#include "testhost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_scratch();
    TEST_ClearConsole();
    fuzz_write_file("media/config.ini", data, size);
    FONT_Reset();
    CONFIG_ReadDisplay();
    for (int i = 0; i < LAST_FONT; i++) {
        if ((int)Display.font[i].style > LABEL_INVERTED || (i > 0 && Display.font[i].font > NUM_FONTS))
            abort();
    }
    TEST_ClearConsole();
    return 0;
}
