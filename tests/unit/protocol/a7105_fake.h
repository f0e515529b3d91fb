/* A scriptable A7105 behind the test host's recording bus, and a decoder that
 * turns the bus log back into strobes, register transactions and packets with
 * the radio channel, power, id and antenna switch they left with.
 *
 * The chip (FakeA7105, attach() it to the bus) remembers every register
 * written, the id and the transmit FIFO, and answers reads:
 *   - A7105_02_CALC: a calibration started by a write reads busy for
 *     `cal_busy_reads` reads, then 0; with `cal_hangs` it never finishes, nor
 *     do the calibrations numbered in `cal_hung` (1 = the first started);
 *     the first `if_failures` IF calibrations and `vco_failures` VCO
 *     calibrations (after `vco_passes` good ones) set the failure flag in
 *     A7105_22_IF_CALIB_I / A7105_25_VCO_SBCAL_I;
 *   - A7105_10_PLL_II: `pll_ii` (the reset value unless a test changes it);
 *   - A7105_00_MODE: bit 0 (a transmission or reception under way) reads 1
 *     for `tx_busy_reads` reads after a TX strobe; after an RX strobe it reads
 *     0 when a queued reply was received, else 1; the received reply's
 *     `flags` are ORed in until the next RX strobe;
 *   - A7105_05_FIFO_DATA: the bytes of the reply received in the last receive
 *     window (none when no reply came), from the read pointer on
 *     (A7105_RST_RDPTR rewinds it); a test may also set `rx` itself;
 *   - any register: values queued with script(reg, {...}) come first;
 *   - on_strobe is called after every strobe, so a test can play a receiver
 *     that answers what was just sent. */
#pragma once
#include "protocol/spi/a7105.h"
#include "testhost.h"
#include <algorithm>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

typedef std::vector<u8> Bytes;

struct A7105Op {
    enum Kind { STROBE, WRITE, READ } kind;
    u8 reg;     /* register, or the strobe byte */
    Bytes data; /* bytes written, or the answers read */
    size_t bus; /* index of the transaction's first event in test_bus */
    bool operator==(const A7105Op &o) const { return kind == o.kind && reg == o.reg && data == o.data; }
};

static inline A7105Op AS(u8 strobe) { return {A7105Op::STROBE, strobe, {}, 0}; }
static inline A7105Op AW(u8 reg, Bytes data) { return {A7105Op::WRITE, reg, data, 0}; }
static inline A7105Op AR(u8 reg, Bytes data) { return {A7105Op::READ, reg, data, 0}; }

static inline void PrintTo(const A7105Op &op, std::ostream *os)
{
    static const char *kinds[] = {"S", "W", "R"};
    *os << kinds[op.kind] << "(0x" << std::hex << (int)op.reg;
    for (u8 b : op.data)
        *os << " " << (int)b;
    *os << ")" << std::dec;
}

/* The A7105 operations in the bus log from event `from` on. Each transaction
 * is framed by the A7105's chip select; a strobe byte may be followed by more
 * command bytes in the same transaction (the FIFO write starts with one).
 * Reads clock their answer in through the three-wire turn-round. */
static inline std::vector<A7105Op> a7105_ops(size_t from = 0)
{
    std::vector<A7105Op> out;
    bool open = false, command = false;
    size_t start = 0;
    for (size_t i = from; i < test_bus.size(); i++) {
        const TestBusEvent &e = test_bus[i];
        if (e.kind == BUS_SELECT) {
            EXPECT_FALSE(open) << "select inside a transaction at event " << i;
            EXPECT_EQ(A7105, e.module);
            open = command = true;
            start = i;
            continue;
        }
        if (e.kind == BUS_DESELECT) {
            EXPECT_TRUE(open) << "deselect without select at event " << i;
            open = false;
            continue;
        }
        EXPECT_TRUE(open) << "transfer outside a chip select at event " << i;
        if (!open)
            continue;
        if (command) {
            EXPECT_EQ(BUS_XFER, e.kind) << "a command byte is clocked out, event " << i;
            if (e.out & 0x80) {
                out.push_back({A7105Op::STROBE, e.out, {}, start});
            } else {
                out.push_back({(e.out & A7105_READ) ? A7105Op::READ : A7105Op::WRITE, (u8)(e.out & 0x3F), {}, start});
                command = false;
            }
            continue;
        }
        A7105Op &op = out.back();
        if (op.kind == A7105Op::READ) {
            EXPECT_EQ(BUS_READ3WIRE, e.kind) << "a read turns the data line round, event " << i;
            op.data.push_back(e.in);
        } else {
            EXPECT_EQ(BUS_XFER, e.kind) << "event " << i;
            op.data.push_back(e.out);
        }
    }
    EXPECT_FALSE(open) << "transaction left open";
    return out;
}

