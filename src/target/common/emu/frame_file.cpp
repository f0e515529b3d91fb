/* The frame written to a file: a plain PBM of the 128 x 64 pixels (the form
 * of the golden frames), or a PNG of the picture as the window shows it
 * (doubled, in the greys of the backlight and contrast). */
#include "target/common/emu/emu.h"

int EMU_FramePixel(int x, int y) { return gui.image[(y * LCD_WIDTH + x) * 3] == 0 ? 1 : 0; }

int EMU_WriteFramePBM(FILE *fh)
{
    fprintf(fh, "P1\n%d %d\n", LCD_WIDTH, LCD_HEIGHT);
    for (int y = 0; y < LCD_HEIGHT; y++) {
        for (int x = 0; x < LCD_WIDTH; x++)
            fputc(EMU_FramePixel(x, y) ? '1' : '0', fh);
        fputc('\n', fh);
    }
    return ferror(fh) ? 0 : 1;
}

static void be32(u8 *p, u32 v)
{
    p[0] = (u8)(v >> 24);
    p[1] = (u8)(v >> 16);
    p[2] = (u8)(v >> 8);
    p[3] = (u8)v;
}

#define PNG_W (LCD_WIDTH * EMU_SCALE)
#define PNG_H (LCD_HEIGHT * EMU_SCALE)
#define PNG_ROW (1 + PNG_W / 8) /* filter byte, then one bit per pixel */
#define PNG_RAW (PNG_H * PNG_ROW)
#define PNG_IDAT (2 + 5 + PNG_RAW + 4)

static void chunk(FILE *fh, const char *type, const u8 *data, u32 len)
{
    static u8 buf[4 + PNG_IDAT]; /* type and data, for the CRC */
    u8 head[8];
    be32(head, len);
    memcpy(head + 4, type, 4);
    fwrite(head, 1, 8, fh);
    memcpy(buf, type, 4);
    if (len) {
        fwrite(data, 1, len, fh);
        memcpy(buf + 4, data, len);
    }
    /* the chunk CRC is the standard CRC-32 over type and data */
    u8 crc[4];
    be32(crc, Crc(buf, len + 4));
    fwrite(crc, 1, 4, fh);
}

int EMU_WriteFramePNG(FILE *fh)
{
    static const u8 sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    fwrite(sig, 1, 8, fh);
    u8 ihdr[13];
    be32(ihdr, PNG_W);
    be32(ihdr + 4, PNG_H);
    ihdr[8] = 1;  /* bit depth */
    ihdr[9] = 3;  /* palette colour */
    ihdr[10] = 0; /* deflate */
    ihdr[11] = 0; /* the standard filters (each row says: none) */
    ihdr[12] = 0; /* not interlaced */
    chunk(fh, "IHDR", ihdr, sizeof(ihdr));
    /* index 0 an unlit pixel, 1 a lit one */
    u8 plte[6];
    memset(plte, EMU_PixelGrey(0), 3);
    memset(plte + 3, EMU_PixelGrey(1), 3);
    chunk(fh, "PLTE", plte, sizeof(plte));

    /* the rows, as one stored (uncompressed) deflate block in zlib framing */
    static u8 z[PNG_IDAT];
    u8 *raw = z + 7;
    memset(raw, 0, PNG_RAW);
    for (int y = 0; y < PNG_H; y++)
        for (int x = 0; x < PNG_W; x++)
            if (EMU_FramePixel(x / EMU_SCALE, y / EMU_SCALE))
                raw[y * PNG_ROW + 1 + x / 8] |= (u8)(0x80 >> (x % 8));
    const u32 n = PNG_RAW;
    z[0] = 0x78; /* deflate, 32K window */
    z[1] = 0x01; /* no dictionary; the header's check bits */
    z[2] = 0x01; /* the final block, stored */
    z[3] = (u8)n;
    z[4] = (u8)(n >> 8);
    z[5] = (u8)~n;
    z[6] = (u8)(~n >> 8);
    u32 a = 1, b = 0; /* Adler-32 of the rows */
    for (u32 i = 0; i < n; i++) {
        a = (a + raw[i]) % 65521;
        b = (b + a) % 65521;
    }
    be32(z + 7 + n, (b << 16) | a);
    chunk(fh, "IDAT", z, PNG_IDAT);
    chunk(fh, "IEND", NULL, 0);
    return ferror(fh) ? 0 : 1;
}
