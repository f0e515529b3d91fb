/* Three generations of WK receivers on the CYRF6936, one command function:
 * WK2801 (eight channels, fail-safe beacons), WK2601 (six or seven channels
 * with helicopter mixing modes) and WK2401 (four channels at a finer
 * resolution). 16-byte packets closed by an XOR and a sum byte, one every
 * 2800 us, three radio channels from a quiet-channel scan, a change of radio
 * channel every fourth packet. The variant is read from Model.protocol at
 * every use. */
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/cyrf_family.h"

#define PACKET_SIZE 16
#define PKTS_PER_CHANNEL 4
#define PKT_NUM_COUNT 12 /* pkt_num runs 0-11 */
#define RADIO_CHANNELS 3
#define BIND_PACKETS 3
#define BIND_TIME_MS 8344
#define FIRST_DELAY 2800
#define SEND_DELAY 1600   /* from writing a packet to its end */
#define FINISH_DELAY 1200 /* from its end to the next packet */
#define TX_POLLS 20
#define TX_CFG_BASE 0x28  /* CYRF_03_TX_CFG: 64 chips/bit, SDR, + power */
#define BEACON_BIND 0xE4  /* beacon byte 9 of a fixed id while binding */
#define BEACON_FIXED 0x1B /* of a fixed id */
#define BEACON_NO_ID 0x99 /* of a model without a fixed id */

/* WK2801 packets: 0 bind, 1-7 data, 8 the beacon. */
enum PktState { WK_BIND = 0, WK_DATA1 = 1, WK_DATA7 = 7, WK_BEACON = 8 };

enum { OPT_CHAN_MODE = 0, OPT_COL_INV, OPT_COL_LIMIT };
enum { MODE_5PLUS1 = 0, MODE_HELI, MODE_6PLUS1 };
enum { COL_NORMAL = 0, COL_INVERTED };

static const char *const wk2601_opts[] = {
    "Chan mode", "5+1",    "Heli",     "6+1", NULL, /* OPT_CHAN_MODE */
    "COL Inv",   "Normal", "Inverted", NULL,        /* OPT_COL_INV */
    "COL Limit", "-100",   "100",      NULL,        /* OPT_COL_LIMIT */
    NULL,
};

static const u8 sopcodes[8] = {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49};
/* The channel each beacon slot reports: 3, 2, 1, 4, then 5-8. */
static const u8 fail_map[8] = {2, 1, 0, 3, 4, 5, 6, 7};
/* Bind templates: four bytes of the packet and the checksum's start. */
static const u8 init_2801[5] = {0xC5, 0x34, 0x60, 0x00, 0x25};
static const u8 init_2601[5] = {0xB9, 0x45, 0xB0, 0xF1, 0x3A};
static const u8 init_2401[5] = {0xA5, 0x23, 0xD0, 0xF0, 0x00};

/* The set-up after the transmit configuration (which carries the power), up to
 * the SOP code, and the writes after it. */
static const struct CYRF_RegValue wk_setup[] = {
    {CYRF_06_RX_CFG, 0x4A},        {CYRF_0B_PWR_CTRL, 0x00},       {CYRF_0C_XTAL_CTRL, 0xC0},
    {CYRF_0D_IO_CFG, 0x04},        {CYRF_0F_XACT_CFG, 0x2C},       {CYRF_10_FRAMING_CFG, 0xEE},
    {CYRF_1B_TX_OFFSET_LSB, 0x55}, {CYRF_1C_TX_OFFSET_MSB, 0x05},  {CYRF_1D_MODE_OVERRIDE, 0x18},
    {CYRF_32_AUTO_CAL_TIME, 0x3C}, {CYRF_35_AUTOCAL_OFFSET, 0x14}, {CYRF_1E_RX_OVERRIDE, 0x90},
    {CYRF_1F_TX_OVERRIDE, 0x00},   {CYRF_01_TX_LENGTH, 0x10},      {CYRF_0F_XACT_CFG, 0x2C},
    {CYRF_28_CLK_EN, 0x02},        {CYRF_27_CLK_OVERRIDE, 0x02},
};
static const struct CYRF_RegValue wk_setup_after_sop[] = {
    {CYRF_0F_XACT_CFG, 0x28},
    {CYRF_1E_RX_OVERRIDE, 0x10},
    {CYRF_0E_GPIO_CTRL, 0x20},
    {CYRF_0F_XACT_CFG, 0x2C},
};

static struct {
    enum PktState state;
    s16 bind_counter;
    u8 txState; /* 0: the next call sends, 1: it finishes a transmission */
    u8 packet[PACKET_SIZE];
    u32 fixed_id; /* 20 bits go on the air */
    u8 radio_ch[RADIO_CHANNELS];
    u8 *radio_ch_ptr;
    u8 pkt_num;
    u8 last_beacon;
} wk;

