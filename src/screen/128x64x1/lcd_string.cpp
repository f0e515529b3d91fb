/* Bitmap fonts and text.
 *
 * A font file media/<name>.fon holds: one height byte; a table of u16
 * (first, last) code-point ranges ending with (0, 0); a table of 24-bit glyph
 * offsets, one per character of all ranges plus one for the end of the last
 * glyph; the glyph data, column by column, bit 0 the top row of each byte.
 * Only one font file is open at a time, and glyphs are read on every use. */
#include "screen/128x64x1/font_builtin.h"
#include "screen/128x64x1/lcd.h"

#define MAX_RANGES 20
#define GLYPH_BUF 80

struct font_def {
    u8 idx;
    FILE *fh;
    /* the built-in font, when it stands in for a font that cannot be used */
    const u8 *mem;
    u32 mem_len;
    u8 font[GLYPH_BUF];
    u8 height;
    u16 range[2 * (MAX_RANGES + 1)];
};

static struct {
    struct font_def font;
    unsigned int x_start;
    unsigned int x, y;
    u16 color;
} cur_str;

/* Font numbers whose fault was reported (bit 15: numbers beyond the
 * slots): each is reported once, not on every redraw. */
static u16 reported;

static char FontNames[NUM_FONTS][FONT_NAME_LEN + 1];

/* The box that text is cut at (a widget draws its text inside its own box,
 * never over its neighbours): x0 <= x < x1, y0 <= y < y1 while on. */
static struct {
    u8 on;
    int x0, y0, x1, y1;
} clip;

void LCD_SetTextClip(u16 x, u16 y, u16 w, u16 h)
{
    clip.on = 1;
    clip.x0 = x;
    clip.y0 = y;
    clip.x1 = x + w;
    clip.y1 = y + h;
}

void LCD_ClearTextClip(void) { clip.on = 0; }

static int clipped(int x, int y) { return clip.on && (x < clip.x0 || x >= clip.x1 || y < clip.y0 || y >= clip.y1); }

u8 FONT_GetFromString(const char *value)
{
    /* Names are kept cut to 8 characters; comparing the cut form makes a
     * longer name find its own slot again instead of taking a new one. */
    char name[FONT_NAME_LEN + 1];
    strlcpy(name, value, sizeof(name));
    for (int i = 0; i < NUM_FONTS; i++) {
        if (FontNames[i][0] == 0) {
            strlcpy(FontNames[i], name, sizeof(FontNames[i]));
            return (u8)(i + 1);
        }
        if (strcasecmp(FontNames[i], name) == 0)
            return (u8)(i + 1);
    }
    tfp_printf("Unknown font: %s\n", value);
    return 0;
}

static void close_font(void)
{
    if (cur_str.font.fh)
        fclose(cur_str.font.fh);
    cur_str.font.fh = NULL;
    cur_str.font.mem = NULL;
    cur_str.font.idx = 0;
    cur_str.font.height = 0;
    cur_str.font.range[0] = cur_str.font.range[1] = 0;
}

void FONT_Reset(void)
{
    close_font();
    memset(FontNames, 0, sizeof(FontNames));
    reported = 0;
    LCD_ClearTextClip();
    cur_str.x = cur_str.y = cur_str.x_start = 0;
    cur_str.color = 0xffff;
}

/* n bytes of the open font from pos; fewer at its end. */
static size_t font_read(u32 pos, void *buf, size_t n)
{
    const struct font_def *f = &cur_str.font;
    if (f->mem) {
        if (pos >= f->mem_len)
            return 0;
        if (n > f->mem_len - pos)
            n = f->mem_len - pos;
        memcpy(buf, f->mem + pos, n);
        return n;
    }
    if (!f->fh || fseek(f->fh, (long)pos, SEEK_SET) != 0)
        return 0;
    return fread(buf, 1, n, f->fh);
}

static u32 font_length(void)
{
    const struct font_def *f = &cur_str.font;
    if (f->mem)
        return f->mem_len;
    if (fseek(f->fh, 0, SEEK_END) != 0)
        return 0;
    long len = ftell(f->fh);
    return len > 0 ? (u32)len : 0;
}

static u32 read_u24(u32 pos, int *ok)
{
    u8 b[3];
    if (font_read(pos, b, 3) != 3) {
        *ok = 0;
        return 0;
    }
    return (u32)b[0] | ((u32)b[1] << 8) | ((u32)b[2] << 16);
}

/* Reads the height and the range table of the font now open and checks that
 * its glyph table fits the file; say: print what is wrong. */
