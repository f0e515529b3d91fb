/* The SLT protocol against the fake nRF24L01: frames of three equal packets,
 * the hop list, the bind packet of every 100th frame at the lowest power,
 * packets worked out by hand and read back by an independent decoder, the
 * start cue, and long runs on a bus without a chip. */
#include "../music/tune_dir.h"
#include "nrf24_ids.h"
#include "nrf24_protocol_test.h"
#include <algorithm>
#include <random>

static const NrfBytes BIND_ADDR = {0x5A, 0xC3, 0x3C, 0xA5};

/* Channels 1-4 as 10 bits (low bytes 0-3, high bits in byte 4, channel 1
 * lowest), channels 5 and 6 in bytes 5 and 6. */
static std::vector<int> decode(const NrfBytes &p)
{
    std::vector<int> v;
    for (int k = 0; k < 4; k++)
        v.push_back(p[k] | (((p[4] >> (2 * k)) & 3) << 8));
    v.push_back(p[5]);
    v.push_back(p[6]);
    return v;
}

static int lim(s32 ch) { return std::max(-10000, std::min(10000, ch)); }

class Slt : public NrfProtocolTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_SLT, SLT_Cmds, 6); }
};

TEST_F(Slt, StartsWithTheCueAndNoBindState)
{
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    Init(0, 0);
    const NrfBytes addr = ids_bytes(0, 4);
    const std::vector<NrfXact> want = {
        NW(0x01, {0x00}), NW(0x02, {0x01}), NW(0x04, {0x00}), NW(0x06, {0x27}), NW(0x06, {0x25}), /* 250 kbit/s, 30 mW
                                                                                                   */
        NW(0x07, {0x70}), NC(0xE1),         NC(0xE2),         NW(0x11, {7}),    NW(0x03, {0x02}), NW(0x10, addr),
        NW(0x0A, addr),   NW(0x07, {0x70}), NW(0x00, {0x0E}),
    };
    EXPECT_EQ(want, nrf_xacts());
    EXPECT_EQ(0u, PROTOCOL_Binding());
    EXPECT_EQ(51000u, msec_cbtime[2]);
    EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM1}), TuneDir::Events());
    EXPECT_EQ(1u, SLT_Cmds(PROTOCMD_CHECK_AUTOBIND));
}

TEST_F(Slt, FramesHopsAndTheBindPacketOfEvery100thFrame)
{
    const u32 fixed = 777;
    Init(fixed, 0);
    const NrfBytes addr = ids_bytes(fixed, 4);
    const NrfBytes hops = ids_hops(addr, 15, 0, 79);
    /* the first frame carries a bind packet */
    std::vector<u16> delays;
    for (int i = 0; i < 7; i++)
        delays.push_back(step());
    EXPECT_EQ((std::vector<u16>{1000, 1000, 1000, 19000, 1000, 1000, 20000}), delays) << "22000 us frames";
    ASSERT_EQ(7u, chip.sent.size());
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(hops[0], chip.sent[i].channel);
        EXPECT_EQ(addr, chip.sent[i].address);
        EXPECT_EQ(2, chip.sent[i].power);
        EXPECT_EQ(chip.sent[0].payload, chip.sent[i].payload) << "the same packet three times";
    }
    const NrfPacket &bind = chip.sent[3];
    EXPECT_EQ(80, bind.channel);
    EXPECT_EQ(BIND_ADDR, bind.address);
    EXPECT_EQ(0, bind.power) << "the lowest power";
    EXPECT_EQ(addr, bind.payload) << "the address is the bind packet";
    for (int i : {4, 5, 6}) {
        EXPECT_EQ(hops[1], chip.sent[i].channel);
        EXPECT_EQ(addr, chip.sent[i].address) << "back on the own address";
        EXPECT_EQ(2, chip.sent[i].power) << "and power";
    }
    /* the next bind packet comes with frame 100 */
    int frames = 2, binds = 0;
    while (frames < 250) {
        size_t n = chip.sent.size();
        u16 d = step();
        if (chip.sent.size() > n && chip.sent.back().channel == 80) {
            binds++;
            EXPECT_EQ(19000, d);
            EXPECT_TRUE(frames == 100 || frames == 200) << "bind after frame " << frames;
        }
        if (d == 20000)
            frames++;
        if (d == 19000)
            frames++;
    }
    EXPECT_EQ(2, binds);
    /* every frame moves one channel along the list */
    std::vector<u8> firsts;
    for (size_t i = 0; i + 2 < chip.sent.size(); i++)
        if (chip.sent[i].channel != 80 && (i == 0 || chip.sent[i - 1].channel != chip.sent[i].channel))
            firsts.push_back(chip.sent[i].channel);
    for (size_t f = 0; f < 40; f++)
        EXPECT_EQ(hops[f % 15], firsts[f]) << f;
}

