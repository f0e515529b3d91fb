/* Drawing primitives. Placeholder until the shapes land: the USB picture is blank. */
#include "screen/128x64x1/lcd.h"

void LCD_DrawUSBLogo(int lcd_width, int lcd_height)
{
    (void)lcd_width;
    (void)lcd_height;
}
