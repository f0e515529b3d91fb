/* The DEVO receiver protocol on the CYRF6936: up to 12 channels in groups of
 * four, three hop channels from a quiet-channel scan, failsafe beacons, binding
 * by itself without a fixed id, and telemetry listened for after three of every
 * four packets. */
#include "clock.h"
#include "config/language.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/cyrf_family.h"
#include "telemetry.h"

// Runs a timer-driven transmitter whose state lives in the statics below. DEVO_Cmds is the entry:
// initialize sets up the chip, the channels and the id, then starts devo_cb or devo_telemetry_cb.
// Both callbacks split a 2400 us period into steps counted by txState: DEVO_BuildPacket fills the
// shared buffer and advances state and pkt_num, and a later step waits for the transmission before
// the code or channel may change. The telemetry callback reuses the same buffer for replies, which
// parse_telemetry_packet unscrambles and files in Telemetry.
#define PKTS_PER_CHANNEL 4
#define BIND_PACKETS 4
#define BIND_TIME_MS 12000
#define PACKET_PERIOD 2400 /* us between two packets */
#define TX_WAIT_PLAIN 21   /* status polls for transmit complete */
#define TX_WAIT_TELEM 20
#define DEVO_CH_SCALE 1600 /* full throw of a channel in a packet */
#define DEVO_MAX_CHANNELS 12

// The two bind states alternate until bind_counter runs out, and DEVO_BOUND marks the hand-over
// after the last of them. DEVO_BOUND_1 to DEVO_BOUND_10 then form a loop of nine data packets and
// one beacon. The values must stay consecutive because DEVO_BuildPacket steps with state + 1.
enum PktState {
    DEVO_BIND = 0,
    DEVO_BIND_SENDCH,
    DEVO_BOUND,
    DEVO_BOUND_1,
    DEVO_BOUND_2,
    DEVO_BOUND_3,
    DEVO_BOUND_4,
    DEVO_BOUND_5,
    DEVO_BOUND_6,
    DEVO_BOUND_7,
    DEVO_BOUND_8,
    DEVO_BOUND_9,
    DEVO_BOUND_10,
};

// These go in the low nibble of byte 0, below the channel count: the second group of an 8-channel
// model gives 0x80 + 0x0B + 1 = 0x8C.
enum DevoPacketType {
    PKT_FAILSAFE_LOW = 0x07,  /* failsafe beacon, channels 1-8 */
    PKT_FAILSAFE_HIGH = 0x08, /* failsafe beacon, channels 9-12 */
    PKT_BIND = 0x0A,
    PKT_DATA = 0x0B, /* + group: channels 1-4, 5-8, 9-12 */
};

enum DevoTelemType {
    TELEM_PKT_VOLT_RPM = 0x30,
    TELEM_PKT_TEMP = 0x31,
    TELEM_PKT_LONG = 0x32,
    TELEM_PKT_LAT = 0x33,
    TELEM_PKT_ALT = 0x34,
    TELEM_PKT_SPEED = 0x35,
    TELEM_PKT_TIME = 0x36,
};

enum { DEVO_OPT_TELEMETRY = 0 };
enum { TELEM_ON = 0, TELEM_OFF = 1 };

static const char *const devo_opts[] = {
    "Telemetry", "On", "Off", NULL, NULL,
};

static const u8 sopcodes[10][8] = {
    {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91}, {0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F},
    {0xEF, 0x64, 0xB0, 0x2A, 0xD2, 0x8F, 0xB1, 0x2A}, {0x66, 0xCD, 0x7C, 0x50, 0xDD, 0x26, 0x7C, 0x50},
    {0x5C, 0xE1, 0xF6, 0x44, 0xAD, 0x16, 0xF6, 0x44}, {0x5A, 0xCC, 0xAE, 0x46, 0xB6, 0x31, 0xAE, 0x46},
    {0xA1, 0x78, 0xDC, 0x3C, 0x9E, 0x82, 0xDC, 0x3C}, {0xB9, 0x8E, 0x19, 0x74, 0x6F, 0x65, 0x18, 0x74},
    {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49}, {0x97, 0xE5, 0x14, 0x72, 0x7F, 0x1A, 0x14, 0x72},
};

