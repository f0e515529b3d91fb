/* Skyartec against the fake CC2500: the set-up, the ids, the twelve-step
 * cycle, bind and data packets worked out by hand with the sync word,
 * address and channel they go out on, the 10000 bind cycles, an independent
 * decoder with a round trip, power changes and a long run without a chip. */
#include "cc2500_proto.h"
#include <cstdlib>

/* 123456 * 65537 XOR 0xB2C54A2F; without a fixed id, 0xB2C54A2F with the
 * fake chip's PARTNUM 0x80 and VERSION 0x03 fed to the generator (worked out
 * with a separate transcription of it). */
static const u32 ID1 = 0x5084A86Fu, ID0 = 0x8915BF05u;

/* An independent decoder of the 20-byte data packet. */
struct SkyPacket {
    // Id bits 16-23, the same value that is written to the chip's address register.
    u8 addr;
    u16 ch[7];
};

// Checks the fixed bytes and all three check bytes as it decodes, so a test that only compares
// channels also fails on a damaged packet.
static SkyPacket decode(const Bytes &p)
{
    SkyPacket d{};
    EXPECT_EQ(20u, p.size());
    // The check above does not end the function, so this return prevents reads past the end of a
    // short packet; the caller then sees zeroes.
    if (p.size() != 20)
        return d;
    EXPECT_EQ(19, p[0]);
    EXPECT_EQ(1, p[2]);
    d.addr = p[1];
    // The check bytes cover different spans: x17 all seven channels, x18 only the first six, and
    // sum adds only the high bytes of those six, dropping carries above 8 bits.
    u8 x17 = 0, x18 = 0, sum = 0;
    for (int i = 3; i <= 16; i++)
        x17 ^= p[i];
    for (int i = 3; i <= 14; i++)
        x18 ^= p[i];
    for (int i = 3; i <= 13; i += 2)
        sum = (u8)(sum + p[i]);
    EXPECT_EQ(x17, p[17]);
    EXPECT_EQ(x18, p[18]);
    EXPECT_EQ(sum, p[19]);
    for (int i = 0; i < 7; i++)
        d.ch[i] = (u16)(p[3 + 2 * i] << 8 | p[4 + 2 * i]);
    return d;
}

class Skyartec : public CC2500Proto
{
  protected:
    // Seven channels, so none is replaced by the centre value, and a fixed id, so that the ids do
    // not depend on the chip.
    void SetUp() override
    {
        CC2500Proto::SetUp();
        use(PROTOCOL_SKYARTEC, SKYARTEC_Cmds);
        Model.num_channels = 7;
        Model.fixed_id = 123456;
    }
    /* The next data packet, past idle steps and bind packets. */
    CC2500Packet data_packet()
    {
        for (int i = 0; i < 12; i++) {
            CC2500Packet p = packet();
            if (p.data.size() == 20)
                return p;
        }
        ADD_FAILURE() << "no data packet";
        return {};
    }
    /* The last value written to a register in the bus log since `from`. */
    static int last_write(size_t from, u8 reg)
    {
        Bytes w = cc2500_writes_to(cc2500_ops(from), reg);
        return w.empty() ? -1 : w.back();
    }
};

