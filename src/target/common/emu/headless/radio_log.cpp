/* Chip-level decoding of the module bus: one small model of each chip's
 * command set, enough to know what it would transmit. */
#include "target/common/emu/headless/radio_log.h"
#include "protocol/spi/a7105.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/cyrf6936.h"
#include "protocol/spi/nrf24l01.h"
#include "protocol/spi/xn297.h"

#define CC2500_PATABLE_SIZE 8

#define CYRF_WRITE 0x80
#define CYRF_INC 0x40 /* the address moves on after each byte */
#define CYRF_BUFFER_SIZE 16
#define A7105_STROBE 0x80
#define A7105_FIFO_SIZE 64

// Every bus event works on this one state. RADIOLOG_Select opens a transaction and sets first;
// RADIOLOG_Transfer hands each byte to the selected chip's decoder, which reads a command or
// address from it while first is set and data afterwards. The chip parts outlive a transaction, so
// a packet is put together from registers, address and payload written in earlier ones. first,
// addr, write, burst and index are shared by the chips, so just one module can be followed at a
// time.
static struct {
    RadioPacketSink sink;
    void *ctx;
    int module; /* selected module, -1 between transactions */
    int first;  /* the next byte is the transaction's first (command or address) */
    u8 addr;    /* register the data bytes go to */
    u8 write;   /* the transaction writes */
    u8 burst;   /* CC2500: the address moves on; A7105/nRF24: multi-byte */
    int index;  /* data byte within the transaction */
    struct {
        u8 regs[0x40];
        u8 buf[CYRF_BUFFER_SIZE];
        int count;
        u8 sop[8];
    } cyrf;
    struct {
        u8 regs[A7105_REGISTER_COUNT];
        u8 fifo[A7105_FIFO_SIZE];
        int wr, len, fresh;
        u8 id[4];
    } a7105;
    struct {
        u8 regs[0x30];
        u8 patable[CC2500_PATABLE_SIZE];
        u8 fifo[CC2500_FIFO_SIZE];
        int count;
    } cc2500;
    struct {
        u8 regs[0x20];
        u8 tx_addr[NRF24L01_ADDR_MAX];
        u8 payload[NRF24L01_MAX_PAYLOAD];
        int len;
        int bank; /* BK2421 register bank selected by ACTIVATE 0x53 */
    } nrf;
} rl;

const char *RADIOLOG_ChipName(int chip)
{
    switch (chip) {
    case CYRF6936: return "CYRF6936";
    case A7105: return "A7105";
    case CC2500: return "CC2500";
    case NRF24L01: return "NRF24L01";
    default: return "?";
    }
}

void RADIOLOG_Init(RadioPacketSink sink, void *ctx)
{
    memset(&rl, 0, sizeof(rl));
    rl.sink = sink;
    rl.ctx = ctx;
    // Set after the memset, because the idle value is -1 and not zero.
    rl.module = -1;
}

static void emit(struct RadioPacket *p)
{
    // Without a sink the decoding goes on and the packet is dropped.
    if (rl.sink)
        rl.sink(p, rl.ctx);
}

static void start_packet(struct RadioPacket *p, int chip, u8 channel, u8 power, const u8 *data, int len)
{
    // Clearing the whole record leaves detail an empty string, which xn297_unwrap later measures
    // with strlen before it appends.
    memset(p, 0, sizeof(*p));
    p->chip = chip;
    p->channel = channel;
    p->power = power;
    if (len > RADIO_MAX_PAYLOAD)
        len = RADIO_MAX_PAYLOAD;
    if (len > 0)
        memcpy(p->data, data, (size_t)len);
    // A length outside the record is cut to 0 or RADIO_MAX_PAYLOAD, so len never counts more bytes
    // than data holds.
    p->len = (u8)(len < 0 ? 0 : len);
}

static int hex(char *out, int size, const u8 *b, int n)
{
    int at = 0;
    // Two digits and the terminator need three free chars, so a byte is written whole or not at
    // all. With size 5 two bytes fit: at is 0, then 2, and at 4 the loop stops. Returns the chars
    // written without the terminator, for the caller to append behind them.
    for (int i = 0; i < n && at + 3 <= size; i++)
        at += snprintf(out + at, (size_t)(size - at), "%02X", b[i]);
    return at;
}

