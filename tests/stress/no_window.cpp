/* Board functions for the programs that run the real desktop tick without a
 * window (the stress test, the lateness benchmark). */
#include "common.h"
#include "target/common/emu/emu.h"
#include <stdlib.h>

void EMU_CheckEvents(void) {}
void EMU_Flush(void) {}
void EMU_ShowFrame(void) {}
int PWR_CheckPowerSwitch(void) { return 0; }
void PWR_Shutdown(void) { exit(0); }
void PWR_Sleep(void) {}
void PWR_Wait(u32 ms) { (void)ms; }
