/* A scriptable CYRF6936 behind the test host's recording bus, and a decoder
 * that turns the bus log into register transactions. */
#pragma once
#include "protocol/spi/cyrf6936.h"
#include "testhost.h"
#include <gtest/gtest.h>
#include <vector>

struct CyrfXact {
    bool write;
    u8 reg;
    std::vector<u8> data; /* bytes written, or the answers read */
    bool operator==(const CyrfXact &o) const { return write == o.write && reg == o.reg && data == o.data; }
};

/* Register transactions of the CYRF6936 in the bus log from event `from` on.
 * A transfer outside a CYRF6936 chip select is a framing fault and fails. */
static inline std::vector<CyrfXact> cyrf_xacts(size_t from = 0)
{
    std::vector<CyrfXact> out;
    bool open = false;
    for (size_t i = from; i < test_bus.size(); i++) {
        const TestBusEvent &e = test_bus[i];
        if (e.kind == BUS_SELECT) {
            EXPECT_FALSE(open) << "select inside a transaction at event " << i;
            EXPECT_EQ(CYRF6936, e.module);
            open = true;
            out.push_back({false, 0, {}});
            out.back().reg = 0xFF; /* address byte pending */
        } else if (e.kind == BUS_DESELECT) {
            EXPECT_TRUE(open) << "deselect without select at event " << i;
            open = false;
        } else {
            EXPECT_TRUE(open) << "transfer outside a chip select at event " << i;
            if (!open)
                continue;
            CyrfXact &x = out.back();
            if (x.reg == 0xFF) {
                x.write = e.out & 0x80;
                x.reg = e.out & 0x7F;
            } else {
                if (!x.write) {
                    EXPECT_EQ(0, e.out) << "a read clocks out zeros";
                }
                x.data.push_back(x.write ? e.out : e.in);
            }
        }
    }
    EXPECT_FALSE(open) << "transaction left open";
    return out;
}

static inline CyrfXact W(u8 reg, std::vector<u8> data) { return {true, reg, data}; }
static inline CyrfXact R(u8 reg, std::vector<u8> data) { return {false, reg, data}; }

/* Writes to one register, in order. */
static inline std::vector<u8> cyrf_writes_to(const std::vector<CyrfXact> &xs, u8 reg)
{
    std::vector<u8> v;
    for (const CyrfXact &x : xs)
        if (x.write && x.reg == reg && x.data.size() == 1)
            v.push_back(x.data[0]);
    return v;
}

/* Every packet written to the transmit buffer, in order. */
static inline std::vector<std::vector<u8>> cyrf_packets(const std::vector<CyrfXact> &xs)
{
    std::vector<std::vector<u8>> v;
    for (const CyrfXact &x : xs)
        if (x.write && x.reg == CYRF_20_TX_BUFFER)
            v.push_back(x.data);
    return v;
}

/* A packet as it went on the air: its bytes, and the chip's settings when its
 * transmission started (from the writes before it in the log). */
struct CyrfSent {
    std::vector<u8> bytes;
    u8 channel = 0;
    u16 crc_seed = 0;
    std::vector<u8> sop;       /* the last SOP code written */
    std::vector<u8> data_code; /* the last 16 bytes written to the data code */
    u8 tx_cfg = 0;             /* CYRF_03_TX_CFG; its low three bits are the power */
};

/* Follows the chip's settings through register transactions and emits each
 * packet as it goes on the air. take() reads the bus log on from where it
 * stopped (from its start again after the log was cleared). */
struct CyrfDecoder {
    CyrfSent now;
    size_t pos = 0;
    void feed(const CyrfXact &x, std::vector<CyrfSent> &out)
    {
        if (!x.write || x.data.empty())
            return;
        switch (x.reg) {
        case CYRF_00_CHANNEL: now.channel = x.data.back(); break;
        case CYRF_15_CRC_SEED_LSB: now.crc_seed = (u16)((now.crc_seed & 0xFF00) | x.data.back()); break;
        case CYRF_16_CRC_SEED_MSB: now.crc_seed = (u16)((now.crc_seed & 0x00FF) | x.data.back() << 8); break;
        case CYRF_22_SOP_CODE: now.sop = x.data; break;
        case CYRF_23_DATA_CODE:
            now.data_code.insert(now.data_code.end(), x.data.begin(), x.data.end());
            if (now.data_code.size() > 16)
                now.data_code.erase(now.data_code.begin(), now.data_code.end() - 16);
            break;
        case CYRF_03_TX_CFG: now.tx_cfg = x.data.back(); break;
        case CYRF_20_TX_BUFFER:
            now.bytes = x.data;
            out.push_back(now);
            break;
        default: break;
        }
    }
    std::vector<CyrfSent> take()
    {
        if (pos > test_bus.size())
            pos = 0;
        std::vector<CyrfSent> out;
        for (const CyrfXact &x : cyrf_xacts(pos))
            feed(x, out);
        pos = test_bus.size();
        return out;
    }
};

