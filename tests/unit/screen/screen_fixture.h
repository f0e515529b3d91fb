/* Shared by the drawing tests: a cleared frame, a scratch data directory with
 * the bundled fonts and images, golden frames, and writers of small BMP and
 * font files for fixtures. */
#pragma once
#include "golden.h"
#include "screen/128x64x1/lcd.h"
#include "testhost.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class ScreenTest : public ::testing::Test
{
  protected:
    char dir_[64];
    char oldcwd_[1024];
    void SetUp() override
    {
        TEST_Reset();
        LCD_Clear(0);
        FONT_Reset();
        strcpy(dir_, "/tmp/orv_screen_XXXXXX");
        ASSERT_TRUE(mkdtemp(dir_));
        ASSERT_TRUE(getcwd(oldcwd_, sizeof(oldcwd_)));
        std::string cmd = std::string("cp -r ") + ORV_SOURCE_DIR + "/filesystem/devo12e/. " + dir_;
        ASSERT_EQ(0, system(cmd.c_str()));
        ASSERT_EQ(0, chdir(dir_));
    }
    void TearDown() override
    {
        FONT_Reset();
        ASSERT_EQ(0, chdir(oldcwd_));
        std::string cmd = std::string("rm -rf ") + dir_;
        ASSERT_EQ(0, system(cmd.c_str()));
    }

    static void Write(const std::string &path, const std::string &bytes)
    {
        size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            mkdir(path.substr(0, slash).c_str(), 0755);
        FILE *fh = fopen(path.c_str(), "wb");
        ASSERT_TRUE(fh) << path;
        fwrite(bytes.data(), 1, bytes.size(), fh);
        fclose(fh);
    }

    static int CountOn(void)
    {
        int n = 0;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 128; x++)
                n += TEST_Pixel(x, y);
        return n;
    }

    /* The pixels of a rectangle as rows of '#' and '.'. */
    static std::string Area(int x, int y, int w, int h)
    {
        std::string s;
        for (int j = y; j < y + h; j++) {
            for (int i = x; i < x + w; i++)
                s += TEST_Pixel(i, j) ? '#' : '.';
            s += '\n';
        }
        return s;
    }

    static void ExpectGolden(const std::string &name) { ExpectGoldenFrame(name); }
};

/* ---- BMP fixtures ---- */
enum BmpKind { BMP_565 = 0, BMP_565_PLAIN, BMP_1555 };

static inline void put16(std::string &s, size_t at, u32 v)
{
    s[at] = (char)(v & 0xFF);
    s[at + 1] = (char)((v >> 8) & 0xFF);
}
static inline void put32(std::string &s, size_t at, u32 v)
{
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
}

/* A 16-bit BMP of w x h pixels given top row first; the pixel data follows a
 * 70-byte header (masks at 54-69). */
static inline std::string MakeBmp(int w, int h, const std::vector<u16> &top_down, BmpKind kind)
{
    const size_t header = 70;
    size_t row = (size_t)(2 * w + ((w & 1) ? 2 : 0));
    std::string s(header + row * (size_t)h, '\0');
    s[0] = 'B';
    s[1] = 'M';
    put32(s, 2, (u32)s.size());
    put32(s, 10, header);
    put32(s, 14, 56);
    put32(s, 18, (u32)w);
    put32(s, 22, (u32)h);
    put16(s, 26, 1);
    put16(s, 28, 16);
    put32(s, 30, kind == BMP_565_PLAIN ? 0 : 3);
    if (kind == BMP_565) {
        put32(s, 54, 0xF800);
        put32(s, 58, 0x07E0);
        put32(s, 62, 0x001F);
    } else if (kind == BMP_1555) {
        put32(s, 54, 0x7C00);
        put32(s, 58, 0x03E0);
        put32(s, 62, 0x001F);
        put32(s, 66, 0x8000);
    }
    for (int y = 0; y < h; y++) {
        size_t at = header + row * (size_t)(h - 1 - y); /* bottom-up */
        for (int x = 0; x < w; x++)
            put16(s, at + 2 * (size_t)x, top_down[(size_t)(y * w + x)]);
        if (w & 1) /* padding bytes that must never show */
            put16(s, at + 2 * (size_t)w, 0x1234);
    }
    return s;
}

/* Pixels from a picture: '#' lit, '.' cleared, '-' transparent. */
static inline std::vector<u16> Pixels(const std::vector<std::string> &rows, BmpKind kind)
{
    std::vector<u16> px;
    for (const std::string &r : rows)
        for (char c : r) {
            if (kind == BMP_1555)
                px.push_back(c == '#' ? 0xFFFF : c == '.' ? 0x8000 : 0x7FFF);
            else
                px.push_back(c == '#' ? 0x0000 : 0xFFFF);
        }
    return px;
}

/* ---- font fixtures ---- */
struct GlyphSpec {
    std::vector<u32> columns; /* one bit mask per column, bit 0 the top row */
};

/* A .fon file: height, ranges, and one glyph per code point of the ranges. */
static inline std::string MakeFont(int height, const std::vector<std::pair<u16, u16>> &ranges,
                                   const std::vector<GlyphSpec> &glyphs)
{
    int b = (height - 1) / 8 + 1;
    std::string s(1, (char)height);
    auto add16 = [&](u16 v) {
        s += (char)(v & 0xFF);
        s += (char)(v >> 8);
    };
    for (auto &r : ranges) {
        add16(r.first);
        add16(r.second);
    }
    add16(0);
    add16(0);
    std::string data;
    std::vector<u32> offsets;
    u32 base = (u32)(s.size() + 3 * (glyphs.size() + 1));
    for (auto &g : glyphs) {
        offsets.push_back(base + (u32)data.size());
        for (u32 col : g.columns)
            for (int k = 0; k < b; k++)
                data += (char)(k < 4 ? (col >> (8 * k)) & 0xFF : 0);
    }
    offsets.push_back(base + (u32)data.size());
    for (u32 o : offsets) {
        s += (char)(o & 0xFF);
        s += (char)((o >> 8) & 0xFF);
        s += (char)((o >> 16) & 0xFF);
    }
    return s + data;
}
