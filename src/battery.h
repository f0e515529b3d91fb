/* The battery watch. */
#pragma once
#include "common.h"

#define BATTERY_CRITICAL 0x01 /* critical state entered: saved, flash writes blocked */
#define BATTERY_LOW 0x02      /* low-voltage alarm active */

/* One check, on every user-interface tick; returns the BATTERY_* flags. */
u8 BATTERY_Check(void);
/* Back to the idle state of start-up (for a fresh start in tests). */
void BATTERY_Init(void);
