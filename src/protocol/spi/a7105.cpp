/* A7105 register access, FIFO, id, antenna switch, power and calibration waits.
 * Every transaction is framed by the module's chip select. */
#include "protocol/spi/a7105.h"
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "target.h"

void A7105_WriteReg(u8 address, u8 data)
{
    PROTO_CS_LO(A7105);
    PROTOSPI_xfer(address);
    PROTOSPI_xfer(data);
    PROTO_CS_HI(A7105);
}

u8 A7105_ReadReg(u8 address)
{
    PROTO_CS_LO(A7105);
    PROTOSPI_xfer(A7105_READ | address);
    /* the one data line turns round for the answer */
    u8 data = PROTOSPI_read3wire();
    PROTO_CS_HI(A7105);
    return data;
}

void A7105_Strobe(enum A7105_State state)
{
    PROTO_CS_LO(A7105);
    PROTOSPI_xfer((u8)state);
    PROTO_CS_HI(A7105);
}

void A7105_WriteData(const u8 *dpbuffer, u8 len, u8 channel)
{
    PROTO_CS_LO(A7105);
    PROTOSPI_xfer(A7105_RST_WRPTR);
    PROTOSPI_xfer(A7105_05_FIFO_DATA);
    for (int i = 0; i < len; i++)
        PROTOSPI_xfer(dpbuffer[i]);
    PROTO_CS_HI(A7105);
    /* tuned before the strobe, so the packet never leaves on the old channel */
    A7105_WriteReg(A7105_0F_PLL_I, channel);
    A7105_Strobe(A7105_TX);
}

void A7105_ReadData(u8 *dpbuffer, u8 len)
{
    A7105_Strobe(A7105_RST_RDPTR);
    for (int i = 0; i < len; i++)
        dpbuffer[i] = A7105_ReadReg(A7105_05_FIFO_DATA);
}

void A7105_WriteID(u32 id)
{
    PROTO_CS_LO(A7105);
    PROTOSPI_xfer(A7105_06_ID_DATA);
    PROTOSPI_xfer((u8)(id >> 24));
    PROTOSPI_xfer((u8)(id >> 16));
    PROTOSPI_xfer((u8)(id >> 8));
    PROTOSPI_xfer((u8)id);
    PROTO_CS_HI(A7105);
}

void A7105_SetTxRxMode(enum TXRX_State mode)
{
    /* the module's transmit and receive amplifiers hang on the two GPIO pins */
    u8 gpio1 = 0x33, gpio2 = 0x33;
    if (mode == TX_EN)
        gpio2 = 0x31;
    else if (mode == RX_EN)
        gpio1 = 0x31;
    A7105_WriteReg(A7105_0B_GPIO1_PIN1, gpio1);
    A7105_WriteReg(A7105_0C_GPIO2_PIN_II, gpio2);
}

u8 A7105_PowerValue(int power)
{
    /* PA current and TX buffer gain of each Model.tx_power level */
    static const u8 pac[TXPOWER_LAST] = {0, 0, 0, 0, 1, 2, 3, 3};
    static const u8 tbg[TXPOWER_LAST] = {0, 1, 2, 4, 5, 7, 7, 7};
    if (power < 0 || power >= TXPOWER_LAST)
        power = TXPOWER_100uW;
    return (u8)(pac[power] * 8 + tbg[power]);
}

void A7105_SetPower(int power) { A7105_WriteReg(A7105_28_TX_TEST, A7105_PowerValue(power)); }

void A7105_WriteRegisterTable(const struct A7105_RegValue *table, int count)
{
    for (int i = 0; i < count; i++)
        A7105_WriteReg(table[i].reg, table[i].value);
}

void A7105_WriteRegImage(const u8 *image, int count)
{
    for (int r = 0; r < count; r++)
        if (image[r] != A7105_SKIP)
            A7105_WriteReg((u8)r, image[r]);
}

int A7105_WaitCalibration(void)
{
    u32 start = CLOCK_getms();
    CLOCK_ResetWatchdog();
    while (A7105_ReadReg(A7105_02_CALC)) {
        if (CLOCK_getms() - start > A7105_CALIBRATION_MS)
            return 0;
    }
    return 1;
}

int A7105_Calibrate(u8 what)
{
    A7105_WriteReg(A7105_02_CALC, what);
    return A7105_WaitCalibration();
}

int A7105_ResetChip(void)
{
    A7105_WriteReg(A7105_00_MODE, 0x00); /* a write to the mode register resets the chip */
    _usleep(1000);
    A7105_SetTxRxMode(TXRX_OFF);
    u8 pll = A7105_ReadReg(A7105_10_PLL_II);
    A7105_Strobe(A7105_STANDBY);
    return pll == A7105_PLL_II_RESET;
}
