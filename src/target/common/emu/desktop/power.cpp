/* Power switch, power-off and the main loop's idle wait. */
#include "clock.h"
#include "target/common/emu/desktop/tick.h"
#include "target/common/emu/emu.h"
#include <FL/Fl.H>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

/* Ctrl+C, closing the terminal or logging out (SIGINT, SIGHUP, SIGTERM) act
 * as the power switch: the main loop saves what changed and exits 0. The
 * handler only sets the flag; all file work is the main loop's. */
static volatile sig_atomic_t quit_signal;

static void on_quit_signal(int sig) { quit_signal = sig; }

void PWR_Init(void)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, NULL);
    sigaction(SIGHUP, &sa, NULL);
    sigaction(SIGTERM, &sa, NULL);
}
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

void PWR_Wait(u32 ms)
{
    u32 start = CLOCK_getms();
    TICK_SetIdle(1);
    for (;;) {
        u32 waited = CLOCK_getms() - start;
        if (waited >= ms)
            break;
        Fl::wait((ms - waited) / 1000.0);
    }
    TICK_SetIdle(0);
}

int PWR_CheckPowerSwitch(void)
{
    Fl::check();
    if (quit_signal && !gui.powerdown) {
        tfp_printf("Signal %d: powering off\n", (int)quit_signal);
        gui.powerdown = 1;
    }
    return gui.powerdown;
}

void PWR_Shutdown(void)
{
    TICK_Block();
    SOUND_Shutdown();
    fflush(stdout);
    exit(0);
}
