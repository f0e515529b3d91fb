/* The HM830 protocol against the fake nRF24L01 with scripted acknowledges:
 * the bind walk over its channels on the own and then the bind address, the
 * link on the channel that answered, the move to channel 8 after a missed
 * acknowledge, packets worked out by hand and read back, and long runs
 * without a chip. */
#include "nrf24_ids.h"
#include "nrf24_protocol_test.h"
#include <algorithm>
#include <random>

static const NrfBytes BIND_ADDR = {0x3A, 0xA3, 0x5C, 0xC5, 0x96};
// The order in which the bind tries the channels, starting over after the seventh.
static const u8 BIND_CHANNELS[7] = {8, 53, 18, 63, 28, 73, 38};

// Exclusive-or of the first six bytes, started with 0xA5. It serves the bind packet, whose six
// bytes are the id, as well as data: 50 followed by five zeros gives 0xA5 ^ 0x32 = 0x97.
static u8 check_of(const NrfBytes &p)
{
    u8 c = 0xA5;
    for (int i = 0; i < 6; i++)
        c ^= p[i];
    return c;
}

struct HmPacket {
    int throttle, aileron, trim; /* signed */
    bool elevator_on, gear_on, check_ok;
};

// Reads a data packet without the protocol's own code. Aileron and trim are a magnitude with a
// sign bit, 0x20, not two's complement: 0xE7 is gear, elevator, sign and 7, so aileron -7.
// check_ok also demands seven bytes and zeros in the unused bits and bytes, so a stray bit fails
// it even when the check byte fits.
static HmPacket decode(const NrfBytes &p)
{
    HmPacket d = {};
    d.throttle = p[0];
    d.aileron = (p[1] & 0x07) * ((p[1] & 0x20) ? -1 : 1);
    d.elevator_on = p[1] & 0x40;
    d.gear_on = p[1] & 0x80;
    d.trim = (p[2] & 0x1F) * ((p[2] & 0x20) ? -1 : 1);
    d.check_ok = p.size() == 7 && p[6] == check_of(p) && (p[1] & 0x18) == 0 && (p[2] & 0xC0) == 0 && p[3] == 0 &&
                 p[4] == 0 && p[5] == 0;
    return d;
}

class Hm830 : public NrfProtocolTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_HM830, HM830_Cmds, 5); }
    /* Through a bind that the receiver answers at once. */
    void bound()
    {
        Init(0, 0);
        step();
        step();
        ASSERT_EQ(0u, PROTOCOL_Binding());
    }
};

TEST_F(Hm830, BindWalksItsChannelsOnBothAddressesUntilAnswered)
{
    // Nine packets go unanswered and the tenth is acknowledged. Nine is enough to cover all seven
    // channels on the own address and get into the second round, which uses the bind address.
    chip.acks.assign(9, {false, {}});
    chip.acks.push_back({true, {}});
    Init(2024, 0);
    const NrfBytes id = ids_bytes(2024, 6);
    const NrfBytes addr(id.begin(), id.begin() + 5);
    EXPECT_EQ(addr, NrfBytes(chip.regs[NRF24L01_10_TX_ADDR], chip.regs[NRF24L01_10_TX_ADDR] + 5));
    EXPECT_EQ(0x15, chip.regs[NRF24L01_04_SETUP_RETR][0]);
    EXPECT_EQ(0x01, chip.regs[NRF24L01_01_EN_AA][0]);
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    EXPECT_EQ(1500u, msec_cbtime[2]);
    // The bind packet is the six id bytes and their check byte; its content stays the same on both
    // addresses.
    NrfBytes bind_pkt = id;
    bind_pkt.push_back(check_of(id));
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(20000, step());
    ASSERT_EQ(10u, chip.sent.size());
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(BIND_CHANNELS[i % 7], chip.sent[i].channel) << i;
        EXPECT_EQ(i < 7 ? addr : BIND_ADDR, chip.sent[i].address) << i;
        EXPECT_EQ(bind_pkt, chip.sent[i].payload);
    }
    // The acknowledge is acted on one call late: after the tenth packet the bind still counts as
    // running, and the eleventh call ends it and sends data. The tenth has index 9, and 9 % 7 = 2
    // is channel 18.
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    /* the tenth (channel 18, bind address) was acknowledged */
    EXPECT_EQ(20000, step());
    EXPECT_EQ(0u, PROTOCOL_Binding());
    EXPECT_EQ(18, chip.sent.back().channel);
    EXPECT_EQ(addr, chip.sent.back().address);
    EXPECT_TRUE(decode(chip.sent.back().payload).check_ok);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(20000, step());
    EXPECT_EQ(18, chip.sent.back().channel) << "the link stays there";
}

