/* Bitmap fonts and text.
 *
 * A font file media/<name>.fon holds: one height byte; a table of u16
 * (first, last) code-point ranges ending with (0, 0); a table of 24-bit glyph
 * offsets, one per character of all ranges plus one for the end of the last
 * glyph; the glyph data, column by column, bit 0 the top row of each byte.
 * Only one font file is open at a time. Glyphs read from a font are kept in
 * a glyph cache while its file is unchanged, so a redraw reads each glyph
 * once. */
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
    /* what the glyphs come from: the file's stamp, BUILTIN_SOURCE, or 0 when
     * the file cannot be stamped (its glyphs are then read on every use) */
    u64 source;
    u8 font[GLYPH_BUF];
    u8 height;
    u16 range[2 * (MAX_RANGES + 1)];
    u32 table; /* file position of the glyph offset table */
};

static struct {
    struct font_def font;
    unsigned int x_start;
    unsigned int x, y;
    u16 color;
} cur_str;

/* The glyph cache, in fixed memory: an open-addressed table of glyph records
 * and a pool of their column bytes. When either is full everything is
 * dropped and filling starts again; a font whose file changed drops it too.
 * A page's glyphs (a few dozen of a few bytes each) fit many times over. */
#define CACHE_SLOTS 256 /* a power of two */
#define CACHE_MAX 192   /* records in use at most, so that probes stay short */
#define CACHE_POOL 2048
#define BUILTIN_SOURCE (~(u64)0)
#define CUT_FLAG 0x80 /* in `width`: the glyph was cut to the buffer */

struct cached_glyph {
    u32 index; /* the glyph's entry in its font's offset table */
    u16 at;    /* its bytes in the pool */
    u8 font;   /* font number + 1; 0: a free record */
    u8 width;  /* columns, with CUT_FLAG */
};

static struct {
    struct cached_glyph slot[CACHE_SLOTS];
    u8 pool[CACHE_POOL];
    u16 used, count;
    /* per font number: the source the cached glyphs of that number came from */
    u64 source[NUM_FONTS + 1];
} cache;

static void cache_drop(void)
{
    memset(cache.slot, 0, sizeof(cache.slot));
    cache.used = cache.count = 0;
}

/* The current font's glyphs come from `source` from now on. */
static void cache_source(u8 idx, u64 source)
{
    if (cache.source[idx] == source)
        return;
    if (cache.source[idx])
        cache_drop(); /* glyphs of an older version of the file */
    cache.source[idx] = source;
}

static unsigned cache_home(u8 font, u32 index)
{
    return ((index * 0x9E3779B1u) ^ (font * 0x85EBCA77u)) >> 24 & (CACHE_SLOTS - 1);
}

static const struct cached_glyph *cache_find(u8 font, u32 index)
{
    for (unsigned i = cache_home(font, index);; i = (i + 1) & (CACHE_SLOTS - 1)) {
        const struct cached_glyph *g = &cache.slot[i];
        if (!g->font)
            return NULL;
        if (g->font == font && g->index == index)
            return g;
    }
}

static void cache_add(u8 font, u32 index, u8 width, const u8 *data, unsigned len)
{
    if (cache.count >= CACHE_MAX || cache.used + len > CACHE_POOL)
        cache_drop();
    unsigned i = cache_home(font, index);
    while (cache.slot[i].font)
        i = (i + 1) & (CACHE_SLOTS - 1);
    struct cached_glyph *g = &cache.slot[i];
    g->font = font;
    g->index = index;
    g->width = width;
    g->at = cache.used;
    memcpy(cache.pool + cache.used, data, len);
    cache.used = (u16)(cache.used + len);
    cache.count++;
}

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
    cur_str.font.source = 0;
    cur_str.font.idx = 0;
    cur_str.font.height = 0;
    cur_str.font.range[0] = cur_str.font.range[1] = 0;
}

void FONT_Reset(void)
{
    close_font();
    memset(FontNames, 0, sizeof(FontNames));
    reported = 0;
    cache_drop();
    memset(cache.source, 0, sizeof(cache.source));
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
    f->table = table;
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
    cur_str.font.source = FS_FileStamp(fh);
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
    cur_str.font.source = BUILTIN_SOURCE;
}

