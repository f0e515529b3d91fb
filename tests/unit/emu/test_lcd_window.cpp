/*
 * Checks the emulated 128x64 screen by writing pixels through a drawing window and reading the
 * result back from the frame, the cursor and the count of frames shown. LCD_DrawStart places the
 * cursor, and the pixel calls move it on through the window. The frame in gui.image holds three
 * equal bytes per pixel, and EMU_ScaleFrame turns it into a picture of twice the size, where the
 * backlight and contrast levels apply. The tests share the global gui state, so the fixture resets
 * it and blanks the screen before each one.
 */
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/emu.h"
#include "testhost.h"
#include <gtest/gtest.h>
#include <string>

class DrawWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Has to come before TEST_Reset: a frame shown here must not add to the count that the
        // tests expect to start from zero.
        LCD_ForceUpdate(); /* a window another test closed and never showed */
        TEST_Reset();
        LCD_Clear(0);
    }
    // Counts lit pixels over the whole screen, so a test also notices pixels that landed outside
    // the place it looks at.
    int count_on()
    {
        int n = 0;
        for (int y = 0; y < LCD_HEIGHT; y++)
            for (int x = 0; x < LCD_WIDTH; x++)
                n += TEST_Pixel(x, y);
        return n;
    }
};

TEST_F(DrawWindow, EncodingIsGreyOrBlack)
{
    // A window two pixels wide and one high: bytes 0 to 2 belong to the lit pixel, bytes 3 to 5 to
    // the unlit one.
    LCD_DrawStart(0, 0, 1, 0, DRAW_NWSE);
    LCD_DrawPixel(0xFFFF);
    LCD_DrawPixel(0);
    const u8 *p = gui.image;
    EXPECT_EQ(0x00, p[0]);
    EXPECT_EQ(0x00, p[2]);
    EXPECT_EQ(0xAA, p[3]);
    EXPECT_EQ(0xAA, p[5]);
    /* any non-zero colour is on */
    LCD_DrawPixelXY(5, 5, 0x0001);
    EXPECT_EQ(1, TEST_Pixel(5, 5));
}

TEST_F(DrawWindow, RowsWrapToWindowStart)
{
    // Nine pixels fill this 3x3 window exactly, which leaves the cursor at column 10 of row 23 for
    // the tenth.
    LCD_DrawStart(10, 20, 12, 22, DRAW_NWSE);
    for (int i = 0; i < 9; i++)
        LCD_DrawPixel(1);
    for (int y = 20; y <= 22; y++)
        for (int x = 10; x <= 12; x++)
            EXPECT_EQ(1, TEST_Pixel(x, y)) << x << "," << y;
    EXPECT_EQ(9, count_on());
    /* no check against yend: further pixels go on to the rows below */
    LCD_DrawPixel(1);
    EXPECT_EQ(1, TEST_Pixel(10, 23));
}

TEST_F(DrawWindow, EndBeforeStartMovesEveryPixelDown)
{
    // The start column 30 is already past the end column 20, so the row ends after every pixel:
    // four pixels make a vertical line in rows 5 to 8.
    LCD_DrawStart(30, 5, 20, 5, DRAW_NWSE);
    for (int i = 0; i < 4; i++)
        LCD_DrawPixel(1);
    for (int y = 5; y < 9; y++)
        EXPECT_EQ(1, TEST_Pixel(30, y));
    EXPECT_EQ(4, count_on());
}

TEST_F(DrawWindow, BottomUpFillsFromLastRow)
{
    // Only the first of 128 pixels is lit, so the rest of the bottom row stays dark. The 63 rows
    // above are then filled, giving 8064 + 1 lit pixels and ending in the top right corner.
    LCD_DrawStart(0, 0, 127, 63, DRAW_SWNE);
    /* first row written is the bottom one, left to right */
    for (int i = 0; i < 128; i++)
        LCD_DrawPixel(i == 0);
    EXPECT_EQ(1, TEST_Pixel(0, 63));
    EXPECT_EQ(1, count_on());
    for (int i = 0; i < 128 * 63; i++)
        LCD_DrawPixel(1);
    EXPECT_EQ(128 * 63 + 1, count_on());
    EXPECT_EQ(1, TEST_Pixel(127, 0));
}

TEST_F(DrawWindow, OtherDirectionKeepsCursorRow)
{
    // Leaves row 63 and an upward step behind. The unknown direction 7 that follows sets the
    // column but neither the row nor the step.
    LCD_DrawStart(0, 0, 127, 63, DRAW_SWNE);
    LCD_DrawStart(5, 10, 7, 12, (enum DrawDir)7);
    EXPECT_EQ(63, gui.y);
    EXPECT_EQ(-1, gui.dir);
    EXPECT_EQ(5, gui.x);
}

