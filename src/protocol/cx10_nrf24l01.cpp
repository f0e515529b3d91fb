/* The CX10 protocol of small quadcopters on the nRF24L01 through the XN297
 * emulation, in eight formats of the same air protocol ("Format"). Binds on
 * every start with four bind packets on channel 2; the "Blue-A" boards
 * instead answer the bind packets and give the transmitter their id, so that
 * format keeps binding until an answer comes. Data packets carry the
 * transmitter id, four sticks as pulse widths and the switch flags, hopping
 * over four channels from the id.
 *
 * Defined here, as no public source gives them (the receivers of this build
 * follow these values):
 *   address    CC CC CC CC CC for bind and data (the packets carry the id)
 *   hopping    four channels from the id, 0x10-0x4F (NRF24_HopList)
 *   packet     byte 0 0xAA bind / 0x55 data; bytes 1-4 the transmitter id;
 *              "Blue-A": bytes 5-8 the receiver's id (0 while binding); then
 *              aileron, elevator, throttle and rudder as 16-bit little-endian
 *              pulse widths, the rate and flags byte (rate in bits 0-1,
 *              channels 6-9 in bits 2-5) and the flags byte of channels
 *              10-12 (bits 0-2); the 21-byte formats then three trim bytes
 *              at 0x40 and three zero bytes
 *   reversals  per format, below
 *   answer     of a "Blue-A" receiver: 19 bytes, byte 0 0xAA, bytes 1-4 our
 *              id, bytes 5-8 its id
 *   bind state 6 ms (four packets of 1316 us) */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

#define ADDR_LEN 5
#define TXID_LEN 4
#define RXID_LEN 4
#define MAX_PACKET 21
#define HOPS 4
#define HOP_LOW 0x10
#define HOP_HIGH 0x4F
#define BIND_CHANNEL 2
#define BIND_PACKETS 4
#define FIRST_DELAY 500 /* us from the start to the first callback */
#define PERIOD 1316
#define BLUE_PERIOD 6000
#define BLUE_SEND_TIME 1000 /* us of a Blue-A bind packet before listening */
#define BIND_STATE_MS 6
#define TRIM_CENTRE 0x40
#define MARK_BIND 0xAA
#define MARK_DATA 0x55

enum { CX10_GREEN = 0, CX10_BLUE, DM007, Q282, JC3015_1, JC3015_2, MK33041, Q242, CX10_FORMATS };
enum { BLUE_START = 0, BLUE_SEND, BLUE_LISTEN, BLUE_DONE };
enum { OPT_FORMAT = 0 };
enum { REV_AIL = 1, REV_ELE = 2, REV_THR = 4, REV_RUD = 8 };

static const char *const cx10_opts[] = {
    "Format", "Green", "Blue-A", "DM007", "Q282", "JC3015-1", "JC3015-2", "MK33041", "Q242", NULL, NULL,
};

/* Per format: packet length and the sticks it sends the other way round. */
static const struct {
    u8 size;
    u8 reversed;
} formats[CX10_FORMATS] = {
    {15, 0},                 /* Green */
    {19, 0},                 /* Blue-A */
    {15, REV_AIL},           /* DM007 */
    {21, REV_AIL | REV_ELE}, /* Q282 */
    {15, REV_ELE},           /* JC3015-1 */
    {15, REV_ELE | REV_RUD}, /* JC3015-2 */
    {15, REV_AIL},           /* MK33041 */
    {21, REV_AIL | REV_ELE}, /* Q242 */
};

static const u8 cx10_addr[ADDR_LEN] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};

static const struct NRF24_Flag flags_a[] = {{6, 0x04}, {7, 0x08}, {8, 0x10}, {9, 0x20}};
static const struct NRF24_Flag flags_b[] = {{10, 0x01}, {11, 0x02}, {12, 0x04}};

static struct {
    u8 packet[MAX_PACKET];
    u8 format;
    u8 size;
    struct NRF24_Counted bind;
    u8 blue; /* the Blue-A bind's step */
    u8 txid[TXID_LEN];
    u8 rxid[RXID_LEN];
    struct NRF24_Hops hops;
    u8 tx_power;
} cx;

/* Rate from channel 5: 0 up to its centre, 1 above it, 2 from half throw. */
static u8 rate(void)
{
    s32 v = NRF24_Channel(5);
    return v >= 5000 ? 2 : v > 0 ? 1 : 0;
}

static void put_stick(int at, int n, int reversed)
{
    u16 v = (u16)(reversed ? NRF24_Stick(n, 2000, 1000) : NRF24_Stick(n, 1000, 2000));
    cx.packet[at] = (u8)v;
    cx.packet[at + 1] = (u8)(v >> 8);
}

