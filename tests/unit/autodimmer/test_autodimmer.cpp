/*
 * Drives the backlight dimmer on the fake clock and reads its effect from the console text and
 * AUTODIMMER_State, which is START once dimmed and STOP while bright. The first three tests call
 * AUTODIMMER_Update as the periodic tick, and AUTODIMMER_Check plays the key press; the last test
 * goes through EventLoop with a button held instead. AUTODIMMER_Init has to follow the setting of
 * the clock, as the timeout counts from there.
 */
#include "autodimmer.h"
#include "buttons.h"
#include "clock.h"
#include "main.h"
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
            // An exact match: a tick that prints anything else fails the test, and a second
            // dimming would add a second time to the list.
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
    // The press falls at 20100, so dimming is due at 30100 and must occur just once in the ticks
    // up to 35000.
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
    // Counted from this press at 40100, dimming is due at 50100; had the press not restarted the
    // time, it would come at 45100.
    press = CLOCK_getms();
    EXPECT_EQ((std::vector<u32>{press + 10000}), Ticks(12000));
}

TEST_F(Dimmer, NeverActsWhenOffOrNotDimmer)
{
    // Timer off, dim level equal to the backlight, dim level above it, and both 0. Each case runs
    // 300 ticks of 100 ms, 30 s in all, three times the 10 s timer.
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
    // 4096 ms before the 32-bit clock wraps: 9999 ms later it reads 5903 and the backlight stays
    // up, 10000 ms later it reads 5904 and dims.
    TEST_SetMs(0xFFFFF000u);
    AUTODIMMER_Init();
    TEST_SetMs(0xFFFFF000u + 9999);
    AUTODIMMER_Update();
    EXPECT_EQ(AUTODIMMER_STOP, AUTODIMMER_State());
    TEST_SetMs(0xFFFFF000u + 10000); /* past the wrap */
    AUTODIMMER_Update();
    EXPECT_EQ(AUTODIMMER_START, AUTODIMMER_State());
}

static unsigned presses;
static unsigned count_press(u32 button, unsigned flags, void *data)
{
    (void)button;
    (void)data;
    if (flags & BUTTON_PRESS)
        presses++;
    return 1;
}

/* Through the main loop: user-interface ticks dim, a key press restores the
 * backlight and still reaches the page as an ordinary press. */
TEST_F(Dimmer, MainLoopDimsAndAPressRestoresAndIsDelivered)
{
    BUTTON_Reset();
    buttonAction_t action;
    presses = 0;
    BUTTON_RegisterCallback(&action, CHAN_ButtonMask(BUT_ENTER), BUTTON_PRESS, count_press, NULL);
    // Zeroes gui, so it must run before the test sets gui.buttons.
    LCD_Init();
    AUTODIMMER_Init();
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    for (int i = 0; i < 120; i++) { /* 12 s of 100 ms passes */
        TEST_RunTicks(100);
        EventLoop();
    }
    EXPECT_NE(std::string::npos, TEST_Console().find("Backlight: 2\n"));
    EXPECT_EQ(AUTODIMMER_START, AUTODIMMER_State());
    TEST_ClearConsole();
    gui.buttons = CHAN_ButtonMask(BUT_ENTER);
    TEST_RunTicks(1);
    EventLoop();
    EXPECT_NE(std::string::npos, TEST_Console().find("Backlight: 9\n"));
    EXPECT_EQ(AUTODIMMER_STOP, AUTODIMMER_State());
    EXPECT_EQ(1u, presses);
    gui.buttons = 0;
    TEST_RunTicks(1);
    EventLoop();
    // action is a local variable, so its handler is removed before the test returns.
    BUTTON_UnregisterCallback(&action);
    BUTTON_Reset();
}
