/* Driver of the Texas Instruments CC2500 2.4 GHz transceiver on the
 * radio-module bus: register and burst access, command strobes, the 64-byte
 * transmit and receive FIFOs, the antenna switch on the chip's GDO0 and GDO2
 * pins, and the output power. Keeps no state of its own: every protocol
 * writes its own set-up (cc2500_family.h has the rules the protocols on this
 * chip share).
 *
 * Bus format (datasheet): a header byte of R/W (bit 7), burst (bit 6) and a
 * six-bit address, then the data bytes; every byte clocked out of the header
 * position answers with the chip status byte. */
#pragma once
#include "common.h"
#include "protocol/spi/txrx.h"

enum CC2500_Register {
    CC2500_00_IOCFG2 = 0x00,   /* GDO2 output pin configuration */
    CC2500_01_IOCFG1 = 0x01,   /* GDO1 output pin configuration */
    CC2500_02_IOCFG0 = 0x02,   /* GDO0 output pin configuration */
    CC2500_03_FIFOTHR = 0x03,  /* RX FIFO and TX FIFO thresholds */
    CC2500_04_SYNC1 = 0x04,    /* sync word, high byte */
    CC2500_05_SYNC0 = 0x05,    /* sync word, low byte */
    CC2500_06_PKTLEN = 0x06,   /* packet length */
    CC2500_07_PKTCTRL1 = 0x07, /* packet automation control */
    CC2500_08_PKTCTRL0 = 0x08, /* packet automation control */
    CC2500_09_ADDR = 0x09,     /* device address */
    CC2500_0A_CHANNR = 0x0A,   /* channel number */
    CC2500_0B_FSCTRL1 = 0x0B,  /* frequency synthesizer control */
    CC2500_0C_FSCTRL0 = 0x0C,  /* frequency synthesizer control (offset) */
    CC2500_0D_FREQ2 = 0x0D,    /* frequency control word, high byte */
    CC2500_0E_FREQ1 = 0x0E,    /* frequency control word, middle byte */
    CC2500_0F_FREQ0 = 0x0F,    /* frequency control word, low byte */
    CC2500_10_MDMCFG4 = 0x10,  /* modem configuration */
    CC2500_11_MDMCFG3 = 0x11,
    CC2500_12_MDMCFG2 = 0x12,
    CC2500_13_MDMCFG1 = 0x13,
    CC2500_14_MDMCFG0 = 0x14,
    CC2500_15_DEVIATN = 0x15, /* modem deviation setting */
    CC2500_16_MCSM2 = 0x16,   /* main radio control state machine configuration */
    CC2500_17_MCSM1 = 0x17,
    CC2500_18_MCSM0 = 0x18,
    CC2500_19_FOCCFG = 0x19,   /* frequency offset compensation */
    CC2500_1A_BSCFG = 0x1A,    /* bit synchronisation */
    CC2500_1B_AGCCTRL2 = 0x1B, /* AGC control */
    CC2500_1C_AGCCTRL1 = 0x1C,
    CC2500_1D_AGCCTRL0 = 0x1D,
    CC2500_1E_WOREVT1 = 0x1E, /* event 0 timeout, high byte */
    CC2500_1F_WOREVT0 = 0x1F, /* event 0 timeout, low byte */
    CC2500_20_WORCTRL = 0x20, /* wake on radio control */
    CC2500_21_FREND1 = 0x21,  /* front end RX configuration */
    CC2500_22_FREND0 = 0x22,  /* front end TX configuration */
    CC2500_23_FSCAL3 = 0x23,  /* frequency synthesizer calibration */
    CC2500_24_FSCAL2 = 0x24,
    CC2500_25_FSCAL1 = 0x25,
    CC2500_26_FSCAL0 = 0x26,
    CC2500_27_RCCTRL1 = 0x27, /* RC oscillator configuration */
    CC2500_28_RCCTRL0 = 0x28,
    CC2500_29_FSTEST = 0x29, /* test registers */
    CC2500_2A_PTEST = 0x2A,
    CC2500_2B_AGCTEST = 0x2B,
    CC2500_2C_TEST2 = 0x2C,
    CC2500_2D_TEST1 = 0x2D,
    CC2500_2E_TEST0 = 0x2E,

