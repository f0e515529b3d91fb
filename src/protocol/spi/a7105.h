/* Driver of the AMIC A7105 2.4 GHz FSK transceiver on the radio-module bus.
 * Three-wire bus (one data line for both directions), strobe commands, FIFO
 * transmit and receive, the 32-bit id (sync word), the antenna switch on the
 * chip's two GPIO pins and the output power. Keeps no state of its own: every
 * protocol writes its own set-up (a7105_family.h has the start-up rules the
 * protocols on this chip share). */
#pragma once
#include "common.h"
#include "protocol/spi/txrx.h"

enum A7105_Register {
    A7105_00_MODE = 0x00,
    A7105_01_MODE_CONTROL = 0x01,
    A7105_02_CALC = 0x02,
    A7105_03_FIFOI = 0x03,
    A7105_04_FIFOII = 0x04,
    A7105_05_FIFO_DATA = 0x05,
    A7105_06_ID_DATA = 0x06,
    A7105_07_RC_OSC_I = 0x07,
    A7105_08_RC_OSC_II = 0x08,
    A7105_09_RC_OSC_III = 0x09,
    A7105_0A_CK0_PIN = 0x0A,
    A7105_0B_GPIO1_PIN1 = 0x0B,
    A7105_0C_GPIO2_PIN_II = 0x0C,
    A7105_0D_CLOCK = 0x0D,
    A7105_0E_DATA_RATE = 0x0E,
    A7105_0F_PLL_I = 0x0F,
    A7105_10_PLL_II = 0x10,
    A7105_11_PLL_III = 0x11,
    A7105_12_PLL_IV = 0x12,
    A7105_13_PLL_V = 0x13,
    A7105_14_TX_I = 0x14,
    A7105_15_TX_II = 0x15,
    A7105_16_DELAY_I = 0x16,
    A7105_17_DELAY_II = 0x17,
    A7105_18_RX = 0x18,
    A7105_19_RX_GAIN_I = 0x19,
    A7105_1A_RX_GAIN_II = 0x1A,
    A7105_1B_RX_GAIN_III = 0x1B,
    A7105_1C_RX_GAIN_IV = 0x1C,
    A7105_1D_RSSI_THOLD = 0x1D,
    A7105_1E_ADC = 0x1E,
    A7105_1F_CODE_I = 0x1F,
    A7105_20_CODE_II = 0x20,
    A7105_21_CODE_III = 0x21,
    A7105_22_IF_CALIB_I = 0x22,
    A7105_23_IF_CALIB_II = 0x23,
    A7105_24_VCO_CURCAL = 0x24,
    A7105_25_VCO_SBCAL_I = 0x25,
    A7105_26_VCO_SBCAL_II = 0x26,
    A7105_27_BATTERY_DET = 0x27,
    A7105_28_TX_TEST = 0x28,
    A7105_29_RX_DEM_TEST_I = 0x29,
    A7105_2A_RX_DEM_TEST_II = 0x2A,
    A7105_2B_CPC = 0x2B,
    A7105_2C_XTAL_TEST = 0x2C,
    A7105_2D_PLL_TEST = 0x2D,
    A7105_2E_VCO_TEST_I = 0x2E,
    A7105_2F_VCO_TEST_II = 0x2F,
    A7105_30_IFAT = 0x30,
    A7105_31_RSCALE = 0x31,
    A7105_32_FILTER_TEST = 0x32,
};
#define A7105_REGISTER_COUNT 0x33

/* Calibration failure flags of A7105_22_IF_CALIB_I and A7105_25_VCO_SBCAL_I. */
enum A7105_MASK { A7105_MASK_FBCF = 0x10, A7105_MASK_VBCF = 0x08 };

/* Strobe commands: one byte with bit 7 set. */
enum A7105_State {
    A7105_SLEEP = 0x80,
    A7105_IDLE = 0x90,
    A7105_STANDBY = 0xA0,
    A7105_PLL = 0xB0,
    A7105_RX = 0xC0,
    A7105_TX = 0xD0,
    A7105_RST_WRPTR = 0xE0,
    A7105_RST_RDPTR = 0xF0,
};

#define A7105_READ 0x40           /* address bit of a read transaction */
#define A7105_CALC_IF 0x01        /* A7105_02_CALC: IF filter bank calibration */
#define A7105_CALC_VCO 0x02       /* A7105_02_CALC: VCO band calibration */
#define A7105_PLL_II_RESET 0x9E   /* A7105_10_PLL_II as read after a reset */
#define A7105_CALIBRATION_MS 500  /* longest wait for one calibration */
#define A7105_SKIP 0xFF           /* register-image entry that is not written */
#define A7105_MODE_TRER 0x01      /* A7105_00_MODE: a transmission or reception is under way */
#define A7105_MODE_CRC_ERROR 0x20 /* A7105_00_MODE: CRC error of the packet received */

/* One register write of a set-up table. */
struct A7105_RegValue {
    u8 reg;
    u8 value;
};

void A7105_WriteReg(u8 address, u8 data);
u8 A7105_ReadReg(u8 address);
void A7105_Strobe(enum A7105_State state);
/* Writes the packet into the FIFO (rewinding its write pointer), tunes to
 * `channel` (A7105_0F_PLL_I) and starts the transmission. */
void A7105_WriteData(const u8 *dpbuffer, u8 len, u8 channel);
/* Rewinds the FIFO's read pointer and reads `len` bytes. */
void A7105_ReadData(u8 *dpbuffer, u8 len);
/* The id (sync word), most significant byte first, in one transaction. */
void A7105_WriteID(u32 id);
/* The antenna switch: GPIO1 drives the transmit path, GPIO2 the receive path. */
void A7105_SetTxRxMode(enum TXRX_State mode);
/* Model.tx_power levels to PA current and buffer gain (A7105_28_TX_TEST). */
void A7105_SetPower(int power);
/* The A7105_28_TX_TEST value of a power level (0 for a value not listed). */
u8 A7105_PowerValue(int power);
/* Writes a set-up table in order, one register transaction per entry. */
void A7105_WriteRegisterTable(const struct A7105_RegValue *table, int count);
/* Writes registers 0 ... count - 1 from an image, skipping A7105_SKIP entries. */
void A7105_WriteRegImage(const u8 *image, int count);

/* Waits for the calibration that A7105_02_CALC started: the watchdog fed once,
 * then polls until the register reads 0, for at most A7105_CALIBRATION_MS.
 * 1 when it finished in time. */
int A7105_WaitCalibration(void);
/* Starts a calibration (A7105_CALC_IF or A7105_CALC_VCO) and waits for it. */
int A7105_Calibrate(u8 what);

/* The chip's own reset and presence check (1 when PLL_II reads its reset
 * value). A board's A7105_Reset may use it; the emulator's module stubs answer
 * success instead. */
int A7105_ResetChip(void);
