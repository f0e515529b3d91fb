/* Joysway boat and car receivers on the A7105: four channels in a 16-byte
 * packet every 6000 us. There is no bind exchange: every 255th packet cycle
 * the transmitter goes back to the well-known calibration id for three
 * packets, the first of them marked 0xDD, so that a receiver listening there
 * learns the address from bytes 1-4 and follows it. No receive path.
 *
 * Defined for this emulator, the receivers' own values not being published:
 * the register image below and the radio channels (48 for odd packet
 * counters, 48-68 in turn for even ones, 10 for the announcement). */
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/a7105_family.h"

#define PACKET_SIZE 16
#define CHANNELS 4
#define PERIOD 6000
#define FIRST_DELAY 2400
#define CALIBRATION_ID 0x5475C52Au
#define ADDRESS_MARK 0xF8000000u /* the address's top five bits are always set */
#define COUNTER_LAST 254         /* the packet counter runs 0-254 */
#define COUNTER_ADDRESS 2        /* from this packet on the chip uses the address again */
#define CHANNEL_ANNOUNCE 10      /* the packet before counter 0, on the calibration id */
#define CHANNEL_ODD 48
#define CHANNEL_EVEN_FIRST 48
#define CHANNEL_EVEN_COUNT 21 /* 48-68 */
#define MISSING_VALUE 100     /* a channel beyond the model's count; also the spare bytes */
#define MARK_FIRST 0xDD       /* byte 0 of packet 0 */
#define MARK_OTHER 0xFF
#define TAIL_FIRST 0x30 /* byte 14 of packet 0 */
#define TAIL_OTHER 0xAA

/* Registers 0x00-0x32 written at set-up; 0xFF (A7105_SKIP) entries are left
 * alone: the mode and FIFO data registers, the id, the antenna switch and
 * the power, which have writes of their own, and a calibration result.
 * A7105_03_FIFOI 0x0F: the FIFO ends after the 16 bytes of a packet. */
static const u8 joysway_regs[] = {
    0xFF, 0x42, 0x00, 0x0F, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x05, 0x01, 0x00, 0x9E,
    0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80, 0x80, 0x00, 0x0A, 0x32, 0xC3, 0x07, 0x16, 0x00,
    0x00, 0xFF, 0x00, 0x00, 0x3B, 0x00, 0xFF, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00, 0x01, 0x0F, 0xFF,
};
static_assert(sizeof(joysway_regs) == A7105_REGISTER_COUNT, "one entry per register 0x00-0x32");
static_assert(A7105_SKIP == 0xFF, "skipped entries");

static struct {
    u8 packet[PACKET_SIZE];
    u32 address;
    u8 counter;  /* 0-254 */
    u8 even_hop; /* index into 48-68 of the next even packet */
    u8 tx_power;
} js;

static int joysway_setup(void)
{
    A7105_WriteID(CALIBRATION_ID);
    A7105_WriteRegImage(joysway_regs, NUM_ELEMS(joysway_regs));
    A7105_Strobe(A7105_STANDBY);
    if (!A7105_CalibrateIF(0) || !A7105_CalibrateVCO(0x00, 1) || !A7105_CalibrateVCO(0xA0, 1))
        return 0;
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    js.tx_power = Model.tx_power;
    A7105_Strobe(A7105_STANDBY);
    A7105_WriteID(js.address);
    return 1;
}

/* 102 + ch * 102 / 10000, below 0 sent as 0, at most 255. */
static u8 channel_value(int ch)
{
    if (ch >= Model.num_channels)
        return MISSING_VALUE;
    return (u8)PROTO_Limit(PROTO_ScaleCentred(Channels[ch], 102, 102), 0, 255);
}

static void joysway_build_packet(void)
{
    u8 *p = js.packet;
    int first = js.counter == 0;
    p[0] = first ? MARK_FIRST : MARK_OTHER;
    p[1] = (u8)(js.address >> 24);
    p[2] = (u8)(js.address >> 16);
    p[3] = (u8)(js.address >> 8);
    p[4] = (u8)js.address;
    p[5] = 0;
    static const u8 slot[CHANNELS] = {6, 7, 10, 11};
    for (int i = 0; i < CHANNELS; i++)
        p[slot[i]] = channel_value(i);
    p[8] = p[9] = p[12] = p[13] = MISSING_VALUE;
    p[14] = first ? TAIL_FIRST : TAIL_OTHER;
    p[15] = PROTO_Sum8(p, PACKET_SIZE - 1);
}

/* The radio channel of this packet, switching the chip's id where the
 * announcement begins and ends. */
static u8 joysway_channel(void)
{
    if (js.counter == COUNTER_LAST) {
        A7105_WriteID(CALIBRATION_ID);
        return CHANNEL_ANNOUNCE;
    }
    if (js.counter == COUNTER_ADDRESS)
        A7105_WriteID(js.address);
    if (js.counter & 1)
        return CHANNEL_ODD;
    u8 ch = (u8)(CHANNEL_EVEN_FIRST + js.even_hop);
    js.even_hop = (u8)((js.even_hop + 1) % CHANNEL_EVEN_COUNT);
    return ch;
}

static u16 joysway_cb(void)
{
    u8 ch = joysway_channel();
    joysway_build_packet();
    A7105_ApplyPowerChange(&js.tx_power);
    A7105_Strobe(A7105_STANDBY);
    A7105_WriteData(js.packet, PACKET_SIZE, ch);
    js.counter = js.counter == COUNTER_LAST ? 0 : (u8)(js.counter + 1);
    return PERIOD;
}

/* Every start is the same: the receiver learns the address from the
 * announcements, so a bind asks nothing more. */
static void joysway_start(int bind)
{
    (void)bind;
    CLOCK_StopTimer();
    memset(&js, 0, sizeof(js));
    js.address = (PROTO_ModelIdState() >> 8) | ADDRESS_MARK;
    A7105_StartChip(joysway_setup);
    CLOCK_StartTimer(FIRST_DELAY, joysway_cb);
}

static const struct PROTO_Answers joysway_answers = {joysway_start, A7105_StopAndReset, 1, CHANNELS, CHANNELS, NULL};

uintptr_t JOYSWAY_Cmds(enum ProtoCmds cmd) { return PROTO_FamilyCmd(cmd, &joysway_answers); }
