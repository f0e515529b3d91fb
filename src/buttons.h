/* Button events: press, release, long press, the handler chain. */
#pragma once
#include "common.h"

void BUTTON_Handler(void);
