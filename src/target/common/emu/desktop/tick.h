/* The desktop tick: a 1 ms host timer that preempts the main thread. */
#pragma once
#include "common.h"

/* The main thread enters (1) or leaves (0) its idle wait: while idle, the
 * tick's work runs on the tick thread instead of preempting the main thread. */
void TICK_SetIdle(int idle);
/* Readable when the tick has set a ready bit during the idle wait. */
int TICK_WakeFd(void);
void TICK_DrainWake(void);
/* Keeps the tick from running (at process exit). */
void TICK_Block(void);
void TICK_Unblock(void);
/* How many ticks ran (for the stress test and the lateness benchmark). */
u32 TICK_Count(void);

/* Closes the audio stream and library before the process ends. */
void SOUND_Shutdown(void);
/* No sound device is opened (--mute): every tune is skipped, as without a
 * device. Called before the firmware starts. */
void SOUND_Mute(void);
