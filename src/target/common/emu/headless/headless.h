/* The headless host: the board functions on a virtual clock (headless.cpp),
 * and the calls between it and the scenario runner that drives it (sim.cpp).
 * Time only moves while the firmware idles (PWR_Sleep, PWR_Wait) or waits on
 * the bus (_usleep), one millisecond tick at a time, as fast as the machine
 * allows; there is one thread, so the tick never overlaps firmware code. */
#pragma once
#include "common.h"
#include "target/common/emu/headless/radio_log.h"

/* Microseconds since power-on (CLOCK_getms is this / 1000). */
u64 HEADLESS_Micros(void);
/* Ticks run so far (the wall-clock watchdog checks that they go on). */
u32 HEADLESS_Ticks(void);
void HEADLESS_SetBattery(unsigned millivolts);
/* 0: the firmware's console is dropped (--quiet). */
void HEADLESS_SetConsole(int on);

/* The runner's side, called by the host. */
void SIM_PowerOn(void);                    /* the frame is cleared: steps of 0 ms */
void SIM_BeforeTick(u32 ms);               /* the steps due at ms, before its tick */
void SIM_AfterTick(u32 ms, int mixer_ran); /* outputs of the tick */
void SIM_Packet(const struct RadioPacket *p);
void SIM_Output(const char *line);      /* PPM frames, joystick reports: a line of the radio file */
[[noreturn]] void SIM_PoweredOff(void); /* PWR_Shutdown */
