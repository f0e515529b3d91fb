/* Rules shared by the protocols on the CC2500 (FrSky X, Frsky two-way,
 * Frsky-V8, Skyartec, S-FHSS). A protocol file holds only its own set-up
 * table, ids, hop table, packets and phases; the life cycle around them is:
 *
 *   start        CLOCK_StopTimer(); CC2500_StartChip(table, own) resets the
 *                chip and writes the protocol's set-up table, with the values
 *                of this start (frequency trims, bind settings) in place of
 *                the table's own (CC2500_StartTransmitter also the shared
 *                synthesizer settings, the antenna, the power and IDLE, for
 *                a protocol without a receive path); then ids, hop list,
 *                phase, PROTOCOL_SetBindState, CLOCK_StartTimer.
 *   ids          PROTO_SerialId() (family.h): the serial-number recipe of the
 *                FrSky protocols and S-FHSS.
 *   trims        a struct CC2500_Trim: CC2500_TrimInit at the start,
 *                CC2500_TrimUpdate before each packet, so that a changed
 *                "Freq-Fine" / coarse option takes effect on the next packet
 *                without a restart.
 *   calibration  CC2500_Calibrate once per hop channel at the start (the
 *                synthesizer's FSCAL3-FSCAL1 kept per channel), CC2500_Tune
 *                before each packet: hopping without a calibration on air.
 *   power        CC2500_ApplyPowerChange(&applied) before a packet applies a
 *                changed Model.tx_power on the next packet (the FrSky
 *                protocols instead write CC2500_SetPower with every packet
 *                after switching the antenna to transmit).
 *   stop         PROTOCMD_DEINIT and PROTOCMD_RESET answer
 *                CC2500_StopAndReset().
 *
 * Ids and channel conversions that are not particular to this chip are in
 * family.h; the FrSky telemetry decoders in protocol/frsky_telemetry.h. */
#pragma once
#include "common.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/family.h"

#define CC2500_CAL_WAIT_US 900 /* after SCAL, before its results are read back */
#define CC2500_CAL_BYTES 3     /* FSCAL3, FSCAL2, FSCAL1 */

/* The board's CC2500_Reset, then `table` in order; a register that `own`
 * lists is written with own's value instead of the table's (at the table's
 * place in the order). */
void CC2500_StartChip(const struct CC2500_RegValue *table, int count, const struct CC2500_RegValue *own, int own_count);
/* The start of a protocol that only transmits: CC2500_StartChip, then the
 * synthesizer and test settings the family shares (FSCAL3-FSCAL0, FSTEST,
 * TEST2-TEST0, which `table` may leave out), the antenna to transmit, the
 * model's power (noted in `*applied` for CC2500_ApplyPowerChange) and IDLE. */
void CC2500_StartTransmitter(const struct CC2500_RegValue *table, int count, const struct CC2500_RegValue *own,
                             int own_count, u8 *applied);
/* The answer to PROTOCMD_DEINIT and PROTOCMD_RESET: stops the protocol timer,
 * then 1 when the chip answers its reset, else -1. */
uintptr_t CC2500_StopAndReset(void);
/* Sets Model.tx_power when it differs from `*applied` (which then follows). */
void CC2500_ApplyPowerChange(u8 *applied);

/* Frequency trims as a protocol last wrote them: `fine` goes to
 * CC2500_0C_FSCTRL0, `coarse` is added to the protocol's `freq0` for
 * CC2500_0F_FREQ0 (freq0 0: the protocol has no coarse trim and never writes
 * FREQ0). The options hold them in the low byte of their slot. */
struct CC2500_Trim {
    s8 fine;
    s8 coarse;
    u8 freq0;
};
void CC2500_TrimInit(struct CC2500_Trim *trim, s16 fine, s16 coarse, u8 freq0);
/* The CC2500_0F_FREQ0 value of the trim. */
u8 CC2500_TrimFreq0(const struct CC2500_Trim *trim);
/* When the options' low bytes differ from the trim: takes them and writes
 * CC2500_0C_FSCTRL0 (and CC2500_0F_FREQ0 where the protocol has a coarse
 * trim); 1 when it wrote. */
int CC2500_TrimUpdate(struct CC2500_Trim *trim, s16 fine, s16 coarse);

/* Calibrates the synthesizer on radio channel `channel`: SIDLE, CHANNR, SCAL,
 * the calibration wait, then FSCAL3-FSCAL1 read back into `cal`. */
void CC2500_Calibrate(u8 channel, u8 cal[CC2500_CAL_BYTES]);
/* Tunes to a calibrated channel: SIDLE, `cal` into FSCAL3-FSCAL1, CHANNR. */
void CC2500_Tune(u8 channel, const u8 cal[CC2500_CAL_BYTES]);