// The register writes are the same with and without a fixed id; only a fixed id of 0 adds the two
// chip reads, after the idle strobe, because the id is then made from them.
TEST_F(Skyartec, SetUpSequence)
{
    for (u32 fixed : {123456u, 0u}) {
        test_bus.clear();
        Model.fixed_id = fixed;
        init();
        std::vector<CC2500Op> want = {CW(0x03, 0x07),
                                      CW(0x06, 0x13),
                                      CW(0x07, 0x05),
                                      CW(0x08, 0x05),
                                      CW(0x0B, 0x09),
                                      CW(0x0C, 0x00),
                                      CW(0x0D, 0x5D),
                                      CW(0x0E, 0x93),
                                      CW(0x0F, 0xB1),
                                      CW(0x10, 0x2D),
                                      CW(0x11, 0x20),
                                      CW(0x12, 0x73),
                                      CW(0x13, 0x22),
                                      CW(0x14, 0xF8),
                                      CW(0x15, 0x50),
                                      CW(0x17, 0x00),
                                      CW(0x18, 0x18),
                                      CW(0x19, 0x1D),
                                      CW(0x1A, 0x1C),
                                      CW(0x1B, 0xC7),
                                      CW(0x1C, 0x00),
                                      CW(0x1D, 0xB2),
                                      CW(0x21, 0xB6),
                                      CW(0x22, 0x10),
                                      CW(0x23, 0xA9),
                                      CW(0x24, 0x0A),
                                      CW(0x25, 0x00),
                                      CW(0x26, 0x11),
                                      CW(0x29, 0x59),
                                      CW(0x2C, 0x88),
                                      CW(0x2D, 0x31),
                                      CW(0x2E, 0x0B),
                                      CW(CC2500_00_IOCFG2, 0x2F),
                                      CW(CC2500_02_IOCFG0, 0x6F),
                                      CW(CC2500_3E_PATABLE, CC2500_PowerValue(TXPOWER_30mW)),
                                      CS(CC2500_SIDLE)};
        if (!fixed) {
            want.push_back(CR(CC2500_30_PARTNUM, 0x80));
            want.push_back(CR(CC2500_31_VERSION, 0x03));
        }
        EXPECT_EQ(want, cc2500_ops()) << fixed;
        // The clock stands at 1000 here, so the first callback is due at 11000.
        EXPECT_EQ(1000u + 10000u, msec_cbtime[2]) << "the first call after 10000";
        EXPECT_EQ(0u, PROTOCOL_Binding()) << "no bind state";
        // Stops the timer before the next pass starts the protocol again.
        CLOCK_StopTimer();
    }
}

