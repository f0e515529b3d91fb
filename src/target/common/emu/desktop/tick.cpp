/* The emulated timer interrupt.
 *
 * A tick thread wakes every 1 ms on an absolute monotonic schedule. The tick's
 * work (ALARMhandler) must never run beside firmware code on the main thread,
 * and must be able to preempt it anywhere, so it runs in one of two places:
 *  - while the main thread is busy, in a signal handler on the main thread
 *    itself: the tick preempts it at any instruction and the two cannot run
 *    at the same time;
 *  - while the main thread idles in the window system's event wait, on the
 *    tick thread, so the wait is not cut short a thousand times a second; a
 *    byte on a pipe wakes the main thread when there is work for it.
 * An atomic owner word decides which, so at most one of them runs firmware.
 * While the main thread idles only the tick itself can change a due time, so
 * the tick thread sleeps through the ticks on which nothing is due and wakes
 * on the first one that runs an entry; leaving the idle wait cuts that sleep
 * short, and while the main thread is busy there is a tick every millisecond.
 * Tick work must not take anything the interrupted main thread may hold: no
 * stdio, heap, window system or audio; console output is one write(2). */
#include "target/common/emu/desktop/tick.h"
#include "clock.h"
#include "target/common/emu/emu.h"
#include "target/common/emu/keys.h"
#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

enum { OWNER_MAIN = 0, OWNER_IDLE = 1, OWNER_TICK = 2 };
static volatile int owner = OWNER_MAIN;
static pthread_t mainThread;
static pthread_t tickThread;
static volatile u32 tick_count;
static int tick_signal;
static int wake_pipe[2] = {-1, -1};

/* Returns 1 when it woke the main loop. */
static int run_tick(void)
{
    u8 before = priority_ready;
    ALARMhandler();
    __atomic_fetch_add(&tick_count, 1, __ATOMIC_RELAXED);
    /* Wake an idle main loop for the user-interface tick, and for every mixer
     * run while a button is held (long presses are timed by the main loop);
     * key events wake it by themselves. */
    u8 rose = (u8)(priority_ready & ~before);
    int want = (rose & (1 << LOW_PRIORITY)) || ((rose & (1 << MEDIUM_PRIORITY)) && EMU_ButtonsActive());
    if (want && wake_pipe[1] >= 0) {
        char c = 1;
        ssize_t n = write(wake_pipe[1], &c, 1); /* full pipe: a wake-up is pending anyway */
        (void)n;
    }
    return want;
}

static int take(int from, int to) { return __atomic_compare_exchange_n(&owner, &from, to, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED); }

static void TimerProc(int sig)
{
    (void)sig;
    int saved = errno;
    if (__atomic_load_n(&owner, __ATOMIC_ACQUIRE) == OWNER_MAIN) {
        /* the main thread is stopped right here, wherever it was */
        run_tick();
    } else if (take(OWNER_IDLE, OWNER_TICK)) {
        /* signalled while busy, arrived once idle */
        run_tick();
        __atomic_store_n(&owner, OWNER_IDLE, __ATOMIC_RELEASE);
    }
    /* else the tick thread is running this tick's work already */
    errno = saved;
}

/* The tick thread's sleep is cut short when the main thread leaves its idle
 * wait and bumps `kick_word`; it does so only while `sleeping_long` says the
 * sleep goes beyond the next millisecond. A futex: one system call per sleep,
 * as few as a plain clock_nanosleep. */
static u32 kick_word;
static volatile int sleeping_long;

static void add_ms(struct timespec *t, long ms)
{
    t->tv_sec += ms / 1000;
    t->tv_nsec += (ms % 1000) * 1000000L;
    while (t->tv_nsec >= 1000000000L) {
        t->tv_nsec -= 1000000000L;
        t->tv_sec++;
    }
}

static void whole_ms(struct timespec *t) { t->tv_nsec = (t->tv_nsec / 1000000L) * 1000000L; }

static int earlier(const struct timespec *a, const struct timespec *b)
{
    return a->tv_sec < b->tv_sec || (a->tv_sec == b->tv_sec && a->tv_nsec < b->tv_nsec);
}

/* CLOCK_getms at the monotonic time t */
static u32 ms_at(const struct timespec *t) { return (u32)((u64)t->tv_sec * 1000u + (u64)t->tv_nsec / 1000000u); }

static u32 kicks(void) { return __atomic_load_n(&kick_word, __ATOMIC_ACQUIRE); }

/* Sleeps until `at`; 0 when kicked meanwhile (`seen` is the kick count
 * before the sleep was planned). */
static int sleep_until(const struct timespec *at, u32 seen)
{
    while (kicks() == seen) {
        /* FUTEX_WAIT_BITSET waits until an absolute time of CLOCK_MONOTONIC */
        long rc = syscall(SYS_futex, &kick_word, FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, seen, at, NULL,
                          FUTEX_BITSET_MATCH_ANY);
        if (rc < 0 && errno == ETIMEDOUT)
            break;
    }
    return kicks() == seen;
}

