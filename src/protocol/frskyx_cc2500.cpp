/* FrSky X (two-way, up to 16 channels) on the CC2500: 30-byte packets of
 * eight 12-bit channels (the banks 1-8 and 9-16 in turn) on 47 hop channels
 * with a per-transmitter skip, the failsafe positions sent now and then, and
 * after every packet a receive window for the receiver's telemetry: its link
 * values and a byte stream of S.Port sensor frames (hub-sensor values among
 * them). Binding sends the hop table in 50 bind packets. */
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "protocol/frsky_telemetry.h"
#include "protocol/protocol.h"
#include "protocol/spi/cc2500_family.h"
#include "telemetry.h"

#define PACKET_SIZE 30
#define TELEM_SIZE 17 /* a telemetry packet with the chip's two status bytes */
#define HOP_CHANNELS 47
#define BIND_SLOT 47 /* calibration entry of radio channel 0, where binding happens */
#define BIND_PACKETS 50
#define FAILSAFE_PAUSE 64 /* packets between two failsafe transfers */
#define SPORT_FRAME 8     /* physical id, primary id, data id, 32-bit value */
#define SPORT_DATA_FRAME 0x10
#define SEQ_RESTART 8 /* sequence number that asks for a stream restart */
#define FIRST_DELAY 100
#define BIND_DELAY 90
#define CH_SCALE 751 /* swing of a channel at full throw */
#define CH_CENTER 1024
#define CH_HIGH_BANK 2048 /* added to the value of a channel 9-16 */
#define UART_RATE 57600   /* the S.Port echo on the serial port */

enum {
    FRSKY_BIND = 0,
    FRSKY_BIND_DONE = FRSKY_BIND + BIND_PACKETS,
    FRSKY_DATA1,
    FRSKY_DATA2,
    FRSKY_DATA3,
    FRSKY_DATA4,
    FRSKY_DATA5, /* never entered */
};
enum { STATE_DATA_IDLE = 0, STATE_DATA_START, STATE_DATA_IN_FRAME, STATE_DATA_XOR };
enum { PROTOOPTS_FAILSAFE = 0, PROTOOPTS_AD2GAIN, PROTOOPTS_FREQFINE };
enum { FAILSAFE_HOLD = 0, FAILSAFE_NOPULSE, FAILSAFE_RX };

#define AD2GAIN_DEFAULT 100

static const char *const frskyx_opts[] = {
    "Failsafe",  "Hold", "NoPulse", "RX",     NULL, /* PROTOOPTS_FAILSAFE */
    "AD2GAIN",   "0",    "2000",    "655361", NULL, /* PROTOOPTS_AD2GAIN: step 1, long step 10 */
    "Freq-Fine", "-127", "127",     NULL,           /* PROTOOPTS_FREQFINE */
    NULL,
};

/* The hop channels (CC2500_0A_CHANNR) of entries 0-46; binding sends all 50
 * entries, five a packet. */
static const u8 hop_data[50] = {
    0x02, 0xD4, 0xBB, 0xA2, 0x89, 0x70, 0x57, 0x3E, 0x25, 0x0C, 0xDE, 0xC5, 0xAC, 0x93, 0x7A, 0x61, 0x48,
    0x2F, 0x16, 0xE8, 0xCF, 0xB6, 0x9D, 0x84, 0x6B, 0x52, 0x39, 0x20, 0x07, 0xD9, 0xC0, 0xA7, 0x8E, 0x75,
    0x5C, 0x43, 0x2A, 0x11, 0xE3, 0xCA, 0xB1, 0x98, 0x7F, 0x66, 0x4D, 0x34, 0x1B, 0x00, 0x1D, 0x03,
};

