/* 16-bit BMP images streamed from files, one row at a time.
 *
 * Accepted: "BM", one plane, 16 bits per pixel, compression 0 (opaque 5-6-5)
 * or 3 with bit-field masks of either the opaque 5-6-5 kind or the 1-5-5-5
 * kind whose top bit says the pixel is drawn (the transparent kind). Rows are
 * stored bottom-up and padded to 4 bytes. */
#include "screen/128x64x1/lcd.h"

#define BMP_HEADER 70
#define ROW_PIXELS 480

enum BmpKind { BMP_BAD = 0, BMP_BAD_MASKS, BMP_OPAQUE, BMP_TRANSPARENT };

struct bmp_info {
    u32 data_offset;
    u32 width;
    s32 height;
    enum BmpKind kind;
};

static u8 row_buf[ROW_PIXELS * 2];

static u16 le16(const u8 *p) { return (u16)(p[0] | (p[1] << 8)); }
static u32 le32(const u8 *p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }

static FILE *open_image(const char *file)
{
    FILE *fh = fopen(file, "rb");
    if (fh)
        setvbuf(fh, NULL, _IONBF, 0);
    return fh;
}

/* Reads the first len header bytes; 0 if the file is short or no BMP. */
static int read_header(FILE *fh, u8 *buf, size_t len)
{
    return fread(buf, 1, len, fh) == len && buf[0] == 'B' && buf[1] == 'M';
}

/* The transparent kind: bit fields with 1-5-5-5 masks. */
static int transparent_masks(const u8 *buf)
{
    return le32(buf + 30) == 3 && (u16)le32(buf + 54) == 0x7C00 && (u16)le32(buf + 58) == 0x03E0 &&
           (u16)le32(buf + 62) == 0x001F && (u16)le32(buf + 66) == 0x8000;
}

static void parse_header(const u8 *buf, struct bmp_info *info)
{
    info->data_offset = le32(buf + 10);
    info->width = le32(buf + 18);
    info->height = (s32)le32(buf + 22);
    info->kind = BMP_BAD;
    u16 planes = le16(buf + 26), bpp = le16(buf + 28);
    u32 compression = le32(buf + 30);
    if (planes != 1 || bpp != 16 || (compression != 0 && compression != 3))
        return;
    if (compression == 0) {
        info->kind = BMP_OPAQUE;
        return;
    }
    u16 r = (u16)le32(buf + 54), g = (u16)le32(buf + 58), b = (u16)le32(buf + 62);
    if (transparent_masks(buf))
        info->kind = BMP_TRANSPARENT;
    else if (r == 0xF800 && g == 0x07E0 && b == 0x001F)
        info->kind = BMP_OPAQUE;
    else
        info->kind = BMP_BAD_MASKS;
}

u8 LCD_ImageIsTransparent(const char *file)
{
    FILE *fh = open_image(file);
    if (!fh)
        return 0;
    u8 buf[BMP_HEADER];
    u8 result = 0;
    if (!read_header(fh, buf, sizeof(buf))) {
        tfp_printf("DEBUG: LCD_ImageIsTransparent: Buffer read issue?\n");
    } else {
        /* Only the compression and the masks decide; planes and depth are
         * the drawing's concern. */
        result = (u8)transparent_masks(buf);
    }
    fclose(fh);
    return result;
}

u8 LCD_ImageDimensions(const char *file, u16 *w, u16 *h)
{
    FILE *fh = open_image(file);
    if (!fh)
        return 0;
    u8 buf[26];
    u8 result = 0;
    if (!read_header(fh, buf, sizeof(buf))) {
        tfp_printf("DEBUG: LCD_ImageDimensions: Buffer read issue?\n");
    } else {
        *w = (u16)le32(buf + 18);
        *h = (u16)le32(buf + 22);
        result = 1;
    }
    fclose(fh);
    return result;
}