static void *tick_thread(void *arg)
{
    (void)arg;
    /* A real-time priority keeps the tick on time on a busy desktop; without
     * the right to it the tick simply runs at normal priority. */
    struct sched_param sp;
    sp.sched_priority = 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
    struct timespec next, now;
    clock_gettime(CLOCK_MONOTONIC, &next);
    /* first expiry after 100 ms, on a whole millisecond of the clock, so each
     * tick comes just after CLOCK_getms has advanced */
    whole_ms(&next);
    add_ms(&next, 101);
    u32 seen = kicks();
    while (1) {
        int slept = sleep_until(&next, seen);
        __atomic_store_n(&sleeping_long, 0, __ATOMIC_SEQ_CST);
        if (!slept) {
            /* the main thread is busy again: a tick every millisecond, from
             * the next whole one */
            seen = kicks();
            clock_gettime(CLOCK_MONOTONIC, &now);
            whole_ms(&now);
            add_ms(&now, 1);
            if (earlier(&now, &next))
                next = now;
            continue;
        }
        int woke_main = 0;
        if (take(OWNER_IDLE, OWNER_TICK)) {
            woke_main = run_tick();
            __atomic_store_n(&owner, OWNER_IDLE, __ATOMIC_RELEASE);
        } else {
            pthread_kill(mainThread, tick_signal);
        }
        add_ms(&next, 1);
        /* after a long stall, resume from now: the due-time rules catch up */
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > next.tv_sec + 1) {
            next = now;
            whole_ms(&next);
        }
        /* Idle: sleep through the ticks on which nothing is due. The due times
         * are read holding the owner word, after announcing the long sleep, so
         * a main thread that leaves the idle wait afterwards sees the
         * announcement and kicks, and one that left before is seen here. */
        seen = kicks();
        __atomic_store_n(&sleeping_long, 1, __ATOMIC_SEQ_CST);
        u32 wait = 0;
        /* a main loop just woken is busy in a moment: no long sleep to cut
         * short, the next millisecond's tick looks again */
        if (!woke_main && take(OWNER_IDLE, OWNER_TICK)) {
            wait = CLOCK_UntilDue(ms_at(&next), 100);
            __atomic_store_n(&owner, OWNER_IDLE, __ATOMIC_RELEASE);
        }
        if (wait)
            add_ms(&next, (long)wait);
        else
            __atomic_store_n(&sleeping_long, 0, __ATOMIC_SEQ_CST);
    }
    return NULL;
}

void CLOCK_Init(void)
{
    mainThread = pthread_self();
    timer_callback = NULL;
    tick_signal = SIGRTMIN + 1;
    if (pipe(wake_pipe) == 0) {
        fcntl(wake_pipe[0], F_SETFL, O_NONBLOCK);
        fcntl(wake_pipe[1], F_SETFL, O_NONBLOCK);
    }

    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = TimerProc;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(tick_signal, &sa, NULL);

    /* the tick thread itself never takes the signal */
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, tick_signal);
    pthread_sigmask(SIG_BLOCK, &set, &old);
    int rc = pthread_create(&tickThread, NULL, tick_thread, NULL);
    pthread_sigmask(SIG_SETMASK, &old, NULL);
    if (rc != 0) {
        printstr("Couldn't start timer\n", 21);
        exit(1);
    }
}

void TICK_SetIdle(int idle)
{
    if (idle) {
        __atomic_store_n(&owner, OWNER_IDLE, __ATOMIC_RELEASE);
        return;
    }
    /* wait for a tick that is running on the tick thread to finish */
    while (!take(OWNER_IDLE, OWNER_MAIN)) {
        if (__atomic_load_n(&owner, __ATOMIC_RELAXED) == OWNER_MAIN)
            break;
        sched_yield();
    }
    /* firmware code may now change a due time: a tick thread sleeping past
     * the next millisecond must tick every millisecond again */
    if (__atomic_load_n(&sleeping_long, __ATOMIC_SEQ_CST)) {
        __atomic_fetch_add(&kick_word, 1, __ATOMIC_RELEASE);
        syscall(SYS_futex, &kick_word, FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 1, NULL, NULL, 0);
    }
}

int TICK_WakeFd(void) { return wake_pipe[0]; }

void TICK_DrainWake(void)
{
    char buf[64];
    while (read(wake_pipe[0], buf, sizeof(buf)) > 0) {
    }
}

static void mask(int how)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, tick_signal);
    pthread_sigmask(how, &set, NULL);
}

void TICK_Block(void)
{
    TICK_SetIdle(0);
    /* keep the tick thread out too: it only works while the owner word says idle */
    mask(SIG_BLOCK);
}
void TICK_Unblock(void) { mask(SIG_UNBLOCK); }
u32 TICK_Count(void) { return __atomic_load_n(&tick_count, __ATOMIC_RELAXED); }

u32 CLOCK_getms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (u32)((u64)ts.tv_sec * 1000u + (u64)ts.tv_nsec / 1000000u);
}

static u32 delta;
void RTC_Init(void) { delta = 1325376000u; }
u32 RTC_GetValue(void) { return (u32)time(NULL) - delta; }
void RTC_SetValue(u32 value) { delta = (u32)time(NULL) - value; }

void printstr(const char *ptr, int len)
{
    while (len > 0) {
        ssize_t n = write(1, ptr, (size_t)len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        ptr += n;
        len -= (int)n;
    }
}

void _usleep(u32 usec)
{
    struct timespec ts = {(time_t)(usec / 1000000u), (long)(usec % 1000000u) * 1000L};
    while (nanosleep(&ts, &ts) == EINTR) {
    }
}