static void build_packet(int bind)
{
    u8 *p = cx.packet;
    u8 rev = formats[cx.format].reversed;
    memset(p, 0, sizeof(cx.packet));
    p[0] = bind ? MARK_BIND : MARK_DATA;
    memcpy(&p[1], cx.txid, TXID_LEN);
    int at = 1 + TXID_LEN;
    if (cx.format == CX10_BLUE) {
        memcpy(&p[at], cx.rxid, RXID_LEN);
        at += RXID_LEN;
    }
    put_stick(at, 1, rev & REV_AIL);
    put_stick(at + 2, 2, rev & REV_ELE);
    put_stick(at + 4, 3, rev & REV_THR);
    put_stick(at + 6, 4, rev & REV_RUD);
    p[at + 8] = (u8)(rate() | NRF24_Flags(flags_a, NUM_ELEMS(flags_a)));
    p[at + 9] = NRF24_Flags(flags_b, NUM_ELEMS(flags_b));
    if (cx.size == 21)
        p[at + 10] = p[at + 11] = p[at + 12] = TRIM_CENTRE;
}

static void send_packet(int bind)
{
    build_packet(bind);
    u8 chan = bind ? BIND_CHANNEL : NRF24_NextHop(&cx.hops);
    NRF24_Transmit(NRF24_XN297, chan, cx.packet, cx.size, &cx.tx_power);
    char head[48];
    tfp_snprintf(head, sizeof(head), "chan 0x%02x, bind %d, data %02x", chan, bind, cx.packet[0]);
    NRF24_Trace(head, cx.packet, 1, cx.size);
}

/* A Blue-A receiver's answer to our bind packet: our id back and its own. */
static int take_answer(void)
{
    u8 a[19];
    if (!NRF24_TakeReply(a, sizeof(a), NRF24_XN297))
        return 0;
    if (a[0] != MARK_BIND || memcmp(&a[1], cx.txid, TXID_LEN) != 0)
        return 0;
    memcpy(cx.rxid, &a[1 + TXID_LEN], RXID_LEN);
    return 1;
}

/* The Blue-A bind: a bind packet, then the rest of the period listening for
 * the receiver's answer, until it comes. */
static u16 blue_bind(void)
{
    switch (cx.blue) {
    case BLUE_START:
        NRF24_BindCueStart();
        cx.blue = BLUE_SEND;
        [[fallthrough]];
    case BLUE_SEND:
        if (take_answer()) {
            NRF24_SetMode(TX_EN, NRF24_XN297);
            cx.blue = BLUE_DONE;
            NRF24_BindDone(1);
            send_packet(0);
            return BLUE_PERIOD;
        }
        NRF24_SetMode(TX_EN, NRF24_XN297);
        send_packet(1);
        cx.blue = BLUE_LISTEN;
        return BLUE_SEND_TIME;
    default:
        NRF24_SetMode(RX_EN, NRF24_XN297);
        cx.blue = BLUE_SEND;
        return BLUE_PERIOD - BLUE_SEND_TIME;
    }
}

static u16 cx10_callback(void)
{
    if (cx.format == CX10_BLUE) {
        if (cx.blue != BLUE_DONE)
            return blue_bind();
        send_packet(0);
        return BLUE_PERIOD;
    }
    NRF24_CountedStep(&cx.bind, send_packet, NRF24_CUES, NRF24_XN297, NULL, 0);
    return PERIOD;
}

static void initialize(void)
{
    NRF24_Start(&cx, sizeof(cx), &cx.tx_power);
    cx.format = (u8)Model.proto_opts[OPT_FORMAT];
    if (cx.format >= CX10_FORMATS)
        cx.format = CX10_GREEN;
    cx.size = formats[cx.format].size;
    NRF24_CountedBegin(&cx.bind, BIND_PACKETS);
    NRF24_IdBytes(cx.txid, TXID_LEN);
    NRF24_HopsFromId(&cx.hops, cx.txid, TXID_LEN, HOPS, HOP_LOW, HOP_HIGH);
    NRF24_SetUpLink(NRF24_XN297, cx10_addr, ADDR_LEN, cx.size, NRF24L01_BR_1M);
    NRF24_Arm(cx.format == CX10_BLUE ? 0xFFFFFFFF : BIND_STATE_MS, FIRST_DELAY, cx10_callback);
}

uintptr_t CX10_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN: return 12;
    case PROTOCMD_DEFAULT_NUMCHAN: return 5;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(cx10_opts);
    default: return NRF24_DefaultCmd(cmd);
    }
}
