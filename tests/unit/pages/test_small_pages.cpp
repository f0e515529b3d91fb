/*
 * Opens the splash, about, debug log, USB, menu and range test pages and checks what they draw and
 * how they react to buttons and ticks. Most tests push the pages, call GUI_RefreshScreen() to
 * bring the pixels up to date, and then compare the screen with a stored frame or count lit
 * pixels. Some tests swap files under media or set gui.powerdown; both are shared with other
 * tests, so they are put back afterwards.
 */
#include "page_fixture.h"
#include <stdio.h>

class SmallPages : public PageTest
{
};

TEST_F(SmallPages, SplashWithoutDelayShowsMainPageAtOnce)
{
    Transmitter.splash_delay = 0;
    Start();
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
}

TEST_F(SmallPages, SplashStaysForItsDelay)
{
    Transmitter.splash_delay = 35;
    Start();
    ASSERT_EQ(PAGEID_SPLASH, PAGE_GetID());
    ExpectFrame("splash");
    Tick(); /* first tick: 3.5 s from now */
    // The delay is in tenths of a second. These 34 ticks stay within the 35, and the two after the
    // loop make 36, which is past the end.
    for (int i = 0; i < 34; i++) {
        Tick();
        ASSERT_EQ(PAGEID_SPLASH, PAGE_GetID()) << "tick " << i;
    }
    Tick(2);
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
}

TEST_F(SmallPages, ButtonLeavesSplash)
{
    Transmitter.splash_delay = 35;
    Start();
    Tick();
    // Only one tick of the delay has been used, so it is the button that ends the splash, not the
    // time.
    Press(BUT_LEFT);
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
}

/* A 16-bit BMP of w x h pixels, all black (lit on this display). */
static void write_bmp(const char *path, int w, int h)
{
    FILE *f = fopen(path, "wb");
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(f);
    // BMP rows are padded to a multiple of 4 bytes: a width of 127 needs 254 bytes and takes 256,
    // while 126 needs 252 and takes just that.
    int row = (w * 2 + 3) & ~3;
    // The pixels start at byte 70, after a 14-byte file header and a 56-byte info header that
    // includes the colour masks.
    u32 size = 70 + row * h;
    u8 hdr[70] = {'B', 'M'};
    // Stores the value lowest byte first, as BMP requires, whatever the byte order of the host.
    auto put32 = [&](int at, u32 v) {
        for (int i = 0; i < 4; i++)
            hdr[at + i] = v >> (8 * i);
    };
    put32(2, size);
    put32(10, 70);
    put32(14, 56);
    put32(18, w);
    put32(22, h);
    hdr[26] = 1;
    hdr[28] = 16;
    put32(30, 3); /* bit fields: 5-6-5 */
    put32(34, row * h);
    put32(54, 0xf800);
    put32(58, 0x07e0);
    put32(62, 0x001f);
    fwrite(hdr, 1, sizeof(hdr), f);
    std::vector<u8> px(row * h, 0x00);
    fwrite(px.data(), 1, px.size(), f);
    fclose(f);
}

TEST_F(SmallPages, SplashPictureTooWideIsLeftOut)
{
    // The bundled picture is moved aside and renamed back at the end of the test, replacing the
    // generated one.
    rename("media/splash.bmp", "media/splash.keep");
    write_bmp("media/splash.bmp", 127, 20);
    Transmitter.splash_delay = 35;
    Start();
    GUI_RefreshScreen();
    /* only the version line at the bottom is drawn */
    int lit_above = 0, lit_below = 0;
    // 63 - 9 is 54: rows 0 to 53 belong to the picture, rows 54 to 63 to the version line.
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++)
            (y < 63 - 9 ? lit_above : lit_below) += TEST_Pixel(x, y);
    EXPECT_EQ(0, lit_above);
    EXPECT_GT(lit_below, 0);
    write_bmp("media/splash.bmp", 126, 20); /* the widest that is shown */
    // The splash has already been shown in this test, so it is reset before being opened a second
    // time with the new picture.
    PAGE_SplashReset();
    PAGE_ChangeByID(PAGEID_SPLASH, 0);
    GUI_RefreshScreen();
    lit_above = 0;
    for (int y = 0; y < 63 - 9; y++)
        for (int x = 0; x < 128; x++)
            lit_above += TEST_Pixel(x, y);
    // An exact count of 2520 shows that the picture is neither clipped nor overlapped, and that
    // nothing else is lit above the version line.
    EXPECT_EQ(126 * 20, lit_above);
    rename("media/splash.keep", "media/splash.bmp");
}

TEST_F(SmallPages, AboutPage)
{
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_ABOUT, 0);
    GUI_RefreshScreen();
    ExpectFrame("about");
}

