/* nRF24L01 register, payload and command access, bit rate, power and mode.
 * Every transaction is framed by the module's chip select. */
#include "protocol/spi/nrf24l01.h"
#include "protocol/protocol.h"
#include "protocol/spi/xn297.h"
#include "tx.h"

// Turns register, payload and command requests into SPI transactions for the radio: chip select
// goes low, one command byte and its data pass, chip select goes high. Register and payload calls
// run through write_multi and read_multi, bare commands through command. Bit rate and power share
// one register, so both setters edit the same shadow byte and write it back whole;
// NRF24L01_Initialize must load that byte before either runs. NRF24L01_SetTxRxMode works on top of
// this and also drives the chip-enable line.
#define RF_SETUP_START 0x0F /* 2 Mbit/s, full power, LNA gain on */
#define RF_DR_LOW 0x20      /* RF_SETUP: 250 kbit/s */
#define RF_DR_HIGH 0x08     /* RF_SETUP: 2 Mbit/s */
#define RF_PWR_SHIFT 1
#define RF_PWR_MASK 0x06
#define REG_MASK 0x1F
#define READ_FILL 0xFF   /* what a read clocks out */
#define SETTLE_US 130    /* PLL settling after a mode change */
#define CONFIG_TX 0x0E   /* powered up, 16-bit CRC, transmit */
#define CONFIG_RX 0x0F   /* powered up, 16-bit CRC, receive */
#define CONFIG_DOWN 0x08 /* CRC on, powered down */

// Shadow of RF_SETUP, which lets a setter change its own bits without reading the chip. After
// NRF24L01_Initialize the chip may still hold another value until the next bit rate or power
// write.
static u8 rf_setup;

static u8 command(u8 cmd)
{
    PROTO_CS_LO(NRF24L01);
    u8 status = PROTOSPI_xfer(cmd);
    PROTO_CS_HI(NRF24L01);
    return status;
}

