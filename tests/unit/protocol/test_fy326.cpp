/* The FY326 protocol against the fake nRF24L01: the one-packet bind of
 * "FY326" and its listening window, the "FY319" bind that waits for the
 * receiver's packet and answers it, data packets worked out by hand, an
 * independent decoder with a round trip, hopping and the expert flag. */
#include "nrf24_toys.h"
#include "protocol/spi/nrf24_family.h"

// FY326 sends its one bind packet to this address; FY319 both listens on it and answers the
// receiver on it.
static const NrfBytes BIND_ADDR = {0x15, 0x59, 0x23, 0xC6, 0x29};
// The address expected for fixed id 0. The hop list is computed from the same five bytes, so both
// expectations hold only for tests that start with that id.
static const NrfBytes OWN0 = {0xD5, 0x44, 0x92, 0xAD, 0x06};

class Fy326 : public NrfToyTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_FY326, FY326_Cmds, 11); }
    // expert is the index of the option's choice: 0 is "On", 1 is "Off". It is stored in Model
    // before Init so that the protocol already starts with it.
    void init(int format, int expert = 0, u32 fixed_id = 0)
    {
        Model.proto_opts[1] = (s16)expert;
        Init(fixed_id, (s16)format);
    }
    // Builds the packet an FY319 receiver sends: 0xA5, five id bytes, zeros, and in byte 14 the
    // low byte of the sum of bytes 0-13. For the id 1 2 3 4 5 that is 0xA5 + 15 = 0xB4; with
    // good_sum false it is 0xB5, so nothing but the sum is wrong.
    NrfBytes receiver_packet(const NrfBytes &id, bool good_sum = true)
    {
        NrfBytes r(15, 0);
        r[0] = 0xA5;
        std::copy(id.begin(), id.end(), r.begin() + 1);
        r[14] = (u8)(sum_of(r, 0, 14) + (good_sum ? 0 : 1));
        return r;
    }
    // Runs on until one more packet is out, so channels set just before the call show up in the
    // result. Call it after the bind, or the packet returned may still be a bind packet.
    NrfBytes data()
    {
        until_sent(1);
        return heard(chip.sent.back(), false, 15);
    }
};

TEST_F(Fy326, Fy326SendsOneBindPacketListensThenSendsData)
{
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    init(0);
    EXPECT_EQ(3u, PROTOCOL_Binding());
    call();
    ASSERT_EQ(1u, chip.sent.size());
    EXPECT_EQ(BIND_ADDR, chip.sent[0].address);
    EXPECT_EQ(23, chip.sent[0].channel);
    NrfBytes p = heard(chip.sent[0], false, 15);
    EXPECT_EQ(0xAA, p[0]);
    EXPECT_EQ(OWN0, NrfBytes(p.begin() + 1, p.begin() + 6));
    EXPECT_EQ(sum_of(p, 0, 14), p[14]);
    EXPECT_EQ(0x0E, chip.sent[0].config) << "a plain frame with the chip's 16-bit CRC";
    call();
    EXPECT_TRUE(chip.receiving()) << "it listens after its bind packet";
    EXPECT_EQ(1u, chip.sent.size());
    call();
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "then the data phase";
    EXPECT_EQ((std::vector<u16>{300, 1500, 1500}), delays);
    EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM1, MUSIC_DONE_BINDING}), TuneDir::Events());
    ASSERT_EQ(2u, chip.sent.size());
    EXPECT_EQ(OWN0, chip.sent[1].address) << "data to the own address";
    EXPECT_EQ(0x55, heard(chip.sent[1], false, 15)[0]);
    /* four hop channels from the address */
    until_sent(7);
    u8 hops[4];
    NRF24_HopList(OWN0.data(), 5, hops, 4, 0x10, 0x4F);
    // sent[0] is the bind packet, so data starts at index 1: i = 1 is on hops[0], and i = 5 is
    // back there.
    for (size_t i = 1; i < chip.sent.size(); i++)
        EXPECT_EQ(hops[(i - 1) % 4], chip.sent[i].channel);
    for (size_t i = 2; i < delays.size(); i++)
        EXPECT_EQ(1500, delays[i]);
}

