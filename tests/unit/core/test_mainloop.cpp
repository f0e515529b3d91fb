#include "../music/tune_dir.h"
#include "battery.h"
#include "config/txfile.h"
#include "main.h"
#include "misc.h"
#include "testhost.h"
#include "tx.h"
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class MainLoop : public ::testing::Test {
  protected:
    void SetUp() override
    {
        TEST_Reset();
        TX_SetDefaults(&Transmitter);
    }
};

TEST_F(MainLoop, FirstPassPlacesSticksByMode)
{
    struct {
        u8 mode;
        s32 in2, in3;
    } cases[] = {{MODE_1, 0, -10000}, {MODE_2, -10000, 0}, {MODE_3, 0, -10000}, {MODE_4, -10000, 0},
                 /* a mode outside 1-4 (a broken tx.ini) carries no throttle stick */
                 {0, 0, 0},           {5, 0, 0}};
    for (auto &c : cases) {
        TEST_Reset();
        Transmitter.mode = c.mode;
        LCD_Init(); /* window ready: gui.init = 1, every position 0 */
        EXPECT_EQ(-10000, CHAN_ReadInput(INP_AUX4));
        EventLoop();
        EXPECT_EQ(c.in2, CHAN_ReadInput(INP_ELEVATOR)) << (int)c.mode;
        EXPECT_EQ(c.in3, CHAN_ReadInput(INP_THROTTLE)) << (int)c.mode;
        EXPECT_EQ(0, CHAN_ReadInput(INP_AILERON));
        EXPECT_EQ(0, CHAN_ReadInput(INP_AUX7));
        EXPECT_EQ(0, gui.init);
        gui.elevator = 9;
        EventLoop(); /* later passes leave the sticks alone */
        EXPECT_EQ(8000, CHAN_ReadInput(INP_ELEVATOR));
    }
}

TEST_F(MainLoop, ClearsReadyBits)
{
    priority_ready = 3;
    EventLoop();
    EXPECT_EQ(0, priority_ready);
    priority_ready = 1;
    EventLoop();
    EXPECT_EQ(0, priority_ready);
}

TEST_F(MainLoop, PowerOffWithoutShutdownTuneIsImmediate)
{
    TEST_SetMs(5000);
    TEST_SetClockStep(1);
    gui.powerdown = 1;
    Transmitter.music_shutdown = 0;
    EXPECT_THROW(EventLoop(), TestShutdown);
    EXPECT_LT(CLOCK_getms(), 5000u + 50);
}

TEST_F(MainLoop, PowerOffWithShutdownTuneWaits700ms)
{
    TEST_SetMs(5000);
    TEST_SetClockStep(1);
    gui.powerdown = 1;
    Transmitter.music_shutdown = 1;
    EXPECT_THROW(EventLoop(), TestShutdown);
    u32 now = CLOCK_getms();
    EXPECT_GE(now, 5700u);
    EXPECT_LT(now, 5760u);
}

/* The power-off path: save unless the battery is critical (it saved when it
 * became critical), the shutdown tune and its 700 ms only when enabled. */
TEST_F(MainLoop, PowerOffPathByBatteryAndShutdownTune)
{
    struct {
        bool critical;
        u8 music_shutdown;
    } cases[] = {{false, 0}, {false, 1}, {true, 0}, {true, 1}};
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "critical " << c.critical << " music_shutdown " << (int)c.music_shutdown);
        TEST_Reset();
        TuneDir dir;
        dir.WriteOneNotePerEvent();
        CONFIG_LoadTx(); /* no tx.ini: the defaults, and what counts as unchanged */
        Transmitter.batt_alarm = 6000;
        Transmitter.batt_critical = 8000;
        TEST_SetVoltage(c.critical ? 7000 : 9000);
        BATTERY_Init();
        BATTERY_Check(); /* a critical battery saves here, once */
        unlink("tx.ini");
        Transmitter.backlight = 3; /* a change to save */
        Transmitter.music_shutdown = c.music_shutdown;
        test_tones.clear();
        TEST_SetMs(5000);
        TEST_SetClockStep(1);
        gui.powerdown = 1;
        EXPECT_THROW(EventLoop(), TestShutdown);
        TEST_SetClockStep(0);
        u32 waited = CLOCK_getms() - 5000;
        struct stat st;
        EXPECT_EQ(!c.critical, stat("tx.ini", &st) == 0);
        std::vector<int> want;
        if (c.music_shutdown)
            want.push_back(MUSIC_SHUTDOWN);
        EXPECT_EQ(want, TuneDir::Events());
        if (c.music_shutdown)
            EXPECT_GE(waited, 700u);
        else
            EXPECT_LT(waited, 50u);
        unlink("tx.ini");
        SOUND_Stop();
    }
    BATTERY_Init();
    SPI_FlashBlockWriteEnable(1);
}

/* Runs fn in a child process: the child's exit status (0 when fn ended in
 * the power-off), or -1 when it was still running after `seconds`, that is
 * spinning on a clock that only idle waits move. */
static int RunInChild(void (*fn)(void), int seconds)
{
    pid_t pid = fork();
    if (pid == 0) {
        try {
            fn();
        } catch (const TestShutdown &) {
            _exit(0);
        }
        _exit(3);
    }
    for (int i = 0; i < seconds * 100; i++) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    return -1;
}

TEST_F(MainLoop, WaitsIdleTheMainThreadInsteadOfSpinning)
{
    /* The clock is frozen except while the main thread idles (PWR_Wait):
     * a wait that spins never ends. */
    struct {
        const char *what;
        void (*fn)(void);
    } waits[] = {
        {"the shutdown tune's 700 ms",
         [] {
             gui.powerdown = 1;
             Transmitter.music_shutdown = 1;
             EventLoop();
         }},
        {"the USB page waiting for ENTER",
         [] {
             TEST_PowerOffAfterSleeps(50); /* nobody presses ENTER: the power switch ends it */
             wait_press();
         }},
        {"the USB page waiting for ENTER's release",
         [] {
             gui.buttons = CHAN_ButtonMask(BUT_ENTER);
             TEST_PowerOffAfterSleeps(50);
             wait_release();
         }},
    };
    for (auto &w : waits) {
        SCOPED_TRACE(w.what);
        TEST_Reset();
        TX_SetDefaults(&Transmitter);
        TEST_SetMs(5000);
        EXPECT_EQ(0, RunInChild(w.fn, 20)) << "-1: still spinning";
    }
    if (HasFailure())
        return; /* the rest would spin here */
    /* and the tune's wait idles for its whole length */
    TEST_Reset();
    TEST_SetMs(5000);
    gui.powerdown = 1;
    Transmitter.music_shutdown = 1;
    EXPECT_THROW(EventLoop(), TestShutdown);
    EXPECT_GE(test_wait_ms, 700u);
    EXPECT_LT(test_wait_ms, 710u);
    SOUND_Stop();
}