static const struct CC2500_RegValue frskyx_setup[] = {
    {CC2500_02_IOCFG0, 0x06},  {CC2500_00_IOCFG2, 0x06},   {CC2500_17_MCSM1, 0x0C},    {CC2500_18_MCSM0, 0x18},
    {CC2500_06_PKTLEN, 0x1E},  {CC2500_07_PKTCTRL1, 0x04}, {CC2500_08_PKTCTRL0, 0x01}, {CC2500_3E_PATABLE, 0xFF},
    {CC2500_0B_FSCTRL1, 0x0A}, {CC2500_0C_FSCTRL0, 0x00},  {CC2500_0D_FREQ2, 0x5C},    {CC2500_0E_FREQ1, 0x76},
    {CC2500_0F_FREQ0, 0x27},   {CC2500_10_MDMCFG4, 0x7B},  {CC2500_11_MDMCFG3, 0x61},  {CC2500_12_MDMCFG2, 0x13},
    {CC2500_13_MDMCFG1, 0x23}, {CC2500_14_MDMCFG0, 0x7A},  {CC2500_15_DEVIATN, 0x51},  {CC2500_19_FOCCFG, 0x16},
    {CC2500_1A_BSCFG, 0x6C},   {CC2500_1B_AGCCTRL2, 0x43}, {CC2500_1C_AGCCTRL1, 0x40}, {CC2500_1D_AGCCTRL0, 0x91},
    {CC2500_21_FREND1, 0x56},  {CC2500_22_FREND0, 0x10},   {CC2500_23_FSCAL3, 0xA9},   {CC2500_24_FSCAL2, 0x0A},
    {CC2500_25_FSCAL1, 0x00},  {CC2500_26_FSCAL0, 0x11},   {CC2500_29_FSTEST, 0x59},   {CC2500_2C_TEST2, 0x88},
    {CC2500_2D_TEST1, 0x31},   {CC2500_2E_TEST0, 0x0B},    {CC2500_03_FIFOTHR, 0x07},  {CC2500_09_ADDR, 0x00},
};

/* Telemetry packets that the desktop's emulated reception plays in turn, as
 * the chip would deliver them (the transmitter id goes into bytes 1-2 of each
 * copy): a stream restart, then S.Port frames of vario, altitude (its first
 * reading is the ground level), current, three cells, RPM, temperature, the
 * second analogue input and a hub value, split across the packets, with the
 * receiver's voltage and signal strength in turn. Made up for this emulator;
 * the CRC of each (bytes 13-14) is that of its bytes 3-12. */
static const u8 telem_test[19][TELEM_SIZE] = {
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x88, 0x00, 0x00, 0x00, 0x00, 0x10, 0x01, 0xD3, 0x3A, 0xAF, 0xC4, 0x28},
    {0x0E, 0x20, 0xE6, 0x02, 0xA7, 0x10, 0x06, 0x7E, 0x1A, 0x10, 0x10, 0x01, 0x2D, 0xE1, 0x10, 0xEA, 0x48},
    {0x0E, 0x20, 0xE6, 0x02, 0x2E, 0x20, 0x06, 0x00, 0x00, 0x00, 0xC1, 0x7E, 0x1A, 0x88, 0xBD, 0xC8, 0x2E},
    {0x0E, 0x20, 0xE6, 0x02, 0xA7, 0x30, 0x06, 0x10, 0x00, 0x01, 0xE8, 0x03, 0x00, 0x6C, 0xD1, 0xCA, 0x31},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x00, 0x06, 0x00, 0x13, 0x7E, 0x1A, 0x10, 0x00, 0x4B, 0xED, 0xCC, 0x34},
    {0x0E, 0x20, 0xE6, 0x02, 0xA4, 0x10, 0x06, 0x02, 0x7D, 0x5D, 0x00, 0x00, 0x00, 0x9D, 0x1E, 0xCE, 0x37},
    {0x0E, 0x20, 0xE6, 0x02, 0x2C, 0x20, 0x06, 0x80, 0x7E, 0x1A, 0x10, 0x00, 0x03, 0xFA, 0xE7, 0xD0, 0x3A},
    {0x0E, 0x20, 0xE6, 0x02, 0xA6, 0x30, 0x06, 0x30, 0x0C, 0xD8, 0x7F, 0x68, 0x7E, 0x61, 0xF9, 0xC4, 0x29},
    {0x0E, 0x20, 0xE6, 0x02, 0x2E, 0x00, 0x06, 0x1A, 0x10, 0x00, 0x03, 0x32, 0xE9, 0x61, 0x6C, 0xC6, 0x2C},
    {0x0E, 0x20, 0xE6, 0x02, 0xA8, 0x10, 0x06, 0x07, 0x00, 0xD9, 0x7E, 0x1A, 0x10, 0xD3, 0x6A, 0xC8, 0x2F},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x20, 0x06, 0x00, 0x05, 0x80, 0x0C, 0x00, 0x00, 0xA2, 0x12, 0xCA, 0x32},
    {0x0E, 0x20, 0xE6, 0x02, 0xA5, 0x30, 0x06, 0x6E, 0x7E, 0x1A, 0x10, 0x00, 0x04, 0x12, 0xCB, 0xCC, 0x35},
    {0x0E, 0x20, 0xE6, 0x02, 0x2C, 0x00, 0x06, 0x23, 0x00, 0x00, 0x00, 0xD8, 0x7E, 0xF5, 0x8F, 0xCE, 0x38},
    {0x0E, 0x20, 0xE6, 0x02, 0xA7, 0x10, 0x06, 0x1A, 0x10, 0x03, 0xF1, 0x64, 0x00, 0x96, 0xB3, 0xD0, 0x3B},
    {0x0E, 0x20, 0xE6, 0x02, 0x2E, 0x20, 0x06, 0x00, 0x00, 0xA6, 0x7E, 0x1A, 0x10, 0xE3, 0x4A, 0xC4, 0x2A},
    {0x0E, 0x20, 0xE6, 0x02, 0xA4, 0x30, 0x06, 0x05, 0x00, 0x1C, 0x00, 0x00, 0x00, 0x0B, 0x22, 0xC6, 0x2D},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x00, 0x06, 0xDE, 0x7E, 0x1A, 0x10, 0x00, 0x01, 0xE3, 0xEF, 0xC8, 0x30},
    {0x0E, 0x20, 0xE6, 0x02, 0xA6, 0x10, 0x05, 0xF0, 0x05, 0x00, 0x00, 0x09, 0x00, 0xB6, 0x52, 0xCA, 0x33},
    {0x0E, 0x20, 0xE6, 0x02, 0x2C, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x48, 0x2A, 0xCC, 0x36},
};

