/* Due times and catch-up of the tick's three scheduled entries. Each next due
 * time is the previous one plus the period, so a stalled tick loses no runs. */
#include "clock.h"

u32 msec_cbtime[3];
volatile u8 timer_enable;
u16 (*timer_callback)(void);

static const u32 periods[LAST_PRIORITY] = {5, 100};

void CLOCK_SetMsecCallback(int cb, u32 msec)
{
    msec_cbtime[cb] = CLOCK_getms() + msec;
    timer_enable |= (u8)(1 << cb);
}

void CLOCK_ClearMsecCallback(int cb) { timer_enable &= (u8) ~(1 << cb); }

void CLOCK_StartTimer(unsigned us, u16 (*cb)(void))
{
    timer_callback = cb;
    /* one unit of a protocol delay is one millisecond on this host */
    msec_cbtime[2] = CLOCK_getms() + us;
    timer_enable |= 1 << 2;
}

void CLOCK_StopTimer(void) { timer_enable &= (u8) ~(1 << 2); }

static volatile u8 in_tick;
int CLOCK_InTick(void) { return in_tick; }

static int due(u32 when) { return CLOCK_getms() >= when; }

/* The same plain unsigned comparison as the handler's, so a host that sleeps
 * this long wakes exactly on the tick that runs the entry. */
static u32 until(u32 now, u32 when, u32 limit)
{
    if (now >= when)
        return 0;
    return when - now < limit ? when - now : limit;
}

u32 CLOCK_UntilDue(u32 now, u32 limit)
{
    u32 wait = limit;
    if (timer_callback && (timer_enable & (1 << 2)))
        wait = until(now, msec_cbtime[2], wait);
    for (int cb = 0; cb < LAST_PRIORITY; cb++)
        if (timer_enable & (1 << cb))
            wait = until(now, msec_cbtime[cb], wait);
    return wait;
}

void ALARMhandler(void)
{
    in_tick = 1;
    if (timer_callback && (timer_enable & (1 << 2)) && due(msec_cbtime[2])) {
        u16 d = timer_callback();
        if (d)
            msec_cbtime[2] += d;
    }
    if ((timer_enable & (1 << MEDIUM_PRIORITY)) && due(msec_cbtime[MEDIUM_PRIORITY])) {
        medium_priority_cb();
        priority_ready |= 1 << MEDIUM_PRIORITY;
        msec_cbtime[MEDIUM_PRIORITY] += periods[MEDIUM_PRIORITY];
    }
    if ((timer_enable & (1 << LOW_PRIORITY)) && due(msec_cbtime[LOW_PRIORITY])) {
        priority_ready |= 1 << LOW_PRIORITY;
        msec_cbtime[LOW_PRIORITY] += periods[LOW_PRIORITY];
    }
    in_tick = 0;
}
