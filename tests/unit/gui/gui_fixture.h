/* Shared by the toolkit tests: a scratch copy of the data directory (for the
 * bundled fonts), a fixed theme, the toolkit's button handler installed, button
 * presses through the real event handler on the fake clock, and golden frames. */
#pragma once
#include "golden.h"
#include "buttons.h"
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"
#include "testhost.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

class GuiTest : public ::testing::Test {
  protected:
    static inline char dir_[64];
    static inline char oldcwd_[1024];

    static void SetUpTestSuite()
    {
        strcpy(dir_, "/tmp/orv_gui_XXXXXX");
        ASSERT_TRUE(mkdtemp(dir_));
        ASSERT_TRUE(getcwd(oldcwd_, sizeof(oldcwd_)));
        std::string cmd = std::string("cp -r ") + ORV_SOURCE_DIR + "/filesystem/devo12e/. " + dir_;
        ASSERT_EQ(0, system(cmd.c_str()));
    }
    static void TearDownTestSuite()
    {
        std::string cmd = std::string("rm -rf ") + dir_;
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << dir_;
    }

    void SetUp() override
    {
        ASSERT_EQ(0, chdir(dir_));
        TEST_Reset();
        TEST_SetMs(1000);
        BUTTON_Reset();
        FONT_Reset();
        GUI_RemoveAllObjects();
        GUI_SelectionNotify(NULL);
        SetTheme();
        LCD_Clear(0);
        GUI_DrawScreen(); /* back to REDRAW_ONLY_DIRTY */
        GUI_HandleButtons(1);
        TEST_ClearConsole();
    }
    void TearDown() override
    {
        GUI_RemoveAllObjects();
        GUI_SelectionNotify(NULL);
        BUTTON_Reset();
        FONT_Reset();
        ASSERT_EQ(0, chdir(oldcwd_));
    }

    /* A fixed theme, so that the frames do not depend on media/config.ini. */
    static void SetTheme()
    {
        memset(&Display, 0, sizeof(Display));
        u8 normal = FONT_GetFromString("normal");
        u8 small = FONT_GetFromString("small");
        for (int i = 0; i < LAST_FONT; i++) {
            Display.font[i].font = normal;
            Display.font[i].font_color = 0xFFFF;
            Display.font[i].style = LABEL_LEFT;
        }
        Display.font[SMALL_FONT].font = small;
        Display.keyboard.font = small;
        Display.keyboard.fg_key1 = Display.keyboard.fg_key2 = Display.keyboard.fg_key3 = 0xFFFF;
        Display.bargraph.outline_color = 0xFFFF;
        Display.trim.outline_color = 0xFFFF;
        Display.xygraph.fg_color = 0xFFFF;
        Display.xygraph.grid_color = 0xFFFF;
        Display.xygraph.axis_color = 0xFFFF;
        Display.xygraph.point_color = 0xFFFF;
        Display.xygraph.outline_color = 0xFFFF;
    }

    static LabelDesc Desc(enum LabelType style, u16 fill = 0)
    {
        LabelDesc d = Display.font[DEFAULT_FONT];
        d.style = style;
        d.fill_color = fill;
        d.outline_color = 0xFFFF;
        return d;
    }

    /* ---- buttons through the event handler ---- */
    static void Scan() { BUTTON_Handler(); }
    static void Down(int b)
    {
        gui.buttons |= CHAN_ButtonMask(b);
        Scan();
    }
    static void Up(int b)
    {
        TEST_AdvanceMs(5);
        gui.buttons &= ~CHAN_ButtonMask(b);
        Scan();
    }
    /* Keeps the buttons as they are for ms, scanning every 5 ms like the main loop. */
    static void Hold(u32 ms)
    {
        for (u32 t = 0; t < ms; t += 5) {
            TEST_AdvanceMs(5);
            Scan();
        }
    }
    static void Click(int b)
    {
        Down(b);
        Up(b);
        TEST_AdvanceMs(5);
        Scan();
    }

    static int CountOn(int x, int y, int w, int h)
    {
        int n = 0;
        for (int j = y; j < y + h; j++)
            for (int i = x; i < x + w; i++)
                n += TEST_Pixel(i, j);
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

    /* Size of a text in the default style's font. */
    static void Measure(const char *s, u16 *w, u16 *h)
    {
        LCD_SetFont(Display.font[DEFAULT_FONT].font);
        LCD_GetStringDimensions((const u8 *)s, w, h);
    }

    /* Compares two PBM frames, reporting the rows that differ. */
    static std::string FrameDiff(const std::string &want, const std::string &got) { return GoldenFrameDiff(want, got); }
    static void ExpectFrame(const std::string &want, const std::string &what = "")
    {
        std::string got = TEST_FramePBM();
        if (want != got)
            ADD_FAILURE() << "frame differs " << what << ":\n" << FrameDiff(want, got);
    }

    static void ExpectGolden(const std::string &name) { ExpectGoldenFrame(name); }
};
