/* The real desktop tick under load: the main thread prints, allocates and
 * reads files flat out, with short idle waits between bursts, while the tick
 * runs the protocol timer every 1 ms and prints too. Checks the rate, that
 * tick work never ran beside the main thread's work (preempting it while
 * busy, on the tick thread while idle), and that nothing deadlocked (the
 * program ends). Then: an idle wait with only a slow timer wakes the tick for
 * its runs rather than every millisecond, and a timer started while the main
 * thread is busy right after such a wait still runs on time.
 * Usage: tick_stress SECONDS */
#include "clock.h"
#include "common.h"
#include "target/common/emu/desktop/tick.h"
#include "target/common/emu/emu.h"
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

volatile u8 priority_ready;
static volatile u64 main_progress;
static volatile u32 proto_runs, medium_runs, overlaps, on_main, on_tick_thread;
static volatile int main_idle;
static pid_t main_tid;

void medium_priority_cb(void) { medium_runs++; }

static u16 proto_cb(void)
{
    u64 before = main_progress;
    if ((pid_t)syscall(SYS_gettid) == main_tid) {
        on_main++;
    } else {
        on_tick_thread++;
        if (!main_idle)
            overlaps++; /* the tick thread may only work while main is idle */
    }
    proto_runs++;
    if (proto_runs % 50 == 0)
        tfp_printf("tick %u\n", (unsigned)proto_runs);
    /* spend a little time so a concurrently running main would show */
    for (volatile int i = 0; i < 2000; i++) {
    }
    if (main_progress != before)
        overlaps++;
    return 1;
}

static volatile u32 slow_runs, busy_runs, busy_on_main;
static u16 slow_cb(void)
{
    slow_runs++;
    return 20;
}
static u16 every_ms_cb(void)
{
    busy_runs++;
    if ((pid_t)syscall(SYS_gettid) == main_tid)
        busy_on_main++;
    return 1;
}

static void idle_for(u32 ms)
{
    main_idle = 1;
    TICK_SetIdle(1);
    u32 until = CLOCK_getms() + ms;
    while (CLOCK_getms() < until) {
        struct timespec ts = {0, 5 * 1000000L};
        nanosleep(&ts, NULL);
    }
    TICK_SetIdle(0);
    main_idle = 0;
}

int main(int argc, char **argv)
{
    int seconds = argc > 1 ? atoi(argv[1]) : 4;
    main_tid = (pid_t)syscall(SYS_gettid);
    int saved_stdout = dup(1);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);

    CLOCK_Init();
    u32 start = CLOCK_getms() + 100; /* the first expiry comes after 100 ms */
    CLOCK_StartTimer(100, proto_cb);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 100);
    FILE *self = fopen("/proc/self/status", "r");
    if (self)
        fclose(self);
    u32 end = start + (u32)seconds * 1000;
    u32 loops = 0;
    while (CLOCK_getms() < end) {
        main_progress++;
        tfp_printf("main %u\n", (unsigned)loops);
        char *p = (char *)malloc(1 + (loops % 4096));
        p[0] = 1;
        main_progress++;
        free(p);
        FILE *fh = fopen("/proc/self/stat", "r");
        if (fh) {
            char buf[256];
            while (fgets(buf, sizeof(buf), fh))
                main_progress++;
            fclose(fh);
        }
        printf("stdio %u\n", (unsigned)loops);
        loops++;
        if (loops % 64 == 0) {
            /* an idle wait, as PWR_Sleep does it */
            main_idle = 1;
            TICK_SetIdle(1);
            struct timespec ts = {0, 3 * 1000000L};
            nanosleep(&ts, NULL);
            TICK_SetIdle(0);
            main_idle = 0;
        }
    }
    u32 elapsed = CLOCK_getms() - start;

    /* idle with one timer due every 20 ms (and the 100 ms longest sleep) */
    CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
    CLOCK_StartTimer(20, slow_cb);
    u32 ticks_before = TICK_Count();
    idle_for(400);
    u32 idle_ticks = TICK_Count() - ticks_before;
    /* then a timer due every 1 ms, started while busy after an idle wait in
     * which the tick thread slept long */
    CLOCK_StopTimer();
    idle_for(30);
    CLOCK_StartTimer(2, every_ms_cb);
    u32 busy_until = CLOCK_getms() + 100;
    while (CLOCK_getms() < busy_until)
        main_progress++;
    CLOCK_StopTimer();

    TICK_Block();
    fflush(stdout);
    dup2(saved_stdout, 1);
    printf("tick_stress: %u main loops, %u protocol ticks (%u preempting main, %u during idle waits), "
           "%u mixer runs in %u ms; overlaps %u\n",
           loops, proto_runs, on_main, on_tick_thread, medium_runs, elapsed, overlaps);
    int ok = 1;
    if (!on_main || !on_tick_thread) {
        printf("FAIL: one of the two tick paths never ran\n");
        ok = 0;
    }
    if (overlaps) {
        printf("FAIL: tick work ran beside the main thread\n");
        ok = 0;
    }
    if (proto_runs < elapsed * 8 / 10) {
        printf("FAIL: tick rate below 800 per second\n");
        ok = 0;
    }
    /* the catch-up rule keeps the mixer at exactly one run per 5 ms of clock */
    if (medium_runs + 3 < elapsed / 5 || medium_runs > elapsed / 5 + 3) {
        printf("FAIL: mixer ran %u times, expected about %u\n", medium_runs, elapsed / 5);
        ok = 0;
    }
    if (loops < 100) {
        printf("FAIL: the main thread made no progress\n");
        ok = 0;
    }
    printf("tick_stress: idle 400 ms with a 20 ms timer: %u runs in %u ticks; busy 100 ms with a 1 ms timer: "
           "%u runs, %u preempting main\n",
           slow_runs, idle_ticks, busy_runs, busy_on_main);
    if (slow_runs < 16 || slow_runs > 21) {
        printf("FAIL: the 20 ms timer ran %u times in 400 ms of idle wait\n", slow_runs);
        ok = 0;
    }
    /* its runs, the 100 ms longest sleep, and the tick just after entering */
    if (idle_ticks > slow_runs + 8) {
        printf("FAIL: the idle tick woke %u times for %u runs\n", idle_ticks, slow_runs);
        ok = 0;
    }
    if (busy_runs < 50 || busy_on_main < busy_runs * 9 / 10) {
        printf("FAIL: a timer started while busy ran %u times (%u on main) in 100 ms\n", busy_runs, busy_on_main);
        ok = 0;
    }
    printf(ok ? "tick_stress: OK\n" : "tick_stress: FAILED\n");
    return ok ? 0 : 1;
}
