/* Frsky two-way on the CC2500, for the eight-channel receivers: 18-byte
 * packets of eight channels on a 47-step hop sequence, one receive slot every
 * three packets for the receiver's telemetry: two analogue inputs, the link
 * quality and the byte stream of an attached sensor hub. Binding sends the hop
 * sequence in ten bind packets. */
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "protocol/frsky_telemetry.h"
#include "protocol/protocol.h"
#include "protocol/spi/cc2500_family.h"
#include "telemetry.h"

#define PACKET_SIZE 18
#define BUFFER_SIZE 40
#define MAX_RX_BYTES 39 /* larger counts (or an overflowed FIFO) are not read */
#define HOP_STEPS 47
#define COUNTER_WRAP 188 /* four passes through the hop sequence */
#define SEQ_WRAP 32
#define SEQ_START 8
#define FIRST_DELAY 100
#define CH_CENTER 2250
#define CH_SCALE 600 /* swing of a channel at full throw */
#define FREQ0 0x27   /* CC2500_0F_FREQ0 without the coarse trim */
#define FSCAL3_HOP 0x89

enum { BIND_FIRST = 0, BIND_LAST = 9, DATA_START = 10, DATA_TELEM = 11, DATA_2, DATA_3, DATA_RX_TUNE, DATA_RX };
enum { PROTOOPTS_TELEM = 0, PROTOOPTS_FREQFINE, PROTOOPTS_FREQCOURSE, PROTOOPTS_AD2GAIN };
enum { TELEM_ON = 0, TELEM_OFF };
enum { TS_IDLE = 0, TS_DATA_ID, TS_DATA_LOW, TS_DATA_HIGH, TS_DATA_END };
#define HUB_FRAME 0x5E  /* starts and ends a hub frame */
#define HUB_ESCAPE 0x5D /* the next byte is XORed with 0x60 */

static const char *const frsky_opts[] = {
    "Telemetry",   "On",   "Off", NULL, /* PROTOOPTS_TELEM */
    "Freq-Fine",   "-127", "127", NULL, /* PROTOOPTS_FREQFINE */
    "Freq-Course", "-127", "127", NULL, /* PROTOOPTS_FREQCOURSE */
    "AD2GAIN",     "1",    "255", NULL, /* PROTOOPTS_AD2GAIN */
    NULL,
};

/* Telemetry packets that the desktop's emulated reception plays in turn (the
 * transmitter id goes into bytes 1-2 of each copy): both analogue inputs,
 * the receiver's signal strength and, in the hub stream, barometric altitude
 * (its first reading is the ground level), two temperatures and the fuel
 * level, frames split across packets. Made up for this emulator. */
