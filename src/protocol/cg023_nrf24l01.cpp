/* The CG023 protocol of small quadcopters (and the YD-829 format of it) on the
 * nRF24L01 through the XN297 emulation. Binds on every start: 20 bind packets
 * on channel 45 give the receiver the transmitter's own address, then 15-byte
 * data packets go there on one channel from that address. "Dyn Trims" lets
 * the trim bytes follow the sticks.
 *
 * Defined here, as no public source gives them (the receivers of this build
 * follow these values):
 *   bind address  26 A8 67 35 CC; own address: five bytes of the model recipe
 *   data channel  one from the own address, 0x10-0x4F (NRF24_HopList)
 *   bind packet   0xAA, the own address, the data channel, zeros, sum
 *   data packet   0x55, throttle, rudder, elevator, aileron, the rudder,
 *                 elevator and aileron trims, the flags (channels 5-9 in bits
 *                 0-4), five zero bytes, and byte 14 the sum of bytes 0-13
 *   ranges        CG023: rudder and elevator 68-188, aileron 188-68; YD-829:
 *                 rudder and aileron 48-208, elevator 208-48
 *   trims         0x40; with "Dyn Trims" On 0x40 + (stick byte - 128) / 2 */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

#define PACKET_SIZE 15
#define ADDR_LEN 5
#define BIND_CHANNEL 45
#define BIND_PACKETS 20
#define CHAN_LOW 0x10
#define CHAN_HIGH 0x4F
#define FIRST_DELAY 500 /* us from the start to the first callback */
#define PERIOD_CG023 8200
#define PERIOD_YD829 4100
#define TRIM_CENTRE 0x40
#define STICK_CENTRE 128
#define MARK_BIND 0xAA
#define MARK_DATA 0x55

enum { FORMAT_CG023 = 0, FORMAT_YD829 };
enum { OPT_FORMAT = 0, OPT_DYNTRIM };

static const char *const cg023_opts[] = {
    "Format", "CG023", "YD-829", NULL, "Dyn Trims", "Off", "On", NULL, NULL,
};

static const u8 bind_addr[ADDR_LEN] = {0x26, 0xA8, 0x67, 0x35, 0xCC};

/* Byte ranges of rudder, elevator and aileron by format (low, high; high
 * below low runs backwards). */
static const u8 ranges[2][3][2] = {
    {{68, 188}, {68, 188}, {188, 68}},
    {{48, 208}, {208, 48}, {48, 208}},
};

static const struct NRF24_Flag flags[] = {{5, 0x01}, {6, 0x02}, {7, 0x04}, {8, 0x08}, {9, 0x10}};

static struct {
    u8 packet[PACKET_SIZE];
    u8 format;
    u8 dyntrim;
    struct NRF24_Counted bind;
    u8 addr[ADDR_LEN];
    u8 channel;
    u8 tx_power;
} cg;

static u16 period(void) { return cg.format == FORMAT_YD829 ? PERIOD_YD829 : PERIOD_CG023; }

static u8 trim(u8 stick) { return (u8)(cg.dyntrim ? TRIM_CENTRE + (stick - STICK_CENTRE) / 2 : TRIM_CENTRE); }

static void build_data(void)
{
    u8 *p = cg.packet;
    memset(p, 0, PACKET_SIZE);
    p[0] = MARK_DATA;
    p[1] = (u8)NRF24_Stick(3, 0, 255);
    /* rudder, elevator, aileron: channels 4, 2, 1 */
    static const u8 source[3] = {4, 2, 1};
    for (int k = 0; k < 3; k++) {
        const u8 *r = ranges[cg.format][k];
        p[2 + k] = (u8)NRF24_Stick(source[k], r[0], r[1]);
        p[5 + k] = trim(p[2 + k]);
    }
    p[8] = NRF24_Flags(flags, NUM_ELEMS(flags));
}

static void build_bind(void)
{
    u8 *p = cg.packet;
    memset(p, 0, PACKET_SIZE);
    p[0] = MARK_BIND;
    memcpy(&p[1], cg.addr, ADDR_LEN);
    p[6] = cg.channel;
}

static void send_packet(int bind)
{
    if (bind)
        build_bind();
    else
        build_data();
    cg.packet[PACKET_SIZE - 1] = PROTO_Sum8(cg.packet, PACKET_SIZE - 1);
    NRF24_Transmit(NRF24_XN297, bind ? BIND_CHANNEL : cg.channel, cg.packet, PACKET_SIZE, &cg.tx_power);
}

static u16 cg023_callback(void)
{
    NRF24_CountedStep(&cg.bind, send_packet, NRF24_CUES, NRF24_XN297, cg.addr, ADDR_LEN);
    return period();
}

static void initialize(void)
{
    NRF24_Start(&cg, sizeof(cg), &cg.tx_power);
    cg.format = Model.proto_opts[OPT_FORMAT] == FORMAT_YD829 ? FORMAT_YD829 : FORMAT_CG023;
    cg.dyntrim = Model.proto_opts[OPT_DYNTRIM] == 1;
    NRF24_CountedBegin(&cg.bind, BIND_PACKETS);
    NRF24_IdBytes(cg.addr, ADDR_LEN);
    NRF24_HopList(cg.addr, ADDR_LEN, &cg.channel, 1, CHAN_LOW, CHAN_HIGH);
    NRF24_SetUpLink(NRF24_XN297, bind_addr, ADDR_LEN, PACKET_SIZE, NRF24L01_BR_1M);
    NRF24_Arm((u32)period() * BIND_PACKETS / 1000, FIRST_DELAY, cg023_callback);
}

uintptr_t CG023_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 9;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(cg023_opts);
    default: return NRF24_DefaultCmd(cmd);
    }
}
