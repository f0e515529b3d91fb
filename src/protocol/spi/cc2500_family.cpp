/* Start-up, stop, power changes, frequency trims and per-channel calibration
 * of the CC2500 protocols. */
#include "protocol/spi/cc2500_family.h"
#include "clock.h"
#include "model.h"
#include "target.h"

void CC2500_StartChip(const struct CC2500_RegValue *table, int count, const struct CC2500_RegValue *own, int own_count)
{
    CC2500_Reset();
    for (int i = 0; i < count; i++) {
        u8 value = table[i].value;
        // The scan does not stop at a match, so the last of duplicate `own` entries wins. An `own`
        // register that `table` lacks is never written.
        for (int k = 0; k < own_count; k++)
            if (own[k].reg == table[i].reg)
                value = own[k].value;
        CC2500_WriteReg(table[i].reg, value);
    }
}

/* Synthesizer calibration and test settings: the same in every protocol of
 * the family that writes them (the calibration registers are overwritten
 * where a protocol calibrates per channel). */
static const struct CC2500_RegValue test_settings[] = {
    {CC2500_23_FSCAL3, 0xA9}, {CC2500_24_FSCAL2, 0x0A}, {CC2500_25_FSCAL1, 0x00}, {CC2500_26_FSCAL0, 0x11},
    {CC2500_29_FSTEST, 0x59}, {CC2500_2C_TEST2, 0x88},  {CC2500_2D_TEST1, 0x31},  {CC2500_2E_TEST0, 0x0B},
};

void CC2500_StartTransmitter(const struct CC2500_RegValue *table, int count, const struct CC2500_RegValue *own,
                             int own_count, u8 *applied)
{
    CC2500_StartChip(table, count, own, own_count);
    // Written after the table, so these values also replace any that `table` or `own` gave for the
    // same registers: an `own` entry for FSCAL3 ends as 0xA9.
    CC2500_WriteRegisterTable(test_settings, NUM_ELEMS(test_settings));
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.tx_power);
    *applied = Model.tx_power;
    CC2500_Strobe(CC2500_SIDLE);
}

uintptr_t CC2500_StopAndReset(void)
{
    // Stopped first, so that no protocol callback is started on a chip that has just been reset.
    CLOCK_StopTimer();
    return CC2500_Reset() ? 1 : (uintptr_t)-1;
}

void CC2500_ApplyPowerChange(u8 *applied)
{
    if (PROTO_PowerChanged(applied))
        CC2500_SetPower(Model.tx_power);
}

// Only records the trims and writes no register; the set-up table has to carry the same values, or
// the chip differs until an option changes.
void CC2500_TrimInit(struct CC2500_Trim *trim, s16 fine, s16 coarse, u8 freq0)
{
    trim->fine = (s8)fine;
    trim->coarse = freq0 ? (s8)coarse : 0;
    trim->freq0 = freq0;
}

// The sum wraps within the byte, with no carry into FREQ1: freq0 250 with coarse 10 gives 4.
u8 CC2500_TrimFreq0(const struct CC2500_Trim *trim) { return (u8)(trim->freq0 + trim->coarse); }

int CC2500_TrimUpdate(struct CC2500_Trim *trim, s16 fine, s16 coarse)
{
    s8 c = trim->freq0 ? (s8)coarse : 0;
    // Compared after the cut to the low byte, so 0x0105 equals a stored 5 and writes nothing.
    if ((s8)fine == trim->fine && c == trim->coarse)
        return 0;
    trim->fine = (s8)fine;
    trim->coarse = c;
    CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)trim->fine);
    if (trim->freq0)
        CC2500_WriteReg(CC2500_0F_FREQ0, CC2500_TrimFreq0(trim));
    return 1;
}

void CC2500_Calibrate(u8 channel, u8 cal[CC2500_CAL_BYTES])
{
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_0A_CHANNR, channel);
    CC2500_Strobe(CC2500_SCAL);
    _usleep(CC2500_CAL_WAIT_US);
    // The burst runs up from FSCAL3, so cal[0] is FSCAL3 and cal[2] FSCAL1, the order CC2500_Tune
    // writes back.
    CC2500_ReadRegisterMulti(CC2500_23_FSCAL3, cal, CC2500_CAL_BYTES);
}

// `cal` must come from CC2500_Calibrate on the same channel, as nothing here checks the pairing.
void CC2500_Tune(u8 channel, const u8 cal[CC2500_CAL_BYTES])
{
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteRegisterMulti(CC2500_23_FSCAL3, cal, CC2500_CAL_BYTES);
    CC2500_WriteReg(CC2500_0A_CHANNR, channel);
}