static const struct CYRF_RegValue devo_setup[] = {
    {CYRF_1D_MODE_OVERRIDE, 0x38}, {CYRF_03_TX_CFG, 0x0F},         {CYRF_06_RX_CFG, 0x4A},
    {CYRF_0B_PWR_CTRL, 0x00},      {CYRF_10_FRAMING_CFG, 0xA4},    {CYRF_11_DATA32_THOLD, 0x05},
    {CYRF_12_DATA64_THOLD, 0x0E},  {CYRF_1B_TX_OFFSET_LSB, 0x55},  {CYRF_1C_TX_OFFSET_MSB, 0x05},
    {CYRF_32_AUTO_CAL_TIME, 0x3C}, {CYRF_35_AUTOCAL_OFFSET, 0x14}, {CYRF_39_ANALOG_CTRL, 0x01},
    {CYRF_1E_RX_OVERRIDE, 0x10},   {CYRF_1F_TX_OVERRIDE, 0x00},    {CYRF_01_TX_LENGTH, 0x10},
    {CYRF_27_CLK_OVERRIDE, 0x02},  {CYRF_28_CLK_EN, 0x02},
};

static u8 packet[16];
static enum PktState state;
// Step within one packet period: 0 builds and sends, 1 checks the transmission, 2 (telemetry
// callback only) collects the reply.
static u8 txState;
// Packets left in the bind phase. It drives the bind states without a fixed id, and only sets the
// bind bits of byte 10 when a fixed id is in use.
static s16 bind_counter;
static u32 fixed_id;
// Three hop channels plus copies of the first two, so that radio_ch_ptr[1] and [2] name the next
// two hops without a wrap: from index 2 they read entries 3 and 4, which equal 0 and 1.
static u8 radio_ch[5];
static u8 *radio_ch_ptr = radio_ch;
static u8 pkt_num;
static u8 cyrfmfg_id[6];
static u8 num_channels;
static u8 ch_idx;
static u8 use_fixed_id;
static u8 failsafe_pkt;

static void cyrf_init(void) { CYRF_WriteRegisterTable(devo_setup, NUM_ELEMS(devo_setup)); }

// XOR with the repeating four id bytes is its own inverse, so the same call also unscrambles a
// reply. Byte 0 stays in the clear.
static void scramble_pkt(void)
{
    for (int i = 0; i < 15; i++)
        packet[i + 1] ^= cyrfmfg_id[i % 4];
}

static void add_pkt_suffix(void)
{
    u8 bind_state = 0x00;
    if (use_fixed_id)
        bind_state = bind_counter > 0 ? 0xC0 : 0x80;
    // The low bits count down the packets left on this channel: pkt_num 0 to 3 gives 3 to 0, and
    // the hop follows the 0.
    packet[10] = bind_state | (PKTS_PER_CHANNEL - 1 - pkt_num);
    packet[11] = radio_ch_ptr[1];
    packet[12] = radio_ch_ptr[2];
    packet[13] = fixed_id & 0xff;
    packet[14] = (fixed_id >> 8) & 0xff;
    packet[15] = (fixed_id >> 16) & 0xff;
}

static void build_beacon_pkt(int upper)
{
    packet[0] = (u8)(num_channels * 16 + (upper ? PKT_FAILSAFE_HIGH : PKT_FAILSAFE_LOW));
    int slots = upper ? 4 : 8;
    int first = upper ? 8 : 0;
    u8 enable = 0;
    for (int k = 0; k < slots; k++) {
        int ch = first + k;
        if (ch < Model.num_channels && ch < DEVO_MAX_CHANNELS && (Model.limits[ch].flags & CH_FAILSAFE_EN)) {
            // A signed value is stored as two's complement: -100 becomes 0x9C.
            packet[k + 1] = (u8)Model.limits[ch].failsafe;
            // Bit 7 stands for the first slot. A set bit tells a real failsafe of 0 from a channel
            // that has none.
            enable |= (u8)(0x80 >> k);
        } else {
            packet[k + 1] = 0;
        }
    }
    packet[9] = enable;
    add_pkt_suffix();
}

