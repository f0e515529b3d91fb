/* Flysky's AFHDS-2A receivers on the A7105: a 38-byte packet every 3850 us on
 * the next of 16 hop channels, then a receive window for the receiver's reply
 * (its voltage and signal strength, or a request for the settings packet).
 * Stick packets carry 14 channels as pulse widths; settings packets the
 * receiver's output mode and servo rate; failsafe packets the failsafe
 * positions. Binding swaps transmitter and receiver ids; the receiver id is kept
 * in the model's options so that a model stays bound. */
#include "clock.h"
#include "misc.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/a7105_family.h"
#include "telemetry.h"

// Runs one timer callback as a state machine that alternates a transmit step and a receive step,
// 1700 and 2150 us long, which together make the 3850 us packet period. RECEIVE_BIT in state tells
// the two apart. A reply caught in a receive window is read in the next transmit step, after the
// new packet has gone to the chip, and it can move binding forward or choose the type of the
// following packet. initialize() derives the transmitter id and hop table, then enters at BIND1,
// or at DATA1 with the receiver id stored in the model.
#define PACKET_SIZE 38
#define RX_PACKET_SIZE 37 /* bytes of a reply read from the FIFO */
#define NUM_HOPS 16
#define NUM_WORDS 14 /* channel words of a stick or failsafe packet */
#define TX_DELAY 1700
#define RX_DELAY 2150
#define FIRST_DELAY 50000
#define IDLE_DELAY 3850
#define SETTINGS_EVERY 1313 /* packets between two settings packets */
#define FAILSAFE_EVERY 1569
#define BIND_REPLIES 3 /* BIND4 packets after the receiver said it is ready, less one */
#define BIND_CH_ODD 0x0D
#define BIND_CH_EVEN 0x8C
#define RECEIVE_BIT 0x80 /* state: a receive window comes next */
#define CALIBRATION_ID 0x5475C52Au
#define MAX_SENSORS 7

enum { PACKET_STICKS = 0, PACKET_SETTINGS = 1, PACKET_FAILSAFE = 2 };
enum { BIND1 = 0, BIND2, BIND3, BIND4, DATA1 };
enum { PWM_IBUS = 0, PPM_IBUS, PWM_SBUS, PPM_SBUS };
enum { PROTOOPTS_OUTPUTS = 0, PROTOOPTS_SERVO_HZ, PROTOOPTS_RXID, PROTOOPTS_RXID2 };
enum {
    SENSOR_RX_VOLTAGE = 0x00,
    SENSOR_RX_ERR_RATE = 0xFE,
    SENSOR_RX_RSSI = 0xFC,
    SENSOR_RX_NOISE = 0xFB,
    SENSOR_RX_SNR = 0xFA,
    SENSOR_END = 0xFF,
};
enum {
    PKT_STICKS = 0x58,
    PKT_FAILSAFE = 0x56,
    PKT_SETTINGS = 0xAA,
    PKT_BIND1 = 0xBB,
    PKT_BIND = 0xBC,
    PKT_TELEMETRY = 0xAA,
};

#define SERVO_HZ_MIN 50
#define SERVO_HZ_MAX 400

static const char *const afhds2a_opts[] = {
    "Outputs",  "PWM/IBUS", "PPM/IBUS", "PWM/SBUS", "PPM/SBUS", NULL, /* PROTOOPTS_OUTPUTS */
    "Servo Hz", "50",       "400",      "5",        NULL,             /* PROTOOPTS_SERVO_HZ */
    "RX ID",    "-32768",   "32767",    "1",        NULL,             /* PROTOOPTS_RXID */
    "RX ID2",   "-32768",   "32767",    "1",        NULL,             /* PROTOOPTS_RXID2 */
    NULL,
};

/* Register image written at set-up, registers 0x00-0x31 (0xFF: left alone). */
static const u8 AFHDS2A_regs[] = {
    0xFF, 0x62, 0x00, 0x25, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x3C, 0x05, 0x00, 0x50, 0x9E,
    0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x4F, 0x62, 0x80, 0xFF, 0xFF, 0x2A, 0x32, 0xC3, 0x1F, 0x1E, 0xFF,
    0x00, 0xFF, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00, 0x01, 0x0F,
};
static_assert(sizeof(AFHDS2A_regs) == 0x32, "one entry per register 0x00-0x31");

