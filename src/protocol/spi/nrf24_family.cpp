/* The shared rules of the nRF24L01 protocols (see the header). */
#include "protocol/spi/nrf24_family.h"
#include "clock.h"
#include "misc.h"
#include "mixer.h"
#include "model.h"
#include "music.h"
#include "protocol/spi/nrf24l01.h"
#include "protocol/spi/xn297.h"

// Drives the nRF24L01 for a group of protocols: start-up, binding, sending, receiving, transmit
// status and turning channels into packet bytes. A start stops the timer and clears the protocol's
// record, the chip is set up, and the timer is armed last; from then on the protocol's callback
// calls the send, status and reply code. Nothing is remembered here between calls: counters, hop
// position and applied power live in records the caller owns. The chip's STATUS flags are shared,
// and each send clears them, so the outcome of a packet has to be read before the next one is
// sent. A link must use the same air for its address, mode and payloads.
#define FULL_THROW 10000
#define TRACE_LINE 160 /* a head and 31 bytes */

void NRF24_Start(void *state, size_t size, u8 *tx_power)
{
    CLOCK_StopTimer(); /* before the state changes under a running callback */
    // tx_power normally points into this same record, so the power has to be stored after the
    // clear or it would be wiped.
    memset(state, 0, size);
    *tx_power = Model.tx_power;
}

void NRF24_Arm(u32 bind_ms, unsigned first_delay, u16 (*callback)(void))
{
    if (bind_ms)
        PROTOCOL_SetBindState(bind_ms);
    // Armed last, because the callback may run as soon as first_delay is over and must find the
    // bind state already set.
    CLOCK_StartTimer(first_delay, callback);
}

uintptr_t NRF24_DefaultCmd(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET: CLOCK_StopTimer(); return NRF24L01_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}

uintptr_t NRF24_Options(const char *const *table) { return PROTO_CheckOptions(table); }

void NRF24_SetUp(const struct NRF24L01_RegValue *table, int count, u8 bitrate)
{
    NRF24L01_Initialize();
    NRF24L01_WriteRegisterTable(table, count);
    NRF24L01_SetBitrate(bitrate);
    NRF24L01_SetPower(Model.tx_power);
    // Flags and FIFOs are cleared at the end so that nothing left from an earlier link is taken
    // for a result of the new one.
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_07_IRQ_FLAGS);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
}

void NRF24_SetAddress(const u8 *addr, int len)
{
    // SETUP_AW holds the address width as a code two below the length: 5 bytes are written as 3, 3
    // bytes as 1.
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, (u8)(len - 2));
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, (u8)len);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, addr, (u8)len);
}

void NRF24_IdBytes(u8 *out, int n)
{
    u32 s = PROTO_ModelIdState();
    for (int i = 0; i < n; i++) {
        // For n = 6, bytes 0 to 3 come from the first state and bytes 4 and 5 are the low two
        // bytes of the state four advances later.
        if (i && i % 4 == 0)
            PROTO_Advance(&s, 4);
        out[i] = (u8)(s >> (8 * (i % 4)));
    }
}

#define HOP_TRIES 64

void NRF24_HopList(const u8 *id, int id_len, u8 *list, int count, u8 low, u8 high)
{
    int span = high - low + 1;
    // There are only span distinct channels, so a larger count could never be met and the search
    // for a free one below would not end. With high below low, span is 0 or less and the loop
    // writes nothing.
    if (count > span)
        count = span;
    u32 s = PROTO_MODEL_ID_SEED;
    for (int i = 0; i < id_len; i++)
        rand32_r(&s, id[i]);
    for (int k = 0; k < count; k++) {
        int c = 0, taken = 1;
        for (int tries = 0; tries < HOP_TRIES && taken; tries++) {
            c = low + (int)(rand32_r(&s, 0) % (u32)span);
            // Only the k entries already written are searched, so the list needs no clearing
            // beforehand.
            taken = memchr(list, c, (size_t)k) != NULL;
        }
        // This ends because k is below span, so at least one channel is free. With range 10 to 12
        // and 12 and 10 taken, a draw of 12 wraps to 10, then moves on to 11.
        while (taken) { /* the next free channel above, round to low */
            c = c == high ? low : c + 1;
            taken = memchr(list, c, (size_t)k) != NULL;
        }
        list[k] = (u8)c;
    }
}

void NRF24_BindCueStart(void) { MUSIC_Play(MUSIC_TELEMALARM1); }

void NRF24_BindDone(int cue)
{
    PROTOCOL_SetBindState(0);
    if (cue)
        MUSIC_Play(MUSIC_DONE_BINDING);
}

