/* The KN protocol of WLToys and Feilun helicopters on the nRF24L01: 16-byte
 * packets every 2000 us ("WLToys", five per radio channel) or 1200 us
 * ("Feilun", eight per channel) on four hop channels from the id. The
 * controls are read at each hop; the repeats on a channel differ only in
 * their send counter. Binds when asked, and at every start while "Re-bind"
 * is "Yes": five bind packets 1000 us apart, then the done-binding tune.
 *
 * Constants defined here for lack of a published description of the
 * receivers: bind address A5 5A C3 3C 96, bind channel 83, data address =
 * the five id bytes of the model recipe, hop channels in 0-79 from the id,
 * 2 Mbit/s unless "1Mbps" is "Yes";
 * data packet: bytes 0-7 throttle, aileron, elevator, rudder big-endian,
 * 8-11 the trims (see build_controls), 12 flags of channels 5-8 (bits 0-3),
 * 13 the send counter on the present channel (0 at a hop), 14 0, 15 the sum
 * of bytes 0-14;
 * bind packet: bytes 0-4 the data address, 5-8 the hop channels, 9 the
 * format (0 WLToys, 1 Feilun), 10-14 0, 15 the sum. */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

#define PACKET_SIZE 16
#define ADDR_LEN 5
#define NUM_HOPS 4
#define KN_CHANNELS 11
#define BIND_PACKETS 5
#define BIND_STATE_MS 5
#define BIND_PERIOD 1000
#define BIND_CHANNEL 83
#define FIRST_DELAY 10000
#define HOP_LOW 0
#define HOP_HIGH 79
#define TRIM_CENTRE 100

enum { OPT_REBIND = 0, OPT_1MBPS, OPT_FORMAT, OPT_DYNTRIM };
enum { FORMAT_WLTOYS = 0, FORMAT_FEILUN };

static const char *const kn_opts[] = {
    "Re-bind", "No",     "Yes", NULL,      "1Mbps", "No", "Yes", NULL, "Format",
    "WLToys",  "Feilun", NULL,  "DynTrim", "Off",   "On", NULL,  NULL,
};

static const u8 bind_addr[ADDR_LEN] = {0xA5, 0x5A, 0xC3, 0x3C, 0x96};

/* packet period and packets per radio channel of each format */
static const u16 period[2] = {2000, 1200};
static const u8 per_channel[2] = {5, 8};

static const struct NRF24_Flag flags[] = {{5, 0x01}, {6, 0x02}, {7, 0x04}, {8, 0x08}};

static struct {
    u8 packet[PACKET_SIZE];
    struct NRF24_Counted bind;
    u8 format;
    u8 dyntrim;
    u8 addr[ADDR_LEN];
    u8 hops[NUM_HOPS];
    u8 hop;
    u8 repeat; /* packets sent on the present channel */
    u8 tx_power;
} kn;

static void finish_packet(void)
{
    u8 sum = 0;
    for (int i = 0; i < PACKET_SIZE - 1; i++)
        sum += kn.packet[i];
    kn.packet[PACKET_SIZE - 1] = sum;
}

/* A trim byte: ch / 101 + 100 of the channel held to full throw, 1-199. */
static u8 trim(int n) { return (u8)(PROTO_Limit(NRF24_Channel(n), -10000, 10000) / 101 + TRIM_CENTRE); }

/* Channels 1-4 in their channel order (TAERG) as 512 + ch * 511 / 10000,
 * bytes 8-11 the trims: channel 9, then channels 10, 11 and a centred trim,
 * or with "DynTrim" the aileron, elevator and rudder (channels 2-4). */
static void build_controls(void)
{
    u8 *p = kn.packet;
    memset(p, 0, PACKET_SIZE);
    for (int k = 0; k < 4; k++) {
        u16 v = (u16)PROTO_ScaleCentred(PROTO_Limit(NRF24_Channel(k + 1), -10000, 10000), 511, 512);
        p[2 * k] = (u8)(v >> 8);
        p[2 * k + 1] = (u8)v;
    }
    p[8] = trim(9);
    if (kn.dyntrim) {
        p[9] = trim(2);
        p[10] = trim(3);
        p[11] = trim(4);
    } else {
        p[9] = trim(10);
        p[10] = trim(11);
        p[11] = TRIM_CENTRE;
    }
    p[12] = NRF24_Flags(flags, NUM_ELEMS(flags));
}

static void send_packet(int bind)
{
    u8 chan;
    if (bind) {
        memset(kn.packet, 0, PACKET_SIZE);
        memcpy(kn.packet, kn.addr, ADDR_LEN);
        memcpy(&kn.packet[ADDR_LEN], kn.hops, NUM_HOPS);
        kn.packet[9] = kn.format;
        chan = BIND_CHANNEL;
    } else {
        if (kn.repeat == 0)
            build_controls();
        kn.packet[13] = kn.repeat;
        chan = kn.hops[kn.hop];
        if (++kn.repeat == per_channel[kn.format]) {
            kn.repeat = 0;
            kn.hop = (u8)((kn.hop + 1) % NUM_HOPS);
        }
    }
    finish_packet();
    NRF24_SendTraced(chan, kn.packet, PACKET_SIZE, bind, &kn.tx_power);
}

static u16 kn_callback(void)
{
    int binding = kn.bind.phase != NRF24_COUNTED_DATA;
    NRF24_CountedStep(&kn.bind, send_packet, NRF24_CUE_DONE, NRF24_PLAIN, kn.addr, ADDR_LEN);
    return binding ? BIND_PERIOD : period[kn.format];
}

static void initialize(int bind)
{
    NRF24_Start(&kn, sizeof(kn), &kn.tx_power);
    kn.format = Model.proto_opts[OPT_FORMAT] == FORMAT_FEILUN ? FORMAT_FEILUN : FORMAT_WLTOYS;
    kn.dyntrim = Model.proto_opts[OPT_DYNTRIM] == 1;
    tfp_printf(kn.format == FORMAT_FEILUN ? "KN protocol: Feilun\n" : "KN protocol: WL Toys\n");
    NRF24_IdBytes(kn.addr, ADDR_LEN);
    NRF24_HopList(kn.addr, ADDR_LEN, kn.hops, NUM_HOPS, HOP_LOW, HOP_HIGH);
    NRF24_SetUpLink(NRF24_PLAIN, bind ? bind_addr : kn.addr, ADDR_LEN, PACKET_SIZE,
                    Model.proto_opts[OPT_1MBPS] == 1 ? NRF24L01_BR_1M : NRF24L01_BR_2M);
    NRF24_CountedBegin(&kn.bind, bind ? BIND_PACKETS : 0);
    NRF24_Arm(bind ? BIND_STATE_MS : 0, FIRST_DELAY, kn_callback);
}

uintptr_t KN_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(Model.proto_opts[OPT_REBIND] == 1); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return Model.proto_opts[OPT_REBIND] == 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return KN_CHANNELS;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(kn_opts);
    default: return NRF24_DefaultCmd(cmd);
    }
}
