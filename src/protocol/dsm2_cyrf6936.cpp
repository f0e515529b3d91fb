/* Spektrum's DSM2 and DSMX on the CYRF6936: 6 to 12 channels in packets of
 * seven 10-bit (DSM2) or 11-bit (DSMX) words, each packet sent on two radio
 * channels with rotating PN codes and CRC seeds. DSM2 keeps two channels from
 * a quiet-channel scan, DSMX hops over 23 channels that follow from the
 * transmitter id. Binds only when asked; with telemetry on it listens after
 * every frame for the receiver's reports (flight log, voltages, current,
 * speed, altitude, g-force, vario, PowerBox, JetCat, ESC, GPS). */
#include "clock.h"
#include "misc.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/cyrf_family.h"
#include "target.h"
#include "telemetry.h"

#define DSM_PACKET_SIZE 16
#define DSM_SLOTS 7 /* channel words per packet */
#define DSM_MIN_CHANNELS 6
#define DSM_MAX_CHANNELS 12
#define DSM_DEFAULT_CHANNELS 7
#define DSM_ONE_PACKET_CHANNELS 7 /* up to this many fit one packet per frame */
#define HIGHSPEED_MAX_CHANNELS 10 /* "HighSpeed" serves 8 to this many */
#define DSMX_RADIO_CHANNELS 23
#define DSM2_RADIO_CHANNELS 2
#define DSM2_SCAN_CHANNELS 10
#define PN_ROWS 5
#define PN_COLUMNS 9
#define BIND_TIME_MS 2000
#define BIND_RADIO_CHANNEL 13
#define DSM_PREAMBLE 0x333304
#define FIRST_DELAY 10000
#define TX_POLLS_FIRST 20  /* after the first of the two transmissions */
#define TX_POLLS_SECOND 21 /* after the second */
#define XACT_POLLS 21      /* waiting for the receiver's forced end */
#define TX_CFG_DATA 0x28   /* CYRF_03_TX_CFG once a frame, with the power in its low bits */

/* Frame steps (the values below DSM2_CHANSEL count the bind steps). */
enum DsmState {
    DSM2_BIND = 0,
    DSM2_CHANSEL = 2,
    DSM2_CH1_WRITE_A = 3,
    DSM2_CH1_CHECK_A = 4,
    DSM2_CH2_WRITE_A = 5,
    DSM2_CH2_CHECK_A = 6,
    DSM2_CH2_READ_A = 7,
    DSM2_CH1_WRITE_B = 8,
    DSM2_CH1_CHECK_B = 9,
    DSM2_CH2_WRITE_B = 10,
    DSM2_CH2_CHECK_B = 11,
    DSM2_CH2_READ_B = 12,
};

enum { OPT_TELEMETRY = 0, OPT_ORANGERX, OPT_HIGHSPEED, OPT_FLOG_FILTER };

static const char *const dsm_opts[] = {
    "Telemetry", "Off", "On", NULL,           "OrangeRx", "No", "Yes", NULL, "HighSpeed",
    "Off",       "On",  NULL, "F.Log filter", "Off",      "On", NULL,  NULL,
};

/* The transmitter id: a fixed table, the chip's own id is not read. A model's
 * fixed id is folded into its first four bytes (see initialize). */
static const u8 cyrfmfg_id[6] = {0xD4, 0x62, 0xD6, 0xAD, 0xD3, 0xFF};