TEST_F(SmallPages, DebugLogShowsNewestFirst)
{
    tfp_printf("Start\n");
    tfp_printf("Changing directory\n");
    tfp_printf("Backlight: 9\n");
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_DEBUGLOG, 0);
    GUI_RefreshScreen();
    ExpectFrame("debuglog");
    /* a new line appears at the top on the next tick */
    std::string before = TEST_FramePBM();
    // This text has no line end, and must be shown all the same.
    tfp_printf("Later");
    Tick();
    EXPECT_NE(before, TEST_FramePBM());
    // Drawing the new text must also clear the change mark.
    EXPECT_EQ(0u, debuglog.changed);
    ExpectFrame("debuglog_later");
}

TEST_F(SmallPages, LongDebugLogLinesStopBeforeTheScrollBar)
{
    tfp_printf("short\n");
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_DEBUGLOG, 0);
    GUI_RefreshScreen();
    // Columns 124 to 127 from row 11 down hold the scroll bar. They are copied before the long
    // line is logged, to compare afterwards.
    std::string bar = Area(124, 11, 4, 53);
    tfp_printf("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\n");
    Tick();
    // Columns 5 to 123 are the text area. Without this check a line that was not drawn at all
    // would pass too, as it leaves the bar alone.
    EXPECT_GT(CountOn(5, 11, 119, 20), 50) << "the long line is shown";
    EXPECT_EQ(bar, Area(124, 11, 4, 53)) << "the scroll bar is untouched";
}

TEST_F(SmallPages, UsbPageOffState)
{
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_USB, 0);
    GUI_RefreshScreen();
    ExpectFrame("usb");
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());
}

TEST_F(SmallPages, MenuFrames)
{
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    GUI_RefreshScreen();
    ExpectFrame("menu_main");
    Press(BUT_DOWN);
    GUI_RefreshScreen();
    ExpectFrame("menu_main_selected");
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    GUI_RefreshScreen();
    ExpectFrame("menu_model");
    // The Model menu has seven entries in advanced mode, so six steps down from the first reach
    // the last.
    for (int i = 0; i < 6; i++)
        Press(BUT_DOWN); /* the last entry: the list scrolls */
    GUI_RefreshScreen();
    ExpectFrame("menu_model_last");
    Press(BUT_EXIT);
    PAGE_PushByID(PAGEID_TXMENU, 0);
    GUI_RefreshScreen();
    ExpectFrame("menu_tx");
    Press(BUT_DOWN);
    GUI_RefreshScreen();
    ExpectFrame("menu_tx_chanmon");
}

/* Replaces a file of the scratch data directory for one test, and puts
 * the bundled one back afterwards (the directory serves the whole suite). */
struct ReplacedFile {
    std::string path, old;
    // Keeps the present contents in old before writing the new text. A file that cannot be opened
    // for reading counts as empty.
    ReplacedFile(const char *p, const std::string &text) : path(p)
    {
        FILE *fh = fopen(p, "rb");
        char buf[4096];
        size_t n;
        // Reads and writes are binary, so font data comes back byte for byte.
        while (fh && (n = fread(buf, 1, sizeof(buf), fh)) > 0)
            old.append(buf, n);
        if (fh)
            fclose(fh);
        put(text);
    }
    // Runs when the object goes out of scope, so the file is also put back when a failed ASSERT
    // leaves the test early.
    ~ReplacedFile() { put(old); }
    void put(const std::string &text)
    {
        FILE *fh = fopen(path.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), fh);
        fclose(fh);
    }
};

// Counts how often part occurs in text. The search goes on one character after each match, so
// overlapping matches count: "aa" occurs twice in "aaa".
static int Count(const std::string &text, const std::string &part)
{
    int n = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        n++;
    return n;
}

TEST_F(SmallPages, ACutFontIsDrawnWithTheBuiltInOne)
{
    /* media/normal.fon cut in half: the menus are drawn as before, with the
     * copy of the bundled font the firmware carries, and one message */
    std::string whole;
    {
        // Used only to read the font: the file is emptied for a moment and refilled at the end of
        // this block. That must happen before the next object is made, which would otherwise keep
        // the empty file as the one to put back.
        ReplacedFile probe("media/normal.fon", "");
        whole = probe.old;
    }
    ReplacedFile cut("media/normal.fon", whole.substr(0, whole.size() / 2));
    // The font state is reset before the display settings are read again, so that the cut file is
    // really used and not a font loaded earlier.
    FONT_Reset();
    CONFIG_ReadDisplay();
    // Cleared after the settings are read, so the single message expected below has to come from
    // Start() or from drawing.
    TEST_ClearConsole();
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    GUI_RefreshScreen();
    // The same stored frame as with the intact font, so the built-in copy must match it pixel for
    // pixel.
    ExpectFrame("menu_main");
    std::string said = TEST_Console();
    EXPECT_EQ(1, Count(said, "Font file media/normal.fon is damaged\n")) << said;
    EXPECT_EQ(0, Count(said, "Could not locate")) << said;
}