TEST_F(Hm830, MissedAcknowledgeMovesToChannel8)
{
    bound();
    EXPECT_EQ(8, chip.sent.back().channel) << "answered at the first bind channel";
    chip.sent.clear();
    // One entry per packet sent. The second is the miss, which the protocol finds out only in the
    // call after it.
    chip.acks = {{true, {}}, {false, {}}, {true, {}}};
    EXPECT_EQ(20000, step()); /* acknowledged */
    EXPECT_EQ(20000, step()); /* this one is missed */
    size_t n = chip.sent.size();
    EXPECT_EQ(14000, step()) << "the miss is seen: the next packet after 14000 us";
    // The call that sees the miss sends nothing; it only puts off the next packet by 14000 us.
    EXPECT_EQ(n, chip.sent.size());
    EXPECT_EQ(20000, step());
    EXPECT_EQ(8, chip.sent.back().channel);
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "no new bind";

    /* a link on another channel moves to 8 */
    chip.acks.assign(3, {false, {}});
    chip.acks.push_back({true, {}});
    Init(0, 0);
    for (int i = 0; i < 5; i++)
        step();
    EXPECT_EQ(63, chip.sent.back().channel);
    // Three steps follow: a packet on 63 that is missed, the call that notices it, and the packet
    // on 8.
    chip.acks = {{false, {}}};
    step();
    EXPECT_EQ(14000, step());
    step();
    EXPECT_EQ(8, chip.sent.back().channel);
}

TEST_F(Hm830, PacketsByHandAndRoundTrip)
{
    bound();
    struct {
        s32 ch[5];
        NrfBytes want3; /* bytes 0-2 */
    } cases[] = {
        {{0, 0, 0, 0, 0}, {50, 0x00, 0x00}},
        /* full throttle; aileron -10000 / 1250 = -8 held to 7, sign; elevator
         * and gear on; trim +10000 -> 31 */
        {{10000, -10000, 1, 10000, 1}, {100, 0xE7, 0x1F}},
        /* throttle below full throw held to 0; aileron 2500 -> 2; trim -5000 -> -15 */
        {{-15000, 2500, 0, -5000, -1}, {0, 0x02, 0x2F}},
    };
    // The channels are throttle, aileron, elevator, trim and gear in that order. In the second
    // case byte 1 is 0x80 + 0x40 + 0x20 + 7 = 0xE7; in the third the trim is -15.5 cut to -15,
    // sent as 0x20 + 15 = 0x2F.
    for (auto &c : cases) {
        for (int i = 0; i < 5; i++)
            Channels[i] = c.ch[i];
        step();
        const NrfBytes &p = chip.sent.back().payload;
        EXPECT_EQ(c.want3, NrfBytes(p.begin(), p.begin() + 3));
        EXPECT_TRUE(decode(p).check_ok);
    }
    std::mt19937 rng(24);
    for (int run = 0; run < 300; run++) {
        s32 c[5];
        for (s32 &x : c)
            x = (s32)(rng() % 30001) - 15000;
        for (int i = 0; i < 5; i++)
            Channels[i] = c[i];
        step();
        HmPacket d = decode(chip.sent.back().payload);
        ASSERT_TRUE(d.check_ok) << run;
        EXPECT_EQ(std::max(0, std::min(100, 50 + c[0] * 50 / 10000)), d.throttle);
        // Division cuts toward zero, so anything between -1250 and 1250 is 0. From 8750 the value
        // is 7, and the limit holds it there up to 15000.
        EXPECT_EQ(std::max(-7, std::min(7, c[1] / 1250)), d.aileron);
        EXPECT_EQ(std::max(-31, std::min(31, c[3] * 31 / 10000)), d.trim);
        EXPECT_EQ(c[2] > 0, d.elevator_on);
        EXPECT_EQ(c[4] > 0, d.gear_on);
    }
}

TEST_F(Hm830, AnswersAndLongRunOnABusWithoutAChip)
{
    EXPECT_EQ(1u, HM830_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(5u, HM830_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(5u, HM830_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    // 0 means that this protocol has no options.
    EXPECT_EQ(0u, HM830_Cmds(PROTOCMD_GETOPTIONS));
    for (int zeros = 0; zeros < 2; zeros++) {
        bus_without_chip(zeros);
        Init(0, 0);
        long packets = 0;
        for (int k = 0; k < 20000; k++) {
            u16 d = step();
            ASSERT_TRUE(d == 20000 || d == 14000) << k;
            packets += payload_writes();
        }
        EXPECT_EQ(20000, packets) << "zeros: a bind packet every call, never answered";
        // With zeros set the bind never gets an answer and stays open; on the other kind of bus it
        // comes to an end. Either way packets must keep going out.
        EXPECT_EQ(zeros ? 0xFFFFFFFFu : 0u, PROTOCOL_Binding());
    }
}