// Shared by both directions: reading a reply overwrites it. Each builder therefore writes all 38
// bytes, and replies are read only after the outgoing packet has been passed to A7105_WriteData().
static u8 packet[PACKET_SIZE];
static u8 txid[4];
static u8 rxid[4];
static u8 hopping_frequency[NUM_HOPS];
static u8 packet_type;
// Its parity picks the bind channel; in data mode it schedules the settings and failsafe packets.
static s32 packet_count;
static u8 bind_reply;
static u8 state;
static u8 channel;
static u8 tx_power;

static int afhds2a_init(void)
{
    A7105_WriteID(CALIBRATION_ID);
    A7105_WriteRegImage(AFHDS2A_regs, NUM_ELEMS(AFHDS2A_regs));
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);
    // A failed calibration returns 0 at once, before the final transmit mode and power settings.
    if (!A7105_CalibrateIF(1))
        return 0;
    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_26_VCO_SBCAL_II, 0x3B);
    if (!A7105_CalibrateVCO(0x00, 1) || !A7105_CalibrateVCO(0xA0, 1))
        return 0;
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x0A);
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    tx_power = Model.tx_power;
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);
    return 1;
}

/* 16 channels of one parity (the other than the seed's), distinct, at most five
 * in each of the four bands of the 168 radio channels. */
static void calc_fh_channels(u32 seed)
{
    static const u8 band_end[4] = {42, 85, 128, 168};
    u8 per_band[4] = {0, 0, 0, 0};
    u32 r = seed;
    int idx = 0;
    while (idx < NUM_HOPS) {
        // Advances on every try, rejected ones included. idx stays put after a rejection, so
        // without a new r the same candidate would come up forever.
        r = r * 1664525u + 1013904223u;
        u8 c = (u8)(((r >> (idx % 32)) % 168) + 1);
        if ((c & 1) == (seed & 1))
            continue;
        int dup = 0;
        // Only the entries placed in this run are compared; what an earlier run left beyond idx
        // does not count.
        for (int i = 0; i < idx; i++)
            dup |= hopping_frequency[i] == c;
        if (dup)
            continue;
        int band = 0;
        // Finds the first band whose end is not below c: 100 is above 42 and 85 but not 128, so it
        // falls in band 2. As c is at most 168, the search stops inside the table.
        while (c > band_end[band])
            band++;
        // Five places in each of four bands make 20, enough for the 16 hops, and each band holds
        // at least 20 channels of either parity.
        if (per_band[band] > 4)
            continue;
        per_band[band]++;
        hopping_frequency[idx++] = c;
    }
}

// Derives the transmitter id and the hop table from the serial number and the optional fixed id,
// so both come out the same at every start and a bound receiver still matches. The order and
// number of generator steps are part of the result: changing them gives existing models another id
// and other hops, and they would have to be bound again.
static void initialize_tx_id(void)
{
    u32 s = PROTO_SERIAL_ID_SEED;
    u8 serial[PROTO_SERIAL_BYTES];
    PROTO_FeedSerial(&s, serial);
    // The label takes 17 characters and its terminator one, then come two hex digits per serial
    // byte and three bytes to spare.
    char line[18 + 2 * PROTO_SERIAL_BYTES + 3];
    int n = snprintf(line, sizeof(line), "Manufacturer id: ");
    for (int i = 0; i < PROTO_SERIAL_BYTES; i++)
        n += snprintf(line + n, sizeof(line) - (size_t)n, "%02X", serial[i]);
    tfp_printf("%s\r\n", line);
    if (Model.fixed_id)
        PROTO_FeedId(&s, Model.fixed_id);
    PROTO_Advance(&s, 4);
    for (int i = 0; i < 4; i++) {
        txid[i] = (u8)s;
        rand32_r(&s, (u8)i);
    }
    PROTO_Advance(&s, 4);
    calc_fh_channels(s);
}

// Low byte first: 1500 (0x05DC) is stored as DC 05.
static void put_u16(u8 *p, u32 v)
{
    p[0] = (u8)v;
    p[1] = (u8)(v >> 8);
}

static int num_model_channels(void) { return Model.num_channels; }