static const u8 pncodes[PN_ROWS][PN_COLUMNS][8] = {
    {{0x03, 0xBC, 0x6E, 0x8A, 0xEF, 0xBD, 0xFE, 0xF8},
     {0x88, 0x17, 0x13, 0x3B, 0x2D, 0xBF, 0x06, 0xD6},
     {0xF1, 0x94, 0x30, 0x21, 0xA1, 0x1C, 0x88, 0xA9},
     {0xD0, 0xD2, 0x8E, 0xBC, 0x82, 0x2F, 0xE3, 0xB4},
     {0x8C, 0xFA, 0x47, 0x9B, 0x83, 0xA5, 0x66, 0xD0},
     {0x07, 0xBD, 0x9F, 0x26, 0xC8, 0x31, 0x0F, 0xB8},
     {0xEF, 0x03, 0x95, 0x89, 0xB4, 0x71, 0x61, 0x9D},
     {0x40, 0xBA, 0x97, 0xD5, 0x86, 0x4F, 0xCC, 0xD1},
     {0xD7, 0xA1, 0x54, 0xB1, 0x5E, 0x89, 0xAE, 0x86}},
    {{0x83, 0xF7, 0xA8, 0x2D, 0x7A, 0x44, 0x64, 0xD3},
     {0x3F, 0x2C, 0x4E, 0xAA, 0x71, 0x48, 0x7A, 0xC9},
     {0x17, 0xFF, 0x9E, 0x21, 0x36, 0x90, 0xC7, 0x82},
     {0xBC, 0x5D, 0x9A, 0x5B, 0xEE, 0x7F, 0x42, 0xEB},
     {0x24, 0xF5, 0xDD, 0xF8, 0x7A, 0x77, 0x74, 0xE7},
     {0x3D, 0x70, 0x7C, 0x94, 0xDC, 0x84, 0xAD, 0x95},
     {0x1E, 0x6A, 0xF0, 0x37, 0x52, 0x7B, 0x11, 0xD4},
     {0x62, 0xF5, 0x2B, 0xAA, 0xFC, 0x33, 0xBF, 0xAF},
     {0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97}},
    {{0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97},
     {0x8E, 0x4A, 0xD0, 0xA9, 0xA7, 0xFF, 0x20, 0xCA},
     {0x4C, 0x97, 0x9D, 0xBF, 0xB8, 0x3D, 0xB5, 0xBE},
     {0x0C, 0x5D, 0x24, 0x30, 0x9F, 0xCA, 0x6D, 0xBD},
     {0x50, 0x14, 0x33, 0xDE, 0xF1, 0x78, 0x95, 0xAD},
     {0x0C, 0x3C, 0xFA, 0xF9, 0xF0, 0xF2, 0x10, 0xC9},
     {0xF4, 0xDA, 0x06, 0xDB, 0xBF, 0x4E, 0x6F, 0xB3},
     {0x9E, 0x08, 0xD1, 0xAE, 0x59, 0x5E, 0xE8, 0xF0},
     {0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E}},
    {{0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E},
     {0x80, 0x69, 0x26, 0x80, 0x08, 0xF8, 0x49, 0xE7},
     {0x7D, 0x2D, 0x49, 0x54, 0xD0, 0x80, 0x40, 0xC1},
     {0xB6, 0xF2, 0xE6, 0x1B, 0x80, 0x5A, 0x36, 0xB4},
     {0x42, 0xAE, 0x9C, 0x1C, 0xDA, 0x67, 0x05, 0xF6},
     {0x9B, 0x75, 0xF7, 0xE0, 0x14, 0x8D, 0xB5, 0x80},
     {0xBF, 0x54, 0x98, 0xB9, 0xB7, 0x30, 0x5A, 0x88},
     {0x35, 0xD1, 0xFC, 0x97, 0x23, 0xD4, 0xC9, 0x88},
     {0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93}},
    {{0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93},
     {0xDC, 0x68, 0x08, 0x99, 0x97, 0xAE, 0xAF, 0x8C},
     {0xC3, 0x0E, 0x01, 0x16, 0x0E, 0x32, 0x06, 0xBA},
     {0xE0, 0x83, 0x01, 0xFA, 0xAB, 0x3E, 0x8F, 0xAC},
     {0x5C, 0xD5, 0x9C, 0xB8, 0x46, 0x9C, 0x7D, 0x84},
     {0xF1, 0xC6, 0xFE, 0x5C, 0x9D, 0xA5, 0x4F, 0xB7},
     {0x58, 0xB5, 0xB3, 0xDD, 0x0E, 0x28, 0xF1, 0xB0},
     {0x5F, 0x30, 0x3B, 0x56, 0x96, 0x45, 0xF4, 0xA1},
     {0x03, 0xBC, 0x6E, 0x8A, 0xEF, 0xBD, 0xFE, 0xF8}},
};

/* OrangeRx receivers take this as the second half of row 3's last data code. */
static const u8 orangerx_code[8] = {0x88, 0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40};

#define NO_CH 0xFF
/* Channel of each word slot (0 = throttle in TAERG order), packets A and B. */
static const u8 ch_map7[DSM_SLOTS] = {1, 5, 2, 3, 0, 4, 6};
static const u8 ch_map12[2][DSM_SLOTS] = {{1, 5, 2, 4, 6, 10, NO_CH}, {0, 7, 3, 8, 9, 11, NO_CH}};
static const u8 ch_map14[2][DSM_SLOTS] = {{1, 5, 2, 3, 4, 6, 8}, {1, 5, 2, 3, 0, 7, 9}};