/* ---- CYRF6936 ---- */
static void cyrf_write(u8 reg, u8 v)
{
    if (reg == CYRF_20_TX_BUFFER) {
        // Bytes past the sixteenth are dropped. The buffer is not part of regs, hence the return
        // before the register store.
        if (rl.cyrf.count < CYRF_BUFFER_SIZE)
            rl.cyrf.buf[rl.cyrf.count++] = v;
        return;
    }
    if (reg == CYRF_22_SOP_CODE) {
        // The code is written as several data bytes to the same address, so the place comes from
        // the byte count of the transaction, not from the address.
        rl.cyrf.sop[rl.index & 7] = v;
        return;
    }
    if (reg >= 0x40)
        return;
    rl.cyrf.regs[reg] = v;
    if (reg == CYRF_02_TX_CTRL) {
        // The clear comes before the send: a write with both bits set sends a packet of length 0.
        // Sending does not empty the buffer, so a second CYRF_TX_GO without a clear repeats the
        // bytes.
        if (v & CYRF_TX_CLR)
            rl.cyrf.count = 0;
        if (v & CYRF_TX_GO) {
            struct RadioPacket p;
            u8 *r = rl.cyrf.regs;
            start_packet(&p, CYRF6936, r[CYRF_00_CHANNEL], r[CYRF_03_TX_CFG] & CYRF_PA_MASK, rl.cyrf.buf,
                         rl.cyrf.count);
            int at = snprintf(p.detail, sizeof(p.detail), "crc=%02X%02X sop=", r[CYRF_16_CRC_SEED_MSB],
                              r[CYRF_15_CRC_SEED_LSB]);
            hex(p.detail + at, (int)sizeof(p.detail) - at, rl.cyrf.sop, 8);
            emit(&p);
        }
    }
}

static void cyrf_byte(u8 out)
{
    // The first byte holds the direction in bit 7, the address increment in bit 6 and the address
    // below. 0xC3 starts an incrementing write at register 3, so the next two bytes go to
    // registers 3 and 4.
    if (rl.first) {
        rl.first = 0;
        rl.write = (out & CYRF_WRITE) != 0;
        rl.burst = (out & CYRF_INC) != 0;
        rl.addr = out & 0x3F;
        return;
    }
    if (rl.write)
        cyrf_write(rl.addr, out);
    rl.index++;
    // The address wraps from 0x3F to 0, which keeps it within regs.
    if (rl.burst)
        rl.addr = (u8)((rl.addr + 1) & 0x3F);
}

/* ---- A7105 ---- */
static void a7105_strobe(u8 cmd)
{
    // The upper four bits select the strobe and the lower four are ignored.
    switch (cmd & 0xF0) {
    case A7105_RST_WRPTR:
        rl.a7105.wr = 0;
        // The old length stays until a new data byte arrives. A transmit strobe after a pointer
        // reset alone therefore sends the previous payload again.
        rl.a7105.fresh = 1;
        break;
    case A7105_TX: {
        struct RadioPacket p;
        u8 *r = rl.a7105.regs;
        start_packet(&p, A7105, r[A7105_0F_PLL_I], r[A7105_28_TX_TEST], rl.a7105.fifo, rl.a7105.len);
        snprintf(p.detail, sizeof(p.detail), "id=%02X%02X%02X%02X", rl.a7105.id[0], rl.a7105.id[1], rl.a7105.id[2],
                 rl.a7105.id[3]);
        emit(&p);
        break;
    }
    default: break;
    }
}

