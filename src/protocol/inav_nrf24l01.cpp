/* The iNAV protocol of flight controllers with an nRF24L01 receiver: plain
 * nRF24L01 frames on an auto-acknowledged link, one 16-byte packet every
 * 4000 us, hopping over four channels; the receiver's telemetry comes back
 * in the acknowledge payloads as LTM frames. Every start binds: up to four
 * bind packets on the bind address give the receiver the transmitter's
 * address, ending early when one is acknowledged. The address bytes 0-1 and
 * 2-3 are the options "RxTx Addr1" and "RxTx Addr2": a model whose two are 0
 * gets new ones from its id, written there, so that it keeps its receiver.
 *
 * LTM frames ("$T", a function letter, its payload, the XOR of the payload):
 * "G" latitude and longitude (s32, read here as millionths of a degree),
 * ground speed (m/s), altitude (s32, cm), satellites (bits 2-7); "A" pitch,
 * roll and heading (s16, degrees); "S" battery (mV), current, and a byte;
 * "O", "N" and "X" are passed over. Frames may be split across payloads.
 *
 * Defined here, as no public source gives them (the receivers of this build
 * follow these values):
 *   bind address  4C 54 4D 52 58 on channel 0x4C; address byte 4: 0xD2;
 *                 hops: four from the address, 0x03-0x4C (NRF24_HopList)
 *   link          1 Mbit/s, 500 us between 3 retransmits, dynamic payloads
 *                 with acknowledge payloads on pipe 0
 *   bind packet   0xAA, the address, zeros, byte 15 the sum of bytes 0-14
 *   data packet   0x55; channel 5's state (0 negative, 1 zero, 2 positive) in
 *                 bits 0-1, channels 6-10 in bits 2-6, bit 7 telemetry
 *                 wanted; channels 1-4 as the high 8 bits of their 10-bit
 *                 values and a byte of their low 2 bits (channel 1 lowest);
 *                 channels 7 and 8 as bytes 0-255; channels 9-12 as 1-4; the
 *                 hop index; byte 15 the sum of bytes 0-14
 *   link quality  over each 100 packets sent */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"
#include "telemetry.h"

#define PACKET_SIZE 16
#define ADDR_LEN 5
#define HOPS 4
#define HOP_LOW 0x03
#define HOP_HIGH 0x4C
#define BIND_CHANNEL 0x4C
#define BIND_PACKETS 4
#define BIND_STATE_MS 17
#define FIRST_DELAY 500 /* us from the start to the first callback */
#define PERIOD 4000
#define ADDR_BYTE4 0xD2
#define QUALITY_WINDOW 100
#define MARK_BIND 0xAA
#define MARK_DATA 0x55
#define TELEMETRY_WANTED 0x80
#define LTM_MAX 14 /* the longest payload of a frame */

enum { OPT_TELEMETRY = 0, OPT_ADDR1, OPT_ADDR2 };
enum { TELEM_ON = 0, TELEM_OFF };
enum { INAV_BIND = 0, INAV_DATA };
enum { LTM_IDLE = 0, LTM_T, LTM_FUNCTION, LTM_PAYLOAD, LTM_CHECK };

static const char *const inav_opts[] = {
    "Telemetry", "On",         "Off",    NULL,    "RxTx Addr1", "-32768", "32767", "1",
    NULL,        "RxTx Addr2", "-32768", "32767", "1",          NULL,     NULL,
};

static const u8 bind_addr[ADDR_LEN] = {0x4C, 0x54, 0x4D, 0x52, 0x58};

static const struct NRF24L01_RegValue inav_setup[] = {
    {NRF24L01_01_EN_AA, 1 << NRF24L01_01_ENAA_P0},
    {NRF24L01_02_EN_RXADDR, 1 << NRF24L01_02_ERX_P0},
    {NRF24L01_04_SETUP_RETR, 0x13}, /* 500 us, 3 retransmits */
};

static const struct NRF24_Flag flags[] = {{6, 0x04}, {7, 0x08}, {8, 0x10}, {9, 0x20}, {10, 0x40}};