static const struct CYRF_RegValue init_vals[] = {
    {CYRF_03_TX_CFG, 0x3F},         {CYRF_06_RX_CFG, 0x4A},        {CYRF_12_DATA64_THOLD, 0x0A},
    {CYRF_1B_TX_OFFSET_LSB, 0x55},  {CYRF_1C_TX_OFFSET_MSB, 0x05}, {CYRF_32_AUTO_CAL_TIME, 0x3C},
    {CYRF_35_AUTOCAL_OFFSET, 0x14}, {CYRF_01_TX_LENGTH, 0x10},     {CYRF_28_CLK_EN, 0x02},
};
static const struct CYRF_RegValue bind_vals[] = {
    {CYRF_03_TX_CFG, 0x3F},      {CYRF_10_FRAMING_CFG, 0x4A}, {CYRF_1E_RX_OVERRIDE, 0x14},
    {CYRF_1F_TX_OVERRIDE, 0x04}, {CYRF_14_EOP_CTRL, 0x02},
};
static const struct CYRF_RegValue transfer_vals[] = {
    {CYRF_03_TX_CFG, 0x2F},
    {CYRF_10_FRAMING_CFG, 0xEA},
    {CYRF_1E_RX_OVERRIDE, 0x00},
    {CYRF_1F_TX_OVERRIDE, 0x00},
};

/* Telemetry report types (byte 0 of a received packet). */
enum DsmTelemType {
    TELEM_PKT_AMPS = 0x03,
    TELEM_PKT_PBOX = 0x0A,
    TELEM_PKT_AIRSPEED = 0x11,
    TELEM_PKT_ALTITUDE = 0x12,
    TELEM_PKT_GFORCE = 0x14,
    TELEM_PKT_JETCAT = 0x15,
    TELEM_PKT_GPS1 = 0x16,
    TELEM_PKT_GPS2 = 0x17,
    TELEM_PKT_RXPCAP = 0x18,
    TELEM_PKT_ESC = 0x20,
    TELEM_PKT_FPCAP = 0x34,
    TELEM_PKT_VARIO = 0x40,
    TELEM_PKT_FLOG_RPM = 0x7E, /* also 0xFE */
    TELEM_PKT_FLOG = 0x7F,     /* also 0xFF */
};

/* Types whose words go one by one to consecutive ids. */
static const struct {
    u8 type;
    u8 first_id;
    u8 count;
} word_types[] = {
    {TELEM_PKT_AMPS, TELEM_DSM_AMPS1, 1},
    {TELEM_PKT_AIRSPEED, TELEM_DSM_AIRSPEED, 1},
    {TELEM_PKT_ALTITUDE, TELEM_DSM_ALTITUDE, 2},
    {TELEM_PKT_GFORCE, TELEM_DSM_GFORCE_X, 7},
    {TELEM_PKT_RXPCAP, TELEM_DSM_RXPCAP_AMPS, 3},
    {TELEM_PKT_FPCAP, TELEM_DSM_FPCAP_AMPS, 3},
    {TELEM_PKT_VARIO, TELEM_DSM_VARIO_ALTITUDE, 7},
    {TELEM_PKT_FLOG, TELEM_DSM_FLOG_FADESA, 7},
    {TELEM_PKT_FLOG | 0x80, TELEM_DSM_FLOG_FADESA, 7},
};

#define NO_READING 0xFFFF
#define FLOG_MAX_HOLDS 15  /* more holds than this is no real flight log */
#define FLOG_MAX_JUMP 510  /* fades or losses that grow more than this at once are noise */
#define RPM_MIN_PERIOD 200 /* shorter periods of the RPM sensor are no reading */
#define TEMP_NO_READING 0x7FFF
#define HUNDRED_DEGREES 360000000 /* in thousandths of an arc-second */

static struct {
    u8 packet[DSM_PACKET_SIZE]; /* being built, sent or received */
    u16 state;                  /* enum DsmState, or a bind step below DSM2_CHANSEL */
    u8 channels[DSMX_RADIO_CHANNELS];
    u8 chidx;  /* next radio channel */
    u16 crc;   /* CRC seed base */
    u8 crcidx; /* 0: the next packet uses crc, 1: NOT crc */
    u8 sop_col, data_col;
    u8 num_channels;
    u8 binding;    /* from a bind request until the sticks move */
    u8 id[4];      /* cyrfmfg_id with the model's fixed id folded in */
    u8 gps_alt_hi; /* byte 9 of the last GPS 2 report: the altitude's top digits */
} dsm;

