/* The V202 protocol of WLToys V202-style quadcopters (and the JXD-506 format)
 * on the nRF24L01: 16-byte packets every 4000 us on a 16-channel hop list
 * from the id, two packets per channel. Binds when asked, or at every start
 * while "Re-bind" is "Yes": five bind packets carrying the id on a fixed bind
 * address and channel, with the bind cues.
 *
 * Constants defined here for lack of a published description of the
 * receiver (the receiver must be set up with the same ones):
 *   bind address C3 5A 96 E1 2D, bind channel 32, hop channels 0-79,
 *   data address = the five id bytes of the model recipe;
 *   data packet: 0 throttle, 1 rudder, 2 elevator, 3 aileron, 4-6 trims
 *   (0: the mixer's trims are in the channels), 7-9 id bytes 0-2, 10 LED
 *   blink rate (0x40 with channel 5 on; V202 only), 11 start/stop (0x40 with
 *   channel 5 on; JXD-506 only), 12-13 0, 14 flags of channels 5-11 (bits
 *   0-6), 15 sum of bytes 0-14;
 *   bind packet: bytes 7-11 the five id bytes, 14 = 0xC0, 15 the sum, the
 *   rest 0. */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

#define PACKET_SIZE 16
#define ADDR_LEN 5
#define NUM_HOPS 16
#define PACKETS_PER_HOP 2
#define BIND_PACKETS 5
#define BIND_STATE_MS 20
#define FIRST_DELAY 50000
#define PACKET_PERIOD 4000
#define BIND_CHANNEL 32
#define HOP_LOW 0
#define HOP_HIGH 79
#define LED_BLINK 0x40  /* byte 10 */
#define START_STOP 0x40 /* byte 11 */
#define BIND_MARK 0xC0  /* byte 14 of a bind packet */

enum { OPT_FORMAT = 0, OPT_REBIND, OPT_250K };
enum { FORMAT_V202 = 0, FORMAT_JXD506 };

static const char *const v202_opts[] = {
    "Format", "V202", "JXD-506", NULL, "Re-bind", "No", "Yes", NULL, "250kbps", "No", "Yes", NULL, NULL,
};

static const u8 bind_addr[ADDR_LEN] = {0xC3, 0x5A, 0x96, 0xE1, 0x2D};

/* channels 5-11 as the flags of byte 14 */
static const struct NRF24_Flag flags[] = {
    {5, 0x01}, {6, 0x02}, {7, 0x04}, {8, 0x08}, {9, 0x10}, {10, 0x20}, {11, 0x40},
};

static struct {
    u8 packet[PACKET_SIZE];
    struct NRF24_Counted bind;
    u8 format;
    u8 id[ADDR_LEN];
    u8 hops[NUM_HOPS];
    u8 hop;         /* index of the channel of the next data packet */
    u8 hop_packets; /* data packets sent on it */
    u8 sent;        /* a packet was written: look whether it left */
    u8 tries;       /* looks at the unsent packet */
    u8 tx_power;
} v2;

/* A stick as magnitude 0-127 with bit 7 for the positive side: the 0-255
 * byte as it is from 128 up, mirrored below. */
static u8 stick(int n)
{
    u8 v = NRF24_Byte(n);
    return v >= 128 ? v : (u8)(127 - v);
}

static void finish_packet(void)
{
    u8 sum = 0;
    for (int i = 0; i < PACKET_SIZE - 1; i++)
        sum += v2.packet[i];
    v2.packet[PACKET_SIZE - 1] = sum;
}

static void build_bind_packet(void)
{
    memset(v2.packet, 0, PACKET_SIZE);
    memcpy(&v2.packet[7], v2.id, ADDR_LEN);
    v2.packet[14] = BIND_MARK;
    finish_packet();
}

static void build_data_packet(void)
{
    u8 *p = v2.packet;
    memset(p, 0, PACKET_SIZE);
    p[0] = NRF24_Byte(3);
    p[1] = stick(4);
    p[2] = stick(2);
    p[3] = stick(1);
    memcpy(&p[7], v2.id, 3);
    if (NRF24_On(5))
        p[v2.format == FORMAT_JXD506 ? 11 : 10] = v2.format == FORMAT_JXD506 ? START_STOP : LED_BLINK;
    p[14] = NRF24_Flags(flags, NUM_ELEMS(flags));
    finish_packet();
}

static void send_packet(int bind)
{
    if (bind)
        build_bind_packet();
    else
        build_data_packet();
    NRF24_SendTraced(bind ? BIND_CHANNEL : v2.hops[v2.hop], v2.packet, PACKET_SIZE, bind, &v2.tx_power);
    v2.sent = 1;
    if (!bind && ++v2.hop_packets == PACKETS_PER_HOP) {
        v2.hop_packets = 0;
        v2.hop = (u8)((v2.hop + 1) % NUM_HOPS);
    }
}

static u16 v202_callback(void)
{
    if (v2.sent) {
        u16 wait = NRF24_WaitSent(&v2.tries);
        if (wait)
            return wait;
    }
    NRF24_CountedStep(&v2.bind, send_packet, NRF24_CUES, NRF24_PLAIN, v2.id, ADDR_LEN);
    return PACKET_PERIOD;
}

static void initialize(int bind)
{
    NRF24_Start(&v2, sizeof(v2), &v2.tx_power);
    v2.format = Model.proto_opts[OPT_FORMAT] == FORMAT_JXD506 ? FORMAT_JXD506 : FORMAT_V202;
    NRF24_IdBytes(v2.id, ADDR_LEN);
    NRF24_HopList(v2.id, ADDR_LEN, v2.hops, NUM_HOPS, HOP_LOW, HOP_HIGH);
    NRF24_SetUpLink(NRF24_PLAIN, bind ? bind_addr : v2.id, ADDR_LEN, PACKET_SIZE,
                    Model.proto_opts[OPT_250K] == 1 ? NRF24L01_BR_250K : NRF24L01_BR_1M);
    NRF24_CountedBegin(&v2.bind, bind ? BIND_PACKETS : 0);
    NRF24_Arm(bind ? BIND_STATE_MS : 0, FIRST_DELAY, v202_callback);
}

uintptr_t V202_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(Model.proto_opts[OPT_REBIND] == 1); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return Model.proto_opts[OPT_REBIND] == 1;
    case PROTOCMD_NUMCHAN: return 12;
    case PROTOCMD_DEFAULT_NUMCHAN: return 6;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(v202_opts);
    default: return NRF24_DefaultCmd(cmd);
    }
}