static struct {
    u8 packet[PACKET_SIZE];
    u8 rx[TELEM_SIZE];
    u8 state;
    u16 fixed_id;
    u8 channr;   /* hop table entry of the next packet */
    u8 chanskip; /* hop increment, 1-46 */
    u8 ctr, counter_rst;
    struct CC2500_Trim trim;
    u8 calData[HOP_CHANNELS + 1][CC2500_CAL_BYTES];
    u8 chan_offset; /* 0 or 8: the bank of eight channels the next packet carries */
    u8 FS_flag, failsafe_chan;
    u16 failsafe_count;
    u8 seq_last_sent, seq_last_rcvd;
    u8 dataState;
    u8 sportRxBuffer[SPORT_FRAME];
    u8 sportRxBufferCount;
    u8 telem_next; /* the stored packet the emulated reception plays next */
    /* Ground level, discharge and GPS parts start again with the protocol,
     * as the manager clears the store at every start: kept, they showed the
     * last model's altitude zero and mAh and counted the stopped time. */
    struct FrskyHub hub;
} fx;

/* CRC table of the reflected CCITT polynomial 0x8408, computed at compile time. */
struct CrcTable {
    u16 v[256];
};
static constexpr CrcTable make_crc_table()
{
    CrcTable t = {};
    for (int i = 0; i < 256; i++) {
        u16 c = (u16)i;
        for (int b = 0; b < 8; b++)
            c = (c & 1) ? (u16)((c >> 1) ^ 0x8408) : (u16)(c >> 1);
        t.v[i] = c;
    }
    return t;
}
static constexpr CrcTable crc_table = make_crc_table();

/* The table used most-significant byte first, from 0. */
static u16 crc(const u8 *data, int len)
{
    u16 c = 0;
    for (int i = 0; i < len; i++)
        c = (u16)((c << 8) ^ crc_table.v[((c >> 8) ^ data[i]) & 0xFF]);
    return c;
}

static void put_crc(u8 *packet)
{
    u16 c = crc(packet + 3, 25);
    packet[28] = (u8)(c >> 8);
    packet[29] = (u8)c;
}

static int model_channels(void)
{
    return Model.num_channels < OUTPUT_CHANNEL_COUNT ? Model.num_channels : OUTPUT_CHANNEL_COUNT;
}

/* The 12-bit value of channel `chan` (0-15): 1024 +- 751 at full throw, the
 * upper bank 2048 higher; with `failsafe` its failsafe position. */
