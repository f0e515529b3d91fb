/* The HonTai protocol of small quadcopters on the nRF24L01, in three formats
 * ("Format"): "Hontai" in plain nRF24L01 frames, "JJRCX1" and "FQ777-951"
 * through the XN297 emulation. Binds on every start: 20 bind packets give
 * the receiver the transmitter's own address, then a 12-byte data packet
 * every 150 us, hopping over four channels from that address; a CRC-16 closes
 * each packet.
 *
 * Defined here, as no public source gives them (the receivers of this build
 * follow these values):
 *   bind address  D2 B5 99 B3 4A on channel 10; own address: five bytes of
 *                 the model recipe; hops: four from it, 0x10-0x4F
 *                 (NRF24_HopList)
 *   bind packet   0xAA, the own address, zeros, the CRC
 *   data packet   0x55; throttle 0-127; aileron, elevator, rudder in the
 *                 format's range ("Hontai" and "FQ777-951" 1-63, "JJRCX1"
 *                 16-240); the three trims at the range's centre; the flags
 *                 (channels 5-11 in bits 0-6); 0; the CRC
 *   CRC           CRC-16 of bytes 0-9, polynomial 0x1021 from 0xFFFF, most
 *                 significant bit first, in bytes 10 (high) and 11 (low) */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"
#include "protocol/spi/xn297.h"

#define PACKET_SIZE 12
#define ADDR_LEN 5
#define HOPS 4
#define HOP_LOW 0x10
#define HOP_HIGH 0x4F
#define BIND_CHANNEL 10
#define BIND_PACKETS 20
#define BIND_STATE_MS 3
#define FIRST_DELAY 500 /* us from the start to the first callback */
#define PERIOD 150
#define CRC_INIT 0xFFFF
#define MARK_BIND 0xAA
#define MARK_DATA 0x55

enum { HONTAI = 0, JJRCX1, FQ777_951, HONTAI_FORMATS };
enum { OPT_FORMAT = 0 };

static const char *const hontai_opts[] = {
    "Format", "Hontai", "JJRCX1", "FQ777-951", NULL, NULL,
};

static const u8 bind_addr[ADDR_LEN] = {0xD2, 0xB5, 0x99, 0xB3, 0x4A};

static const struct NRF24_Flag flags[] = {{5, 0x01}, {6, 0x02},  {7, 0x04}, {8, 0x08},
                                          {9, 0x10}, {10, 0x20}, {11, 0x40}};

static struct {
    u8 packet[PACKET_SIZE];
    u8 format;
    enum NRF24_Air air;
    struct NRF24_Counted bind;
    u8 addr[ADDR_LEN];
    struct NRF24_Hops hops;
    u8 tx_power;
} ht;

static void put_crc(u8 *p)
{
    u16 crc = CRC_INIT;
    for (int i = 0; i < PACKET_SIZE - 2; i++)
        crc = XN297_Crc16Update(crc, p[i]);
    p[PACKET_SIZE - 2] = (u8)(crc >> 8);
    p[PACKET_SIZE - 1] = (u8)crc;
}

static void build_packet(int bind)
{
    u8 *p = ht.packet;
    memset(p, 0, PACKET_SIZE);
    if (bind) {
        p[0] = MARK_BIND;
        memcpy(&p[1], ht.addr, ADDR_LEN);
    } else {
        s32 low = ht.format == JJRCX1 ? 16 : 1, high = ht.format == JJRCX1 ? 240 : 63;
        p[0] = MARK_DATA;
        p[1] = (u8)NRF24_Stick(3, 0, 127);
        p[2] = (u8)NRF24_Stick(1, low, high);
        p[3] = (u8)NRF24_Stick(2, low, high);
        p[4] = (u8)NRF24_Stick(4, low, high);
        p[5] = p[6] = p[7] = (u8)((low + high) / 2);
        p[8] = NRF24_Flags(flags, NUM_ELEMS(flags));
    }
    put_crc(p);
}

static void send_packet(int bind)
{
    build_packet(bind);
    u8 chan = bind ? BIND_CHANNEL : NRF24_NextHop(&ht.hops);
    NRF24_Transmit(ht.air, chan, ht.packet, PACKET_SIZE, &ht.tx_power);
}

static u16 hontai_callback(void)
{
    NRF24_CountedStep(&ht.bind, send_packet, NRF24_CUES, ht.air, ht.addr, ADDR_LEN);
    return PERIOD;
}

static void initialize(void)
{
    NRF24_Start(&ht, sizeof(ht), &ht.tx_power);
    ht.format = (u8)Model.proto_opts[OPT_FORMAT];
    if (ht.format >= HONTAI_FORMATS)
        ht.format = HONTAI;
    ht.air = ht.format == HONTAI ? NRF24_PLAIN : NRF24_XN297;
    NRF24_CountedBegin(&ht.bind, BIND_PACKETS);
    NRF24_IdBytes(ht.addr, ADDR_LEN);
    NRF24_HopsFromId(&ht.hops, ht.addr, ADDR_LEN, HOPS, HOP_LOW, HOP_HIGH);
    NRF24_SetUpLink(ht.air, bind_addr, ADDR_LEN, PACKET_SIZE, NRF24L01_BR_1M);
    NRF24_Arm(BIND_STATE_MS, FIRST_DELAY, hontai_callback);
}

uintptr_t HonTai_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return 11;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(hontai_opts);
    default: return NRF24_DefaultCmd(cmd);
    }
}
