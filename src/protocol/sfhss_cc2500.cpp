/* S-FHSS on the CC2500: eight channels as 10-bit values, four in each of two
 * 13-byte packets per hop, hopping over 30 radio channels whose synthesizer
 * calibrations are taken once at the start and written back at each hop.
 * Each packet carries the id, its radio channel and the hop code, so a
 * receiver binds to any transmission. No receive path.
 *
 * Defined for this emulator, the receivers' own values not being published:
 * the register set-up table, the CHANNR of each of the 30 radio channels
 * (16 + 6 n), the first radio channel (0), the byte order of the id (high
 * byte first) and the bit layout of bytes 5-12 (see sfhss_build_packet). */
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/cc2500_family.h"

#define PACKET_SIZE 13
#define CHANNELS 8
#define PER_PACKET 4
#define RADIO_CHANNELS 30
#define CHANNR_FIRST 16
#define CHANNR_STEP 6
#define HOP_CODES 28
#define CAL_DELAY 2000
#define FIRST_DELAY CAL_DELAY
#define DATA1_DELAY 1650
#define DATA2_DELAY 2000
#define TUNE_DELAY 3150 /* 6800 us a hop */
#define MARK_FIRST 2    /* the phase number ending the first packet of a hop */
#define MARK_SECOND 11  /* ... and the second */
#define LONGEST_RUN 6   /* equal bits in a row the id may have */
#define CH_CENTER 496
#define CH_SCALE (-410) /* reversed: 906 at -100 %, 86 at +100 % */
#define FREQ0 0xC4      /* CC2500_0F_FREQ0 without the coarse trim */

enum { PROTOOPTS_FREQFINE = 0, PROTOOPTS_FREQCOARSE };
enum { CALIBRATE = 0, DATA1, DATA2, TUNE };

static const char *const sfhss_opts[] = {
    "Freq-Fine",   "-127", "127", NULL, /* PROTOOPTS_FREQFINE */
    "Freq-Coarse", "-127", "127", NULL, /* PROTOOPTS_FREQCOARSE */
    NULL,
};

static const struct CC2500_RegValue sfhss_setup[] = {
    {CC2500_03_FIFOTHR, 0x07},  {CC2500_04_SYNC1, 0xD3},    {CC2500_05_SYNC0, 0x91},   {CC2500_06_PKTLEN, PACKET_SIZE},
    {CC2500_07_PKTCTRL1, 0x04}, {CC2500_08_PKTCTRL0, 0x04}, {CC2500_09_ADDR, 0x29},    {CC2500_0A_CHANNR, CHANNR_FIRST},
    {CC2500_0B_FSCTRL1, 0x06},  {CC2500_0C_FSCTRL0, 0x00},  {CC2500_0D_FREQ2, 0x5C},   {CC2500_0E_FREQ1, 0x4E},
    {CC2500_0F_FREQ0, FREQ0},   {CC2500_10_MDMCFG4, 0x7C},  {CC2500_11_MDMCFG3, 0x43}, {CC2500_12_MDMCFG2, 0x03},
    {CC2500_13_MDMCFG1, 0x23},  {CC2500_14_MDMCFG0, 0x3B},  {CC2500_15_DEVIATN, 0x44}, {CC2500_17_MCSM1, 0x00},
    {CC2500_18_MCSM0, 0x08},    {CC2500_19_FOCCFG, 0x1D},   {CC2500_1A_BSCFG, 0x6C},   {CC2500_1B_AGCCTRL2, 0x03},
    {CC2500_1C_AGCCTRL1, 0x40}, {CC2500_1D_AGCCTRL0, 0x91}, {CC2500_21_FREND1, 0x56},  {CC2500_22_FREND0, 0x10},
};

static struct {
    u8 packet[PACKET_SIZE];
    u8 phase;
    u16 id;
    u8 code;    /* hop code, 0-27 */
    u8 channel; /* radio channel, 0-29 */
    u8 calibrated;
    u8 cal[RADIO_CHANNELS][CC2500_CAL_BYTES];
    struct CC2500_Trim trim;
    u8 tx_power;
} fh;

static u8 channr(u8 channel) { return (u8)(CHANNR_FIRST + CHANNR_STEP * channel); }

/* The next radio channel: the step is the code + 2; a sum of 30 or more
 * wraps by 31, and one landing on 30 takes the step once more first, so 30
 * is never reached. */
static u8 next_channel(u8 channel, u8 code)
{
    int step = code + 2;
    int next = channel + step;
    if (next >= RADIO_CHANNELS) {
        if (next == RADIO_CHANNELS)
            next += step;
        next -= RADIO_CHANNELS + 1;
    }
    return (u8)next;
}

/* The id's bits, high first, with no run of more than six equal bits: a bit
 * that would make a seventh is inverted. */
