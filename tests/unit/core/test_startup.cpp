/* Start-up on the test host, as far as it goes without the tick: the power
 * switch at the very start, and the USB mode entered by a held ENTER or a
 * missing data directory, which waits for the power switch and touches no
 * settings. */
#include "common.h"
#include "temp_cwd.h"
#include "testhost.h"
#include "tx.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int firmware_main(void); /* main.cpp, renamed for the tests */

class Startup : public TempCwdTest {
  protected:
    void SetUp() override
    {
        TempCwdTest::SetUp();
        /* a sentinel no reader would leave: CONFIG_LoadTx starts from the defaults */
        memset(&Transmitter, 0x5A, sizeof(Transmitter));
    }
    void TearDown() override
    {
        TempCwdTest::TearDown();
        TX_SetDefaults(&Transmitter);
        TEST_Reset();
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
