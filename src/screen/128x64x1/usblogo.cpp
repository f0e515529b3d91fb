/* Run-length pictures and the USB picture of start-up.
 * One run byte: bit 7 set draws the run in the given colour, clear in colour
 * 0; bits 0-6 are its length. Runs follow the cursor of the open window. */
#include "screen/128x64x1/lcd.h"

/* usb_logo: big-endian width, height and number of run bytes, then the runs;
 * generated from tools/images/src/usblogo.txt by tools/images/build_images.py. */
#include "screen/128x64x1/usblogo_data.h"

void LCD_DrawRLE(const u8 *data, int len, u32 color)
{
    for (int i = 0; i < len; i++) {
        u16 c = (data[i] & 0x80) ? (u16)color : 0;
        for (int n = data[i] & 0x7F; n > 0; n--)
            LCD_DrawPixel(c);
    }
}

void LCD_DrawUSBLogo(int lcd_width, int lcd_height)
{
    int w = (usb_logo[0] << 8) | usb_logo[1];
    int h = (usb_logo[2] << 8) | usb_logo[3];
    int len = (usb_logo[4] << 8) | usb_logo[5];
    int x = (lcd_width - w) / 2, y = (lcd_height - h) / 2;
    LCD_DrawStart((unsigned)x, (unsigned)y, (unsigned)(x + w - 1), (unsigned)(y + h - 1), DRAW_NWSE);
    LCD_DrawRLE(usb_logo + 6, len, 0xFFFF);
    LCD_DrawStop();
    /* Start-up draws this and then only waits for the power switch; no
     * screen refresh follows, so the picture is shown here. */
    LCD_ForceUpdate();
}
