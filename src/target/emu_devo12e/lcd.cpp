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
    unsigned x = gui.x, y = gui.y;
    if (x < LCD_WIDTH && y < LCD_HEIGHT)
        put(x, y, color);
    x = (u16)(x + 1);
    if (x > gui.xend) {
        x = gui.xstart;
        gui.y = (u16)(y + gui.dir);
    }
    gui.x = (u16)x;
}

void LCD_DrawPixelXY(unsigned x, unsigned y, unsigned color)
{
    gui.xstart = (u16)x;
    gui.x = (u16)x;
    gui.y = (u16)y;
    LCD_DrawPixel(color);
}

void LCD_DrawPixels(unsigned color, u32 count)
{
    const u8 v = color ? 0x00 : 0xAA;
    while (count) {
        unsigned x = gui.x, y = gui.y, end = gui.xend;
        /* A cursor right of the window, or a window reaching the last
         * coordinate (the cursor wraps to 0 without leaving it), steps one
         * pixel at a time. */
        if (x > end || end == 0xFFFF) {
            LCD_DrawPixel(color);
            count--;
            continue;
        }
        /* the rest of the window's row, or what is left */
        u32 run = end - x + 1;
        if (run > count)
            run = count;
        if (y < LCD_HEIGHT && x < LCD_WIDTH) {
            unsigned last = x + run < LCD_WIDTH ? x + (unsigned)run : LCD_WIDTH;
            memset(&gui.image[(y * LCD_WIDTH + x) * 3], v, (last - x) * 3);
        }
        count -= run;
        x += (unsigned)run;
        if (x > end) {
            x = gui.xstart;
            gui.y = (u16)(y + gui.dir);
        }
        gui.x = (u16)x;
    }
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

/* The backlight and contrast the picture is shown with (0-10 each). The frame
 * keeps its two-value encoding; only the doubled picture takes these levels. */
static u8 backlight = EMU_DEFAULT_LEVEL;
static u8 contrast = EMU_DEFAULT_LEVEL;

/* Grey of an unlit pixel by backlight level: 5 is the frame's own 0xAA. */
static const u8 unlit_grey[EMU_MAX_LEVEL + 1] = {0x6C, 0x78, 0x86, 0x92, 0x9E, 0xAA, 0xB6, 0xC2, 0xCE, 0xDA, 0xE6};

void EMU_SetPictureLevels(unsigned brightness, unsigned lcd_contrast)
{
    backlight = (u8)(brightness > EMU_MAX_LEVEL ? EMU_MAX_LEVEL : brightness);
    contrast = (u8)(lcd_contrast > EMU_MAX_LEVEL ? EMU_MAX_LEVEL : lcd_contrast);
}

u8 EMU_PixelGrey(int lit)
{
    /* Below the default contrast lit pixels fade towards grey, above it the
     * background darkens; every pair of levels keeps lit pixels darker than
     * 0x55 and unlit ones lighter, so a frame reads the same at any setting. */
    if (lit)
        return (u8)(contrast < EMU_DEFAULT_LEVEL ? (EMU_DEFAULT_LEVEL - contrast) * 0x10 : 0);
    int grey = unlit_grey[backlight];
    if (contrast > EMU_DEFAULT_LEVEL)
        grey -= (contrast - EMU_DEFAULT_LEVEL) * 4;
    return (u8)grey;
}

void BACKLIGHT_Brightness(unsigned brightness)
{
    tfp_printf("Backlight: %d\n", brightness);
    EMU_SetPictureLevels(brightness, contrast);
    EMU_ShowFrame();
}

void LCD_Contrast(unsigned lcd_contrast)
{
    tfp_printf("Contrast: %d\n", lcd_contrast);
    EMU_SetPictureLevels(backlight, lcd_contrast);
    EMU_ShowFrame();
}

void EMU_ScaleFrame(void)
{
    /* pixel replication: each pixel becomes a 2 x 2 block, no filtering,
     * in the greys of the current backlight and contrast */
    const u8 lit = EMU_PixelGrey(1), unlit = EMU_PixelGrey(0);
    const int w = LCD_WIDTH * EMU_SCALE;
    for (int y = 0; y < LCD_HEIGHT * EMU_SCALE; y++)
        for (int x = 0; x < w; x++) {
            u8 v = gui.image[((y / EMU_SCALE) * LCD_WIDTH + x / EMU_SCALE) * 3] ? unlit : lit;
            memset(&gui.scaled_img[(y * w + x) * 3], v, 3);
        }
}
