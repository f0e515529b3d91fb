/* Keyboard to buttons, sticks and switches (no window-system dependency, so
 * both hosts share it; key codes are FLTK's). */
#pragma once
#include "common.h"

#define EMU_KEY_LEFT 0xFF51
#define EMU_KEY_UP 0xFF52
#define EMU_KEY_RIGHT 0xFF53
#define EMU_KEY_DOWN 0xFF54
#define EMU_KEY_ESCAPE 0xFF1B
#define EMU_KEY_RETURN 0x0D

extern const u16 keymap[19];
extern const char *const emu_shortcuts[22];
extern const char *const tx_stick_names[4];

/* Button index (bit of gui.buttons) of a key, or -1. */
int EMU_GetButton(int key, int shift);
/* A key went down: text is the event text (may be empty), code the key code. */
void EMU_KeyDown(int code, const char *text, int shift);
void EMU_KeyUp(int code, const char *text, int shift);
/* The buttons as the firmware's scan sees them: every change a key made is
 * shown to the scans for EMU_KEY_DWELL_MS at least, in order, so a tap whose
 * press and release came together still gives a press and a release. */
#define EMU_KEY_DWELL_MS 20
u32 EMU_ScanButtons(void);
/* Buttons held, or changes still to be shown (the tick wakes the main loop
 * for them). */
int EMU_ButtonsActive(void);
void set_stick_positions(void);
/* Mouse on the window (window coordinates): the touch stand-in. */
void EMU_MousePush(int x, int y);
void EMU_MouseRelease(void);
extern s32 calibration[4]; /* xscale, yscale, xoffset, yoffset */
