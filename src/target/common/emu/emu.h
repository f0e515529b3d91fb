/* State of the emulated transmitter shared by both hosts: the frame, the
 * sticks, switches and buttons the keyboard drives, and the power flag. */
#pragma once
#include "common.h"

#define LCD_WIDTH 128
#define LCD_HEIGHT 64
#define EMU_SCALE 2

struct Gui {
    u16 xstart, xend, ystart, yend;
    u16 x, y;
    s8 dir;
    u32 buttons; /* the buttons the keys hold now */
    /* Button states the firmware's scan has not been shown yet, oldest
     * first (keys.cpp): the window system may deliver a key's press and
     * release together, between two scans. */
    u32 key_queue[8];
    u8 key_queued;
    u32 scan_buttons; /* the state the last scan was given */
    u32 scan_since;   /* when it was first given */
    u8 scan_dwell;    /* it came from the queue: it stays for a while */
    int throttle, rudder, elevator, aileron;
    int aux2, aux3;
    int aux4, aux5, aux6, aux7;
    int rud_dr, ail_dr, ele_dr;
    int dr;
    int gear;
    int mix, fmod;
    int hold, trn;
    u8 powerdown;
    u8 mouse;
    u16 mousex, mousey;
    void *raw[22];   /* read-out widgets of the raw inputs (desktop only) */
    void *final[12]; /* read-out widgets of the channels (desktop only) */
    u32 last_redraw;
    u8 image[LCD_WIDTH * LCD_HEIGHT * 3];
    u8 scaled_img[LCD_WIDTH * EMU_SCALE * LCD_HEIGHT * EMU_SCALE * 3];
    u8 init;
    /* Proportional inputs 1-8 set to an exact value (bit i-1 for input i),
     * which they read instead of their 0-10 position: the headless host sets
     * any value, the keyboard only moves in steps. */
    u8 exact_set;
    s32 exact[8];
};
extern struct Gui gui;

/* The press counter in gui of the switch that switch-position input 9-22
 * belongs to (null for any other input). */
int *EMU_SwitchCounter(int input);

/* Last state set by SPI_FlashBlockWriteEnable (the desktop has no flash to block). */
extern u8 emu_flash_write_enable;

/* Fills gui.scaled_img with the frame doubled in both directions, in the
 * greys of the current backlight and contrast. */
void EMU_ScaleFrame(void);
/* Backlight and contrast levels of the picture (0-10, larger values are 10;
 * BACKLIGHT_Brightness and LCD_Contrast set them), and the grey a lit or
 * unlit pixel is shown in. */
#define EMU_DEFAULT_LEVEL 5
#define EMU_MAX_LEVEL 10
void EMU_SetPictureLevels(unsigned backlight, unsigned contrast);
u8 EMU_PixelGrey(int lit);

/* The desktop's PPM output: one console line per frame, "PPM: low=%d " and
 * "%04d " for each pulse width up to the 0 that ends the list. */
void EMU_PrintPPM(unsigned low_time, volatile u16 *pulses);

/* The frame as files: 1 if pixel (x, y) is lit; a plain PBM (P1) of the 128 x
 * 64 pixels; a PNG of the doubled picture in the window's greys. The writers
 * return 0 when the file could not be written. */
int EMU_FramePixel(int x, int y);
int EMU_WriteFramePBM(FILE *fh);
int EMU_WriteFramePNG(FILE *fh);

/* Window-system hooks each host provides (no-ops on the test host). */
void EMU_CheckEvents(void); /* dispatch pending events without waiting */
void EMU_Flush(void);       /* perform pending redraws */
void EMU_ShowFrame(void);   /* mark the picture for redraw and dispatch */
