/* The Q303 protocol of small quadcopters on the nRF24L01 through the XN297
 * emulation, in four formats ("Format"): "Q303" packs its sticks as 10-bit
 * fields of 0-1000, the CX35, CX10D and CX10WD formats send them as pulse
 * widths. Binds on every start with four bind packets that give the receiver
 * the transmitter's own address; then data there, hopping over four channels
 * from the address (sixteen for "CX10D").
 *
 * Defined here, as no public source gives them (the receivers of this build
 * follow these values):
 *   bind address  9A 3C 5E 71 E2 on channel 2; own address: five bytes of the
 *                 model recipe; hops from it, 0x10-0x4F (NRF24_HopList)
 *   bind packet   0xAA, the own address, zeros, the last byte the sum
 *   "Q303"        0x55; aileron, elevator, throttle and rudder as 10-bit
 *                 fields, most significant bit first, in bytes 1-5; the flags
 *                 of channels 5-8 (bits 0-3) and 9-11 (bits 0-2); 0; byte 9
 *                 the sum of bytes 0-8
 *   the others    0x55; the four sticks as 16-bit big-endian 1000-2000; the
 *                 flags of channels 5-11 (bits 0-6); CX10D and CX10WD add
 *                 byte 10, the sum of bytes 0-9 */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

#define MAX_PACKET 11
#define ADDR_LEN 5
#define MAX_HOPS 16
#define HOP_LOW 0x10
#define HOP_HIGH 0x4F
#define BIND_CHANNEL 2
#define BIND_PACKETS 4
#define FIRST_DELAY 500 /* us from the start to the first callback */
#define PERIOD_Q303 1500
#define PERIOD 3000
#define MARK_BIND 0xAA
#define MARK_DATA 0x55

enum { Q303 = 0, CX35, CX10D, CX10WD, Q303_FORMATS };
enum { OPT_FORMAT = 0 };

static const char *const q303_opts[] = {
    "Format", "Q303", "CX35", "CX10D", "CX10WD", NULL, NULL,
};

static const u8 bind_addr[ADDR_LEN] = {0x9A, 0x3C, 0x5E, 0x71, 0xE2};

static const struct NRF24_Flag flags_q303_a[] = {{5, 0x01}, {6, 0x02}, {7, 0x04}, {8, 0x08}};
static const struct NRF24_Flag flags_q303_b[] = {{9, 0x01}, {10, 0x02}, {11, 0x04}};
static const struct NRF24_Flag flags_cx[] = {{5, 0x01}, {6, 0x02},  {7, 0x04}, {8, 0x08},
                                             {9, 0x10}, {10, 0x20}, {11, 0x40}};

static struct {
    u8 packet[MAX_PACKET];
    u8 format;
    u8 size;
    struct NRF24_Counted bind;
    u8 addr[ADDR_LEN];
    struct NRF24_Hops hops;
    u8 tx_power;
} q3;

static u16 period(void) { return q3.format == Q303 ? PERIOD_Q303 : PERIOD; }

/* Four 10-bit values one after the other, most significant bit first, into
 * five bytes. */
static void pack10(u8 *out, const u16 *v)
{
    u64 bits = 0;
    for (int k = 0; k < 4; k++)
        bits = bits << 10 | (v[k] & 0x3FF);
    for (int i = 0; i < 5; i++)
        out[i] = (u8)(bits >> (8 * (4 - i)));
}

static void build_data(void)
{
    u8 *p = q3.packet;
    memset(p, 0, sizeof(q3.packet));
    p[0] = MARK_DATA;
    if (q3.format == Q303) {
        u16 v[4];
        for (int k = 0; k < 4; k++)
            v[k] = (u16)NRF24_Stick(k + 1, 0, 1000);
        pack10(&p[1], v);
        p[6] = NRF24_Flags(flags_q303_a, NUM_ELEMS(flags_q303_a));
        p[7] = NRF24_Flags(flags_q303_b, NUM_ELEMS(flags_q303_b));
        p[9] = PROTO_Sum8(p, 9);
        return;
    }
    for (int k = 0; k < 4; k++) {
        u16 v = (u16)NRF24_Stick(k + 1, 1000, 2000);
        p[1 + 2 * k] = (u8)(v >> 8);
        p[2 + 2 * k] = (u8)v;
    }
    p[9] = NRF24_Flags(flags_cx, NUM_ELEMS(flags_cx));
    if (q3.size == 11)
        p[10] = PROTO_Sum8(p, 10);
}

static void build_bind(void)
{
    u8 *p = q3.packet;
    memset(p, 0, sizeof(q3.packet));
    p[0] = MARK_BIND;
    memcpy(&p[1], q3.addr, ADDR_LEN);
    p[q3.size - 1] = PROTO_Sum8(p, q3.size - 1);
}

static void send_packet(int bind)
{
    if (bind)
        build_bind();
    else
        build_data();
    u8 chan = bind ? BIND_CHANNEL : NRF24_NextHop(&q3.hops);
    NRF24_Transmit(NRF24_XN297, chan, q3.packet, q3.size, &q3.tx_power);
}

static u16 q303_callback(void)
{
    /* no bind cues for these receivers */
    NRF24_CountedStep(&q3.bind, send_packet, 0, NRF24_XN297, q3.addr, ADDR_LEN);
    return period();
}

static void initialize(void)
{
    NRF24_Start(&q3, sizeof(q3), &q3.tx_power);
    q3.format = (u8)Model.proto_opts[OPT_FORMAT];
    if (q3.format >= Q303_FORMATS)
        q3.format = Q303;
    q3.size = q3.format == Q303 || q3.format == CX35 ? 10 : 11;
    NRF24_CountedBegin(&q3.bind, BIND_PACKETS);
    NRF24_IdBytes(q3.addr, ADDR_LEN);
    NRF24_HopsFromId(&q3.hops, q3.addr, ADDR_LEN, q3.format == CX10D ? MAX_HOPS : 4, HOP_LOW, HOP_HIGH);
    NRF24_SetUpLink(NRF24_XN297, bind_addr, ADDR_LEN, q3.size, NRF24L01_BR_1M);
    NRF24_Arm(period() / 250u, FIRST_DELAY, q303_callback);
}

uintptr_t Q303_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 11;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(q303_opts);
    default: return NRF24_DefaultCmd(cmd);
    }
}
