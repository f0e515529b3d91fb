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
