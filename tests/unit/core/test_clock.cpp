#include "clock.h"
#include "mixer.h"
#include "testhost.h"
#include <gtest/gtest.h>
#include <vector>

/* The mixer placeholder or the real mixer runs on MEDIUM_PRIORITY; count its
 * runs through the ready bit instead of the mixer itself. */
static std::vector<u32> proto_calls;
static u16 proto_delay;
static u16 proto_cb(void)
{
    proto_calls.push_back(CLOCK_getms());
    return proto_delay;
}
static std::vector<u32> other_calls;
static u16 other_cb(void)
{
    other_calls.push_back(CLOCK_getms());
    return 10;
}

static int count_medium(u32 ms)
{
    int n = 0;
    for (u32 i = 0; i < ms; i++) {
        priority_ready = 0;
        TEST_RunTicks(1);
        if (priority_ready & 1)
            n++;
    }
    return n;
}

class Clock : public ::testing::Test {
  protected:
    void SetUp() override
    {
        TEST_Reset();
        TEST_SetMs(1000);
        proto_calls.clear();
        other_calls.clear();
        proto_delay = 0;
    }
};

TEST_F(Clock, NothingRunsBeforeArming)
{
    TEST_RunTicks(500);
    EXPECT_EQ(0, priority_ready);
}

TEST_F(Clock, MediumEveryFiveLowEveryHundred)
{
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    int medium = 0, low = 0;
    for (int i = 0; i < 1000; i++) {
        priority_ready = 0;
        TEST_RunTicks(1);
        medium += priority_ready & 1;
        low += (priority_ready >> 1) & 1;
    }
    EXPECT_EQ(200, medium);
    EXPECT_EQ(10, low);
}

TEST_F(Clock, StallCatchesUpOnePerTick)
{
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    TEST_RunTicks(5); /* first run at +5 */
    u32 before = msec_cbtime[MEDIUM_PRIORITY];
    TEST_AdvanceMs(50); /* the tick stalls for 50 ms */
    int runs = count_medium(10);
    EXPECT_EQ(10, runs); /* one run on each of the next ten ticks, still behind */
    EXPECT_EQ(before + 5 * 10, msec_cbtime[MEDIUM_PRIORITY]); /* due + period, never now + period */
    runs = count_medium(10);
    EXPECT_GE(runs, 2);
    EXPECT_LT(runs, 10); /* caught up: back to one run per 5 ms */
}

TEST_F(Clock, ProtocolTimerDelaysInMilliseconds)
{
    proto_delay = 1200;
    CLOCK_StartTimer(2400, proto_cb);
    TEST_RunTicks(2399);
    EXPECT_TRUE(proto_calls.empty());
    TEST_RunTicks(1);
    ASSERT_EQ(1u, proto_calls.size());
    EXPECT_EQ(1000u + 2400, proto_calls[0]);
    TEST_RunTicks(1200);
    ASSERT_EQ(2u, proto_calls.size());
    EXPECT_EQ(1000u + 3600, proto_calls[1]);
}

TEST_F(Clock, ZeroResultRunsEveryTick)
{
    proto_delay = 0;
    CLOCK_StartTimer(1, proto_cb);
    TEST_RunTicks(10);
    EXPECT_EQ(10u, proto_calls.size());
    CLOCK_StopTimer();
    TEST_RunTicks(10);
    EXPECT_EQ(10u, proto_calls.size());
}

TEST_F(Clock, RestartReplacesCallback)
{
    proto_delay = 5;
    CLOCK_StartTimer(5, proto_cb);
    TEST_RunTicks(5);
    CLOCK_StopTimer();
    CLOCK_StartTimer(10, other_cb);
    TEST_RunTicks(30);
    EXPECT_EQ(1u, proto_calls.size());
    EXPECT_EQ(3u, other_calls.size());
}

TEST_F(Clock, ClearStopsCallback)
{
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
    TEST_RunTicks(50);
    EXPECT_EQ(0, priority_ready);
}
