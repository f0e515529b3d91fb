/* 16-bit BMP images: whole and windowed, opaque and transparent, every
 * header check, and the bundled pictures. */
#include "screen_fixture.h"

using Bmp = ScreenTest;

// No two rows are alike and the picture is not symmetric, so a flipped, shifted or skewed image
// cannot pass for the right one. With padding a row takes 7 * 2 + 2 = 16 bytes. The rows hold 1,
// 2, 2, 2, 4 and 7 lit pixels, 18 in all.
static const std::vector<std::string> kOdd = {
    /* 7 x 6, odd width: every row carries 2 bytes of padding */
    "#......", ".#....#", "..#..#.", "...##..", "#.#.#.#", "#######",
};

// Joins the rows in the form Area() returns, each ending in a newline, so that a failure prints
// both pictures.
static std::string Pic(const std::vector<std::string> &rows)
{
    std::string s;
    for (auto &r : rows)
        s += r + "\n";
    return s;
}

TEST_F(Bmp, OpaqueImagesWholeInEachEncoding)
{
    // The plain kind has compression 0 and its mask fields left at zero, so it must be drawn as
    // 5-6-5 without any masks to go by.
    for (BmpKind kind : {BMP_565, BMP_565_PLAIN}) {
        SCOPED_TRACE(kind == BMP_565 ? "bit fields" : "plain");
        LCD_Clear(0);
        Write("img.bmp", MakeBmp(7, 6, Pixels(kOdd, kind), kind));
        LCD_DrawImageFromFile(10, 20, "img.bmp");
        EXPECT_EQ(Pic(kOdd), Area(10, 20, 7, 6));
        // Area() sees only the target rectangle; the count over the whole screen shows that
        // nothing was drawn outside it.
        EXPECT_EQ(18, CountOn());
        EXPECT_EQ("", TEST_Console());
    }
}

TEST_F(Bmp, OpaquePixelIsLightOnlyWithTheTopBitOfEachColour)
{
    // A pixel stays clear only if the top bits of red, green and blue are all set, that is if
    // pixel & 0x8410 equals 0x8410. 0x87F0 has all three and is clear; 0x7BEF has every bit but
    // these and is lit, and so is 0x8400, which lacks the blue one.
    struct {
        u16 pixel;
        int on;
    } cases[] = {
        {0x0000, 1}, {0xFFFF, 0}, {0x8410, 0}, {0xC618, 0}, {0x7BEF, 1},
        {0x8400, 1}, {0x0410, 1}, {0x8010, 1}, {0xF800, 1}, {0x87F0, 0},
    };
    std::vector<u16> row;
    for (auto &c : cases)
        row.push_back(c.pixel);
    Write("row.bmp", MakeBmp((int)row.size(), 1, row, BMP_565));
    LCD_DrawImageFromFile(0, 0, "row.bmp");
    for (size_t i = 0; i < row.size(); i++)
        EXPECT_EQ(cases[i].on, TEST_Pixel((int)i, 0)) << std::hex << cases[i].pixel;
}

TEST_F(Bmp, WindowsShowTheSamePixelsAsTheWholeImage)
{
    Write("img.bmp", MakeBmp(7, 6, Pixels(kOdd, BMP_565), BMP_565));
    // A size of -1 stands for the whole side of the image. The offsets count from the top left of
    // the picture although the file stores the bottom row first: {3, 2, 4, 4} is the bottom right
    // corner, "#.#" over "###".
    struct {
        s16 w, h;
        u16 x_off, y_off;
    } cases[] = {{7, 6, 0, 0}, {3, 2, 0, 0},  {3, 2, 4, 4},  {7, 1, 0, 5}, {1, 6, 6, 0},
                 {4, 3, 2, 1}, {-1, 2, 0, 3}, {2, -1, 5, 0}, {5, 4, 1, 2}};
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.x_off << "," << c.y_off);
        int w = c.w < 0 ? 7 : c.w, h = c.h < 0 ? 6 : c.h;
        std::vector<std::string> want;
        // The expected window is cut from the text picture, independently of the drawing code.
        for (int y = 0; y < h; y++)
            want.push_back(kOdd[(size_t)(c.y_off + y)].substr(c.x_off, (size_t)w));
        LCD_Clear(0);
        LCD_DrawWindowedImageFromFile(50, 30, "img.bmp", c.w, c.h, c.x_off, c.y_off);
        EXPECT_EQ(Pic(want), Area(50, 30, w, h));
        int on = 0;
        for (auto &r : want)
            on += (int)std::count(r.begin(), r.end(), '#');
        EXPECT_EQ(on, CountOn());
    }
}