static int is_dsmx(void) { return Model.protocol == PROTOCOL_DSMX; }
static int option_on(int opt) { return Model.proto_opts[opt] == 1; }

static void start_up(void)
{
    CYRF_WriteRegisterTable(init_vals, NUM_ELEMS(init_vals));
    CYRF_WritePreamble(DSM_PREAMBLE);
}

static void build_bind_packet(void)
{
    u8 *p = dsm.packet;
    p[0] = (u8)(dsm.crc >> 8);
    p[1] = (u8)dsm.crc;
    p[2] = (u8)~dsm.id[2];
    p[3] = (u8)~dsm.id[3];
    memcpy(p + 4, p, 4);
    u16 sum = 0x170;
    for (int i = 0; i < 8; i++)
        sum += p[i];
    p[8] = (u8)(sum >> 8);
    p[9] = (u8)sum;
    p[10] = 0x01;
    p[11] = dsm.num_channels;
    if (is_dsmx())
        p[12] = dsm.num_channels <= DSM_ONE_PACKET_CHANNELS && !option_on(OPT_TELEMETRY) ? 0xA2 : 0xB2;
    else
        p[12] = dsm.num_channels <= DSM_ONE_PACKET_CHANNELS ? 0x01 : 0x02;
    p[13] = 0x00;
    for (int i = 8; i < 14; i++)
        sum += p[i];
    p[14] = (u8)(sum >> 8);
    p[15] = (u8)sum;
}

static const u8 *slot_map(int b_packet)
{
    if (dsm.num_channels <= DSM_ONE_PACKET_CHANNELS)
        return ch_map7;
    if (option_on(OPT_HIGHSPEED) && dsm.num_channels <= HIGHSPEED_MAX_CHANNELS)
        return ch_map14[b_packet];
    return ch_map12[b_packet];
}

static void build_data_packet(int b_packet)
{
    if (dsm.binding && PROTOCOL_SticksMoved(0)) {
        /* the receiver has the failsafe positions: live values from now on */
        PROTOCOL_SetBindState(0);
        dsm.binding = 0;
    }
    int bits = is_dsmx() ? 11 : 10;
    s32 max = 1 << bits;
    s32 half = (max * 100 / 150) / 2; /* full throw: 341 (DSM2) or 682 (DSMX) */
    const u8 *map = slot_map(b_packet);
    u8 *p = dsm.packet;
    p[0] = is_dsmx() ? dsm.id[2] : (u8)~dsm.id[2];
    p[1] = is_dsmx() ? dsm.id[3] : (u8)~dsm.id[3];
    for (int i = 0; i < DSM_SLOTS; i++) {
        u8 ch = map[i];
        u16 word = 0xFFFF;
        if (ch != NO_CH && (dsm.num_channels <= DSM_ONE_PACKET_CHANNELS || ch < dsm.num_channels)) {
            s32 v;
            if (dsm.binding && (Model.limits[ch].flags & CH_FAILSAFE_EN))
                v = Model.limits[ch].failsafe * half / 100 + max / 2;
            else
                v = PROTO_ScaleCentred(Channels[ch], half, max / 2);
            word = (u16)(PROTO_Limit(v, 0, max - 1) | ch << bits);
            if (b_packet && i == 0)
                word |= 0x8000;
        }
        p[2 + 2 * i] = (u8)(word >> 8);
        p[3 + 2 * i] = (u8)word;
    }
}

/* Radio channel, CRC seed, SOP and data codes of the next packet. */
static void set_sop_data_crc(void)
{
    u8 ch = dsm.channels[dsm.chidx];
    int row = is_dsmx() ? (ch - 2) % PN_ROWS : ch % PN_ROWS;
    CYRF_ConfigRFChannel(ch);
    CYRF_ConfigCRCSeed(dsm.crcidx ? (u16)~dsm.crc : dsm.crc);
    CYRF_ConfigSOPCode(pncodes[row][dsm.sop_col]);
    CYRF_ConfigDataCode(pncodes[row][dsm.data_col], 8);
    if (row == 3 && dsm.data_col == 7 && option_on(OPT_ORANGERX))
        CYRF_ConfigDataCode(orangerx_code, 8);
    else
        CYRF_ConfigDataCode(pncodes[row][dsm.data_col + 1], 8);
    dsm.chidx = (u8)((dsm.chidx + 1) % (is_dsmx() ? DSMX_RADIO_CHANNELS : DSM2_RADIO_CHANNELS));
    dsm.crcidx = !dsm.crcidx;
}

