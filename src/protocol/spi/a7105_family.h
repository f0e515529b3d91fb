/* Rules shared by the protocols on the A7105 (Flysky, AFHDS-2A, Hubsan,
 * Joysway, ...). A protocol file holds only its own set-up table, ids, packets
 * and phases; the life cycle around them is this:
 *
 *   start    CLOCK_StopTimer(); A7105_StartChip(my_setup) resets the chip and
 *            runs the set-up, again and again with the watchdog fed, until the
 *            set-up (its calibrations) succeeds; then ids, hop list, phase,
 *            PROTOCOL_SetBindState, CLOCK_StartTimer.
 *   set-up   A7105_WriteID, a register table or image, A7105_Calibrate* (each
 *            calibration waits at most A7105_CALIBRATION_MS), A7105_SetPower
 *            with Model.tx_power (remember it: A7105_ApplyPowerChange).
 *   packets  A7105_ApplyPowerChange before a transmission applies a changed
 *            Model.tx_power on the next packet.
 *   stop     PROTOCMD_DEINIT and PROTOCMD_RESET answer A7105_StopAndReset().
 *
 * Ids and channel conversions that are not particular to this chip are in
 * family.h. */
#pragma once
#include "common.h"
#include "protocol/spi/a7105.h"
#include "protocol/spi/family.h"

/* Resets the chip and runs `setup` until it reports success, feeding the
 * watchdog between tries. Without a chip that calibrates this never returns:
 * the module probe at start-up disables a module that does not answer. */
void A7105_StartChip(int (*setup)(void));
/* The answer to PROTOCMD_DEINIT and PROTOCMD_RESET: stops the protocol timer,
 * then 1 when the chip answers its reset, else -1. */
uintptr_t A7105_StopAndReset(void);
/* Sets Model.tx_power when it differs from `*applied` (which then follows). */
void A7105_ApplyPowerChange(u8 *applied);
/* IF filter bank calibration: 1 when it finished in time without the
 * failure flag. `settle_read` reads A7105_02_CALC once before the wait, as
 * some protocols' set-ups do. */
int A7105_CalibrateIF(int settle_read);
/* VCO band calibration on radio channel `channel`: 1 when it finished in time
 * and, if `check_flag`, without the failure flag. */
int A7105_CalibrateVCO(u8 channel, int check_flag);
