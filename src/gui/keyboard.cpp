/* The on-screen keyboard: full screen, for names and numbers, worked with
 * the six navigation buttons. */
#include "gui/gui.h"
#include "music.h"
#include <stdlib.h>
#include "screen/128x64x1/lcd.h"

/* Control key codes (below the space). */
enum {
    KEY_SPECIAL = 1, /* switch to the special characters */
    KEY_ALPHA = 2,   /* switch back to letters */
    KEY_DONE = 6,
    KEY_DEL = 8,
    KEY_CAPS = 9,
};

#define KEY_PITCH_W 11
#define KEY_PITCH_H 12
#define ROW_Y0 14
#define FLAG_CAPS 1
#define FLAG_NAV 2

// Each character is both the key's code and the text it types; codes below the space are control
// keys. Every layout needs four non-empty rows, as the cursor code wraps modulo 4 and modulo the
// row length. A hex escape swallows any hex digits after it, so a key such as A or 5 can't
// directly follow one in the same literal.
static const char *const layout_alpha[4] = {"QWERTYUIOP", "ASDFGHJKL", "\x09ZXCVBNM\x08",
                                             "\x01 \x06"};
static const char *const layout_special[4] = {"1234567890", "-/:#()$&@\"", ".,?!'\x08",
                                               "\x02 \x06"};
static const char *const layout_num[4] = {"123", "456", "789\x08", "0\x06"};

// Any type other than number or special gets the letters.
static const char *const *layout_of(const guiKeyboard_t *kb)
{
    switch (kb->type) {
    case KEYBOARD_NUM: return layout_num;
    case KEYBOARD_SPECIAL: return layout_special;
    default: return layout_alpha;
    }
}

static int row_len(const guiKeyboard_t *kb, int row) { return (int)strlen(layout_of(kb)[row]); }

static u8 key_code(const guiKeyboard_t *kb, int row, int col) { return (u8)layout_of(kb)[row][col]; }

/* Pixel box of key (row, col), one pixel smaller than its pitch. */
static void key_box(const guiKeyboard_t *kb, int row, int col, int *x, int *y, int *w)
{
    const char *keys = layout_of(kb)[row];
    u8 c = (u8)keys[col];
    *y = ROW_Y0 + row * KEY_PITCH_H;
    // Control keys and the space have fixed places that join up: in the bottom row 0 + 29 = 29, 29
    // + 69 = 98, and 98 + 29 = 127.
    int pitch = KEY_PITCH_W;
    if (c == KEY_CAPS) {
        *x = 0;
        pitch = 23;
    } else if (c == KEY_DEL) {
        *x = 104;
        pitch = 23;
    } else if (c == KEY_SPECIAL || c == KEY_ALPHA) {
        *x = 0;
        pitch = 29;
    } else if (c == ' ') {
        *x = 29;
        pitch = 69;
    } else if (c == KEY_DONE) {
        *x = 98;
        pitch = 29;
    } else {
        /* Ordinary keys of a row are centred over the screen. */
        int f = -1, l = -1;
        // Finds the first and last ordinary key, leaving out control keys and the space. In the
        // row with CAP and DEL, f is 1 and l is 7, so seven keys take 77 pixels and Z starts at
        // (128 - 77) / 2 = 25, clear of CAP on its left.
        for (int i = 0; keys[i]; i++) {
            u8 k = (u8)keys[i];
            if (k > ' ') {
                if (f < 0)
                    f = i;
                l = i;
            }
        }
        *x = (col - f) * KEY_PITCH_W + (128 - (l - f + 1) * KEY_PITCH_W) / 2;
    }
    *w = pitch - 1;
}

// The result may point into buf, which needs two bytes and must live as long as the label is used.
// Letters are stored as capitals and shown small unless caps is on, the same rule add_char applies
// when typing.
static const char *key_label(const guiKeyboard_t *kb, u8 c, char *buf)
{
    switch (c) {
    case KEY_CAPS: return "CAP";
    case KEY_DEL: return "DEL";
    case KEY_SPECIAL: return ".?12";
    case KEY_ALPHA: return "ABC";
    case KEY_DONE: return "DONE";
    case ' ': return "";
    default:
        buf[0] = (c >= 'A' && c <= 'Z' && !(kb->flags & FLAG_CAPS)) ? (char)(c - 'A' + 'a') : (char)c;
        buf[1] = '\0';
        return buf;
    }
}

static u8 keyboard_font(void)
{
    return Display.keyboard.font ? Display.keyboard.font : Display.font[DEFAULT_FONT].font;
}

