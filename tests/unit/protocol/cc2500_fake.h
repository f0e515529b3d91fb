/* A scriptable CC2500 behind the test host's recording bus, and a decoder that
 * turns the bus log back into strobes, register transactions and packets with
 * the radio channel, power, calibration and antenna switch they left with.
 *
 * The chip (FakeCC2500, attach() it to the bus) answers as the datasheet says:
 *   - every header byte (and every data byte of a write) clocks back the chip
 *     status byte: CHIP_RDYn 0, the state in bits 6-4, in bits 3-0 the bytes
 *     in the receive FIFO (a read) or free in the transmit FIFO (a write), at
 *     most 15;
 *   - registers 0x00-0x2E read back what was written (SRES clears them,
 *     CC2500_0E_FREQ1 to its reset value 0xC4); PATABLE is eight bytes;
 *   - status registers: PARTNUM 0x80, VERSION 0x03, MARCSTATE of the state,
 *     TXBYTES / RXBYTES the FIFO counts (bit 7: underflow / overflow), RSSI
 *     and LQI of the last packet received;
 *   - SCAL (in IDLE) calibrates for the channel in CHANNR: FSCAL3-FSCAL1 then
 *     read cal_of(CHANNR), so that a test can tell which channel's
 *     calibration a packet left with;
 *   - STX sends what the transmit FIFO holds: with variable length
 *     (PKTCTRL0 bits 1-0 = 1) the length byte and that many bytes, else
 *     PKTLEN bytes; a FIFO holding less underflows; after sending, the state
 *     follows MCSM1's TXOFF_MODE;
 *   - SRX takes the next reply queued with answer(): with the address check
 *     on (PKTCTRL1 bits 1-0) a reply whose address byte differs from ADDR is
 *     not received; with APPEND_STATUS (PKTCTRL1 bit 2) the RSSI byte and
 *     LQI | CRC_OK<<7 follow it into the receive FIFO; after a reply the
 *     state follows MCSM1's RXOFF_MODE;
 *   - SFTX / SFRX outside IDLE (or the FIFO's error state), and SCAL outside
 *     IDLE, are recorded in `misuse`, as the datasheet forbids them;
 *   - any register: values queued with script(reg, {...}) come first;
 *   - on_strobe is called after every strobe. */
#pragma once
#include "protocol/spi/cc2500.h"
#include "testhost.h"
#include "tx.h"
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

typedef std::vector<u8> Bytes;

/* ---- the bus log as CC2500 operations ---- */

struct CC2500Op {
    enum Kind { STROBE, WRITE, READ } kind;
    u8 reg;     /* address (a status register as named, with 0x40), or the strobe */
    bool burst; /* a burst access (status registers count as single reads) */
    Bytes data; /* bytes written, or the answers read */
    size_t bus; /* index of the transaction's first event in test_bus */
    bool operator==(const CC2500Op &o) const
    {
        return kind == o.kind && reg == o.reg && burst == o.burst && data == o.data;
    }
};

static inline CC2500Op CS(u8 strobe) { return {CC2500Op::STROBE, strobe, false, {}, 0}; }
static inline CC2500Op CW(u8 reg, u8 value) { return {CC2500Op::WRITE, reg, false, {value}, 0}; }
static inline CC2500Op CWB(u8 reg, Bytes data) { return {CC2500Op::WRITE, reg, true, data, 0}; }
static inline CC2500Op CR(u8 reg, u8 value) { return {CC2500Op::READ, reg, false, {value}, 0}; }
static inline CC2500Op CRB(u8 reg, Bytes data) { return {CC2500Op::READ, reg, true, data, 0}; }

static inline void PrintTo(const CC2500Op &op, std::ostream *os)
{
    static const char *kinds[] = {"S", "W", "R"};
    *os << kinds[op.kind] << (op.burst ? "B" : "") << "(0x" << std::hex << (int)op.reg;
    for (u8 b : op.data)
        *os << " " << (int)b;
    *os << ")" << std::dec;
}

