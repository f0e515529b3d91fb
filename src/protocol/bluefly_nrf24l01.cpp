/* The BlueFly protocol on the nRF24L01, on the HiSky family's air link
 * (hisky_nrf24l01.h): a 12-byte packet per 600 us (a cycle of six 100 us
 * calls) on 15 hop channels, eight channels in 10 bits and a 16-bit check.
 * Binds when asked and at every start of a model without a fixed id.
 *
 * Constant defined here for lack of a published description of the
 * receiver: the check is the 16-bit sum of bytes 0-9, high byte first (in
 * bind packets too). The bind address and channel, the address and the hop
 * list are the HiSky family's. */
#include "clock.h"
#include "model.h"
#include "protocol/hisky_nrf24l01.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"

#define BLUEFLY_CHANNELS 6
#define PACKET_CHANNELS 8
#define PACKET_SIZE 12

/* Eight channels 500 + ch * 300 / 10000 held to 0-1000, 500 for those the
 * model leaves out, split 10-bit into bytes 0-9. */
static void build(u8 *packet, int hop)
{
    (void)hop;
    u16 v[PACKET_CHANNELS];
    for (int n = 1; n <= PACKET_CHANNELS; n++)
        v[n - 1] = HISKY_Value(n, 500, 300, 500);
    PROTO_Split10Bit(v, PACKET_CHANNELS, packet);
}

static void finish(u8 *packet)
{
    u16 sum = 0;
    for (int i = 0; i < 10; i++)
        sum = (u16)(sum + packet[i]);
    packet[10] = (u8)(sum >> 8);
    packet[11] = (u8)sum;
}

static const struct HiskyAir air = {6, 15, PACKET_SIZE, build, finish, NULL};

uintptr_t BlueFly_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: HISKY_Start(&air, cmd == PROTOCMD_BIND || Model.fixed_id == 0); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return Model.fixed_id == 0;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return BLUEFLY_CHANNELS;
    default: return NRF24_DefaultCmd(cmd);
    }
}