static const u8 telem_test[17][20] = {
    {0x11, 0x5A, 0xDF, 0x45, 0x00, 0x4B, 0x0A, 0x00, 0x10, 0x46,
     0x00, 0x5E, 0x04, 0x64, 0x00, 0x5E, 0x02, 0x1A, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x45, 0x31, 0x4A, 0x0A, 0x01, 0x00, 0x5E,
     0x10, 0x46, 0x00, 0x5E, 0x21, 0x0C, 0x00, 0x5E, 0x3E, 0xB4},
    {0x11, 0x5A, 0xDF, 0x45, 0x32, 0x49, 0x0A, 0x02, 0x05, 0x29,
     0x00, 0x5E, 0x04, 0x63, 0x00, 0x5E, 0x10, 0x46, 0x3C, 0xBB},
    {0x11, 0x5A, 0xDF, 0x45, 0x33, 0x48, 0x0A, 0x03, 0x00, 0x5E,
     0x21, 0x30, 0x00, 0x5E, 0x02, 0x1B, 0x00, 0x5E, 0x3A, 0xC2},
    {0x11, 0x5A, 0xDF, 0x44, 0x34, 0x47, 0x0A, 0x04, 0x10, 0x47,
     0x00, 0x5E, 0x21, 0x05, 0x00, 0x5E, 0x05, 0x2C, 0x38, 0xC9},
    {0x11, 0x5A, 0xDF, 0x44, 0x30, 0x46, 0x0A, 0x05, 0x00, 0x5E,
     0x10, 0x47, 0x00, 0x5E, 0x21, 0x3C, 0x00, 0x5E, 0x36, 0xB2},
    {0x11, 0x5A, 0xDF, 0x44, 0x31, 0x4B, 0x0A, 0x06, 0x02, 0x1C,
     0x00, 0x5E, 0x04, 0x5D, 0x3D, 0x00, 0x5E, 0x10, 0x34, 0xB9},
    {0x11, 0x5A, 0xDF, 0x44, 0x32, 0x4A, 0x0A, 0x07, 0x48, 0x00,
     0x5E, 0x21, 0x1E, 0x00, 0x5E, 0x05, 0x2F, 0x00, 0x32, 0xC0},
    {0x11, 0x5A, 0xDF, 0x43, 0x33, 0x49, 0x0A, 0x08, 0x5E, 0x10,
     0x48, 0x00, 0x5E, 0x21, 0x5F, 0x00, 0x5E, 0x02, 0x40, 0xC7},
    {0x11, 0x5A, 0xDF, 0x43, 0x34, 0x48, 0x0A, 0x09, 0x1E, 0x00,
     0x5E, 0x10, 0x48, 0x00, 0x5E, 0x21, 0x28, 0x00, 0x3E, 0xB0},
    {0x11, 0x5A, 0xDF, 0x43, 0x30, 0x47, 0x0A, 0x0A, 0x5E, 0x05,
     0x2F, 0x00, 0x5E, 0x04, 0x57, 0x00, 0x5E, 0x10, 0x3C, 0xB7},
    {0x11, 0x5A, 0xDF, 0x43, 0x31, 0x46, 0x0A, 0x0B, 0x47, 0x00,
     0x5E, 0x21, 0x50, 0x00, 0x5E, 0x02, 0x1D, 0x00, 0x3A, 0xBE},
    {0x11, 0x5A, 0xDF, 0x42, 0x32, 0x4B, 0x0A, 0x0C, 0x5E, 0x10,
     0x47, 0x00, 0x5E, 0x21, 0x0A, 0x00, 0x5E, 0x05, 0x38, 0xC5},
    {0x11, 0x5A, 0xDF, 0x42, 0x33, 0x4A, 0x0A, 0x0D, 0x2C, 0x00,
     0x5E, 0x10, 0x46, 0x00, 0x5E, 0x21, 0x37, 0x00, 0x36, 0xAE},
    {0x11, 0x5A, 0xDF, 0x42, 0x34, 0x49, 0x0A, 0x0E, 0x5E, 0x02,
     0x1B, 0x00, 0x5E, 0x04, 0x51, 0x00, 0x5E, 0x10, 0x34, 0xB5},
    {0x11, 0x5A, 0xDF, 0x42, 0x30, 0x48, 0x0A, 0x0F, 0x46, 0x00,
     0x5E, 0x21, 0x1E, 0x00, 0x5E, 0x05, 0x2A, 0x00, 0x32, 0xBC},
    {0x11, 0x5A, 0xDF, 0x41, 0x31, 0x47, 0x0A, 0x10, 0x5E, 0x10,
     0x46, 0x00, 0x5E, 0x21, 0x14, 0x00, 0x5E, 0x02, 0x40, 0xC3},
};

static struct {
    u8 packet[BUFFER_SIZE]; /* shared by transmit and receive */
    u32 state;
    u8 counter;
    u32 fixed_id;
    struct CC2500_Trim trim;
    u8 sequence; /* telemetry sequence number being acknowledged */
    u8 ts_state, ts_escape, data_id, lowByte, highByte;
    u8 telem_next; /* the stored packet the emulated reception plays next */
    /* Ground level, discharge and GPS parts start again with the protocol,
     * as the manager clears the store at every start: kept, they showed the
     * last model's altitude zero and mAh and counted the stopped time. */
    struct FrskyHub hub;
} f2;