u8 LCD_SetFont(unsigned int idx)
{
    struct font_def *f = &cur_str.font;
    u8 prev = f->idx;
    /* The current font is not opened again, unless its file was written
     * since it was opened (its tables may have moved). */
    if (idx == prev && (f->mem || (f->fh && FS_FileStamp(f->fh) == f->source)))
        return prev;
    if (!open_font(idx))
        open_builtin(idx);
    cache_source(f->idx, f->source);
    return prev;
}

u8 LCD_GetFont(void) { return cur_str.font.idx; }

void LCD_SetFontColor(u16 color) { cur_str.color = color; }

/* Signed, so that a height of 0 gives one byte a column, not billions. */
static unsigned bytes_per_col(void) { return (unsigned)((cur_str.font.height - 1) / 8 + 1); }

/* The glyph of c: its entry in the offset table; a code point in no range
 * maps to the font's first glyph. 0 when no font is open. */
static int glyph_index(u32 c, u32 *index)
{
    const struct font_def *f = &cur_str.font;
    if (!f->fh && !f->mem)
        return 0;
    u32 i = 0;
    for (const u16 *r = f->range; r[0] || r[1]; r += 2) {
        if (c >= r[0] && c <= r[1]) {
            *index = i + (c - r[0]);
            return 1;
        }
        i += (u32)(r[1] - r[0] + 1);
    }
    *index = 0;
    return 1;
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

/* The glyph of c: its columns (bytes_per_col() each), its width in columns
 * (0 if it cannot be read) and whether it was cut to the buffer. From the
 * cache when it was read before from the same file, else read into the
 * glyph buffer (and kept). */
static const u8 *glyph(u32 c, unsigned *width, int *cut)
{
    struct font_def *f = &cur_str.font;
    *width = 0;
    *cut = 0;
    u32 index;
    if (!glyph_index(c, &index))
        return f->font;
    u8 key = (u8)(f->idx + 1);
    if (f->source) {
        const struct cached_glyph *g = cache_find(key, index);
        if (g) {
            *width = g->width & ~CUT_FLAG;
            *cut = (g->width & CUT_FLAG) != 0;
            return cache.pool + g->at;
        }
    }
    /* its offset-table entry and the next one: start and end */
    u8 e[6];
    if (font_read(f->table + 3 * index, e, 6) != 6)
        return f->font;
    u32 begin = (u32)e[0] | ((u32)e[1] << 8) | ((u32)e[2] << 16);
    u32 end = (u32)e[3] | ((u32)e[4] << 8) | ((u32)e[5] << 16);
    if (end > begin)
        *width = glyph_width(end - begin, cut);
    size_t want = (size_t)*width * bytes_per_col();
    size_t got = want ? font_read(begin, f->font, want) : 0;
    /* A glyph cut short by the end of the file shows blank columns, and is
     * read again next time (the file changed under us). */
    memset(f->font + got, 0, want - got);
    if (f->source && got == want)
        cache_add(key, index, (u8)(*width | (*cut ? CUT_FLAG : 0)), f->font, (unsigned)want);
    return f->font;
}

void LCD_GetCharDimensions(u32 c, u16 *width, u16 *height)
{
    unsigned w;
    int cut;
    glyph(c, &w, &cut);
    *width = (u16)w;
    *height = cur_str.font.height;
}

/* Draws c with its top-left at (x, y); returns its width. */
static unsigned draw_char(unsigned int x, unsigned int y, u32 c)
{
    unsigned width;
    int cut;
    const u8 *glyph_data = glyph(c, &width, &cut);
    if (width == 0) {
        tfp_printf("Could not locate character U-%04x\n", c);
        return 0;
    }
    if (cut)
        tfp_printf("Character '%04d' is larger than allowed size\n", c);
    const struct font_def *f = &cur_str.font;
    unsigned b = bytes_per_col();
    LCD_DrawStart(x, y, x + width - 1, y + f->height - 1, DRAW_NWSE);
    for (unsigned col = 0; col < width; col++) {
        const u8 *data = &glyph_data[col * b];
        for (unsigned k = 0; k < b; k++) {
            /* the set bits of rows 8k to 8k+7, below the glyph's last row none */
            unsigned bits = data[k], rows = f->height - 8 * k;
            if (rows < 8)
                bits &= (1u << rows) - 1;
            while (bits) {
                unsigned row = 8 * k + (unsigned)__builtin_ctz(bits);
                bits &= bits - 1;
                if (!clipped((int)(x + col), (int)(y + row)))
                    LCD_DrawPixelXY(x + col, y + row, cur_str.color);
            }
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
