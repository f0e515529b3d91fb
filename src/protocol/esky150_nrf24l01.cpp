/* The ESky150 protocol (the second ESky generation) on the nRF24L01: a
 * 15-byte packet every 4800 us, each control update sent twice on one of the
 * two hop channels, which alternate. Binds when asked, and at every start
 * while "Re-bind" is "Yes": five bind packets 2000 us apart, then the
 * done-binding tune.
 *
 * Constants defined here for lack of a published description of the
 * receiver: bind address 69 96 C3 3C 5A, bind channel 1, data address = the
 * five id bytes of the model recipe, the two hop channels in 2-79 from the
 * id, 1 Mbit/s;
 * data packet: bytes 0-1 the hop channels, 2-7 throttle, aileron, elevator
 * and rudder as 12-bit fields, most significant bits first (byte 2 = bits
 * 11-4 of the first, byte 3 = its bits 3-0 and bits 11-8 of the second, ...),
 * byte 8 channels 5, 6 and 7 as 2-bit values in bits 0-1, 2-3 and 4-5,
 * bytes 9-13 0, byte 14 the sum of bytes 0-13;
 * bind packet: bytes 0-1 the hop channels, 2-6 the data address, 7-13 0,
 * 14 the sum. */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

#define PACKET_SIZE 15
#define ADDR_LEN 5
#define NUM_HOPS 2
#define SENDS_PER_UPDATE 2
#define BIND_PACKETS 5
#define BIND_STATE_MS 10
#define BIND_PERIOD 2000
#define PACKET_PERIOD 4800
#define BIND_CHANNEL 1
#define FIRST_DELAY 10000
#define HOP_LOW 2
#define HOP_HIGH 79
#define AUX_FIRST 5 /* channels 5-7 */
#define AUX_COUNT 3

enum { OPT_REBIND = 0 };

static const char *const esky150_opts[] = {
    "Re-bind", "No", "Yes", NULL, NULL,
};

static const u8 bind_addr[ADDR_LEN] = {0x69, 0x96, 0xC3, 0x3C, 0x5A};

static struct {
    u8 packet[PACKET_SIZE];
    struct NRF24_Counted bind;
    u8 addr[ADDR_LEN];
    u8 hops[NUM_HOPS];
    u16 sends; /* data packets sent */
    u8 tx_power;
} e2;

static void finish_packet(void)
{
    u8 sum = 0;
    for (int i = 0; i < PACKET_SIZE - 1; i++)
        sum += e2.packet[i];
    e2.packet[PACKET_SIZE - 1] = sum;
}

/* A 2-bit switch value: below -5000 0, below 0 1, below 5000 2, else 3;
 * 0 for a channel the model leaves out. */
static u8 aux(int n)
{
    if (!NRF24_Present(n))
        return 0;
    s32 ch = NRF24_Channel(n);
    return ch < -5000 ? 0 : ch < 0 ? 1 : ch < 5000 ? 2 : 3;
}

static void build_controls(void)
{
    u8 *p = e2.packet;
    memset(p, 0, PACKET_SIZE);
    memcpy(p, e2.hops, NUM_HOPS);
    u16 v[4];
    for (int k = 0; k < 4; k++)
        v[k] = (u16)PROTO_Limit(PROTO_PulseWidth(NRF24_Channel(k + 1)), 0, 0xFFF);
    for (int k = 0; k < 4; k += 2) { /* two fields in three bytes */
        u8 *at = &p[2 + 3 * (k / 2)];
        at[0] = (u8)(v[k] >> 4);
        at[1] = (u8)((v[k] & 0x0F) << 4 | v[k + 1] >> 8);
        at[2] = (u8)v[k + 1];
    }
    for (int k = 0; k < AUX_COUNT; k++)
        p[8] |= (u8)(aux(AUX_FIRST + k) << (2 * k));
}

static void send_packet(int bind)
{
    u8 chan;
    if (bind) {
        memset(e2.packet, 0, PACKET_SIZE);
        memcpy(e2.packet, e2.hops, NUM_HOPS);
        memcpy(&e2.packet[NUM_HOPS], e2.addr, ADDR_LEN);
        chan = BIND_CHANNEL;
    } else {
        if (e2.sends % SENDS_PER_UPDATE == 0)
            build_controls();
        chan = e2.hops[(e2.sends / SENDS_PER_UPDATE) % NUM_HOPS];
        e2.sends++;
    }
    finish_packet();
    NRF24_SendTraced(chan, e2.packet, PACKET_SIZE, bind, &e2.tx_power);
}

static u16 esky150_callback(void)
{
    int binding = e2.bind.phase != NRF24_COUNTED_DATA;
    NRF24_CountedStep(&e2.bind, send_packet, NRF24_CUE_DONE, NRF24_PLAIN, e2.addr, ADDR_LEN);
    return binding ? BIND_PERIOD : PACKET_PERIOD;
}

static void initialize(int bind)
{
    NRF24_Start(&e2, sizeof(e2), &e2.tx_power);
    tfp_printf("ESky2 protocol started\n");
    NRF24_IdBytes(e2.addr, ADDR_LEN);
    NRF24_HopList(e2.addr, ADDR_LEN, e2.hops, NUM_HOPS, HOP_LOW, HOP_HIGH);
    NRF24_SetUpLink(NRF24_PLAIN, bind ? bind_addr : e2.addr, ADDR_LEN, PACKET_SIZE, NRF24L01_BR_1M);
    NRF24_CountedBegin(&e2.bind, bind ? BIND_PACKETS : 0);
    NRF24_Arm(bind ? BIND_STATE_MS : 0, FIRST_DELAY, esky150_callback);
}

uintptr_t ESKY150_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(Model.proto_opts[OPT_REBIND] == 1); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return Model.proto_opts[OPT_REBIND] == 1;
    case PROTOCMD_NUMCHAN: return 7;
    case PROTOCMD_DEFAULT_NUMCHAN: return 4;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(esky150_opts);
    default: return NRF24_DefaultCmd(cmd);
    }
}