static void build_bind_pkt(void)
{
    packet[0] = (u8)(num_channels * 16 + PKT_BIND);
    packet[1] = bind_counter & 0xff;
    packet[2] = (bind_counter >> 8) & 0xff;
    packet[3] = radio_ch_ptr[0];
    packet[4] = radio_ch_ptr[1];
    packet[5] = radio_ch_ptr[2];
    packet[6] = cyrfmfg_id[0];
    packet[7] = cyrfmfg_id[1];
    packet[8] = cyrfmfg_id[2];
    packet[9] = cyrfmfg_id[3];
    add_pkt_suffix();
    /* the receiver learns the id only through the manufacturer bytes */
    packet[13] ^= cyrfmfg_id[0];
    packet[14] ^= cyrfmfg_id[1];
    packet[15] ^= cyrfmfg_id[2];
}

static void build_data_pkt(void)
{
    packet[0] = (u8)(num_channels * 16 + PKT_DATA + ch_idx);
    // The low nibble is constant and the high nibble collects one sign bit per channel. With the
    // second channel at -5000, the magnitude is 800 (0x0320), bytes 3 and 4 are 0x20 and 0x03, and
    // the sign byte becomes 0x4B.
    u8 sign = PKT_DATA;
    for (int k = 0; k < 4; k++) {
        /* 64-bit product: a channel far beyond full throw must not overflow */
        s32 ch = Channels[ch_idx * 4 + k];
        s64 value = (s64)ch * DEVO_CH_SCALE / 10000;
        /* the sign is the channel's: -1 ... -6 scale to 0 but are negative */
        if (ch < 0)
            sign |= (u8)(0x80 >> k);
        if (value < 0)
            value = -value;
        packet[2 * k + 1] = (u8)(value & 0xff);
        packet[2 * k + 2] = (u8)((value >> 8) & 0xff);
    }
    packet[9] = sign;
    // Groups rotate by data packet, whatever the state: 12 channels send groups 0, 1, 2, 0.
    ch_idx++;
    if (ch_idx * 4 >= num_channels)
        ch_idx = 0;
    add_pkt_suffix();
}

static void DEVO_BuildPacket(void)
{
    switch (state) {
    case DEVO_BIND:
        bind_counter--;
        build_bind_pkt();
        state = DEVO_BIND_SENDCH;
        break;
    case DEVO_BIND_SENDCH:
        bind_counter--;
        build_data_pkt();
        scramble_pkt();
        // Starting from 4, the counter allows bind, data, bind, data. The fourth packet brings it
        // to 0 and also wraps pkt_num, so the change of code and the first hop fall together.
        if (bind_counter <= 0) {
            state = DEVO_BOUND;
            PROTOCOL_SetBindState(0);
        } else {
            state = DEVO_BIND;
        }
        break;
    case DEVO_BOUND_10:
        // Above 8 channels the two beacon halves alternate, so each goes out once in twenty
        // packets.
        build_beacon_pkt(num_channels > 8 ? failsafe_pkt : 0);
        failsafe_pkt = failsafe_pkt ? 0 : 1;
        scramble_pkt();
        state = DEVO_BOUND_1;
        break;
    default: /* DEVO_BOUND ... DEVO_BOUND_9 */
        build_data_pkt();
        scramble_pkt();
        state = (enum PktState)(state + 1);
        // Reached with a positive counter after a bind request on a fixed id: data packets count
        // it down, beacons do not.
        if (bind_counter > 0) {
            bind_counter--;
            if (bind_counter == 0)
                PROTOCOL_SetBindState(0);
        }
        break;
    }
    // Advanced only after building, since the suffix needs the old number. For the callbacks, 0
    // therefore means the fourth packet on this channel has just been sent.
    pkt_num = (pkt_num + 1) % PKTS_PER_CHANNEL;
}