TEST_F(Skyartec, CommandAnswers)
{
    EXPECT_EQ(1u, SKYARTEC_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(7u, SKYARTEC_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(7u, SKYARTEC_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ(123456u, SKYARTEC_Cmds(PROTOCMD_CURRENT_ID));
    EXPECT_EQ(0u, SKYARTEC_Cmds(PROTOCMD_GETOPTIONS));
    EXPECT_EQ(PROTO_TELEM_UNSUPPORTED, (int)(intptr_t)SKYARTEC_Cmds(PROTOCMD_TELEMETRYSTATE));
    init();
    EXPECT_EQ(1u, SKYARTEC_Cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2));
    EXPECT_EQ(1u, SKYARTEC_Cmds(PROTOCMD_RESET));
    // Drops the traffic of the earlier start, so that the two logs compared below hold one start
    // each.
    test_bus.clear();
    init(1);
    auto bind_ops = cc2500_ops();
    test_bus.clear();
    init(0);
    EXPECT_EQ(bind_ops, cc2500_ops()) << "a bind is the same start";
}

/* Twelve 3000 steps: even steps send (step 0 the bind packet while binding),
 * odd ones idle the chip. */
TEST_F(Skyartec, CycleOfTwelveSteps)
{
    init();
    for (int cycle = 0; cycle < 3; cycle++)
        for (int step = 0; step < 12; step++) {
            size_t from = test_bus.size();
            // The loop variable hides the method of the same name, hence this->.
            EXPECT_EQ(3000, this->step()) << "step " << step;
            auto p = sent.take();
            auto ops = cc2500_ops(from);
            if (step % 2) {
                EXPECT_TRUE(p.empty()) << "step " << step;
                // Only the first operation is fixed, as an odd step may do more after idling the
                // chip; step 11 also applies a changed power.
                EXPECT_EQ(CS(CC2500_SIDLE), ops.front()) << "step " << step;
            } else {
                ASSERT_EQ(1u, p.size()) << "step " << step;
                EXPECT_EQ(step == 0 ? 12u : 20u, p[0].data.size()) << "step " << step;
            }
        }
}

// The id goes out high byte first in bytes 4 to 7, followed by two zeroes and the data address
// 0x84. The last byte, 0x96, is the XOR of bytes 3 to 10. Sync word, address and channel are all
// 125, so the packet can be received before the id is known.
TEST_F(Skyartec, BindPacketWorkedOutByHand)
{
    init();
    size_t from = test_bus.size();
    CC2500Packet p = packet();
    EXPECT_EQ(Bytes({11, 125, 1, 1, 0x50, 0x84, 0xA8, 0x6F, 0, 0, 0x84, 0x96}), p.data);
    for (u8 reg : {CC2500_04_SYNC1, CC2500_05_SYNC0, CC2500_09_ADDR, CC2500_0A_CHANNR})
        EXPECT_EQ(125, last_write(from, reg)) << "register " << (int)reg;
    EXPECT_EQ(125, p.channel);
    EXPECT_EQ(125, p.addr);
    EXPECT_TRUE(p.tx_amp);
}

// Check bytes by hand: the high bytes 5, 0, 2, 3, 1 and 5 add up to 0x10; the first six channels
// XOR to 0x00; the seventh, 0x02 and 0x80, makes that 0x82.
TEST_F(Skyartec, DataPacketWorkedOutByHand)
{
    const s32 values[7] = {10000, -10000, 0, 5000, -5000, 20000, 1};
    for (int i = 0; i < 7; i++)
        Channels[i] = values[i];
    init();
    packet(); /* the bind packet */
    // Taken after the bind packet, whose sync word was 125, so only a sync word written for the
    // data packet can satisfy the checks below.
    size_t from = test_bus.size();
    CC2500Packet p = data_packet();
    /* 1280, 0, 640, 960, 320, 1280 (held), 640 */
    EXPECT_EQ(Bytes({0x13, 0x84, 0x01, 0x05, 0x00, 0x00, 0x00, 0x02, 0x80, 0x03,
                     0xC0, 0x01, 0x40, 0x05, 0x00, 0x02, 0x80, 0x82, 0x00, 0x10}),
              p.data);
    /* id bits 0-7, 8-15, 16-23, 24-31 */
    EXPECT_EQ(0x6F, last_write(from, CC2500_04_SYNC1));
    EXPECT_EQ(0xA8, last_write(from, CC2500_05_SYNC0));
    EXPECT_EQ(0x84, p.addr);
    EXPECT_EQ(0x50, p.channel);
    EXPECT_EQ(p.data, chip.sent.back()) << "the chip sent all 20 bytes";
}

// A fixed id is multiplied by 65537 and XORed with 0xB2C54A2F. For 1 that gives 0xB2C44A2E, so the
// data goes to address 0xC4 on channel 0xB2.
TEST_F(Skyartec, IdsFromTheFixedIdOrTheChip)
{
    struct {
        u32 fixed, id;
    } cases[] = {{123456, ID1}, {0, ID0}, {1, 0x00010001u ^ 0xB2C54A2Fu}};
    for (auto &c : cases) {
        Model.fixed_id = c.fixed;
        init();
        auto p = packets(2);
        EXPECT_EQ(Bytes({(u8)(c.id >> 24), (u8)(c.id >> 16), (u8)(c.id >> 8), (u8)c.id}), slice(p[0].data, 4, 4));
        EXPECT_EQ((u8)(c.id >> 16), p[1].addr);
        EXPECT_EQ((u8)(c.id >> 24), p[1].channel);
        CLOCK_StopTimer();
    }
}

// The scaled part is cut towards zero before 640 is added: -9999 gives -639 and is sent as 1,
// while -1 gives 0 and stays 640. Rounding down would send 639 for -1. -15000 would come to -320
// and is held at 0.
TEST_F(Skyartec, ChannelConversion)
{
    struct {
        s32 ch;
        u16 sent;
    } cases[] = {
        /* 640 + ch * 640 / 10000, truncated; below 0 sent as 0, at most 1280 */
        {-10000, 0}, {-9999, 1},   {-5000, 320},  {-1, 640},     {0, 640},    {1, 640},
        {16, 641},   {9999, 1279}, {10000, 1280}, {15000, 1280}, {-15000, 0},
    };
    init();
    for (auto &c : cases) {
        for (int i = 0; i < 7; i++)
            Channels[i] = c.ch;
        SkyPacket d = decode(data_packet().data);
        for (int i = 0; i < 7; i++)
            EXPECT_EQ(c.sent, d.ch[i]) << c.ch;
    }
}

TEST_F(Skyartec, ChannelsBeyondTheModelsCountAreCentred)
{
    // Fills the unused channels with full throw too, so that the 640 expected for channels 4 to 7
    // can only come from the channel count.
    for (int i = 0; i < 12; i++)
        Channels[i] = 10000;
    Model.num_channels = 3;
    init();
    SkyPacket d = decode(data_packet().data);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(i < 3 ? 1280 : 640, d.ch[i]) << i;
}

// A cycle sends six packets, and for the first 10000 cycles one of them is a bind packet. 10001
// cycles send 60006 packets: 10000 bind and 50006 data.
TEST_F(Skyartec, BindsForTenThousandCyclesThenSaysSo)
{
    init();
    for (int cycle = 0; cycle < 10001; cycle++)
        for (int s = 0; s < 12; s++) {
            step();
            // Keeps the bus log from growing without limit over 120012 steps; the count below uses
            // the chip's own list of packets.
            if (test_bus.size() > 100000)
                test_bus.clear();
        }
    test_bus.clear();
    int binds = 0, data = 0;
    for (const Bytes &p : chip.sent)
        (p.size() == 12 ? binds : data)++;
    EXPECT_EQ(10000, binds);
    EXPECT_EQ(10001 * 6 - 10000, data) << "the 10001st cycle starts with a data packet";
    // Matches the whole console text, so a message repeated in the last cycle would fail.
    EXPECT_EQ("Done binding\n", TEST_Console()) << "once";
    EXPECT_EQ(0u, PROTOCOL_Binding());
}

// A new power level waits for step 11, so the five data packets left in the cycle keep the old one
// and the next cycle's bind packet is the first with the new one.
TEST_F(Skyartec, PowerAppliedInStepEleven)
{
    init();
    packet(); /* step 0 */
    Model.tx_power = TXPOWER_150mW;
    std::vector<CC2500Packet> p;
    // Steps 1 to 11 finish the cycle; 12 and 13 are steps 0 and 1 of the next.
    for (int s = 1; s < 14; s++) {
        step();
        auto got = sent.take();
        p.insert(p.end(), got.begin(), got.end());
    }
    ASSERT_EQ(6u, p.size()); /* steps 2-10, then step 0 of the next cycle */
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(CC2500_PowerValue(TXPOWER_30mW), p[k].power) << k;
    EXPECT_EQ(CC2500_PowerValue(TXPOWER_150mW), p[5].power);
}

// One sent unit is 15.625 channel units, and both conversions cut towards zero, so the error can
// reach 16: 31 is sent as 641 and comes back as 15.
TEST_F(Skyartec, ChannelsRoundTrip)
{
    init();
    u32 seed = 9;
    for (int round = 0; round < 300; round++) {
        std::vector<s32> v = random_channels(seed, 7);
        SkyPacket d = decode(data_packet().data);
        for (int i = 0; i < 7; i++) {
            s32 back = ((s32)d.ch[i] - 640) * 10000 / 640;
            EXPECT_LE(std::abs(back - v[i]), 16) << v[i];
        }
    }
}

TEST_F(Skyartec, LongRunWithoutAChip)
{
    // Makes the start take the path that reads the chip for its id.
    Model.fixed_id = 0;
    init();
    // Each step must still ask for 3000, with no retry or wait that changes the timing when the
    // chip does not answer. The total, 600000000, fits in 32 bits.
    EXPECT_EQ(200000u * 3000, run_without_chip(200000, 3000));
}
