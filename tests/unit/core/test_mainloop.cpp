#include "../music/tune_dir.h"
#include "battery.h"
#include "config/txfile.h"
#include "main.h"
#include "testhost.h"
#include "tx.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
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
