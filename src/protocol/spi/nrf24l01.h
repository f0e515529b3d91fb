/* Driver of the Nordic nRF24L01 2.4 GHz transceiver (and its register-compatible
 * clone, the BK2421) on the radio-module bus. Registers and commands are named
 * as the datasheet names them; every access returns the STATUS byte the chip
 * clocks out first. The XN297 emulation built on it is in xn297.h. */
#pragma once
#include "common.h"
#include "protocol/spi/txrx.h"

enum NRF24L01_Register {
    NRF24L01_00_CONFIG = 0x00,
    NRF24L01_01_EN_AA = 0x01,
    NRF24L01_02_EN_RXADDR = 0x02,
    NRF24L01_03_SETUP_AW = 0x03,
    NRF24L01_04_SETUP_RETR = 0x04,
    NRF24L01_05_RF_CH = 0x05,
    NRF24L01_06_RF_SETUP = 0x06,
    NRF24L01_07_STATUS = 0x07,
    NRF24L01_08_OBSERVE_TX = 0x08,
    NRF24L01_09_CD = 0x09,
    NRF24L01_0A_RX_ADDR_P0 = 0x0A,
    NRF24L01_0B_RX_ADDR_P1 = 0x0B,
    NRF24L01_0C_RX_ADDR_P2 = 0x0C,
    NRF24L01_0D_RX_ADDR_P3 = 0x0D,
    NRF24L01_0E_RX_ADDR_P4 = 0x0E,
    NRF24L01_0F_RX_ADDR_P5 = 0x0F,
    NRF24L01_10_TX_ADDR = 0x10,
    NRF24L01_11_RX_PW_P0 = 0x11,
    NRF24L01_12_RX_PW_P1 = 0x12,
    NRF24L01_13_RX_PW_P2 = 0x13,
    NRF24L01_14_RX_PW_P3 = 0x14,
    NRF24L01_15_RX_PW_P4 = 0x15,
    NRF24L01_16_RX_PW_P5 = 0x16,
    NRF24L01_17_FIFO_STATUS = 0x17,
    NRF24L01_1C_DYNPD = 0x1C,
    NRF24L01_1D_FEATURE = 0x1D,
};

/* Command bytes. Register access is R_REGISTER (the register number) and
 * W_REGISTER (0x20 | the register number). */
enum NRF24L01_Command {
    NRF24L01_20_W_REGISTER = 0x20,
    NRF24L01_61_RX_PAYLOAD = 0x61,
    NRF24L01_A0_TX_PAYLOAD = 0xA0,
    NRF24L01_E1_FLUSH_TX = 0xE1,
    NRF24L01_E2_FLUSH_RX = 0xE2,
    NRF24L01_E3_REUSE_TX_PL = 0xE3,
    NRF24L01_50_ACTIVATE = 0x50,
    NRF24L01_60_R_RX_PL_WID = 0x60,
    NRF24L01_B0_TX_PYLD_NOACK = 0xB0,
    NRF24L01_FF_NOP = 0xFF,
    NRF24L01_A8_W_ACK_PAYLOAD0 = 0xA8,
    NRF24L01_A8_W_ACK_PAYLOAD1 = 0xA9,
    NRF24L01_A8_W_ACK_PAYLOAD2 = 0xAA,
    NRF24L01_A8_W_ACK_PAYLOAD3 = 0xAB,
    NRF24L01_A8_W_ACK_PAYLOAD4 = 0xAC,
    NRF24L01_A8_W_ACK_PAYLOAD5 = 0xAD,
};

/* Bit numbers within the registers. */
enum {
    NRF24L01_00_PRIM_RX = 0,
    NRF24L01_00_PWR_UP = 1,
    NRF24L01_00_CRCO = 2,
    NRF24L01_00_EN_CRC = 3,
    NRF24L01_00_MASK_MAX_RT = 4,
    NRF24L01_00_MASK_TX_DS = 5,
    NRF24L01_00_MASK_RX_DR = 6,
    NRF24L01_01_ENAA_P0 = 0,
    NRF24L01_01_ENAA_P1 = 1,
    NRF24L01_02_ERX_P0 = 0,
    NRF24L01_02_ERX_P1 = 1,
    NRF24L01_07_MAX_RT = 4,
    NRF24L01_07_TX_DS = 5,
    NRF24L01_07_RX_DR = 6,
    NRF24L01_17_RX_EMPTY = 0,
    NRF24L01_17_RX_FULL = 1,
    NRF24L01_17_TX_EMPTY = 4,
    NRF24L01_17_TX_FULL = 5,
    NRF24L01_1C_DYNPD_P0 = 0,
    NRF24L01_1C_DYNPD_P1 = 1,
    NRF2401_1D_EN_DYN_ACK = 0,
    NRF2401_1D_EN_ACK_PAY = 1,
    NRF2401_1D_EN_DPL = 2,
};

/* STATUS bit 7 of the BK2421: 1 while its register bank 1 is selected (the
 * nRF24L01 always reads 0 there). */
#define NRF24L01_07_RBANK 7
/* The three interrupt flags of STATUS; writing them clears them. */
#define NRF24L01_07_IRQ_FLAGS 0x70

/* ACTIVATE codes: 0x73 unlocks the feature commands of the nRF24L01, 0x53
 * toggles the BK2421's register bank. */
#define NRF24L01_ACTIVATE_FEATURES 0x73
#define NRF24L01_ACTIVATE_BANK 0x53

enum NRF24L01_Bitrate { NRF24L01_BR_1M = 0, NRF24L01_BR_2M = 1, NRF24L01_BR_250K = 2, NRF24L01_BR_RSVD = 3 };

#define NRF24L01_MAX_PAYLOAD 32
#define NRF24L01_ADDR_MAX 5

/* One register write of a set-up table. */
struct NRF24L01_RegValue {
    u8 reg;
    u8 value;
};

u8 NRF24L01_WriteReg(u8 reg, u8 data);
u8 NRF24L01_WriteRegisterMulti(u8 reg, const u8 *data, u8 length);
/* Writes a set-up table in order, one register transaction per entry. */
void NRF24L01_WriteRegisterTable(const struct NRF24L01_RegValue *table, int count);
u8 NRF24L01_WritePayload(const u8 *data, u8 length);
/* The register's value (not the status). */
u8 NRF24L01_ReadReg(u8 reg);
u8 NRF24L01_ReadRegisterMulti(u8 reg, u8 *data, u8 length);
u8 NRF24L01_ReadPayload(u8 *data, u8 length);
u8 NRF24L01_FlushTx(void);
u8 NRF24L01_FlushRx(void);
u8 NRF24L01_GetStatus(void);
/* Width of the payload at the top of the receive FIFO (R_RX_PL_WID). */
u8 NRF24L01_GetDynamicPayloadSize(void);
u8 NRF24L01_Activate(u8 code);

/* Driver state to its start values: RF_SETUP shadow 0x0F, XN297 scrambling on.
 * Writes nothing to the chip. */
void NRF24L01_Initialize(void);
u8 NRF24L01_SetBitrate(u8 bitrate);
/* Model.tx_power (enum TxPower) onto the chip's two RF_PWR bits. */
u8 NRF24L01_SetPower(u8 power);
/* The RF_PWR value (0-3) a TxPower gives. */
u8 NRF24L01_PowerBits(u8 power);
/* The RF_SETUP shadow as last written. */
u8 NRF24L01_RFSetup(void);
void NRF24L01_SetTxRxMode(enum TXRX_State mode);
/* Flushes both FIFOs and powers the chip down. The chip has no identity to
 * check, so this always reports success (1). */
int NRF24L01_Reset(void);
