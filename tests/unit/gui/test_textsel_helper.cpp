#include "gui/gui.h"
#include <gtest/gtest.h>

struct StepCase {
    s32 value, min, max;
    s8 dir;
    u32 shortstep, longstep;
    s32 expect;
    u8 changed;
};

TEST(TextSelectHelper, StepsLimitsAndRounding)
{
    static const StepCase cases[] = {
        /* long step stops at the bound, then stays there */
        {98, 0, 100, 2, 1, 5, 100, 1},
        {100, 0, 100, 2, 1, 5, 100, 0},
        {100, 0, 100, 1, 1, 5, 100, 0},
        /* short and long steps in both directions */
        {50, 0, 100, 1, 1, 5, 51, 1},
        {50, 0, 100, -1, 1, 5, 49, 1},
        {50, 0, 100, -2, 1, 5, 45, 1},
        {50, 0, 100, 3, 1, 5, 55, 1},
        {50, 0, 100, -3, 1, 5, 45, 1},
        /* dir 0 only asks: nothing moves */
        {50, 0, 100, 0, 1, 5, 50, 0},
        /* at the lower bound, down does nothing; a long step below stops at min */
        {0, 0, 100, -1, 1, 5, 0, 0},
        {3, 0, 100, -2, 1, 5, 0, 1},
        {-98, -100, 100, -2, 1, 10, -100, 1},
        /* rounding to the short step: 7 + 5 = 12 -> 10 */
        {7, 0, 100, 1, 5, 5, 10, 1},
        {7, 0, 100, 0, 5, 5, 5, 1},
        {13, 0, 100, 0, 5, 5, 15, 1},
        /* negative values round on the mirror grid of positive ones */
        {-7, -100, 100, -1, 5, 5, -10, 1},
        {-13, -100, 100, 0, 5, 5, -15, 1},
        {-12, -100, 100, 0, 5, 5, -10, 1},
        /* values outside the range are pulled in even without a step */
        {150, 0, 100, 0, 1, 1, 100, 1},
        {-5, 0, 100, 0, 1, 1, 0, 1},
        /* rounding never leaves the range when a bound is no multiple of the step */
        {32766, -32768, 32767, 0, 100, 1000, 32767, 1},
        {32700, -32768, 32767, 1, 100, 1000, 32767, 1},
        {32767, -32768, 32767, 1, 100, 1000, 32767, 0},
        {32767, -32768, 32767, 0, 100, 1000, 32767, 0},
        {130, 120, 30600, -1, 50, 500, 120, 1},
        {-76, -80, 100, 0, 50, 50, -80, 1},
        /* large long steps on a wide range */
        {9000, -10000, 10000, 2, 100, 1000, 10000, 1},
    };
    for (const StepCase &c : cases) {
        u8 changed = 0xAA;
        s32 got = GUI_TextSelectHelper(c.value, c.min, c.max, c.dir, c.shortstep, c.longstep,
                                       &changed);
        EXPECT_EQ(c.expect, got) << "value " << c.value << " dir " << (int)c.dir << " step "
                                 << c.shortstep << "/" << c.longstep;
        EXPECT_EQ(c.changed, changed) << "value " << c.value << " dir " << (int)c.dir;
    }
}

TEST(TextSelectHelper, ChangedMayBeOmitted)
{
    EXPECT_EQ(11, GUI_TextSelectHelper(10, 0, 20, 1, 1, 5, NULL));
    EXPECT_EQ(20, GUI_TextSelectHelper(18, 0, 20, 2, 1, 5, NULL));
}
