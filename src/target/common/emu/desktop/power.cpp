/* Power switch, power-off and the main loop's idle wait. */
#include "clock.h"
#include "target/common/emu/desktop/tick.h"
#include "target/common/emu/emu.h"
#include <FL/Fl.H>
#include <stdlib.h>

void PWR_Init(void) {}
void CLOCK_StartWatchdog(void) {}

void PWR_Sleep(void)
{
    /* The tick's signal cuts every wait short; wait on until there is firmware
     * work to do or the 100 ms are up, so the idle loop does not spin. */
    u32 start = CLOCK_getms();
    while (!priority_ready) {
        u32 waited = CLOCK_getms() - start;
        if (waited >= 100)
            break;
        Fl::wait((100 - waited) / 1000.0);
    }
}

int PWR_CheckPowerSwitch(void)
{
    Fl::check();
    return gui.powerdown;
}

void PWR_Shutdown(void)
{
    TICK_Block();
    SOUND_Shutdown();
    fflush(stdout);
    exit(0);
}