TEST_F(Bmp, TransparentPixelsKeepTheScreen)
{
    // '#' sets a pixel, '.' clears it and '-' leaves it alone. In this encoding a lit pixel is
    // 0xFFFF, while the opaque fixtures use 0x0000 for it. The second picture is transparent
    // throughout and must change nothing.
    struct {
        std::vector<std::string> rows;
    } cases[] = {
        {{"--#.#--", "-------", "#.-.-.#", "---.###", "##-----"}},
        {{"-------", "-------"}},
        {{"#.#.#.#", ".#.#.#.", "---####"}},
        {{"------#", "#------", "--.----", "-.-.-.-"}},
    };
    for (auto &c : cases) {
        int w = (int)c.rows[0].size(), h = (int)c.rows.size();
        Write("t.bmp", MakeBmp(w, h, Pixels(c.rows, BMP_1555), BMP_1555));
        for (int windowed = 0; windowed < 2; windowed++) {
            SCOPED_TRACE(Pic(c.rows) + (windowed ? "windowed" : "whole"));
            /* a filled area with one clear column shows what is kept */
            LCD_Clear(0);
            // The filled area covers columns 20 to 29 and rows 10 to 17, so even the largest
            // picture, 7 x 5 at (21, 11), leaves a border of it. Column 22 lies under the
            // picture's second column, which lets transparent pixels be tested over both lit and
            // clear ground.
            LCD_FillRect(20, 10, 10, 8, 1);
            LCD_DrawFastVLine(22, 10, 8, 0);
            // The windowed pass drops the first row and column of the picture but draws at the
            // same place, so a mix-up of source offset and screen position shows.
            int xo = windowed ? 1 : 0, yo = windowed ? 1 : 0;
            int ww = w - xo, hh = h - yo;
            LCD_DrawWindowedImageFromFile(21, 11, "t.bmp", (s16)ww, (s16)hh, (u16)xo, (u16)yo);
            std::string want;
            for (int y = 0; y < hh; y++) {
                for (int x = 0; x < ww; x++) {
                    char p = c.rows[(size_t)(y + yo)][(size_t)(x + xo)];
                    // What the screen held before: clear in column 22, lit elsewhere. Only '-'
                    // pixels let it through.
                    int under = (21 + x) == 22 ? 0 : 1;
                    want += p == '#' ? '#' : p == '.' ? '.' : (under ? '#' : '.');
                }
                want += '\n';
            }
            EXPECT_EQ(want, Area(21, 11, ww, hh));
            /* the frame around it is untouched */
            EXPECT_EQ("##.#######\n", Area(20, 10, 10, 1));
            EXPECT_EQ(1, TEST_Pixel(20, 12));
        }
    }
}

