/* The FQ777 protocol (the 124 SSV quadcopter) on the nRF24L01. Its receiver
 * listens for Enhanced ShockBurst frames with a dynamic payload, which this
 * transmitter builds in software: the packet control field (length, packet
 * id, no-acknowledge bit), the payload and the frame's CRC-16 are packed bit
 * by bit behind the chip's own address, with the chip's CRC off; each frame
 * is written three times. Binds on every start with 20 bind packets on a
 * fixed address that give the receiver the transmitter's own address; then
 * one packet every 2000 us, hopping over four channels from that address.
 *
 * The frame follows the chip's datasheet: a 9-bit packet control field
 * (6 bits payload length, 2 bits packet id, 1 bit no-acknowledge), the
 * payload, and a CRC-16 (polynomial 0x1021 from 0xFFFF) over the address
 * (as the chip sends it: the byte written last to TX_ADDR first), the control
 * field and the payload, every field most significant bit first.
 *
 * Defined here, as no public source gives them (the receivers of this build
 * follow these values):
 *   bind address  E7 E7 E7 E7 67 on channel 0x40; own address: five bytes of
 *                 the model recipe; hops: four from it, 0x10-0x4F
 *                 (NRF24_HopList)
 *   bind packet   the own address, 0xAA, 0, the sum of bytes 0-6
 *   data packet   throttle and elevator 0-100, rudder and aileron 100-0, the
 *                 flags (channels 5-10 in bits 0-5), 0x55, 0, the sum of
 *                 bytes 0-6
 *   packet id     counts up by one per packet (not per copy) */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"
#include "protocol/spi/xn297.h"

#define PACKET_SIZE 8
#define ADDR_LEN 5
#define FRAME_BITS (9 + 8 * PACKET_SIZE + 16)
#define FRAME_SIZE ((FRAME_BITS + 7) / 8)
#define COPIES 3
#define HOPS 4
#define HOP_LOW 0x10
#define HOP_HIGH 0x4F
#define BIND_CHANNEL 0x40
#define BIND_PACKETS 20
#define BIND_STATE_MS 40
#define FIRST_DELAY 500 /* us from the start to the first callback */
#define PERIOD 2000
#define CRC_INIT 0xFFFF
#define CONFIG_TX_NO_CRC 0x02 /* powered up, transmit, the chip's CRC off */
#define MARK_BIND 0xAA
#define MARK_DATA 0x55

static const char *const fq777_opts[] = {
    "Format",
    "124 SSV",
    NULL,
    NULL,
};

static const u8 bind_addr[ADDR_LEN] = {0xE7, 0xE7, 0xE7, 0xE7, 0x67};

static const struct NRF24_Flag flags[] = {{5, 0x01}, {6, 0x02}, {7, 0x04}, {8, 0x08}, {9, 0x10}, {10, 0x20}};

static struct {
    u8 packet[PACKET_SIZE];
    u8 frame[FRAME_SIZE];
    const u8 *addr_now; /* the address the chip sends to */
    u8 pid;
    struct NRF24_Counted bind;
    u8 addr[ADDR_LEN];
    struct NRF24_Hops hops;
    u8 tx_power;
} fq;

/* Writing bits into the frame, most significant first, with the CRC kept
 * along (it also covers the address, which is not in the frame). */
static struct {
    int bit;
    u16 crc;
} wr;

static void crc_bit(int b)
{
    int top = (wr.crc >> 15) & 1;
    wr.crc = (u16)(wr.crc << 1);
    if (b != top)
        wr.crc ^= XN297_CRC_POLY;
}

/* `n` bits of `value` into the CRC and, with `to_frame`, into the frame. */
static void put_bits(u32 value, int n, int to_frame)
{
    for (int i = n - 1; i >= 0; i--) {
        int b = (value >> i) & 1;
        if (to_frame) {
            if (b)
                fq.frame[wr.bit / 8] |= (u8)(0x80 >> (wr.bit % 8));
            wr.bit++;
        }
        crc_bit(b);
    }
}

static void build_frame(void)
{
    memset(fq.frame, 0, FRAME_SIZE);
    wr.bit = 0;
    wr.crc = CRC_INIT;
    for (int i = ADDR_LEN - 1; i >= 0; i--)
        put_bits(fq.addr_now[i], 8, 0);
    put_bits(PACKET_SIZE, 6, 1);
    put_bits(fq.pid, 2, 1);
    put_bits(1, 1, 1); /* no acknowledge */
    for (int i = 0; i < PACKET_SIZE; i++)
        put_bits(fq.packet[i], 8, 1);
    u16 crc = wr.crc;
    for (int i = 15; i >= 0; i--) {
        if ((crc >> i) & 1)
            fq.frame[wr.bit / 8] |= (u8)(0x80 >> (wr.bit % 8));
        wr.bit++;
    }
}

static void build_packet(int bind)
{
    u8 *p = fq.packet;
    memset(p, 0, PACKET_SIZE);
    if (bind) {
        memcpy(p, fq.addr, ADDR_LEN);
        p[5] = MARK_BIND;
    } else {
        p[0] = (u8)NRF24_Stick(3, 0, 100);
        p[1] = (u8)NRF24_Stick(4, 100, 0);
        p[2] = (u8)NRF24_Stick(2, 0, 100);
        p[3] = (u8)NRF24_Stick(1, 100, 0);
        p[4] = NRF24_Flags(flags, NUM_ELEMS(flags));
        p[5] = MARK_DATA;
    }
    p[7] = PROTO_Sum8(p, 7);
}

static void send_packet(int bind)
{
    build_packet(bind);
    u8 chan = BIND_CHANNEL;
    if (!bind) {
        chan = NRF24_NextHop(&fq.hops);
        fq.addr_now = fq.addr;
    }
    build_frame();
    fq.pid = (u8)((fq.pid + 1) & 0x03);
    NRF24_Send(chan, fq.frame, FRAME_SIZE);
    for (int i = 1; i < COPIES; i++)
        NRF24L01_WritePayload(fq.frame, FRAME_SIZE);
    NRF24_ApplyPower(&fq.tx_power);
}

static u16 fq777_callback(void)
{
    /* no bind cues for this receiver */
    NRF24_CountedStep(&fq.bind, send_packet, 0, NRF24_PLAIN, fq.addr, ADDR_LEN);
    return PERIOD;
}

static void initialize(void)
{
    NRF24_Start(&fq, sizeof(fq), &fq.tx_power);
    NRF24_CountedBegin(&fq.bind, BIND_PACKETS);
    fq.addr_now = bind_addr;
    NRF24_IdBytes(fq.addr, ADDR_LEN);
    NRF24_HopsFromId(&fq.hops, fq.addr, ADDR_LEN, HOPS, HOP_LOW, HOP_HIGH);
    NRF24_SetUpLink(NRF24_PLAIN, bind_addr, ADDR_LEN, FRAME_SIZE, NRF24L01_BR_1M);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, CONFIG_TX_NO_CRC);
    NRF24_Arm(BIND_STATE_MS, FIRST_DELAY, fq777_callback);
}

uintptr_t FQ777_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 10;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(fq777_opts);
    default: return NRF24_DefaultCmd(cmd);
    }
}