static struct {
    u8 packet[PACKET_SIZE];
    u8 phase;
    u8 bind_left;
    u8 telemetry;
    u8 pending; /* a packet of ours waits for its acknowledge */
    u8 addr[ADDR_LEN];
    struct NRF24_Hops hops;
    u8 tx_power;
    u16 sent, lost;
    u16 emulated; /* made-up frames so far */
    struct {
        u8 state, function, len, at, check;
        u8 buf[LTM_MAX];
    } ltm;
} inav;

/* ---- telemetry ---- */

static u8 ltm_length(u8 function)
{
    switch (function) {
    case 'G':
    case 'O': return 14;
    case 'S': return 7;
    case 'A':
    case 'N':
    case 'X': return 6;
    default: return 0;
    }
}

static s32 le32(const u8 *b) { return (s32)((u32)b[0] | (u32)b[1] << 8 | (u32)b[2] << 16 | (u32)b[3] << 24); }
static s16 le16s(const u8 *b) { return (s16)(b[0] | b[1] << 8); }
static u16 le16(const u8 *b) { return (u16)(b[0] | b[1] << 8); }
static s32 clamp32(s64 v) { return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF ? -0x7FFFFFFF : (s32)v; }

static void set_value(int id, s32 v)
{
    Telemetry.value[id] = v;
    TELEMETRY_SetUpdated(id);
}

static void store_frame(u8 function, const u8 *b)
{
    switch (function) {
    case 'G':
        Telemetry.gps.latitude = clamp32((s64)le32(&b[0]) * 18 / 5);
        Telemetry.gps.longitude = clamp32((s64)le32(&b[4]) * 18 / 5);
        Telemetry.gps.velocity = (u32)b[8] * 1000;
        Telemetry.gps.altitude = clamp32((s64)le32(&b[9]) * 10);
        Telemetry.gps.satcount = b[13] >> 2;
        TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        TELEMETRY_SetUpdated(TELEM_GPS_SATCOUNT);
        break;
    case 'S':
        set_value(TELEM_DSM_FLOG_VOLT2, le16(&b[0]) / 10); /* mV to the store's hundredths */
        set_value(TELEM_DSM_AMPS1, le16(&b[2]));
        set_value(TELEM_DSM_AIRSPEED, b[4]);
        break;
    case 'A': {
        s16 heading = le16s(&b[4]);
        Telemetry.gps.heading = (u16)(((heading % 360 + 360) % 360) * 10); /* tenths */
        TELEMETRY_SetUpdated(TELEM_GPS_HEADING);
        set_value(TELEM_DSM_FLOG_HOLDS, heading);
        set_value(TELEM_DSM_FLOG_FADESL, le16s(&b[0]));
        set_value(TELEM_DSM_FLOG_FADESR, le16s(&b[2]));
        break;
    }
    default: break; /* known, not shown */
    }
}

/* One byte of the telemetry stream. */
static void ltm_feed(u8 c)
{
    switch (inav.ltm.state) {
    case LTM_IDLE: inav.ltm.state = c == '$' ? LTM_T : LTM_IDLE; break;
    case LTM_T: inav.ltm.state = c == 'T' ? LTM_FUNCTION : c == '$' ? LTM_T : LTM_IDLE; break;
    case LTM_FUNCTION:
        inav.ltm.len = ltm_length(c);
        if (!inav.ltm.len) {
            inav.ltm.state = c == '$' ? LTM_T : LTM_IDLE;
            break;
        }
        inav.ltm.function = c;
        inav.ltm.at = 0;
        inav.ltm.check = 0;
        inav.ltm.state = LTM_PAYLOAD;
        break;
    case LTM_PAYLOAD:
        inav.ltm.buf[inav.ltm.at++] = c;
        inav.ltm.check ^= c;
        if (inav.ltm.at == inav.ltm.len)
            inav.ltm.state = LTM_CHECK;
        break;
    default:
        if (c == inav.ltm.check)
            store_frame(inav.ltm.function, inav.ltm.buf);
        inav.ltm.state = LTM_IDLE;
        break;
    }
}

