/* The RF test: a fixed 16-byte packet, its first byte counting, sent on one
 * chosen radio chip at a chosen radio channel, power and rate, for
 * measurements with a spectrum analyser. Needs no module of its own: it uses
 * whichever fitted chip the "Radio" option names. */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/a7105_family.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/cyrf6936.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"
#include "target.h"
#include "tx.h"

// Runs from a single timer callback that writes one packet per call and returns the delay until
// the next. The command function routes init, bind and option changes to the same set-up: stop the
// timer, validate the options, reset the fitted chips, prepare the chosen one, then arm the
// callback. Set-up and callback share the chosen module number and the packet buffer, so the timer
// must be stopped before either changes. Rate and power are read from the model while running; the
// chip choice takes effect only through a new set-up.
#define PACKET_SIZE 16
#define TESTRF_CHANNELS 12
#define TESTRF_DEFAULT_CHANNELS 6
#define FIRST_DELAY 20000
#define CHIPS 4 /* the modules 0-3 the "Radio" option names */
#define A7105_CALIBRATION_ID 0x5475C52Au

// Indexes into Model.proto_opts; their order must match the order of the groups in testrf_opts.
enum { OPT_RADIO = 0, OPT_POWER, OPT_CHANNEL, OPT_RATE };

// Each group is a name, its values and a NULL, and one more NULL ends the list. The order of the
// "Radio" names matters, because the stored index is used directly as the module number: "CC2500"
// is the third value, so it gives 2.
static const char *const testrf_opts[] = {
    "Radio",      "CYRF6936", "A7105", "CC2500", "NRF24L01", NULL, /* OPT_RADIO: the module's number */
    "Tx Power",   "0",        "7",     NULL,                       /* OPT_POWER: a TXPOWER_* */
    "RF Channel", "1",        "85",    NULL,                       /* OPT_CHANNEL */
    "Rate(ms)",   "5",        "50",    NULL,                       /* OPT_RATE */
    NULL,
};

// The order of the entries matters: CYRF_0F_XACT_CFG appears twice and has to end at 0x28. The
// transmit length 0x10 equals PACKET_SIZE and must change with it.
static const struct CYRF_RegValue cyrf_setup[] = {
    {CYRF_1D_MODE_OVERRIDE, 0x38}, {CYRF_03_TX_CFG, 0x08},         {CYRF_06_RX_CFG, 0x4A},
    {CYRF_0B_PWR_CTRL, 0x00},      {CYRF_10_FRAMING_CFG, 0xA4},    {CYRF_11_DATA32_THOLD, 0x05},
    {CYRF_12_DATA64_THOLD, 0x0E},  {CYRF_1B_TX_OFFSET_LSB, 0x55},  {CYRF_1C_TX_OFFSET_MSB, 0x05},
    {CYRF_32_AUTO_CAL_TIME, 0x3C}, {CYRF_35_AUTOCAL_OFFSET, 0x14}, {CYRF_39_ANALOG_CTRL, 0x01},
    {CYRF_1E_RX_OVERRIDE, 0x10},   {CYRF_1F_TX_OVERRIDE, 0x00},    {CYRF_01_TX_LENGTH, 0x10},
    {CYRF_0F_XACT_CFG, 0x10},      {CYRF_27_CLK_OVERRIDE, 0x02},   {CYRF_28_CLK_EN, 0x02},
    {CYRF_0F_XACT_CFG, 0x28},
};
static const u8 cyrf_sopcode[8] = {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91};

/* Registers 0x00-0x32 (A7105_SKIP: left alone). */
static const u8 a7105_image[51] = {
    0xFF, 0x42, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21, 0x05, 0x00, 0x50, 0x9E,
    0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80, 0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F, 0x13, 0xC3,
    0x00, 0xFF, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00, 0x01, 0x0F, 0xFF,
};