static void build_stick_words(void)
{
    for (int ch = 0; ch < NUM_WORDS; ch++) {
        u32 value = 1500;
        // The second test keeps the index inside Channels. Words beyond the model's channels stay
        // at 1500, and the others are held to 875-2125.
        if (ch < num_model_channels() && ch < OUTPUT_CHANNEL_COUNT)
            value = (u32)PROTO_Limit(PROTO_ScaleCentred(Channels[ch], 497, 1497), 875, 2125);
        put_u16(packet + 9 + 2 * ch, value);
    }
}

static void build_failsafe_words(void)
{
    for (int ch = 0; ch < NUM_WORDS; ch++) {
        // 0xFFFF marks a channel without a failsafe position. For the others a setting of -100
        // gives 1000, 0 gives 1500 and 100 gives 2000.
        u32 value = 0xFFFF;
        if (ch < num_model_channels() && ch < OUTPUT_CHANNEL_COUNT && (Model.limits[ch].flags & CH_FAILSAFE_EN))
            value = (u32)(Model.limits[ch].failsafe * 5 + 1500);
        put_u16(packet + 9 + 2 * ch, value);
    }
}

static void build_settings(void)
{
    // Bytes 13 and 21 encode the output mode independently: byte 13 separates PPM from PWM, byte
    // 21 SBUS from IBUS. PPM/SBUS thus sends 0x01 and 0xDD, PWM/IBUS 0x00 and 0xDE. The servo rate
    // goes out as stored, so it relies on fix_options() having run.
    int outputs = Model.proto_opts[PROTOOPTS_OUTPUTS];
    packet[9] = 0xFD;
    packet[10] = 0xFF;
    put_u16(packet + 11, (u16)Model.proto_opts[PROTOOPTS_SERVO_HZ]);
    packet[13] = outputs == PPM_IBUS || outputs == PPM_SBUS ? 0x01 : 0x00;
    packet[14] = 0x00;
    memset(packet + 15, 0xFF, 3);
    packet[18] = 0x05;
    packet[19] = 0xDC;
    packet[20] = 0x05;
    packet[21] = outputs == PWM_SBUS || outputs == PPM_SBUS ? 0xDD : 0xDE;
    memset(packet + 22, 0xFF, 36 - 22 + 1);
}

static void build_packet(u8 type)
{
    memcpy(packet + 1, txid, 4);
    memcpy(packet + 5, rxid, 4);
    switch (type) {
    case PACKET_STICKS:
        packet[0] = PKT_STICKS;
        build_stick_words();
        break;
    case PACKET_FAILSAFE:
        packet[0] = PKT_FAILSAFE;
        build_failsafe_words();
        break;
    default:
        packet[0] = PKT_SETTINGS;
        build_settings();
        break;
    }
    packet[37] = 0x00;
}

static void build_bind_packet(void)
{
    // state must not carry RECEIVE_BIT here, or none of the comparisons in this function would
    // match. The callback sets the bit only after sending.
    packet[0] = state == BIND1 ? PKT_BIND1 : PKT_BIND;
    memcpy(packet + 1, txid, 4);
    if (state == BIND4)
        memcpy(packet + 5, rxid, 4);
    else
        memset(packet + 5, 0xFF, 4);
    // Gives 1, 0, 1 and 2 for BIND1 to BIND4.
    packet[9] = state == BIND1 ? 0x01 : state == BIND4 ? 0x02 : (u8)(state - 1);
    packet[10] = 0x00;
    if (state == BIND4)
        memset(packet + 11, 0xFF, NUM_HOPS);
    else
        memcpy(packet + 11, hopping_frequency, NUM_HOPS);
    if (state == BIND1) {
        memset(packet + 27, 0xFF, 10);
    } else {
        packet[27] = 0x01;
        packet[28] = 0x80;
        memset(packet + 29, 0xFF, 8);
    }
    packet[37] = 0x00;
}

static void store_rxid(void)
{
    // The four id bytes are split over two signed 16-bit options, high byte first. Bytes 9A 01
    // become -26111, and load_rxid() casts back to unsigned to recover them.
    Model.proto_opts[PROTOOPTS_RXID] = (s16)(rxid[0] << 8 | rxid[1]);
    Model.proto_opts[PROTOOPTS_RXID2] = (s16)(rxid[2] << 8 | rxid[3]);
}