static u16 scale_for_pxx(int chan, int failsafe)
{
    int high = chan >= 8;
    s32 v;
    if (chan >= model_channels()) {
        /* the upper bank repeats the lower one */
        if (!high || failsafe || chan - 8 >= model_channels())
            return high ? CH_HIGH_BANK + CH_CENTER : CH_CENTER;
        v = Channels[chan - 8];
    } else if (failsafe) {
        if (Model.limits[chan].flags & CH_FAILSAFE_EN)
            v = Model.limits[chan].failsafe * 100;
        else if (Model.proto_opts[PROTOOPTS_FAILSAFE] == FAILSAFE_HOLD)
            return high ? 4095 : 2047;
        else
            return high ? 2048 : 0;
    } else {
        v = Channels[chan];
    }
    s32 x = (s32)((s64)v * CH_SCALE / 10000 + CH_CENTER);
    if (x > 2046)
        x = 2046;
    else if (x <= 0)
        x = 1;
    return (u16)(high ? x + CH_HIGH_BANK : x);
}

static void build_bind_packet(void)
{
    u8 *p = fx.packet;
    memset(p, 0, PACKET_SIZE);
    p[0] = PACKET_SIZE - 1;
    p[1] = 0x03;
    p[2] = 0x01;
    p[3] = (u8)fx.fixed_id;
    p[4] = (u8)(fx.fixed_id >> 8);
    int idx = (fx.state % 10) * 5;
    p[5] = (u8)idx;
    memcpy(p + 6, hop_data + idx, 5);
    p[11] = 0x02;
    p[12] = 0x10;
    put_crc(p);
}

/* At the start of each data packet: now and then the failsafe positions go
 * out, one channel a packet. */
static void failsafe_cycle(void)
{
    if (fx.FS_flag == 0 && fx.failsafe_count > FAILSAFE_PAUSE && fx.chan_offset == 0 &&
        Model.proto_opts[PROTOOPTS_FAILSAFE] != FAILSAFE_RX) {
        fx.FS_flag = 0x10;
        fx.failsafe_chan = 0;
    } else if ((fx.FS_flag & 0x10) && fx.failsafe_chan < Model.num_channels - 1) {
        fx.FS_flag = (u8)(((fx.FS_flag + 2) & 0x0F) | 0x10);
        fx.failsafe_chan++;
    } else if (fx.FS_flag & 0x10) {
        fx.FS_flag = 0;
        fx.failsafe_count = 0;
    }
    fx.failsafe_count++;
}

static void build_data_packet(void)
{
    u8 *p = fx.packet;
    failsafe_cycle();
    memset(p, 0, PACKET_SIZE);
    p[0] = PACKET_SIZE - 1;
    p[1] = (u8)fx.fixed_id;
    p[2] = (u8)(fx.fixed_id >> 8);
    p[3] = 0x02;
    p[4] = (u8)(fx.ctr << 6 | fx.channr);
    p[5] = fx.counter_rst;
    p[6] = 0x10;
    p[7] = (fx.FS_flag & 0x10) ? fx.FS_flag : 0x00;
    p[8] = 0x00;
    int fs_slot = (fx.FS_flag & 0x10) ? ((fx.failsafe_chan & 7) | fx.chan_offset) : -1;
    for (int k = 0; k < 4; k++) {
        u16 v[2];
        for (int j = 0; j < 2; j++) {
            int slot = fx.chan_offset + 2 * k + j;
            v[j] = slot == fs_slot ? scale_for_pxx(fx.failsafe_chan, 1) : scale_for_pxx(slot, 0);
        }
        p[9 + 3 * k] = (u8)v[0];
        p[10 + 3 * k] = (u8)(((v[0] >> 8) & 0x0F) | ((v[1] << 4) & 0xF0));
        p[11 + 3 * k] = (u8)(v[1] >> 4);
    }
    p[21] = (u8)(fx.seq_last_sent << 4 | fx.seq_last_rcvd);
    put_crc(p);
    if (fx.seq_last_sent < SEQ_RESTART && fx.seq_last_rcvd < SEQ_RESTART)
        fx.seq_last_sent = (fx.seq_last_sent + 1) % 4;
    else if (fx.seq_last_rcvd == 0)
        fx.seq_last_sent = 1;
    fx.chan_offset ^= 8;
}

static u32 le32(const u8 *p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }

/* The frame on the serial port, as an S.Port listener expects it. */
static void echo_frame(const u8 *frame)
{
    u8 out[SPORT_FRAME + 2];
    out[0] = 0x7E;
    memcpy(out + 1, frame, SPORT_FRAME);
    u16 sum = 0;
    for (int i = 2; i < SPORT_FRAME; i++) {
        sum += frame[i];
        sum = (u16)((sum & 0xFF) + (sum >> 8));
    }
    out[SPORT_FRAME + 1] = (u8)(0xFF - sum);
    UART_Send(out, sizeof(out));
}