static void a7105_byte(u8 out)
{
    if (rl.first) {
        /* a strobe is one byte; an address byte may follow it in the same frame */
        if (out & A7105_STROBE) {
            // first stays set, so the next byte is again taken as a strobe or an address.
            a7105_strobe(out);
            return;
        }
        rl.first = 0;
        rl.write = !(out & A7105_READ);
        rl.addr = out & 0x3F;
        rl.index = 0;
        return;
    }
    if (!rl.write)
        return;
    if (rl.addr == A7105_05_FIFO_DATA) {
        // The first FIFO byte after a pointer reset starts a new payload; without the reset, bytes
        // are appended to the one already there.
        if (rl.a7105.fresh) {
            rl.a7105.len = 0;
            rl.a7105.fresh = 0;
        }
        if (rl.a7105.wr < A7105_FIFO_SIZE)
            rl.a7105.fifo[rl.a7105.wr++] = out;
        if (rl.a7105.wr > rl.a7105.len)
            rl.a7105.len = rl.a7105.wr;
    } else if (rl.addr == A7105_06_ID_DATA) {
        // The four id bytes go to one address, so the byte count picks the place and wraps after
        // four.
        rl.a7105.id[rl.index & 3] = out;
    } else if (rl.addr < A7105_REGISTER_COUNT) {
        // The address does not move on here: of several data bytes in one transaction the last one
        // stays in the register.
        rl.a7105.regs[rl.addr] = out;
    }
    rl.index++;
}

/* ---- CC2500 ---- */
static void cc2500_strobe(u8 cmd)
{
    switch (cmd) {
    // A reset forgets registers, power table and FIFO alike, so channel and power read as 0 until
    // written again.
    case CC2500_SRES: memset(&rl.cc2500, 0, sizeof(rl.cc2500)); break;
    case CC2500_SFTX: rl.cc2500.count = 0; break;
    case CC2500_STX:
        /* an empty FIFO sends nothing */
        if (rl.cc2500.count) {
            struct RadioPacket p;
            start_packet(&p, CC2500, rl.cc2500.regs[CC2500_0A_CHANNR], rl.cc2500.patable[0], rl.cc2500.fifo,
                         rl.cc2500.count);
            snprintf(p.detail, sizeof(p.detail), "addr=%02X", rl.cc2500.regs[CC2500_09_ADDR]);
            emit(&p);
            // Sending drains the FIFO, so a second CC2500_STX sends nothing until new bytes are
            // written. The A7105 model keeps its payload instead.
            rl.cc2500.count = 0;
        }
        break;
    default: break;
    }
}

static void cc2500_byte(u8 out)
{
    if (rl.first) {
        u8 addr = out & 0x3F;
        int burst = (out & CC2500_WRITE_BURST) != 0;
        // These addresses are strobes only without the burst bit. With it the byte opens an
        // ordinary transaction and must not run a command.
        if (addr >= CC2500_SRES && addr <= CC2500_SNOP && !burst) {
            cc2500_strobe(addr);
            return; /* another header may follow */
        }
        rl.first = 0;
        rl.write = !(out & CC2500_READ_SINGLE);
        rl.burst = (u8)burst;
        rl.addr = addr;
        rl.index = 0;
        return;
    }
    if (rl.write) {
        if (rl.addr == CC2500_3F_FIFO) {
            if (rl.cc2500.count < CC2500_FIFO_SIZE)
                rl.cc2500.fifo[rl.cc2500.count++] = out;
        } else if (rl.addr == CC2500_3E_PATABLE) {
            // The index restarts with each header, so a single write lands in entry 0, the one
            // reported as the packet's power.
            rl.cc2500.patable[rl.index % CC2500_PATABLE_SIZE] = out;
        } else if (rl.addr < 0x30) {
            rl.cc2500.regs[rl.addr] = out;
        }
    }
    rl.index++;
    // A single access ends after one data byte and the next byte is a header again. A burst lasts
    // until deselect: register addresses move on and stop at 0x30, where further bytes are
    // dropped, while the FIFO and power table addresses stay put.
    if (!rl.burst)
        rl.first = 1;
    else if (rl.addr < 0x30)
        rl.addr++;
}

/* ---- nRF24L01 and XN297 ---- */
/* The nRF24L01 address that matches the XN297 preamble, by address width. */
static const u8 xn297_match[NRF24L01_ADDR_MAX] = {0x55, 0x0F, 0x71, 0x0C, 0x00};