/* The packets of a list of transactions, with the settings those set. */
static inline std::vector<CyrfSent> cyrf_sent(const std::vector<CyrfXact> &xs)
{
    CyrfDecoder d;
    std::vector<CyrfSent> out;
    for (const CyrfXact &x : xs)
        d.feed(x, out);
    return out;
}

/* The chip: remembers the registers written and answers reads from a script. */
struct FakeCyrf {
    u8 regs[0x40] = {};
    u8 mfg[6] = {};
    u8 rssi[80] = {};
    u8 framing = CYRF_FRAMING_RESET; /* CYRF_10_FRAMING_CFG as read */
    u8 tx_irq = 0;                   /* CYRF_04_TX_IRQ_STATUS */
    u8 tx_ctrl = 0;                  /* CYRF_02_TX_CTRL as read */
    u8 rx_ctrl = 0;                  /* CYRF_05_RX_CTRL as read */
    std::vector<u8> rx_irq;          /* successive CYRF_07_RX_IRQ_STATUS readings (last repeats) */
    size_t rx_irq_pos = 0;
    u8 rx_count = 0;
    u8 rx[16] = {};
    int reads[0x40] = {};
    int cur = -1;
    bool cur_write = false;
    /* Reads of CYRF_0F_XACT_CFG that still show a forced end (0x20) after it
     * was written; then the bit reads clear, as the chip clears it once the end
     * state is reached. */
    int frc_end_reads = 0;
    int frc_end_left = 0;
    /* Replies by receive window: each receive start (CYRF_05_RX_CTRL written
     * with 0x80) after queue_reply takes the next one; an empty reply, or none
     * left, is a window in which nothing arrives. */
    struct Reply {
        std::vector<u8> bytes;
        std::vector<u8> irq = {CYRF_RXC_IRQ, 0x00};
        int count = -1; /* byte count to report; -1: the reply's length */
    };
    std::vector<Reply> replies;
    bool windows_scripted = false;
    int windows = 0; /* receive starts seen */
    void queue_reply(const Reply &r)
    {
        replies.push_back(r);
        windows_scripted = true;
    }
    void receive_started()
    {
        windows++;
        if (!windows_scripted)
            return;
        rx_irq_pos = 0;
        if (replies.empty() || replies.front().bytes.empty()) {
            rx_irq = {0x00};
            rx_count = 0;
        } else {
            const Reply &r = replies.front();
            rx_irq = r.irq;
            rx_count = (u8)(r.count >= 0 ? r.count : (int)r.bytes.size());
            memset(rx, 0, sizeof(rx));
            memcpy(rx, r.bytes.data(), r.bytes.size() < 16 ? r.bytes.size() : 16);
        }
        if (!replies.empty())
            replies.erase(replies.begin());
    }

    u8 read(u8 reg, int i)
    {
        reads[reg]++;
        switch (reg) {
        case CYRF_25_MFG_ID: return i < 6 ? mfg[i] : 0;
        case CYRF_13_RSSI: return regs[CYRF_00_CHANNEL] < 80 ? rssi[regs[CYRF_00_CHANNEL]] : 0;
        case CYRF_10_FRAMING_CFG: return framing;
        case CYRF_04_TX_IRQ_STATUS: return tx_irq;
        case CYRF_02_TX_CTRL: return tx_ctrl;
        case CYRF_05_RX_CTRL: return rx_ctrl;
        case CYRF_07_RX_IRQ_STATUS: {
            if (rx_irq.empty())
                return 0;
            u8 v = rx_irq[rx_irq_pos < rx_irq.size() ? rx_irq_pos : rx_irq.size() - 1];
            rx_irq_pos++;
            return v;
        }
        case CYRF_09_RX_COUNT: return rx_count;
        case CYRF_21_RX_BUFFER: return i < 16 ? rx[i] : 0;
        case CYRF_0F_XACT_CFG:
            if (frc_end_left > 0) {
                frc_end_left--;
                return regs[reg];
            }
            return regs[reg] & (u8)~CYRF_FRC_END;
        default: return regs[reg];
        }
    }
    u8 xfer(u8 out, int index)
    {
        if (index == 0) {
            cur = out & 0x7F;
            cur_write = out & 0x80;
            return 0;
        }
        if (cur_write) {
            if (cur < 0x40)
                regs[cur] = out;
            if (cur == CYRF_0F_XACT_CFG && (out & CYRF_FRC_END))
                frc_end_left = frc_end_reads;
            if (cur == CYRF_05_RX_CTRL && (out & CYRF_RX_GO))
                receive_started();
            return 0;
        }
        return cur < 0x40 ? read((u8)cur, index - 1) : 0;
    }
    void attach()
    {
        TEST_SetBusResponder(
            [this](u8 out, int module, int index) -> u8 { return module == CYRF6936 ? xfer(out, index) : 0; });
    }
};