static void sport_cells(u32 value)
{
    int n = (value >> 4) & 0x0F, i = value & 0x0F;
    FRSKY_SetCell(i, (s32)((value >> 8) & 0xFFF) / 5);
    if (i + 1 < n)
        FRSKY_SetCell(i + 1, (s32)((value >> 20) & 0xFFF) / 5);
    FRSKY_MinCell(n);
}

static void sport_gps_coordinate(u32 value)
{
    s64 c = (s64)(value & 0x3FFFFFFF) * 6;
    if (value & 0x40000000)
        c = -c;
    if (value & 0x80000000) {
        Telemetry.gps.longitude = (s32)c;
        TELEMETRY_SetUpdated(TELEM_GPS_LONG);
    } else {
        Telemetry.gps.latitude = (s32)c;
        TELEMETRY_SetUpdated(TELEM_GPS_LAT);
    }
}

static void sport_date_time(u32 value)
{
    struct FrskyGpsParts *g = &fx.hub.gps;
    if (value & 0xFF) {
        g->year = (u8)(value >> 24);
        g->month = (u8)(value >> 16);
        g->day = (u8)(value >> 8);
    } else {
        g->hour = (u8)(value >> 24);
        g->minute = (u8)(value >> 16);
        g->second = (u8)(value >> 8);
        FRSKY_GpsTime(&fx.hub);
    }
}

static void process_sport_packet(const u8 *frame)
{
    if ((Model.num_ppmin >> 6) == 0)
        echo_frame(frame);
    if (frame[1] != SPORT_DATA_FRAME)
        return;
    u16 id = (u16)(frame[2] | frame[3] << 8);
    u32 value = le32(frame + 4);
    if (id < 0x100) {
        FRSKY_HubValue(&fx.hub, (u8)id, (u16)value);
        return;
    }
    switch (id) {
    case 0xF102: FRSKY_SetValue(TELEM_FRSKY_VOLT3, frame[4] * 132 / 100); return;
    case 0xF103:
        FRSKY_SetValue(TELEM_FRSKY_VOLT2, frame[4] * 132 * Model.proto_opts[PROTOOPTS_AD2GAIN] / 10000);
        return;
    case 0xF104: FRSKY_SetValue(TELEM_FRSKY_VOLTA, frame[4] * 132 / 100); return;
    default: break;
    }
    switch (id & 0xFFF0) {
    case 0x0100: FRSKY_Altitude(&fx.hub, (s32)value); break;
    case 0x0110: FRSKY_SetValue(TELEM_FRSKY_VARIO, (s32)value); break;
    case 0x0200: FRSKY_Current(&fx.hub, (s32)value); break;
    case 0x0210: FRSKY_SetValue(TELEM_FRSKY_VOLTA, (s32)value); break;
    case 0x0300: sport_cells(value); break;
    case 0x0400: FRSKY_SetValue(TELEM_FRSKY_TEMP1, (s32)value); break;
    case 0x0410: FRSKY_SetValue(TELEM_FRSKY_TEMP2, (s32)value); break;
    case 0x0500: FRSKY_SetValue(TELEM_FRSKY_RPM, (s32)value); break;
    case 0x0600: FRSKY_SetValue(TELEM_FRSKY_FUEL, (s32)value); break;
    case 0x0800: sport_gps_coordinate(value); break;
    case 0x0820:
        Telemetry.gps.altitude = (s32)((s64)(s32)value * 10);
        TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        break;
    case 0x0830:
        Telemetry.gps.velocity = (u32)((u64)value * 5556 / 10800);
        TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        break;
    case 0x0850: sport_date_time(value); break;
    default: break; /* 0x0840 (course) and others */
    }
}

static void sport_store(u8 byte)
{
    if (fx.sportRxBufferCount < SPORT_FRAME)
        fx.sportRxBuffer[fx.sportRxBufferCount++] = byte;
    if (fx.sportRxBufferCount == SPORT_FRAME) {
        process_sport_packet(fx.sportRxBuffer);
        fx.sportRxBufferCount = 0;
        fx.dataState = STATE_DATA_IDLE;
    }
}

/* One byte of the S.Port stream: frames start with 0x7E, 0x7D escapes the
 * next byte (XOR 0x20). */