TEST_F(SmallPages, AnEmptyOrBrokenThemeStillShowsText)
{
    // The first theme has no sections at all. The second has stray bytes, a font name and a colour
    // that cannot be used, and a section header cut off before its closing bracket.
    const char *themes[] = {"", "\x01\x02 garbage\n[font:default]\nfont=nosuch\nfont_color=zz\n[font:"};
    for (const char *theme : themes) {
        SCOPED_TRACE(theme);
        ReplacedFile cfg("media/config.ini", theme);
        FONT_Reset();
        CONFIG_ReadDisplay();
        TEST_ClearConsole();
        Start();
        GUI_RefreshScreen();
        EXPECT_GT(CountOn(0, 0, 60, 9), 10) << "the model name on the main page";
        PAGE_PushByID(PAGEID_MENU, 0);
        GUI_RefreshScreen();
        // The five entries of the main menu are 10 rows high and start at row 11, so the last one
        // covers rows 51 to 60.
        for (int row = 0; row < 5; row++)
            EXPECT_GT(CountOn(0, 11 + 10 * row, 120, 10), 10) << "menu row " << row;
        std::string said = TEST_Console();
        EXPECT_EQ(0, Count(said, "Could not locate")) << said;
        EXPECT_LE(Count(said, "the built-in font is used"), 1) << said;
        PAGE_Pop();
    }
    // The bundled theme is back in place once the loop has ended; it is loaded again here so that
    // later tests do not draw with the broken one.
    FONT_Reset();
    CONFIG_ReadDisplay();
}

TEST_F(SmallPages, StandardModelMenuFrame)
{
    Model.mixer_mode = MIXER_STANDARD;
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    GUI_RefreshScreen();
    ExpectFrame("menu_model_standard");
}

TEST_F(SmallPages, UsbPageLeavesEnterToAMessageBox)
{
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_USB, 0);
    PAGE_ShowLowBattDialog();
    ASSERT_TRUE(PAGE_DialogVisible());
    gui.powerdown = 1;                 /* were the drive mode entered, its wait would end the program here */
    EXPECT_NO_THROW(Press(BUT_ENTER)); /* Ok of the message: the drive mode is not entered */
    // The flag is global and is cleared at once, or it would end later waits too.
    gui.powerdown = 0;
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(std::string::npos, TEST_Console().find("Wait Press"));
    EXPECT_EQ(PAGEID_USB, PAGE_GetID());
}

TEST_F(SmallPages, LeavingUsbPageReleasesEnter)
{
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_USB, 0);
    Press(BUT_EXIT);
    ASSERT_EQ(PAGEID_MENU, PAGE_GetID());
    gui.powerdown = 1; /* were ENTER still the USB page's, its drive mode would end the program here */
    EXPECT_NO_THROW(Press(BUT_ENTER));
    gui.powerdown = 0;
    EXPECT_EQ(PAGEID_MODELMNU, PAGE_GetID()); /* the menu entry took it */
}

TEST_F(SmallPages, PageTestRebuildsOnlyTheRangeTest)
{
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_TXMENU, 0);
    guiObject_t *sel = GUI_GetSelected();
    PAGE_Test(); /* not the range test: nothing happens */
    // The same selected object as before shows that the menu was not built again.
    EXPECT_EQ(sel, GUI_GetSelected());
    EXPECT_EQ(PAGEID_TXMENU, PAGE_GetID());
    PAGE_PushByID(PAGEID_RANGE, 0);
    GUI_RefreshScreen();
    std::string before = TEST_FramePBM();
    PAGE_Test();
    EXPECT_EQ(PAGEID_RANGE, PAGE_GetID());
    // Still three levels: the range test is rebuilt in place, not pushed on top of itself.
    EXPECT_EQ(3, PAGE_StackDepth());
    GUI_RefreshScreen();
    EXPECT_EQ(before, TEST_FramePBM());
}

TEST_F(SmallPages, UpOnFirstEntryWrapsToTheLast)
{
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    Press(BUT_UP);
    GUI_RefreshScreen();
    // The same frame as after six steps down in MenuFrames, so both ways to the last entry must
    // scroll the list alike.
    ExpectFrame("menu_model_last");
    // Opening the entry shows that the selection itself moved to the last page of the menu, not
    // just the drawing.
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_MAINCFG, PAGE_GetID());
}