// The CHANNR value here is only a placeholder, since cc2500_init overwrites it with the "RF
// Channel" option.
static const struct CC2500_RegValue cc2500_setup[] = {
    {CC2500_16_MCSM2, 0x07},    {CC2500_17_MCSM1, 0x30},    {CC2500_1E_WOREVT1, 0x87},  {CC2500_1F_WOREVT0, 0x6B},
    {CC2500_20_WORCTRL, 0xF8},  {CC2500_2A_PTEST, 0x7F},    {CC2500_2B_AGCTEST, 0x3F},  {CC2500_0B_FSCTRL1, 0x09},
    {CC2500_0C_FSCTRL0, 0x00},  {CC2500_0D_FREQ2, 0x5D},    {CC2500_0E_FREQ1, 0x93},    {CC2500_0F_FREQ0, 0xB1},
    {CC2500_10_MDMCFG4, 0x2D},  {CC2500_11_MDMCFG3, 0x20},  {CC2500_12_MDMCFG2, 0x73},  {CC2500_13_MDMCFG1, 0x22},
    {CC2500_14_MDMCFG0, 0xF8},  {CC2500_0A_CHANNR, 0xCD},   {CC2500_15_DEVIATN, 0x50},  {CC2500_21_FREND1, 0xB6},
    {CC2500_22_FREND0, 0x10},   {CC2500_18_MCSM0, 0x18},    {CC2500_19_FOCCFG, 0x1D},   {CC2500_1A_BSCFG, 0x1C},
    {CC2500_1B_AGCCTRL2, 0xC7}, {CC2500_1C_AGCCTRL1, 0x00}, {CC2500_1D_AGCCTRL0, 0xB2}, {CC2500_23_FSCAL3, 0xEA},
    {CC2500_24_FSCAL2, 0x0A},   {CC2500_25_FSCAL1, 0x00},   {CC2500_26_FSCAL0, 0x11},   {CC2500_29_FSTEST, 0x59},
    {CC2500_2C_TEST2, 0x88},    {CC2500_2D_TEST1, 0x31},    {CC2500_2E_TEST0, 0x0B},    {CC2500_07_PKTCTRL1, 0x05},
    {CC2500_08_PKTCTRL0, 0x05}, {CC2500_09_ADDR, 0x43},     {CC2500_06_PKTLEN, 0xFF},   {CC2500_04_SYNC1, 0x13},
    {CC2500_05_SYNC0, 0x18},
};

// The six RX_PW widths are 0x10, equal to PACKET_SIZE. Writing 0x70 to STATUS clears its three
// interrupt flags, which are reset by writing ones.
static const struct NRF24L01_RegValue nrf24_setup[] = {
    {NRF24L01_00_CONFIG, 0x0A},     {NRF24L01_01_EN_AA, 0x3F},       {NRF24L01_02_EN_RXADDR, 0x3F},
    {NRF24L01_03_SETUP_AW, 0x03},   {NRF24L01_04_SETUP_RETR, 0x1A},  {NRF24L01_07_STATUS, 0x70},
    {NRF24L01_0C_RX_ADDR_P2, 0xC3}, {NRF24L01_0D_RX_ADDR_P3, 0xC4},  {NRF24L01_0E_RX_ADDR_P4, 0xC5},
    {NRF24L01_0F_RX_ADDR_P5, 0xC6}, {NRF24L01_11_RX_PW_P0, 0x10},    {NRF24L01_12_RX_PW_P1, 0x10},
    {NRF24L01_13_RX_PW_P2, 0x10},   {NRF24L01_14_RX_PW_P3, 0x10},    {NRF24L01_15_RX_PW_P4, 0x10},
    {NRF24L01_16_RX_PW_P5, 0x10},   {NRF24L01_17_FIFO_STATUS, 0x00}, {NRF24L01_1C_DYNPD, 0x3F},
};
static const struct NRF24L01_RegValue nrf24_features[] = {
    {NRF24L01_1C_DYNPD, 0x3F},
    {NRF24L01_1D_FEATURE, 0x07},
};

static u8 packet[PACKET_SIZE];
static u8 radio;

static int fitted(int module) { return Transmitter.module_enable[module].port != 0; }

// Narrows the stored option to 8 bits, which is enough because the largest value in testrf_opts is
// 85.
static u8 option(int opt) { return (u8)Model.proto_opts[opt]; }

static void reset_fitted_chips(void)
{
    for (int m = 0; m < CHIPS; m++) {
        if (!fitted(m))
            continue;
        /* behind the multi-module switch each chip has its own select line */
        PROTOCOL_SetSwitch(m);
        // The default case stands for module 3, the NRF24L01, here and in the other switches on
        // the module number.
        switch (m) {
        case CYRF6936: CYRF_Reset(); break;
        case A7105: A7105_Reset(); break;
        case CC2500: CC2500_Reset(); break;
        default: NRF24L01_Reset(); break;
        }
    }
}

// Sets no power: the first run of testrf_cb does that, because the packet counter starts at 0. The
// same holds for a7105_init.
static void cyrf_init(void)
{
    CYRF_WriteRegisterTable(cyrf_setup, NUM_ELEMS(cyrf_setup));
    CYRF_ConfigRFChannel(option(OPT_CHANNEL));
    CYRF_ConfigCRCSeed(0);
    CYRF_ConfigSOPCode(cyrf_sopcode);
    CYRF_SetTxRxMode(TX_EN);
}

/* Calibrations that do not finish are left as they are: a test transmission
 * goes out regardless. */
