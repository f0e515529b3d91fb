/* Start-up on the test host, as far as it goes without the tick: the power
 * switch at the very start, and the USB mode entered by a held ENTER or a
 * missing data directory, which waits for the power switch and touches no
 * settings. */
#include "buttons.h"
#include "clock.h"
#include "common.h"
#include "gui/gui.h"
#include "model.h"
#include "pages/128x64x1/debuglog.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"
#include "screen/128x64x1/lcd.h"
#include "temp_cwd.h"
#include "testhost.h"
#include "tx.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int firmware_main(void); /* main.cpp, renamed for the tests */

class Startup : public TempCwdTest
{
  protected:
    void SetUp() override
    {
        TempCwdTest::SetUp();
        ResetFirmware();
        /* a sentinel no reader would leave: CONFIG_LoadTx starts from the defaults */
        memset(&Transmitter, 0x5A, sizeof(Transmitter));
    }
    void TearDown() override
    {
        PROTOCOL_DeInit();
        ResetFirmware();
        TempCwdTest::TearDown();
        TX_SetDefaults(&Transmitter);
        TEST_Reset();
    }
    /* What other tests may have left registered, and what a start-up leaves. */
    static void ResetFirmware()
    {
        BUTTON_Reset();
        GUI_RemoveAllObjects();
        GUI_SelectionNotify(NULL);
        FONT_Reset();
        PAGE_SplashReset();
        DEBUGLOG_Clear();
    }
    /* Runs start-up until the program ends; returns its exit status. */
    static int Run()
    {
        try {
            firmware_main();
        } catch (const TestShutdown &s) {
            return s.status;
        }
        return -1;
    }
    static std::string Read(const std::string &path)
    {
        std::string s;
        FILE *fh = fopen(path.c_str(), "rb");
        if (!fh)
            return "(missing)";
        int c;
        while ((c = fgetc(fh)) != EOF)
            s += (char)c;
        fclose(fh);
        return s;
    }
    static void MakeDataDir()
    {
        ASSERT_EQ(0, system("mkdir -p filesystem/devo12e/models"));
        FILE *fh = fopen("filesystem/devo12e/tx.ini", "w");
        ASSERT_TRUE(fh);
        fputs("brightness=2\ncurrent_model=1\n", fh);
        fclose(fh);
    }
    /* The bundled data directory with this tx.ini and models/model1.ini. */
    static void CopyDataDir(const char *tx, const char *model)
    {
        std::string cmd = std::string("cp -r ") + ORV_SOURCE_DIR + "/filesystem .";
        ASSERT_EQ(0, system(cmd.c_str()));
        for (auto file : {std::make_pair("filesystem/devo12e/tx.ini", tx),
                          std::make_pair("filesystem/devo12e/models/model1.ini", model)}) {
            FILE *fh = fopen(file.first, "w");
            ASSERT_TRUE(fh);
            fputs(file.second, fh);
            fclose(fh);
        }
    }
    static bool TxUntouched()
    {
        struct Transmitter sentinel;
        memset(&sentinel, 0x5A, sizeof(sentinel));
        return memcmp(&sentinel, &Transmitter, sizeof(sentinel)) == 0;
    }
    std::string Cwd()
    {
        char buf[4096];
        return getcwd(buf, sizeof(buf)) ? buf : "";
    }
};

TEST_F(Startup, PowerSwitchOffAtTheStartEndsAtOnce)
{
    MakeDataDir();
    TEST_SetStartState(0, 1);
    EXPECT_EQ(0, Run());
    /* Init's own output only; the screen was never cleared (all black) */
    EXPECT_EQ("Start\nBacklight: 1\n", TEST_Console());
    int on = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++)
            on += TEST_Pixel(x, y);
    EXPECT_EQ(128 * 64, on);
    EXPECT_TRUE(TxUntouched());
}