/* Every value written to one register, in order. */
static inline Bytes a7105_writes_to(const std::vector<A7105Op> &ops, u8 reg)
{
    Bytes v;
    for (const A7105Op &op : ops)
        if (op.kind == A7105Op::WRITE && op.reg == reg && op.data.size() == 1)
            v.push_back(op.data[0]);
    return v;
}

static inline int a7105_count(const std::vector<A7105Op> &ops, const A7105Op &want)
{
    int n = 0;
    for (const A7105Op &op : ops)
        n += op.kind == want.kind && op.reg == want.reg && (want.data.empty() || op.data == want.data);
    return n;
}

/* A packet as it left: the FIFO bytes and the chip's settings at the TX strobe. */
struct A7105Packet {
    Bytes data;
    u8 channel;  /* A7105_0F_PLL_I */
    u8 power;    /* A7105_28_TX_TEST */
    u32 id;      /* the id (sync word) */
    bool tx_amp; /* the antenna switch in its transmit position */
    size_t bus;  /* bus event of the strobe's transaction */
};

/* The Model.tx_power level that writes `value` to A7105_28_TX_TEST (the
 * highest such level), or -1. */
static inline int a7105_power_level(u8 value)
{
    int level = -1;
    for (int p = 0; p < 8; p++)
        if (A7105_PowerValue(p) == value)
            level = p;
    return level;
}

/* Turns the bus log into packets as it grows: each take() decodes what was
 * logged since the last one, keeping the registers, id and FIFO written
 * before, so that each packet shows the settings it left with. */
struct A7105Decoder {
    u8 regs[0x40] = {};
    u32 id = 0;
    Bytes fifo;
    size_t pos = 0;

    std::vector<A7105Packet> take()
    {
        std::vector<A7105Packet> out;
        if (pos > test_bus.size())
            pos = 0; /* the log was cleared */
        for (const A7105Op &op : a7105_ops(pos)) {
            if (op.kind == A7105Op::STROBE) {
                if (op.reg == A7105_RST_WRPTR)
                    fifo.clear();
                if (op.reg == A7105_TX)
                    out.push_back({fifo, regs[A7105_0F_PLL_I], regs[A7105_28_TX_TEST], id,
                                   regs[A7105_0B_GPIO1_PIN1] == 0x33 && regs[A7105_0C_GPIO2_PIN_II] == 0x31, op.bus});
            } else if (op.kind == A7105Op::WRITE) {
                if (op.reg == A7105_05_FIFO_DATA)
                    fifo.insert(fifo.end(), op.data.begin(), op.data.end());
                else if (op.reg == A7105_06_ID_DATA && op.data.size() == 4)
                    id = (u32)op.data[0] << 24 | (u32)op.data[1] << 16 | (u32)op.data[2] << 8 | op.data[3];
                else if (!op.data.empty())
                    regs[op.reg] = op.data.back();
            }
        }
        pos = test_bus.size();
        return out;
    }
};

/* Every packet whose strobe lies at or after bus event `from`, replaying the
 * whole log so that settings written before `from` count. */
static inline std::vector<A7105Packet> a7105_packets(size_t from = 0)
{
    std::vector<A7105Packet> out;
    for (const A7105Packet &p : A7105Decoder().take())
        if (p.bus >= from)
            out.push_back(p);
    return out;
}

/* A receiver's answer: what lands in the receive FIFO, and the MODE flags
 * (such as A7105_MODE_CRC_ERROR) that come with it. */
struct A7105Reply {
    Bytes data;
    u8 flags = 0;
};

struct FakeA7105 {
    u8 regs[0x40] = {};
    u32 id = 0;
    Bytes tx_fifo;
    /* calibration */
    int cal_busy_reads = 0;
    bool cal_hangs = false;
    std::vector<int> cal_hung;
    int if_failures = 0, vco_failures = 0, vco_passes = 0;
    int calibrations = 0;
    u8 pll_ii = A7105_PLL_II_RESET;
    /* radio */
    int tx_busy_reads = 0;
    std::deque<A7105Reply> replies; /* taken one per RX strobe */
    Bytes rx;
    size_t rd = 0;
    std::function<void(FakeA7105 &, u8 strobe)> on_strobe;
    std::deque<u8> scripted[0x40];
    int reads[0x40] = {};