// The status returned was clocked out while the command went in, so it shows the chip before this
// write took effect. A length of 0 sends the command byte alone.
static u8 write_multi(u8 cmd, const u8 *data, u8 length)
{
    PROTO_CS_LO(NRF24L01);
    u8 status = PROTOSPI_xfer(cmd);
    for (int i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    PROTO_CS_HI(NRF24L01);
    return status;
}

static u8 read_multi(u8 cmd, u8 *data, u8 length)
{
    PROTO_CS_LO(NRF24L01);
    u8 status = PROTOSPI_xfer(cmd);
    for (int i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(READ_FILL);
    PROTO_CS_HI(NRF24L01);
    return status;
}

// Masking to five bits keeps a register number from spilling into the command bits; register 0x07
// goes out as 0x27.
u8 NRF24L01_WriteReg(u8 reg, u8 data) { return write_multi(NRF24L01_20_W_REGISTER | (reg & REG_MASK), &data, 1); }

u8 NRF24L01_WriteRegisterMulti(u8 reg, const u8 *data, u8 length)
{
    return write_multi(NRF24L01_20_W_REGISTER | (reg & REG_MASK), data, length);
}

void NRF24L01_WriteRegisterTable(const struct NRF24L01_RegValue *table, int count)
{
    for (int i = 0; i < count; i++)
        NRF24L01_WriteReg(table[i].reg, table[i].value);
}

u8 NRF24L01_WritePayload(const u8 *data, u8 length) { return write_multi(NRF24L01_A0_TX_PAYLOAD, data, length); }

u8 NRF24L01_ReadReg(u8 reg)
{
    u8 value;
    read_multi(reg & REG_MASK, &value, 1);
    return value;
}

u8 NRF24L01_ReadRegisterMulti(u8 reg, u8 *data, u8 length) { return read_multi(reg & REG_MASK, data, length); }

u8 NRF24L01_ReadPayload(u8 *data, u8 length) { return read_multi(NRF24L01_61_RX_PAYLOAD, data, length); }

u8 NRF24L01_FlushTx(void) { return command(NRF24L01_E1_FLUSH_TX); }
u8 NRF24L01_FlushRx(void) { return command(NRF24L01_E2_FLUSH_RX); }
u8 NRF24L01_GetStatus(void) { return command(NRF24L01_FF_NOP); }

u8 NRF24L01_GetDynamicPayloadSize(void)
{
    u8 width;
    read_multi(NRF24L01_60_R_RX_PL_WID, &width, 1);
    return width;
}

u8 NRF24L01_Activate(u8 code) { return write_multi(NRF24L01_50_ACTIVATE, &code, 1); }

void NRF24L01_Initialize(void)
{
    rf_setup = RF_SETUP_START;
    XN297_SetScrambledMode(XN297_SCRAMBLED);
}

u8 NRF24L01_SetBitrate(u8 bitrate)
{
    // Both rate bits are cleared first and the power bits survive. From the start value 0x0F,
    // NRF24L01_BR_250K gives 0x27 and NRF24L01_BR_1M gives 0x07.
    rf_setup = (u8)((rf_setup & ~(RF_DR_LOW | RF_DR_HIGH)) | ((bitrate & 0x02) ? RF_DR_LOW : 0) |
                    ((bitrate & 0x01) ? RF_DR_HIGH : 0));
    return NRF24L01_WriteReg(NRF24L01_06_RF_SETUP, rf_setup);
}

u8 NRF24L01_PowerBits(u8 power)
{
    switch (power) {
    case TXPOWER_3mW:
    case TXPOWER_10mW: return 1;
    case TXPOWER_30mW: return 2;
    case TXPOWER_100mW:
    case TXPOWER_150mW: return 3;
    default: return 0;
    }
}

u8 NRF24L01_SetPower(u8 power)
{
    // With the shadow at 0x27, TXPOWER_30mW maps to 2, is shifted to 0x04, and the register
    // becomes 0x25.
    rf_setup = (u8)((rf_setup & ~RF_PWR_MASK) | (NRF24L01_PowerBits(power) << RF_PWR_SHIFT));
    return NRF24L01_WriteReg(NRF24L01_06_RF_SETUP, rf_setup);
}

u8 NRF24L01_RFSetup(void) { return rf_setup; }

/* The chip-enable line runs through the multi-module switch. */
static void ce_low(void) { PROTOCOL_SetSwitch(NRF24L01); }

static void ce_high(void)
{
    unsigned en = (unsigned)SPI_ProtoGetPinConfig(NRF24L01, ENABLED_PIN);
    unsigned csn = (unsigned)SPI_ProtoGetPinConfig(NRF24L01, CSN_PIN);
    SPI_ConfigSwitch(0x0F | en, en | (csn ^ 0x0F));
}

void NRF24L01_SetTxRxMode(enum TXRX_State mode)
{
    switch (mode) {
    case TX_EN:
        // Chip enable stays low until the new CONFIG is written and the settling time is over, so
        // the radio does not start in a half-changed mode.
        ce_low();
        NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_07_IRQ_FLAGS);
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, CONFIG_TX);
        _usleep(SETTLE_US);
        ce_high();
        break;
    case RX_EN:
        ce_low();
        /* the receive start writes the flag clear and CONFIG pair twice */
        for (int i = 0; i < 2; i++) {
            NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_07_IRQ_FLAGS);
            NRF24L01_WriteReg(NRF24L01_00_CONFIG, CONFIG_RX);
        }
        _usleep(SETTLE_US);
        ce_high();
        break;
    default:
        // TXRX_OFF and any unknown mode end here.
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, CONFIG_DOWN);
        ce_low();
        break;
    }
}

int NRF24L01_Reset(void)
{
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_GetStatus();
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    NRF24L01_SetTxRxMode(TXRX_OFF);
    return 1;
}
