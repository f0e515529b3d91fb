/* The model timers. */
#pragma once
#include "common.h"

void TIMER_Update(void);
