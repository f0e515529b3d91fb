/* Hubsan quadcopters on the A7105 (H107 in its two variants, H301, H501): a
 * bind handshake in which the receiver answers, 16-byte control packets with a
 * one-byte checksum every 10000 us, the frequency of the on-board video
 * transmitter, and the flight battery's voltage received in the seven slots
 * between two packets. */
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/a7105_family.h"
#include "telemetry.h"

// A timer callback, hubsan_cb, does all the radio work: each call takes one short step and returns
// the microseconds until the next. HUBSAN_Cmds starts it through initialize, which chooses between
// the bind handshake and the data phase. The bind states alternate sending and reading until
// enter_data; after that data_step spends one call on sending and seven on listening. Both
// directions share the one packet buffer, so its content lasts only until the next build or read.
#define PACKET_SIZE 16
// Bit 7 lies above the states 0-12, so it can be set on a bind state and cleared again without
// loss: BIND_3 (2) waits as 0x82, returns to 2 and then steps on to BIND_4.
#define WAIT_WRITE 0x80 /* state: a bind packet was just sent, its receive window is next */
#define ID_FIRST 0x55201041u
#define ID_SECOND 0xAA201041u /* the bind id of the H107's second kind */
#define TXID 0xDB042679u      /* the transmitter id H107 receivers expect */
#define VTX_DEFAULT 5885
#define STARTUP_PACKETS 100 /* neutral or start-up packets before the sticks count */
#define BIND_TRIES_PER_ID 20
#define HANDSHAKE_DONE 9
#define TX_POLLS_BIND 20
#define POLLS_TELEM 10
#define DATA_SLOTS 8 /* one transmit slot and seven receive slots per packet */

// The order matters: hubsan_cb moves on by adding 1, and the bind packet's layout depends on
// comparing states. BIND_1, 3, 5 and 7 send; the state after each reads the answer.
enum {
    BIND_1 = 0,
    BIND_2,
    BIND_3,
    BIND_4,
    BIND_5,
    BIND_6,
    BIND_7,
    BIND_8,
    DATA_1,
    DATA_2,
    DATA_3,
    DATA_4,
    DATA_5,
};

enum { FORMAT_H107 = 0, FORMAT_H301, FORMAT_H501 };
enum { PROTOOPTS_FORMAT = 0, PROTOOPTS_VTX_FREQ, PROTOOPTS_TELEMETRY };
enum { TELEM_ON = 0, TELEM_OFF = 1 };

static const char *const hubsan4_opts[] = {
    "Format",    "H107", "H301", "H501", NULL, /* PROTOOPTS_FORMAT */
    "vTX MHz",   "5645", "5945", "5",    NULL, /* PROTOOPTS_VTX_FREQ */
    "Telemetry", "On",   "Off",  NULL,         /* PROTOOPTS_TELEMETRY */
    NULL,
};

/* Radio channels 20-130 in steps of 10. */
static const u8 allowed_ch[] = {0x14, 0x1E, 0x28, 0x32, 0x3C, 0x46, 0x50, 0x5A, 0x64, 0x6E, 0x78, 0x82};

static const struct A7105_RegValue hubsan_setup[] = {
    {A7105_01_MODE_CONTROL, 0x63}, {A7105_03_FIFOI, 0x0F},         {A7105_0D_CLOCK, 0x05},
    {A7105_0E_DATA_RATE, 0x04},    {A7105_15_TX_II, 0x2B},         {A7105_18_RX, 0x62},
    {A7105_19_RX_GAIN_I, 0x80},    {A7105_1C_RX_GAIN_IV, 0x0A},    {A7105_1F_CODE_I, 0x07},
    {A7105_20_CODE_II, 0x17},      {A7105_29_RX_DEM_TEST_I, 0x47},
};

/* Values marked updated by a battery report. */
static const u8 telempkt[] = {TELEM_DEVO_VOLT1, 0};

