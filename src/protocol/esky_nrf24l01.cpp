/* The ESky protocol of older ESky helicopters on the nRF24L01: six pulse
 * widths in a 13-byte packet every 3333 us, cycling through a table of four
 * radio channels from the id, the channel values read again at the start of
 * each pass. Binds only when asked: 1000 bind packets on channel 50 with the
 * bind cues. Before each packet the previous one must have left ("Packet not
 * sent yet", 100 us retries). The chip is not reset on stop.
 *
 * Constants defined here for lack of a published description of the
 * receiver: bind address 96 3C A5 5A C3, data address = the five id bytes of
 * the model recipe, channel table of four channels in 0-79 from the id,
 * 1 Mbit/s; data packet: bytes 0-11 channels 1-6 big-endian, byte 12 the sum
 * of bytes 0-11; bind packet: bytes 0-4 the data address, 5-8 the channel
 * table, 9-11 0, 12 the sum. */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

#define PACKET_SIZE 13
#define ADDR_LEN 5
#define NUM_CHANNELS 6
#define TABLE_SIZE 4
#define BIND_PACKETS 1000
#define BIND_STATE_MS 3333
#define BIND_CHANNEL 50
#define FIRST_DELAY 50000
#define PACKET_PERIOD 3333
#define HOP_LOW 0
#define HOP_HIGH 79

static const u8 bind_addr[ADDR_LEN] = {0x96, 0x3C, 0xA5, 0x5A, 0xC3};

static struct {
    u8 packet[PACKET_SIZE];
    struct NRF24_Counted bind;
    u8 addr[ADDR_LEN];
    u8 table[TABLE_SIZE];
    u8 slot; /* position in the channel table */
    u8 sent, tries;
    u8 tx_power;
} esky;

static void finish_packet(void)
{
    u8 sum = 0;
    for (int i = 0; i < PACKET_SIZE - 1; i++)
        sum += esky.packet[i];
    esky.packet[PACKET_SIZE - 1] = sum;
}

static void build_bind_packet(void)
{
    memset(esky.packet, 0, PACKET_SIZE);
    memcpy(esky.packet, esky.addr, ADDR_LEN);
    memcpy(&esky.packet[ADDR_LEN], esky.table, TABLE_SIZE);
    finish_packet();
}

static void build_data_packet(void)
{
    for (int k = 0; k < NUM_CHANNELS; k++) {
        u16 v = (u16)PROTO_PulseWidth(NRF24_Channel(k + 1));
        esky.packet[2 * k] = (u8)(v >> 8);
        esky.packet[2 * k + 1] = (u8)v;
    }
    finish_packet();
}

static void send_packet(int bind)
{
    if (bind) {
        if (esky.bind.left == BIND_PACKETS)
            build_bind_packet();
    } else if (esky.slot == 0) {
        build_data_packet();
    }
    NRF24_SendTraced(bind ? BIND_CHANNEL : esky.table[esky.slot], esky.packet, PACKET_SIZE, bind, &esky.tx_power);
    esky.sent = 1;
    if (!bind)
        esky.slot = (u8)((esky.slot + 1) % TABLE_SIZE);
}

static u16 esky_callback(void)
{
    if (esky.sent) {
        u16 wait = NRF24_WaitSent(&esky.tries);
        if (wait)
            return wait;
    }
    NRF24_CountedStep(&esky.bind, send_packet, NRF24_CUES, NRF24_PLAIN, esky.addr, ADDR_LEN);
    return PACKET_PERIOD;
}

static void initialize(int bind)
{
    NRF24_Start(&esky, sizeof(esky), &esky.tx_power);
    NRF24_IdBytes(esky.addr, ADDR_LEN);
    NRF24_HopList(esky.addr, ADDR_LEN, esky.table, TABLE_SIZE, HOP_LOW, HOP_HIGH);
    NRF24_SetUpLink(NRF24_PLAIN, bind ? bind_addr : esky.addr, ADDR_LEN, PACKET_SIZE, NRF24L01_BR_1M);
    NRF24_CountedBegin(&esky.bind, bind ? BIND_PACKETS : 0);
    NRF24_Arm(bind ? BIND_STATE_MS : 0, FIRST_DELAY, esky_callback);
}

uintptr_t ESKY_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return NUM_CHANNELS;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET: CLOCK_StopTimer(); return 0; /* the chip is left as it is */
    default: return NRF24_DefaultCmd(cmd);
    }
}
