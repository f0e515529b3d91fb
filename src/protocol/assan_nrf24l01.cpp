/* The ASSAN protocol on the nRF24L01 (plain frames). A start goes straight to
 * the data: per cycle the address and radio channel switch to the other of
 * two, and two 20-byte packets of eight channels follow. A bind (only when
 * asked) listens on channel 3 for the receiver's request, answers it 20 times
 * with the transmitter's id and waits; the user ends the bind (the binding
 * box's button), and then the data starts.
 *
 * Defined here, as no public source gives them (the receivers of this build
 * follow these values):
 *   bind address  80 80 80 B8 (4 bytes) on channel 3; the request: 20 bytes
 *                 with byte 19 = 19
 *   id            four bytes of the model recipe; data addresses: the id, and
 *                 the id with its first byte inverted; the two data channels
 *                 from the id, 0x04-0x4B (NRF24_HopList)
 *   answer        the id, the two data channels, zeros, byte 19 = 20
 *   data packet   the id, then channels 1-8 as 16-bit big-endian
 *                 (1497 + ch * 497 / 10000) * 8
 *   cycle         the switch, 2000 us, a packet, 5000 us, a packet, 5000 us
 *   listening     the request is looked for every 1000 us; after the answers
 *                 the end of the bind is looked for as often */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

#define PACKET_SIZE 20
#define ADDR_LEN 4
#define NUM_CHANNELS 8
#define BIND_CHANNEL 3
#define CHAN_LOW 0x04
#define CHAN_HIGH 0x4B
#define ANSWERS 20
#define FIRST_DELAY 50000 /* us from the start to the first callback */
#define SWITCH_TIME 2000
#define PACKET_GAP 5000
#define ANSWER_GAP 22520
#define LOOK 1000
#define REQUEST_MARK 19
#define ANSWER_MARK 20

enum { AS_LISTEN = 0, AS_ANSWER, AS_WAIT, AS_SWITCH, AS_PACKET1, AS_PACKET2 };

static const u8 bind_addr[ADDR_LEN] = {0x80, 0x80, 0x80, 0xB8};

static struct {
    u8 packet[PACKET_SIZE];
    u8 phase;
    u8 answers_left;
    u8 id[ADDR_LEN];
    u8 addr[2][ADDR_LEN];
    u8 chans[2];
    u8 which; /* the address and channel of the current cycle */
    u8 tx_power;
} as;

static void build_answer(void)
{
    memset(as.packet, 0, PACKET_SIZE);
    memcpy(as.packet, as.id, ADDR_LEN);
    as.packet[4] = as.chans[0];
    as.packet[5] = as.chans[1];
    as.packet[19] = ANSWER_MARK;
}

static void build_data(void)
{
    memcpy(as.packet, as.id, ADDR_LEN);
    for (int k = 0; k < NUM_CHANNELS; k++) {
        s32 v = PROTO_ScaleCentred(NRF24_Channel(k + 1), 497, 1497) * 8;
        v = PROTO_Limit(v, 0, 0xFFFF);
        as.packet[4 + 2 * k] = (u8)(v >> 8);
        as.packet[5 + 2 * k] = (u8)v;
    }
}

static int take_request(void)
{
    u8 r[PACKET_SIZE];
    return NRF24_TakeReply(r, PACKET_SIZE, NRF24_PLAIN) && r[19] == REQUEST_MARK;
}

static void start_data(void)
{
    NRF24_SetMode(TX_EN, NRF24_PLAIN);
    as.which = 1; /* the first switch takes the first address */
    as.phase = AS_SWITCH;
}

static u16 assan_callback(void)
{
    switch (as.phase) {
    case AS_LISTEN:
        if (!PROTOCOL_Binding()) {
            start_data(); /* the user ended the bind */
            break;
        }
        if (!take_request())
            return LOOK;
        NRF24_SetMode(TX_EN, NRF24_PLAIN);
        as.answers_left = ANSWERS;
        as.phase = AS_ANSWER;
        [[fallthrough]];
    case AS_ANSWER:
        build_answer();
        NRF24_Send(BIND_CHANNEL, as.packet, PACKET_SIZE);
        NRF24_ApplyPower(&as.tx_power);
        if (--as.answers_left == 0)
            as.phase = AS_WAIT;
        return ANSWER_GAP;
    case AS_WAIT:
        if (PROTOCOL_Binding())
            return LOOK;
        start_data();
        break;
    default: break;
    }
    switch (as.phase) {
    case AS_SWITCH:
        as.which ^= 1;
        NRF24_SetAddress(as.addr[as.which], ADDR_LEN);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, as.chans[as.which]);
        as.phase = AS_PACKET1;
        return SWITCH_TIME;
    default:
        build_data();
        NRF24_Send(as.chans[as.which], as.packet, PACKET_SIZE);
        NRF24_ApplyPower(&as.tx_power);
        as.phase = as.phase == AS_PACKET1 ? AS_PACKET2 : AS_SWITCH;
        return PACKET_GAP;
    }
}

static void initialize(int bind)
{
    NRF24_Start(&as, sizeof(as), &as.tx_power);
    NRF24_IdBytes(as.id, ADDR_LEN);
    memcpy(as.addr[0], as.id, ADDR_LEN);
    memcpy(as.addr[1], as.id, ADDR_LEN);
    as.addr[1][0] ^= 0xFF;
    NRF24_HopList(as.id, ADDR_LEN, as.chans, 2, CHAN_LOW, CHAN_HIGH);
    NRF24_SetUpLink(NRF24_PLAIN, bind_addr, ADDR_LEN, PACKET_SIZE, NRF24L01_BR_1M);
    if (bind) {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
        NRF24_SetMode(RX_EN, NRF24_PLAIN);
        as.phase = AS_LISTEN;
    } else {
        start_data();
    }
    NRF24_Arm(bind ? 0xFFFFFFFF : 0, FIRST_DELAY, assan_callback);
}

uintptr_t ASSAN_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 0;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 8;
    default: return NRF24_DefaultCmd(cmd);
    }
}
