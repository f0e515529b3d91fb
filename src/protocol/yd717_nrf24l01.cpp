/* The YD717 protocol of YD-717 style quadcopters and their relatives (Sky
 * Walker, XinXun, Ni Hui, SymaX4) on the nRF24L01, on an auto-acknowledged
 * link: a packet every 1000 us, the next one only once the last has been
 * acknowledged (looked at again every 500 us meanwhile). The start sends a
 * data packet first: acknowledged, the receiver knows the transmitter; when
 * the chip's retransmits run out, five bind packets go to the format's bind
 * address and the check repeats. A link that loses a packet binds again the
 * same way. With "USE A.ACK" "No" nothing is acknowledged: the five bind
 * packets go out once at the start and every packet counts as received.
 *
 * Constants defined here for lack of a published description of the
 * receivers: radio channel 60 for every packet, 1 Mbit/s, data address = the
 * five id bytes of the model recipe, retransmits 500 us apart, three of them;
 * bind addresses (one per format, in option order) 65 65 65 65 65,
 * 5C 3A 93 E6 0F, A9 56 3C C3 71, 26 D9 B4 4B 8E, 93 6C 59 A6 1D;
 * data packet: 0 throttle, 1 rudder, 2 elevator, 3 aileron (0-255, 128 at
 * the centre; rudder and aileron reversed, the rudder not for XinXun), 4-6
 * the trims of rudder, elevator and aileron (half the stick byte), 7 flags
 * of channels 5-9 (bits 0-4), 8 (not YD717) the complement of the sum of
 * bytes 0-7; bind packet: the data address, 0x56, 0xAA, 0x32 (Ni Hui: 0),
 * and (not YD717) 0. */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

#define ADDR_LEN 5
#define PACKET_YD717 8
#define PACKET_OTHERS 9
#define BIND_PACKETS 5
#define PACKET_PERIOD 1000
#define RF_CHANNEL 60
#define BIND_FOREVER 0xFFFFFFFF

enum { OPT_FORMAT = 0, OPT_ACK };
enum { FORMAT_YD717 = 0, FORMAT_SKYWLKR, FORMAT_XINXUN, FORMAT_NIHUI, FORMAT_SYMAX4, FORMAT_COUNT };
enum { ACK_YES = 0, ACK_NO };
enum { YD_DATA = 0, YD_BIND };

static const char *const yd717_opts[] = {
    "Format", "YD717", "Sky Wlkr", "XinXun", "Ni Hui", "SymaX4", NULL, "USE A.ACK", "Yes", "No", NULL, NULL,
};

static const u8 bind_addrs[FORMAT_COUNT][ADDR_LEN] = {
    {0x65, 0x65, 0x65, 0x65, 0x65}, {0x5C, 0x3A, 0x93, 0xE6, 0x0F}, {0xA9, 0x56, 0x3C, 0xC3, 0x71},
    {0x26, 0xD9, 0xB4, 0x4B, 0x8E}, {0x93, 0x6C, 0x59, 0xA6, 0x1D},
};

static const struct NRF24_Flag flags[] = {{5, 0x01}, {6, 0x02}, {7, 0x04}, {8, 0x08}, {9, 0x10}};

static struct {
    u8 packet[PACKET_OTHERS];
    u8 size;
    u8 format;
    u8 ack; /* the link is acknowledged */
    u8 phase;
    u8 binding; /* the bind state is announced */
    u8 waiting; /* the last data packet's outcome is still to be seen */
    u8 looks;
    u8 bind_left;
    u8 addr[ADDR_LEN];
    u8 tx_power;
} yd;

static void build_data_packet(void)
{
    u8 *p = yd.packet;
    p[0] = NRF24_Byte(3);
    p[1] = yd.format == FORMAT_XINXUN ? NRF24_Byte(4) : (u8)(255 - NRF24_Byte(4));
    p[2] = NRF24_Byte(2);
    p[3] = (u8)(255 - NRF24_Byte(1));
    p[4] = p[1] / 2;
    p[5] = p[2] / 2;
    p[6] = p[3] / 2;
    p[7] = NRF24_Flags(flags, NUM_ELEMS(flags));
    if (yd.size == PACKET_OTHERS) {
        u8 sum = 0;
        for (int i = 0; i < 8; i++)
            sum += p[i];
        p[8] = (u8)~sum;
    }
}