static void load_rxid(void)
{
    u16 id1 = (u16)Model.proto_opts[PROTOOPTS_RXID], id2 = (u16)Model.proto_opts[PROTOOPTS_RXID2];
    rxid[0] = (u8)(id1 >> 8);
    rxid[1] = (u8)id1;
    rxid[2] = (u8)(id2 >> 8);
    rxid[3] = (u8)id2;
}

static void set_value(int id, s32 value)
{
    Telemetry.value[id] = value;
    TELEMETRY_SetUpdated(id);
}

/* Sensor records of a reply: type, instance, 16-bit value, from byte 9 on. */
static void update_telemetry(void)
{
    // Seven records of four bytes fill bytes 9-36, exactly the end of a 37-byte reply. An end
    // marker stops the loop earlier.
    for (int k = 0; k < MAX_SENSORS; k++) {
        const u8 *rec = packet + 9 + 4 * k;
        if (rec[0] == SENSOR_END)
            break;
        s32 value = rec[2] | rec[3] << 8;
        switch (rec[0]) {
        case SENSOR_RX_VOLTAGE: set_value(TELEM_FRSKY_VOLT1, value); break;
        // The strength arrives as a positive magnitude and is stored negated: 55 becomes -55.
        case SENSOR_RX_RSSI: set_value(TELEM_FRSKY_RSSI, -(value & 0xFF)); break;
        default: break;
        }
    }
}

/* Without a radio module the host makes up the receiver's report: its
 * voltage (4.80-5.19 V, in hundredths) and signal strength (-40 ... -99). */
static void emulated_reception(void)
{
    // The fill also supplies the end marker: the two records below take bytes 9-16, and the 0xFF
    // in byte 17 stops update_telemetry().
    memset(packet, 0xFF, sizeof(packet));
    packet[0] = PKT_TELEMETRY;
    u32 r = rand32();
    u8 *rec = packet + 9;
    rec[0] = SENSOR_RX_VOLTAGE;
    rec[1] = 0;
    put_u16(rec + 2, 480 + r % 40);
    rec[4] = SENSOR_RX_RSSI;
    rec[5] = 0;
    put_u16(rec + 6, 40 + (r >> 8) % 60);
    update_telemetry();
}

/* The reply of the last receive window, read after the next transmission. */
static void check_reply(void)
{
    u8 mode = A7105_ReadReg(A7105_00_MODE);
    if (!(mode & (0x20 | 0x40))) {
        // The first byte alone decides whether the reply is wanted; the second read then fills the
        // buffer from byte 0 again.
        A7105_ReadData(packet, 1);
        if (packet[0] == PKT_TELEMETRY) {
            A7105_ReadData(packet, RX_PACKET_SIZE);
            // Only the first record is tested. A signal strength there counts as the request and
            // the reply's values are not stored; in a later record it is ordinary telemetry.
            if (packet[9] == SENSOR_RX_RSSI)
                packet_type = PACKET_SETTINGS; /* the receiver asks for its settings */
            else
                update_telemetry();
        }
    }
    if (PROTO_EmulatedTelemetry())
        emulated_reception();
}

static void check_bind_reply(void)
{
    if (A7105_ReadReg(A7105_00_MODE) != 0x1B)
        return;
    A7105_ReadData(packet, RX_PACKET_SIZE);
    if (packet[0] != PKT_BIND)
        return;
    // The id is taken from every bind reply, but only a reply with 0x01 in byte 9 moves on to
    // BIND4, the state whose packets send this id back.
    memcpy(rxid, packet + 5, 4);
    store_rxid();
    if (packet[9] == 0x01)
        state = BIND4;
}

static void send_bind_packet(void)
{
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);
    A7105_ApplyPowerChange(&tx_power);
    build_bind_packet();
    // The channel alternates with each packet while the bind states cycle in threes, so within six
    // packets each of BIND1 to BIND3 goes out on both channels.
    A7105_WriteData(packet, PACKET_SIZE, (packet_count & 1) ? BIND_CH_ODD : BIND_CH_EVEN);
}

static void open_receive_window(void)
{
    A7105_SetTxRxMode(RX_EN);
    A7105_Strobe(A7105_RX);
}