/* ---- telemetry ---- */

static u16 word_at(int k, int little) /* w1 ... w7 */
{
    const u8 *b = dsm.packet + 2 * k;
    return little ? (u16)(b[0] | b[1] << 8) : (u16)(b[0] << 8 | b[1]);
}

/* Packed decimal digits, lowest nibble first, read without checking them. */
static u32 bcd(u32 x)
{
    u32 value = 0, scale = 1;
    for (; x; x >>= 4, scale *= 10)
        value += (x & 0x0F) * scale;
    return value;
}

/* Degrees (byte 3) and ten-thousandths of minutes (bytes 0-2) in packed
 * decimal, into thousandths of an arc-second. */
static s32 coord(const u8 *p)
{
    return (s32)(bcd(p[3]) * 3600000u + bcd((u32)p[2] << 16 | (u32)p[1] << 8 | p[0]) * 6u);
}

static void set_value(int id, s32 value)
{
    Telemetry.value[id] = value;
    TELEMETRY_SetUpdated(id);
}

/* With "F.Log filter" on: a flight log whose counters jump is noise. */
static int flight_log_plausible(const u16 *w)
{
    if (w[6] > FLOG_MAX_HOLDS)
        return 0;
    if (w[6] > Telemetry.value[TELEM_DSM_FLOG_HOLDS])
        return 1;
    for (int k = 1; k <= 4; k++)
        if (w[k] != NO_READING && w[k] > Telemetry.value[TELEM_DSM_FLOG_FADESA + k - 1] + FLOG_MAX_JUMP)
            return 0;
    return w[5] <= Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] + FLOG_MAX_JUMP;
}

static void parse_words(u8 type, int first_id, int count, const u16 *w)
{
    if ((type & 0x7F) == TELEM_PKT_FLOG && option_on(OPT_FLOG_FILTER) && !flight_log_plausible(w))
        return;
    for (int k = 1; k <= count; k++) {
        Telemetry.value[first_id + k - 1] = w[k];
        if (w[k] != NO_READING)
            TELEMETRY_SetUpdated(first_id + k - 1);
    }
}

static void parse_gps1(const u16 *w)
{
    const u8 *p = dsm.packet;
    s32 alt = (s32)bcd((u32)dsm.gps_alt_hi << 24 | (u32)w[1] << 8);
    Telemetry.gps.altitude = p[15] & 0x80 ? -alt : alt;
    s32 lat = coord(p + 4);
    Telemetry.gps.latitude = p[15] & 0x01 ? lat : -lat;
    s32 lon = coord(p + 8);
    if (p[15] & 0x04)
        lon += HUNDRED_DEGREES;
    Telemetry.gps.longitude = p[15] & 0x02 ? lon : -lon;
    Telemetry.gps.heading = (u16)bcd(w[6]);
    TELEMETRY_SetUpdated(TELEM_GPS_ALT);
    TELEMETRY_SetUpdated(TELEM_GPS_LAT);
    TELEMETRY_SetUpdated(TELEM_GPS_LONG);
    TELEMETRY_SetUpdated(TELEM_GPS_HEADING);
}

static void parse_gps2(const u16 *w)
{
    const u8 *p = dsm.packet;
    /* tenths of a knot into mm/s */
    Telemetry.gps.velocity = (u32)((u64)bcd(w[1]) * 5556 / 108);
    Telemetry.gps.time = (bcd(p[7]) & 0x1F) << 12 | (bcd(p[6]) & 0x3F) << 6 | (bcd(p[5]) & 0x3F);
    Telemetry.gps.satcount = (u8)bcd(p[8]);
    dsm.gps_alt_hi = p[9];
    TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
    TELEMETRY_SetUpdated(TELEM_GPS_TIME);
    TELEMETRY_SetUpdated(TELEM_GPS_SATCOUNT);
}

