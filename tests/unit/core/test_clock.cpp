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

/* The idle wait of a host that sleeps until the next entry is due. */
TEST_F(Clock, UntilDueNamesTheEarliestEntry)
{
    static u16 (*const none)(void) = nullptr;
    struct {
        const char *what;
        u8 enable;
        u32 due[3];
        u16 (*cb)(void);
        u32 now, limit, want;
    } cases[] = {
        {"nothing enabled", 0, {1005, 1100, 1001}, proto_cb, 1000, 100, 100},
        {"mixer in 5", 1 << MEDIUM_PRIORITY, {1005, 0, 0}, none, 1000, 100, 5},
        {"user-interface tick first", 3, {1050, 1020, 0}, none, 1000, 100, 20},
        {"protocol first", 7, {1005, 1100, 1002}, proto_cb, 1000, 100, 2},
        {"protocol without a callback", 5, {1005, 0, 1002}, none, 1000, 100, 5},
        {"stopped protocol", 1, {1005, 0, 1002}, proto_cb, 1000, 100, 5},
        {"due now", 1, {1000, 0, 0}, none, 1000, 100, 0},
        {"overdue (a stall)", 1, {990, 0, 0}, none, 1000, 100, 0},
        {"beyond the limit", 4, {0, 0, 3400}, proto_cb, 1000, 100, 100},
        {"the handler's plain comparison", 1, {5, 0, 0}, none, 0xFFFFFFF0u, 100, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        timer_enable = c.enable;
        memcpy(msec_cbtime, c.due, sizeof(msec_cbtime));
        timer_callback = c.cb;
        EXPECT_EQ(c.want, CLOCK_UntilDue(c.now, c.limit));
    }
}

/* A host that sleeps through the ticks on which nothing is due runs every
 * entry at the same moments as one that ticks every millisecond. */
static std::vector<u32> run_times;
static u16 varying_cb(void)
{
    static const u16 delays[] = {3, 0, 7, 1, 12, 0, 0, 40, 2};
    run_times.push_back(CLOCK_getms());
    return delays[run_times.size() % (sizeof(delays) / sizeof(delays[0]))];
}

static std::vector<std::pair<u32, u8>> schedule(bool skip)
{
    TEST_Reset();
    TEST_SetMs(1000);
    run_times.clear();
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    CLOCK_StartTimer(2, varying_cb);
    std::vector<std::pair<u32, u8>> runs;
    bool stalled = false;
    u32 end = 1000 + 1000;
    while (CLOCK_getms() < end) {
        /* a tick at least every millisecond: catch-up stays one run per tick */
        u32 wait = skip ? CLOCK_UntilDue(CLOCK_getms() + 1, 100) : 0;
        TEST_AdvanceMs(1 + wait);
        if (!stalled && CLOCK_getms() >= 1500) {
            /* a 30 ms stall, from a tick both hosts make (the mixer's) */
            stalled = true;
            TEST_AdvanceMs(30);
        }
        priority_ready = 0;
        size_t before = run_times.size();
        ALARMhandler();
        u8 what = (u8)(priority_ready | (run_times.size() > before ? 4 : 0));
        if (what)
            runs.push_back({CLOCK_getms(), what});
    }
    return runs;
}

TEST_F(Clock, SleepingUntilDueKeepsEveryRun)
{
    auto every = schedule(false), skipping = schedule(true);
    EXPECT_GT(every.size(), 300u);
    EXPECT_EQ(every, skipping);
}