static inline bool cc2500_is_strobe(u8 header)
{
    return !(header & 0x40) && (header & 0x3F) >= 0x30 && (header & 0x3F) <= 0x3D;
}
static inline bool cc2500_is_status(u8 header)
{
    return (header & 0x40) && (header & 0x3F) >= 0x30 && (header & 0x3F) <= 0x3D;
}

/* The CC2500 operations in the bus log from event `from` on. A transaction
 * is framed by the CC2500's chip select; it may hold several single accesses
 * or strobes, or one burst access that runs to its end. */
static inline std::vector<CC2500Op> cc2500_ops(size_t from = 0)
{
    std::vector<CC2500Op> out;
    bool open = false, header = true, burst = false;
    size_t start = 0;
    for (size_t i = from; i < test_bus.size(); i++) {
        const TestBusEvent &e = test_bus[i];
        if (e.kind == BUS_SELECT) {
            EXPECT_FALSE(open) << "select inside a transaction at event " << i;
            EXPECT_EQ(CC2500, e.module);
            open = header = true;
            start = i;
            continue;
        }
        if (e.kind == BUS_DESELECT) {
            EXPECT_TRUE(open) << "deselect without select at event " << i;
            EXPECT_TRUE(header || burst) << "a single access without its data byte at event " << i;
            open = false;
            continue;
        }
        EXPECT_TRUE(open) << "transfer outside a chip select at event " << i;
        EXPECT_EQ(BUS_XFER, e.kind) << "the CC2500 has a four-wire bus, event " << i;
        if (!open)
            continue;
        if (header) {
            u8 h = e.out;
            if (cc2500_is_strobe(h)) {
                out.push_back({CC2500Op::STROBE, (u8)(h & 0x3F), false, {}, start});
                continue;
            }
            bool status = cc2500_is_status(h);
            burst = (h & 0x40) && !status;
            u8 reg = status ? (u8)(0x40 | (h & 0x3F)) : (u8)(h & 0x3F);
            out.push_back({(h & 0x80) ? CC2500Op::READ : CC2500Op::WRITE, reg, burst, {}, start});
            header = false;
            continue;
        }
        CC2500Op &op = out.back();
        op.data.push_back(op.kind == CC2500Op::READ ? e.in : e.out);
        if (!burst)
            header = true;
    }
    EXPECT_FALSE(open) << "transaction left open";
    return out;
}

/* Every value written to one register by single writes, in order. */
static inline Bytes cc2500_writes_to(const std::vector<CC2500Op> &ops, u8 reg)
{
    Bytes v;
    for (const CC2500Op &op : ops)
        if (op.kind == CC2500Op::WRITE && op.reg == reg && !op.burst)
            v.push_back(op.data[0]);
    return v;
}

static inline int cc2500_count(const std::vector<CC2500Op> &ops, const CC2500Op &want)
{
    int n = 0;
    for (const CC2500Op &op : ops)
        n += op.kind == want.kind && op.reg == want.reg && (want.data.empty() || op.data == want.data);
    return n;
}

/* A packet as it left: the FIFO bytes and the chip's settings at the STX. */
struct CC2500Packet {
    Bytes data;
    u8 channel;  /* CC2500_0A_CHANNR */
    u8 power;    /* PATABLE[0] */
    Bytes fscal; /* FSCAL3, FSCAL2, FSCAL1 */
    u8 fsctrl0, freq0, addr;
    bool tx_amp; /* the antenna switch in its transmit position */
    size_t bus;  /* bus event of the strobe's transaction */
};

/* The Model.tx_power level that writes `value` to PATABLE (the highest such
 * level), or -1. */
static inline int cc2500_power_level(u8 value)
{
    int level = -1;
    for (int p = 0; p < 8; p++)
        if (CC2500_PowerValue(p) == value)
            level = p;
    return level;
}

