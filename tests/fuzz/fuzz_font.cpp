/* Fuzz entry point of the font reader: the input is a .fon file, opened as
 * font "fz" and used to draw and measure text, including code points outside
 * its ranges and invalid UTF-8. */
#include "fuzz_scratch.h"
#include "screen/128x64x1/lcd.h"
#include "testhost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_scratch();
    fuzz_write_file("media/fz.fon", data, size);

    TEST_Reset();
    LCD_Clear(0);
    FONT_Reset();
    if (FONT_GetFromString("fz") != 1)
        abort();
    LCD_SetFont(1);
    LCD_SetFontColor(0xFFFF);
    static const char *texts[] = {"Ag 0\n\xC3\xA9\xC3\x9F", "\xE2\x82\xAC\xF0\x9F\x98\x80~", "\x7F\x01 ", "x\xC3"};
    for (const char *t : texts) {
        LCD_PrintStringXY(2, 3, t);
        u16 w, h;
        LCD_GetStringDimensions((const u8 *)t, &w, &h);
        LCD_PrintStringXY(120, 60, t); /* runs off the screen */
    }
    /* every code point of the first ranges, as the data declares them */
    for (u32 c = 0; c < 0x120; c++) {
        u16 w, h;
        LCD_GetCharDimensions(c, &w, &h);
        LCD_PrintCharXY(0, 0, c);
    }
    LCD_PrintCharXY(0, 0, 0x7FFFFFFF);
    FONT_Reset();
    return 0;
}
