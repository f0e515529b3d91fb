/* The H8-3D protocol of small quadcopters on the nRF24L01 through the XN297
 * emulation. Binds on every start: 10 bind packets on the bind address give
 * the receiver the transmitter's own address, then 20-byte data packets go
 * there every 450 us, hopping over four channels from that address.
 *
 * Defined here, as no public source gives them (the receivers of this build
 * follow these values):
 *   bind address  C4 57 09 65 21 on channel 6; own address: five bytes of the
 *                 model recipe; hops: four from it, 0x10-0x4F (NRF24_HopList)
 *   bind packet   0xAA, the own address, zeros, sum
 *   data packet   0x55; throttle 0-255; aileron, elevator and rudder
 *                 0x43-0xBB (the rudder at 0x7F within +-166 of the centre);
 *                 the three trims at 0x20; the flags (channels 5-11 in bits
 *                 0-6); bytes 9-13 the own address again; zeros; byte 19 the
 *                 sum of bytes 0-18 */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

#define PACKET_SIZE 20
#define ADDR_LEN 5
#define HOPS 4
#define HOP_LOW 0x10
#define HOP_HIGH 0x4F
#define BIND_CHANNEL 6
#define BIND_PACKETS 10
#define BIND_STATE_MS 4
#define FIRST_DELAY 500 /* us from the start to the first callback */
#define PERIOD 450
#define STICK_LOW 0x43
#define STICK_HIGH 0xBB
#define STICK_CENTRE 0x7F
#define RUDDER_DEAD_BAND 166
#define TRIM_CENTRE 0x20
#define MARK_BIND 0xAA
#define MARK_DATA 0x55

static const u8 bind_addr[ADDR_LEN] = {0xC4, 0x57, 0x09, 0x65, 0x21};

static const struct NRF24_Flag flags[] = {{5, 0x01}, {6, 0x02},  {7, 0x04}, {8, 0x08},
                                          {9, 0x10}, {10, 0x20}, {11, 0x40}};

static struct {
    u8 packet[PACKET_SIZE];
    struct NRF24_Counted bind;
    u8 addr[ADDR_LEN];
    struct NRF24_Hops hops;
    u8 tx_power;
} h8;

static u8 rudder(void)
{
    s32 v = NRF24_Channel(4);
    if (v >= -RUDDER_DEAD_BAND && v <= RUDDER_DEAD_BAND)
        return STICK_CENTRE;
    return (u8)NRF24_Stick(4, STICK_LOW, STICK_HIGH);
}

static void build_packet(int bind)
{
    u8 *p = h8.packet;
    memset(p, 0, PACKET_SIZE);
    if (bind) {
        p[0] = MARK_BIND;
        memcpy(&p[1], h8.addr, ADDR_LEN);
    } else {
        p[0] = MARK_DATA;
        p[1] = (u8)NRF24_Stick(3, 0, 255);
        p[2] = (u8)NRF24_Stick(1, STICK_LOW, STICK_HIGH);
        p[3] = (u8)NRF24_Stick(2, STICK_LOW, STICK_HIGH);
        p[4] = rudder();
        p[5] = p[6] = p[7] = TRIM_CENTRE;
        p[8] = NRF24_Flags(flags, NUM_ELEMS(flags));
        memcpy(&p[9], h8.addr, ADDR_LEN);
    }
    p[PACKET_SIZE - 1] = PROTO_Sum8(p, PACKET_SIZE - 1);
}

static void send_packet(int bind)
{
    build_packet(bind);
    u8 chan = bind ? BIND_CHANNEL : NRF24_NextHop(&h8.hops);
    NRF24_Transmit(NRF24_XN297, chan, h8.packet, PACKET_SIZE, &h8.tx_power);
}

static u16 h8_3d_callback(void)
{
    NRF24_CountedStep(&h8.bind, send_packet, NRF24_CUES, NRF24_XN297, h8.addr, ADDR_LEN);
    return PERIOD;
}

static void initialize(void)
{
    NRF24_Start(&h8, sizeof(h8), &h8.tx_power);
    NRF24_CountedBegin(&h8.bind, BIND_PACKETS);
    NRF24_IdBytes(h8.addr, ADDR_LEN);
    NRF24_HopsFromId(&h8.hops, h8.addr, ADDR_LEN, HOPS, HOP_LOW, HOP_HIGH);
    NRF24_SetUpLink(NRF24_XN297, bind_addr, ADDR_LEN, PACKET_SIZE, NRF24L01_BR_1M);
    NRF24_Arm(BIND_STATE_MS, FIRST_DELAY, h8_3d_callback);
}

uintptr_t H8_3D_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 11;
    default: return NRF24_DefaultCmd(cmd);
    }
}