/* Turns the bus log into packets as it grows: each take() decodes what was
 * logged since the last one, keeping the registers and FIFO written before,
 * so that each packet shows the settings it left with. */
struct CC2500Decoder {
    u8 regs[0x40] = {};
    u8 patable0 = 0;
    Bytes fifo;
    size_t pos = 0;

    bool tx_position() const
    {
        bool swapped = Transmitter.module_config[CC2500] == 1;
        u8 a = regs[swapped ? CC2500_00_IOCFG2 : CC2500_02_IOCFG0],
           b = regs[swapped ? CC2500_02_IOCFG0 : CC2500_00_IOCFG2];
        return a == CC2500_GDO_HIGH && b == CC2500_GDO_LOW;
    }
    std::vector<CC2500Packet> take()
    {
        std::vector<CC2500Packet> out;
        if (pos > test_bus.size())
            pos = 0; /* the log was cleared */
        for (const CC2500Op &op : cc2500_ops(pos)) {
            if (op.kind == CC2500Op::STROBE) {
                if (op.reg == CC2500_SFTX || op.reg == CC2500_SRES)
                    fifo.clear();
                if (op.reg == CC2500_STX) {
                    out.push_back({fifo, regs[CC2500_0A_CHANNR], patable0,
                                   Bytes(regs + CC2500_23_FSCAL3, regs + CC2500_25_FSCAL1 + 1), regs[CC2500_0C_FSCTRL0],
                                   regs[CC2500_0F_FREQ0], regs[CC2500_09_ADDR], tx_position(), op.bus});
                    fifo.clear();
                }
            } else if (op.kind == CC2500Op::WRITE) {
                if (op.reg == CC2500_3F_TXFIFO) {
                    fifo.insert(fifo.end(), op.data.begin(), op.data.end());
                } else if (op.reg == CC2500_3E_PATABLE) {
                    patable0 = op.data[0];
                } else {
                    for (size_t k = 0; k < op.data.size() && op.reg + k < 0x30; k++)
                        regs[op.reg + k] = op.data[k];
                }
            }
        }
        pos = test_bus.size();
        return out;
    }
};

/* Every packet whose strobe lies at or after bus event `from`, replaying the
 * whole log so that settings written before `from` count. */
static inline std::vector<CC2500Packet> cc2500_packets(size_t from = 0)
{
    std::vector<CC2500Packet> out;
    for (const CC2500Packet &p : CC2500Decoder().take())
        if (p.bus >= from)
            out.push_back(p);
    return out;
}

/* ---- the chip ---- */

/* A packet on the air for the transmitter: the bytes after the sync word, the
 * RSSI and LQI the chip measures, and whether its CRC checked out. */
struct CC2500Reply {
    Bytes data;
    u8 rssi = 0;
    u8 lqi = 0;
    bool crc_ok = true;
};

struct FakeCC2500 {
    enum State { IDLE = 0, RX = 1, TX = 2, FSTXON = 3, CALIBRATE = 4, SETTLING = 5, RX_OVERFLOW = 6, TX_UNDERFLOW = 7 };
    u8 regs[0x30] = {};
    u8 patable[8] = {};
    State state = IDLE;
    std::deque<u8> tx_fifo, rx_fifo;
    bool rx_overflow = false;
    std::deque<CC2500Reply> replies; /* taken one per SRX */
    u8 last_rssi = 0, last_lqi = 0;
    std::vector<Bytes> sent;         /* every packet sent, as the chip sent it */
    std::vector<std::string> misuse; /* strobes given in a state that forbids them */
    int calibrations = 0;
    std::function<void(FakeCC2500 &, u8 strobe)> on_strobe;
    std::deque<u8> scripted[0x80];
    int reads[0x80] = {};