void NRF24_ApplyPower(u8 *tx_power)
{
    if (PROTO_PowerChanged(tx_power))
        NRF24L01_SetPower(*tx_power);
}

void NRF24_CountedBegin(struct NRF24_Counted *c, u16 packets)
{
    c->left = packets;
    c->phase = packets ? NRF24_COUNTED_START : NRF24_COUNTED_DATA;
}

void NRF24_CountedStep(struct NRF24_Counted *c, void (*send)(int bind), int cues, enum NRF24_Air air, const u8 *own,
                       int len)
{
    if (c->phase == NRF24_COUNTED_START) {
        if (cues & NRF24_CUE_START)
            NRF24_BindCueStart();
        c->phase = NRF24_COUNTED_BIND;
    }
    // The test for 0 also protects the decrement below, where an unsigned count of 0 would wrap to
    // 65535.
    if (c->phase == NRF24_COUNTED_DATA || c->left == 0) {
        send(0);
        return;
    }
    send(1);
    // With left = 2, the first and second calls send bind packets, the second also changes the
    // address and ends the bind, and the third call sends the first data packet.
    if (--c->left == 0) {
        if (own)
            NRF24_LinkAddress(air, own, len);
        c->phase = NRF24_COUNTED_DATA;
        NRF24_BindDone(cues & NRF24_CUE_DONE);
    }
}

/* Before a payload: the channel, the FIFO empty, the flags cleared. The
 * flush comes first: a packet lost after its retransmits stays in the FIFO,
 * and clearing MAX_RT would send it once more. */
static void prepare_send(u8 channel)
{
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, channel);
    NRF24L01_FlushTx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_07_IRQ_FLAGS);
}

void NRF24_Send(u8 channel, const u8 *packet, int len)
{
    prepare_send(channel);
    NRF24L01_WritePayload(packet, (u8)len);
}

void NRF24_SendXN297(u8 channel, const u8 *packet, int len)
{
    prepare_send(channel);
    XN297_WritePayload(packet, len);
}

void NRF24_SendOn(enum NRF24_Air air, u8 channel, const u8 *packet, int len)
{
    if (air == NRF24_XN297)
        NRF24_SendXN297(channel, packet, len);
    else
        NRF24_Send(channel, packet, len);
}

void NRF24_HopsFromId(struct NRF24_Hops *h, const u8 *id, int id_len, int count, u8 low, u8 high)
{
    if (count > NRF24_MAX_HOPS)
        count = NRF24_MAX_HOPS;
    // Clearing the record also sets next to 0, so hopping begins at the first entry.
    memset(h, 0, sizeof(*h));
    NRF24_HopList(id, id_len, h->chan, count, low, high);
    h->count = (u8)count;
}

u8 NRF24_NextHop(struct NRF24_Hops *h)
{
    // An empty list yields channel 0 and avoids a remainder by zero below.
    if (!h->count)
        return 0;
    u8 c = h->chan[h->next];
    h->next = (u8)((h->next + 1) % h->count);
    return c;
}

void NRF24_Transmit(enum NRF24_Air air, u8 channel, const u8 *packet, int len, u8 *tx_power)
{
    NRF24_SendOn(air, channel, packet, len);
    NRF24_ApplyPower(tx_power);
}

/* CONFIG flags of an XN297 link: powered up, XN297 CRC, transmit or receive. */
#define XN297_TX_FLAGS 0x0E
#define XN297_RX_FLAGS 0x0F

void NRF24_SetMode(enum TXRX_State mode, enum NRF24_Air air)
{
    NRF24L01_SetTxRxMode(mode);
    // Off is left out because both flag sets include power-up and would switch the chip on again.
    if (air == NRF24_XN297 && mode != TXRX_OFF)
        XN297_Configure(mode == RX_EN ? XN297_RX_FLAGS : XN297_TX_FLAGS);
}

static const struct NRF24L01_RegValue link_setup[] = {
    {NRF24L01_01_EN_AA, 0x00},                        /* no auto-acknowledge */
    {NRF24L01_02_EN_RXADDR, 1 << NRF24L01_02_ERX_P0}, /* pipe 0 only */
    {NRF24L01_04_SETUP_RETR, 0x00},                   /* no retransmits */
};

void NRF24_SetUpLink(enum NRF24_Air air, const u8 *addr, int len, u8 payload, u8 bitrate)
{
    NRF24_SetUp(link_setup, NUM_ELEMS(link_setup), bitrate);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, payload);
    if (air == NRF24_XN297)
        XN297_SetScrambledMode(XN297_SCRAMBLED);
    NRF24_LinkAddress(air, addr, len);
    NRF24_SetMode(TX_EN, air);
}

