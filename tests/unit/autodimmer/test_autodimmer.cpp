#include "autodimmer.h"
#include "testhost.h"
#include "tx.h"
#include <gtest/gtest.h>

class Dimmer : public ::testing::Test {
  protected:
    void SetUp() override
    {
        TEST_Reset();
        TX_SetDefaults(&Transmitter);
        Transmitter.backlight = 9;
        Transmitter.auto_dimmer.backlight_dim_value = 2;
        Transmitter.auto_dimmer.timer = 10000;
    }
    /* User-interface ticks every 100 ms for ms; the time of each dimming. */
    std::vector<u32> Ticks(u32 ms)
    {
        std::vector<u32> dims;
        for (u32 t = 0; t < ms; t += 100) {
            TEST_ClearConsole();
            AUTODIMMER_Update();
            if (TEST_Console() == "Backlight: 2\n")
                dims.push_back(CLOCK_getms());
            else
                EXPECT_EQ("", TEST_Console()) << CLOCK_getms();
            TEST_AdvanceMs(100);
        }
        return dims;
    }
};

TEST_F(Dimmer, DimsAfterTheTimeAndAPressRestores)
{
    TEST_SetMs(50);
    AUTODIMMER_Init();
    TEST_SetMs(100);
    /* ticks at 100, 200, ... : the first one at least 10 s after 50 ms is 10100 */
    EXPECT_EQ((std::vector<u32>{10100}), Ticks(20000));
    EXPECT_EQ(AUTODIMMER_START, AUTODIMMER_State());

    TEST_ClearConsole();
    AUTODIMMER_Check();
    EXPECT_EQ("Backlight: 9\n", TEST_Console());
    EXPECT_EQ(AUTODIMMER_STOP, AUTODIMMER_State());
    u32 press = CLOCK_getms();
    EXPECT_EQ((std::vector<u32>{press + 10000}), Ticks(15000));

    /* presses while bright only push the time out */
    TEST_ClearConsole();
    AUTODIMMER_Check();
    EXPECT_EQ("Backlight: 9\n", TEST_Console());
    press = CLOCK_getms();
    EXPECT_TRUE(Ticks(5000).empty());
    TEST_ClearConsole();
    AUTODIMMER_Check();
    EXPECT_EQ("", TEST_Console());
    press = CLOCK_getms();
    EXPECT_EQ((std::vector<u32>{press + 10000}), Ticks(12000));
}

TEST_F(Dimmer, NeverActsWhenOffOrNotDimmer)
{
    struct {
        u32 timer;
        u8 backlight, dim;
    } cases[] = {{0, 9, 2}, {10000, 2, 2}, {10000, 2, 5}, {10000, 0, 0}};
    for (auto &c : cases) {
        TEST_SetMs(0);
        Transmitter.auto_dimmer.timer = c.timer;
        Transmitter.backlight = c.backlight;
        Transmitter.auto_dimmer.backlight_dim_value = c.dim;
        AUTODIMMER_Init();
        TEST_ClearConsole();
        for (int i = 0; i < 300; i++) {
            AUTODIMMER_Update();
            TEST_AdvanceMs(100);
        }
        AUTODIMMER_Check();
        EXPECT_EQ("", TEST_Console()) << c.timer << " " << (int)c.backlight << " " << (int)c.dim;
        EXPECT_EQ(AUTODIMMER_STOP, AUTODIMMER_State());
    }
}

TEST_F(Dimmer, ClockWrapIsUnsigned)
{
    TEST_SetMs(0xFFFFF000u);
    AUTODIMMER_Init();
    TEST_SetMs(0xFFFFF000u + 9999);
    AUTODIMMER_Update();
    EXPECT_EQ(AUTODIMMER_STOP, AUTODIMMER_State());
    TEST_SetMs(0xFFFFF000u + 10000); /* past the wrap */
    AUTODIMMER_Update();
    EXPECT_EQ(AUTODIMMER_START, AUTODIMMER_State());
}
