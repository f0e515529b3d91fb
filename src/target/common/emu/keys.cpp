/* The PC keyboard standing in for the transmitter's controls. */
#include "target/common/emu/keys.h"
#include "target.h"
#include "target/common/emu/emu.h"
#include "tx.h"

const u16 keymap[19] = {'A', 'Q', 'D', 'E', 'S', 'W', 'F', 'R', 'G', 'T', 'H', 'Y',
                        EMU_KEY_LEFT, EMU_KEY_RIGHT, EMU_KEY_DOWN, EMU_KEY_UP,
                        EMU_KEY_RETURN, EMU_KEY_ESCAPE, 0};

const char *const emu_shortcuts[22] = {"r/f", "q/a", "e/d", "w/s", "t/g", "y/h", "u/j", "i/k",
                                       "x",   "x",   "c",   "c",   "v",   "v",   "z",   "z",
                                       "b",   "b",   "b",   "n",   "n",   "n"};

const char *const tx_stick_names[4] = {"RIGHT_H", "LEFT_V", "RIGHT_V", "LEFT_H"};

int EMU_GetButton(int key, int shift)
{
    if (shift && key > 96)
        key -= 32;
    for (int i = 0; keymap[i]; i++)
        if (keymap[i] == key)
            return i;
    return -1;
}

static int lookup(int code, const char *text, int shift)
{
    int b = -1;
    if (text && text[0])
        b = EMU_GetButton((signed char)text[0], shift);
    if (b < 0)
        b = EMU_GetButton(code, shift);
    return b;
}

static void step(int *pos, int delta)
{
    *pos += delta;
    if (*pos < 0)
        *pos = 0;
    if (*pos > 10)
        *pos = 10;
}

static void flip(int *counter) { *counter = (*counter + 1) % 6; }

/* Queues the state a key change left; with the queue full the newest
 * state replaces the last one queued. */
static void queue_buttons(void)
{
    if (gui.key_queued == sizeof(gui.key_queue) / sizeof(gui.key_queue[0]))
        gui.key_queued--;
    gui.key_queue[gui.key_queued++] = gui.buttons;
}

u32 EMU_ScanButtons(void)
{
    u32 now = CLOCK_getms();
    if (gui.key_queued == 0) {
        /* nothing from the keys: what is held (a test host sets it directly) */
        if (gui.scan_buttons != gui.buttons) {
            gui.scan_buttons = gui.buttons;
            gui.scan_since = now;
        }
        gui.scan_dwell = 0;
        return gui.scan_buttons;
    }
    /* the next change once the last one has been shown long enough for any
     * loop that scans (the main loop every 5 ms, the waits every 10 ms) */
    if (!gui.scan_dwell || now - gui.scan_since >= EMU_KEY_DWELL_MS) {
        gui.scan_buttons = gui.key_queue[0];
        gui.scan_since = now;
        gui.scan_dwell = 1;
        gui.key_queued--;
        memmove(gui.key_queue, gui.key_queue + 1, gui.key_queued * sizeof(gui.key_queue[0]));
    }
    return gui.scan_buttons;
}

int EMU_ButtonsActive(void) { return gui.buttons || gui.key_queued || gui.scan_buttons; }