    FakeCC2500() { reset(); }
    void script(u8 reg, std::initializer_list<u8> values) { scripted[reg].insert(scripted[reg].end(), values); }
    void answer(Bytes data, u8 rssi = 0, u8 lqi = 0, bool crc_ok = true)
    {
        replies.push_back({data, rssi, lqi, crc_ok});
    }
    /* What SCAL leaves in FSCAL3-FSCAL1 for a channel: distinct per channel. */
    static Bytes cal_of(u8 channel)
    {
        return {(u8)(0xE0 | (channel & 0x0F)), (u8)(0x20 | (channel >> 4)), (u8)(channel ^ 0x5A)};
    }

    void reset()
    {
        memset(regs, 0, sizeof(regs));
        memset(patable, 0, sizeof(patable));
        regs[CC2500_0E_FREQ1] = CC2500_FREQ1_RESET;
        state = IDLE;
        tx_fifo.clear();
        rx_fifo.clear();
        rx_overflow = false;
    }
    u8 status(bool read) const
    {
        size_t n = read ? rx_fifo.size() : (size_t)CC2500_FIFO_SIZE - tx_fifo.size();
        return (u8)((int)state << 4 | (n > 15 ? 15 : n));
    }
    u8 marcstate() const
    {
        /* MARCSTATE values of the datasheet for the states this fake has */
        switch (state) {
        case RX: return 0x0D;
        case TX: return 0x13;
        case FSTXON: return 0x12;
        case RX_OVERFLOW: return 0x11;
        case TX_UNDERFLOW: return 0x16;
        default: return 0x01;
        }
    }

  private:
    bool header = true, reading = false, burst = false;
    u8 cur = 0;
    int pa_index = 0;

