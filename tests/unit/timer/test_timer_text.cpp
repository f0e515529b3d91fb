/*
 * Checks how a count of milliseconds becomes clock text and how timers are named from an index
 * starting at 0.
 */
#include "testhost.h"
#include "timer.h"
#include <gtest/gtest.h>

TEST(TimerText, SetStringFormatsMinutesHoursAndSign)
{
    // Part seconds are dropped but the sign stays, so -500 gives -00:00.
    struct {
        s32 ms;
        const char *text;
    } cases[] = {
        {0, "00:00"},
        {999, "00:00"},
        {1000, "00:01"},
        {61000, "01:01"},
        {3599999, "59:59"},
        {3600000, "01:00:00"},
        {359999899, "99:59:59"},
        {-500, "-00:00"},
        {-1000, "-00:01"},
        {-3600000, "-01:00:00"},
        {INT32_MIN, "-596:31:23"},
    };
    for (auto &c : cases) {
        char str[20];
        // The fill would show in the text if the terminating zero were not written.
        memset(str, 'Z', sizeof(str));
        TIMER_SetString(str, c.ms);
        EXPECT_STREQ(c.text, str) << c.ms;
    }
}

TEST(TimerText, NamesCountFromOne)
{
    char str[20];
    const char *expect[] = {"Timer1", "Timer2", "Timer3", "Timer4"};
    for (unsigned i = 0; i < 4; i++) {
        EXPECT_EQ(str, TIMER_Name(str, i));
        EXPECT_STREQ(expect[i], str);
    }
}
