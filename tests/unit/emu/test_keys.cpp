#include "buttons.h"
#include "target/common/emu/keys.h"
#include "testhost.h"
#include "tx.h"
#include <gtest/gtest.h>
#include <vector>

class Keys : public ::testing::Test {
  protected:
    void SetUp() override { TEST_Reset(); }
    void press(int code, const char *text, int shift = 0)
    {
        EMU_KeyDown(code, text, shift);
        EMU_KeyUp(code, text, shift);
    }
};

TEST_F(Keys, ButtonLookup)
{
    struct {
        int key, shift, want;
    } cases[] = {
        {'a', 1, 0},  {'q', 1, 1},  {'d', 1, 2},  {'e', 1, 3},  {'s', 1, 4},  {'w', 1, 5},
        {'f', 1, 6},  {'r', 1, 7},  {'g', 1, 8},  {'t', 1, 9},  {'h', 1, 10}, {'y', 1, 11},
        {'A', 0, 0},  {'Y', 0, 11}, /* caps lock letters count as the buttons */
        {'q', 0, -1}, /* plain q is a stick key */
        {EMU_KEY_LEFT, 0, 12}, {EMU_KEY_RIGHT, 0, 13}, {EMU_KEY_DOWN, 0, 14}, {EMU_KEY_UP, 0, 15},
        {EMU_KEY_RETURN, 0, 16}, {EMU_KEY_ESCAPE, 0, 17},
        {EMU_KEY_UP, 1, -1}, {EMU_KEY_ESCAPE, 1, -1}, /* Shift spoils the special keys */
        {EMU_KEY_RETURN, 1, 16}, {'z', 1, -1}, {0, 0, -1},
    };
    for (auto &c : cases)
        EXPECT_EQ(c.want, EMU_GetButton(c.key, c.shift)) << std::hex << c.key << " shift " << c.shift;
}

TEST_F(Keys, ShiftLetterHoldsTrimButton)
{
    EMU_KeyDown('q', "Q", 1);
    EXPECT_EQ(1u << 1, ScanButtons());
    EXPECT_EQ(0, gui.elevator);
    EMU_KeyUp('q', "Q", 1);
    TEST_AdvanceMs(EMU_KEY_DWELL_MS);
    EXPECT_EQ(0u, ScanButtons());
    /* plain q moves the elevator instead */
    press('q', "q");
    EXPECT_EQ(1, gui.elevator);
    EXPECT_EQ(0u, ScanButtons());
}

TEST_F(Keys, ShiftReturnWorksByText)
{
    EMU_KeyDown(EMU_KEY_RETURN, "\r", 1);
    EXPECT_EQ(1u << 16, ScanButtons());
    EMU_KeyUp(EMU_KEY_RETURN, "\r", 1);
    EMU_KeyDown(EMU_KEY_UP, "", 1);
    TEST_AdvanceMs(EMU_KEY_DWELL_MS);
    EXPECT_EQ(0u, ScanButtons());
}

TEST_F(Keys, ProportionalKeysClampAndScale)
{
    set_stick_positions();
    for (int i = 0; i < 11; i++)
        press('q', "q");
    EXPECT_EQ(10000, CHAN_ReadInput(INP_ELEVATOR));
    EXPECT_EQ(10, gui.elevator);
    struct {
        int up, down;
        int input;
    } axes[] = {{'q', 'a', INP_ELEVATOR}, {'w', 's', INP_RUDDER}, {'e', 'd', INP_THROTTLE},
                {'r', 'f', INP_AILERON},  {'t', 'g', INP_AUX4},   {'y', 'h', INP_AUX5},
                {'u', 'j', INP_AUX6},     {'i', 'k', INP_AUX7}};
    for (auto &a : axes) {
        for (int i = 0; i < 12; i++)
            press(a.down, "");
        EXPECT_EQ(-10000, CHAN_ReadInput(a.input)) << a.input;
        press(a.up, "");
        EXPECT_EQ(-8000, CHAN_ReadInput(a.input)) << a.input;
        for (int i = 0; i < 4; i++)
            press(a.up, "");
        EXPECT_EQ(0, CHAN_ReadInput(a.input)) << a.input;
    }
    /* o/l and p/; move knobs that are no input on this board */
    press('o', "o");
    press(';', ";");
    EXPECT_EQ(6, gui.aux2);
    EXPECT_EQ(4, gui.aux3);
}