static u8 state;
static u32 sessionid;
static u8 channel;
static u32 id_data;
static u8 packet[PACKET_SIZE];
static u8 packet_count;
static u8 bind_count;
static u8 handshake_counter;
static u32 h501_packet;
static s16 vtx_freq;
static u8 txState;
static u8 rfMode;
static u8 tx_power;

static int format(void) { return Model.proto_opts[PROTOOPTS_FORMAT]; }
static int telemetry_on(void) { return Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON; }

static int hubsan_init(void)
{
    A7105_WriteID(ID_FIRST);
    A7105_WriteRegisterTable(hubsan_setup, NUM_ELEMS(hubsan_setup));
    A7105_Strobe(A7105_STANDBY);
    if (!A7105_CalibrateIF(1))
        return 0;
    A7105_ReadReg(A7105_24_VCO_CURCAL);
    if (!A7105_CalibrateVCO(0x00, 1))
        return 0;
    /* the second band's result is not checked */
    if (!A7105_CalibrateVCO(0xA0, 0))
        return 0;
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    tx_power = Model.tx_power;
    A7105_Strobe(A7105_STANDBY);
    return 1;
}

static void put_be32(u8 *p, u32 v)
{
    p[0] = (u8)(v >> 24);
    p[1] = (u8)(v >> 16);
    p[2] = (u8)(v >> 8);
    p[3] = (u8)v;
}

/* All sixteen bytes add up to 0 mod 256. */
static void update_crc(void)
{
    u8 sum = 0;
    for (int i = 0; i < PACKET_SIZE - 1; i++)
        sum = (u8)(sum + packet[i]);
    // A sum of 0x20 gives 0xE0; a sum of 0 gives 256, which the cast turns into 0.
    packet[PACKET_SIZE - 1] = (u8)(256 - sum);
}

static void hubsan_build_bind_packet(u8 bind_state)
{
    memset(packet, 0, PACKET_SIZE);
    packet[0] = bind_state;
    packet[1] = channel;
    put_be32(packet + 2, sessionid);
    // WAIT_WRITE is not yet set here, since hubsan_cb adds it after sending, so these comparisons
    // see the plain bind state. The reset makes the counter start at 0 when BIND_7 is reached.
    if (state <= BIND_6)
        handshake_counter = 0;
    if (id_data == ID_FIRST && format() != FORMAT_H501) {
        static const u8 ident[5] = {0x08, 0xE4, 0xEA, 0x9E, 0x50};
        memcpy(packet + 6, ident, 5);
        put_be32(packet + 11, TXID);
    } else {
        if (state > BIND_2) {
            packet[7] = 0x62;
            packet[8] = 0x16;
        }
        // The counter takes the place of the session id's top byte and goes up with each packet
        // sent in this state.
        if (state == BIND_7)
            packet[2] = handshake_counter++;
    }
    update_crc();
}

static u8 get_channel(int ch, s32 scale, s32 center, s32 range)
{
    // Full deflection, 10000, scales to 128 + 128 = 256; without the limit of 255 the cast would
    // turn full throttle into 0. Centre gives 128 and -10000 gives 0.
    return (u8)PROTO_Limit(PROTO_ScaleCentred(Channels[ch], scale, center), center - range, center + range - 1);
}

static u8 stick(int ch) { return get_channel(ch, 128, 128, 128); }
// k counts channels from 1, whereas stick() takes an index from 0: on(5) reads Channels[4]. A
// channel at exactly 0 is off.
static int on(int k) { return Channels[k - 1] > 0; }

