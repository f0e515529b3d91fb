/* Scheduled callbacks of the 1 ms tick: the mixer every 5 ms, the user-interface
 * tick every 100 ms and the protocol timer. CLOCK_getms is a board function. */
#pragma once
#include "common.h"

void CLOCK_SetMsecCallback(int cb, u32 msec);
void CLOCK_ClearMsecCallback(int cb);
void CLOCK_StartTimer(unsigned us, u16 (*cb)(void));
void CLOCK_StopTimer(void);
/* The emulated timer interrupt; the host calls it once per tick with the main
 * thread's firmware code stopped. */
void ALARMhandler(void);
/* How long an idle host may wait, from `now`, before the next tick on which
 * ALARMhandler would run an entry: 0 when one is due already, never more
 * than `limit` (also when nothing is enabled). */
u32 CLOCK_UntilDue(u32 now, u32 limit);
/* 1 while ALARMhandler runs: work that may not run on the tick queues itself. */
int CLOCK_InTick(void);
/* The medium-priority callback (main.cpp): runs the mixer. */
void medium_priority_cb(void);

/* Module state, visible for the tests of the due-time rules. */
extern u32 msec_cbtime[3];
extern volatile u8 timer_enable;
extern u16 (*timer_callback)(void);
