/* The emulated timer interrupt.
 *
 * A tick thread wakes every 1 ms on an absolute monotonic schedule and sends
 * a real-time signal to the main thread; the signal handler runs ALARMhandler
 * on the main thread itself, wherever that thread was. So the tick preempts
 * the main loop at any instruction and the two can never run firmware code at
 * the same time, with no lock. In exchange, tick work must not use anything
 * the main thread may hold when interrupted: no stdio, heap, window system or
 * audio; console output is one write(2) (printstr). */
#include "clock.h"
#include "target/common/emu/desktop/tick.h"
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static pthread_t mainThread;
static pthread_t tickThread;
static volatile u32 tick_count;
static int tick_signal;

static void TimerProc(int sig)
{
    (void)sig;
    int saved = errno;
    ALARMhandler();
    tick_count++;
    errno = saved;
}

static void *tick_thread(void *arg)
{
    (void)arg;
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    next.tv_nsec += 100 * 1000000L; /* first expiry after 100 ms */
    while (1) {
        while (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            next.tv_sec++;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) == EINTR) {
        }
        pthread_kill(mainThread, tick_signal);
        next.tv_nsec += 1000000L;
        /* after a long stall, resume from now: the due-time rules catch up */
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > next.tv_sec + 1) {
            next = now;
        }
    }
    return NULL;
}

void CLOCK_Init(void)
{
    mainThread = pthread_self();
    timer_callback = NULL;
    tick_signal = SIGRTMIN + 1;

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

static void mask(int how)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, tick_signal);
    pthread_sigmask(how, &set, NULL);
}

void TICK_Block(void) { mask(SIG_BLOCK); }
void TICK_Unblock(void) { mask(SIG_UNBLOCK); }
u32 TICK_Count(void) { return tick_count; }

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