TEST_F(Fy326, Fy319WaitsForTheReceiverAndAnswersIt)
{
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    init(1);
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding()) << "no end until a receiver is heard";
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(300, call()) << "polled every 300 us";
    EXPECT_TRUE(chip.sent.empty()) << "it only listens";
    EXPECT_TRUE(chip.receiving());
    EXPECT_EQ(23, chip.regs[NRF24L01_05_RF_CH][0]) << "on channel 23";
    EXPECT_EQ(BIND_ADDR, NrfBytes(chip.regs[NRF24L01_0A_RX_ADDR_P0], chip.regs[NRF24L01_0A_RX_ADDR_P0] + 5));
    // This id differs from the good one below, so a protocol that wrongly took the packet would
    // also be caught by the ids in its answers.
    chip.receive(receiver_packet({1, 2, 3, 4, 5}, false));
    call();
    EXPECT_TRUE(chip.sent.empty()) << "a packet with a wrong sum is not the receiver's";
    const NrfBytes rx = {0x61, 0x62, 0x63, 0x64, 0x65};
    chip.receive(receiver_packet(rx));
    // Drops the 300 us polls, so the loop over delays sees only the calls from the one that takes
    // up the receiver's packet onward.
    delays.clear();
    until_sent(255);
    EXPECT_EQ(255u, chip.sent.size());
    for (size_t i = 0; i < chip.sent.size(); i++) {
        NrfBytes p = heard(chip.sent[i], false, 15);
        EXPECT_EQ(0xAA, p[0]);
        EXPECT_EQ(rx, NrfBytes(p.begin() + 1, p.begin() + 6)) << "the receiver's id answered";
        EXPECT_EQ(23, chip.sent[i].channel);
        EXPECT_EQ(BIND_ADDR, chip.sent[i].address);
    }
    for (u16 d : delays)
        EXPECT_EQ(1500, d);
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "the bind ends with the last answer";
    EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM1, MUSIC_DONE_BINDING}), TuneDir::Events());
    until_sent(4);
    u8 hops[4];
    NRF24_HopList(rx.data(), 5, hops, 4, 0x10, 0x4F);
    // sent was not cleared: entries 0-254 are the answers and 255 is the first data packet, hence
    // i - 255 as the position in the hop list.
    for (size_t i = 255; i < chip.sent.size(); i++) {
        EXPECT_EQ(rx, chip.sent[i].address) << "data to the receiver's id";
        EXPECT_EQ(hops[(i - 255) % 4], chip.sent[i].channel);
        EXPECT_EQ(0x55, heard(chip.sent[i], false, 15)[0]);
    }
}

TEST_F(Fy326, DataWorkedOutByHand)
{
    /* throttle 0 -> 100; aileron +10000 -> 0 and rudder -10000 -> 200
     * (reversed), elevator -5000 -> 50; trims -10, -5, 10; expert on,
     * channels 5 and 11 on */
    init(0);
    until_bound();
    set_channels({10000, -5000, 0, -10000, 1, 0, 0, 0, 0, 0, 1});
    // Bytes 5-7 are value / 10 - 10: 0 gives -10 (0xF6), 50 gives -5 (0xFB), 200 gives 10 (0x0A).
    // Byte 8 is 0x01 for expert, 0x02 for channel 5 and 0x80 for channel 11. Bytes 0-13 add up to
    // 1073 = 0x431, of which 0x31 is kept.
    EXPECT_EQ((NrfBytes{0x55, 100, 0, 50, 200, 0xF6, 0xFB, 0x0A, 0x83, 0, 0, 0, 0, 0, 0x31}), data());
    init(0, 1); /* "Expert" "Off" */
    until_bound();
    set_channels({10000, -5000, 0, -10000, 1, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(0x82, data()[8]);
}

TEST_F(Fy326, RoundTrip)
{
    // A fixed seed repeats the same ids and channels on each run, so a failure can be reproduced.
    std::mt19937 rng(326);
    for (int expert = 0; expert < 2; expert++) {
        init(0, expert, rng());
        until_bound();
        for (int run = 0; run < 100; run++) {
            random_channels(rng);
            NrfBytes p = data();
            ASSERT_EQ(15u, p.size());
            EXPECT_EQ(0x55, p[0]);
            EXPECT_EQ(sum_of(p, 0, 14), p[14]);
            // Swapped ends stand for a reversed channel: aileron and rudder at +10000 give 0,
            // throttle and elevator give 200.
            int thr = scaled(Channels[2], 0, 200), ail = scaled(Channels[0], 200, 0);
            int ele = scaled(Channels[1], 0, 200), rud = scaled(Channels[3], 200, 0);
            EXPECT_EQ((NrfBytes{(u8)thr, (u8)ail, (u8)ele, (u8)rud}), NrfBytes(p.begin() + 1, p.begin() + 5));
            // The trim is derived from the byte already scaled, not from the channel, and the
            // division cuts before the offset: 57 gives 5 - 10 = -5.
            EXPECT_EQ(ail / 10 - 10, (s8)p[5]);
            EXPECT_EQ(ele / 10 - 10, (s8)p[6]);
            EXPECT_EQ(rud / 10 - 10, (s8)p[7]);
            EXPECT_EQ(expert == 0, (p[8] & 1) == 1) << "expert bit";
            for (int n = 5; n <= 11; n++)
                EXPECT_EQ(Channels[n - 1] > 0, (p[8] >> (n - 4)) & 1) << "channel " << n;
        }
    }
}

TEST_F(Fy326, CommandAnswers)
{
    EXPECT_EQ(1u, FY326_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(11u, FY326_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(11u, FY326_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    // Neither value names a choice of its two-way option; asking for the options must set both
    // back to 0.
    Model.proto_opts[0] = 2;
    Model.proto_opts[1] = 5;
    const char *const *t = (const char *const *)FY326_Cmds(PROTOCMD_GETOPTIONS);
    const char *want[] = {"Format", "FY326", "FY319", nullptr, "Expert", "On", "Off", nullptr, nullptr};
    for (int i = 0; i < 9; i++)
        EXPECT_STREQ(want[i], t[i]) << i;
    EXPECT_EQ(0, Model.proto_opts[0]);
    EXPECT_EQ(0, Model.proto_opts[1]);
    init(0);
    EXPECT_EQ(1u, FY326_Cmds(PROTOCMD_DEINIT));
    // 0x08 has the chip's power-up bit clear, unlike the 0x0E it transmits with.
    EXPECT_EQ(0x08, chip.config());
}
