/* The parts of the main loop that a page running a loop of its own (the
 * stick calibration) shares with it. */
#include "battery.h"
#include "clock.h"
#include "common.h"
#include "config/modelfile.h"
#include "config/txfile.h"
#include "main.h"
#include "music.h"
#include "pages/128x64x1/pages.h"
#include "tx.h"

/* Bits of priority_ready are set on the tick and cleared here; a locked
 * and-instruction cannot be split by the tick, so no set bit is lost. */
void MAIN_ClearReady(int bit) { __atomic_fetch_and(&priority_ready, (u8) ~(1 << bit), __ATOMIC_SEQ_CST); }

void MAIN_PowerOff(void)
{
    if (!(BATTERY_Check() & 0x01)) {
        PAGE_Test();
        CONFIG_SaveModelIfNeeded();
        CONFIG_SaveTxIfNeeded();
    }
    if (Transmitter.music_shutdown) {
        MUSIC_Play(MUSIC_SHUTDOWN);
        /* the tune plays on while the main thread idles */
        u32 until = CLOCK_getms() + 700;
        for (u32 now; (now = CLOCK_getms()) < until;)
            PWR_Wait(until - now);
    }
    PWR_Shutdown();
}