static void a7105_init(void)
{
    A7105_WriteID(A7105_CALIBRATION_ID);
    A7105_WriteRegImage(a7105_image, NUM_ELEMS(a7105_image));
    A7105_Strobe(A7105_STANDBY);
    A7105_CalibrateIF(1);
    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_26_VCO_SBCAL_II, 0x3B);
    // The second calibration, at 0xA0, runs only if the one at 0x00 returned nonzero.
    if (A7105_CalibrateVCO(0x00, 1))
        A7105_CalibrateVCO(0xA0, 1);
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x08);
    A7105_SetTxRxMode(TX_EN);
    A7105_Strobe(A7105_STANDBY);
}

static void cc2500_init(void)
{
    CC2500_WriteRegisterTable(cc2500_setup, NUM_ELEMS(cc2500_setup));
    CC2500_WriteReg(CC2500_0A_CHANNR, option(OPT_CHANNEL));
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(option(OPT_POWER));
    CC2500_Strobe(CC2500_SFTX);
    CC2500_Strobe(CC2500_SFRX);
    CC2500_Strobe(CC2500_SXOFF);
    CC2500_Strobe(CC2500_SIDLE);
}

static void nrf24_init(void)
{
    NRF24L01_Initialize();
    NRF24L01_WriteRegisterTable(nrf24_setup, NUM_ELEMS(nrf24_setup));
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    // DYNPD was already in nrf24_setup but is written again here, because on a plain nRF24L01 it
    // and FEATURE accept writes only after the activate command.
    NRF24L01_WriteRegisterTable(nrf24_features, NUM_ELEMS(nrf24_features));
    NRF24_SwitchBanks(NRF24_BK2421_Bank1, NRF24_BK2421_BANK1_COUNT);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, option(OPT_CHANNEL));
    NRF24L01_SetPower(option(OPT_POWER));
    NRF24L01_SetTxRxMode(TX_EN);
}

static void set_power(u8 power)
{
    switch (radio) {
    case CYRF6936: CYRF_SetPower(power); break;
    case A7105: A7105_SetPower(power); break;
    case CC2500: CC2500_SetPower(power); break;
    default: NRF24L01_SetPower(power); break;
    }
}

static u16 testrf_cb(void)
{
    /* the power again with the first and every 256th packet */
    if (packet[0]++ == 0)
        set_power(option(OPT_POWER));
    switch (radio) {
    case CYRF6936: CYRF_WriteDataPacketLen(packet, PACKET_SIZE); break;
    // The A7105 gets its channel with each packet, which is why a7105_init sets none; the other
    // chips are tuned once during set-up.
    case A7105: A7105_WriteData(packet, PACKET_SIZE, option(OPT_CHANNEL)); break;
    case CC2500: CC2500_WriteData(packet, PACKET_SIZE); break;
    default:
        // Auto-acknowledge is on, so with no receiver answering a packet ends with the retry-limit
        // flag set and its payload still queued. Writing 0x30 clears that flag and the sent flag,
        // and the flush drops the old payload; otherwise the chip would send nothing further.
        NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x30);
        NRF24L01_FlushTx();
        NRF24L01_WritePayload(packet, PACKET_SIZE);
        break;
    }
    // Milliseconds to microseconds: 5 gives 5000 and 50 gives 50000. The result must fit 16 bits,
    // so the option's upper limit cannot go beyond 65.
    return (u16)(option(OPT_RATE) * 1000);
}

static void initialize(void)
{
    CLOCK_StopTimer();
    PROTO_CheckOptions(testrf_opts);
    reset_fitted_chips();
    radio = option(OPT_RADIO);
    // Without the chosen chip the timer stays stopped and nothing is sent.
    if (!fitted(radio))
        return;
    tfp_printf("TestRF: Proto: %d\n", radio);
    // Needed again because the reset loop leaves the switch on the last fitted chip, for example
    // on 3 when module 0 is chosen and all four are fitted.
    PROTOCOL_SetSwitch(radio);
    // Restarts the count, so that the first callback sets the power.
    memset(packet, 0, sizeof(packet));
    switch (radio) {
    case CYRF6936: cyrf_init(); break;
    case A7105: a7105_init(); break;
    case CC2500: cc2500_init(); break;
    default: nrf24_init(); break;
    }
    CLOCK_StartTimer(FIRST_DELAY, testrf_cb);
}

uintptr_t TESTRF_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
    case PROTOCMD_SETOPTIONS: initialize(); return 0;
    case PROTOCMD_DEINIT:
        // Stopped before the reset, so that no callback writes to a chip that has just been reset.
        CLOCK_StopTimer();
        reset_fitted_chips();
        return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN: return TESTRF_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN: return TESTRF_DEFAULT_CHANNELS;
    case PROTOCMD_GETOPTIONS: return PROTO_CheckOptions(testrf_opts);
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
