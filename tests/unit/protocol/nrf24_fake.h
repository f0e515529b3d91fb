/* A scriptable nRF24L01 (or its clone, the BK2421) behind the test host's
 * recording bus, and a decoder that turns the bus log into SPI transactions.
 *
 * The chip keeps both register banks, the three-entry transmit and receive
 * FIFOs and the STATUS flags (RX_DR, TX_DS, MAX_RT, cleared by writing 1s).
 * The chip-enable line is not on the bus, so it counts as high: a payload
 * leaves as soon as the chip is powered up in transmit mode (at once, or when
 * CONFIG next says so), and each one is kept in `sent` with the radio channel,
 * address, power and bit rate it went out with.
 *
 * Scripting:
 *   bk2421        answer ACTIVATE 0x53 with a bank switch (STATUS bit 7)
 *   hold_tx       nothing leaves while set ("the packet has not left yet")
 *   acks          outcome of each auto-acknowledged packet, oldest first (an
 *                 acknowledge may carry a payload, which lands in the receive
 *                 FIFO, and retransmits before it); when empty every packet
 *                 is acknowledged (ack_default). OBSERVE_TX counts as the chip
 *                 does: lost packets in the high nibble, the retransmits of
 *                 the last packet in the low one
 *   replies       receiver packets: one is delivered each time the chip enters
 *                 powered receive mode
 *   receive()     puts a packet into the receive FIFO at once
 * A test attaches it with attach() after TEST_Reset. */
#pragma once
#include "protocol/spi/nrf24l01.h"
#include "testhost.h"
#include <deque>
#include <gtest/gtest.h>
#include <vector>

typedef std::vector<u8> NrfBytes;

/* One transaction: the command byte and the bytes after it (written, or the
 * answers of a read); `status` is what the chip clocked back with the command
 * and takes no part in comparisons. */
struct NrfXact {
    u8 cmd;
    NrfBytes data;
    u8 status = 0;
    bool operator==(const NrfXact &o) const { return cmd == o.cmd && data == o.data; }
};

static inline bool nrf_is_read(u8 cmd)
{
    return cmd < NRF24L01_20_W_REGISTER || cmd == NRF24L01_61_RX_PAYLOAD || cmd == NRF24L01_60_R_RX_PL_WID;
}

/* The nRF24L01 transactions of the bus log from event `from` on. A transfer
 * outside a chip select, or to another module, is a framing fault and fails. */
static inline std::vector<NrfXact> nrf_xacts(size_t from = 0)
{
    std::vector<NrfXact> out;
    bool open = false, have_cmd = false;
    for (size_t i = from; i < test_bus.size(); i++) {
        const TestBusEvent &e = test_bus[i];
        if (e.kind == BUS_SELECT) {
            EXPECT_FALSE(open) << "select inside a transaction at event " << i;
            EXPECT_EQ(NRF24L01, e.module);
            open = true;
            have_cmd = false;
        } else if (e.kind == BUS_DESELECT) {
            EXPECT_TRUE(open) << "deselect without select at event " << i;
            EXPECT_TRUE(have_cmd) << "empty transaction at event " << i;
            open = false;
        } else {
            EXPECT_TRUE(open) << "transfer outside a chip select at event " << i;
            if (!open)
                continue;
            if (!have_cmd) {
                out.push_back({e.out, {}, e.in});
                have_cmd = true;
                continue;
            }
            NrfXact &x = out.back();
            if (nrf_is_read(x.cmd)) {
                EXPECT_EQ(0xFF, e.out) << "a read clocks out 0xFF";
                x.data.push_back(e.in);
            } else {
                x.data.push_back(e.out);
            }
        }
    }
    EXPECT_FALSE(open) << "transaction left open";
    return out;
}

static inline NrfXact NW(u8 reg, NrfBytes data) { return {(u8)(NRF24L01_20_W_REGISTER | reg), data}; }
static inline NrfXact NR(u8 reg, NrfBytes answer) { return {reg, answer}; }
static inline NrfXact NC(u8 cmd, NrfBytes data = {}) { return {cmd, data}; }