/* Hop channel of index i: i * 30 mod 235, 1 higher for 3, 23 and 47; 0 from
 * 48 on (the end of the last bind packet). */
static u8 get_chan_num(int i)
{
    if (i >= 48)
        return 0;
    u8 chan = (u8)(i * 30 % 235);
    if (i == 3 || i == 23 || i == 47)
        chan++;
    return chan;
}

static u16 channel_value(int ch)
{
    if (ch >= Model.num_channels || ch >= OUTPUT_CHANNEL_COUNT)
        return CH_CENTER;
    return (u16)PROTO_ScaleCentred(Channels[ch], CH_SCALE, CH_CENTER);
}

static void build_bind_packet(void)
{
    u8 *p = f2.packet;
    p[0] = PACKET_SIZE - 1;
    p[1] = 0x03;
    p[2] = 0x01;
    p[3] = (u8)f2.fixed_id;
    p[4] = (u8)(f2.fixed_id >> 8);
    int k = (int)(f2.state % 10) * 5;
    p[5] = (u8)k;
    for (int i = 0; i < 5; i++)
        p[6 + i] = get_chan_num(k + i);
    memset(p + 11, 0, 6);
    p[17] = 0x01;
}

static void build_data_packet(void)
{
    u8 *p = f2.packet;
    p[0] = PACKET_SIZE - 1;
    p[1] = (u8)f2.fixed_id;
    p[2] = (u8)(f2.fixed_id >> 8);
    p[3] = f2.counter;
    p[4] = f2.sequence;
    p[5] = 0x01;
    for (int half = 0; half < 2; half++) {
        u8 *low = p + 6 + 6 * half, *high = p + 10 + 6 * half;
        for (int i = 0; i < 4; i++) {
            u16 v = channel_value(4 * half + i);
            low[i] = (u8)v;
            if (i % 2 == 0)
                high[i / 2] = (u8)((v >> 8) & 0x0F);
            else
                high[i / 2] |= (u8)((v >> 4) & 0xF0);
        }
    }
}

/* One byte of the hub stream: frames of data id, low and high byte, each
 * ended (and the next begun) by 0x5E. */
static void frsky_parse_telem_stream(u8 byte)
{
    if (f2.ts_state == TS_DATA_END) {
        if (byte == HUB_FRAME) {
            FRSKY_HubValue(&f2.hub, f2.data_id, (u16)(f2.highByte << 8 | f2.lowByte));
            f2.ts_state = TS_DATA_ID;
        } else {
            f2.ts_state = TS_IDLE;
        }
        return;
    }
    if (byte == HUB_FRAME) {
        f2.ts_state = TS_DATA_ID;
        f2.ts_escape = 0;
        return;
    }
    if (f2.ts_state == TS_IDLE)
        return;
    if (f2.ts_escape) {
        f2.ts_escape = 0;
        byte ^= 0x60;
    } else if (byte == HUB_ESCAPE) {
        f2.ts_escape = 1;
        return;
    }
    switch (f2.ts_state) {
    case TS_DATA_ID:
        if (byte < 0x40) {
            f2.data_id = byte;
            f2.ts_state = TS_DATA_LOW;
        } else {
            f2.ts_state = TS_IDLE;
        }
        break;
    case TS_DATA_LOW:
        f2.lowByte = byte;
        f2.ts_state = TS_DATA_HIGH;
        break;
    default:
        f2.highByte = byte;
        f2.ts_state = TS_DATA_END;
        break;
    }
}

static void hub_idle(void)
{
    f2.ts_state = TS_IDLE;
    f2.ts_escape = 0;
}

