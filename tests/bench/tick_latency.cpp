/* Lateness of the real desktop tick: the mixer callback's actual start minus
 * its due time, over a run of N seconds, idle or with every core loaded.
 * The main loop idles between passes as the emulator's does, so the tick
 * thread runs the work; with "busy" the main thread computes without a pause
 * and every tick preempts it through the signal instead.
 * Usage: tick_latency [SECONDS] [load] [busy] */
#include "clock.h"
#include "common.h"
#include "target/common/emu/desktop/tick.h"
#include "target/common/emu/emu.h"
#include <algorithm>
#include <stdlib.h>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

volatile u8 priority_ready;
static s32 lateness_us[200000];
static volatile u32 samples;

static s64 now_us(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (s64)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

void medium_priority_cb(void)
{
    /* msec_cbtime still holds this run's due time (it advances after the call);
     * CLOCK_getms is the same monotonic clock cut to 32 bits */
    s64 now = now_us();
    s64 due = (s64)msec_cbtime[MEDIUM_PRIORITY] * 1000 + ((now / 1000) & ~(s64)0xFFFFFFFF) * 1000;
    if (samples < sizeof(lateness_us) / sizeof(lateness_us[0]))
        lateness_us[samples++] = (s32)(now - due);
}

static volatile int stop_load;
static void spin(void)
{
    volatile u64 x = 0;
    while (!stop_load)
        x = x + 1;
}

int main(int argc, char **argv)
{
    int seconds = argc > 1 ? atoi(argv[1]) : 10;
    bool load = false, busy = false;
    for (int i = 2; i < argc; i++) {
        load |= std::string(argv[i]) == "load";
        busy |= std::string(argv[i]) == "busy";
    }
    std::vector<std::thread> hogs;
    if (load) {
        unsigned n = std::thread::hardware_concurrency();
        for (unsigned i = 0; i < n; i++)
            hogs.emplace_back(spin);
    }
    CLOCK_Init();
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 200);
    s64 end = now_us() + 200000 + (s64)seconds * 1000000;
    volatile u64 work = 0;
    while (now_us() < end) {
        if (busy) {
            work = work + 1;
            continue;
        }
        /* the main loop idles as the emulator's does between passes */
        TICK_SetIdle(1);
        struct timespec ts = {0, 50 * 1000000L};
        nanosleep(&ts, NULL);
        TICK_SetIdle(0);
    }
    TICK_Block();
    stop_load = 1;
    for (auto &t : hogs)
        t.join();
    std::vector<s32> v(lateness_us, lateness_us + samples);
    std::sort(v.begin(), v.end());
    auto pct = [&](double p) { return v.empty() ? 0 : v[(size_t)(p * (double)(v.size() - 1))]; };
    printf("tick lateness over %d s%s, main thread %s: %zu mixer runs, median %d us, p99 %d us, p99.9 %d us, "
           "max %d us\n",
           seconds, load ? " with every core loaded" : " idle", busy ? "busy" : "idling", v.size(), pct(0.5),
           pct(0.99), pct(0.999), v.empty() ? 0 : v.back());
    return 0;
}
