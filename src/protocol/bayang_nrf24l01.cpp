/* The Bayang protocol of small quadcopters on the nRF24L01 through the XN297
 * emulation: binds on every start, then 15-byte packets of four 10-bit sticks
 * and six switch flags, hopping over four channels from the transmitter id.
 * With telemetry on it listens between packets for the quad's report
 * (battery voltages, signal value, low-battery flag). */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"
#include "protocol/spi/xn297.h"
#include "telemetry.h"

#define PACKET_SIZE 15
#define RF_NUM_CHANNELS 4
#define ADDR_LEN 5
#define BIND_COUNT 10 /* callbacks of the bind phase */
#define BIND_STATE_MS 4
#define FIRST_DELAY 500      /* us from the start to the first callback */
#define CALLBACK_DELAY 450   /* us between callbacks, in every phase */
#define BIND_EVERY 4         /* callbacks per bind packet */
#define DATA_EVERY 2         /* callbacks per data packet, telemetry off */
#define TELEM_EVERY 5        /* callbacks per data packet with telemetry: one send, four listens */
#define REPORT_INTERVAL 1000 /* the report count closes when the callbacks pass this: every 1001 */
#define BIND_CHANNEL 0
#define VOLT_PRESET 888 /* shown until the first report */

enum { BAYANG_BIND_CMD_TELEM = 0xA3, BAYANG_BIND_CMD = 0xA4, BAYANG_DATA_CMD = 0xA5, BAYANG_TELEM_CMD = 0x85 };
enum { BAYANG_START = 0, BAYANG_BINDING, BAYANG_DATA };
enum { BAYANG_OPT_TELEMETRY = 0 };

static const char *const bay_opts[] = {
    "Telemetry", "Off", "On", NULL, NULL,
};

static const u8 bind_addr[ADDR_LEN] = {0x00, 0x00, 0x00, 0x00, 0x00};

static const struct NRF24L01_RegValue bay_setup[] = {
    {NRF24L01_01_EN_AA, 0x00},     /* no auto-acknowledge */
    {NRF24L01_02_EN_RXADDR, 0x01}, /* pipe 0 only */
    {NRF24L01_11_RX_PW_P0, PACKET_SIZE},
    {NRF24L01_04_SETUP_RETR, 0x00}, /* no retransmits */
};

static struct {
    u8 packet[PACKET_SIZE];
    u8 phase;
    u16 counter;
    u8 bay_count;
    u8 rf_chan;
    u8 rf_channels[RF_NUM_CHANNELS];
    u8 rx_tx_addr[ADDR_LEN];
    u8 txid[3];
    u8 telemetry;
    u8 tx_power;
    u16 telemetry_count, last_telemetry_count, loopcount;
} bay;

static u8 checksum(void)
{
    u8 sum = 0;
    for (int i = 0; i < PACKET_SIZE - 1; i++)
        sum += bay.packet[i];
    return sum;
}

/* A stick as 10 bits: byte `at` takes the top two bits and bits 2-7 again
 * (masked to 0xFC), byte at+1 the low eight. */
static void put_stick(int at, s32 v)
{
    bay.packet[at] = (u8)((v >> 8) + ((v >> 2) & 0xFC));
    bay.packet[at + 1] = (u8)(v & 0xFF);
}

static void build_bind_packet(void)
{
    bay.packet[0] = bay.telemetry ? BAYANG_BIND_CMD_TELEM : BAYANG_BIND_CMD;
    memcpy(&bay.packet[1], bay.rx_tx_addr, ADDR_LEN);
    memcpy(&bay.packet[6], bay.rf_channels, RF_NUM_CHANNELS);
    bay.packet[10] = bay.txid[0];
    bay.packet[11] = bay.txid[1];
    bay.packet[12] = bay.txid[2];
    bay.packet[13] = 0x0A;
}

