/* The FY326 protocol of small quadcopters on the nRF24L01 (plain frames), in
 * two formats ("Format"). "FY326" binds with one bind packet, listens for
 * 1500 us and starts its data; "FY319" first listens on channel 23 for the
 * receiver's packet, takes the receiver's id as its own address and answers
 * it 255 times, so it stays binding until a receiver is heard. Data packets
 * of 15 bytes go every 1500 us, hopping over four channels from the address;
 * "Expert" sets the receiver's expert rates.
 *
 * Defined here, as no public source gives them (the receivers of this build
 * follow these values):
 *   bind address  15 59 23 C6 29 on channel 23; "FY326" own address: five
 *                 bytes of the model recipe; hops: four from the address,
 *                 0x10-0x4F (NRF24_HopList)
 *   bind packet   0xAA (an answer of "FY319" too), the address, zeros, sum
 *   receiver      "FY319": 0xA5, its five id bytes, zeros, sum
 *   data packet   0x55; throttle, aileron, elevator, rudder in 0-200
 *                 (aileron and rudder reversed); the aileron, elevator and
 *                 rudder trims as stick / 10 - 10 (signed bytes); the flags
 *                 (bit 0 expert, channels 5-11 in bits 1-7); zeros; byte 14
 *                 the sum of bytes 0-13
 *   bind state    "FY326" 3 ms; "FY319" until the answers are sent
 *   send time     300 us for a packet to leave before the chip listens */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

#define PACKET_SIZE 15
#define ADDR_LEN 5
#define HOPS 4
#define HOP_LOW 0x10
#define HOP_HIGH 0x4F
#define BIND_CHANNEL 23
#define BIND_STATE_MS 3
#define ANSWERS 255
#define FIRST_DELAY 500 /* us from the start to the first callback */
#define PERIOD 1500
#define LISTEN_TIME 1500 /* "FY326": how long it listens after its bind packet */
#define SEND_TIME 300    /* a packet has left by then */
#define POLL 300         /* "FY319": looks for the receiver's packet */
#define MARK_BIND 0xAA
#define MARK_DATA 0x55
#define MARK_RECEIVER 0xA5
#define FLAG_EXPERT 0x01

enum { FORMAT_FY326 = 0, FORMAT_FY319 };
enum { OPT_FORMAT = 0, OPT_EXPERT };
enum { EXPERT_ON = 0, EXPERT_OFF };
enum { FY_START = 0, FY_LISTEN, FY_LISTENED, FY_WAIT_RX, FY_ANSWER, FY_DATA };

static const char *const fy326_opts[] = {
    "Format", "FY326", "FY319", NULL, "Expert", "On", "Off", NULL, NULL,
};

static const u8 bind_addr[ADDR_LEN] = {0x15, 0x59, 0x23, 0xC6, 0x29};

static const struct NRF24_Flag flags[] = {{5, 0x02}, {6, 0x04},  {7, 0x08}, {8, 0x10},
                                          {9, 0x20}, {10, 0x40}, {11, 0x80}};

static struct {
    u8 packet[PACKET_SIZE];
    u8 format;
    u8 expert;
    u8 phase;
    u8 answers_left;
    u8 addr[ADDR_LEN];
    struct NRF24_Hops hops;
    u8 tx_power;
} fy;

static u8 trim(u8 stick) { return (u8)(s8)(stick / 10 - 10); }

static void build_packet(int bind)
{
    u8 *p = fy.packet;
    memset(p, 0, PACKET_SIZE);
    if (bind) {
        p[0] = MARK_BIND;
        memcpy(&p[1], fy.addr, ADDR_LEN);
    } else {
        p[0] = MARK_DATA;
        p[1] = (u8)NRF24_Stick(3, 0, 200);
        p[2] = (u8)NRF24_Stick(1, 200, 0);
        p[3] = (u8)NRF24_Stick(2, 0, 200);
        p[4] = (u8)NRF24_Stick(4, 200, 0);
        p[5] = trim(p[2]);
        p[6] = trim(p[3]);
        p[7] = trim(p[4]);
        p[8] = (u8)((fy.expert ? FLAG_EXPERT : 0) | NRF24_Flags(flags, NUM_ELEMS(flags)));
    }
    p[PACKET_SIZE - 1] = PROTO_Sum8(p, PACKET_SIZE - 1);
}