    /* Status registers: 0x30-0x3B with the burst bit, which tells them from
     * the strobes at the same addresses; a single read reaches them. */
    CC2500_30_PARTNUM = 0x70,
    CC2500_31_VERSION = 0x71,
    CC2500_32_FREQEST = 0x72,
    CC2500_33_LQI = 0x73,
    CC2500_34_RSSI = 0x74,
    CC2500_35_MARCSTATE = 0x75,
    CC2500_36_WORTIME1 = 0x76,
    CC2500_37_WORTIME0 = 0x77,
    CC2500_38_PKTSTATUS = 0x78,
    CC2500_39_VCO_VC_DAC = 0x79,
    CC2500_3A_TXBYTES = 0x7A,
    CC2500_3B_RXBYTES = 0x7B,

    CC2500_3E_PATABLE = 0x3E, /* power amplifier table */
    CC2500_3F_TXFIFO = 0x3F,  /* written: the transmit FIFO */
    CC2500_3F_RXFIFO = 0x3F,  /* read: the receive FIFO */
};
#define CC2500_3F_FIFO 0x3F

/* Command strobes (datasheet names). */
enum CC2500_Command {
    CC2500_SRES = 0x30,    /* reset the chip */
    CC2500_SFSTXON = 0x31, /* enable and calibrate the frequency synthesizer */
    CC2500_SXOFF = 0x32,   /* crystal oscillator off */
    CC2500_SCAL = 0x33,    /* calibrate the frequency synthesizer and turn it off */
    CC2500_SRX = 0x34,     /* enable RX */
    CC2500_STX = 0x35,     /* enable TX */
    CC2500_SIDLE = 0x36,   /* exit RX / TX */
    CC2500_SWOR = 0x38,    /* start wake-on-radio */
    CC2500_SPWD = 0x39,    /* power down when the chip select goes high */
    CC2500_SFRX = 0x3A,    /* flush the RX FIFO */
    CC2500_SFTX = 0x3B,    /* flush the TX FIFO */
    CC2500_SWORRST = 0x3C, /* reset the real-time clock */
    CC2500_SNOP = 0x3D,    /* no operation (returns the status byte) */
};

#define CC2500_READ_SINGLE 0x80
#define CC2500_WRITE_BURST 0x40
#define CC2500_READ_BURST 0xC0
#define CC2500_FREQ1_RESET 0xC4   /* CC2500_0E_FREQ1 as read after a reset */
#define CC2500_RESET_WAIT_US 1000 /* settle time after SRES */
#define CC2500_FIFO_SIZE 64
#define CC2500_RXBYTES_MASK 0x7F /* CC2500_3B_RXBYTES: count; bit 7 is the overflow flag */
#define CC2500_GDO_LOW 0x2F      /* IOCFGx: the pin driven low */
#define CC2500_GDO_HIGH 0x6F     /* IOCFGx: the same, inverted: driven high */

/* One register write of a set-up table. */
struct CC2500_RegValue {
    u8 reg;
    u8 value;
};

void CC2500_WriteReg(u8 address, u8 data);
u8 CC2500_ReadReg(u8 address);
void CC2500_WriteRegisterMulti(u8 address, const u8 *data, u8 length);
void CC2500_ReadRegisterMulti(u8 address, u8 *data, u8 length);
/* One transaction of the strobe byte; returns the chip status byte. */
u8 CC2500_Strobe(u8 state);
/* Flushes the transmit FIFO, loads `len` bytes into it and starts the
 * transmission (SFTX, burst write, STX). */
void CC2500_WriteData(const u8 *dpbuffer, u8 len);
/* Burst-reads `len` bytes from the receive FIFO. */
void CC2500_ReadData(u8 *dpbuffer, int len);
/* The antenna switch on the two GDO pins: with the standard wiring pin A is
 * GDO0 (CC2500_02_IOCFG0) and pin B GDO2 (CC2500_00_IOCFG2);
 * Transmitter.module_config[CC2500] = 1 swaps them. Transmit drives A high
 * and B low, receive B high and A low, off both low. */
void CC2500_SetTxRxMode(enum TXRX_State mode);
/* CC2500_3E_PATABLE from Model.tx_power levels; above the highest level the
 * highest is used. */
void CC2500_SetPower(int power);
/* The PATABLE value of a power level (the highest for a level above it). */
u8 CC2500_PowerValue(int power);
/* Writes a set-up table in order, one register transaction per entry. */
void CC2500_WriteRegisterTable(const struct CC2500_RegValue *table, int count);

/* The chip's own reset and presence check: SRES, the settle wait, the antenna
 * switch off, then 1 when CC2500_0E_FREQ1 reads its reset value. A board's
 * CC2500_Reset may use it; the emulator's module stubs answer success
 * instead. */
int CC2500_ResetChip(void);
