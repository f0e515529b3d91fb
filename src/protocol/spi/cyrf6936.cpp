/* CYRF6936 register access, packet buffers and channel scan. Every register
 * transaction is framed by the module's chip select. */
#include "protocol/spi/cyrf6936.h"
#include "protocol/protocol.h"
#include "tx.h"

#define CYRF_WRITE 0x80 /* address bit of a write transaction */
#define CYRF_CHANNELS 80
#define CYRF_MIN_SCAN_CHANNEL 4

/* Module wiring behind the multi-module switch (high byte of the enable pin). */
enum CyrfVariant { CYRF_STANDARD = 0, CYRF_AWA24S = 1, CYRF_BUYCHINA = 2 };

static void WriteRegisterMulti(u8 address, const u8 *data, u8 length)
{
    PROTO_CS_LO(CYRF6936);
    PROTOSPI_xfer(CYRF_WRITE | address);
    for (int i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    PROTO_CS_HI(CYRF6936);
}

static void ReadRegisterMulti(u8 address, u8 *data, u8 length)
{
    PROTO_CS_LO(CYRF6936);
    PROTOSPI_xfer(address);
    for (int i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(0);
    PROTO_CS_HI(CYRF6936);
}

void CYRF_WriteRegister(u8 address, u8 data) { WriteRegisterMulti(address, &data, 1); }

u8 CYRF_ReadRegister(u8 address)
{
    u8 data;
    ReadRegisterMulti(address, &data, 1);
    return data;
}

void CYRF_WriteRegisterTable(const struct CYRF_RegValue *table, int count)
{
    for (int i = 0; i < count; i++)
        CYRF_WriteRegister(table[i].reg, table[i].value);
}

static const struct CYRF_RegValue reset_setup[] = {
    {CYRF_0C_XTAL_CTRL, 0xC0}, /* crystal output off, GPIO mode */
    {CYRF_0D_IO_CFG, 0x04},    /* IRQ pin push-pull */
};

int CYRF_ResetChip(void)
{
    CYRF_WriteRegister(CYRF_1D_MODE_OVERRIDE, 0x01); /* reset */
    _usleep(200);
    CYRF_WriteRegisterTable(reset_setup, NUM_ELEMS(reset_setup));
    CYRF_SetTxRxMode(TXRX_OFF);
    return CYRF_ReadRegister(CYRF_10_FRAMING_CFG) == CYRF_FRAMING_RESET;
}

static enum CyrfVariant module_variant(void)
{
    const struct mcu_pin *en = &Transmitter.module_enable[CYRF6936];
    if (en->port != 0xFFFFFFFFu)
        return CYRF_STANDARD;
    switch (en->pin >> 8) {
    case 1: return CYRF_AWA24S;
    case 2: return CYRF_BUYCHINA;
    default: return CYRF_STANDARD;
    }
}

/* The AWA24S module switches its amplifier through the multi-module switch. */
static void AWA24S_SetTxRxMode(enum TXRX_State mode)
{
    if (mode == TX_EN) {
        CYRF_WriteRegister(CYRF_0D_IO_CFG, 0x40);
        SPI_ConfigSwitch(0x8F, 0x8E);
    } else {
        CYRF_WriteRegister(CYRF_0D_IO_CFG, 0x00);
        SPI_ConfigSwitch(0x0F, 0x0E);
    }
}

/* The BUYCHINA module has the PA and LNA enable lines swapped. */
static void BUYCHINA_SetTxRxMode(enum TXRX_State mode)
{
    CYRF_WriteRegister(CYRF_0E_GPIO_CTRL, mode == TX_EN ? 0x20 : mode == RX_EN ? 0x80 : 0x00);
}

void CYRF_SetTxRxMode(enum TXRX_State mode)
{
    /* force the end state: idle, synth-TX or synth-RX */
    static const u8 xact[3] = {0x24, 0x28, 0x2C};
    CYRF_WriteRegister(CYRF_0F_XACT_CFG, xact[mode <= RX_EN ? mode : TXRX_OFF]);
    switch (module_variant()) {
    case CYRF_AWA24S: AWA24S_SetTxRxMode(mode); break;
    case CYRF_BUYCHINA: BUYCHINA_SetTxRxMode(mode); break;
    default: CYRF_WriteRegister(CYRF_0E_GPIO_CTRL, mode == TX_EN ? 0x80 : mode == RX_EN ? 0x20 : 0x00); break;
    }
}

void CYRF_ConfigRFChannel(u8 ch) { CYRF_WriteRegister(CYRF_00_CHANNEL, ch); }

void CYRF_SetPower(u8 power)
{
    u8 val = CYRF_ReadRegister(CYRF_03_TX_CFG) & (u8)~CYRF_PA_MASK;
    CYRF_WriteRegister(CYRF_03_TX_CFG, val | (power & CYRF_PA_MASK));
}

void CYRF_ConfigCRCSeed(u16 crc)
{
    CYRF_WriteRegister(CYRF_15_CRC_SEED_LSB, crc & 0xff);
    CYRF_WriteRegister(CYRF_16_CRC_SEED_MSB, crc >> 8);
}

void CYRF_ConfigSOPCode(const u8 *sopcodes) { WriteRegisterMulti(CYRF_22_SOP_CODE, sopcodes, 8); }

void CYRF_ConfigDataCode(const u8 *datacodes, u8 len) { WriteRegisterMulti(CYRF_23_DATA_CODE, datacodes, len); }

void CYRF_WritePreamble(u32 preamble)
{
    const u8 bytes[3] = {(u8)preamble, (u8)(preamble >> 8), (u8)(preamble >> 16)};
    WriteRegisterMulti(CYRF_24_PREAMBLE, bytes, 3);
}

void CYRF_WriteDataPacketLen(const u8 *dpbuffer, u8 len)
{
    CYRF_WriteRegister(CYRF_01_TX_LENGTH, len);
    CYRF_WriteRegister(CYRF_02_TX_CTRL, CYRF_TX_CLR);
    WriteRegisterMulti(CYRF_20_TX_BUFFER, dpbuffer, len);
    CYRF_WriteRegister(CYRF_02_TX_CTRL, CYRF_TX_GO);
}

void CYRF_WriteDataPacket(const u8 *dpbuffer) { CYRF_WriteDataPacketLen(dpbuffer, 16); }

void CYRF_ReadDataPacketLen(u8 *dpbuffer, u8 length) { ReadRegisterMulti(CYRF_21_RX_BUFFER, dpbuffer, length); }

void CYRF_StartReceive(void) { CYRF_WriteRegister(CYRF_05_RX_CTRL, CYRF_RX_GO); }

u8 CYRF_ReadRSSI(u32 dodummyread)
{
    if (dodummyread)
        CYRF_ReadRegister(CYRF_13_RSSI);
    u8 result = CYRF_ReadRegister(CYRF_13_RSSI);
    /* bit 7 set: the reading is still being updated, take the next one */
    if (result & 0x80)
        result = CYRF_ReadRegister(CYRF_13_RSSI);
    return result & 0x1F;
}

void CYRF_GetMfgData(u8 *data)
{
    if (Transmitter.txid) {
        MCU_SerialNumber(data, 6);
        return;
    }
    /* the id fuses are readable only while the register holds 0xFF */
    CYRF_WriteRegister(CYRF_25_MFG_ID, 0xFF);
    ReadRegisterMulti(CYRF_25_MFG_ID, data, 6);
    CYRF_WriteRegister(CYRF_25_MFG_ID, 0x00);
}

void CYRF_FindBestChannels(u8 *channels, u8 len, u8 minspace, u8 min, u8 max)
{
    u8 rssi[CYRF_CHANNELS];
    if (min < CYRF_MIN_SCAN_CHANNEL)
        min = CYRF_MIN_SCAN_CHANNEL;
    if (max > CYRF_CHANNELS)
        max = CYRF_CHANNELS;
    memset(channels, 0, len);
    CYRF_ConfigCRCSeed(0x0000);
    CYRF_SetTxRxMode(RX_EN);
    _usleep(1000); /* let the synthesizer settle in receive mode */
    for (int i = 0; i < CYRF_CHANNELS; i++) {
        CYRF_ConfigRFChannel((u8)i);
        _usleep(270);
        if (!(CYRF_ReadRegister(CYRF_05_RX_CTRL) & CYRF_RX_GO)) {
            CYRF_StartReceive();
            _usleep(10);
            CYRF_ReadRegister(CYRF_13_RSSI);
            _usleep(15);
        }
        rssi[i] = CYRF_ReadRegister(CYRF_13_RSSI) & 0x1F;
    }
    for (int k = 0; k < len; k++) {
        /* min < max <= 80 whenever the loop runs, so every index stays in range */
        channels[k] = min;
        for (int j = min; j < max; j++)
            if (rssi[j] < rssi[channels[k]])
                channels[k] = (u8)j;
        for (int j = channels[k] - minspace; j < channels[k] + minspace; j++)
            if (j >= 0 && j < CYRF_CHANNELS)
                rssi[j] = 0xFF;
    }
    CYRF_SetTxRxMode(TX_EN);
}
