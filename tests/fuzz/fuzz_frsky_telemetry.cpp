/* The FrSky telemetry readers: FrSky X's reply check with its S.Port stream,
 * and Frsky two-way's reply check with its hub stream, both into the shared
 * hub values.
 *
 * Byte 0: bit 0 picks the protocol (0 FrSky X, 1 Frsky two-way); with bit 1
 * the harness gives each reply the transmitter's id (and, for FrSky X, its
 * CRC; for two-way the length byte and the CRC-OK bit) so that it passes the
 * checks and reaches the streams; bit 2 gives the model a PPM input mode (no
 * serial echo). Byte 1 is the AD2GAIN option. Then the replies: a count byte
 * (what CC2500_3B_RXBYTES reads in the next receive window) and that many
 * bytes of the receive FIFO. */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/family.h"
#include "telemetry.h"
#include "testhost.h"
#include "tx.h"
#include <stdlib.h>

#define MAX_REPLIES 48
#define FIFO_SIZE 64

static const u8 *replies[MAX_REPLIES];
static u8 counts[MAX_REPLIES];
static u8 fixed[MAX_REPLIES][FIFO_SIZE];
static int n_replies, next_reply;
static const u8 *fifo;
static int fifo_len, rd;

/* The CRC of FrSky X's telemetry check: the reflected CCITT table used most
 * significant byte first, computed bit by bit. */
static u16 crc16(const u8 *data, int len)
{
    u16 c = 0;
    for (int i = 0; i < len; i++) {
        u16 t = (u8)((c >> 8) ^ data[i]);
        for (int b = 0; b < 8; b++)
            t = (t & 1) ? (u16)((t >> 1) ^ 0x8408) : (u16)(t >> 1);
        c = (u16)((c << 8) ^ t);
    }
    return c;
}

static u8 respond(u8 out, int module, int index)
{
    static u8 header;
    if (module != CC2500)
        return 0;
    if (index == 0) {
        header = out;
        return 0;
    }
    if (header == 0xFB) { /* CC2500_3B_RXBYTES: the next reply arrived */
        if (next_reply >= n_replies)
            return 0;
        fifo = replies[next_reply];
        fifo_len = counts[next_reply];
        rd = 0;
        return counts[next_reply++];
    }
    if (header == 0xFF) /* the receive FIFO */
        return rd < fifo_len ? fifo[rd++] : 0;
    return 0; /* other registers: as the desktop's bus */
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    TEST_Reset();
    memset(&Model, 0, sizeof(Model));
    memset(&Transmitter, 0, sizeof(Transmitter));
    memset(&Telemetry, 0, sizeof(Telemetry));
    TELEMETRY_SetType(TELEM_FRSKY);
    Transmitter.module_enable[CC2500].port = 0xAAAAAAAAu;
    Model.num_channels = 8;
    int two_way = data[0] & 1, fix = data[0] & 2;
    Model.num_ppmin = (data[0] & 4) ? 0x40 : 0;
    Model.protocol = two_way ? PROTOCOL_FRSKY2WAY : PROTOCOL_FRSKYX;
    Model.proto_opts[two_way ? 3 : 1] = data[1];
    u16 id = (u16)PROTO_SerialId();

    n_replies = next_reply = 0;
    size_t at = 2;
    while (at < size && n_replies < MAX_REPLIES) {
        u8 n = data[at++];
        if (n > FIFO_SIZE)
            n = FIFO_SIZE;
        size_t have = size - at < n ? size - at : n;
        memset(fixed[n_replies], 0, FIFO_SIZE);
        memcpy(fixed[n_replies], data + at, have);
        at += have;
        u8 *r = fixed[n_replies];
        if (fix && n >= 3) {
            r[1] = (u8)id;
            r[2] = (u8)(id >> 8);
            if (two_way) {
                r[0] = (u8)(n - 3);
                r[n - 1] |= 0x80;
            } else if (n >= 15) {
                u16 c = crc16(r + 3, 10);
                r[13] = (u8)(c >> 8);
                r[14] = (u8)c;
            }
        }
        replies[n_replies] = r;
        counts[n_replies] = n;
        n_replies++;
    }
    TEST_SetBusResponder(respond);
    if (two_way)
        FRSKY2WAY_Cmds(PROTOCMD_INIT);
    else
        FRSKYX_Cmds(PROTOCMD_INIT);
    /* one receive check per FrSky X frame (4 calls) or two-way cycle (5) */
    int calls = (n_replies + 2) * (two_way ? 5 : 4);
    for (int i = 0; i < calls; i++) {
        if (timer_callback() == 0)
            abort();
        test_bus.clear();
    }
    CLOCK_StopTimer();
    TEST_Reset();
    return 0;
}