static void sport_byte(u8 byte)
{
    switch (fx.dataState) {
    case STATE_DATA_START:
        if (byte == 0x7E) {
            fx.dataState = STATE_DATA_IN_FRAME;
            fx.sportRxBufferCount = 0;
        } else {
            fx.dataState = STATE_DATA_IN_FRAME;
            sport_store(byte);
        }
        break;
    case STATE_DATA_IN_FRAME:
        if (byte == 0x7D) {
            fx.dataState = STATE_DATA_XOR;
        } else if (byte == 0x7E) {
            fx.dataState = STATE_DATA_START;
            fx.sportRxBufferCount = 0;
        } else {
            sport_store(byte);
        }
        break;
    case STATE_DATA_XOR:
        fx.dataState = STATE_DATA_IN_FRAME;
        sport_store(byte ^ 0x20);
        break;
    default:
        if (byte == 0x7E) {
            fx.dataState = STATE_DATA_START;
            fx.sportRxBufferCount = 0;
        }
        break;
    }
}

static void check_telemetry(const u8 *pkt, int len)
{
    if (len != TELEM_SIZE || pkt[0] != TELEM_SIZE - 3 || pkt[1] != (u8)fx.fixed_id || pkt[2] != (u8)(fx.fixed_id >> 8))
        return;
    u16 c = crc(pkt + 3, 10);
    if (pkt[13] != (u8)(c >> 8) || pkt[14] != (u8)c)
        return;
    if (pkt[4] & 0x80)
        FRSKY_SetValue(TELEM_FRSKY_RSSI, pkt[4] & 0x7F);
    else
        FRSKY_SetValue(TELEM_FRSKY_VOLT1, pkt[4] * 10);
    FRSKY_SetValue(TELEM_FRSKY_LQI, pkt[16] & 0x7F);
    FRSKY_SetValue(TELEM_FRSKY_LRSSI, (s8)pkt[15] / 2 - 70);
    int n = pkt[5] >> 4;
    if (n == SEQ_RESTART) {
        fx.seq_last_sent = SEQ_RESTART;
        fx.seq_last_rcvd = 0;
        fx.dataState = STATE_DATA_IDLE;
    } else if ((n & 3) == (fx.seq_last_rcvd + 1) % 4) {
        fx.seq_last_rcvd = (u8)(n & 3);
    } else {
        fx.dataState = STATE_DATA_IDLE; /* a packet was missed: drop the frame under way */
    }
    if (pkt[6] <= 6)
        for (int i = 0; i < pkt[6]; i++)
            sport_byte(pkt[7 + i]);
}

/* Without a radio module the desktop plays the stored packets. */
static void emulated_reception(void)
{
    memcpy(fx.rx, telem_test[fx.telem_next], TELEM_SIZE);
    fx.telem_next = (u8)((fx.telem_next + 1) % NUM_ELEMS(telem_test));
    fx.rx[1] = (u8)fx.fixed_id;
    fx.rx[2] = (u8)(fx.fixed_id >> 8);
    check_telemetry(fx.rx, TELEM_SIZE);
}

static void receive_telemetry(void)
{
    u8 count = CC2500_ReadReg(CC2500_3B_RXBYTES) & CC2500_RXBYTES_MASK;
    if (count == TELEM_SIZE) {
        CC2500_ReadData(fx.rx, TELEM_SIZE);
        check_telemetry(fx.rx, TELEM_SIZE);
    }
    if (PROTO_EmulatedTelemetry())
        emulated_reception();
}

/* Tunes to hop entry `ch` (BIND_SLOT: radio channel 0) with its calibration. */
static void set_start(int ch) { CC2500_Tune(ch == BIND_SLOT ? 0 : hop_data[ch], fx.calData[ch]); }

static void send_packet(void)
{
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteData(fx.packet, (u8)(fx.packet[0] + 1));
}

/* The receive address: the bind address 0x03 while binding, else the low
 * byte of the id, with the address check on. */
static void initialize_data(int bind)
{
    CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fx.trim.fine);
    CC2500_WriteReg(CC2500_18_MCSM0, 0x08);
    CC2500_WriteReg(CC2500_09_ADDR, bind ? 0x03 : (u8)fx.fixed_id);
    CC2500_WriteReg(CC2500_07_PKTCTRL1, 0x05);
}

