/* The base of a test of one protocol on a fake radio chip: a clean model and
 * transmitter with the chip's module fitted, the fake chip on the bus, the
 * clock at 1000 ms, every channel at 0, and helpers that run the protocol's
 * timer callback and collect what it sent, as the chip's decoder finds it on
 * the bus. Chip is the fake (with attach()), Decoder turns the bus log into
 * packets as it grows (take()). */
#pragma once
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "proto_reset.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testhost.h"
#include "testradio.h"
#include "tx.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

template <class Chip, class Decoder, int Module> class ChipProto : public ::testing::Test
{
  protected:
    using Packet = typename decltype(Decoder().take())::value_type;
    Chip chip;
    Decoder sent; /* what the protocol sent so far */
    ProtoCmdFunc cmds = nullptr;
    bool advance_clock = true; /* step() moves the clock on by each delay */
    /* The protocol under test: its id in the model and its command function. */
    void use(int protocol, ProtoCmdFunc f)
    {
        Model.protocol = (u8)protocol;
        cmds = f;
    }
    void init(int bind = 0) { cmds(bind ? PROTOCMD_BIND : PROTOCMD_INIT); }
    void SetUp() override
    {
        /* the pins of the bundled hardware file: B12, A13, A14, A15 */
        PROTO_TestReset(Module, Module == 0 ? 0xBBBBBBBBu : 0xAAAAAAAAu, (u16)(1 << (12 + Module)));
        Model.num_channels = 8;
        Model.tx_power = TXPOWER_30mW;
        chip.attach();
        proto_state = 0;
    }
    void TearDown() override
    {
        CLOCK_StopTimer();
        proto_state = 0;
    }
    /* One callback; with advance_clock the clock moves on by its delay, a
     * millisecond per unit as on the desktop. */
    u16 step()
    {
        if (!timer_callback) {
            ADD_FAILURE() << "the protocol timer is not armed";
            return 1;
        }
        u16 d = timer_callback();
        if (advance_clock)
            TEST_AdvanceMs(d);
        return d;
    }
    /* Calls the callback until `n` packets went out (at most `limit` calls);
     * the delays returned on the way go to `delays`. */
    std::vector<Packet> packets(size_t n, std::vector<u16> *delays = nullptr, int limit = 100000)
    {
        std::vector<Packet> out = sent.take();
        EXPECT_TRUE(out.empty()) << "packets sent outside the callback";
        for (int i = 0; i < limit && out.size() < n; i++) {
            u16 d = step();
            EXPECT_GT(d, 0) << "a zero delay would stall the protocol";
            if (delays)
                delays->push_back(d);
            auto p = sent.take();
            out.insert(out.end(), p.begin(), p.end());
        }
        EXPECT_EQ(n, out.size()) << "packets sent";
        return out;
    }
    Packet packet() { return packets(1)[0]; }
    /* Runs callbacks until their delays add up to at least `units`. */
    void run(unsigned units)
    {
        unsigned sum = 0;
        while (sum < units)
            sum += step();
    }
    /* `calls` callbacks on a bus without a chip (every read 0, as on the
     * desktop), the log cleared as it goes so that it stays small; returns
     * the sum of the delays, or 0 after a zero delay (which would stall the
     * protocol) or one above `max_delay`. */
    unsigned run_without_chip(int calls, unsigned max_delay = 0xFFFF)
    {
        TEST_SetBusResponder([](u8, int, int) -> u8 { return 0; });
        unsigned units = 0;
        for (int i = 0; i < calls; i++) {
            if (i % 1000 == 0)
                test_bus.clear();
            u16 d = step();
            if (d == 0 || d > max_delay) {
                ADD_FAILURE() << "call " << i << " returned " << d;
                return 0;
            }
            units += d;
        }
        test_bus.clear();
        return units;
    }
    /* Forgets what was sent so far: the bus log and the decoder start again. */
    void forget()
    {
        test_bus.clear();
        sent = Decoder();
    }
    /* Sets channels 1 ... n to values spread over full throw, the same
     * sequence for the same `seed`, and returns them. */
    static std::vector<s32> random_channels(u32 &seed, int n)
    {
        std::vector<s32> v;
        for (int i = 0; i < n; i++) {
            seed = seed * 1664525u + 1013904223u;
            v.push_back((s32)((seed >> 8) % 20001) - 10000);
            Channels[i] = v.back();
        }
        return v;
    }
    /* An option table as its strings, "|" between two options. */
    static std::vector<std::string> option_strings(uintptr_t table)
    {
        const char *const *opts = (const char *const *)table;
        std::vector<std::string> out;
        for (int i = 0; opts && (opts[i] || opts[i + 1]); i++)
            out.push_back(opts[i] ? opts[i] : "|");
        return out;
    }
    bool marked(int id) { return Telemetry.updated[id / 32] & (1u << (id % 32)); }
};

typedef std::vector<u8> Bytes;

/* Bytes `from` ... `from + n - 1` of a packet. */
static inline Bytes slice(const Bytes &b, size_t from, size_t n)
{
    return Bytes(b.begin() + (long)from, b.begin() + (long)(from + n));
}
