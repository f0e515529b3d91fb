/* The four model timers and the inactivity (power) alarm. */
#pragma once
#include "common.h"

#include "model.h"

/* Resets every timer; called when a model is loaded. */
void TIMER_Init(void);
void TIMER_Reset(unsigned timer);
/* Toggles a switched timer (proportional timers ignore it). */
void TIMER_StartStop(unsigned timer);
/* The running value in ms (countdowns go negative after time-up). */
s32 TIMER_GetValue(unsigned timer);
/* Only a permanent timer can be set. */
void TIMER_SetValue(unsigned timer, s32 value);
/* "mm:ss" below one hour, else "hh:mm:ss"; a leading "-" when negative. */
void TIMER_SetString(char *str, s32 time);
/* "Timer1" ... "Timer4" (translated); returns str. */
const char *TIMER_Name(char *str, unsigned timer);
/* Once per user-interface tick. */
void TIMER_Update(void);
/* The inactivity alarm, run by TIMER_Update while power_alarm is set. */
void TIMER_Power(void);