    void script(u8 reg, std::initializer_list<u8> values) { scripted[reg].insert(scripted[reg].end(), values); }
    /* The reply that the receiver will send in the next receive window. */
    void answer(Bytes data, u8 flags = 0) { replies.push_back({data, flags}); }

  private:
    bool if_flag = false, vco_flag = false;
    int calc_busy = 0;
    bool calc_stuck = false;
    u8 calc = 0;
    int trer_reads = 0; /* reads left that show a transmission under way */
    bool receiving = false, received = false;
    u8 rx_flags = 0;
    bool command = true, reading = false;
    int cur = 0, data_index = 0;

    void strobe(u8 s)
    {
        switch (s) {
        case A7105_RST_WRPTR: tx_fifo.clear(); break;
        case A7105_RST_RDPTR: rd = 0; break;
        case A7105_TX:
            trer_reads = tx_busy_reads;
            receiving = false;
            break;
        case A7105_RX:
            receiving = true;
            received = false;
            rx_flags = 0;
            rx.clear(); /* a window without a reply receives nothing */
            rd = 0;
            if (!replies.empty()) {
                rx = replies.front().data;
                rx_flags = replies.front().flags;
                replies.pop_front();
                rd = 0;
                received = true;
            }
            break;
        default: break;
        }
        if (on_strobe)
            on_strobe(*this, s);
    }
    void write(u8 reg, u8 value)
    {
        switch (reg) {
        case A7105_05_FIFO_DATA: tx_fifo.push_back(value); return;
        case A7105_06_ID_DATA:
            if (data_index < 4)
                id = (id & ~(0xFFu << (8 * (3 - data_index)))) | (u32)value << (8 * (3 - data_index));
            return;
        case A7105_02_CALC:
            regs[reg] = value;
            if (!value)
                return;
            calibrations++;
            calc = value;
            calc_busy = cal_busy_reads;
            calc_stuck = std::find(cal_hung.begin(), cal_hung.end(), calibrations) != cal_hung.end();
            if (value & A7105_CALC_IF) {
                if_flag = if_failures > 0;
                if_failures -= if_flag;
            }
            if (value & A7105_CALC_VCO) {
                if (vco_passes > 0) {
                    vco_passes--;
                    vco_flag = false;
                } else {
                    vco_flag = vco_failures > 0;
                    vco_failures -= vco_flag;
                }
            }
            return;
        default: regs[reg] = value; return;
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
        switch (reg) {
        case A7105_00_MODE: {
            u8 trer;
            if (receiving)
                trer = received ? 0 : A7105_MODE_TRER;
            else
                trer = trer_reads > 0 ? A7105_MODE_TRER : 0;
            if (trer_reads > 0)
                trer_reads--;
            return trer | rx_flags;
        }
        case A7105_02_CALC:
            if (cal_hangs || calc_stuck)
                return calc;
            if (calc_busy > 0) {
                calc_busy--;
                return calc;
            }
            return 0;
        case A7105_05_FIFO_DATA: return rd < rx.size() ? rx[rd++] : 0;
        case A7105_10_PLL_II: return pll_ii;
        case A7105_22_IF_CALIB_I: return (u8)(regs[reg] | (if_flag ? A7105_MASK_FBCF : 0));
        case A7105_25_VCO_SBCAL_I: return (u8)(regs[reg] | (vco_flag ? A7105_MASK_VBCF : 0));
        default: return regs[reg];
        }
    }

  public:
    u8 xfer(u8 out, int index)
    {
        if (index == 0)
            command = true;
        if (command) {
            if (out & 0x80) {
                strobe(out);
                return 0;
            }
            command = false;
            cur = out & 0x3F;
            reading = out & A7105_READ;
            data_index = 0;
            return 0;
        }
        u8 in = 0;
        if (reading)
            in = read((u8)cur);
        else
            write((u8)cur, out);
        data_index++;
        return in;
    }
    void attach()
    {
        TEST_SetBusResponder(
            [this](u8 out, int module, int index) -> u8 { return module == A7105 ? xfer(out, index) : 0; });
    }
};