static void draw_key(const guiKeyboard_t *kb, int row, int col)
{
    int x, y, w;
    key_box(kb, row, col, &x, &y, &w);
    int h = KEY_PITCH_H - 1;
    int pressed = row == kb->last_row && col == kb->last_col;
    u8 c = key_code(kb, row, col);
    u16 fg, bg;
    // DONE has to be tested first, since its code is also below the space and would otherwise take
    // the colours of the other control keys.
    if (c == KEY_DONE) {
        fg = Display.keyboard.fg_key3;
        bg = Display.keyboard.bg_key3;
    } else if (c < ' ') {
        fg = Display.keyboard.fg_key2;
        bg = Display.keyboard.bg_key2;
    } else {
        fg = Display.keyboard.fg_key1;
        bg = Display.keyboard.bg_key1;
    }
    if (pressed) {
        LCD_FillRoundRect(x, y, w, h, 1, 1);
    } else {
        // Clearing the box removes an earlier highlight, so a single key can be repainted without
        // clearing the screen.
        LCD_FillRect(x, y, w, h, 0);
        LCD_DrawRoundRect(x, y, w, h, 1, 1);
    }
    char buf[2];
    const char *label = key_label(kb, c, buf);
    u16 tw, th;
    LCD_SetFont(keyboard_font());
    LCD_GetStringDimensions((const u8 *)label, &tw, &th);
    LCD_SetFontColor(pressed ? bg : fg);
    // A label 5 wide in a key 10 wide starts at x + 3. A label larger than its key gives a
    // negative margin, hence the signed arithmetic and the clamp to 0.
    int tx = x + (w - (int)tw) / 2 + 1, ty = y + (h - (int)th) / 2 + 1;
    LCD_PrintStringXY(tx < 0 ? 0 : tx, ty < 0 ? 0 : ty, label);
}

static void draw_text(const guiKeyboard_t *kb)
{
    u16 w, h;
    LCD_SetFont(keyboard_font());
    // The height comes from a fixed letter, so the line doesn't shift up or down as the text
    // changes.
    LCD_GetStringDimensions((const u8 *)"A", &w, &h);
    LCD_FillRect(1, 1, 126, 11, 0);
    LCD_DrawRoundRect(1, 1, 126, 11, 1, 0xFFFF);
    LCD_SetFontColor(0xFFFF);
    int ty = (11 - (int)h) / 2 + 1;
    LCD_PrintStringXY(3, ty < 0 ? 0 : ty, kb->text ? kb->text : "");
}

static void draw_keys(const guiKeyboard_t *kb)
{
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < row_len(kb, row); col++)
            draw_key(kb, row, col);
}

void GUI_DrawKeyboard(guiObject_t *obj)
{
    guiKeyboard_t *kb = (guiKeyboard_t *)obj;
    LCD_Clear(0);
    draw_keys(kb);
    draw_text(kb);
}

// Reports the outcome through the int behind cb_data: 0 for cancel, and for done a positive value,
// keeping one that was already there. Cancelling doesn't restore the text, because the keys edit
// the caller's buffer directly.
static void finish(guiKeyboard_t *kb, int done)
{
    if (kb->cb_data) {
        if (!done)
            *kb->cb_data = 0;
        else if (*kb->cb_data <= 0)
            *kb->cb_data = 1;
    }
    // The button action is part of the keyboard object, so it is unregistered before the callback
    // gets control. Nothing here touches kb after the callback returns.
    BUTTON_UnregisterCallback(&kb->action);
    kb->flags &= ~FLAG_NAV;
    if (kb->CallBack)
        kb->CallBack((guiObject_t *)kb, kb->cb_data);
}

// For a number keyboard max_size is the largest value allowed; for the others it is the longest
// text, without the terminator, so the buffer needs max_size + 1 bytes.
static void add_char(guiKeyboard_t *kb, u8 c)
{
    if (!kb->text)
        return;
    if (kb->type == KEYBOARD_NUM) {
        // With "12" in the buffer, 5 gives 12 * 10 + 5 = 125, which is dropped if max_size is 100.
        // The 64-bit value keeps the multiplication from overflowing before that check. Rewriting
        // the whole number also drops leading zeros: "0" and then 5 gives "5".
        s64 value = atoi(kb->text);
        value = value * 10 + (c - '0');
        if (value > kb->max_size)
            return;
        tfp_sprintf(kb->text, "%d", (int)value);
    } else {
        size_t len = strlen(kb->text);
        if ((s32)len >= kb->max_size) {
            MUSIC_Play(MUSIC_MAXLEN);
            return;
        }
        if (c >= 'A' && c <= 'Z' && !(kb->flags & FLAG_CAPS))
            c = c - 'A' + 'a';
        kb->text[len] = (char)c;
        kb->text[len + 1] = '\0';
    }
    draw_text(kb);
}

