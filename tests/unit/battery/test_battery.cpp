#include "../music/tune_dir.h"
#include "battery.h"
#include "pages/128x64x1/pages.h"
#include "tx.h"
#include <sys/stat.h>

class Battery : public ::testing::Test {
  protected:
    void SetUp() override
    {
        TEST_Reset();
        TX_SetDefaults(&Transmitter);
        BATTERY_Init();
        SOUND_Stop();
        dir.WriteOneNotePerEvent();
        SPI_FlashBlockWriteEnable(1);
        test_tones.clear();
    }
    void TearDown() override { unlink("tx.ini"); }
    /* Runs user-interface ticks for ms milliseconds at voltage mv; returns
     * the clock times at which the battery tune started. */
    std::vector<u32> Run(unsigned mv, u32 ms)
    {
        std::vector<u32> at;
        TEST_SetVoltage(mv);
        for (u32 t = 0; t < ms; t += 100) {
            size_t before = test_tones.size();
            flags = BATTERY_Check();
            if (test_tones.size() > before) {
                EXPECT_EQ(MUSIC_BATT_ALARM, TuneDir::ToneEvent(test_tones.back()));
                at.push_back(CLOCK_getms());
            }
            TEST_AdvanceMs(100);
        }
        return at;
    }
    static int saved()
    {
        struct stat st;
        return stat("tx.ini", &st) == 0;
    }
    /* the low-battery dialog is up (the console-only stand-in of the dialog
     * pages prints its text instead) */
    static bool warning_shown()
    {
        return PAGE_DialogVisible() || TEST_Console().find("Battery too low,\ncan't save!") != std::string::npos;
    }
    u8 flags = 0;
    TuneDir dir;
};

TEST_F(Battery, DesktopVoltageAboveAlarmIsQuiet)
{
    Transmitter.batt_alarm = 8000;
    EXPECT_TRUE(Run(9000, 60000).empty());
    EXPECT_EQ(0, flags);
    EXPECT_EQ(0u, test_tones.size());
}

TEST_F(Battery, AlarmAtOnceThenEveryInterval)
{
    Transmitter.batt_alarm = 9500;
    Transmitter.batt_warning_interval = 30;
    TEST_SetMs(1000);
    EXPECT_EQ((std::vector<u32>{1000, 31000, 61000}), Run(9000, 61000));
    EXPECT_EQ(BATTERY_LOW, flags);
}

TEST_F(Battery, AlarmHysteresis)
{
    Transmitter.batt_alarm = 8000;
    Transmitter.batt_warning_interval = 10;
    struct {
        unsigned mv;
        u32 ms;
        size_t tunes;
        u8 flags;
    } steps[] = {
        {8000, 1000, 0, 0},          /* at the threshold: not below */
        {7999, 1000, 1, BATTERY_LOW}, /* below: tune at once */
        {8200, 20000, 2, BATTERY_LOW}, /* within 200 mV above: still alarmed, tunes go on */
        {8201, 20000, 0, 0},          /* past the hysteresis: cleared */
        {8100, 20000, 0, 0},          /* back within the band from above: stays clear */
        {7990, 500, 1, BATTERY_LOW},  /* below again: at once */
    };
    for (auto &s : steps) {
        EXPECT_EQ(s.tunes, Run(s.mv, s.ms).size()) << s.mv;
        EXPECT_EQ(s.flags, flags) << s.mv;
    }
}

TEST_F(Battery, IntervalOffSoundsOnce)
{
    Transmitter.batt_alarm = 9500;
    Transmitter.batt_warning_interval = 0;
    EXPECT_EQ(1u, Run(9000, 60000).size());
}

TEST_F(Battery, CriticalSavesOnceBlocksWritesAndWarns)
{
    Transmitter.batt_alarm = 7000;
    Transmitter.batt_critical = 8000;
    Transmitter.backlight = 3; /* something to save */
    Run(8100, 1000);
    EXPECT_FALSE(saved());
    EXPECT_EQ(1, emu_flash_write_enable);

    TEST_ClearConsole();
    Run(7900, 100);
    EXPECT_EQ(BATTERY_CRITICAL, flags);
    EXPECT_TRUE(saved());
    EXPECT_EQ(0, emu_flash_write_enable);
    EXPECT_TRUE(warning_shown());

    /* staying low: nothing more */
    unlink("tx.ini");
    Transmitter.backlight = 4;
    TEST_ClearConsole();
    Run(6900, 10000);
    EXPECT_EQ(BATTERY_CRITICAL | BATTERY_LOW, flags);
    EXPECT_FALSE(saved());
    EXPECT_EQ(0, emu_flash_write_enable);
    EXPECT_FALSE(TEST_Console().find("Battery too low") != std::string::npos);

    /* 200 mV above is not enough, 201 mV allows writes again */
    Run(8200, 1000);
    EXPECT_EQ(BATTERY_CRITICAL, flags & BATTERY_CRITICAL);
    EXPECT_EQ(0, emu_flash_write_enable);
    Run(8201, 100);
    EXPECT_EQ(0, flags & BATTERY_CRITICAL);
    EXPECT_EQ(1, emu_flash_write_enable);
    EXPECT_FALSE(saved());

    /* a second entry saves again */
    Run(7999, 100);
    EXPECT_TRUE(saved());
    EXPECT_EQ(0, emu_flash_write_enable);
}