TEST_F(Keys, TwoPositionSwitches)
{
    struct {
        int key, in0;
    } sws[] = {{'x', INP_RUD_DR0}, {'c', INP_ELE_DR0}, {'v', INP_AIL_DR0}, {'z', INP_GEAR0}};
    for (auto &s : sws) {
        EXPECT_EQ(10000, CHAN_ReadInput(s.in0));
        EXPECT_EQ(-10000, CHAN_ReadInput(s.in0 + 1));
        press(s.key, "");
        EXPECT_EQ(-10000, CHAN_ReadInput(s.in0));
        EXPECT_EQ(10000, CHAN_ReadInput(s.in0 + 1));
        press(s.key, "");
        EXPECT_EQ(10000, CHAN_ReadInput(s.in0));
    }
    press('v', "v");
    EXPECT_EQ(gui.ail_dr, gui.dr);
}

TEST_F(Keys, ThreePositionSwitchesCycle)
{
    for (int k : {'b', 'n'}) {
        int base = k == 'b' ? INP_MIX0 : INP_FMOD0;
        for (int presses = 0; presses < 7; presses++) {
            for (int pos = 0; pos < 3; pos++)
                EXPECT_EQ(presses % 3 == pos ? 10000 : -10000, CHAN_ReadInput(base + pos)) << presses;
            press(k, "");
        }
    }
    for (int i = 0; i < 5; i++)
        press('b', "");
    EXPECT_EQ(0, gui.mix); /* six presses in all wrap the counter */
    press('m', "m");
    press(',', ",");
    EXPECT_EQ(1, gui.hold);
    EXPECT_EQ(1, gui.trn);
}

TEST_F(Keys, PowerKeysLatch)
{
    press('\'', "'");
    EXPECT_EQ(1, gui.powerdown);
    EXPECT_EQ(1, PWR_CheckPowerSwitch());
    TEST_Reset();
    press('\\', "\\");
    EXPECT_EQ(1, gui.powerdown);
    TEST_Reset();
    press('\\', ""); /* by code as well as by text */
    EXPECT_EQ(1, gui.powerdown);
}

TEST_F(Keys, OtherChannelsReadZero)
{
    for (int ch : {0, 23, 100, -1})
        EXPECT_EQ(0, CHAN_ReadInput(ch));
    EXPECT_EQ(CHAN_ReadInput(INP_GEAR0), CHAN_ReadRawInput(INP_GEAR0));
}

TEST_F(Keys, UnknownKeysDoNothing)
{
    struct Gui before = gui;
    press('5', "5");
    press(0xFFBE, ""); /* F1 */
    EXPECT_EQ(0, memcmp(&before, &gui, sizeof(gui)));
}

TEST_F(Keys, MouseStandsInForTouch)
{
    SPITouch_Calibrate(65536, 65536, 0, 0);
    EMU_MousePush(300, 50); /* right of the picture, above it: clamped */
    EXPECT_EQ(1, SPITouch_IRQ());
    struct touch t = SPITouch_GetCoords();
    EXPECT_EQ(255, t.x);
    EXPECT_EQ(0, t.y);
    EMU_MousePush(10, 150);
    t = SPITouch_GetCoords();
    EXPECT_EQ(10, t.x);
    EXPECT_EQ(50, t.y);
    /* calibration: half scale, offsets; the division truncates toward zero */
    SPITouch_Calibrate(32768, -32768, 5, 100);
    EMU_MousePush(11, 103);
    t = SPITouch_GetCoords();
    EXPECT_EQ(5 + 5, t.x);     /* 32768 * 11 / 65536 = 5.5 -> 5 */
    EXPECT_EQ(100 - 1, t.y);   /* -32768 * 3 / 65536 = -1.5 -> -1 */
    EMU_MouseRelease();
    EXPECT_EQ(0, SPITouch_IRQ());
    SPITouch_Calibrate(65536, 65536, 0, 0);
}