static void cyrf_set_bound_sop_code(void)
{
    /* the bound codes follow from the manufacturer id alone, so the receiver
     * can work them out from the bind packet */
    u8 crc = (u8)(cyrfmfg_id[0] + (cyrfmfg_id[1] >> 6) + cyrfmfg_id[2]);
    // A zero sum is replaced so that the bound seed never equals the seed 0 used for binding.
    if (!crc)
        crc = 1;
    // The sum is cut to 8 bits before the modulo, and the receiver's result depends on that: id
    // bytes 0x50, 0x81, 0x30 add up to 0x1F1, cut to 241, which picks row 1 and not row 7.
    u8 sopidx = (u8)(4 * cyrfmfg_id[0] + cyrfmfg_id[1] + cyrfmfg_id[2]) % 10;
    CYRF_SetTxRxMode(TX_EN);
    CYRF_ConfigCRCSeed((u16)((crc << 8) + crc));
    CYRF_ConfigSOPCode(sopcodes[sopidx]);
    CYRF_SetPower(Model.tx_power);
}

// The pointer stays within the first three entries; the last two are only read ahead. Setting the
// power here lets a changed Model.tx_power take effect at the next hop.
static void hop(void)
{
    CYRF_SetPower(Model.tx_power);
    radio_ch_ptr = radio_ch_ptr == &radio_ch[2] ? radio_ch : radio_ch_ptr + 1;
    CYRF_ConfigRFChannel(*radio_ch_ptr);
}

// Called once the transmission is done, because the last bind-phase packet still has to leave with
// the bind code. Entering at DEVO_BOUND_3 leaves seven data packets before the first beacon.
static void enter_bound_after_bind(void)
{
    if (state == DEVO_BOUND) {
        state = DEVO_BOUND_3;
        cyrf_set_bound_sop_code();
    }
}

static u16 devo_cb(void)
{
    if (txState == 0) {
        txState = 1;
        DEVO_BuildPacket();
        CYRF_WriteDataPacket(packet);
        return 1200;
    }
    txState = 0;
    if (!(CYRF_WaitTxDone(TX_WAIT_PLAIN) & CYRF_TXC_IRQ))
        return 1200;
    enter_bound_after_bind();
    if (pkt_num == 0)
        hop();
    return 1200;
}