/* Without a radio module the host makes up the receiver's frames, one per
 * packet in turn, so that the telemetry pages show a moving craft: GPS near
 * 47.1 N 8.5 E, a 3S battery, attitude and a turning heading. */
static void emulated_frame(void)
{
    u8 f[3 + LTM_MAX + 1] = {'$', 'T'};
    u8 *b = &f[3];
    u32 r = rand32();
    int n = inav.emulated++;
    switch (n % 3) {
    case 0: {
        f[2] = 'G';
        s32 lat = 47100000 + (s32)(r % 2000), lon = 8500000 + (s32)((r >> 11) % 2000), alt = 12000 + (s32)(r % 3000);
        for (int i = 0; i < 4; i++) {
            b[i] = (u8)(lat >> (8 * i));
            b[4 + i] = (u8)(lon >> (8 * i));
            b[9 + i] = (u8)(alt >> (8 * i));
        }
        b[8] = (u8)(r >> 24) % 16;
        b[13] = (u8)((8 + (r >> 20) % 5) << 2 | 3);
        break;
    }
    case 1: {
        f[2] = 'A';
        s16 pitch = (s16)((s32)(r % 21) - 10), roll = (s16)((s32)((r >> 8) % 21) - 10), heading = (s16)(n % 360);
        b[0] = (u8)pitch;
        b[1] = (u8)(pitch >> 8);
        b[2] = (u8)roll;
        b[3] = (u8)(roll >> 8);
        b[4] = (u8)heading;
        b[5] = (u8)(heading >> 8);
        break;
    }
    default: {
        f[2] = 'S';
        u16 mv = (u16)(11100 + r % 1501), amps = (u16)((r >> 12) % 500);
        b[0] = (u8)mv;
        b[1] = (u8)(mv >> 8);
        b[2] = (u8)amps;
        b[3] = (u8)(amps >> 8);
        b[4] = (u8)((r >> 24) % 30);
        break;
    }
    }
    u8 len = ltm_length(f[2]), check = 0;
    for (int i = 0; i < len; i++)
        check ^= b[i];
    b[len] = check;
    for (int i = 0; i < 3 + len + 1; i++)
        ltm_feed(f[i]);
}

/* ---- packets ---- */

/* 500 + ch * 500 / 10000, held to 0-1000. */
static u16 value10(int n) { return (u16)PROTO_Limit(PROTO_ScaleCentred(NRF24_Channel(n), 500, 500), 0, 1000); }

/* Four 10-bit values: their high 8 bits at `at`, their low 2 bits after them. */
static void put_four(int at, int first)
{
    u8 low = 0;
    for (int k = 0; k < 4; k++) {
        u16 v = value10(first + k);
        inav.packet[at + k] = (u8)(v >> 2);
        low |= (u8)((v & 0x03) << (2 * k));
    }
    inav.packet[at + 4] = low;
}

static void build_packet(int bind)
{
    u8 *p = inav.packet;
    memset(p, 0, PACKET_SIZE);
    if (bind) {
        p[0] = MARK_BIND;
        memcpy(&p[1], inav.addr, ADDR_LEN);
    } else {
        s32 ch5 = NRF24_Channel(5);
        p[0] = MARK_DATA;
        p[1] = (u8)((ch5 < 0    ? 0
                     : ch5 == 0 ? 1
                                : 2) |
                    NRF24_Flags(flags, NUM_ELEMS(flags)) | (inav.telemetry ? TELEMETRY_WANTED : 0));
        put_four(2, 1);
        p[7] = (u8)NRF24_Stick(7, 0, 255);
        p[8] = (u8)NRF24_Stick(8, 0, 255);
        put_four(9, 9);
        p[14] = inav.hops.next;
    }
    p[15] = PROTO_Sum8(p, 15);
}

static void send_packet(int bind)
{
    build_packet(bind);
    NRF24_Send(bind ? BIND_CHANNEL : NRF24_NextHop(&inav.hops), inav.packet, PACKET_SIZE);
    inav.pending = 1;
    NRF24_ApplyPower(&inav.tx_power);
}