TEST_F(Slt, PacketsWorkedOutByHand)
{
    Init(0, 0);
    struct {
        s32 ch[6];
        NrfBytes want;
    } cases[] = {
        /* centre: 512 = 0x200, 128 */
        {{0, 0, 0, 0, 0, 0}, {0x00, 0x00, 0x00, 0x00, 0xAA, 0x80, 0x80}},
        /* +10000 -> 1023, -10000 -> 1, 5000 -> 767, 9776 -> 1012 (1023 * 9776 / 20000
         * = 500.04); channel 5 full -> 255, channel 6 -20000 held -> 1 */
        {{10000, -10000, 5000, 9776, 10000, -20000}, {0xFF, 0x01, 0xFF, 0xF4, 0xE3, 0xFF, 0x01}},
    };
    for (auto &c : cases) {
        for (int i = 0; i < 6; i++)
            Channels[i] = c.ch[i];
        size_t n = chip.sent.size();
        while (chip.sent.size() == n || chip.sent.back().channel == 80)
            step();
        EXPECT_EQ(c.want, chip.sent.back().payload);
        while (step() != 20000) {
        }
    }
}

TEST_F(Slt, RoundTripProperty)
{
    std::mt19937 rng(18);
    Init(rng(), 0);
    for (int i = 0; i < 4; i++)
        step(); /* past the first frame's bind packet */
    for (int run = 0; run < 300; run++) {
        s32 ch[6];
        for (s32 &c : ch)
            c = (s32)(rng() % 30001) - 15000;
        for (int i = 0; i < 6; i++)
            Channels[i] = ch[i];
        size_t n = chip.sent.size();
        u16 d;
        do
            d = step();
        while (d != 20000 && d != 19000); /* to the end of the frame */
        ASSERT_GE(chip.sent.size(), n + 3);
        std::vector<int> v = decode(chip.sent[n].payload);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(512 + lim(ch[k]) * 1023 / 20000, v[k]) << "run " << run << " ch " << k + 1;
        for (int k = 4; k < 6; k++)
            EXPECT_EQ(128 + lim(ch[k]) * 255 / 20000, v[k]);
    }
}

TEST_F(Slt, PowerChangeOnTheNextFrame)
{
    Init(0, 0);
    for (int i = 0; i < 4; i++)
        step();
    Model.tx_power = TXPOWER_10mW;
    for (int i = 0; i < 3; i++)
        step();
    EXPECT_EQ(1, chip.sent.back().power);
}

TEST_F(Slt, LongRunOnABusWithoutAChip)
{
    for (int zeros = 0; zeros < 2; zeros++) {
        bus_without_chip(zeros);
        Init(0, 0);
        long packets = 0, frames = 0;
        for (int k = 0; k < 20000; k++) {
            u16 d = step();
            ASSERT_TRUE(d == 1000 || d == 20000 || d == 19000) << k;
            frames += d != 1000;
            packets += payload_writes();
        }
        /* three packets a frame and a bind packet every 100 frames */
        EXPECT_NEAR(frames * 3 + frames / 100, packets, 3) << "zeros " << zeros;
        EXPECT_GT(frames, 4900);
    }
}
