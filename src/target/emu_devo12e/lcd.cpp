/* The drawing window over the in-memory frame. */
#include "target/common/emu/emu.h"

struct Gui gui;
static u8 changed;

static void put(unsigned x, unsigned y, unsigned color)
{
    u8 *p = &gui.image[(y * LCD_WIDTH + x) * 3];
    u8 v = color ? 0x00 : 0xAA;
    p[0] = p[1] = p[2] = v;
}

void LCD_DrawStart(unsigned x0, unsigned y0, unsigned x1, unsigned y1, enum DrawDir dir)
{
    gui.xstart = (u16)x0;
    gui.ystart = (u16)y0;
    gui.xend = (u16)x1;
    gui.yend = (u16)y1;
    gui.x = (u16)x0;
    if (dir == DRAW_NWSE) {
        gui.y = (u16)y0;
        gui.dir = 1;
    } else if (dir == DRAW_SWNE) {
        gui.y = (u16)y1;
        gui.dir = -1;
    }
    EMU_CheckEvents();
    EMU_Flush();
}

void LCD_DrawPixel(unsigned color)
{
    if (gui.x < LCD_WIDTH && gui.y < LCD_HEIGHT)
        put(gui.x, gui.y, color);
    gui.x++;
    if (gui.x > gui.xend) {
        gui.x = gui.xstart;
        gui.y = (u16)(gui.y + gui.dir);
    }
}

void LCD_DrawPixelXY(unsigned x, unsigned y, unsigned color)
{
    gui.xstart = (u16)x;
    gui.x = (u16)x;
    gui.y = (u16)y;
    LCD_DrawPixel(color);
}

void LCD_DrawStop(void) { changed = 1; }

void LCD_ForceUpdate(void)
{
    if (changed) {
        changed = 0;
        EMU_ShowFrame();
    }
}

void LCD_Clear(unsigned color)
{
    (void)color;
    memset(gui.image, 0xAA, sizeof(gui.image));
}

void EMU_ScaleFrame(void)
{
    /* pixel replication: each pixel becomes a 2 x 2 block, no filtering */
    const int w = LCD_WIDTH * EMU_SCALE;
    for (int y = 0; y < LCD_HEIGHT * EMU_SCALE; y++)
        for (int x = 0; x < w; x++)
            memcpy(&gui.scaled_img[(y * w + x) * 3], &gui.image[((y / EMU_SCALE) * LCD_WIDTH + x / EMU_SCALE) * 3], 3);
}