static void frsky2way_parse_telem(const u8 *pkt, int len)
{
    if (len != pkt[0] + 3 || pkt[0] <= 4 || !(pkt[len - 1] & 0x80) || pkt[1] != (u8)f2.fixed_id ||
        pkt[2] != (u8)(f2.fixed_id >> 8))
        return;
    FRSKY_SetValue(TELEM_FRSKY_VOLT1, pkt[3] * 52 / 10);
    FRSKY_SetValue(TELEM_FRSKY_VOLT2, pkt[4] * 132 * (u8)Model.proto_opts[PROTOOPTS_AD2GAIN] / 1000);
    FRSKY_SetValue(TELEM_FRSKY_RSSI, pkt[5]);
    FRSKY_SetValue(TELEM_FRSKY_LQI, pkt[len - 1] & 0x7F);
    FRSKY_SetValue(TELEM_FRSKY_LRSSI, (s8)pkt[len - 2] / 2 - 70);
    int hub_bytes = pkt[6];
    if (pkt[0] <= 6 || hub_bytes == 0 || hub_bytes > pkt[0] - 7)
        return;
    f2.sequence = (u8)((f2.sequence + 1) % SEQ_WRAP);
    if (pkt[7] != f2.sequence) {
        /* a packet was missed: drop the frame under way */
        hub_idle();
        f2.sequence = pkt[7];
    }
    for (int i = 0; i < hub_bytes; i++)
        frsky_parse_telem_stream(pkt[8 + i]);
}

/* Without a radio module the desktop plays the stored packets. */
static void emulated_reception(void)
{
    u8 len = (u8)(telem_test[f2.telem_next][0] + 3);
    memcpy(f2.packet, telem_test[f2.telem_next], len);
    f2.telem_next = (u8)((f2.telem_next + 1) % NUM_ELEMS(telem_test));
    f2.packet[1] = (u8)f2.fixed_id;
    f2.packet[2] = (u8)(f2.fixed_id >> 8);
    frsky2way_parse_telem(f2.packet, len);
}

static void receive_telemetry(void)
{
    u8 count = CC2500_ReadReg(CC2500_3B_RXBYTES);
    if (count >= 1 && count <= MAX_RX_BYTES) {
        CC2500_ReadData(f2.packet, count);
        frsky2way_parse_telem(f2.packet, count);
    }
    if (PROTO_EmulatedTelemetry())
        emulated_reception();
}

static void tune_hop(void)
{
    CC2500_WriteReg(CC2500_0A_CHANNR, get_chan_num(f2.counter % HOP_STEPS));
    CC2500_WriteReg(CC2500_23_FSCAL3, FSCAL3_HOP);
}

static void send_data_packet(void)
{
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_TrimUpdate(&f2.trim, Model.proto_opts[PROTOOPTS_FREQFINE], Model.proto_opts[PROTOOPTS_FREQCOURSE]);
    tune_hop();
    CC2500_Strobe(CC2500_SFRX);
    build_data_packet();
    CC2500_WriteData(f2.packet, PACKET_SIZE);
}

static const struct CC2500_RegValue frsky2way_setup[] = {
    {CC2500_17_MCSM1, 0x0C},    {CC2500_18_MCSM0, 0x18},    {CC2500_06_PKTLEN, 0x19},  {CC2500_07_PKTCTRL1, 0x04},
    {CC2500_08_PKTCTRL0, 0x05}, {CC2500_3E_PATABLE, 0xFF},  {CC2500_0B_FSCTRL1, 0x08}, {CC2500_0C_FSCTRL0, 0x00},
    {CC2500_0D_FREQ2, 0x5C},    {CC2500_0E_FREQ1, 0x76},    {CC2500_0F_FREQ0, FREQ0},  {CC2500_10_MDMCFG4, 0xAA},
    {CC2500_11_MDMCFG3, 0x39},  {CC2500_12_MDMCFG2, 0x11},  {CC2500_13_MDMCFG1, 0x23}, {CC2500_14_MDMCFG0, 0x7A},
    {CC2500_15_DEVIATN, 0x42},  {CC2500_19_FOCCFG, 0x16},   {CC2500_1A_BSCFG, 0x6C},   {CC2500_1B_AGCCTRL2, 0x03},
    {CC2500_1C_AGCCTRL1, 0x40}, {CC2500_1D_AGCCTRL0, 0x91}, {CC2500_21_FREND1, 0x56},  {CC2500_22_FREND0, 0x10},
    {CC2500_23_FSCAL3, 0xA9},   {CC2500_24_FSCAL2, 0x0A},   {CC2500_25_FSCAL1, 0x00},  {CC2500_26_FSCAL0, 0x11},
    {CC2500_29_FSTEST, 0x59},   {CC2500_2C_TEST2, 0x88},    {CC2500_2D_TEST1, 0x31},   {CC2500_2E_TEST0, 0x0B},
    {CC2500_03_FIFOTHR, 0x07},  {CC2500_09_ADDR, 0x00},
};