TEST_F(Bmp, HeaderChecks)
{
    std::string good = MakeBmp(7, 6, Pixels(kOdd, BMP_565), BMP_565);
    // Each case spoils one thing in a good file. `size` is the width of the field overwritten at
    // `at`, in bytes, or 0 to cut the file there: 69 bytes is one short of the 70-byte header.
    // Wrong masks are reported with a message of their own, "second check".
    struct {
        const char *what;
        size_t at;
        int size; /* 0: cut the file to `at` bytes */
        u32 value;
        const char *message;
    } cases[] = {
        {"short header", 69, 0, 0, "DEBUG: LCD_DrawWindowedImageFromFile: Buffer read issue?\n"},
        {"empty file", 0, 0, 0, "DEBUG: LCD_DrawWindowedImageFromFile: Buffer read issue?\n"},
        {"no BM", 1, 1, 'X', "DEBUG: LCD_DrawWindowedImageFromFile: Buffer read issue?\n"},
        {"two planes", 26, 2, 2, "DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct\n"},
        {"24 bits", 28, 2, 24, "DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct\n"},
        {"RLE compression", 30, 4, 1, "DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct\n"},
        {"top-down rows", 22, 4, (u32)-6, "DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct\n"},
        {"zero width", 18, 4, 0, "DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct\n"},
        {"red mask", 54, 4, 0x7C00, "DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct second check\n"},
        {"blue mask", 62, 4, 0x003F, "DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct second check\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        if (c.size == 0)
            bad.resize(c.at);
        else if (c.size == 1)
            bad[c.at] = (char)c.value;
        else if (c.size == 2)
            put16(bad, c.at, c.value);
        else
            put32(bad, c.at, c.value);
        Write("bad.bmp", bad);
        LCD_Clear(0);
        // Nine lit pixels away from the target show that a refused file neither draws nor clears
        // the screen.
        LCD_FillRect(0, 0, 3, 3, 1);
        TEST_ClearConsole();
        LCD_DrawImageFromFile(10, 10, "bad.bmp");
        LCD_DrawWindowedImageFromFile(10, 10, "bad.bmp", 3, 3, 0, 0);
        // Whole and windowed calls must both print the message, under the same function name, so
        // it is expected twice.
        EXPECT_EQ(std::string(c.message) + c.message, TEST_Console());
        EXPECT_EQ(9, CountOn());
    }
}

TEST_F(Bmp, OpaqueBitFieldsIgnoreTheAlphaMask)
{
    std::string s = MakeBmp(7, 6, Pixels(kOdd, BMP_565), BMP_565);
    // Offset 66 holds the fourth mask, the alpha one. With 5-6-5 colour masks it must neither stop
    // the drawing nor make the image count as transparent.
    put32(s, 66, 0x1234);
    Write("img.bmp", s);
    LCD_DrawImageFromFile(0, 0, "img.bmp");
    EXPECT_EQ(Pic(kOdd), Area(0, 0, 7, 6));
    EXPECT_EQ(0, LCD_ImageIsTransparent("img.bmp"));
}

TEST_F(Bmp, WindowPastTheImageDrawsNothing)
{
    Write("img.bmp", MakeBmp(7, 6, Pixels(kOdd, BMP_565), BMP_565));
    // The bounds in the message are offset plus size: 3 + 5 = 8 columns against 7. A size of -1
    // means the full side and not what is left after the offset, so -1 with an offset of 1 also
    // asks for 7 + 1 = 8.
    struct {
        s16 w, h;
        u16 x_off, y_off;
        const char *bounds;
    } cases[] = {
        {5, 2, 3, 0, "size: (7 x 6) bounds(8 x 2)\n"},
        {2, 4, 0, 3, "size: (7 x 6) bounds(2 x 7)\n"},
        {-1, -1, 1, 0, "size: (7 x 6) bounds(8 x 6)\n"},
        {8, 1, 0, 0, "size: (7 x 6) bounds(8 x 1)\n"},
    };
    for (auto &c : cases) {
        TEST_ClearConsole();
        LCD_DrawWindowedImageFromFile(0, 0, "img.bmp", c.w, c.h, c.x_off, c.y_off);
        EXPECT_EQ(std::string("DEBUG: LCD_DrawWindowedImageFromFile (img.bmp): Dimensions asked for are out of "
                              "bounds\n") +
                      c.bounds,
                  TEST_Console());
    }
    // Checked once after all cases: a window that does not fit is refused whole, not clipped to
    // the part that exists.
    EXPECT_EQ(0, CountOn());
}

TEST_F(Bmp, MissingFile)
{
    // 40 x 20 = 800 lit pixels, so an area that gets cleared shows up as a lower count.
    LCD_FillRect(0, 0, 40, 20, 1);
    /* whole image: nothing to clear */
    LCD_DrawImageFromFile(2, 2, "media/none.bmp");
    EXPECT_EQ("DEBUG: LCD_DrawWindowedImageFromFile: Image not found: media/none.bmp\n", TEST_Console());
    EXPECT_EQ(800, CountOn());
    /* a given size clears the target area */
    TEST_ClearConsole();
    LCD_DrawWindowedImageFromFile(2, 3, "media/none.bmp", 10, 4, 0, 0);
    EXPECT_EQ("DEBUG: LCD_DrawWindowedImageFromFile: Image not found: media/none.bmp\n", TEST_Console());
    // The 10 x 4 target is cleared although there is nothing to draw: 800 - 40 = 760.
    EXPECT_EQ(760, CountOn());
    // One pixel more on either side of the target is still lit, which pins the cleared span to
    // columns 2 to 11.
    EXPECT_EQ("#..........#\n", Area(1, 3, 12, 1));
    /* no size at all: no file is opened, nothing is printed */
    TEST_ClearConsole();
    LCD_DrawWindowedImageFromFile(2, 3, "media/none.bmp", 0, 4, 0, 0);
    LCD_DrawWindowedImageFromFile(2, 3, "media/none.bmp", 4, 0, 0, 0);
    EXPECT_EQ("", TEST_Console());
    EXPECT_EQ(760, CountOn());
}

TEST_F(Bmp, TruncatedPixelDataStopsEarly)
{
    std::string s = MakeBmp(7, 6, Pixels(kOdd, BMP_565), BMP_565);
    /* bottom-up: keep the two bottom rows (16 bytes each) and half the third */
    s.resize(70 + 16 * 2 + 6);
    Write("cut.bmp", s);
    LCD_DrawImageFromFile(0, 0, "cut.bmp");
    // The first two rows in the file are the last two of the picture, so they belong at screen
    // rows 4 and 5.
    EXPECT_EQ(Pic({kOdd[4], kOdd[5]}), Area(0, 4, 7, 2));
    // The complete rows hold 4 and 7 lit pixels; a total of 11 means the cut row and those above
    // it added none.
    EXPECT_EQ(0, CountOn() - 4 - 7);
    /* a data offset past the end of the file draws nothing */
    s = MakeBmp(7, 6, Pixels(kOdd, BMP_565), BMP_565);
    // Offset 10 holds the position of the pixel data. The header is otherwise good, so only the
    // move to the data can stop the drawing.
    put32(s, 10, 0x7FFFFFF0);
    Write("far.bmp", s);
    LCD_Clear(0);
    LCD_DrawImageFromFile(0, 0, "far.bmp");
    EXPECT_EQ(0, CountOn());
}

TEST_F(Bmp, WindowWiderThanTheRowBufferIsRefused)
{
    // All pixels are 0x0000, which an opaque image shows as lit, so any drawing at all would raise
    // the count.
    std::vector<u16> px(600 * 2, 0x0000);
    Write("wide.bmp", MakeBmp(600, 2, px, BMP_565));
    LCD_DrawImageFromFile(0, 0, "wide.bmp");
    EXPECT_EQ("DEBUG: LCD_DrawWindowedImageFromFile (wide.bmp): window wider than 480 pixels\n", TEST_Console());
    EXPECT_EQ(0, CountOn());
    /* a window of it within the buffer is drawn */
    LCD_DrawWindowedImageFromFile(0, 0, "wide.bmp", 128, 2, 400, 0);
    EXPECT_EQ(256, CountOn());
}

TEST_F(Bmp, DimensionsAndTransparency)
{
    Write("t.bmp", MakeBmp(9, 4, std::vector<u16>(36, 0), BMP_1555));
    Write("o.bmp", MakeBmp(9, 4, std::vector<u16>(36, 0), BMP_565_PLAIN));
    std::string big = MakeBmp(1, 1, {0}, BMP_565);
    // Width and height take four bytes in the file but are returned in 16 bits, so 0x12345 comes
    // back as 0x2345 and 0x10040 as 0x0040.
    put32(big, 18, 0x12345);
    put32(big, 22, 0x10040);
    Write("big.bmp", big);
    struct {
        const char *file;
        u8 ok;
        u16 w, h;
        u8 transparent;
    } cases[] = {
        {"media/toggle0.bmp", 1, 64, 11, 0},
        {"media/toggle2.bmp", 1, 48, 11, 0},
        {"modelico/heli.bmp", 1, 52, 36, 0},
        {"media/splash.bmp", 1, 120, 40, 0},
        {"media/noicon.bmp", 1, 52, 36, 0},
        {"t.bmp", 1, 9, 4, 1},
        {"o.bmp", 1, 9, 4, 0},
        {"big.bmp", 1, 0x2345, 0x0040, 0},
        {"missing.bmp", 0, 0, 0, 0},
    };
    for (auto &c : cases) {
        u16 w = 0, h = 0;
        EXPECT_EQ(c.ok, LCD_ImageDimensions(c.file, &w, &h)) << c.file;
        EXPECT_EQ(c.w, w) << c.file;
        EXPECT_EQ(c.h, h) << c.file;
        EXPECT_EQ(c.transparent, LCD_ImageIsTransparent(c.file)) << c.file;
    }
    // Nothing was printed for missing.bmp either: both queries answer 0 for a missing file without
    // a message.
    EXPECT_EQ("", TEST_Console());

    /* 26 bytes are enough for the size, 70 for the kind */
    Write("short.bmp", MakeBmp(9, 4, std::vector<u16>(36, 0), BMP_1555).substr(0, 30));
    // The two fields lie at offsets 18 to 25, within the 30 bytes kept, while the masks that
    // decide on transparency end at byte 69.
    u16 w = 0, h = 0;
    EXPECT_EQ(1, LCD_ImageDimensions("short.bmp", &w, &h));
    EXPECT_EQ(9, w);
    EXPECT_EQ(0, LCD_ImageIsTransparent("short.bmp"));
    EXPECT_EQ("DEBUG: LCD_ImageIsTransparent: Buffer read issue?\n", TEST_Console());
    TEST_ClearConsole();
    Write("tiny.bmp", "BM\x10");
    EXPECT_EQ(0, LCD_ImageDimensions("tiny.bmp", &w, &h));
    Write("nobm.bmp", std::string(100, 'x'));
    EXPECT_EQ(0, LCD_ImageDimensions("nobm.bmp", &w, &h));
    EXPECT_EQ(0, LCD_ImageIsTransparent("nobm.bmp"));
    // One message per call, in the order of the calls: the three-byte file fails the size query,
    // and the file without "BM" fails both.
    EXPECT_EQ("DEBUG: LCD_ImageDimensions: Buffer read issue?\n"
              "DEBUG: LCD_ImageDimensions: Buffer read issue?\n"
              "DEBUG: LCD_ImageIsTransparent: Buffer read issue?\n",
              TEST_Console());
}

TEST_F(Bmp, TransparencyIsDecidedByCompressionAndMasksAlone)
{
    std::string t = MakeBmp(3, 2, std::vector<u16>(6, 0x8000), BMP_1555);
    // Each case changes one field of a transparent file; here a size of 0 leaves the file as it
    // is. Plane count and bits per pixel play no part in the answer. The mask 0xABCD7C00 still
    // counts as red because only its low 16 bits matter, while an alpha mask of 0 makes the image
    // opaque.
    struct {
        const char *what;
        size_t at;
        int size;
        u32 value;
        u8 transparent;
    } cases[] = {
        {"as written", 0, 0, 0, 1},
        {"two planes", 26, 2, 2, 1},
        {"24 bits", 28, 2, 24, 1},
        {"high mask bits", 54, 4, 0xABCD7C00, 1},
        {"plain compression", 30, 4, 0, 0},
        {"RLE compression", 30, 4, 1, 0},
        {"no alpha mask", 66, 4, 0, 0},
        {"5-6-5 green mask", 58, 4, 0x07E0, 0},
        {"red mask", 54, 4, 0xF800, 0},
        {"blue mask", 62, 4, 0x003E, 0},
    };
    for (auto &c : cases) {
        std::string bad = t;
        if (c.size == 2)
            put16(bad, c.at, c.value);
        else if (c.size == 4)
            put32(bad, c.at, c.value);
        Write("k.bmp", bad);
        EXPECT_EQ(c.transparent, LCD_ImageIsTransparent("k.bmp")) << c.what;
    }
    EXPECT_EQ("", TEST_Console());
}

TEST_F(Bmp, GoldenBundledImages)
{
    /* the splash, the three model icons, toggle icons cut from their strips,
     * and a transparent picture over a filled area, partly off the screen */
    LCD_DrawImageFromFile(4, 0, "media/splash.bmp");
    // 23 rows from row 41 reach exactly the last screen row, 63.
    LCD_DrawWindowedImageFromFile(0, 41, "modelico/heli.bmp", 40, 23, 6, 8);
    LCD_DrawWindowedImageFromFile(42, 41, "modelico/plane.bmp", 40, 23, 6, 4);
    LCD_DrawImageFromFile(84, 41, "modelico/multi.bmp");
    // The icons go from right to left, at x = 118, 110, 102 and 94, and come from strip offsets
    // 32, 40, 48 and 56. The last one ends at column 63, the edge of the 64-pixel strip.
    for (int i = 0; i < 4; i++)
        LCD_DrawWindowedImageFromFile((u16)(126 - 8 * (i + 1)), 0, "media/toggle0.bmp", 8, 11, (u16)(8 * (i + 4)), 0);
    // Has to come before the rings, whose transparent corners and centre let this area show
    // through.
    LCD_FillRect(100, 14, 28, 20, 1);
    std::vector<std::string> ring = {
        "----####----", "--##....##--", "-#........#-", "#....--....#", "#...----...#",
        "#....--....#", "-#........#-", "--##....##--", "----####----",
    };
    Write("ring.bmp", MakeBmp(12, 9, Pixels(ring, BMP_1555), BMP_1555));
    LCD_DrawImageFromFile(104, 18, "ring.bmp");
    // Twelve columns from 122 would end at 133, so only the first six are on the 128-pixel screen.
    LCD_DrawImageFromFile(122, 24, "ring.bmp");
    // Pictures that run off the screen are cut without a message, unlike windows that reach past
    // the image.
    EXPECT_EQ("", TEST_Console());
    ExpectGolden("screen_images");
}