static int nrf_addr_width(void)
{
    // The register holds the width less two: 1 gives 3 bytes and 3 gives 5. 0, as after
    // RADIOLOG_Init, counts as the full width.
    int aw = rl.nrf.regs[NRF24L01_03_SETUP_AW] & 0x03;
    return aw ? aw + 2 : NRF24L01_ADDR_MAX;
}

static int is_xn297(int aw)
{
    // With a 3-byte address there is no room for the leading 0x55, so the comparison starts at
    // 0x0F. The 0x55 then travels as the first payload byte, where xn297_unwrap checks for it.
    const u8 *want = aw == 3 ? xn297_match + 1 : xn297_match;
    return memcmp(rl.nrf.tx_addr, want, (size_t)aw) == 0;
}

static u16 xn297_crc(const u8 *b, int n)
{
    // Runs over the bytes as sent, before any descrambling; the difference between scrambled and
    // plain frames lies in the value XORed on afterwards.
    u16 crc = XN297_CRC_INIT;
    for (int i = 0; i < n; i++)
        crc = XN297_Crc16Update(crc, b[i]);
    return crc;
}

/* Unwraps an XN297 frame (address, payload, optional CRC) sent as an nRF24L01
 * payload. The frame does not say whether it is scrambled or carries a CRC: a
 * CRC that checks out says both; without one, scrambling is assumed (the
 * chip's default). */
static void xn297_unwrap(struct RadioPacket *p, int aw, const u8 *frame, int n)
{
    int at = 0;
    if (aw == 3) {
        if (n < 1 || frame[0] != 0x55)
            return; /* not a frame this address can carry */
        at = 1;
    }
    int scrambled = 1, crc = 0;
    // First guess: the last two bytes are a CRC. With a 5-byte address and 32 bytes this leaves a
    // payload of 25. A negative result skips the CRC test.
    int plen = n - at - aw - 2;
    for (int s = 1; s >= 0 && plen >= 0 && !crc; s--) {
        u16 c = xn297_crc(frame + at, aw + plen) ^ XN297_CrcXorOut(aw, plen, s);
        if (frame[at + aw + plen] == (c >> 8) && frame[at + aw + plen + 1] == (c & 0xFF)) {
            crc = 1;
            scrambled = s;
        }
    }
    // No CRC matched, so the last two bytes belong to the payload: 27 instead of 25 in the example
    // above.
    if (!crc)
        plen = n - at - aw;
    // Too short for an address: the packet keeps the raw nRF24L01 payload that nrf_send put in.
    if (plen < 0)
        return;
    u8 xaddr[NRF24L01_ADDR_MAX];
    // The address is sent in reverse byte order, so frame byte 0 becomes the last of xaddr. The
    // scramble position counts from the start of the address, and the payload goes on at aw.
    for (int i = 0; i < aw; i++)
        xaddr[aw - 1 - i] = frame[at + i] ^ (scrambled ? XN297_ScrambleByte(i) : 0);
    u8 payload[NRF24L01_MAX_PAYLOAD];
    // Payload bytes are also bit-reversed, and only after the scrambling is taken off.
    for (int i = 0; i < plen; i++)
        payload[i] = XN297_BitReverse(frame[at + aw + i] ^ (scrambled ? XN297_ScrambleByte(aw + i) : 0));
    int used = (int)strlen(p->detail);
    used += snprintf(p->detail + used, sizeof(p->detail) - (size_t)used, " xn297 addr=");
    used += hex(p->detail + used, (int)sizeof(p->detail) - used, xaddr, aw);
    snprintf(p->detail + used, sizeof(p->detail) - (size_t)used, " %s crc=%s", scrambled ? "scrambled" : "plain",
             crc ? "ok" : "none");
    // Replaces the raw frame. Bytes behind the new length still hold parts of it, so readers must
    // go by len.
    memcpy(p->data, payload, (size_t)plen);
    p->len = (u8)plen;
}

