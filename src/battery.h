/* The battery watch. */
#pragma once
#include "common.h"

/* Bit 0 of the result: the battery is in its critical state. */
u8 BATTERY_Check(void);
