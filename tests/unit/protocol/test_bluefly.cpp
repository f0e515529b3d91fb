/* The BlueFly protocol against the fake nRF24L01: the 600 us cycle on 15
 * hop channels, its three bind packets in turn, packets of eight 10-bit
 * channels with their 16-bit check worked out by hand and read back, and
 * long runs without a chip. */
#include "hisky_air.h"
#include <random>

/* The 16-bit sum of bytes 0-9, high byte first, in bytes 10-11. */
static bool check_ok(const NrfBytes &p)
{
    // Ten bytes add up to 2550 at most, so the sum cannot wrap. The packet worked out below adds
    // up to 1764 = 0x06E4, sent as 06 E4.
    u16 sum = 0;
    for (int i = 0; i < 10; i++)
        sum = (u16)(sum + p[i]);
    return p.size() == 12 && p[10] == (sum >> 8) && p[11] == (sum & 0xFF);
}

class BlueFly : public HiskyFamilyTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_BLUEFLY, BlueFly_Cmds, 6); }
};

TEST_F(BlueFly, BindsWithoutAFixedIdInSixStepCycles)
{
    Init(0, 0);
    EXPECT_EQ(8000u, PROTOCOL_Binding());
    EXPECT_EQ(1u, BlueFly_Cmds(PROTOCMD_CHECK_AUTOBIND));
    const NrfBytes addr = ids_bytes(0, 4);
    const NrfBytes hops = ids_hops(addr, 15, 0, 79);
    std::vector<int> at;
    // Six calls of 100 us make a cycle. While binding, step 0 sends a bind packet and step 2 a
    // data packet; after five cycles only step 2 sends, so the gaps grow to six calls from 26 on.
    for (int call = 0; call < 60; call++) {
        size_t n = chip.sent.size();
        EXPECT_EQ(100, step());
        if (chip.sent.size() > n)
            at.push_back(call);
    }
    EXPECT_EQ((std::vector<int>{0, 2, 6, 8, 12, 14, 18, 20, 24, 26, 32, 38, 44, 50, 56}), at);
    for (int i = 0; i < 10; i += 2) {
        const NrfPacket &b = chip.sent[i];
        EXPECT_EQ(HISKY_BIND_CHANNEL, b.channel);
        EXPECT_EQ(HISKY_BIND_ADDR, b.address);
        // Even packets are the bind ones, carrying parts 0, 1, 2, 0, 1. The comparison stops at
        // byte 10 because the last two bytes are the check, tested separately.
        NrfBytes want = bind_packet(addr, hops, (i / 2) % 3, 12);
        EXPECT_EQ(NrfBytes(want.begin(), want.begin() + 10), NrfBytes(b.payload.begin(), b.payload.begin() + 10));
        EXPECT_TRUE(check_ok(b.payload)) << "bind packets carry the check too";
    }
    for (size_t i = 10; i < chip.sent.size(); i++) {
        EXPECT_EQ(addr, chip.sent[i].address);
        // Five of the first ten packets were bind packets, which take no hop, so packet i is data
        // packet i - 5: packet 10 goes out on hops[5].
        EXPECT_EQ(hops[(i - 5) % 15], chip.sent[i].channel) << i;
    }
    EXPECT_EQ(0u, PROTOCOL_Binding());
    /* a fixed id: no bind unless asked */
    PROTOCOL_SetBindState(0);
    Init(99, 0);
    EXPECT_EQ(0u, PROTOCOL_Binding());
    EXPECT_EQ(0u, BlueFly_Cmds(PROTOCMD_CHECK_AUTOBIND));
    BlueFly_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(8000u, PROTOCOL_Binding());
}

TEST_F(BlueFly, PacketsByHandAndRoundTrip)
{
    Init(99, 0);
    const s32 ch[6] = {10000, -10000, 5000, 0, 20000, -1};
    for (int i = 0; i < 6; i++)
        Channels[i] = ch[i];
    // Bytes 0-7 hold the low eight bits of each value, bytes 8 and 9 the top two bits, first
    // channel lowest. 800 = 0x320 gives 0x20 and 3, 200 gives 0, 650 gives 2 and 500 gives 1, so
    // byte 8 is 01 10 00 11 = 0x63.
    run_packets(1);
    /* 800, 200, 650, 500, 1000 (20000 held), 500 (-1 truncates), 500, 500 */
    EXPECT_EQ((NrfBytes{0x20, 0xC8, 0x8A, 0xF4, 0xE8, 0xF4, 0xF4, 0xF4, 0x63, 0x57, 0x06, 0xE4}),
              chip.sent.back().payload);
    std::mt19937 rng(28);
    for (int run = 0; run < 200; run++) {
        s32 c[6];
        // Up to 20000 either way means 500 +/- 600 before limiting, beyond both ends of a 10-bit
        // value.
        for (s32 &x : c)
            x = (s32)(rng() % 40001) - 20000;
        for (int i = 0; i < 6; i++)
            Channels[i] = c[i];
        EXPECT_EQ(6, run_packets(1));
        const NrfBytes &p = chip.sent.back().payload;
        ASSERT_TRUE(check_ok(p)) << run;
        std::vector<int> v = split10_decode(p, 8);
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(hisky_expect(c[k], 500, 300), v[k]) << run;
        // The protocol feeds six channels; the last two places stay at centre.
        EXPECT_EQ(500, v[6]);
        EXPECT_EQ(500, v[7]);
    }
}

TEST_F(BlueFly, LongRunOnABusWithoutAChip)
{
    for (int zeros = 0; zeros < 2; zeros++) {
        bus_without_chip(zeros);
        Init(0, 0);
        long packets = 0;
        for (int k = 0; k < 30000; k++) {
            ASSERT_EQ(100, step());
            // No chip records packets here, so they are counted from the bus traffic.
            packets += payload_writes();
        }
        // One data packet in each of the 5000 cycles, plus the five bind packets that Init(0, 0)
        // brings on each pass.
        EXPECT_EQ(30000 / 6 + 5, packets);
        EXPECT_EQ(6u, BlueFly_Cmds(PROTOCMD_NUMCHAN));
        EXPECT_EQ(1u, BlueFly_Cmds(PROTOCMD_RESET));
    }
}
