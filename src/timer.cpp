/* Model timers. Placeholder: no timer runs. */
#include "timer.h"

void TIMER_Update(void) {}