static u16 frskyx_cb(void)
{
    switch (fx.state) {
    default: /* FRSKY_BIND ... */
        set_start(BIND_SLOT);
        CC2500_SetPower(Model.tx_power);
        CC2500_Strobe(CC2500_SFRX);
        build_bind_packet();
        send_packet();
        fx.state++;
        return BIND_DELAY;
    case FRSKY_BIND_DONE:
        PROTOCOL_SetBindState(0);
        initialize_data(0);
        fx.channr = 0;
        fx.state = FRSKY_DATA1;
        return 1;
    case FRSKY_DATA1:
        CC2500_TrimUpdate(&fx.trim, Model.proto_opts[PROTOOPTS_FREQFINE], 0);
        CC2500_SetTxRxMode(TX_EN);
        set_start(fx.channr);
        CC2500_SetPower(Model.tx_power);
        CC2500_Strobe(CC2500_SFRX);
        build_data_packet();
        send_packet();
        fx.channr = (u8)((fx.channr + fx.chanskip) % HOP_CHANNELS);
        fx.state = FRSKY_DATA2;
        return 55;
    case FRSKY_DATA2:
        CC2500_SetTxRxMode(RX_EN);
        CC2500_Strobe(CC2500_SIDLE);
        fx.state = FRSKY_DATA3;
        return 2;
    case FRSKY_DATA3:
        CC2500_Strobe(CC2500_SRX);
        fx.state = FRSKY_DATA4;
        return 30;
    case FRSKY_DATA4:
        receive_telemetry();
        fx.state = FRSKY_DATA1;
        return 3;
    }
}

static void frskyx_init(void)
{
    CC2500_StartChip(frskyx_setup, NUM_ELEMS(frskyx_setup), NULL, 0);
    CC2500_WriteReg(CC2500_07_PKTCTRL1, 0x04);
    CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fx.trim.fine);
    /* each hop channel calibrated once, so that hopping needs no calibration */
    CC2500_Strobe(CC2500_SIDLE);
    for (int c = 0; c < HOP_CHANNELS; c++)
        CC2500_Calibrate(hop_data[c], fx.calData[c]);
    CC2500_Calibrate(0, fx.calData[BIND_SLOT]);
}

static void initialize(int bind)
{
    CLOCK_StopTimer();
    CC2500_TrimInit(&fx.trim, Model.proto_opts[PROTOOPTS_FREQFINE], 0, 0);
    u32 id = PROTO_SerialId();
    fx.fixed_id = (u16)id;
    fx.failsafe_count = 0;
    fx.chan_offset = 0;
    fx.FS_flag = 0;
    fx.channr = 0;
    fx.chanskip = 0;
    fx.ctr = 0;
    fx.seq_last_sent = 0;
    fx.seq_last_rcvd = SEQ_RESTART;
    fx.dataState = STATE_DATA_IDLE;
    fx.sportRxBufferCount = 0;
    fx.telem_next = 0;
    memset(&fx.hub, 0, sizeof(fx.hub));
    Telemetry.value[TELEM_FRSKY_MIN_CELL] = TELEMETRY_GetMaxValue(TELEM_FRSKY_MIN_CELL);
    UART_SetDataRate(UART_RATE);

    u32 s = id;
    while (fx.chanskip == 0)
        fx.chanskip = (u8)((rand32_r(&s, 0) & 0xFEFEFEFE) % HOP_CHANNELS);
    fx.ctr = fx.chanskip % 4;
    fx.counter_rst = (u8)((fx.chanskip - fx.ctr) / 4);

    frskyx_init();
    CC2500_SetTxRxMode(TX_EN);
    if (bind) {
        PROTOCOL_SetBindState(0xFFFFFFFF);
        fx.state = FRSKY_BIND;
    } else {
        fx.state = FRSKY_DATA1;
    }
    initialize_data(bind);
    CLOCK_StartTimer(FIRST_DELAY, frskyx_cb);
}

uintptr_t FRSKYX_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET: UART_SetDataRate(0); return CC2500_StopAndReset();
    case PROTOCMD_NUMCHAN: return 12;
    case PROTOCMD_DEFAULT_NUMCHAN: return 8;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        if (Model.proto_opts[PROTOOPTS_AD2GAIN] == 0)
            Model.proto_opts[PROTOOPTS_AD2GAIN] = AD2GAIN_DEFAULT;
        return (uintptr_t)frskyx_opts;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_ON;
    default: return 0;
    }
}