static void hubsan_build_packet(void)
{
    s16 vtx = Model.proto_opts[PROTOOPTS_VTX_FREQ];
    memset(packet, 0, PACKET_SIZE);
    // The first data packet carries the frequency and counts twice, here and in its start-up
    // branch, so the 99th packet brings packet_count to 100 and the 100th carries the frequency
    // again. The step to 101 keeps that from repeating and ends the start-up values.
    if (vtx != vtx_freq || packet_count == STARTUP_PACKETS) {
        packet[0] = 0x40;
        packet[1] = (u8)(vtx >> 8);
        packet[2] = (u8)vtx;
        packet[3] = 0x82;
        vtx_freq = vtx;
        packet_count++;
        // Restarting the cycle keeps the H501 block at the end, which blanks the packet at 9 and
        // 19, from wiping out this one.
        h501_packet = 0;
    } else {
        packet[0] = 0x20;
        packet[2] = stick(2); /* throttle */
    }
    packet[4] = (u8)(0xFF - stick(3)); /* rudder */
    packet[6] = (u8)(0xFF - stick(1)); /* elevator */
    packet[8] = stick(0);              /* aileron */
    if (format() == FORMAT_H107 && id_data == ID_FIRST) {
        if (packet_count < STARTUP_PACKETS) {
            packet[9] = 0x0E;
            packet_count++;
        } else {
            packet[9] = (u8)((on(5) ? 0x06 : 0x02) | (on(6) ? 0x08 : 0) | (on(8) ? 0x01 : 0));
        }
        packet[10] = 0x64;
        put_be32(packet + 11, TXID);
    } else if (format() == FORMAT_H301) {
        if (packet_count < STARTUP_PACKETS) {
            packet[9] = 0x02;
            packet_count++;
        } else {
            packet[9] = (u8)((on(5) ? 0x10 : 0) | (on(6) ? 0x02 : 0) | (on(8) ? 0x01 : 0) | (on(10) ? 0x40 : 0));
        }
        packet[10] = 0x18;
        packet[12] = 0x5C;
        packet[14] = 0xF6;
    } else {
        if (format() == FORMAT_H501) {
            packet[3] = packet[5] = packet[7] = 0;
            packet[9] = (u8)((on(5) ? 0x06 : 0x02) | (on(8) ? 0x01 : 0) | (on(10) ? 0x20 : 0) | (on(11) ? 0x80 : 0) |
                             (on(9) ? 0x40 : 0));
            packet[13] = (u8)((on(9) ? 0x02 : 0) | (on(6) ? 0x08 : 0) | (on(7) ? 0x01 : 0));
        } else { /* H107 answering on the second id */
            packet[3] = packet[5] = packet[7] = 100;
            packet[9] = (u8)(0x06 | (on(8) ? 0x01 : 0) | (on(9) ? 0x08 : 0));
            packet[10] = 0x19;
            packet[12] = 0x5C;
            packet[13] = (u8)((on(6) ? 0x80 : 0) | (on(7) ? 0x01 : 0));
            packet[14] = 0x49;
        }
        // Here the start-up packets replace both sticks and switches with fixed values, whereas
        // the other two branches hold back only the switches in byte 9.
        if (packet_count < STARTUP_PACKETS) {
            packet[2] = packet[4] = packet[6] = packet[8] = 0x80;
            packet[9] = 0x06;
            packet[13] = 0;
            packet_count++;
        }
    }
    if (format() == FORMAT_H501) {
        // Every tenth H501 packet gives way to one of these two and carries no stick values. The
        // swap has to come before update_crc, which must see the final bytes.
        if (h501_packet == 9 || h501_packet == 19) {
            memset(packet, 0, PACKET_SIZE);
            packet[0] = h501_packet == 9 ? 0xE8 : 0xE9;
        }
        h501_packet = (h501_packet + 1) % 20;
    }
    update_crc();
}

/* A battery report: type 0xE1 or 0xE7 with a good checksum. */
static void hubsan_update_telemetry(void)
{
    if (packet[0] != 0xE1 && packet[0] != 0xE7)
        return;
    u8 sum = 0;
    for (int i = 0; i < PACKET_SIZE; i++)
        sum = (u8)(sum + packet[i]);
    if (sum)
        return;
    Telemetry.value[TELEM_DEVO_VOLT1] = packet[13];
    for (int i = 0; telempkt[i]; i++)
        TELEMETRY_SetUpdated(telempkt[i]);
}

