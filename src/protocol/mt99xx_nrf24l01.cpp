/* The MT99XX protocol of small quadcopters on the nRF24L01 through the XN297
 * emulation, in four formats ("Format"). Binds on every start: 20 bind
 * packets give the receiver the transmitter's own address, then 9-byte data
 * packets go there, hopping through 16 channels from that address ("LS114"
 * stays on channel 45 throughout).
 *
 * Defined here, as no public source gives them (the receivers of this build
 * follow these values):
 *   bind address  CC 33 99 66 55 on channel 2; own address: five bytes of the
 *                 model recipe; hops: sixteen from it, 0x08-0x47
 *                 (NRF24_HopList)
 *   bind packet   0xAA, the own address, the format number, 0, sum
 *   data packet   throttle, rudder, aileron, elevator, two trims at 0x20, the
 *                 flags (channels 5-9 in bits 0-4), the index of the hop
 *                 channel the packet goes out on, and byte 8 the sum of
 *                 bytes 0-7 */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

#define PACKET_SIZE 9
#define ADDR_LEN 5
#define HOPS 16
#define HOP_LOW 0x08
#define HOP_HIGH 0x47
#define BIND_CHANNEL 2
#define LS114_CHANNEL 45
#define BIND_PACKETS 20
#define FIRST_DELAY 500 /* us from the start to the first callback */
#define PERIOD 2625
#define PERIOD_YZ 3125
#define TRIM_CENTRE 0x20
#define MARK_BIND 0xAA

enum { MT9916 = 0, H7, YZ_I6S, LS114, MT99XX_FORMATS };
enum { OPT_FORMAT = 0 };

static const char *const mt99xx_opts[] = {
    "Format", "MT9916", "H7", "YZ i6S", "LS114", NULL, NULL,
};

static const u8 bind_addr[ADDR_LEN] = {0xCC, 0x33, 0x99, 0x66, 0x55};

static const struct NRF24_Flag flags[] = {{5, 0x01}, {6, 0x02}, {7, 0x04}, {8, 0x08}, {9, 0x10}};

static struct {
    u8 packet[PACKET_SIZE];
    u8 format;
    struct NRF24_Counted bind;
    u8 addr[ADDR_LEN];
    struct NRF24_Hops hops;
    u8 tx_power;
} mt;

static u16 period(void) { return mt.format == YZ_I6S ? PERIOD_YZ : PERIOD; }

/* A stick onto the format's range, the reversed ones backwards: "YZ i6S"
 * 0-100 with rudder and aileron reversed, the others 0-225 with throttle and
 * aileron reversed. */
static u8 stick(int n)
{
    int yz = mt.format == YZ_I6S;
    s32 top = yz ? 100 : 225;
    int reversed = n == 1 || (yz ? n == 4 : n == 3);
    return (u8)(reversed ? NRF24_Stick(n, top, 0) : NRF24_Stick(n, 0, top));
}

static void build_packet(int bind, u8 hop_index)
{
    u8 *p = mt.packet;
    memset(p, 0, PACKET_SIZE);
    if (bind) {
        p[0] = MARK_BIND;
        memcpy(&p[1], mt.addr, ADDR_LEN);
        p[6] = mt.format;
    } else {
        p[0] = stick(3);
        p[1] = stick(4);
        p[2] = stick(1);
        p[3] = stick(2);
        p[4] = p[5] = TRIM_CENTRE;
        p[6] = NRF24_Flags(flags, NUM_ELEMS(flags));
        p[7] = hop_index;
    }
    p[PACKET_SIZE - 1] = PROTO_Sum8(p, PACKET_SIZE - 1);
}

static void send_packet(int bind)
{
    u8 index = mt.hops.next;
    u8 chan = bind ? BIND_CHANNEL : NRF24_NextHop(&mt.hops);
    if (mt.format == LS114)
        chan = LS114_CHANNEL;
    build_packet(bind, index);
    NRF24_Transmit(NRF24_XN297, chan, mt.packet, PACKET_SIZE, &mt.tx_power);
}

static u16 mt99xx_callback(void)
{
    NRF24_CountedStep(&mt.bind, send_packet, NRF24_CUES, NRF24_XN297, mt.addr, ADDR_LEN);
    return period();
}

static void initialize(void)
{
    NRF24_Start(&mt, sizeof(mt), &mt.tx_power);
    mt.format = (u8)Model.proto_opts[OPT_FORMAT];
    if (mt.format >= MT99XX_FORMATS)
        mt.format = MT9916;
    NRF24_CountedBegin(&mt.bind, BIND_PACKETS);
    NRF24_IdBytes(mt.addr, ADDR_LEN);
    NRF24_HopsFromId(&mt.hops, mt.addr, ADDR_LEN, HOPS, HOP_LOW, HOP_HIGH);
    NRF24_SetUpLink(NRF24_XN297, bind_addr, ADDR_LEN, PACKET_SIZE, NRF24L01_BR_1M);
    NRF24_Arm((u32)period() * BIND_PACKETS / 1000, FIRST_DELAY, mt99xx_callback);
}

uintptr_t MT99XX_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 9;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(mt99xx_opts);
    default: return NRF24_DefaultCmd(cmd);
    }
}