static int variant(void) { return Model.protocol; }

/* center + scale * channel / 10000, limited to center +- range. */
static s32 get_channel(int ch, s32 scale, s32 center, s32 range)
{
    return PROTO_Limit(PROTO_ScaleCentred(Channels[ch], scale, center), center - range, center + range);
}

static s32 magnitude(s32 v) { return v < 0 ? -v : v; }

static void add_pkt_crc(u8 init)
{
    u8 xor_sum = init, add = init;
    for (int i = 0; i < 14; i++) {
        xor_sum ^= wk.packet[i];
        add = (u8)(add + wk.packet[i]);
    }
    wk.packet[14] = xor_sum;
    wk.packet[15] = add;
}

static void add_pkt_suffix(int bind)
{
    u8 low = (u8)wk.fixed_id;
    if (variant() == PROTOCOL_WK2401)
        low = (u8)((low & 0x0E) | (bind ? 0x10 : 0xE0));
    wk.packet[10] = low;
    wk.packet[11] = (u8)(wk.fixed_id >> 8);
    wk.packet[12] = (u8)(((wk.fixed_id >> 16) & 0x0F) << 4 | wk.pkt_num);
}

static void build_bind_pkt(const u8 *t)
{
    u8 *p = wk.packet;
    p[0] = t[0];
    p[1] = t[1];
    p[2] = wk.radio_ch[0];
    p[3] = wk.radio_ch[1];
    p[4] = t[2];
    p[5] = wk.radio_ch[2];
    p[6] = 0xFF;
    p[7] = 0x00;
    p[8] = 0x00;
    p[9] = 0x32;
    add_pkt_suffix(1);
    p[13] = t[3];
    add_pkt_crc(t[4]);
}

static void build_data_pkt_2801(void)
{
    u8 *p = wk.packet;
    u16 high_bits = 0;
    u8 signs = 0;
    for (int i = 0; i < 8; i++) {
        s32 v = get_channel(i, 400, 0, 1023);
        s32 m = magnitude(v);
        p[i < 4 ? i : i + 1] = (u8)m;
        high_bits |= (u16)(((m >> 8) & 0x03) << (14 - 2 * i));
        if (v < 0)
            signs |= (u8)(1 << i);
    }
    p[4] = (u8)(high_bits >> 8);
    p[9] = (u8)high_bits;
    add_pkt_suffix(0);
    p[13] = signs;
    add_pkt_crc(0x25);
}

static void build_beacon_pkt_2801(void)
{
    u8 *p = wk.packet;
    wk.last_beacon ^= 1;
    u8 enable = 0;
    u8 slots[4];
    for (int i = 0; i < 4; i++) {
        int c = fail_map[i + 4 * wk.last_beacon];
        if (Model.limits[c].flags & CH_FAILSAFE_EN) {
            slots[i] = (u8)(Model.limits[c].failsafe + 128);
            enable |= (u8)(1 << i);
        } else {
            slots[i] = 0;
        }
    }
    p[0] = enable;
    p[1] = slots[0];
    p[2] = slots[1];
    p[3] = slots[2];
    p[4] = (u8)(0x40 * wk.last_beacon);
    p[5] = slots[3];
    p[6] = wk.radio_ch[0];
    p[7] = wk.radio_ch[1];
    p[8] = wk.radio_ch[2];
    p[9] = !Model.fixed_id ? BEACON_NO_ID : wk.bind_counter ? BEACON_BIND : BEACON_FIXED;
    add_pkt_suffix(0);
    p[13] = 0;
    add_pkt_crc(0x1C);
}