void EMU_KeyDown(int code, const char *text, int shift)
{
    int b = lookup(code, text, shift);
    if (b >= 0) {
        u32 bit = 1u << b;
        if (gui.buttons & bit)
            return; /* auto-repeat of a held key */
        gui.buttons |= bit;
        /* Auto-repeat may also come as a release and a press at once: the
         * release of a key the scans have seen held for a while, not shown
         * yet, and the press again. The key stays held. */
        if (gui.key_queued && gui.key_queue[gui.key_queued - 1] == (gui.buttons & ~bit) && (gui.scan_buttons & bit) &&
            CLOCK_getms() - gui.scan_since >= EMU_KEY_DWELL_MS)
            gui.key_queued--;
        else
            queue_buttons();
        return;
    }
    if (text && (strcmp(text, "\\") == 0 || strcmp(text, "'") == 0)) {
        gui.powerdown = 1;
        return;
    }
    switch (code) {
    case 'q': step(&gui.elevator, 1); break;
    case 'a': step(&gui.elevator, -1); break;
    case 'w': step(&gui.rudder, 1); break;
    case 's': step(&gui.rudder, -1); break;
    case 'e': step(&gui.throttle, 1); break;
    case 'd': step(&gui.throttle, -1); break;
    case 'r': step(&gui.aileron, 1); break;
    case 'f': step(&gui.aileron, -1); break;
    case 't': step(&gui.aux4, 1); break;
    case 'g': step(&gui.aux4, -1); break;
    case 'y': step(&gui.aux5, 1); break;
    case 'h': step(&gui.aux5, -1); break;
    case 'u': step(&gui.aux6, 1); break;
    case 'j': step(&gui.aux6, -1); break;
    case 'i': step(&gui.aux7, 1); break;
    case 'k': step(&gui.aux7, -1); break;
    case 'o': step(&gui.aux2, 1); break;
    case 'l': step(&gui.aux2, -1); break;
    case 'p': step(&gui.aux3, 1); break;
    case ';': step(&gui.aux3, -1); break;
    case 'x': flip(&gui.rud_dr); break;
    case 'c': flip(&gui.ele_dr); break;
    case 'v':
        flip(&gui.ail_dr);
        gui.dr = gui.ail_dr;
        break;
    case 'z': flip(&gui.gear); break;
    case 'b': flip(&gui.mix); break;
    case 'n': flip(&gui.fmod); break;
    case 'm': flip(&gui.hold); break;
    case ',': flip(&gui.trn); break;
    case '\'':
    case '\\': gui.powerdown = 1; break;
    default: break;
    }
}

void EMU_KeyUp(int code, const char *text, int shift)
{
    int b = lookup(code, text, shift);
    if (b >= 0 && (gui.buttons & (1u << b))) {
        gui.buttons &= ~(1u << b);
        queue_buttons();
    }
}

void set_stick_positions(void)
{
    gui.throttle = gui.elevator = gui.aileron = gui.rudder = 5;
    /* the throttle stick starts at the bottom; an unknown mode leaves all centred */
    if (Transmitter.mode == MODE_1 || Transmitter.mode == MODE_3)
        gui.throttle = 0;
    else if (Transmitter.mode == MODE_2 || Transmitter.mode == MODE_4)
        gui.elevator = 0;
    gui.aux2 = gui.aux3 = gui.aux4 = gui.aux5 = gui.aux6 = gui.aux7 = 5;
}

s32 calibration[4] = {65536, 65536, 0, 0};

static int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void EMU_MousePush(int x, int y)
{
    x = clamp(x, 0, LCD_WIDTH * EMU_SCALE - 1);
    y = clamp(y - 100, 0, LCD_HEIGHT * EMU_SCALE - 1); /* the picture sits 100 pixels down */
    gui.mouse = 1;
    gui.mousex = (u16)(calibration[0] * x / 65536 + calibration[2]);
    gui.mousey = (u16)(calibration[1] * y / 65536 + calibration[3]);
}

void EMU_MouseRelease(void) { gui.mouse = 0; }

u8 SPITouch_IRQ(void) { return gui.mouse; }

struct touch SPITouch_GetCoords(void)
{
    struct touch t = {gui.mousex, gui.mousey, 0, 0};
    return t;
}

void SPITouch_Calibrate(s32 xscale, s32 yscale, s32 xoff, s32 yoff)
{
    calibration[0] = xscale;
    calibration[1] = yscale;
    calibration[2] = xoff;
    calibration[3] = yoff;
}

void CLOCK_ResetWatchdog(void)
{
    if (gui.init) {
        set_stick_positions();
        gui.init = 0;
    }
}
