/* The HiSky protocol on the nRF24L01 and the air link it shares with H377
 * and BlueFly (hisky_nrf24l01.h). Two formats: "Default" (8 channels in 10
 * bits, one 10-byte packet per 900 us on 20 hop channels) and "HK310 3Ch"
 * (3 channels, one packet per 500 us, a fail-safe packet once per pass
 * through the hop list). Binds when asked and at every start of a model
 * without a fixed id.
 *
 * Constants defined here for lack of a published description of the
 * receivers (shared by the three protocols): bind address 3C 96 5A A5, bind
 * channel 81, address = the four id bytes of the model recipe, hop channels
 * in 0-79 from the id, 1 Mbit/s with the chip's 16-bit CRC; bind packet k
 * (k = 0 ... hops / 5 - 1, one per cycle in turn): bytes 0-3 the address,
 * byte 4 k, bytes 5-9 hop channels 5k ... 5k + 4.
 * HK310 packet: bytes 0-5 channels 1-3 little-endian, byte 6 0x00 (channel
 * values) or 0x01 (fail-safe values), bytes 7-9 0; a channel without a
 * fail-safe value sends its present one. */
#include "protocol/hisky_nrf24l01.h"
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

#define CALL_DELAY 100 /* us between calls */
#define BIND_CHANNEL 81
#define HOP_LOW 0
#define HOP_HIGH 79
#define HOPS_PER_BIND_PACKET 5
#define FIXED_PART 10 /* bytes of a packet before the air's own */

enum { STEP_BIND = 0, STEP_DATA = 2 };

static const u8 bind_addr[HISKY_ADDR_LEN] = {0x3C, 0x96, 0x5A, 0xA5};

static struct {
    const struct HiskyAir *air;
    u8 packet[HISKY_MAX_PACKET];
    u8 step;
    u8 addr[HISKY_ADDR_LEN];
    u8 hops[HISKY_MAX_HOPS];
    u8 hop;
    u8 bind_left;
    u8 bind_sent; /* a bind packet went out this cycle */
    u8 tx_power;
} hs;

u16 HISKY_Value(int n, s32 offset, s32 scale, u16 missing)
{
    if (!NRF24_Present(n))
        return missing;
    return (u16)PROTO_Limit(PROTO_ScaleCentred(NRF24_Channel(n), scale, offset), 0, 1000);
}

static void send(int bind, u8 channel)
{
    if (hs.air->finish)
        hs.air->finish(hs.packet);
    NRF24_Send(channel, hs.packet, hs.air->packet_len);
    NRF24_ApplyPower(&hs.tx_power);
    if (hs.air->trace) {
        char head[48];
        tfp_snprintf(head, sizeof(head), hs.air->trace, channel, bind, hs.packet[0]);
        NRF24_Trace(head, hs.packet, 1, hs.air->packet_len);
    }
}

static void send_bind_packet(void)
{
    int groups = hs.air->hops / HOPS_PER_BIND_PACKET;
    int k = (HISKY_BIND_PACKETS - hs.bind_left) % groups;
    memset(hs.packet, 0, sizeof(hs.packet));
    memcpy(hs.packet, hs.addr, HISKY_ADDR_LEN);
    hs.packet[4] = (u8)k;
    memcpy(&hs.packet[5], &hs.hops[HOPS_PER_BIND_PACKET * k], HOPS_PER_BIND_PACKET);
    NRF24_SetAddress(bind_addr, HISKY_ADDR_LEN);
    send(1, BIND_CHANNEL);
    hs.bind_left--;
    hs.bind_sent = 1;
}

