/* Power switch, power-off and the main loop's idle wait. */
#include "clock.h"
#include "target/common/emu/desktop/tick.h"
#include "target/common/emu/emu.h"
#include <FL/Fl.H>
#include <stdlib.h>

void PWR_Init(void) {}
void CLOCK_StartWatchdog(void) {}

static void wake(int fd, void *data)
{
    (void)fd;
    (void)data;
    TICK_DrainWake();
}

void PWR_Sleep(void)
{
    static int wake_installed;
    if (!wake_installed && TICK_WakeFd() >= 0) {
        Fl::add_fd(TICK_WakeFd(), FL_READ, wake);
        wake_installed = 1;
    }
    /* Waits for window events until there is firmware work for the main loop
     * (a key event, or the tick's wake pipe) or 100 ms are up. */
    u32 start = CLOCK_getms();
    TICK_SetIdle(1);
    while (!priority_ready) {
        u32 waited = CLOCK_getms() - start;
        if (waited >= 100)
            break;
        Fl::wait((100 - waited) / 1000.0);
    }
    TICK_SetIdle(0);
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