    State after(int mode) const
    {
        switch (mode & 3) {
        case 1: return FSTXON;
        case 2: return TX;
        case 3: return RX;
        default: return IDLE;
        }
    }
    void transmit()
    {
        bool variable = (regs[CC2500_08_PKTCTRL0] & 3) == 1;
        size_t len = variable ? (tx_fifo.empty() ? 1 : (size_t)tx_fifo.front() + 1) : regs[CC2500_06_PKTLEN];
        if (tx_fifo.size() < len) {
            sent.push_back(Bytes(tx_fifo.begin(), tx_fifo.end()));
            tx_fifo.clear();
            state = TX_UNDERFLOW;
            return;
        }
        sent.push_back(Bytes(tx_fifo.begin(), tx_fifo.begin() + (long)len));
        tx_fifo.erase(tx_fifo.begin(), tx_fifo.begin() + (long)len);
        state = after(regs[CC2500_17_MCSM1]);
    }
    void receive()
    {
        state = RX;
        if (replies.empty())
            return;
        CC2500Reply r = replies.front();
        replies.pop_front();
        int check = regs[CC2500_07_PKTCTRL1] & 3;
        bool variable = (regs[CC2500_08_PKTCTRL0] & 3) == 1;
        if (check && r.data.size() > (variable ? 1u : 0u)) {
            u8 a = r.data[variable ? 1 : 0];
            bool broadcast = (check >= 2 && a == 0x00) || (check == 3 && a == 0xFF);
            if (a != regs[CC2500_09_ADDR] && !broadcast)
                return; /* not for this receiver: dropped by the chip */
        }
        Bytes in = r.data;
        last_rssi = r.rssi;
        last_lqi = (u8)((r.lqi & 0x7F) | (r.crc_ok ? 0x80 : 0));
        if (regs[CC2500_07_PKTCTRL1] & 0x04) {
            in.push_back(last_rssi);
            in.push_back(last_lqi);
        }
        for (u8 b : in) {
            if (rx_fifo.size() >= CC2500_FIFO_SIZE)
                rx_overflow = true;
            else
                rx_fifo.push_back(b);
        }
        state = rx_overflow ? RX_OVERFLOW : after(regs[CC2500_17_MCSM1] >> 2);
    }
    void strobe(u8 s)
    {
        switch (s) {
        case CC2500_SRES: reset(); break;
        case CC2500_SCAL:
            if (state != IDLE)
                misuse.push_back("SCAL outside IDLE");
            {
                Bytes c = cal_of(regs[CC2500_0A_CHANNR]);
                memcpy(regs + CC2500_23_FSCAL3, c.data(), 3);
                calibrations++;
            }
            break;
        case CC2500_STX: transmit(); break;
        case CC2500_SRX: receive(); break;
        case CC2500_SIDLE:
        case CC2500_SPWD: state = IDLE; break;
        case CC2500_SFSTXON: state = FSTXON; break;
        case CC2500_SFTX:
            if (state != IDLE && state != TX_UNDERFLOW)
                misuse.push_back("SFTX outside IDLE");
            tx_fifo.clear();
            if (state == TX_UNDERFLOW)
                state = IDLE;
            break;
        case CC2500_SFRX:
            if (state != IDLE && state != RX_OVERFLOW)
                misuse.push_back("SFRX outside IDLE");
            rx_fifo.clear();
            rx_overflow = false;
            if (state == RX_OVERFLOW)
                state = IDLE;
            break;
        default: break;
        }
        if (on_strobe)
            on_strobe(*this, s);
    }
    u8 read_status(u8 reg)
    {
        switch (reg) {
        case CC2500_30_PARTNUM: return 0x80;
        case CC2500_31_VERSION: return 0x03;
        case CC2500_33_LQI: return last_lqi;
        case CC2500_34_RSSI: return last_rssi;
        case CC2500_35_MARCSTATE: return marcstate();
        case CC2500_3A_TXBYTES: return (u8)((state == TX_UNDERFLOW ? 0x80 : 0) | tx_fifo.size());
        case CC2500_3B_RXBYTES: return (u8)((rx_overflow ? 0x80 : 0) | rx_fifo.size());
        default: return 0;
        }
    }
    u8 read(u8 reg)
    {
        reads[reg]++;
        if (!scripted[reg].empty()) {
            u8 v = scripted[reg].front();
            scripted[reg].pop_front();
            return v;
        }
        if (reg >= 0x70)
            return read_status(reg);
        if (reg == CC2500_3F_RXFIFO) {
            if (rx_fifo.empty())
                return 0;
            u8 v = rx_fifo.front();
            rx_fifo.pop_front();
            return v;
        }
        if (reg == CC2500_3E_PATABLE)
            return patable[pa_index++ & 7];
        return reg < 0x30 ? regs[reg] : 0;
    }
    void write(u8 reg, u8 value)
    {
        if (reg == CC2500_3F_TXFIFO) {
            if (tx_fifo.size() < CC2500_FIFO_SIZE)
                tx_fifo.push_back(value);
        } else if (reg == CC2500_3E_PATABLE) {
            patable[pa_index++ & 7] = value;
        } else if (reg < 0x30) {
            regs[reg] = value;
        }
    }

  public:
    u8 xfer(u8 out, int index)
    {
        if (index == 0) {
            header = true;
            pa_index = 0; /* the PATABLE pointer returns to 0 with the chip select */
        }
        if (header) {
            if (cc2500_is_strobe(out)) {
                u8 st = status(out & 0x80);
                strobe(out & 0x3F);
                return st;
            }
            reading = out & 0x80;
            bool status_reg = cc2500_is_status(out);
            burst = (out & 0x40) && !status_reg;
            cur = status_reg ? (u8)(0x40 | (out & 0x3F)) : (u8)(out & 0x3F);
            header = false;
            return status(reading);
        }
        u8 in;
        if (reading) {
            in = read(cur);
        } else {
            in = status(false);
            write(cur, out);
        }
        if (!burst)
            header = true;
        else if (cur < 0x30)
            cur++; /* bursts on configuration registers step through them */
        return in;
    }
    void attach()
    {
        TEST_SetBusResponder(
            [this](u8 out, int module, int index) -> u8 { return module == CC2500 ? xfer(out, index) : 0; });
    }
};