static int parse_font(const char *path, int say)
{
    struct font_def *f = &cur_str.font;
    u8 height;
    if (font_read(0, &height, 1) != 1) {
        if (say)
            tfp_printf("Failed to read height from font\n");
        return 0;
    }
    f->height = height;
    u32 chars = 0;
    int r;
    for (r = 0;; r++) {
        u8 b[4];
        if (font_read(1 + 4 * (u32)r, b, 4) != 4) {
            if (say)
                tfp_printf("Failed to parse font range table\n");
            return 0;
        }
        u16 first = (u16)(b[0] | (b[1] << 8)), last = (u16)(b[2] | (b[3] << 8));
        if (first == 0 && last == 0) {
            f->range[2 * r] = f->range[2 * r + 1] = 0;
            break;
        }
        /* The table has room for 20 ranges and its end pair; a reversed pair
         * would make the character count run backwards. */
        if (r == MAX_RANGES) {
            if (say)
                tfp_printf("Font %s has more than %d ranges\n", path, MAX_RANGES);
            return 0;
        }
        if (last < first) {
            if (say)
                tfp_printf("Failed to parse font range table\n");
            return 0;
        }
        f->range[2 * r] = first;
        f->range[2 * r + 1] = last;
        chars += (u32)(last - first + 1);
    }
    /* The glyphs must lie behind the offset table and inside the file: a
     * font cut short (or no font at all) would draw blanks everywhere. */
    u32 table = 5 + 4 * (u32)r;
    int ok = height > 0;
    u32 begin = read_u24(table, &ok), end = read_u24(table + 3 * chars, &ok);
    if (!ok || begin < table + 3 * (chars + 1) || end < begin || end > font_length()) {
        if (say)
            tfp_printf("Font file %s is damaged\n", path);
        return 0;
    }
    return 1;
}

static int open_font(unsigned int idx)
{
    close_font();
    int say = !(reported & (1u << (idx > NUM_FONTS ? 15 : idx)));
    if (idx > NUM_FONTS) {
        if (say)
            tfp_printf("Unknown font number: %d\n", idx);
        return 0;
    }
    if (idx == 0 || !FontNames[idx - 1][0]) {
        if (say)
            tfp_printf("No font set: the built-in font is used\n");
        return 0;
    }
    char path[sizeof("media/") + FONT_NAME_LEN + sizeof(".fon")];
    tfp_snprintf(path, sizeof(path), "media/%s.fon", FontNames[idx - 1]);
    FILE *fh = fopen(path, "rb");
    if (!fh) {
        if (say)
            tfp_printf("Couldn't open font file: %s\n", path);
        return 0;
    }
    setvbuf(fh, NULL, _IONBF, 0);
    cur_str.font.fh = fh;
    if (!parse_font(path, say)) {
        close_font();
        return 0;
    }
    cur_str.font.idx = (u8)idx;
    return 1;
}

/* A font that cannot be used is drawn with the built-in copy of the
 * bundled default font, so text never vanishes; LCD_GetFont still names
 * the font asked for, so it is not tried again on every draw. */
static void open_builtin(unsigned int idx)
{
    close_font();
    reported |= (u16)(1u << (idx > NUM_FONTS ? 15 : idx));
    cur_str.font.mem = builtin_font;
    cur_str.font.mem_len = sizeof(builtin_font);
    parse_font("built-in", 1);
    cur_str.font.idx = (u8)(idx > NUM_FONTS ? 0 : idx);
}

u8 LCD_SetFont(unsigned int idx)
{
    u8 prev = cur_str.font.idx;
    if (idx == prev && (cur_str.font.fh || cur_str.font.mem))
        return prev;
    if (!open_font(idx))
        open_builtin(idx);
    return prev;
}

u8 LCD_GetFont(void) { return cur_str.font.idx; }

void LCD_SetFontColor(u16 color) { cur_str.color = color; }

/* Signed, so that a height of 0 gives one byte a column, not billions. */
static unsigned bytes_per_col(void) { return (unsigned)((cur_str.font.height - 1) / 8 + 1); }

/* Finds the glyph of c: its file offset and byte length (0 if it cannot be
 * read). A code point in no range maps to the font's first glyph. */
static void locate_glyph(u32 c, u32 *start, u32 *len)
{
    *start = *len = 0;
    struct font_def *f = &cur_str.font;
    if (!f->fh && !f->mem)
        return;
    u32 index = 0, ranges = 0, found = 0;
    for (const u16 *r = f->range; r[0] || r[1]; r += 2, ranges++) {
        if (!found && c >= r[0] && c <= r[1]) {
            index += c - r[0];
            found = 1;
        } else if (!found) {
            index += (u32)(r[1] - r[0] + 1);
        }
    }
    if (!found)
        index = 0;
    /* its offset-table entry and the next one: start and end */
    u8 e[6];
    u32 pos = 5 + 4 * ranges + 3 * index;
    if (font_read(pos, e, 6) != 6)
        return;
    u32 begin = (u32)e[0] | ((u32)e[1] << 8) | ((u32)e[2] << 16);
    u32 end = (u32)e[3] | ((u32)e[4] << 8) | ((u32)e[5] << 16);
    if (end <= begin)
        return;
    *start = begin;
    *len = end - begin;
}