static void draw_rows(FILE *fh, const struct bmp_info *info, u16 x, u16 y, s32 w, s32 h)
{
    /* Whole rows are 4-byte aligned: an odd width carries 2 bytes of padding. */
    s64 skip = 2 * ((s64)info->width - w) + ((info->width & 1) ? 2 : 0);
    int moved = 0; /* a skipped pixel left the cursor behind */
    LCD_DrawStart(x, y, (unsigned)(x + w - 1), (unsigned)(y + h - 1), DRAW_SWNE);
    for (s32 j = 0; j < h; j++) {
        if (fread(row_buf, 2, (size_t)w, fh) != (size_t)w)
            break;
        int row_skipped = 0;
        for (s32 i = 0; i < w; i++) {
            u16 p = le16(&row_buf[2 * i]);
            if (info->kind == BMP_OPAQUE) {
                LCD_DrawPixel((p & 0x8410) == 0x8410 ? 0 : 0xFFFF);
                continue;
            }
            if (!(p & 0x8000)) {
                moved = row_skipped = 1;
                continue;
            }
            u16 color = (u16)((p & 0x001F) | ((p & 0x7FE0) << 1));
            if (moved) {
                LCD_DrawPixelXY((unsigned)(x + i), (unsigned)(y + h - j - 1), color);
                moved = 0;
            } else {
                LCD_DrawPixel(color);
            }
        }
        /* The next row starts at the window's left edge only if this row
         * drew every pixel through the cursor. */
        moved = row_skipped;
        if (skip && fseek(fh, (long)skip, SEEK_CUR) != 0)
            break;
    }
    LCD_DrawStop();
}

void LCD_DrawWindowedImageFromFile(u16 x, u16 y, const char *file, s16 w, s16 h, u16 x_off, u16 y_off)
{
    if (w == 0 || h == 0)
        return;
    FILE *fh = open_image(file);
    if (!fh) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: Image not found: %s\n", file);
        if (w > 0 && h > 0)
            LCD_FillRect(x, y, (u16)w, (u16)h, 0);
        return;
    }
    u8 buf[BMP_HEADER];
    struct bmp_info info;
    if (!read_header(fh, buf, sizeof(buf))) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: Buffer read issue?\n");
        fclose(fh);
        return;
    }
    parse_header(buf, &info);
    /* Top-down (negative height) and empty images are refused with the
     * format errors; no image here needs them. */
    if (info.kind == BMP_BAD || info.height <= 0 || info.width == 0 || info.width > 0x7FFFFFFF) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct\n");
        fclose(fh);
        return;
    }
    if (info.kind == BMP_BAD_MASKS) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct second check\n");
        fclose(fh);
        return;
    }
    s32 ww = w < 0 ? (s32)info.width : w;
    s32 hh = h < 0 ? info.height : h;
    if ((s64)ww + x_off > (s64)info.width || (s64)hh + y_off > info.height) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile (%s): Dimensions asked for are out of bounds\n", file);
        tfp_printf("size: (%d x %d) bounds(%d x %d)\n", (int)info.width, (int)info.height, (int)(ww + x_off),
                   (int)(hh + y_off));
        fclose(fh);
        return;
    }
    /* The row buffer holds 480 pixels; the screen is far narrower. */
    if (ww > ROW_PIXELS) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile (%s): window wider than %d pixels\n", file, ROW_PIXELS);
        fclose(fh);
        return;
    }
    s64 row_bytes = 2 * (s64)info.width + ((info.width & 1) ? 2 : 0);
    s64 start = (s64)info.data_offset + ((s64)info.height - y_off - hh) * row_bytes + 2 * (s64)x_off;
    if (start <= 0x7FFFFFFF && fseek(fh, (long)start, SEEK_SET) == 0)
        draw_rows(fh, &info, x, y, ww, hh);
    fclose(fh);
}

void LCD_DrawImageFromFile(u16 x, u16 y, const char *file) { LCD_DrawWindowedImageFromFile(x, y, file, -1, -1, 0, 0); }