/* Without a radio module the host makes up the quadcopter's report: a
 * single-cell battery of 3.7-4.2 V, in tenths. */
static void emulated_reception(void)
{
    memset(packet, 0, PACKET_SIZE);
    packet[0] = 0xE7;
    packet[13] = (u8)(37 + rand32() % 6);
    update_crc();
    hubsan_update_telemetry();
}

static void send_bind_packet(u8 bind_state)
{
    hubsan_build_bind_packet(bind_state);
    A7105_Strobe(A7105_STANDBY);
    A7105_WriteData(packet, PACKET_SIZE, channel);
}

static int received(void) { return !(A7105_ReadReg(A7105_00_MODE) & A7105_MODE_TRER); }

/* Polls for the end of a transmission or reception; 1 once it ended. */
static int poll_done(int polls)
{
    for (int i = 0; i < polls; i++)
        if (received())
            return 1;
    return 0;
}

static void enter_data(void)
{
    state = DATA_1;
    A7105_WriteReg(A7105_1F_CODE_I, 0x0F);
    PROTOCOL_SetBindState(0);
}

static u16 data_step(void)
{
    u16 delay;
    if (txState == 0) {
        rfMode = A7105_TX;
        if (state == DATA_1) {
            A7105_SetPower(Model.tx_power);
            tx_power = Model.tx_power;
        } else {
            A7105_ApplyPowerChange(&tx_power);
        }
        hubsan_build_packet();
        A7105_Strobe(A7105_STANDBY);
        u8 ch = channel;
        // An H107 on the first id gets every fifth packet 35 channels higher: 0x14 becomes 0x37.
        // The highest channel, 0x82, gives 0xA5, which still fits a byte.
        if (state == DATA_5 && format() == FORMAT_H107 && id_data == ID_FIRST)
            ch = (u8)(channel + 0x23);
        A7105_WriteData(packet, PACKET_SIZE, ch);
        state = state == DATA_5 ? DATA_1 : state + 1;
        delay = 3000;
    } else {
        if (telemetry_on()) {
            // The radio turns to receive only after the packet has left. If ten polls are not
            // enough, rfMode stays A7105_TX and the next slot tries again.
            if (rfMode == A7105_TX && poll_done(POLLS_TELEM)) {
                A7105_SetTxRxMode(RX_EN);
                A7105_Strobe(A7105_RX);
                rfMode = A7105_RX;
            }
            if (rfMode == A7105_RX && poll_done(POLLS_TELEM)) {
                A7105_ReadData(packet, PACKET_SIZE);
                if (PROTO_EmulatedTelemetry())
                    emulated_reception();
                else
                    hubsan_update_telemetry();
                A7105_Strobe(A7105_RX);
            }
        }
        delay = 1000;
    }
    if (++txState == DATA_SLOTS) {
        // Turned back at the end of the seventh receive slot, so that the next call, which finds
        // txState 0, can send at once.
        A7105_SetTxRxMode(TX_EN);
        txState = 0;
    }
    return delay;
}

