/* Frsky-V8 on the CC2500, for the one-way eight-channel receivers: 15-byte
 * packets, four channels each, in a cycle of five every 9006 us, hopping over
 * 50 radio channels by a multiplicative sequence that each packet carries;
 * a CRC-8 seeded from the id closes each packet. Binding sends 200 packets
 * that list the 50 channels, ten at a time. No receive path.
 *
 * Defined for this emulator, the receivers' own values not being published:
 * the register set-up table and the byte order of the hop state (low byte
 * first, like the id). */
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/cc2500_family.h"

#define PACKET_SIZE 15 /* the length byte (14) and 14 bytes */
#define CHANNELS 8
#define PER_PACKET 4
#define FIRST_DELAY 10000
#define BIND_PERIOD 53460
#define DATA_PERIOD 9006
#define BIND_PACKETS 200
#define BIND_CHANNEL 0
#define BIND_CRC_SEED 0x93
#define ID_MASK 0x7FFF
#define SEED_START 107 /* taken with its bits reversed */
#define SEED_POLY 0x83
#define CRC_POLY 0x07
#define HOP_START 1
#define HOP_MULTIPLIER 170
#define HOP_MODULUS 30323
#define HOP_CHANNELS 50 /* radio channels 6, 11, ... 251 */
#define CYCLE 5
#define CH_CENTER 2248
#define CH_SCALE 1536 /* swing of a channel at full throw */
#define FREQ0 0x9D    /* CC2500_0F_FREQ0 without the coarse trim */
#define OPT_FINE 0    /* the slots of the trims, though the protocol shows no options */
#define OPT_COARSE 1

enum { BIND = 0, DATA };

/* Group markers and first channel of the five data packets of a cycle. */
static const u8 cycle_marker[CYCLE] = {0x0F, 0xF0, 0x0F, 0xF0, 0x00};

static const struct CC2500_RegValue frsky1way_setup[] = {
    {CC2500_03_FIFOTHR, 0x07},  {CC2500_04_SYNC1, 0xD3},    {CC2500_05_SYNC0, 0x91},   {CC2500_06_PKTLEN, 0x0E},
    {CC2500_07_PKTCTRL1, 0x04}, {CC2500_08_PKTCTRL0, 0x01}, {CC2500_09_ADDR, 0x00},    {CC2500_0A_CHANNR, 0x00},
    {CC2500_0B_FSCTRL1, 0x08},  {CC2500_0C_FSCTRL0, 0x00},  {CC2500_0D_FREQ2, 0x5C},   {CC2500_0E_FREQ1, 0x76},
    {CC2500_0F_FREQ0, FREQ0},   {CC2500_10_MDMCFG4, 0x7B},  {CC2500_11_MDMCFG3, 0x61}, {CC2500_12_MDMCFG2, 0x13},
    {CC2500_13_MDMCFG1, 0x23},  {CC2500_14_MDMCFG0, 0x7A},  {CC2500_15_DEVIATN, 0x51}, {CC2500_17_MCSM1, 0x0C},
    {CC2500_18_MCSM0, 0x18},    {CC2500_19_FOCCFG, 0x16},   {CC2500_1A_BSCFG, 0x6C},   {CC2500_1B_AGCCTRL2, 0x43},
    {CC2500_1C_AGCCTRL1, 0x40}, {CC2500_1D_AGCCTRL0, 0x91}, {CC2500_21_FREND1, 0x56},  {CC2500_22_FREND0, 0x10},
};

static struct {
    u8 packet[PACKET_SIZE];
    u8 phase;
    u16 id;
    u8 seed;       /* initial value of the data packets' CRC */
    u8 bind_count; /* bind packets sent */
    u16 hop_state;
    u8 cycle; /* the data packet's place in its cycle of five */
    struct CC2500_Trim trim;
    u8 tx_power;
} v8;

/* CRC-8, polynomial 0x07, most significant bit first. */
static u8 crc8(u8 crc, const u8 *data, int n)
{
    for (int i = 0; i < n; i++) {
        crc ^= data[i];
        for (int b = 0; b < 8; b++)
            crc = (u8)(crc & 0x80 ? (crc << 1) ^ CRC_POLY : crc << 1);
    }
    return crc;
}

static u8 reverse8(u8 v)
{
    u8 r = 0;
    for (int b = 0; b < 8; b++)
        r = (u8)(r << 1 | ((v >> b) & 1));
    return r;
}

/* The data CRC's seed from the id, high byte first. */
static u8 id_seed(u16 id)
{
    u8 a = reverse8(SEED_START);
    const u8 bytes[2] = {(u8)(id >> 8), (u8)id};
    for (int i = 0; i < 2; i++) {
        a ^= bytes[i];
        for (int b = 0; b < 8; b++)
            a = (u8)((a >> 1) ^ (a & 1 ? SEED_POLY : 0));
    }
    return a;
}