/* Reads two ASCII digits (unchecked: each byte minus '0'). */
static s32 digits2(const u8 *p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

/* Decimal text in thousandths, read over at most 7 bytes: "12.5" is 12500. */
static s64 text_to_thousandths(const u8 *p)
{
    static const int scale[3] = {100, 10, 1};
    // Seven digits in thousandths reach 9,999,999,000, which needs more than 32 bits.
    s64 value = 0;
    int decimals = -1;
    for (int i = 0; i < 7 && p[i]; i++) {
        if (p[i] == '.') {
            if (decimals < 0) {
                value *= 1000;
                decimals = 0;
            }
            continue;
        }
        if (decimals < 0) {
            value = value * 10 + (p[i] - '0');
        } else {
            value += (p[i] - '0') * scale[decimals];
            if (++decimals == 3)
                break;
        }
    }
    /* a whole number without a point still counts in thousandths */
    if (decimals < 0)
        value *= 1000;
    return value;
}

/* Degrees, minutes and ten-thousandths of a minute into thousandths of an arc-second. */
static s32 gps_coordinate(s32 degrees, s32 minutes, s32 fraction, int negative)
{
    // One ten-thousandth of a minute is 6 thousandths of an arc-second: 52 degrees 30.5000 minutes
    // is 187200000 + 1800000 + 30000 = 189030000.
    s64 value = (s64)degrees * 3600000 + (s64)minutes * 60000 + (s64)fraction * 6;
    if (negative)
        value = -value;
    return (s32)(u32)value;
}

// The value is stored even when mark is 0; only the updated flag tells a fresh reading from an
// absent one.
static void set_value(int id, s32 value, int mark)
{
    Telemetry.value[id] = value;
    if (mark)
        TELEMETRY_SetUpdated(id);
}

static void parse_telemetry_packet(void)
{
    scramble_pkt(); /* unscramble */
    // Our own packets carry 4, 8 or 12 in this nibble, so they cannot pass as telemetry.
    if ((packet[0] & 0xF0) != 0x30)
        return;
    u32 id = (u32)packet[13] | ((u32)packet[14] << 8) | ((u32)packet[15] << 16);
    if (id != (fixed_id & 0xFFFFFF))
        return;
    const u8 *p = packet;
    switch (p[0]) {
    case TELEM_PKT_VOLT_RPM:
        set_value(TELEM_DEVO_VOLT1, p[1], p[1] != 0);
        set_value(TELEM_DEVO_VOLT2, p[3], p[3] != 0);
        set_value(TELEM_DEVO_VOLT3, p[5], p[5] != 0);
        set_value(TELEM_DEVO_RPM1, p[7] * 120, p[7] != 0);
        set_value(TELEM_DEVO_RPM2, p[9] * 120, p[9] != 0);
        break;
    case TELEM_PKT_TEMP:
        for (int i = 0; i < 4; i++)
            set_value(TELEM_DEVO_TEMP1 + i, p[1 + i], p[1 + i] != 0xFF);
        break;
    case TELEM_PKT_LONG:
        Telemetry.gps.longitude = gps_coordinate((p[1] - '0') * 100 + digits2(p + 2), digits2(p + 4),
                                                 digits2(p + 7) * 100 + digits2(p + 9), p[11] == 'W');
        if (p[1])
            TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        break;
    case TELEM_PKT_LAT:
        Telemetry.gps.latitude =
            gps_coordinate(digits2(p + 1), digits2(p + 3), digits2(p + 6) * 100 + digits2(p + 8), p[10] == 'S');
        if (p[1])
            TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        break;
    case TELEM_PKT_ALT:
        Telemetry.gps.altitude = (s32)(u32)text_to_thousandths(p + 1);
        if (p[1])
            TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        break;
    case TELEM_PKT_SPEED:
        Telemetry.gps.velocity = (u32)text_to_thousandths(p + 7);
        if (p[7])
            TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        break;
    case TELEM_PKT_TIME: {
        u32 hour = (u32)digits2(p + 1), minute = (u32)digits2(p + 3), second = (u32)digits2(p + 5);
        u32 day = (u32)digits2(p + 7), month = (u32)digits2(p + 9), year = (u32)digits2(p + 11);
        // The masks keep bad digits from spilling into neighbouring fields. The time 12:34:56
        // fills the low 17 bits with 12 << 12 | 34 << 6 | 56 = 51384.
        Telemetry.gps.time = (year & 0x3F) << 26 | (month & 0x0F) << 22 | (day & 0x1F) << 17 | (hour & 0x1F) << 12 |
                             (minute & 0x3F) << 6 | (second & 0x3F);
        if (p[1])
            TELEMETRY_SetUpdated(TELEM_GPS_TIME);
        break;
    }
    default: break;
    }
}

/* Without a radio module the host makes up the receiver's report, so the
 * telemetry pages show changing values. Bytes 13-15 still hold the last sent
 * packet's scrambled id, which unscrambles to our own. */
static void emulated_reception(void)
{
    packet[0] = (u8)(TELEM_PKT_VOLT_RPM + rand32() % 7);
    for (int i = 1; i <= 12; i++)
        packet[i] = (u8)rand32();
    parse_telemetry_packet();
    /* every id of the store, the RPMs (8, 9) and GPS (59-65) included */
    for (int i = 0; i < NUM_ELEMS(Telemetry.updated); i++)
        Telemetry.updated[i] = 0xFFFFFFFFu;
}

// Each route through the steps adds up to 2400 us: 900 + 1500 without a receive window, 900 + 1300
// + 200 with one.
static u16 devo_telemetry_cb(void)
{
    if (txState == 0) {
        DEVO_BuildPacket();
        CYRF_WriteDataPacket(packet);
        txState = 1;
        return 900;
    }
    if (txState == 1) {
        if (CYRF_TxFailed(CYRF_WaitTxDone(TX_WAIT_TELEM))) {
            /* the chip is stuck: set it up again on the current channel */
            CYRF_Reset();
            cyrf_init();
            cyrf_set_bound_sop_code();
            CYRF_ConfigRFChannel(*radio_ch_ptr);
        } else {
            enter_bound_after_bind();
            // After the fourth packet the time goes to the hop, and during binding nothing is
            // listened for.
            if (pkt_num != 0 && bind_counter == 0) {
                CYRF_SetTxRxMode(RX_EN);
                CYRF_StartReceive();
                txState = 2;
                return 1300;
            }
        }
        if (pkt_num == 0)
            hop();
        txState = 0;
        return 1500;
    }
    if (CYRF_ReadReceived(packet) >= 0)
        parse_telemetry_packet();
    if (PROTO_EmulatedTelemetry())
        emulated_reception();
    CYRF_SetTxRxMode(TX_EN);
    txState = 0;
    return 200;
}

static int telemetry_on(void) { return Model.proto_opts[DEVO_OPT_TELEMETRY] == TELEM_ON; }

static void initialize(void)
{
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    CYRF_GetMfgData(cyrfmfg_id);
    CYRF_SetTxRxMode(TX_EN);
    CYRF_ConfigCRCSeed(0x0000);
    CYRF_ConfigSOPCode(sopcodes[0]);
    CYRF_FindBestChannels(radio_ch, 3, 4, 4, 80);
    radio_ch[3] = radio_ch[0];
    radio_ch[4] = radio_ch[1];
    use_fixed_id = 0;
    failsafe_pkt = 0;
    radio_ch_ptr = radio_ch;
    CYRF_ConfigRFChannel(radio_ch[0]);
    /* whole groups of four; a model file asking for more than 12 or for none
     * still gets one to three groups */
    int n = Model.num_channels;
    if (n > DEVO_MAX_CHANNELS)
        n = DEVO_MAX_CHANNELS;
    if (n < 1)
        n = 1;
    // Rounds up to a multiple of four: 5 becomes 8, 10 becomes 12.
    num_channels = (u8)((n + 3) & ~3);
    pkt_num = 0;
    ch_idx = 0;
    txState = 0;
    if (!Model.fixed_id) {
        fixed_id = ((u32)(radio_ch[0] ^ cyrfmfg_id[0] ^ cyrfmfg_id[3]) << 16) |
                   ((u32)(radio_ch[1] ^ cyrfmfg_id[1] ^ cyrfmfg_id[4]) << 8) |
                   (u32)(radio_ch[2] ^ cyrfmfg_id[2] ^ cyrfmfg_id[5]);
        // Keeps the derived id to six decimal digits: 16777215 would become 777215.
        fixed_id = fixed_id % 1000000;
        bind_counter = BIND_PACKETS;
        state = DEVO_BIND;
        PROTOCOL_SetBindState(BIND_TIME_MS);
    } else {
        fixed_id = Model.fixed_id;
        use_fixed_id = 1;
        state = DEVO_BOUND_1;
        bind_counter = 0;
        cyrf_set_bound_sop_code();
    }
    CLOCK_StartTimer(PACKET_PERIOD, telemetry_on() ? devo_telemetry_cb : devo_cb);
}

// Leaves state and the running timer alone: data packets continue, the next four with 0xC0 in byte
// 10, and telemetry pauses until the counter is back at 0.
static void bind(void)
{
    fixed_id = Model.fixed_id;
    bind_counter = BIND_PACKETS;
    use_fixed_id = 1;
    PROTOCOL_SetBindState(BIND_TIME_MS);
}

uintptr_t DEVO_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET: return CYRF_StopAndReset();
    case PROTOCMD_BIND: bind(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return Model.fixed_id ? 0 : 1;
    case PROTOCMD_NUMCHAN: return DEVO_MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN: return 8;
    case PROTOCMD_CURRENT_ID: return fixed_id;
    case PROTOCMD_GETOPTIONS:
        // Any other stored value falls back to On, so telemetry_on and the option list agree.
        if (Model.proto_opts[DEVO_OPT_TELEMETRY] != TELEM_ON && Model.proto_opts[DEVO_OPT_TELEMETRY] != TELEM_OFF)
            Model.proto_opts[DEVO_OPT_TELEMETRY] = TELEM_ON;
        return (uintptr_t)devo_opts;
    case PROTOCMD_SETOPTIONS: PROTOCOL_Init(0); return 0;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)(telemetry_on() ? PROTO_TELEM_ON : PROTO_TELEM_OFF);
    case PROTOCMD_TELEMETRYTYPE: return TELEM_DEVO;
    default: return 0;
    }
}