static u16 hisky_callback(void)
{
    switch (hs.step) {
    case STEP_BIND:
        if (hs.bind_left)
            send_bind_packet();
        break;
    case STEP_DATA:
        if (hs.bind_sent) { /* the bind packet has had 200 us to leave */
            hs.bind_sent = 0;
            NRF24_SetAddress(hs.addr, HISKY_ADDR_LEN);
            if (!hs.bind_left)
                NRF24_BindDone(0);
        }
        memset(hs.packet, 0, sizeof(hs.packet));
        hs.air->build(hs.packet, hs.hop);
        send(0, hs.hops[hs.hop]);
        hs.hop = (u8)((hs.hop + 1) % hs.air->hops);
        break;
    default: break;
    }
    hs.step = (u8)((hs.step + 1) % hs.air->steps);
    return CALL_DELAY;
}

void HISKY_Start(const struct HiskyAir *air, int bind)
{
    NRF24_Start(&hs, sizeof(hs), &hs.tx_power);
    hs.air = air;
    NRF24_IdBytes(hs.addr, HISKY_ADDR_LEN);
    NRF24_HopList(hs.addr, HISKY_ADDR_LEN, hs.hops, air->hops, HOP_LOW, HOP_HIGH);
    NRF24_SetUpLink(NRF24_PLAIN, hs.addr, HISKY_ADDR_LEN, air->packet_len, NRF24L01_BR_1M);
    hs.bind_left = bind ? HISKY_BIND_PACKETS : 0;
    NRF24_Arm(bind ? HISKY_BIND_STATE_MS : 0, 500, hisky_callback);
}

/* ---- HiSky itself ---- */

#define HISKY_CHANNELS 8
#define HK310_CHANNELS 3
enum { OPT_FORMAT = 0 };
enum { FORMAT_DEFAULT = 0, FORMAT_HK310 };
enum { HK310_VALUES = 0x00, HK310_FAILSAFE = 0x01 };

static const char *const hisky_opts[] = {
    "Format", "Default", "HK310 3Ch", NULL, NULL,
};

/* "Default": channel 3 reversed, channel 7 a two-state switch (0 or 3). */
void HISKY_BuildDefault(u8 *packet, int hop)
{
    (void)hop;
    u16 v[HISKY_CHANNELS];
    for (int n = 1; n <= HISKY_CHANNELS; n++)
        v[n - 1] = HISKY_Value(n, 500, n == 3 ? -450 : 450, 500);
    if (NRF24_Present(7))
        v[6] = NRF24_On(7) ? 3 : 0;
    PROTO_Split10Bit(v, HISKY_CHANNELS, packet);
}

/* The 16-bit complement of (1500 + ch * 400 / 10000) * 4 / 3, little-endian. */
static void put_hk310(u8 *at, s32 ch)
{
    u16 v = (u16) ~((1500 + ch * 400 / 10000) * 4 / 3);
    at[0] = (u8)v;
    at[1] = (u8)(v >> 8);
}

static void build_hk310(u8 *packet, int hop)
{
    int failsafe = hop == 0; /* once per pass through the hop list */
    for (int k = 0; k < HK310_CHANNELS; k++) {
        s32 ch = NRF24_Channel(k + 1);
        if (failsafe && (Model.limits[k].flags & CH_FAILSAFE_EN))
            ch = Model.limits[k].failsafe * 100;
        put_hk310(&packet[2 * k], ch);
    }
    packet[6] = failsafe ? HK310_FAILSAFE : HK310_VALUES;
}

static const struct HiskyAir air_default = {9, 20, 10, HISKY_BuildDefault, NULL, NULL};
static const struct HiskyAir air_hk310 = {5, 20, 10, build_hk310, NULL, NULL};

uintptr_t HiSky_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        HISKY_Start(Model.proto_opts[OPT_FORMAT] == FORMAT_HK310 ? &air_hk310 : &air_default,
                    cmd == PROTOCMD_BIND || Model.fixed_id == 0);
        return 0;
    case PROTOCMD_CHECK_AUTOBIND: return Model.fixed_id == 0;
    case PROTOCMD_NUMCHAN: return 7;
    case PROTOCMD_DEFAULT_NUMCHAN: return 6;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(hisky_opts);
    default: return NRF24_DefaultCmd(cmd);
    }
}
