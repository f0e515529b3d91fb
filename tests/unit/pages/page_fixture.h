/* Shared by the page tests, on the toolkit tests' fixture (its scratch copy
 * of the bundled data directory, button presses through the real event
 * handler on the fake clock, golden frames), with the bundled theme in place
 * of the toolkit's fixed one, the page manager installed as at start-up and
 * user-interface ticks. */
#pragma once
#include "../gui/gui_fixture.h"
#include "config/display.h"
#include "config/modelfile.h"
#include "mixer.h"
#include "pages/128x64x1/debuglog.h"
#include "pages/128x64x1/pages.h"
#include "tx.h"
#include <sys/stat.h>

class PageTest : public GuiTest
{
  protected:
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
        GuiTest::TearDown();
    }

    /* Start-up's part: the page manager, then one drawing of the screen. */
    void Start()
    {
        PAGE_Init();
        GUI_DrawScreen();
    }

    static void Press(int b) { Click(b); }
    /* Held until the first long-press event (a little over 500 ms). */
    static void Hold(int b)
    {
        Down(b);
        GuiTest::Hold(520);
        Up(b);
        TEST_AdvanceMs(5);
        Scan();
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
    /* Reads tests/e2e/data/<file> as the current model, as the emulator of an
     * end-to-end test starts with it (under a free number: the bundled models
     * stay as they are), and sets the battery the desktop reports. */
    static void LoadEndToEndModel(const std::string &file)
    {
        mkdir("models", 0755);
        std::string cmd = std::string("cp ") + ORV_SOURCE_DIR + "/tests/e2e/data/" + file + " models/model9.ini";
        ASSERT_EQ(0, system(cmd.c_str()));
        ASSERT_TRUE(CONFIG_ReadModel(9));
        unlink("models/model9.ini");
        TEST_SetVoltage(9000);
    }
    /* Compares the frame with tests/golden/page_<name>.pbm. */
    static void ExpectFrame(const std::string &name) { ExpectGolden("page_" + name); }
};
