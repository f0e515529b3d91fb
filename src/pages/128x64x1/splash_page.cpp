/* The start-up picture with the build version, shown until the splash delay
 * has passed or a button is pressed. */
#include "pages/128x64x1/pagemem.h"
#include "screen/128x64x1/lcd.h"
#include "tx.h"

#define gui (&gui_objs.u.splash)
#define SPLASH_FILE "media/splash.bmp"

static u32 time; /* when to leave; set on the first tick, never cleared */

static unsigned splash_button_cb(u32 button, unsigned flags, void *data)
{
    (void)button;
    (void)flags;
    (void)data;
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    return 1;
}

void PAGE_SplashInit(int page)
{
    (void)page;
    if (Transmitter.splash_delay == 0) {
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        return;
    }
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(splash_button_cb);
    u16 w, h;
    if (LCD_ImageDimensions(SPLASH_FILE, &w, &h) && w <= 126 && h < 61 - LINE_HEIGHT)
        GUI_CreateImage(&gui->image, (128 - w) / 2, (64 - h - LINE_HEIGHT) / 2, w, h, SPLASH_FILE);
    GUI_CreateLabelBox(&gui->version, 0, 63 - LINE_HEIGHT, 128, LINE_HEIGHT, &Display.font[MICRO_FONT], NULL, NULL,
                       PAGE_BuildVersion);
}

void PAGE_SplashEvent(void)
{
    if (GUI_IsModal())
        return;
    u32 now = CLOCK_getms();
    if (time == 0)
        time = now + Transmitter.splash_delay * 100;
    else if (now > time)
        PAGE_ChangeByID(PAGEID_MAIN, 0);
}

void PAGE_SplashExit(void) {}

/* Tests start the transmitter more than once. */
void PAGE_SplashReset(void) { time = 0; }