TEST_F(Startup, UsbModeShowsThePictureAndWaitsForThePowerSwitch)
{
    const std::string usb = Read(std::string(ORV_SOURCE_DIR) + "/tests/golden/screen_usblogo.pbm");
    struct {
        const char *what;
        bool datadir;
        u32 held;
        bool tries_mount; /* a held ENTER skips the data directory altogether */
    } cases[] = {
        {"ENTER held", true, CHAN_ButtonMask(BUT_ENTER), false},
        {"ENTER and UP held", true, CHAN_ButtonMask(BUT_ENTER) | CHAN_ButtonMask(BUT_UP), false},
        {"no data directory", false, 0, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        TEST_Reset();
        memset(&Transmitter, 0x5A, sizeof(Transmitter));
        ASSERT_EQ(0, system("rm -rf filesystem"));
        if (c.datadir)
            MakeDataDir();
        std::string before = c.datadir ? Read("filesystem/devo12e/tx.ini") : "";
        std::string cwd = Cwd();
        TEST_SetStartState(c.held, 0);
        TEST_PowerOffAfterSleeps(50);
        EXPECT_EQ(0, Run());
        EXPECT_EQ(50u, CLOCK_getms()); /* it idled until the power switch went off */
        std::string want = "Start\nBacklight: 1\n";
        if (c.tries_mount)
            want += "Changing directory to: 'filesystem/devo12e'\n";
        EXPECT_EQ(want, TEST_Console()); /* no reader ran, so none reported anything */
        EXPECT_EQ(usb, TEST_FramePBM());
        EXPECT_TRUE(TxUntouched());
        EXPECT_EQ(cwd, Cwd());
        if (c.datadir) {
            EXPECT_EQ(before, Read("filesystem/devo12e/tx.ini"));
        } else {
            struct stat st;
            EXPECT_NE(0, stat("filesystem", &st)); /* nothing written */
        }
    }
}

/* The whole start-up on a copy of the bundled data directory, then the main loop until
 * the power switch. The test host has no tick of its own, so a helper thread
 * plays the tick once start-up has armed the callbacks, until the first
 * user-interface tick; it keeps count of the mixer runs and of what reached
 * the module bus by then. Start-up meanwhile only waits for that tick. */
TEST_F(Startup, FullStartReadsSettingsThenStartsTheProtocolAfterTheFirstUiTick)
{
    /* a DEVO model without safety conditions: its protocol sets the radio up at once */
    CopyDataDir("current_model=1\nmode=1\nbrightness=7\ncontrast=3\nsplash_delay=0\n",
                "name=Start test\n[radio]\nprotocol=DEVO\nnum_channels=8\n");

    /* start-up idles in PWR_Wait, where the test host runs the ticks, until the
     * first user-interface tick; the first bus transaction marks the protocol */
    int ms_at_bus = -1;
    u32 mixer_due_at_bus = 0;
    TEST_SetBusSelectHook([&](int module, int selected) {
        (void)module;
        if (selected && ms_at_bus < 0) {
            ms_at_bus = (int)CLOCK_getms();
            mixer_due_at_bus = msec_cbtime[MEDIUM_PRIORITY];
        }
    });
    TEST_PowerOffAfterSleeps(300);
    int status = Run();
    EXPECT_EQ(0, status);

    /* armed at 0 ms: the mixer ran every 5 ms for 100 ms (its twentieth run at
     * 100 ms) before the protocol touched the bus */
    EXPECT_EQ(100, ms_at_bus);
    EXPECT_EQ(105u, mixer_due_at_bus);
    EXPECT_EQ(100u, test_wait_ms);  /* no shutdown tune: every idle millisecond was the start-up wait */
    EXPECT_FALSE(test_bus.empty()); /* then DEVO set its radio up */

    /* Init, the data directory, the settings read in order, their values applied */
    const std::string &out = TEST_Console();
    size_t at = 0;
    for (const char *line : {"Start\n", "Backlight: 1\n", "Changing directory to: 'filesystem/devo12e'\n",
                             "Backlight: 7\n", "Contrast: 3\n"}) {
        size_t found = out.find(line, at);
        EXPECT_NE(std::string::npos, found) << "missing or out of order: " << line << "in:\n" << out;
        if (found != std::string::npos)
            at = found + strlen(line);
    }
    EXPECT_EQ(MODE_1, Transmitter.mode);
    EXPECT_STREQ("Start test", Model.name);
    /* start-up placed the sticks by mode 1: throttle on the right stick, low */
    EXPECT_EQ(-10000, CHAN_ReadInput(INP_THROTTLE));
    EXPECT_EQ(0, CHAN_ReadInput(INP_ELEVATOR));
}

TEST_F(Startup, ABindAtPowerUpSeesTheSticksWhereTheyRest)
{
    /* WK2601 binds at every start and ends its bind early when the sticks move */
    CopyDataDir("current_model=1\nmode=2\nsplash_delay=0\n",
                "name=Bind test\n[radio]\nprotocol=WK2601\nnum_channels=6\n");
    s32 aileron_at_start = 1; /* the aileron stick when the protocol first touches its radio */
    bool seen = false;
    TEST_SetBusSelectHook([&](int module, int selected) {
        (void)module;
        if (selected && !seen) {
            seen = true;
            aileron_at_start = CHAN_ReadInput(INP_AILERON);
        }
    });
    TEST_PowerOffAfterSleeps(300);
    EXPECT_EQ(0, Run());
    ASSERT_TRUE(seen);
    /* no key was touched: the sticks rested at their start positions before
     * the protocol started, and its bind did not see them move */
    EXPECT_EQ(0, aileron_at_start);
    EXPECT_EQ(0, PROTOCOL_SticksMoved(0));
}
