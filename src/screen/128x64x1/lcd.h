/* Drawing on the 128 x 64 frame: shapes, images, fonts. */
#pragma once
#include "common.h"

void LCD_SetFont(unsigned int idx);
void LCD_SetFontColor(u16 color);
void LCD_DrawUSBLogo(int lcd_width, int lcd_height);