static void press_key(guiKeyboard_t *kb, int long_press)
{
    u8 c = key_code(kb, kb->last_row, kb->last_col);
    switch (c) {
    case KEY_DEL:
        if (kb->text && kb->text[0]) {
            if (long_press)
                kb->text[0] = '\0';
            else
                kb->text[strlen(kb->text) - 1] = '\0';
            draw_text(kb);
        }
        break;
    case KEY_CAPS:
        kb->flags ^= FLAG_CAPS;
        // Caps changes labels but moves no key, so repainting the keys in place is enough. A
        // layout switch moves them and needs the full redraw.
        draw_keys(kb);
        break;
    case KEY_SPECIAL:
    case KEY_ALPHA:
        kb->type = (c == KEY_SPECIAL) ? KEYBOARD_SPECIAL : KEYBOARD_ALPHA;
        // The cursor must stay inside the new row, or key_code would read past its string.
        if (kb->last_col >= row_len(kb, kb->last_row))
            kb->last_col = row_len(kb, kb->last_row) - 1;
        kb->lastchar = key_code(kb, kb->last_row, kb->last_col);
        GUI_Redraw(kb);
        break;
    case KEY_DONE:
        finish(kb, 1);
        break;
    default:
        add_char(kb, c);
        break;
    }
}

// Moves by index within the layout, not by pixel position; a non-zero dcol takes precedence over
// drow.
static void move_cursor(guiKeyboard_t *kb, int drow, int dcol)
{
    int old_row = kb->last_row, old_col = kb->last_col;
    int row = old_row, col = old_col;
    if (dcol) {
        int n = row_len(kb, row);
        // Adding n first keeps the remainder from going negative: left from column 0 of ten keys
        // gives (0 - 1 + 10) % 10 = 9. Rows wrap the same way with 4.
        col = (col + dcol + n) % n;
    } else {
        row = (row + drow + 4) % 4;
        // Going down from P, column 9, to a row of nine keys lands on column 8.
        if (col >= row_len(kb, row))
            col = row_len(kb, row) - 1;
    }
    kb->last_row = row;
    kb->last_col = col;
    kb->lastchar = key_code(kb, row, col);
    MUSIC_Play(MUSIC_KEY_PRESSING);
    // draw_key highlights whichever key last_row and last_col name, so the cursor must be updated
    // before both are drawn.
    draw_key(kb, old_row, old_col);
    draw_key(kb, row, col);
}

static unsigned keyboard_buttons(u32 button, unsigned flags, void *data)
{
    guiKeyboard_t *kb = (guiKeyboard_t *)data;
    if (flags & BUTTON_RELEASE)
        return 1;
    // Only DEL treats a long press differently, clearing the whole text; elsewhere it acts like a
    // short one.
    int long_press = (flags & BUTTON_LONGPRESS) != 0;
    if (button & CHAN_ButtonMask(BUT_EXIT))
        finish(kb, 0);
    else if (button & CHAN_ButtonMask(BUT_ENTER))
        press_key(kb, long_press);
    else if (button & CHAN_ButtonMask(BUT_LEFT))
        move_cursor(kb, 0, -1);
    else if (button & CHAN_ButtonMask(BUT_RIGHT))
        move_cursor(kb, 0, 1);
    else if (button & CHAN_ButtonMask(BUT_UP))
        move_cursor(kb, -1, 0);
    else if (button & CHAN_ButtonMask(BUT_DOWN))
        move_cursor(kb, 1, 0);
    return 1;
}

guiObject_t *GUI_CreateKeyboard(guiKeyboard_t *keyboard, enum KeyboardType type, char *text,
                                s32 max_size, guiKeyboardCallback CallBack, void *cb_data)
{
    guiObject_t *obj = (guiObject_t *)keyboard;
    // Zeroing also puts the cursor on the first key and turns caps off, so typing starts in small
    // letters.
    memset(keyboard, 0, sizeof(*keyboard));
    obj->box.width = 128;
    obj->box.height = 64;
    obj->Type = Keyboard;
    obj->flags |= OBJ_MODAL;
    GUI_AppendObject(obj);
    keyboard->type = type;
    keyboard->text = text;
    keyboard->max_size = max_size;
    keyboard->flags = FLAG_NAV;
    keyboard->CallBack = CallBack;
    keyboard->cb_data = (int *)cb_data;
    keyboard->lastchar = key_code(keyboard, 0, 0);
    // The keyboard itself is the callback's data, so it must stay in memory until finish
    // unregisters the action.
    BUTTON_RegisterCallback(&keyboard->action,
                            CHAN_ButtonMask(BUT_LEFT) | CHAN_ButtonMask(BUT_RIGHT) |
                                CHAN_ButtonMask(BUT_DOWN) | CHAN_ButtonMask(BUT_UP) |
                                CHAN_ButtonMask(BUT_ENTER) | CHAN_ButtonMask(BUT_EXIT),
                            BUTTON_PRESS | BUTTON_LONGPRESS | BUTTON_PRIORITY, keyboard_buttons,
                            keyboard);
    return obj;
}