/* The window system may hand over a key's press and release together,
 * between two scans (a quick tap): the scans still see it pressed, then
 * released, and each change of a burst in its turn. */
TEST_F(Keys, EveryChangeOfABurstIsScannedInItsTurn)
{
    const u32 down = 1u << 14, ret = 1u << 16;
    auto scans = [](int n) {
        std::vector<u32> seen;
        for (int i = 0; i < n; i++) {
            seen.push_back(ScanButtons());
            TEST_AdvanceMs(5); /* the main loop's scans while a button is held */
        }
        return seen;
    };
    TEST_SetMs(1000);
    press(EMU_KEY_RETURN, "\r");
    EXPECT_EQ(0u, gui.buttons) << "the key is up again";
    EXPECT_TRUE(EMU_ButtonsActive()) << "the tick wakes the main loop for the scans to come";
    EXPECT_EQ((std::vector<u32>{ret, ret, ret, ret, 0, 0}), scans(6)) << "pressed for 20 ms, then released";
    EXPECT_FALSE(EMU_ButtonsActive());
    /* two taps of one key are two presses; a second key keeps its order */
    press(EMU_KEY_DOWN, "");
    press(EMU_KEY_DOWN, "");
    EMU_KeyDown(EMU_KEY_RETURN, "\r", 0);
    EXPECT_EQ((std::vector<u32>{down, down, down, down, 0, 0, 0, 0, down, down, down, down, 0, 0, 0, 0, ret, ret}),
              scans(18));
    EMU_KeyUp(EMU_KEY_RETURN, "\r", 0);
    EXPECT_EQ((std::vector<u32>{0, 0}), scans(2)) << "a held key is released at once";
    /* a key held longer than the scans take is seen as it is */
    EMU_KeyDown(EMU_KEY_DOWN, "", 0);
    EXPECT_EQ(down, ScanButtons());
    TEST_AdvanceMs(1);
    EXPECT_EQ(down, ScanButtons());
    TEST_AdvanceMs(600);
    EMU_KeyUp(EMU_KEY_DOWN, "", 0);
    EXPECT_EQ(0u, ScanButtons());
    /* auto-repeat of a held key adds no change, whether it comes as presses
     * alone or as a release and a press at once */
    TEST_AdvanceMs(EMU_KEY_DWELL_MS);
    EMU_KeyDown(EMU_KEY_DOWN, "", 0);
    EMU_KeyDown(EMU_KEY_DOWN, "", 0);
    EXPECT_EQ(down, ScanButtons());
    TEST_AdvanceMs(660);
    for (int i = 0; i < 3; i++) {
        EMU_KeyUp(EMU_KEY_DOWN, "", 0);
        EMU_KeyDown(EMU_KEY_DOWN, "", 0);
        EXPECT_EQ((std::vector<u32>{down, down, down, down, down, down, down, down}), scans(8)) << "repeat " << i;
    }
    EMU_KeyUp(EMU_KEY_DOWN, "", 0);
    EXPECT_EQ(0u, ScanButtons());
}

/* Through the button events: a quick tap is a press and a release. */
TEST_F(Keys, AQuickTapIsAPressAndARelease)
{
    static std::vector<unsigned> events;
    static buttonAction_t action;
    events.clear();
    BUTTON_Reset();
    BUTTON_RegisterCallback(
        &action, CHAN_ButtonMask(BUT_ENTER), BUTTON_PRESS | BUTTON_RELEASE,
        [](u32, unsigned flags, void *) -> unsigned {
            events.push_back(flags);
            return 1;
        },
        NULL);
    TEST_SetMs(1000);
    press(EMU_KEY_RETURN, "\r");
    for (int i = 0; i < 10; i++) {
        BUTTON_Handler();
        TEST_AdvanceMs(5);
    }
    EXPECT_EQ((std::vector<unsigned>{BUTTON_PRESS, BUTTON_RELEASE}), events);
    BUTTON_Reset();
}
