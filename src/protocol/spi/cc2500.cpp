/* CC2500 register access, strobes, FIFOs, antenna switch and power. Every
 * transaction is framed by the module's chip select. */
#include "protocol/spi/cc2500.h"
#include "model.h"
#include "protocol/protocol.h"
#include "tx.h"

void CC2500_WriteReg(u8 address, u8 data)
{
    PROTO_CS_LO(CC2500);
    PROTOSPI_xfer(address);
    PROTOSPI_xfer(data);
    PROTO_CS_HI(CC2500);
}

u8 CC2500_ReadReg(u8 address)
{
    PROTO_CS_LO(CC2500);
    PROTOSPI_xfer(CC2500_READ_SINGLE | address);
    u8 data = PROTOSPI_xfer(0);
    PROTO_CS_HI(CC2500);
    return data;
}

void CC2500_WriteRegisterMulti(u8 address, const u8 *data, u8 length)
{
    PROTO_CS_LO(CC2500);
    PROTOSPI_xfer(CC2500_WRITE_BURST | address);
    for (int i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    PROTO_CS_HI(CC2500);
}

void CC2500_ReadRegisterMulti(u8 address, u8 *data, u8 length)
{
    PROTO_CS_LO(CC2500);
    PROTOSPI_xfer(CC2500_READ_BURST | address);
    for (int i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(0);
    PROTO_CS_HI(CC2500);
}

u8 CC2500_Strobe(u8 state)
{
    PROTO_CS_LO(CC2500);
    u8 status = PROTOSPI_xfer(state);
    PROTO_CS_HI(CC2500);
    return status;
}

void CC2500_WriteData(const u8 *dpbuffer, u8 len)
{
    /* a packet left over in the FIFO would go out in front of this one */
    CC2500_Strobe(CC2500_SFTX);
    CC2500_WriteRegisterMulti(CC2500_3F_TXFIFO, dpbuffer, len);
    CC2500_Strobe(CC2500_STX);
}

void CC2500_ReadData(u8 *dpbuffer, int len)
{
    if (len > CC2500_FIFO_SIZE)
        len = CC2500_FIFO_SIZE;
    if (len > 0)
        CC2500_ReadRegisterMulti(CC2500_3F_RXFIFO, dpbuffer, (u8)len);
}

void CC2500_SetTxRxMode(enum TXRX_State mode)
{
    /* the module's transmit and receive amplifiers hang on GDO0 and GDO2;
     * module_config 1 is a module wired the other way round */
    u8 pin_a = CC2500_02_IOCFG0, pin_b = CC2500_00_IOCFG2;
    if (Transmitter.module_config[CC2500] == 1) {
        pin_a = CC2500_00_IOCFG2;
        pin_b = CC2500_02_IOCFG0;
    }
    switch (mode) {
    case TX_EN:
        CC2500_WriteReg(pin_b, CC2500_GDO_LOW);
        CC2500_WriteReg(pin_a, CC2500_GDO_HIGH);
        break;
    case RX_EN:
        CC2500_WriteReg(pin_a, CC2500_GDO_LOW);
        CC2500_WriteReg(pin_b, CC2500_GDO_HIGH);
        break;
    default:
        CC2500_WriteReg(pin_a, CC2500_GDO_LOW);
        CC2500_WriteReg(pin_b, CC2500_GDO_LOW);
        break;
    }
}

u8 CC2500_PowerValue(int power)
{
    /* PATABLE settings of the Model.tx_power levels, 100 uW ... 150 mW */
    static const u8 patable[TXPOWER_LAST] = {0xC6, 0x97, 0x6E, 0x7F, 0xA9, 0xBB, 0xFE, 0xFF};
    if (power < 0)
        power = TXPOWER_100uW;
    if (power >= TXPOWER_LAST)
        power = TXPOWER_150mW;
    return patable[power];
}

void CC2500_SetPower(int power) { CC2500_WriteReg(CC2500_3E_PATABLE, CC2500_PowerValue(power)); }

void CC2500_WriteRegisterTable(const struct CC2500_RegValue *table, int count)
{
    for (int i = 0; i < count; i++)
        CC2500_WriteReg(table[i].reg, table[i].value);
}

int CC2500_ResetChip(void)
{
    CC2500_Strobe(CC2500_SRES);
    _usleep(CC2500_RESET_WAIT_US);
    CC2500_SetTxRxMode(TXRX_OFF);
    return CC2500_ReadReg(CC2500_0E_FREQ1) == CC2500_FREQ1_RESET;
}