static void frsky2way_init(int bind)
{
    const struct CC2500_RegValue own[] = {
        {CC2500_0C_FSCTRL0, (u8)f2.trim.fine},
        {CC2500_0F_FREQ0, CC2500_TrimFreq0(&f2.trim)},
        {CC2500_1B_AGCCTRL2, (u8)(bind ? 0x43 : 0x03)},
    };
    CC2500_StartChip(frsky2way_setup, NUM_ELEMS(frsky2way_setup), own, NUM_ELEMS(own));
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.tx_power);
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_09_ADDR, bind ? 0x03 : (u8)f2.fixed_id);
    CC2500_WriteReg(CC2500_07_PKTCTRL1, 0x04);
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_0A_CHANNR, 0x00);
    CC2500_WriteReg(CC2500_23_FSCAL3, FSCAL3_HOP);
    CC2500_Strobe(CC2500_SFRX);
}

static u16 frsky2way_cb(void)
{
    if (f2.state < DATA_START) {
        build_bind_packet();
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(CC2500_0A_CHANNR, 0x00);
        CC2500_WriteData(f2.packet, PACKET_SIZE);
        f2.state++;
        return 90;
    }
    if (f2.state != DATA_RX)
        f2.counter = (u8)((f2.counter + 1) % COUNTER_WRAP);
    switch (f2.state) {
    case DATA_START:
        PROTOCOL_SetBindState(0);
        frsky2way_init(0);
        f2.counter = 0;
        send_data_packet();
        f2.state = DATA_3;
        return 90;
    case DATA_TELEM:
        receive_telemetry();
        CC2500_SetTxRxMode(TX_EN);
        CC2500_SetPower(Model.tx_power);
        send_data_packet();
        f2.state = DATA_2;
        return 90;
    case DATA_2:
        send_data_packet();
        f2.state = DATA_3;
        return 90;
    case DATA_3:
        send_data_packet();
        f2.state = DATA_RX_TUNE;
        return 75;
    case DATA_RX_TUNE:
        CC2500_SetTxRxMode(RX_EN);
        CC2500_Strobe(CC2500_SIDLE);
        tune_hop();
        f2.state = DATA_RX;
        return 13;
    default: /* DATA_RX */
        CC2500_Strobe(CC2500_SRX);
        f2.state = DATA_TELEM;
        return 92;
    }
}

static void initialize(int bind)
{
    CLOCK_StopTimer();
    CC2500_TrimInit(&f2.trim, Model.proto_opts[PROTOOPTS_FREQFINE], Model.proto_opts[PROTOOPTS_FREQCOURSE], FREQ0);
    f2.fixed_id = PROTO_SerialId();
    hub_idle();
    f2.sequence = SEQ_START;
    f2.telem_next = 0;
    memset(&f2.hub, 0, sizeof(f2.hub));
    f2.counter = 0;
    frsky2way_init(bind);
    if (bind) {
        PROTOCOL_SetBindState(0xFFFFFFFF);
        f2.state = BIND_FIRST;
    } else {
        f2.state = DATA_START;
    }
    CLOCK_StartTimer(FIRST_DELAY, frsky2way_cb);
}

uintptr_t FRSKY2WAY_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET: return CC2500_StopAndReset();
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 8;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)frsky_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return (uintptr_t)(Model.proto_opts[PROTOOPTS_TELEM] == TELEM_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF);
    default: return 0;
    }
}