void NRF24_LinkAddress(enum NRF24_Air air, const u8 *addr, int len)
{
    if (air == NRF24_XN297) {
        XN297_SetTXAddr(addr, len);
        XN297_SetRXAddr(addr, len);
    } else {
        NRF24_SetAddress(addr, len);
    }
}

int NRF24_TakeReply(u8 *buf, int len, enum NRF24_Air air)
{
    /* waiting: RX_DR, or STATUS naming the pipe of the FIFO's first packet
     * (RX_P_NO 7 = empty), since switching modes clears the flags */
    u8 status = NRF24L01_ReadReg(NRF24L01_07_STATUS);
    // A STATUS of 0x0E has RX_DR clear and pipe number 7, so nothing is waiting; 0x00 names pipe
    // 0, so a packet is read although the flag is gone.
    if (!(status & (1 << NRF24L01_07_RX_DR)) && ((status >> 1) & 0x07) == 0x07)
        return 0;
    if (len > NRF24L01_MAX_PAYLOAD)
        len = NRF24L01_MAX_PAYLOAD;
    if (air == NRF24_XN297)
        XN297_ReadPayload(buf, len);
    else
        NRF24L01_ReadPayload(buf, (u8)len);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_07_IRQ_FLAGS);
    // At most one packet is delivered per call: others queued behind it are dropped here.
    NRF24L01_FlushRx();
    return 1;
}

void NRF24_SendTraced(u8 channel, const u8 *packet, int len, int bind, u8 *tx_power)
{
    NRF24_Send(channel, packet, len);
    NRF24_ApplyPower(tx_power);
    char head[40];
    // packet[0] is printed in the head, so the trace starts at byte 1 and the packet must hold at
    // least one byte.
    tfp_snprintf(head, sizeof(head), "chan 0x%02x, bind %d, data %02x", channel, bind, packet[0]);
    NRF24_Trace(head, packet, 1, len);
}

void NRF24_Trace(const char *head, const u8 *bytes, int from, int len)
{
    static const char hex[] = "0123456789abcdef";
    char line[TRACE_LINE];
    int n = (int)strlcpy(line, head, sizeof(line));
    // strlcpy returns the full length of head even when it had to cut it, so n is brought back
    // inside the buffer with room for the line feed and the terminator.
    if (n > (int)sizeof(line) - 2)
        n = (int)sizeof(line) - 2;
    // Five places are needed: three for this byte, one for the line feed and one for the
    // terminator. Bytes that do not fit are left out.
    for (int i = from; i < len && n + 5 <= (int)sizeof(line); i++) {
        line[n++] = ' ';
        line[n++] = hex[bytes[i] >> 4];
        line[n++] = hex[bytes[i] & 0x0F];
    }
    line[n++] = '\n';
    line[n] = 0;
    // Printed through "%s" so that a percent sign in head is not read as a format.
    tfp_printf("%s", line);
}

u16 NRF24_WaitSent(u8 *tries)
{
    // A counter starting at 0 allows 15 retries; the sixteenth look returns 0 even if TX_DS never
    // came, so the protocol keeps running.
    if ((NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_TX_DS)) || *tries >= NRF24_NOT_SENT_TRIES) {
        *tries = 0;
        return 0;
    }
    (*tries)++;
    tfp_printf("Packet not sent yet\n");
    return NRF24_NOT_SENT_RETRY;
}

enum NRF24_TxState NRF24_TxStatus(void)
{
    u8 status = NRF24L01_ReadReg(NRF24L01_07_STATUS);
    // TX_DS is tested first, so it decides if both flags are set.
    if (status & (1 << NRF24L01_07_TX_DS))
        return NRF24_TX_ACKED;
    if (status & (1 << NRF24L01_07_MAX_RT))
        return NRF24_TX_LOST;
    return NRF24_TX_PENDING;
}

enum NRF24_TxState NRF24_AckOutcome(u8 *looks)
{
    enum NRF24_TxState state = NRF24_TxStatus();
    // looks is advanced only while the packet is pending. From 0, nineteen looks return pending
    // and the twentieth falls through to the lost branch.
    if (state == NRF24_TX_PENDING && ++*looks < NRF24_ACK_LOOKS)
        return NRF24_TX_PENDING;
    *looks = 0;
    if (state != NRF24_TX_ACKED) {
        /* flushed first: with MAX_RT cleared the chip would send it again */
        NRF24L01_FlushTx();
        NRF24L01_WriteReg(NRF24L01_07_STATUS, 1 << NRF24L01_07_MAX_RT);
        return NRF24_TX_LOST;
    }
    // TX_DS stays set here; the next send clears it along with the other flags.
    return NRF24_TX_ACKED;
}