static void parse_telemetry_packet(void)
{
    const u8 *p = dsm.packet;
    u8 type = p[0];
    /* these senders put their words low byte first */
    int little = (type >= TELEM_PKT_JETCAT && type <= TELEM_PKT_RXPCAP) || type == TELEM_PKT_FPCAP;
    u16 w[DSM_SLOTS + 1];
    for (int k = 1; k <= DSM_SLOTS; k++)
        w[k] = word_at(k, little);
    for (int i = 0; i < NUM_ELEMS(word_types); i++) {
        if (word_types[i].type == type) {
            parse_words(type, word_types[i].first_id, word_types[i].count, w);
            return;
        }
    }
    switch (type) {
    case TELEM_PKT_PBOX:
        set_value(TELEM_DSM_PBOX_VOLT1, w[1]);
        set_value(TELEM_DSM_PBOX_VOLT2, w[2]);
        set_value(TELEM_DSM_PBOX_CAPACITY1, w[3]);
        set_value(TELEM_DSM_PBOX_CAPACITY2, w[4]);
        set_value(TELEM_DSM_PBOX_ALARMV1, p[15] & 0x01);
        set_value(TELEM_DSM_PBOX_ALARMV2, p[15] & 0x02);
        set_value(TELEM_DSM_PBOX_ALARMC1, p[15] & 0x04);
        set_value(TELEM_DSM_PBOX_ALARMC2, p[15] & 0x08);
        break;
    case TELEM_PKT_JETCAT:
        set_value(TELEM_DSM_JETCAT_STATUS, p[2]);
        set_value(TELEM_DSM_JETCAT_THROTTLE, (s32)bcd(p[3]));
        set_value(TELEM_DSM_JETCAT_PACKVOLT, (s32)bcd(w[2]));
        set_value(TELEM_DSM_JETCAT_PUMPVOLT, (s32)bcd(w[3]));
        set_value(TELEM_DSM_JETCAT_RPM, (s32)bcd(w[4] & 0x0FFF));
        set_value(TELEM_DSM_JETCAT_TEMPEGT, (s32)bcd(w[6]));
        set_value(TELEM_DSM_JETCAT_OFFCOND, p[15]);
        break;
    case TELEM_PKT_ESC:
        set_value(TELEM_DSM_ESC_RPM, w[1] * 10);
        set_value(TELEM_DSM_ESC_VOLT1, w[2]);
        set_value(TELEM_DSM_ESC_TEMP1, w[3]);
        set_value(TELEM_DSM_ESC_AMPS1, w[4]);
        set_value(TELEM_DSM_ESC_TEMP2, w[5]);
        set_value(TELEM_DSM_ESC_AMPS2, p[12]);
        set_value(TELEM_DSM_ESC_VOLT2, p[13] * 5);
        set_value(TELEM_DSM_ESC_THROTTLE, p[14] * 5);
        set_value(TELEM_DSM_ESC_OUTPUT, p[15] * 5);
        break;
    case TELEM_PKT_FLOG_RPM:
    case TELEM_PKT_FLOG_RPM | 0x80:
        /* w1 is the period of one revolution in microseconds */
        set_value(TELEM_DSM_FLOG_RPM1, w[1] != NO_READING && w[1] >= RPM_MIN_PERIOD ? 60000000 / w[1] : 0);
        set_value(TELEM_DSM_FLOG_VOLT2, w[2]);
        /* degrees Fahrenheit into Celsius */
        set_value(TELEM_DSM_FLOG_TEMP1, w[3] != TEMP_NO_READING ? (w[3] * 5 - 160) / 9 : 0);
        break;
    case TELEM_PKT_GPS1: parse_gps1(w); break;
    case TELEM_PKT_GPS2: parse_gps2(w); break;
    default: break;
    }
}

static void put_word(int k, u16 value)
{
    dsm.packet[2 * k] = (u8)(value >> 8);
    dsm.packet[2 * k + 1] = (u8)value;
}

/* Without a radio module the host makes up the receiver's reports, so the
 * telemetry pages show changing values: at the end of every receive window a
 * flight log (fades and frame losses counting up now and then, no holds, the
 * receiver at 4.80-5.19 V), then the RPM sensor (3000-12000 rpm), a 3S
 * battery (11.10-12.59 V) and the temperature (20-41 C). */