static u16 channel_value(int ch)
{
    if (ch >= Model.num_channels)
        return CH_CENTER;
    /* far beyond full throw the value would wrap below 0 */
    return (u16)PROTO_Limit(PROTO_ScaleCentred(Channels[ch], CH_SCALE, CH_CENTER), 0, 0xFFFF);
}

static void frsky1way_build_bind_packet(void)
{
    u8 *p = v8.packet;
    int n = v8.bind_count % 10;
    p[0] = PACKET_SIZE - 1;
    p[1] = 0x03;
    p[2] = 0x01;
    p[3] = (u8)v8.id;
    p[4] = (u8)(v8.id >> 8);
    p[5] = (u8)(n * 5);
    for (int i = 0; i < 5; i++)
        p[6 + i] = (u8)(n * 25 + 6 + 5 * i);
    p[11] = p[12] = p[13] = 0;
    p[14] = crc8(BIND_CRC_SEED, p, PACKET_SIZE - 1);
}

static void frsky1way_build_data_packet(void)
{
    u8 *p = v8.packet;
    u8 marker = cycle_marker[v8.cycle];
    int first = marker == 0xF0 ? PER_PACKET : 0;
    p[0] = PACKET_SIZE - 1;
    p[1] = (u8)v8.id;
    p[2] = (u8)(v8.id >> 8);
    p[3] = (u8)v8.hop_state;
    p[4] = (u8)(v8.hop_state >> 8);
    p[5] = marker;
    for (int i = 0; i < PER_PACKET; i++) {
        u16 v = channel_value(first + i);
        p[6 + 2 * i] = (u8)v;
        p[7 + 2 * i] = (u8)(v >> 8);
    }
    p[14] = crc8(v8.seed, p, PACKET_SIZE - 1);
}

static u8 hop_channel(void) { return (u8)((v8.hop_state & 0xFF) % HOP_CHANNELS * 5 + 6); }

/* A trim changed since the last packet takes effect with this one. */
static void send_on(u8 channel)
{
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_TrimUpdate(&v8.trim, Model.proto_opts[OPT_FINE], Model.proto_opts[OPT_COARSE]);
    CC2500_WriteReg(CC2500_0A_CHANNR, channel);
    CC2500_WriteData(v8.packet, PACKET_SIZE);
}

static u16 frsky1way_cb(void)
{
    if (v8.phase == BIND) {
        CC2500_ApplyPowerChange(&v8.tx_power);
        frsky1way_build_bind_packet();
        send_on(BIND_CHANNEL);
        if (++v8.bind_count == BIND_PACKETS) {
            PROTOCOL_SetBindState(0);
            v8.phase = DATA;
        }
        return BIND_PERIOD;
    }
    v8.hop_state = (u16)((u32)v8.hop_state * HOP_MULTIPLIER % HOP_MODULUS);
    frsky1way_build_data_packet();
    send_on(hop_channel());
    if (++v8.cycle == CYCLE) {
        v8.cycle = 0;
        CC2500_ApplyPowerChange(&v8.tx_power);
    }
    return DATA_PERIOD;
}

static void frsky1way_start(int bind)
{
    CLOCK_StopTimer();
    memset(&v8, 0, sizeof(v8));
    CC2500_TrimInit(&v8.trim, Model.proto_opts[OPT_FINE], Model.proto_opts[OPT_COARSE], FREQ0);
    const struct CC2500_RegValue own[] = {
        {CC2500_0C_FSCTRL0, (u8)v8.trim.fine},
        {CC2500_0F_FREQ0, CC2500_TrimFreq0(&v8.trim)},
    };
    CC2500_StartTransmitter(frsky1way_setup, NUM_ELEMS(frsky1way_setup), own, NUM_ELEMS(own), &v8.tx_power);
    v8.id = (u16)(PROTO_SerialId() & ID_MASK);
    v8.seed = id_seed(v8.id);
    tfp_printf("%04x - %02x\n", v8.id, v8.seed);
    v8.hop_state = HOP_START;
    if (bind) {
        v8.phase = BIND;
        PROTOCOL_SetBindState(0xFFFFFFFF);
    } else {
        v8.phase = DATA;
    }
    CLOCK_StartTimer(FIRST_DELAY, frsky1way_cb);
}

static const struct PROTO_Answers frsky1way_answers = {
    frsky1way_start, CC2500_StopAndReset, 0, CHANNELS, CHANNELS, NULL};

uintptr_t FRSKY1WAY_Cmds(enum ProtoCmds cmd) { return PROTO_FamilyCmd(cmd, &frsky1way_answers); }
