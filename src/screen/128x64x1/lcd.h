/* Drawing on the 128 x 64 frame: shapes, images, run-length pictures, fonts
 * and text. Everything goes through the screen layer's window and cursor. */
#pragma once
#include "common.h"

/* ---- shapes (lcd_gfx.cpp) ---- */
void LCD_DrawFastVLine(s16 x, s16 y, s16 h, u16 color);
void LCD_DrawFastHLine(u16 x, u16 y, u16 w, u16 color);
void LCD_DrawDashedHLine(s16 x, s16 y, s16 w, s16 space, u16 color);
void LCD_DrawDashedVLine(s16 x, s16 y, s16 h, s16 space, u16 color);
void LCD_DrawLine(u16 x0, u16 y0, u16 x1, u16 y1, u16 color);
void LCD_DrawRect(u16 x, u16 y, u16 w, u16 h, u16 color);
void LCD_FillRect(u16 x, u16 y, u16 w, u16 h, u16 color);
void LCD_DrawRoundRect(u16 x, u16 y, u16 w, u16 h, u16 r, u16 color);
void LCD_FillRoundRect(u16 x, u16 y, u16 w, u16 h, u16 r, u16 color);
void LCD_DrawCircle(u16 x0, u16 y0, u16 r, u16 color);
void LCD_FillCircle(u16 x0, u16 y0, u16 r, u16 color);
void LCD_DrawTriangle(u16 x0, u16 y0, u16 x1, u16 y1, u16 x2, u16 y2, u16 color);
void LCD_FillTriangle(u16 x0, u16 y0, u16 x1, u16 y1, u16 x2, u16 y2, u16 color);

/* ---- 16-bit BMP images (lcd_bmp.cpp); paths relative to the data directory ---- */
u8 LCD_ImageIsTransparent(const char *file);
u8 LCD_ImageDimensions(const char *file, u16 *w, u16 *h);
/* w or h negative: the image's full width or height. */
void LCD_DrawWindowedImageFromFile(u16 x, u16 y, const char *file, s16 w, s16 h, u16 x_off, u16 y_off);
void LCD_DrawImageFromFile(u16 x, u16 y, const char *file);

/* ---- run-length pictures (usblogo.cpp) ---- */
/* Plays len run bytes into the window the caller opened. */
void LCD_DrawRLE(const u8 *data, int len, u32 color);
void LCD_DrawUSBLogo(int lcd_width, int lcd_height);

/* ---- fonts and text (lcd_string.cpp) ---- */
#define NUM_FONTS 10
#define FONT_NAME_LEN 8
/* Font number (1-10) of a font name, given out on first sight; 0 if all slots are taken. */
u8 FONT_GetFromString(const char *value);
/* Makes font idx current; returns the previous font number. */
u8 LCD_SetFont(unsigned int idx);
u8 LCD_GetFont(void);
void LCD_SetFontColor(u16 color);
void LCD_SetXY(unsigned int x, unsigned int y);
void LCD_PrintCharXY(unsigned int x, unsigned int y, u32 c);
void LCD_PrintChar(u32 c);
void LCD_PrintString(const char *str);
void LCD_PrintStringXY(unsigned int x, unsigned int y, const char *str);
void LCD_GetCharDimensions(u32 c, u16 *width, u16 *height);
void LCD_GetStringDimensions(const u8 *str, u16 *width, u16 *height);
/* Text drawn after LCD_SetTextClip shows only inside the box, until
 * LCD_ClearTextClip. */
void LCD_SetTextClip(u16 x, u16 y, u16 w, u16 h);
void LCD_ClearTextClip(void);
/* Forgets every font name and closes the open font (start-up state). */
void FONT_Reset(void);