static u16 hubsan_cb(void)
{
    switch (state) {
    case BIND_1:
        bind_count++;
        // The switch comes before the send, so the first id gets 19 attempts and after that each
        // id 20 in turn. Every return to BIND_1 counts, also one from a later step.
        if (bind_count == BIND_TRIES_PER_ID && format() != FORMAT_H501) {
            id_data = id_data == ID_FIRST ? ID_SECOND : ID_FIRST;
            A7105_WriteID(id_data);
            bind_count = 0;
        }
        send_bind_packet(1);
        state |= WAIT_WRITE;
        return 3000;
    case BIND_3:
        send_bind_packet(3);
        state |= WAIT_WRITE;
        return 3000;
    case BIND_5:
        send_bind_packet(1);
        state |= WAIT_WRITE;
        return 3000;
    case BIND_7:
        send_bind_packet(9);
        state |= WAIT_WRITE;
        return 3000;
    case BIND_1 | WAIT_WRITE:
    case BIND_3 | WAIT_WRITE:
    case BIND_5 | WAIT_WRITE:
    case BIND_7 | WAIT_WRITE:
        poll_done(TX_POLLS_BIND);
        A7105_SetTxRxMode(RX_EN);
        A7105_Strobe(A7105_RX);
        state &= ~WAIT_WRITE;
        // The buffer still holds the packet just sent, so on the second id the bind ends with the
        // tenth packet, the one with counter 9, whatever the receiver answers.
        if (id_data == ID_SECOND && state == BIND_7 && packet[2] == HANDSHAKE_DONE)
            enter_data();
        else
            state++;
        return 4500;
    case BIND_2:
    case BIND_4:
    case BIND_6:
        A7105_SetTxRxMode(TX_EN);
        if (!received()) {
            state = BIND_1;
            return 4500;
        }
        A7105_ReadData(packet, PACKET_SIZE);
        if (state == BIND_4) {
            /* the receiver names the session id to use from now on */
            A7105_WriteID((u32)packet[2] << 24 | (u32)packet[3] << 16 | (u32)packet[4] << 8 | packet[5]);
        }
        state++;
        return 500;
    case BIND_8:
        A7105_SetTxRxMode(TX_EN);
        if (received()) {
            A7105_ReadData(packet, PACKET_SIZE);
            // On the first id the receiver must confirm with 9 in byte 1. Otherwise the BIND_7
            // packet goes out again 22500 us after the last one, with no limit on the tries.
            if (packet[1] == HANDSHAKE_DONE && id_data == ID_FIRST) {
                enter_data();
                return 28000;
            }
        }
        state = BIND_7;
        return 15000;
    default:
        if (state >= DATA_1 && state <= DATA_5)
            return data_step();
        /* not reachable: start the handshake again */
        state = BIND_1;
        return 10000;
    }
}

static void fix_options(void)
{
    if (Model.proto_opts[PROTOOPTS_VTX_FREQ] == 0)
        Model.proto_opts[PROTOOPTS_VTX_FREQ] = VTX_DEFAULT;
}

static void initialize(int bind)
{
    // Stopped first so that hubsan_cb cannot run on half-set state; the timer starts again only as
    // the last step.
    CLOCK_StopTimer();
    A7105_StartChip(hubsan_init);
    sessionid = PROTO_ModelIdState();
    // The same session id gives the same channel each time: 100 % 12 = 4 picks 0x3C.
    channel = allowed_ch[sessionid % NUM_ELEMS(allowed_ch)];
    id_data = ID_FIRST;
    // H301 and H501 can go straight to data with sessionid as the radio id. The H107 needs the
    // handshake at every start, which PROTOCMD_CHECK_AUTOBIND reports.
    if (!bind && (format() == FORMAT_H301 || format() == FORMAT_H501)) {
        state = DATA_1;
        A7105_WriteID(sessionid);
        A7105_WriteReg(A7105_1F_CODE_I, 0x0F);
        PROTOCOL_SetBindState(0);
    } else {
        PROTOCOL_SetBindState(0xFFFFFFFF);
        state = BIND_1;
    }
    // After fix_options the frequency option is not 0, so this difference forces the frequency
    // into the first data packet.
    vtx_freq = 0;
    packet_count = 0;
    bind_count = 0;
    txState = 0;
    rfMode = A7105_TX;
    fix_options();
    CLOCK_StartTimer(10000, hubsan_cb);
}

uintptr_t HUBSAN_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET: return A7105_StopAndReset();
    case PROTOCMD_CHECK_AUTOBIND: return format() == FORMAT_H107;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 11;
    case PROTOCMD_GETOPTIONS: fix_options(); return (uintptr_t)hubsan4_opts;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)(telemetry_on() ? PROTO_TELEM_ON : PROTO_TELEM_OFF);
    case PROTOCMD_TELEMETRYTYPE: return TELEM_DEVO;
    default: return 0;
    }
}