TEST_F(DrawWindow, OffScreenPixelsDropped)
{
    // Only columns 126 and 127 of rows 62 and 63 are on the screen. Dropped pixels must still move
    // the cursor, or the second row would never be reached.
    LCD_DrawStart(126, 62, 129, 65, DRAW_NWSE);
    for (int i = 0; i < 16; i++)
        LCD_DrawPixel(1);
    EXPECT_EQ(4, count_on());
    // Column 200 needs a check of its own: taken as a plain offset, row 3 column 200 would be row
    // 4 column 72.
    LCD_DrawPixelXY(200, 3, 1);
    LCD_DrawPixelXY(3, 64, 1);
    EXPECT_EQ(4, count_on());
}

TEST_F(DrawWindow, PixelXYKeepsOtherBounds)
{
    LCD_DrawStart(0, 0, 9, 9, DRAW_NWSE);
    LCD_DrawPixelXY(9, 3, 1); /* xstart = 9, at xend: next pixel starts row 4 at column 9 */
    LCD_DrawPixel(1);
    EXPECT_EQ(1, TEST_Pixel(9, 4));
    EXPECT_EQ(9, gui.xend);
}

/* A run of pixels leaves the frame and the cursor exactly as that many
 * single pixels do, whatever the window. */
TEST_F(DrawWindow, RunsMatchSinglePixels)
{
    // Each case is drawn twice and only the agreement is checked, not where the pixels land. For
    // example, 23 pixels in a window 5 wide are four full rows and three pixels more.
    struct {
        const char *what;
        unsigned x0, y0, x1, y1;
        DrawDir dir;
        u32 count;
        unsigned color;
    } cases[] = {
        {"whole screen", 0, 0, 127, 63, DRAW_NWSE, 128 * 64, 1},
        {"cleared", 0, 0, 127, 63, DRAW_NWSE, 128 * 64, 0},
        {"part of a row", 10, 20, 30, 20, DRAW_NWSE, 7, 1},
        {"rows and a part", 10, 20, 14, 40, DRAW_NWSE, 23, 1},
        {"past the window's last row", 10, 60, 14, 61, DRAW_NWSE, 40, 1},
        {"bottom up", 3, 10, 9, 50, DRAW_SWNE, 100, 1},
        {"over the right edge", 120, 5, 140, 9, DRAW_NWSE, 70, 1},
        {"over the left edge (wrapped start)", 0xFFFA, 5, 4, 9, DRAW_NWSE, 30, 1},
        {"window ending at the last coordinate", 0xFFF0, 3, 0xFFFF, 3, DRAW_NWSE, 300, 1},
        {"end before start", 30, 5, 20, 5, DRAW_NWSE, 6, 1},
        {"below the screen", 0, 70, 127, 80, DRAW_NWSE, 500, 1},
        {"one column", 64, 0, 64, 63, DRAW_NWSE, 64, 1},
        {"nothing", 5, 5, 9, 9, DRAW_NWSE, 0, 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        LCD_Clear(0);
        // Drawing colour 0 on a blank screen would change nothing, so this case starts from a
        // fully lit one.
        if (!c.color)
            LCD_FillRect(0, 0, 128, 64, 1);
        LCD_DrawStart(c.x0, c.y0, c.x1, c.y1, c.dir);
        for (u32 i = 0; i < c.count; i++)
            LCD_DrawPixel(c.color);
        std::string single = TEST_FramePBM();
        // Saved before the second pass, which moves the same cursor.
        u16 x = gui.x, y = gui.y;
        LCD_Clear(0);
        if (!c.color)
            LCD_FillRect(0, 0, 128, 64, 1);
        LCD_DrawStart(c.x0, c.y0, c.x1, c.y1, c.dir);
        LCD_DrawPixels(c.color, c.count);
        EXPECT_EQ(single, TEST_FramePBM());
        EXPECT_EQ(x, gui.x);
        EXPECT_EQ(y, gui.y);
    }
}

TEST_F(DrawWindow, FrameShownOnlyAfterAWindowClosed)
{
    LCD_ForceUpdate();
    EXPECT_EQ(0, test_show_frame_calls);
    // Drawing alone shows nothing, even on a forced update. Closing the window marks the frame,
    // and the next update shows it once and drops the mark.
    LCD_DrawStart(0, 0, 0, 0, DRAW_NWSE);
    LCD_DrawPixel(1);
    LCD_ForceUpdate();
    EXPECT_EQ(0, test_show_frame_calls);
    LCD_DrawStop();
    LCD_ForceUpdate();
    EXPECT_EQ(1, test_show_frame_calls);
    LCD_ForceUpdate();
    EXPECT_EQ(1, test_show_frame_calls);
    LCD_Clear(0xFFFF); /* clear neither marks nor shows */
    LCD_ForceUpdate();
    EXPECT_EQ(1, test_show_frame_calls);
    // The clear removes the pixel drawn above and lights none, even though it was given a non-zero
    // colour.
    EXPECT_EQ(0, count_on());
}

TEST_F(DrawWindow, ScaledFrameDoublesEveryPixel)
{
    LCD_DrawPixelXY(0, 0, 1);
    LCD_DrawPixelXY(127, 63, 1);
    LCD_DrawPixelXY(64, 10, 1);
    EMU_ScaleFrame();
    const int w = 256;
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < w; x++) {
            // Three bytes per pixel in rows of 256. Halving both coordinates finds the source, so
            // screen pixel (127, 63) covers columns 254 and 255 of rows 126 and 127.
            const u8 *p = &gui.scaled_img[(y * w + x) * 3];
            int on = TEST_Pixel(x / 2, y / 2);
            ASSERT_EQ(on ? 0x00 : 0xAA, p[0]) << x << "," << y;
            ASSERT_EQ(p[0], p[1]);
            ASSERT_EQ(p[0], p[2]);
        }
}

