/* Run-length pictures and the USB picture. */
#include "screen_fixture.h"

using Rle = ScreenTest;

TEST_F(Rle, RunsFollowTheWindowInBothDirections)
{
    /* 0x83: 3 pixels in the colour; 0x02: 2 pixels of colour 0; a run of 0 draws nothing */
    const u8 runs[] = {0x83, 0x02, 0x80, 0x81, 0x00, 0x84};
    struct {
        enum DrawDir dir;
        const char *area;
    } cases[] = {
        {DRAW_NWSE, "###..\n#####\n.....\n"},
        {DRAW_SWNE, ".....\n#####\n###..\n"},
    };
    for (auto &c : cases) {
        LCD_Clear(0);
        LCD_FillRect(10, 10, 5, 3, 1);
        LCD_FillRect(10, 10 + (c.dir == DRAW_NWSE ? 2 : 0), 5, 1, 0);
        LCD_DrawStart(10, 10, 14, 12, c.dir);
        LCD_DrawRLE(runs, sizeof(runs), 0xFFFF);
        LCD_DrawStop();
        EXPECT_EQ(c.area, Area(10, 10, 5, 3));
    }
    /* colour 0 inverts the meaning of set runs: both are then off */
    LCD_Clear(0);
    LCD_FillRect(0, 0, 8, 1, 1);
    const u8 clear[] = {0x84, 0x02};
    LCD_DrawStart(0, 0, 7, 0, DRAW_NWSE);
    LCD_DrawRLE(clear, 2, 0);
    EXPECT_EQ("......##\n", Area(0, 0, 8, 1));
    /* len 0 plays nothing */
    LCD_DrawRLE(runs, 0, 0xFFFF);
    EXPECT_EQ("......##\n", Area(0, 0, 8, 1));
}

TEST_F(Rle, UsbPictureIsCentredAndCoversItsBox)
{
    LCD_DrawUSBLogo(128, 64);
    /* shown at once: start-up only waits for the power switch after it */
    EXPECT_EQ(1, test_show_frame_calls);
    /* 119 x 53 centred: left (128 - 119) / 2 = 4, top (64 - 53) / 2 = 5 */
    int minx = 128, maxx = -1, miny = 64, maxy = -1;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++)
            if (TEST_Pixel(x, y)) {
                minx = std::min(minx, x);
                maxx = std::max(maxx, x);
                miny = std::min(miny, y);
                maxy = std::max(maxy, y);
            }
    EXPECT_GE(minx, 4);
    EXPECT_LE(maxx, 4 + 118);
    EXPECT_GE(miny, 5);
    EXPECT_LE(maxy, 5 + 52);
    /* the symbol spans its box: the arrow tip touches the right edge */
    EXPECT_EQ(4 + 118, maxx);
    EXPECT_GT(CountOn(), 1000);
    ExpectGolden("screen_usblogo");

    /* the picture clears what lies under its box, and only there */
    LCD_Clear(0);
    LCD_FillRect(0, 0, 128, 64, 1);
    LCD_DrawUSBLogo(128, 64);
    EXPECT_EQ(0, TEST_Pixel(4, 5));
    EXPECT_EQ(1, TEST_Pixel(3, 5));
    EXPECT_EQ(1, TEST_Pixel(4, 4));
    EXPECT_EQ(1, TEST_Pixel(123, 58));
    EXPECT_EQ(0, TEST_Pixel(122, 57));
}

TEST_F(Rle, UsbPictureOnAnotherScreenSize)
{
    /* a wider screen moves it: same pixels, shifted */
    LCD_DrawUSBLogo(128, 64);
    std::string a = Area(4, 5, 119, 53);
    LCD_Clear(0);
    LCD_DrawUSBLogo(124, 60); /* left 2, top 3 */
    EXPECT_EQ(a, Area(2, 3, 119, 53));
}

#include "screen/128x64x1/usblogo_data.h"

TEST(UsbLogoData, HeaderMatchesTheRuns)
{
    ASSERT_EQ(185u, sizeof(usb_logo));
    EXPECT_EQ(119, (usb_logo[0] << 8) | usb_logo[1]);
    EXPECT_EQ(53, (usb_logo[2] << 8) | usb_logo[3]);
    EXPECT_EQ(179, (usb_logo[4] << 8) | usb_logo[5]);
    int pixels = 0;
    for (size_t i = 6; i < sizeof(usb_logo); i++) {
        EXPECT_NE(0, usb_logo[i] & 0x7F) << "empty run at " << i;
        pixels += usb_logo[i] & 0x7F;
    }
    /* the runs fill the picture's box exactly, so nothing of what lay under
     * it survives and nothing spills below it */
    EXPECT_EQ(119 * 53, pixels);
}
