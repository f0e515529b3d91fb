/* The MJXq protocol of MJX quadcopters on the nRF24L01, in six formats
 * ("Format"): through the XN297 emulation, except "H26D" and "H26WH", which
 * take plain nRF24L01 frames. Binds on every start: 20 bind packets give the
 * receiver the transmitter's own address, then a 16-byte data packet every
 * 150 us, hopping over four channels from that address.
 *
 * Defined here, as no public source gives them (the receivers of this build
 * follow these values):
 *   bind address  4A 5B 6C 7D 8E on channel 5; own address: five bytes of the
 *                 model recipe; hops: four from it, 0x0A-0x49 (NRF24_HopList)
 *   bind packet   the own address, zeros, byte 14 0xAA, byte 15 the sum of
 *                 bytes 0-14
 *   data packet   throttle 0-255; rudder, elevator and aileron as sign and
 *                 magnitude; three trims at 0; the flags (channels 5-12 in
 *                 bits 0-7); the format number; zeros; byte 14 0x55; byte 15
 *                 the sum of bytes 0-14 */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

#define PACKET_SIZE 16
#define ADDR_LEN 5
#define HOPS 4
#define HOP_LOW 0x0A
#define HOP_HIGH 0x49
#define BIND_CHANNEL 5
#define BIND_PACKETS 20
#define BIND_STATE_MS 3
#define FIRST_DELAY 500 /* us from the start to the first callback */
#define PERIOD 150
#define MARK_BIND 0xAA
#define MARK_DATA 0x55

enum { WLH08 = 0, X600, X800, H26D, H26WH, E010, MJXQ_FORMATS };
enum { OPT_FORMAT = 0 };

static const char *const mjxq_opts[] = {
    "Format", "WLH08", "X600", "X800", "H26D", "H26WH", "E010", NULL, NULL,
};

static const u8 bind_addr[ADDR_LEN] = {0x4A, 0x5B, 0x6C, 0x7D, 0x8E};

static const struct NRF24_Flag flags[] = {{5, 0x01}, {6, 0x02},  {7, 0x04},  {8, 0x08},
                                          {9, 0x10}, {10, 0x20}, {11, 0x40}, {12, 0x80}};

static struct {
    u8 packet[PACKET_SIZE];
    u8 format;
    enum NRF24_Air air;
    struct NRF24_Counted bind;
    u8 addr[ADDR_LEN];
    struct NRF24_Hops hops;
    u8 tx_power;
} mj;

static u8 sign_magnitude(int n) { return PROTO_SignMagnitude(PROTO_Limit(NRF24_Channel(n), -10000, 10000)); }

static void build_packet(int bind)
{
    u8 *p = mj.packet;
    memset(p, 0, PACKET_SIZE);
    if (bind) {
        memcpy(p, mj.addr, ADDR_LEN);
        p[14] = MARK_BIND;
    } else {
        p[0] = (u8)NRF24_Stick(3, 0, 255);
        p[1] = sign_magnitude(4);
        p[2] = sign_magnitude(2);
        p[3] = sign_magnitude(1);
        p[7] = NRF24_Flags(flags, NUM_ELEMS(flags));
        p[8] = mj.format;
        p[14] = MARK_DATA;
    }
    p[15] = PROTO_Sum8(p, 15);
}

static void send_packet(int bind)
{
    build_packet(bind);
    u8 chan = bind ? BIND_CHANNEL : NRF24_NextHop(&mj.hops);
    NRF24_Transmit(mj.air, chan, mj.packet, PACKET_SIZE, &mj.tx_power);
}

static u16 mjxq_callback(void)
{
    NRF24_CountedStep(&mj.bind, send_packet, NRF24_CUES, mj.air, mj.addr, ADDR_LEN);
    return PERIOD;
}

static void initialize(void)
{
    NRF24_Start(&mj, sizeof(mj), &mj.tx_power);
    mj.format = (u8)Model.proto_opts[OPT_FORMAT];
    if (mj.format >= MJXQ_FORMATS)
        mj.format = WLH08;
    mj.air = mj.format == H26D || mj.format == H26WH ? NRF24_PLAIN : NRF24_XN297;
    NRF24_CountedBegin(&mj.bind, BIND_PACKETS);
    NRF24_IdBytes(mj.addr, ADDR_LEN);
    NRF24_HopsFromId(&mj.hops, mj.addr, ADDR_LEN, HOPS, HOP_LOW, HOP_HIGH);
    NRF24_SetUpLink(mj.air, bind_addr, ADDR_LEN, PACKET_SIZE, NRF24L01_BR_1M);
    NRF24_Arm(BIND_STATE_MS, FIRST_DELAY, mjxq_callback);
}

uintptr_t MJXq_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 12;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(mjxq_opts);
    default: return NRF24_DefaultCmd(cmd);
    }
}