static void emulated_reception(void)
{
    u32 r = rand32();
    memset(dsm.packet, 0xFF, sizeof(dsm.packet));
    dsm.packet[0] = TELEM_PKT_FLOG;
    dsm.packet[1] = 0x00;
    for (int k = 1; k <= 5; k++)
        put_word(k, (u16)(Telemetry.value[TELEM_DSM_FLOG_FADESA + k - 1] + ((r >> k) & 1)));
    put_word(6, 0);
    put_word(7, (u16)(480 + (r >> 8) % 40));
    parse_telemetry_packet();

    r = rand32();
    memset(dsm.packet, 0xFF, sizeof(dsm.packet));
    dsm.packet[0] = TELEM_PKT_FLOG_RPM;
    dsm.packet[1] = 0x00;
    put_word(1, (u16)(60000000 / (3000 + r % 9000))); /* the period of a revolution, us */
    put_word(2, (u16)(1110 + (r >> 14) % 150));
    put_word(3, (u16)(68 + (r >> 22) % 40)); /* Fahrenheit */
    parse_telemetry_packet();
}

/* The end of a receive window. */
static void receive(void)
{
    /* bytes a short reply does not fill must not be those of the last packet sent */
    memset(dsm.packet, 0, sizeof(dsm.packet));
    if (CYRF_ReadReceived(dsm.packet) > 0)
        parse_telemetry_packet();
    if (PROTO_EmulatedTelemetry())
        emulated_reception();
}

/* Ends the receive window at once and opens the next one. */
static void restart_receive(void)
{
    CYRF_WriteRegister(CYRF_0F_XACT_CFG, CYRF_ReadRegister(CYRF_0F_XACT_CFG) | CYRF_FRC_END);
    for (int i = 0; i < XACT_POLLS; i++)
        if (!(CYRF_ReadRegister(CYRF_0F_XACT_CFG) & CYRF_FRC_END))
            break;
    CYRF_StartReceive();
}

/* ---- the frame ---- */

static u16 dsm2_cb(void)
{
    if (dsm.state < DSM2_CHANSEL) {
        dsm.state++;
        if (dsm.state & 1) {
            CYRF_WriteDataPacket(dsm.packet);
            return 8500;
        }
        CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS);
        return 1500;
    }
    int a = dsm.state < DSM2_CH1_WRITE_B;
    switch (dsm.state) {
    case DSM2_CHANSEL:
        CYRF_WriteRegisterTable(transfer_vals, NUM_ELEMS(transfer_vals));
        CYRF_SetTxRxMode(TX_EN);
        dsm.chidx = 0;
        dsm.crcidx = 0;
        set_sop_data_crc();
        dsm.state = DSM2_CH1_WRITE_A;
        return 10000;
    case DSM2_CH1_WRITE_A:
    case DSM2_CH1_WRITE_B:
    case DSM2_CH2_WRITE_A:
    case DSM2_CH2_WRITE_B:
        /* built for the first radio channel, sent again on the second */
        if (dsm.state == DSM2_CH1_WRITE_A || dsm.state == DSM2_CH1_WRITE_B)
            build_data_packet(!a);
        CYRF_WriteDataPacket(dsm.packet);
        dsm.state++;
        return 1550;
    case DSM2_CH1_CHECK_A:
    case DSM2_CH1_CHECK_B: {
        u8 status = CYRF_WaitTxDone(TX_POLLS_FIRST);
        if (option_on(OPT_TELEMETRY) && CYRF_TxFailed(status)) {
            /* the receive windows can leave the chip stuck: set it up again */
            CYRF_Reset();
            start_up();
            CYRF_WriteRegisterTable(transfer_vals, NUM_ELEMS(transfer_vals));
            CYRF_SetTxRxMode(TX_EN);
        }
        set_sop_data_crc();
        dsm.state++;
        return 2460;
    }
    case DSM2_CH2_CHECK_A:
    case DSM2_CH2_CHECK_B:
        CYRF_WaitTxDone(TX_POLLS_SECOND);
        if (a)
            CYRF_WriteRegister(CYRF_03_TX_CFG, TX_CFG_DATA | (Model.tx_power & CYRF_PA_MASK));
        if (option_on(OPT_TELEMETRY)) {
            CYRF_SetTxRxMode(RX_EN);
            CYRF_StartReceive();
            dsm.state++;
            return 4840;
        }
        set_sop_data_crc();
        if (a && dsm.num_channels <= DSM_ONE_PACKET_CHANNELS) {
            dsm.state = DSM2_CH1_WRITE_A;
            return 16440;
        }
        dsm.state = a ? DSM2_CH1_WRITE_B : DSM2_CH1_WRITE_A;
        return 5440;
    case DSM2_CH2_READ_A:
    case DSM2_CH2_READ_B:
        receive();
        if (a && dsm.num_channels <= DSM_ONE_PACKET_CHANNELS) {
            /* one packet per frame: a second window in the time of packet B */
            restart_receive();
            dsm.state = DSM2_CH2_READ_B;
            return 11000;
        }
        CYRF_SetTxRxMode(TX_EN);
        set_sop_data_crc();
        dsm.state = a ? DSM2_CH1_WRITE_B : DSM2_CH1_WRITE_A;
        return 600;
    default: /* not reached: every state is handled above */ dsm.state = DSM2_CHANSEL; return 10000;
    }
}