static void build_data_pkt_2601(void)
{
    u8 *p = wk.packet;
    const s16 *opt = Model.proto_opts;
    int frame = wk.pkt_num % 3;
    u8 pair_bits = 0;
    for (int i = 0; i < 4; i++) {
        s32 v = get_channel(i, 400, 0, 511);
        s32 m = magnitude(v);
        p[i] = (u8)m;
        pair_bits |= (u8)(((v < 0 ? 2 : 0) | ((m >> 8) & 1)) << (6 - 2 * i));
    }
    s32 pv = 512, qv = 512;
    if (frame == 0) {
        pv = get_channel(6, 512, 512, 512);
        qv = 0;
    }
    u8 flags = 0, mode_bits = 0;
    switch (opt[OPT_CHAN_MODE]) {
    case MODE_HELI: {
        s32 s = get_channel(5, 1024, 0, 1024);
        if (frame == 1) {
            pv = magnitude(s);
            qv = 1024 + opt[OPT_COL_LIMIT] * 1024 / 100;
        }
        if (opt[OPT_COL_INV] == COL_INVERTED)
            flags = 0x04;
        if (s >= 0)
            mode_bits = 0x02;
        break;
    }
    case MODE_6PLUS1: {
        s32 t = get_channel(2, 1000, 0, 1000);
        s32 a = magnitude(t), thr, b;
        if (a <= 779) {
            thr = 218;
            b = a * 1023 / 780;
        } else {
            thr = 218 + 293 * (a - 780) / 220;
            if (thr > 511)
                thr = 511;
            b = 1023;
        }
        if (t > 0)
            b = a <= 779 ? 1023 - b : 0;
        /* the throttle takes channel 3's place: its low byte, and bit 8 where
         * the pair of channel 3 has its upper bit (the lower one is 0) */
        p[2] = (u8)thr;
        pair_bits = (u8)((pair_bits & ~0x0C) | ((thr >> 8) & 1) << 3);
        s32 s = get_channel(5, 1024, 0, 1024);
        if (frame == 1) {
            s32 sm = magnitude(s);
            pv = 0;
            qv = thr <= 218 ? sm : sm - sm * 16 * (thr - 218) / 29300;
        } else if (frame == 2) {
            pv = b;
            qv = 512;
        }
        flags = (u8)((t <= 0 ? 0x20 : 0) | (s < 0 ? 0x04 : 0));
        break;
    }
    default: /* MODE_5PLUS1 */
        if (frame == 1)
            qv = 0;
        break;
    }
    pv = PROTO_Limit(pv, 0, 1023);
    qv = PROTO_Limit(qv, 0, 1023);
    p[4] = pair_bits;
    p[5] = (u8)qv;
    p[6] = (u8)pv;
    p[7] = flags;
    p[8] = (u8)(mode_bits | (get_channel(4, 400, 0, 511) > 0 ? 1 : 0));
    p[9] = (u8)(frame + 4 + 16 * ((pv >> 8) & 3) + 64 * ((qv >> 8) & 3));
    add_pkt_suffix(0);
    p[13] = 0xFF;
    add_pkt_crc(0x3A);
}

static void build_data_pkt_2401(void)
{
    u8 *p = wk.packet;
    static const u8 at[4] = {0, 2, 5, 7}; /* where each channel's two bytes go */
    u16 nibbles = 0;
    for (int i = 0; i < 4; i++) {
        s32 v = get_channel(i, 2048, 0, 2560);
        s32 m = magnitude(v);
        s32 coarse = m / 4, fine = m & 3;
        if (coarse > 511) {
            fine = coarse * 4 - 2048;
            coarse = 511;
        }
        s32 cv = v >= 0 ? 512 + coarse : 512 - coarse;
        s32 fv = v >= 0 ? 512 + fine : 512 - fine;
        p[at[i]] = (u8)cv;
        p[at[i] + 1] = (u8)fv;
        nibbles |= (u16)((((cv >> 8) & 3) << 2 | ((fv >> 8) & 3)) << (12 - 4 * i));
    }
    p[4] = (u8)(nibbles >> 8);
    p[9] = (u8)nibbles;
    add_pkt_suffix(0);
    p[13] = 0xF0;
    add_pkt_crc(0x00);
}

static void end_bind(void)
{
    wk.bind_counter = 0;
    PROTOCOL_SetBindState(0);
}

static void build_packet_2801(void)
{
    switch (wk.state) {
    case WK_BIND:
        build_bind_pkt(init_2801);
        if (wk.bind_counter-- == 1 || PROTOCOL_SticksMoved(0)) {
            end_bind();
            wk.state = WK_DATA1;
        }
        break;
    case WK_BEACON:
        build_beacon_pkt_2801();
        wk.state = WK_DATA1;
        if (wk.bind_counter && --wk.bind_counter == 0)
            PROTOCOL_SetBindState(0);
        break;
    default: /* WK_DATA1 ... WK_DATA7 */
        build_data_pkt_2801();
        wk.state = (enum PktState)(wk.state + 1);
        break;
    }
}

static void build_packet(void)
{
    if (variant() == PROTOCOL_WK2801) {
        build_packet_2801();
    } else if (wk.bind_counter) {
        build_bind_pkt(variant() == PROTOCOL_WK2601 ? init_2601 : init_2401);
        if (--wk.bind_counter == 0 || PROTOCOL_SticksMoved(0))
            end_bind();
    } else if (variant() == PROTOCOL_WK2601) {
        build_data_pkt_2601();
    } else {
        build_data_pkt_2401();
    }
    wk.pkt_num = (u8)((wk.pkt_num + 1) % PKT_NUM_COUNT);
}