static void nrf_send(void)
{
    struct RadioPacket p;
    u8 setup = rl.nrf.regs[NRF24L01_06_RF_SETUP];
    // Bit 0x20 is tested first and wins over 0x08. The power is bits 1 and 2: a setup of 0x26
    // gives 250K and power 3.
    const char *rate = (setup & 0x20) ? "250K" : (setup & 0x08) ? "2M" : "1M";
    start_packet(&p, NRF24L01, rl.nrf.regs[NRF24L01_05_RF_CH], (setup >> 1) & 0x03, rl.nrf.payload, rl.nrf.len);
    int aw = nrf_addr_width();
    int at = snprintf(p.detail, sizeof(p.detail), "rate=%s addr=", rate);
    hex(p.detail + at, (int)sizeof(p.detail) - at, rl.nrf.tx_addr, aw);
    if (is_xn297(aw))
        xn297_unwrap(&p, aw, rl.nrf.payload, rl.nrf.len);
    emit(&p);
}

static void nrf_byte(u8 out)
{
    if (rl.first) {
        rl.first = 0;
        rl.addr = out; /* the command */
        rl.index = 0;
        // Each payload command starts from an empty buffer, so the bytes sent at deselect come
        // from this transaction alone.
        if (out == NRF24L01_A0_TX_PAYLOAD || out == NRF24L01_B0_TX_PYLD_NOACK)
            rl.nrf.len = 0;
        return;
    }
    u8 cmd = rl.addr;
    if ((cmd & 0xE0) == NRF24L01_20_W_REGISTER) {
        u8 reg = cmd & 0x1F;
        if (rl.nrf.bank == 0) {
            if (reg == NRF24L01_10_TX_ADDR) {
                if (rl.index < NRF24L01_ADDR_MAX)
                    rl.nrf.tx_addr[rl.index] = out;
            } else if (rl.index == 0) {
                // Just the first data byte is kept; TX_ADDR is the one register stored in full.
                // Writes in the other bank are dropped, as they would overwrite the channel and
                // setup values that nrf_send reads.
                rl.nrf.regs[reg] = out;
            }
        }
    } else if (cmd == NRF24L01_A0_TX_PAYLOAD || cmd == NRF24L01_B0_TX_PYLD_NOACK) {
        if (rl.nrf.len < NRF24L01_MAX_PAYLOAD)
            rl.nrf.payload[rl.nrf.len++] = out;
    } else if (cmd == NRF24L01_50_ACTIVATE && rl.index == 0 && out == NRF24L01_ACTIVATE_BANK) {
        // The same command switches there and back, so the model must see each one to stay in
        // step.
        rl.nrf.bank ^= 1;
    }
    rl.index++;
}

/* ---- the bus ---- */
void RADIOLOG_Select(int module, int selected)
{
    if (selected) {
        rl.module = module;
        // Also keeps an empty transaction from sending: addr may still hold an earlier payload
        // command, and the deselect below sends only when first has been cleared by a byte.
        rl.first = 1;
        rl.index = 0;
        rl.burst = 0;
        return;
    }
    /* a payload is sent when its transaction ends */
    if (rl.module == NRF24L01 && !rl.first &&
        (rl.addr == NRF24L01_A0_TX_PAYLOAD || rl.addr == NRF24L01_B0_TX_PYLD_NOACK))
        nrf_send();
    // Any deselect closes the open transaction, whichever module it names.
    rl.module = -1;
}

void RADIOLOG_Transfer(u8 out)
{
    switch (rl.module) {
    case CYRF6936: cyrf_byte(out); break;
    case A7105: a7105_byte(out); break;
    case CC2500: cc2500_byte(out); break;
    case NRF24L01: nrf_byte(out); break;
    default: break; /* outside a chip select nothing listens */
    }
}

void RADIOLOG_Read3Wire(void)
{ /* the A7105 answers on its one data line: nothing is written */
}

void RADIOLOG_Format(const struct RadioPacket *p, char *buf, int size)
{
    int at = snprintf(buf, (size_t)size, "%s ch=%u power=%u %s len=%u:", RADIOLOG_ChipName(p->chip), p->channel,
                      p->power, p->detail, p->len);
    // Each byte takes three chars, and one whose text and terminator might not fit is left out
    // whole. If the head alone overruns size, at is already past it and no byte follows.
    for (int i = 0; i < p->len && at + 4 < size; i++)
        at += snprintf(buf + at, (size_t)(size - at), " %02X", p->data[i]);
}