static u16 afhds2a_cb(void)
{
    switch (state) {
    case BIND1:
    case BIND2:
    case BIND3:
        send_bind_packet();
        // May change state to BIND4. The receive bit is added afterwards, so the next call still
        // opens a window and BIND4 sends after it.
        check_bind_reply();
        packet_count++;
        state |= RECEIVE_BIT;
        return TX_DELAY;
    case BIND4:
        send_bind_packet();
        packet_count++;
        bind_reply++;
        // The fourth BIND4 packet ends binding. One more receive window follows, then data starts
        // at hop 1, whereas a start without binding begins at hop 0.
        if (bind_reply > BIND_REPLIES) {
            packet_count = 0;
            channel = 1;
            state = DATA1;
            PROTOCOL_SetBindState(0);
        }
        state |= RECEIVE_BIT;
        return TX_DELAY;
    case BIND1 | RECEIVE_BIT:
    case BIND2 | RECEIVE_BIT:
    case BIND3 | RECEIVE_BIT:
        open_receive_window();
        state &= ~RECEIVE_BIT;
        state = state == BIND3 ? BIND1 : state + 1;
        return RX_DELAY;
    case BIND4 | RECEIVE_BIT:
        open_receive_window();
        state &= ~RECEIVE_BIT;
        return RX_DELAY;
    case DATA1:
        A7105_Strobe(A7105_STANDBY);
        A7105_SetTxRxMode(TX_EN);
        A7105_ApplyPowerChange(&tx_power);
        // Sends the type chosen in the previous round; the choice below is for the next packet.
        build_packet(packet_type);
        A7105_WriteData(packet, PACKET_SIZE, hopping_frequency[channel]);
        channel = (u8)((channel + 1) % NUM_HOPS);
        // Count 0 selects settings, so the second data packet carries them, and again about every
        // 5.06 s (1313 * 3850 us). Failsafe follows about every 6.04 s, and settings win when both
        // fall due.
        if (packet_count % SETTINGS_EVERY == 0)
            packet_type = PACKET_SETTINGS;
        else if (packet_count % FAILSAFE_EVERY == 0)
            packet_type = PACKET_FAILSAFE;
        else
            packet_type = PACKET_STICKS;
        // Has to come after the choice above, which would otherwise overwrite the receiver's
        // request for settings.
        check_reply();
        packet_count++;
        state |= RECEIVE_BIT;
        return TX_DELAY;
    case DATA1 | RECEIVE_BIT:
        state &= ~RECEIVE_BIT;
        open_receive_window();
        return RX_DELAY;
    default: return IDLE_DELAY;
    }
}

/* A model file or a protocol change can leave the servo rate out of range. */
static void fix_options(void)
{
    s16 hz = Model.proto_opts[PROTOOPTS_SERVO_HZ];
    if (hz < SERVO_HZ_MIN || hz > SERVO_HZ_MAX)
        Model.proto_opts[PROTOOPTS_SERVO_HZ] = SERVO_HZ_MIN;
}

static void initialize(int bind)
{
    // Keeps the callback from running while the chip and the shared state are being set up.
    CLOCK_StopTimer();
    A7105_StartChip(afhds2a_init);
    initialize_tx_id();
    fix_options();
    packet_type = PACKET_STICKS;
    packet_count = 0;
    bind_reply = 0;
    if (bind) {
        state = BIND1;
        // Binding has no packet limit of its own in this state machine; it goes on until the
        // receiver reports ready, and the callback then clears the bind state.
        PROTOCOL_SetBindState(0xFFFFFFFF);
    } else {
        state = DATA1;
        // Needed only here: binding leaves the receiver id in rxid itself.
        load_rxid();
    }
    channel = 0;
    CLOCK_StartTimer(FIRST_DELAY, afhds2a_cb);
}

uintptr_t AFHDS2A_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET: return A7105_StopAndReset();
    case PROTOCMD_NUMCHAN: return 12;
    case PROTOCMD_DEFAULT_NUMCHAN: return 8;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    // Corrects the servo rate before the option list is handed out, so a value outside 50-400 is
    // already 50 by then.
    case PROTOCMD_GETOPTIONS: fix_options(); return (uintptr_t)afhds2a_opts;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_ON;
    default: return 0;
    }
}
