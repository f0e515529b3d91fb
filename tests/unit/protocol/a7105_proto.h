/* Test fixture of the protocols on the A7105: a clean model and transmitter
 * with the A7105 module fitted, the fake chip on the bus, and helpers that run
 * the protocol's timer callback and collect what it sent. */
#pragma once
#include "a7105_fake.h"
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testradio.h"
#include "tx.h"

class A7105Proto : public ::testing::Test
{
  protected:
    FakeA7105 chip;
    A7105Decoder sent; /* what the protocol sent so far */
    ProtoCmdFunc cmds = nullptr;
    /* The protocol under test: its id in the model and its command function. */
    void use(int protocol, ProtoCmdFunc f)
    {
        Model.protocol = (u8)protocol;
        cmds = f;
    }
    void init(int bind = 0) { cmds(bind ? PROTOCMD_BIND : PROTOCMD_INIT); }
    void SetUp() override
    {
        TEST_Reset();
        TEST_SetEmulatedTelemetry(0);
        TEST_SetMs(1000);
        memset(&Model, 0, sizeof(Model));
        memset(&Transmitter, 0, sizeof(Transmitter));
        memset(&Telemetry, 0, sizeof(Telemetry));
        Transmitter.module_enable[A7105].port = 0xAAAAAAAAu;
        Transmitter.module_enable[A7105].pin = 1 << 13;
        Model.num_channels = 8;
        Model.tx_power = TXPOWER_30mW;
        for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
            Channels[i] = 0;
        chip.attach();
        proto_state = 0;
    }
    void TearDown() override
    {
        CLOCK_StopTimer();
        proto_state = 0;
    }
    u16 step()
    {
        if (!timer_callback) {
            ADD_FAILURE() << "the protocol timer is not armed";
            return 1;
        }
        return timer_callback();
    }
    /* Calls the callback until `n` packets went out (at most `limit` calls);
     * the delays returned on the way go to `delays`. */
    std::vector<A7105Packet> packets(size_t n, std::vector<u16> *delays = nullptr, int limit = 100000)
    {
        std::vector<A7105Packet> out = sent.take();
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
    A7105Packet packet() { return packets(1)[0]; }
    bool marked(int id) { return Telemetry.updated[id / 32] & (1u << (id % 32)); }
};

/* Bytes `from` ... `from + n - 1` of a packet. */
static inline Bytes slice(const Bytes &b, size_t from, size_t n)
{
    return Bytes(b.begin() + (long)from, b.begin() + (long)(from + n));
}

static inline u16 le16(const Bytes &b, size_t at) { return (u16)(b[at] | b[at + 1] << 8); }