static void build_data_packet(void)
{
    bay.packet[0] = BAYANG_DATA_CMD;
    bay.packet[1] = 0xFA;
    bay.packet[2] = (u8)((NRF24_On(6) ? 0x08 : 0) | (NRF24_On(7) ? 0x20 : 0) | (NRF24_On(8) ? 0x10 : 0) |
                         (NRF24_On(9) ? 0x02 : 0) | (NRF24_On(10) ? 0x01 : 0));
    bay.packet[3] = NRF24_On(5) ? 0x80 : 0x00;
    put_stick(4, NRF24_Stick(1, 1023, 0)); /* aileron, reversed */
    put_stick(6, NRF24_Stick(2, 0, 1023)); /* elevator */
    s32 throttle = NRF24_Stick(3, 0, 1023);
    bay.packet[8] = (u8)((throttle >> 8) + 0x7C);
    bay.packet[9] = (u8)(throttle & 0xFF);
    put_stick(10, NRF24_Stick(4, 1023, 0)); /* rudder, reversed */
    bay.packet[12] = bay.txid[2];
    bay.packet[13] = 0x0A;
}

static void send_packet(int bind)
{
    if (bind)
        build_bind_packet();
    else
        build_data_packet();
    bay.packet[PACKET_SIZE - 1] = checksum();
    u8 next_chan = 0;
    if (bind) {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    } else {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, bay.rf_channels[bay.rf_chan]);
        bay.rf_chan = (bay.rf_chan + 1) % RF_NUM_CHANNELS;
        next_chan = bay.rf_channels[bay.rf_chan];
    }
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_07_IRQ_FLAGS);
    NRF24L01_FlushTx();
    XN297_WritePayload(bay.packet, PACKET_SIZE);
    NRF24L01_SetTxRxMode(TXRX_OFF);
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_Configure(0x0E); /* XN297 CRC, powered up, transmit */
    if (bay.telemetry)
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x03); /* powered up, receive */
    NRF24_ApplyPower(&bay.tx_power);
    char head[48];
    tfp_snprintf(head, sizeof(head), "next chan 0x%02x, bind %d, data %02x", next_chan, bind, bay.packet[0]);
    NRF24_Trace(head, bay.packet, 1, PACKET_SIZE);
}

static void set_value(int id, s32 value)
{
    Telemetry.value[id] = value;
    TELEMETRY_SetUpdated(id);
}

static int valid_report(void) { return bay.packet[0] == BAYANG_TELEM_CMD && bay.packet[14] == checksum(); }

static void store_report(void)
{
    const u8 *p = bay.packet;
    set_value(TELEM_DSM_FLOG_VOLT1, (p[3] & 0x07) * 256 + p[4]);
    set_value(TELEM_DSM_FLOG_VOLT2, (p[5] & 0x07) * 256 + p[6]);
    set_value(TELEM_DSM_FLOG_HOLDS, p[7] * 2);
    set_value(TELEM_DSM_FLOG_FADESL, (p[3] & 0x08) ? 100 : 0);
    bay.telemetry_count++;
}

/* Without a radio module the host makes up the quad's report once per packet
 * period, so the telemetry pages show changing values: a 1S battery between
 * 3.60 and 4.20 V, a signal value, now and then the low-battery flag. */
static void emulated_report(void)
{
    u32 r = rand32();
    s32 volt = 360 + (s32)(r % 61);
    memset(bay.packet, 0, sizeof(bay.packet));
    bay.packet[0] = BAYANG_TELEM_CMD;
    bay.packet[3] = (u8)((volt >> 8) | ((r >> 8) % 16 == 0 ? 0x08 : 0));
    bay.packet[4] = (u8)volt;
    bay.packet[5] = (u8)(volt >> 8);
    bay.packet[6] = (u8)volt;
    bay.packet[7] = (u8)(40 + (r >> 16) % 10);
    bay.packet[14] = checksum();
}

static void check_rx(void)
{
    if (NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_RX_DR)) {
        XN297_ReadPayload(bay.packet, PACKET_SIZE);
        NRF24L01_WriteReg(NRF24L01_07_STATUS, 0xFF);
        NRF24L01_FlushRx();
        if (valid_report())
            store_report();
    }
    if (PROTO_EmulatedTelemetry() && bay.bay_count == 1) {
        emulated_report();
        store_report();
    }
}

/* The interval of report counting ends: the count goes to the store, marked
 * only when fewer reports came than in the interval before. */
