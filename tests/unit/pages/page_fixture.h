/* Shared by the page tests: a scratch copy of the bundled data directory, the
 * bundled theme, the toolkit and page manager installed as at start-up,
 * buttons through the real event handler on the fake clock, user-interface
 * ticks, and golden frames. */
#pragma once
#include "buttons.h"
#include "config/display.h"
#include "gui/gui.h"
#include "mixer.h"
#include "pages/128x64x1/debuglog.h"
#include "pages/128x64x1/pages.h"
#include "screen/128x64x1/lcd.h"
#include "testhost.h"
#include "tx.h"
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>

class PageTest : public ::testing::Test {
  protected:
    static inline char dir_[64];
    static inline char oldcwd_[1024];

    static void SetUpTestSuite()
    {
        strcpy(dir_, "/tmp/orv_pages_XXXXXX");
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
        TX_SetDefaults(&Transmitter);
        Transmitter.splash_delay = 0;
        MODEL_Clear(&Model, 1);
        strcpy(Model.name, "Model1");
        CONFIG_ReadDisplay();
        PAGE_BuildVersion = "emu_devo12e-0000000";
        GUI_RemoveAllObjects();
        GUI_SelectionNotify(NULL);
        LCD_Clear(0);
        GUI_HandleButtons(1);
        MIXER_Init();
        PAGE_SplashReset();
        DEBUGLOG_Clear();
        TEST_ClearConsole();
    }
    void TearDown() override
    {
        while (GUI_IsModal() && GUI_GetSelected())
            Press(BUT_EXIT); /* close a dialog left open */
        GUI_RemoveAllObjects();
        GUI_SelectionNotify(NULL);
        BUTTON_Reset();
        FONT_Reset();
        ASSERT_EQ(0, chdir(oldcwd_));
    }

    /* Start-up's part: the page manager, then one drawing of the screen. */
    void Start()
    {
        PAGE_Init();
        GUI_DrawScreen();
    }

    static void Scan() { BUTTON_Handler(); }
    static void Down(int b)
    {
        gui.buttons |= CHAN_ButtonMask(b);
        Scan();
    }
    static void Up(int b)
    {
        TEST_AdvanceMs(20);
        gui.buttons &= ~CHAN_ButtonMask(b);
        Scan();
        TEST_AdvanceMs(20);
    }
    static void Press(int b)
    {
        Down(b);
        Up(b);
    }
    /* Held until the first long-press event (a little over 500 ms). */
    static void Hold(int b)
    {
        Down(b);
        for (int t = 0; t < 520; t += 10) {
            TEST_AdvanceMs(10);
            Scan();
        }
        gui.buttons &= ~CHAN_ButtonMask(b);
        Scan();
        TEST_AdvanceMs(20);
    }
    /* One user-interface tick: the page's event, then the screen refresh. */
    static void Tick(int n = 1)
    {
        for (int i = 0; i < n; i++) {
            TEST_AdvanceMs(100);
            PAGE_Event();
            GUI_RefreshScreen();
        }
    }

    /* Compares the frame with tests/golden/page_<name>.pbm; with
     * ORV_UPDATE_GOLDEN set the picture is written instead. */
    static void ExpectFrame(const std::string &name)
    {
        std::string path = std::string(ORV_SOURCE_DIR) + "/tests/golden/page_" + name + ".pbm";
        std::string frame = TEST_FramePBM();
        if (getenv("ORV_UPDATE_GOLDEN")) {
            std::ofstream(path) << frame;
            return;
        }
        std::ifstream in(path);
        ASSERT_TRUE(in.good()) << "missing golden frame " << path;
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(ss.str(), frame) << "frame differs from " << path;
    }
};