static unsigned glyph_width(u32 len, int *too_wide)
{
    unsigned b = bytes_per_col();
    unsigned cols = len / b;
    /* Too long for the buffer by bytes, even when the spare bytes make no
     * whole column; the width is then what whole columns fit. */
    *too_wide = len > GLYPH_BUF;
    return *too_wide ? GLYPH_BUF / b : cols;
}

void LCD_GetCharDimensions(u32 c, u16 *width, u16 *height)
{
    u32 start, len;
    int too_wide;
    locate_glyph(c, &start, &len);
    *width = (u16)glyph_width(len, &too_wide);
    *height = cur_str.font.height;
}

/* Reads the glyph of c into the buffer; returns its width in columns. */
static unsigned read_glyph(u32 c)
{
    u32 start, len;
    int too_wide;
    locate_glyph(c, &start, &len);
    unsigned width = glyph_width(len, &too_wide);
    if (width == 0)
        return 0;
    if (too_wide)
        tfp_printf("Character '%04d' is larger than allowed size\n", c);
    size_t want = (size_t)width * bytes_per_col();
    struct font_def *f = &cur_str.font;
    size_t got = font_read(start, f->font, want);
    /* A glyph cut short by the end of the file shows blank columns. */
    memset(f->font + got, 0, want - got);
    return width;
}

/* Draws c with its top-left at (x, y); returns its width. */
static unsigned draw_char(unsigned int x, unsigned int y, u32 c)
{
    unsigned width = read_glyph(c);
    if (width == 0) {
        tfp_printf("Could not locate character U-%04x\n", c);
        return 0;
    }
    const struct font_def *f = &cur_str.font;
    unsigned b = bytes_per_col();
    LCD_DrawStart(x, y, x + width - 1, y + f->height - 1, DRAW_NWSE);
    for (unsigned col = 0; col < width; col++) {
        const u8 *data = &f->font[col * b];
        for (unsigned row = 0; row < f->height; row++) {
            if ((data[row / 8] & (1 << (row % 8))) && !clipped((int)(x + col), (int)(y + row)))
                LCD_DrawPixelXY(x + col, y + row, cur_str.color);
        }
    }
    LCD_DrawStop();
    return width;
}

void LCD_PrintCharXY(unsigned int x, unsigned int y, u32 c) { draw_char(x, y, c); }

void LCD_SetXY(unsigned int x, unsigned int y)
{
    cur_str.x_start = cur_str.x = x;
    cur_str.y = y;
}

void LCD_PrintChar(u32 c)
{
    if (c == '\n') {
        cur_str.x = cur_str.x_start;
        cur_str.y += cur_str.font.height + 1;
        return;
    }
    cur_str.x += draw_char(cur_str.x, cur_str.y, c) + 1;
}

/* Decodes the next code point; NULL at the end of the text or at a byte that
 * starts no sequence. A sequence cut short by the terminating NUL also ends
 * the text, so decoding never reads past it. */
static const char *next_char(const char *str, u32 *ch)
{
    u8 lead = (u8)str[0];
    if (lead == 0)
        return NULL;
    int extra = lead < 0x80 ? 0 : lead >= 0xFC ? 5 : lead >= 0xF8 ? 4 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    for (int i = 1; i <= extra; i++)
        if (str[i] == 0)
            return NULL;
    return utf8_to_u32(str, ch);
}

void LCD_PrintString(const char *str)
{
    u32 c;
    while ((str = next_char(str, &c)) != NULL)
        LCD_PrintChar(c);
}

void LCD_PrintStringXY(unsigned int x, unsigned int y, const char *str)
{
    LCD_SetXY(x, y);
    LCD_PrintString(str);
}

void LCD_GetStringDimensions(const u8 *str, u16 *width, u16 *height)
{
    unsigned h = cur_str.font.height, w = 0, line = 0;
    const char *p = (const char *)str;
    u32 c;
    while ((p = next_char(p, &c)) != NULL) {
        if (c == '\n') {
            h += cur_str.font.height + 1;
            if (line > w)
                w = line;
            line = 0;
        } else {
            u16 cw, ch;
            LCD_GetCharDimensions(c, &cw, &ch);
            line += cw + 1;
        }
    }
    if (line > w)
        w = line;
    *width = (u16)w;
    *height = (u16)h;
}