/* ---- start ---- */

/* DSMX: 23 channels from the id; each band holds at most 8, 7 and 8 of them,
 * all of the parity the id's lowest bit does not have. The generator has a
 * full period, so every candidate comes round and the list always fills. */
static void calc_dsmx_channels(void)
{
    u32 id = ~((u32)dsm.id[0] << 24 | (u32)dsm.id[1] << 16 | (u32)dsm.id[2] << 8 | dsm.id[3]);
    u32 t = id;
    int count = 0, low = 0, mid = 0, high = 0;
    while (count < DSMX_RADIO_CHANNELS) {
        t = t * 1664525u + 1013904223u;
        u8 c = (u8)((t >> 8) % 73 + 3); /* 3 ... 75 */
        if ((c & 1) == (id & 1))
            continue;
        int seen = 0;
        for (int i = 0; i < count; i++)
            seen |= dsm.channels[i] == c;
        if (seen)
            continue;
        int *band = c <= 27 ? &low : c <= 51 ? &mid : &high;
        if (*band >= (band == &mid ? 7 : 8))
            continue;
        (*band)++;
        dsm.channels[count++] = c;
    }
}

/* DSM2: two different channels of the ten quietest. The scan's picks lie at
 * least five channels apart, so the list holds two different ones at least. */
static void pick_dsm2_channels(void)
{
    u8 list[DSM2_SCAN_CHANNELS];
    CYRF_FindBestChannels(list, DSM2_SCAN_CHANNELS, 5, 3, 75);
    dsm.channels[0] = list[rand32() % DSM2_SCAN_CHANNELS];
    do
        dsm.channels[1] = list[rand32() % DSM2_SCAN_CHANNELS];
    while (dsm.channels[1] == dsm.channels[0]);
}

static void initialize(int bind)
{
    CLOCK_StopTimer();
    memset(&dsm, 0, sizeof(dsm));
    CYRF_Reset();
    start_up();
    memcpy(dsm.id, cyrfmfg_id, sizeof(dsm.id));
    PROTO_FoldFixedId(dsm.id);
    if (is_dsmx())
        calc_dsmx_channels();
    else
        pick_dsm2_channels();
    dsm.crc = (u16) ~(dsm.id[0] << 8 | dsm.id[1]);
    dsm.crcidx = 0;
    dsm.sop_col = (dsm.id[0] + dsm.id[1] + dsm.id[2] + 2) & 7;
    dsm.data_col = 7 - dsm.sop_col;
    dsm.num_channels = (u8)PROTO_Limit(Model.num_channels, DSM_MIN_CHANNELS, DSM_MAX_CHANNELS);
    if (bind) {
        dsm.state = DSM2_BIND;
        PROTOCOL_SetBindState(BIND_TIME_MS);
        CYRF_WriteRegisterTable(bind_vals, NUM_ELEMS(bind_vals));
        CYRF_ConfigRFChannel(BIND_RADIO_CHANNEL);
        CYRF_ConfigDataCode(pncodes[0][8], 8);
        CYRF_ConfigDataCode(pncodes[0][8], 8);
        build_bind_packet();
        dsm.binding = 1;
    } else {
        dsm.state = DSM2_CHANSEL;
        dsm.binding = 0;
    }
    CYRF_SetTxRxMode(TX_EN);
    CLOCK_StartTimer(FIRST_DELAY, dsm2_cb);
}

uintptr_t DSM2_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET: return CYRF_StopAndReset();
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_NUMCHAN: return DSM_MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN: return DSM_DEFAULT_CHANNELS;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS: return PROTO_CheckOptions(dsm_opts);
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)(option_on(OPT_TELEMETRY) ? PROTO_TELEM_ON : PROTO_TELEM_OFF);
    case PROTOCMD_TELEMETRYTYPE: return TELEM_DSM;
    default: return 0;
    }
}