enum NRF24_TxState NRF24_AckOnce(void)
{
    // One below the limit, so a single pending look reaches it and takes the lost branch.
    u8 looks = NRF24_ACK_LOOKS - 1;
    return NRF24_AckOutcome(&looks);
}

int NRF24_ReadAckPayload(u8 *buf, int max)
{
    if (!(NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_RX_DR)))
        return 0;
    int width = NRF24L01_GetDynamicPayloadSize();
    int n = 0;
    if (width > NRF24L01_MAX_PAYLOAD) {
        NRF24L01_FlushRx();
    } else {
        // The width is cut to the caller's buffer, so the returned length can be less than what
        // the receiver sent.
        n = width < max ? width : max;
        NRF24L01_ReadPayload(buf, (u8)n);
    }
    // Only RX_DR is cleared, which leaves TX_DS and MAX_RT for a status look that follows.
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 1 << NRF24L01_07_RX_DR);
    return n;
}

// Entries are written in table order, and register 0x04 appears three times with its first value
// restored at the end, so the entries must not be sorted or merged.
const struct NRF24_BankReg NRF24_BK2421_Bank1[NRF24_BK2421_BANK1_COUNT] = {
    {0x00, 4, {0x40, 0x4B, 0x01, 0xE2}}, {0x01, 4, {0xC0, 0x4B, 0x00, 0x00}}, {0x02, 4, {0xD0, 0xFC, 0x8C, 0x02}},
    {0x03, 4, {0x99, 0x00, 0x39, 0x21}}, {0x04, 4, {0xD9, 0x96, 0x82, 0x1B}}, {0x05, 4, {0x24, 0x06, 0x7F, 0xA6}},
    {0x0C, 4, {0x00, 0x12, 0x73, 0x00}}, {0x0D, 4, {0x46, 0xB4, 0x80, 0x00}}, {0x04, 4, {0xDF, 0x96, 0x82, 0x1B}},
    {0x04, 4, {0xD9, 0x96, 0x82, 0x1B}},
};

int NRF24_SwitchBanks(const struct NRF24_BankReg *table, int count)
{
    // The same command toggles the bank each time, so it has to be sent exactly twice. An early
    // return in between would leave a BK2421 on bank 1, and later register writes would go to the
    // wrong set.
    NRF24L01_Activate(NRF24L01_ACTIVATE_BANK);
    tfp_printf("Trying to switch banks\n");
    int bk2421 = (NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_RBANK)) != 0;
    if (bk2421) {
        tfp_printf("BK2421 detected\n");
        for (int i = 0; i < count; i++)
            NRF24L01_WriteRegisterMulti(table[i].reg, table[i].data, table[i].len);
    } else {
        tfp_printf("nRF24L01 detected\n");
    }
    NRF24L01_Activate(NRF24L01_ACTIVATE_BANK);
    return bk2421;
}

// Any number outside the outputs, 0 and negatives included, reads as centre, so NRF24_On reports
// it as off.
s32 NRF24_Channel(int n) { return n >= 1 && n <= OUTPUT_CHANNEL_COUNT ? Channels[n - 1] : 0; }

int NRF24_On(int n) { return NRF24_Channel(n) > 0; }

int NRF24_Present(int n) { return n >= 1 && n <= Model.num_channels; }

s32 NRF24_Stick(int n, s32 low, s32 high)
{
    // Limited first because the scaling does not limit: 12000 onto 0 to 255 would give 280, which
    // no longer fits a byte.
    return PROTO_ScaleLinear(PROTO_Limit(NRF24_Channel(n), -FULL_THROW, FULL_THROW), low, high);
}

u8 NRF24_Byte(int n)
{
    s32 ch = PROTO_Limit(NRF24_Channel(n), -FULL_THROW, FULL_THROW);
    // Adding 256 before halving keeps the sum positive, so truncation rounds down across the whole
    // range: -10000 gives 1 / 2 = 0, 5000 gives 383 / 2 = 191, and 10000 gives 511 / 2 = 255.
    return (u8)((ch * 255 / FULL_THROW + 256) / 2);
}

u8 NRF24_Flags(const struct NRF24_Flag *flags, int count)
{
    u8 bits = 0;
    // Several entries may share a bit, which is then set when any of their channels is on.
    for (int i = 0; i < count; i++)
        if (NRF24_On(flags[i].channel))
            bits |= flags[i].bit;
    return bits;
}
