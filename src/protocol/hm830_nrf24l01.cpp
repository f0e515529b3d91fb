/* The HM830 protocol of the HM830 paper plane on the nRF24L01, on an
 * auto-acknowledged link. Binds at every start: bind packets (the six id
 * bytes and a check byte) walk the bind channels, first on the own address
 * (a receiver that already knows the plane answers there), then on a fixed
 * bind address, one per 20000 us, until one is acknowledged; the link then
 * stays on that channel. A 7-byte data packet every 20000 us while packets
 * are acknowledged; after a missed acknowledge the next packet goes out on
 * channel 8, 14000 us later, and the link carries on there.
 *
 * Constants defined here for lack of a published description of the
 * receiver: bind address 3A A3 5C C5 96, 1 Mbit/s, retransmits 500 us
 * apart, five of them; the six id bytes from the model recipe, the first
 * five the own address; data packet bytes 3-5 0. */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

#define PACKET_SIZE 7
#define ID_LEN 6
#define ADDR_LEN 5
#define HM830_CHANNELS 5
#define PACKET_PERIOD 20000
#define RETRY_DELAY 14000
#define LOST_CHANNEL 8
#define CHECK_SEED 0xA5
#define BIND_FOREVER 0xFFFFFFFF

enum { HM_BIND = 0, HM_DATA, HM_RESEND };

static const u8 bind_channels[] = {8, 53, 18, 63, 28, 73, 38};
static const u8 bind_addr[ADDR_LEN] = {0x3A, 0xA3, 0x5C, 0xC5, 0x96};

static struct {
    u8 packet[PACKET_SIZE];
    u8 phase;
    u8 id[ID_LEN];
    u8 step;    /* bind packets sent: channel step % 7, the bind address from 7 on */
    u8 channel; /* of the link, and of the last packet */
    u8 sent;    /* a packet is out: look at its acknowledge first */
    u8 tx_power;
} hm;

static void finish_packet(void)
{
    u8 check = CHECK_SEED;
    for (int i = 0; i < PACKET_SIZE - 1; i++)
        check ^= hm.packet[i];
    hm.packet[PACKET_SIZE - 1] = check;
}

/* A signed value as its magnitude (at most `max`) with the sign in bit 5. */
static u8 signed_bits(s32 v, s32 max)
{
    s32 m = v < 0 ? -v : v;
    return (u8)((m > max ? max : m) | (v < 0 ? 0x20 : 0));
}

/* Channels in TAERG order: throttle 1, aileron 2, elevator 3 (a switch),
 * rudder 4 (the trim), gear 5 (a switch). */
static void build_data_packet(void)
{
    u8 *p = hm.packet;
    memset(p, 0, PACKET_SIZE);
    p[0] = (u8)PROTO_Limit(PROTO_ScaleCentred(NRF24_Channel(1), 50, 50), 0, 100);
    p[1] = (u8)(signed_bits(NRF24_Channel(2) / 1250, 7) | (NRF24_On(3) ? 0x40 : 0) | (NRF24_On(5) ? 0x80 : 0));
    p[2] = signed_bits((s32)((s64)NRF24_Channel(4) * 31 / 10000), 31);
    finish_packet();
}

static void send_bind_packet(void)
{
    int on_bind_addr = hm.step >= NUM_ELEMS(bind_channels);
    if (hm.step % NUM_ELEMS(bind_channels) == 0) /* a new round of channels */
        NRF24_SetAddress(on_bind_addr ? bind_addr : hm.id, ADDR_LEN);
    hm.channel = bind_channels[hm.step % NUM_ELEMS(bind_channels)];
    memcpy(hm.packet, hm.id, ID_LEN);
    finish_packet();
    NRF24_SendTraced(hm.channel, hm.packet, PACKET_SIZE, 1, &hm.tx_power);
    hm.step = (u8)((hm.step + 1) % (2 * NUM_ELEMS(bind_channels)));
}

static void send_data_packet(void)
{
    build_data_packet();
    NRF24_SendTraced(hm.channel, hm.packet, PACKET_SIZE, 0, &hm.tx_power);
}

static u16 hm830_callback(void)
{
    /* a packet period has passed: the chip has decided */
    enum NRF24_TxState state = hm.sent ? NRF24_AckOnce() : NRF24_TX_LOST;
    hm.sent = 1;
    switch (hm.phase) {
    case HM_BIND:
        if (state == NRF24_TX_ACKED) { /* the link stays on this channel */
            NRF24_SetAddress(hm.id, ADDR_LEN);
            hm.phase = HM_DATA;
            NRF24_BindDone(0);
            send_data_packet();
        } else {
            send_bind_packet();
        }
        return PACKET_PERIOD;
    case HM_RESEND:
        hm.phase = HM_DATA;
        send_data_packet();
        return PACKET_PERIOD;
    default:
        if (state == NRF24_TX_ACKED) {
            send_data_packet();
            return PACKET_PERIOD;
        }
        hm.channel = LOST_CHANNEL;
        hm.phase = HM_RESEND;
        hm.sent = 0;
        return RETRY_DELAY;
    }
}

static void initialize(void)
{
    NRF24_Start(&hm, sizeof(hm), &hm.tx_power);
    NRF24_IdBytes(hm.id, ID_LEN);
    static const struct NRF24L01_RegValue setup[] = {
        {NRF24L01_01_EN_AA, 1 << NRF24L01_01_ENAA_P0},
        {NRF24L01_02_EN_RXADDR, 1 << NRF24L01_02_ERX_P0},
        {NRF24L01_04_SETUP_RETR, 0x15}, /* 500 us apart, five */
        {NRF24L01_11_RX_PW_P0, PACKET_SIZE},
    };
    NRF24_SetUp(setup, NUM_ELEMS(setup), NRF24L01_BR_1M);
    NRF24_SetAddress(hm.id, ADDR_LEN);
    NRF24L01_SetTxRxMode(TX_EN);
    hm.phase = HM_BIND;
    NRF24_Arm(BIND_FOREVER, 500, hm830_callback);
}

uintptr_t HM830_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return HM830_CHANNELS;
    default: return NRF24_DefaultCmd(cmd);
    }
}