static u16 wk_cb(void)
{
    if (wk.txState == 1) {
        wk.txState = 0;
        CYRF_WaitTxDone(TX_POLLS);
        if (wk.pkt_num % PKTS_PER_CHANNEL)
            return FINISH_DELAY;
        wk.radio_ch_ptr = wk.radio_ch_ptr == &wk.radio_ch[RADIO_CHANNELS - 1] ? wk.radio_ch : wk.radio_ch_ptr + 1;
        CYRF_ConfigRFChannel(*wk.radio_ch_ptr);
        /* the power follows the model at every change of channel */
        CYRF_WriteRegister(CYRF_03_TX_CFG, (u8)(Model.tx_power | TX_CFG_BASE));
        return FINISH_DELAY;
    }
    wk.txState = 1;
    build_packet();
    CYRF_WriteDataPacket(wk.packet);
    return SEND_DELAY;
}

static void cyrf_init(void)
{
    CYRF_WriteRegister(CYRF_03_TX_CFG, (u8)(Model.tx_power | TX_CFG_BASE));
    CYRF_WriteRegisterTable(wk_setup, NUM_ELEMS(wk_setup));
    CYRF_ConfigSOPCode(sopcodes);
    CYRF_WriteRegisterTable(wk_setup_after_sop, NUM_ELEMS(wk_setup_after_sop));
}

/* 20 bits: a model's fixed id rearranged, or the manufacturer id mixed with
 * the radio channels. */
static u32 transmitter_id(void)
{
    u32 id = Model.fixed_id;
    if (id)
        return ((id << 2) & 0x0FFC00) | ((id >> 10) & 0x300) | (id & 0xFF);
    u8 m[6];
    CYRF_GetMfgData(m);
    return (u32)(wk.radio_ch[0] ^ m[0] ^ m[3]) << 16 | (u32)(wk.radio_ch[1] ^ m[1] ^ m[4]) << 8 |
           (u32)(wk.radio_ch[2] ^ m[2] ^ m[5]);
}

static void initialize(void)
{
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    CYRF_SetTxRxMode(TX_EN);
    CYRF_FindBestChannels(wk.radio_ch, RADIO_CHANNELS, 4, 4, 80);
    tfp_printf("Radio Channels: %02x %02x %02x\n", wk.radio_ch[0], wk.radio_ch[1], wk.radio_ch[2]);
    wk.radio_ch_ptr = wk.radio_ch;
    CYRF_ConfigRFChannel(wk.radio_ch[0]);
    wk.pkt_num = 0;
    wk.txState = 0;
    wk.last_beacon = 0;
    if (variant() == PROTOCOL_WK2601)
        PROTO_CheckOptions(wk2601_opts);
    wk.fixed_id = transmitter_id();
    if (variant() == PROTOCOL_WK2401)
        wk.fixed_id |= 1;
    if (variant() == PROTOCOL_WK2801 && Model.fixed_id) {
        wk.state = WK_DATA1;
        wk.bind_counter = 0;
    } else {
        wk.state = WK_BIND;
        wk.bind_counter = BIND_PACKETS;
        PROTOCOL_SetBindState(BIND_TIME_MS);
    }
    CYRF_ConfigRFChannel(*wk.radio_ch_ptr);
    CLOCK_StartTimer(FIRST_DELAY, wk_cb);
}

/* A WK2801 with a fixed id never sends bind packets: its next beacon asks the
 * receiver to bind instead. */
static void bind(void)
{
    if (variant() != PROTOCOL_WK2801 || !Model.fixed_id)
        return;
    wk.fixed_id = transmitter_id();
    wk.bind_counter = 1;
    PROTOCOL_SetBindState(BIND_TIME_MS);
}

uintptr_t WK2x01_Cmds(enum ProtoCmds cmd)
{
    int v = variant();
    switch (cmd) {
    case PROTOCMD_INIT: initialize(); return 0;
    case PROTOCMD_BIND: bind(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return v == PROTOCOL_WK2801 && Model.fixed_id ? 0 : 1;
    case PROTOCMD_NUMCHAN: return v == PROTOCOL_WK2801 ? 8 : v == PROTOCOL_WK2601 ? 7 : 4;
    case PROTOCMD_DEFAULT_NUMCHAN: return v == PROTOCOL_WK2801 ? 8 : v == PROTOCOL_WK2601 ? 6 : 4;
    case PROTOCMD_GETOPTIONS: return v == PROTOCOL_WK2601 ? PROTO_CheckOptions(wk2601_opts) : 0;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