static inline std::vector<NrfXact> nrf_cat(std::initializer_list<std::vector<NrfXact>> parts)
{
    std::vector<NrfXact> v;
    for (auto &p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

/* Single-byte writes to one register, in order. */
static inline NrfBytes nrf_writes_to(const std::vector<NrfXact> &xs, u8 reg)
{
    NrfBytes v;
    for (const NrfXact &x : xs)
        if (x.cmd == (NRF24L01_20_W_REGISTER | reg) && x.data.size() == 1)
            v.push_back(x.data[0]);
    return v;
}

static inline std::ostream &operator<<(std::ostream &os, const NrfXact &x)
{
    char b[8];
    snprintf(b, sizeof(b), "%02X:", x.cmd);
    os << b;
    for (u8 d : x.data) {
        snprintf(b, sizeof(b), " %02X", d);
        os << b;
    }
    return os;
}

/* A payload as the chip put it on the air. */
struct NrfPacket {
    u8 channel;       /* RF_CH */
    NrfBytes address; /* TX_ADDR as written (first byte first), SETUP_AW + 2 bytes */
    u8 power;         /* RF_PWR, 0-3 */
    u8 bitrate;       /* NRF24L01_BR_* */
    NrfBytes payload;
    bool noack;
    u8 config; /* CONFIG when it left */
};

struct NrfAck {
    bool acked;
    NrfBytes payload;   /* acknowledge payload, if any */
    u8 retransmits = 0; /* of an acknowledged packet: ARC_CNT of OBSERVE_TX */
};

struct FakeNrf24 {
    bool bk2421 = false;
    bool hold_tx = false;
    bool ack_default = true;
    u8 carrier = 0; /* NRF24L01_09_CD as read */
    std::deque<NrfAck> acks;
    std::deque<NrfBytes> replies;

    u8 regs[0x20][5] = {};
    u8 bank1[0x20][11] = {};
    std::vector<std::pair<u8, NrfBytes>> bank1_writes;
    int bank = 0;
    bool features = false; /* ACTIVATE 0x73 toggles the feature commands */
    u8 flags = 0;          /* RX_DR, TX_DS and MAX_RT of STATUS */
    struct RxEntry {
        u8 pipe;
        NrfBytes data;
    };
    std::deque<NrfBytes> tx_fifo;
    std::deque<bool> tx_noack;
    std::deque<RxEntry> rx_fifo;
    std::vector<NrfPacket> sent;
    int reads[0x20] = {};
    int transactions = 0;

    static const u8 IRQ = 0x70;
    static const size_t FIFO_DEPTH = 3;

    u8 config() const { return regs[NRF24L01_00_CONFIG][0]; }
    bool powered() const { return config() & (1 << NRF24L01_00_PWR_UP); }
    bool receiving() const { return powered() && (config() & (1 << NRF24L01_00_PRIM_RX)); }
    bool transmitting() const { return powered() && !(config() & (1 << NRF24L01_00_PRIM_RX)); }

    u8 status() const
    {
        u8 s = flags;
        if (bk2421 && bank == 1)
            s |= 1 << NRF24L01_07_RBANK;
        s |= (rx_fifo.empty() ? 7 : rx_fifo.front().pipe) << 1;
        if (tx_fifo.size() >= FIFO_DEPTH)
            s |= 0x01;
        return s;
    }
    u8 fifo_status() const
    {
        u8 s = 0;
        if (rx_fifo.empty())
            s |= 1 << NRF24L01_17_RX_EMPTY;
        if (rx_fifo.size() >= FIFO_DEPTH)
            s |= 1 << NRF24L01_17_RX_FULL;
        if (tx_fifo.empty())
            s |= 1 << NRF24L01_17_TX_EMPTY;
        if (tx_fifo.size() >= FIFO_DEPTH)
            s |= 1 << NRF24L01_17_TX_FULL;
        return s;
    }

    /* Puts a packet into the receive FIFO (RX_DR), as if it had just come in. */
    void receive(const NrfBytes &data, u8 pipe = 0)
    {
        if (rx_fifo.size() >= FIFO_DEPTH)
            return; /* a full FIFO drops what comes in */
        rx_fifo.push_back({pipe, data});
        flags |= 1 << NRF24L01_07_RX_DR;
    }

    /* ---- bus side ---- */
    u8 cmd = 0;
    NrfBytes buf;
    NrfBytes reading;
    bool was_receiving = false;

    u8 read_byte(int i)
    {
        if (cmd == NRF24L01_61_RX_PAYLOAD)
            return i < (int)reading.size() ? reading[i] : 0;
        if (cmd == NRF24L01_60_R_RX_PL_WID)
            return rx_fifo.empty() ? 0 : (u8)rx_fifo.front().data.size();
        u8 reg = cmd & 0x1F;
        if (i == 0)
            reads[reg]++;
        if (reg == NRF24L01_07_STATUS)
            return status();
        if (bank == 1)
            return i < 11 ? bank1[reg][i] : 0;
        switch (reg) {
        case NRF24L01_17_FIFO_STATUS: return fifo_status();
        case NRF24L01_09_CD: return carrier;
        default: return i < 5 ? regs[reg][i] : 0;
        }
    }
    u8 xfer(u8 out, int index)
    {
        if (index == 0) {
            cmd = out;
            buf.clear();
            reading = rx_fifo.empty() ? NrfBytes() : rx_fifo.front().data;
            return status();
        }
        if (nrf_is_read(cmd))
            return read_byte(index - 1);
        buf.push_back(out);
        return 0;
    }
    void write_register(u8 reg)
    {
        if (bank == 1) {
            for (size_t i = 0; i < buf.size() && i < 11; i++)
                bank1[reg][i] = buf[i];
            bank1_writes.push_back({reg, buf});
            return;
        }
        if (reg == NRF24L01_07_STATUS) {
            if (!buf.empty())
                flags &= (u8) ~(buf[0] & IRQ);
            return;
        }
        for (size_t i = 0; i < buf.size() && i < 5; i++)
            regs[reg][i] = buf[i];
    }
    void push_tx(bool noack)
    {
        if (tx_fifo.size() >= FIFO_DEPTH)
            return; /* the chip ignores a write to a full FIFO */
        tx_fifo.push_back(buf);
        tx_noack.push_back(noack);
    }
    void finish()
    {
        transactions++;
        if (cmd < NRF24L01_20_W_REGISTER) {
            /* register read: nothing changes */
        } else if (cmd < 0x40) {
            write_register(cmd & 0x1F);
        } else if (cmd == NRF24L01_61_RX_PAYLOAD) {
            if (!rx_fifo.empty())
                rx_fifo.pop_front();
        } else if (cmd == NRF24L01_A0_TX_PAYLOAD || cmd == NRF24L01_B0_TX_PYLD_NOACK) {
            push_tx(cmd == NRF24L01_B0_TX_PYLD_NOACK);
        } else if (cmd == NRF24L01_E1_FLUSH_TX) {
            tx_fifo.clear();
            tx_noack.clear();
        } else if (cmd == NRF24L01_E2_FLUSH_RX) {
            rx_fifo.clear();
        } else if (cmd == NRF24L01_50_ACTIVATE && buf.size() == 1) {
            if (buf[0] == NRF24L01_ACTIVATE_FEATURES)
                features = !features;
            else if (buf[0] == NRF24L01_ACTIVATE_BANK && bk2421)
                bank ^= 1;
        }
        run();
    }
    u8 address_width() const
    {
        u8 aw = regs[NRF24L01_03_SETUP_AW][0] & 0x03;
        return aw ? aw + 2 : 5; /* 0 is not a valid width; take the widest */
    }
    u8 bitrate() const
    {
        u8 rf = regs[NRF24L01_06_RF_SETUP][0];
        return (rf & 0x20) ? NRF24L01_BR_250K : (rf & 0x08) ? NRF24L01_BR_2M : NRF24L01_BR_1M;
    }
    void run()
    {
        while (transmitting() && !tx_fifo.empty() && !hold_tx && !(flags & (1 << NRF24L01_07_MAX_RT))) {
            NrfPacket p;
            p.channel = regs[NRF24L01_05_RF_CH][0];
            p.address.assign(regs[NRF24L01_10_TX_ADDR], regs[NRF24L01_10_TX_ADDR] + address_width());
            p.power = (regs[NRF24L01_06_RF_SETUP][0] >> 1) & 0x03;
            p.bitrate = bitrate();
            p.payload = tx_fifo.front();
            p.noack = tx_noack.front();
            p.config = config();
            sent.push_back(p);
            bool auto_ack = (regs[NRF24L01_01_EN_AA][0] & (1 << NRF24L01_01_ENAA_P0)) && !p.noack;
            NrfAck outcome = {true, {}};
            if (auto_ack) {
                outcome = {ack_default, {}};
                if (!acks.empty()) {
                    outcome = acks.front();
                    acks.pop_front();
                }
            }
            if (!outcome.acked) {
                /* lost after the retransmits: the payload stays, the chip halts */
                flags |= 1 << NRF24L01_07_MAX_RT;
                u8 &observe = regs[NRF24L01_08_OBSERVE_TX][0];
                u8 lost = (u8)((observe >> 4) < 15 ? (observe >> 4) + 1 : 15);
                observe = (u8)(lost << 4 | (regs[NRF24L01_04_SETUP_RETR][0] & 0x0F));
                break;
            }
            flags |= 1 << NRF24L01_07_TX_DS;
            u8 &observe = regs[NRF24L01_08_OBSERVE_TX][0];
            observe = (u8)((observe & 0xF0) | (auto_ack ? (outcome.retransmits & 0x0F) : 0));
            tx_fifo.pop_front();
            tx_noack.pop_front();
            if (!outcome.payload.empty())
                receive(outcome.payload, 0);
        }
        bool now = receiving();
        if (now && !was_receiving && !replies.empty()) {
            receive(replies.front(), 0);
            replies.pop_front();
        }
        was_receiving = now;
    }
    void attach()
    {
        TEST_SetBusResponder(
            [this](u8 out, int module, int index) -> u8 { return module == NRF24L01 ? xfer(out, index) : 0; });
        TEST_SetBusSelectHook([this](int module, int selected) {
            if (module == NRF24L01 && !selected)
                finish();
        });
    }
};
