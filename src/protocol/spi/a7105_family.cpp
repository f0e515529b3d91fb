/* Start-up retries, stop, power changes and calibrations of the A7105 protocols. */
#include "protocol/spi/a7105_family.h"
#include "clock.h"
#include "model.h"
#include "target.h"

// Each try begins with a fresh reset, so registers set by a failed try do not carry over. The
// reset's own result is dropped: only `setup` ends the loop.
void A7105_StartChip(int (*setup)(void))
{
    do {
        A7105_Reset();
        CLOCK_ResetWatchdog();
    } while (!setup());
}

uintptr_t A7105_StopAndReset(void)
{
    CLOCK_StopTimer();
    return A7105_Reset() ? 1 : (uintptr_t)-1;
}

void A7105_ApplyPowerChange(u8 *applied)
{
    if (PROTO_PowerChanged(applied))
        A7105_SetPower(Model.tx_power);
}

int A7105_CalibrateIF(int settle_read)
{
    // Started by hand, not through A7105_Calibrate, because the optional read belongs between the
    // start and the wait.
    A7105_WriteReg(A7105_02_CALC, A7105_CALC_IF);
    if (settle_read)
        A7105_ReadReg(A7105_02_CALC);
    if (!A7105_WaitCalibration())
        return 0;
    return !(A7105_ReadReg(A7105_22_IF_CALIB_I) & A7105_MASK_FBCF);
}

int A7105_CalibrateVCO(u8 channel, int check_flag)
{
    // Tuned first, since the band found holds for the frequency set here.
    A7105_WriteReg(A7105_0F_PLL_I, channel);
    if (!A7105_Calibrate(A7105_CALC_VCO))
        return 0;
    u8 result = A7105_ReadReg(A7105_25_VCO_SBCAL_I);
    return !check_flag || !(result & A7105_MASK_VBCF);
}