static void build_bind_packet(void)
{
    u8 *p = yd.packet;
    memcpy(p, yd.addr, ADDR_LEN);
    p[5] = 0x56;
    p[6] = 0xAA;
    p[7] = yd.format == FORMAT_NIHUI ? 0x00 : 0x32;
    p[8] = 0x00;
}

static void send(int bind)
{
    if (bind)
        build_bind_packet();
    else
        build_data_packet();
    NRF24_SendTraced(RF_CHANNEL, yd.packet, yd.size, bind, &yd.tx_power);
}

/* The link is not (or no longer) known to the receiver: bind packets. */
static void start_bind(void)
{
    if (!yd.binding) {
        yd.binding = 1;
        PROTOCOL_SetBindState(BIND_FOREVER);
        NRF24_BindCueStart();
    }
    yd.phase = YD_BIND;
    yd.bind_left = BIND_PACKETS;
    NRF24_SetAddress(bind_addrs[yd.format], ADDR_LEN);
}

static u16 yd717_callback(void)
{
    if (yd.phase == YD_BIND) {
        send(1);
        if (--yd.bind_left == 0) {
            NRF24_SetAddress(yd.addr, ADDR_LEN);
            yd.phase = YD_DATA;
            yd.waiting = 0; /* a bind packet's acknowledge tells nothing */
        }
        return PACKET_PERIOD;
    }
    if (yd.waiting) {
        enum NRF24_TxState state = yd.ack ? NRF24_AckOutcome(&yd.looks) : NRF24_TX_ACKED;
        if (state == NRF24_TX_PENDING)
            return NRF24_ACK_RETRY;
        yd.waiting = 0;
        if (state == NRF24_TX_LOST) {
            start_bind();
            return PACKET_PERIOD;
        }
        if (yd.binding) {
            yd.binding = 0;
            NRF24_BindDone(1);
        }
    }
    send(0);
    yd.waiting = 1;
    return PACKET_PERIOD;
}

static void initialize(void)
{
    NRF24_Start(&yd, sizeof(yd), &yd.tx_power);
    s16 format = Model.proto_opts[OPT_FORMAT];
    yd.format = (u8)(format > 0 && format < FORMAT_COUNT ? format : 0);
    yd.ack = Model.proto_opts[OPT_ACK] != ACK_NO;
    yd.size = yd.format == FORMAT_YD717 ? PACKET_YD717 : PACKET_OTHERS;
    NRF24_IdBytes(yd.addr, ADDR_LEN);
    const struct NRF24L01_RegValue setup[] = {
        {NRF24L01_01_EN_AA, (u8)(yd.ack ? 1 << NRF24L01_01_ENAA_P0 : 0)},
        {NRF24L01_02_EN_RXADDR, 1 << NRF24L01_02_ERX_P0},
        {NRF24L01_04_SETUP_RETR, (u8)(yd.ack ? 0x13 : 0x00)}, /* 500 us apart, three */
        {NRF24L01_11_RX_PW_P0, yd.size},
    };
    NRF24_SetUp(setup, NUM_ELEMS(setup), NRF24L01_BR_1M);
    NRF24_SetAddress(yd.addr, ADDR_LEN);
    NRF24L01_SetTxRxMode(TX_EN);
    yd.binding = 1;
    NRF24_BindCueStart();
    if (!yd.ack) /* nothing tells whether the receiver knows us: bind once */
        start_bind();
    NRF24_Arm(BIND_FOREVER, 500, yd717_callback);
}

uintptr_t YD717_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN: return 9;
    case PROTOCMD_DEFAULT_NUMCHAN: return 5;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(yd717_opts);
    default: return NRF24_DefaultCmd(cmd);
    }
}