/* The outcome of the packet before: acknowledged (with its payload read,
 * and used when telemetry is on) or not. A packet not acknowledged is
 * dropped before the next send clears MAX_RT, which would send it again. */
static int acknowledged(void)
{
    if (!inav.pending)
        return 0;
    inav.pending = 0;
    if (NRF24_TxStatus() != NRF24_TX_ACKED) {
        NRF24L01_FlushTx();
        return 0;
    }
    u8 buf[NRF24L01_MAX_PAYLOAD];
    int n = NRF24_ReadAckPayload(buf, sizeof(buf));
    if (inav.telemetry)
        for (int i = 0; i < n; i++)
            ltm_feed(buf[i]);
    return 1;
}

static void count_packet(int acked)
{
    inav.sent++;
    if (!acked)
        inav.lost++;
    if (inav.sent < QUALITY_WINDOW)
        return;
    if (inav.telemetry)
        set_value(TELEM_DSM_FLOG_FRAMELOSS, 100 - inav.lost * 100 / inav.sent);
    inav.sent = inav.lost = 0;
}

static u16 inav_callback(void)
{
    if (inav.phase == INAV_BIND) {
        if (!acknowledged() && inav.bind_left) {
            inav.bind_left--;
            send_packet(1);
            return PERIOD;
        }
        /* acknowledged, or the bind packets are used up */
        NRF24_SetAddress(inav.addr, ADDR_LEN);
        inav.phase = INAV_DATA;
        NRF24_BindDone(1);
        send_packet(0);
        return PERIOD;
    }
    count_packet(acknowledged());
    if (inav.telemetry && PROTO_EmulatedTelemetry())
        emulated_frame();
    send_packet(0);
    return PERIOD;
}

/* The address from the options, or new bytes from the id written there. */
static void initialize_address(void)
{
    u16 a1 = (u16)Model.proto_opts[OPT_ADDR1], a2 = (u16)Model.proto_opts[OPT_ADDR2];
    if (a1 == 0 && a2 == 0) {
        NRF24_IdBytes(inav.addr, 4);
        Model.proto_opts[OPT_ADDR1] = (s16)(inav.addr[0] | inav.addr[1] << 8);
        Model.proto_opts[OPT_ADDR2] = (s16)(inav.addr[2] | inav.addr[3] << 8);
    } else {
        inav.addr[0] = (u8)a1;
        inav.addr[1] = (u8)(a1 >> 8);
        inav.addr[2] = (u8)a2;
        inav.addr[3] = (u8)(a2 >> 8);
    }
    inav.addr[4] = ADDR_BYTE4;
}

static void initialize(void)
{
    NRF24_Start(&inav, sizeof(inav), &inav.tx_power);
    inav.telemetry = Model.proto_opts[OPT_TELEMETRY] == TELEM_ON;
    inav.bind_left = BIND_PACKETS;
    initialize_address();
    NRF24_HopsFromId(&inav.hops, inav.addr, ADDR_LEN, HOPS, HOP_LOW, HOP_HIGH);
    NRF24_SetUp(inav_setup, NUM_ELEMS(inav_setup), NRF24L01_BR_1M);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 1 << NRF2401_1D_EN_DPL | 1 << NRF2401_1D_EN_ACK_PAY);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 1 << NRF24L01_1C_DYNPD_P0);
    NRF24_SetAddress(bind_addr, ADDR_LEN);
    NRF24_SetMode(TX_EN, NRF24_PLAIN);
    inav.phase = INAV_BIND;
    NRF24_Arm(BIND_STATE_MS, FIRST_DELAY, inav_callback);
}

uintptr_t INAV_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 16;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(inav_opts);
    case PROTOCMD_TELEMETRYSTATE:
        return (uintptr_t)(Model.proto_opts[OPT_TELEMETRY] == TELEM_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF);
    case PROTOCMD_TELEMETRYTYPE: return TELEM_DSM;
    default: return NRF24_DefaultCmd(cmd);
    }
}