static u16 rework_id(u16 id)
{
    int run = 0, last = -1;
    for (int b = 15; b >= 0; b--) {
        int bit = (id >> b) & 1;
        run = bit == last ? run + 1 : 1;
        if (run > LONGEST_RUN) {
            id ^= (u16)(1 << b);
            bit ^= 1;
            run = 1;
        }
        last = bit;
    }
    return id;
}

/* 496 - ch * 410 / 10000 with ch limited to full throw: 86-906, reversed. */
static u16 channel_value(int ch)
{
    if (ch >= Model.num_channels)
        return CH_CENTER;
    return (u16)PROTO_ScaleCentred(PROTO_Limit(Channels[ch], CHAN_MIN_VALUE, CHAN_MAX_VALUE), CH_SCALE, CH_CENTER);
}

/* `n` bits of `value`, high first, at bit `at` of the stream that starts
 * with bit 7 of byte 5. */
static void put_bits(int at, u32 value, int n)
{
    for (int i = 0; i < n; i++, at++) {
        u8 mask = (u8)(0x80 >> (at % 8));
        if ((value >> (n - 1 - i)) & 1)
            fh.packet[5 + at / 8] |= mask;
    }
}

/* Bytes 0-4: 0x81, the id high byte first, 0, 0. Bytes 5-12 as one bit
 * stream, high bits first: the radio channel (5 bits, byte 5 bits 7-3), the
 * four channel values (10 bits each), the hop code (5 bits), ten zero bits,
 * and the phase number (4 bits, the low bits of byte 12). */
static void sfhss_build_packet(u8 mark, int first)
{
    memset(fh.packet, 0, PACKET_SIZE);
    fh.packet[0] = 0x81;
    fh.packet[1] = (u8)(fh.id >> 8);
    fh.packet[2] = (u8)fh.id;
    put_bits(0, fh.channel, 5);
    for (int i = 0; i < PER_PACKET; i++)
        put_bits(5 + 10 * i, channel_value(first + i), 10);
    put_bits(45, fh.code, 5);
    put_bits(60, mark, 4);
}

static void send(u8 mark, int first)
{
    CC2500_TrimUpdate(&fh.trim, Model.proto_opts[PROTOOPTS_FREQFINE], Model.proto_opts[PROTOOPTS_FREQCOARSE]);
    CC2500_ApplyPowerChange(&fh.tx_power);
    sfhss_build_packet(mark, first);
    CC2500_WriteData(fh.packet, PACKET_SIZE);
}

static void tune(void) { CC2500_Tune(channr(fh.channel), fh.cal[fh.channel]); }

static u16 sfhss_cb(void)
{
    switch (fh.phase) {
    case CALIBRATE:
        CC2500_Calibrate(channr(fh.calibrated), fh.cal[fh.calibrated]);
        if (++fh.calibrated == RADIO_CHANNELS) {
            tune();
            fh.phase = DATA1;
        }
        return CAL_DELAY;
    case DATA1:
        send(MARK_FIRST, 0);
        fh.phase = DATA2;
        return DATA1_DELAY;
    case DATA2:
        send(MARK_SECOND, PER_PACKET);
        fh.phase = TUNE;
        return DATA2_DELAY;
    default: /* TUNE */
        fh.channel = next_channel(fh.channel, fh.code);
        tune();
        fh.phase = DATA1;
        return TUNE_DELAY;
    }
}

/* Every start is the same: the receiver binds to any transmission. */
static void sfhss_start(int bind)
{
    (void)bind;
    CLOCK_StopTimer();
    memset(&fh, 0, sizeof(fh));
    CC2500_TrimInit(&fh.trim, Model.proto_opts[PROTOOPTS_FREQFINE], Model.proto_opts[PROTOOPTS_FREQCOARSE], FREQ0);
    const struct CC2500_RegValue own[] = {
        {CC2500_0C_FSCTRL0, (u8)fh.trim.fine},
        {CC2500_0F_FREQ0, CC2500_TrimFreq0(&fh.trim)},
    };
    CC2500_StartTransmitter(sfhss_setup, NUM_ELEMS(sfhss_setup), own, NUM_ELEMS(own), &fh.tx_power);
    fh.id = rework_id((u16)PROTO_SerialId());
    fh.code = (u8)(rand32() % HOP_CODES);
    fh.phase = CALIBRATE;
    CLOCK_StartTimer(FIRST_DELAY, sfhss_cb);
}

static const struct PROTO_Answers sfhss_answers = {sfhss_start, CC2500_StopAndReset, 1, CHANNELS, CHANNELS, sfhss_opts};

uintptr_t SFHSS_Cmds(enum ProtoCmds cmd) { return PROTO_FamilyCmd(cmd, &sfhss_answers); }
