/* Bitmap fonts and text. Placeholder: no font is loaded yet. */
#include "screen/128x64x1/lcd.h"

void LCD_SetFont(unsigned int idx) { (void)idx; }
void LCD_SetFontColor(u16 color) { (void)color; }