TEST_F(DrawWindow, BacklightAndContrastShadeThePicture)
{
    LCD_DrawPixelXY(3, 3, 1);
    /* every setting keeps a lit pixel darker than 0x55 and an unlit one
     * lighter, so a frame grabbed from the window reads the same */
    for (unsigned b = 0; b <= 10; b++)
        for (unsigned c = 0; c <= 10; c++) {
            EMU_SetPictureLevels(b, c);
            EXPECT_LT(EMU_PixelGrey(1), 0x55) << b << "," << c;
            EXPECT_GE(EMU_PixelGrey(0), 0x55) << b << "," << c;
        }
    struct {
        unsigned backlight, contrast;
        u8 lit, unlit;
    } cases[] = {
        {5, 5, 0x00, 0xAA},   /* the defaults: the frame's own encoding */
        {0, 5, 0x00, 0x6C},   /* no backlight */
        {10, 5, 0x00, 0xE6},  /* the brightest */
        {5, 0, 0x50, 0xAA},   /* least contrast: lit pixels faded */
        {5, 10, 0x00, 0x96},  /* most contrast: the background darkens */
        {99, 99, 0x00, 0xD2}, /* beyond 10 is 10 */
    };
    for (auto &c : cases) {
        // The levels reach the scaled picture only when it is scaled again.
        EMU_SetPictureLevels(c.backlight, c.contrast);
        EMU_ScaleFrame();
        const int w = 256;
        // Position (7, 7) halves to the lit pixel (3, 3), and (20, 20) to the unlit pixel (10,
        // 10).
        EXPECT_EQ(c.lit, gui.scaled_img[(7 * w + 7) * 3]) << c.backlight << "," << c.contrast;
        EXPECT_EQ(c.unlit, gui.scaled_img[(20 * w + 20) * 3]) << c.backlight << "," << c.contrast;
    }
    /* the frame itself keeps its two values */
    EXPECT_EQ(0x00, gui.image[(3 * 128 + 3) * 3]);
    EXPECT_EQ(0xAA, gui.image[0]);
}

TEST_F(DrawWindow, BoardFunctionsSetTheLevelsAndShowThePicture)
{
    // Each of the two calls shows the picture at once, without a window being closed first, and
    // writes one line to the console.
    BACKLIGHT_Brightness(2);
    EXPECT_EQ(0x86, EMU_PixelGrey(0));
    EXPECT_EQ(1, test_show_frame_calls);
    LCD_Contrast(4);
    // One step below the default contrast of 5 lifts a lit pixel to 0x10, as five steps lift it to
    // 0x50 in the table above.
    EXPECT_EQ(0x10, EMU_PixelGrey(1));
    EXPECT_EQ(0x86, EMU_PixelGrey(0)) << "contrast keeps the backlight";
    EXPECT_EQ(2, test_show_frame_calls);
    EXPECT_EQ("Backlight: 2\nContrast: 4\n", TEST_Console());
}
