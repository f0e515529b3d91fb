/* The desktop tick: a 1 ms host timer that preempts the main thread. */
#pragma once
#include "common.h"

/* Keeps the tick from running (around process exit and in the close dialog). */
void TICK_Block(void);
void TICK_Unblock(void);
/* How many ticks ran (for the stress test and the lateness benchmark). */
u32 TICK_Count(void);

/* Closes the audio stream and library before the process ends. */
void SOUND_Shutdown(void);