static void send_packet(int bind)
{
    build_packet(bind);
    u8 chan = bind ? BIND_CHANNEL : NRF24_NextHop(&fy.hops);
    NRF24_Transmit(NRF24_PLAIN, chan, fy.packet, PACKET_SIZE, &fy.tx_power);
}

/* The bind is over: data to the address over its hop channels. */
static void start_data(void)
{
    NRF24_HopsFromId(&fy.hops, fy.addr, ADDR_LEN, HOPS, HOP_LOW, HOP_HIGH);
    NRF24_SetMode(TX_EN, NRF24_PLAIN);
    NRF24_LinkAddress(NRF24_PLAIN, fy.addr, ADDR_LEN);
    fy.phase = FY_DATA;
    NRF24_BindDone(1);
}

/* "FY319": the receiver's packet, with its id. */
static int take_receiver(void)
{
    u8 r[PACKET_SIZE];
    if (!NRF24_TakeReply(r, PACKET_SIZE, NRF24_PLAIN))
        return 0;
    if (r[0] != MARK_RECEIVER || r[PACKET_SIZE - 1] != PROTO_Sum8(r, PACKET_SIZE - 1))
        return 0;
    memcpy(fy.addr, &r[1], ADDR_LEN);
    return 1;
}

static u16 fy326_callback(void)
{
    switch (fy.phase) {
    case FY_START:
        NRF24_BindCueStart();
        if (fy.format == FORMAT_FY319) {
            NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
            NRF24_SetMode(RX_EN, NRF24_PLAIN);
            fy.phase = FY_WAIT_RX;
            return POLL;
        }
        send_packet(1);
        fy.phase = FY_LISTEN;
        return SEND_TIME;
    case FY_LISTEN:
        NRF24_SetMode(RX_EN, NRF24_PLAIN);
        fy.phase = FY_LISTENED;
        return LISTEN_TIME;
    case FY_LISTENED: {
        u8 drop[PACKET_SIZE];
        NRF24_TakeReply(drop, PACKET_SIZE, NRF24_PLAIN); /* "FY326" needs no answer */
        start_data();
        break;
    }
    case FY_WAIT_RX:
        if (!take_receiver())
            return POLL;
        NRF24_SetMode(TX_EN, NRF24_PLAIN);
        fy.answers_left = ANSWERS;
        fy.phase = FY_ANSWER;
        [[fallthrough]];
    case FY_ANSWER:
        send_packet(1);
        if (--fy.answers_left == 0)
            start_data();
        return PERIOD;
    default: break;
    }
    send_packet(0);
    return PERIOD;
}

static void initialize(void)
{
    NRF24_Start(&fy, sizeof(fy), &fy.tx_power);
    fy.format = Model.proto_opts[OPT_FORMAT] == FORMAT_FY319 ? FORMAT_FY319 : FORMAT_FY326;
    fy.expert = Model.proto_opts[OPT_EXPERT] != EXPERT_OFF;
    if (fy.format == FORMAT_FY326)
        NRF24_IdBytes(fy.addr, ADDR_LEN);
    NRF24_SetUpLink(NRF24_PLAIN, bind_addr, ADDR_LEN, PACKET_SIZE, NRF24L01_BR_1M);
    fy.phase = FY_START;
    NRF24_Arm(fy.format == FORMAT_FY319 ? 0xFFFFFFFF : BIND_STATE_MS, FIRST_DELAY, fy326_callback);
}

uintptr_t FY326_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 11;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(fy326_opts);
    default: return NRF24_DefaultCmd(cmd);
    }
}
