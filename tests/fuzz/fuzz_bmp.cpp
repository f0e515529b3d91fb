/* Fuzz entry point of the BMP reader: the input is an image file, measured,
 * asked for its kind and drawn whole and through windows at the edges. */
#include "fuzz_scratch.h"
#include "screen/128x64x1/lcd.h"
#include "testhost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_scratch();
    fuzz_write_file("fz.bmp", data, size);

    TEST_Reset();
    LCD_Clear(0);
    u16 w = 0, h = 0;
    LCD_ImageDimensions("fz.bmp", &w, &h);
    LCD_ImageIsTransparent("fz.bmp");
    LCD_DrawImageFromFile(0, 0, "fz.bmp");
    LCD_DrawImageFromFile(120, 60, "fz.bmp");
    static const struct {
        s16 w, h;
        u16 x_off, y_off;
    } windows[] = {{8, 11, 0, 0}, {8, 11, 8, 0}, {-1, 5, 3, 1}, {5, -1, 0, 2}, {128, 64, 0, 0}, {1, 1, 65535, 65535}};
    for (auto &win : windows)
        LCD_DrawWindowedImageFromFile(100, 50, "fz.bmp", win.w, win.h, win.x_off, win.y_off);
    return 0;
}