static void close_report_interval(void)
{
    Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] = bay.telemetry_count;
    if (bay.telemetry_count < bay.last_telemetry_count)
        TELEMETRY_SetUpdated(TELEM_DSM_FLOG_FRAMELOSS);
    bay.last_telemetry_count = bay.telemetry_count;
    bay.telemetry_count = 0;
}

static u16 bay_callback(void)
{
    switch (bay.phase) {
    case BAYANG_START:
        NRF24_BindCueStart();
        bay.phase = BAYANG_BINDING;
        break;
    case BAYANG_BINDING:
        if (bay.counter == 0) {
            XN297_SetTXAddr(bay.rx_tx_addr, ADDR_LEN);
            XN297_SetRXAddr(bay.rx_tx_addr, ADDR_LEN);
            bay.phase = BAYANG_DATA;
            NRF24_BindDone(1);
        } else {
            if (bay.bay_count == 0)
                send_packet(1);
            bay.bay_count = (bay.bay_count + 1) % BIND_EVERY;
            bay.counter--;
        }
        break;
    default:
        if (!bay.telemetry) {
            if (bay.bay_count == 0)
                send_packet(0);
            bay.bay_count = (bay.bay_count + 1) % DATA_EVERY;
            break;
        }
        if (++bay.loopcount > REPORT_INTERVAL) {
            bay.loopcount = 0;
            close_report_interval();
        }
        if (bay.bay_count == 0)
            send_packet(0);
        else
            check_rx();
        bay.bay_count = (bay.bay_count + 1) % TELEM_EVERY;
        break;
    }
    return CALLBACK_DELAY;
}

static void initialize_txid(void)
{
    u32 s = PROTO_ModelIdState();
    bay.txid[0] = (u8)(s >> 8);
    bay.txid[1] = (u8)(s >> 16);
    bay.txid[2] = (u8)(s >> 24);
    bay.rx_tx_addr[0] = (u8)s;
    PROTO_Advance(&s, 4);
    for (int i = 0; i < 4; i++)
        bay.rx_tx_addr[1 + i] = (u8)(s >> (8 * i));
    PROTO_Advance(&s, 4);
    bay.rf_channels[0] = 0;
    bay.rf_channels[1] = (u8)((s & 0x1F) + 0x10);
    bay.rf_channels[2] = (u8)(bay.rf_channels[1] + 0x20);
    bay.rf_channels[3] = (u8)(bay.rf_channels[2] + 0x20);
}

static void bay_init(void)
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_SetTXAddr(bind_addr, ADDR_LEN);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteRegisterTable(bay_setup, NUM_ELEMS(bay_setup));
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x00);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x01);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24_SwitchBanks(NRF24_BK2421_Bank1, NRF24_BK2421_BANK1_COUNT);
    NRF24L01_SetTxRxMode(TX_EN);
    /* the XN297 CRC from the first packet on, not only after it (it would
     * otherwise go out with whatever CRC setting the last protocol left) */
    XN297_Configure(0x0E);
}

static void initialize(void)
{
    NRF24_Start(&bay, sizeof(bay), &bay.tx_power);
    bay.counter = BIND_COUNT;
    bay.telemetry = Model.proto_opts[BAYANG_OPT_TELEMETRY] == 1;
    if (bay.telemetry) {
        Telemetry.value[TELEM_DSM_FLOG_VOLT1] = VOLT_PRESET;
        Telemetry.value[TELEM_DSM_FLOG_VOLT2] = VOLT_PRESET;
    }
    initialize_txid();
    bay_init();
    bay.phase = BAYANG_START;
    NRF24_Arm(BIND_STATE_MS, FIRST_DELAY, bay_callback);
}

uintptr_t Bayang_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 11;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(bay_opts);
    case PROTOCMD_TELEMETRYSTATE:
        return (uintptr_t)(Model.proto_opts[BAYANG_OPT_TELEMETRY] == 1 ? PROTO_TELEM_ON : PROTO_TELEM_OFF);
    case PROTOCMD_TELEMETRYTYPE: return TELEM_DSM;
    default: return NRF24_DefaultCmd(cmd);
    }
}
