/* The SLT protocol of small planes on the nRF24L01: frames of one 7-byte
 * packet sent three times, 1000 us apart, on the next of 15 hop channels,
 * a frame every 22000 us. Every 100th frame (the first included) also sends
 * the transmitter's address as a bind packet on channel 80 at the lowest
 * power to a fixed bind address, so a receiver in bind mode finds it at any
 * time. No bind state; the bind cue sounds at the start.
 *
 * Constants defined here for lack of a published description of the
 * receiver: bind address 5A C3 3C A5, address = the four id bytes of the
 * model recipe, hop channels 0-79 from the id, 250 kbit/s with the chip's
 * 16-bit CRC. */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

#define PACKET_SIZE 7
#define ADDR_LEN 4
#define NUM_HOPS 15
#define FIRST_DELAY 50000
#define REPEAT_DELAY 1000 /* between the three sends of a frame */
#define FRAME_GAP 20000   /* after the third */
#define BIND_GAP 19000    /* after a bind packet, which follows the third after 1000 */
#define BIND_EVERY 100    /* frames */
#define BIND_CHANNEL 80
#define HOP_LOW 0
#define HOP_HIGH 79

enum { SLT_DATA1 = 0, SLT_DATA2, SLT_DATA3, SLT_BIND };

static const u8 bind_addr[ADDR_LEN] = {0x5A, 0xC3, 0x3C, 0xA5};

static struct {
    u8 packet[PACKET_SIZE];
    u8 phase;
    u8 addr[ADDR_LEN];
    u8 hops[NUM_HOPS];
    u8 hop;
    u8 frames; /* frames since the last bind packet */
    u8 tx_power;
} slt;

static void build_packet(void)
{
    u16 sticks[4];
    for (int k = 0; k < 4; k++) /* 512 + ch * 1023 / 20000: 1 ... 1023 */
        sticks[k] = (u16)(512 + PROTO_Limit(NRF24_Channel(k + 1), -10000, 10000) * 1023 / 20000);
    PROTO_Split10Bit(sticks, 4, slt.packet);
    for (int k = 0; k < 2; k++) /* 128 + ch * 255 / 20000 */
        slt.packet[5 + k] = (u8)(128 + PROTO_Limit(NRF24_Channel(k + 5), -10000, 10000) * 255 / 20000);
}

static void send_data(void)
{
    u8 chan = slt.hops[slt.hop];
    NRF24_Send(chan, slt.packet, PACKET_SIZE);
    char head[32];
    tfp_snprintf(head, sizeof(head), "chan 0x%02x, data %02x", chan, slt.packet[0]);
    NRF24_Trace(head, slt.packet, 1, PACKET_SIZE);
}

static u16 slt_callback(void)
{
    switch (slt.phase) {
    case SLT_DATA1:
        if (slt.frames == 1) { /* a bind packet went out last frame */
            NRF24_SetAddress(slt.addr, ADDR_LEN);
            NRF24L01_SetPower(slt.tx_power);
        }
        NRF24_ApplyPower(&slt.tx_power);
        build_packet();
        send_data();
        slt.phase = SLT_DATA2;
        return REPEAT_DELAY;
    case SLT_DATA2:
        send_data();
        slt.phase = SLT_DATA3;
        return REPEAT_DELAY;
    case SLT_DATA3:
        send_data();
        slt.hop = (u8)((slt.hop + 1) % NUM_HOPS);
        if (slt.frames == 0) {
            slt.phase = SLT_BIND;
            return REPEAT_DELAY;
        }
        slt.frames = (u8)((slt.frames + 1) % BIND_EVERY);
        slt.phase = SLT_DATA1;
        return FRAME_GAP;
    default:
        NRF24L01_SetPower(TXPOWER_100uW);
        NRF24_SetAddress(bind_addr, ADDR_LEN);
        NRF24_Send(BIND_CHANNEL, slt.addr, ADDR_LEN);
        NRF24_Trace("bind", slt.addr, 0, ADDR_LEN);
        slt.frames = 1;
        slt.phase = SLT_DATA1;
        return BIND_GAP;
    }
}

static void initialize(void)
{
    NRF24_Start(&slt, sizeof(slt), &slt.tx_power);
    NRF24_IdBytes(slt.addr, ADDR_LEN);
    NRF24_HopList(slt.addr, ADDR_LEN, slt.hops, NUM_HOPS, HOP_LOW, HOP_HIGH);
    NRF24_SetUpLink(NRF24_PLAIN, slt.addr, ADDR_LEN, PACKET_SIZE, NRF24L01_BR_250K);
    slt.phase = SLT_DATA1;
    NRF24_BindCueStart();
    NRF24_Arm(0, FIRST_DELAY, slt_callback);
}

uintptr_t SLT_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 6;
    default: return NRF24_DefaultCmd(cmd);
    }
}
