/* The ASSAN protocol against the fake nRF24L01: the data cycle of two
 * addresses and channels, packets worked out by hand and a round trip, and
 * the bind that listens for the receiver's request, answers it and waits for
 * the user to end it. */
#include "nrf24_toys.h"
#include "protocol/spi/nrf24_family.h"

// The id expected from Init(0, 0). It serves as the first data address, as the first four payload
// bytes and as the seed of the hop channels.
static const NrfBytes ID0 = {0xD5, 0x44, 0x92, 0xAD};
static const NrfBytes BIND_ADDR = {0x80, 0x80, 0x80, 0xB8};

class Assan : public NrfToyTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_ASSAN, ASSAN_Cmds, 8); }
    // Init alone goes to the data cycle, so the bind has to be asked for after it.
    void bind()
    {
        Init(0, 0);
        ASSAN_Cmds(PROTOCMD_BIND);
    }
    NrfBytes data()
    {
        until_sent(1);
        return heard(chip.sent.back(), false, 20);
    }
    // Eight 16-bit values, high byte first, follow the four id bytes; k = 7 reads bytes 18 and 19,
    // the last of the 20.
    static int value(const NrfBytes &p, int k) { return p[4 + 2 * k] << 8 | p[5 + 2 * k]; }
    std::vector<u8> chans()
    {
        u8 c[2];
        NRF24_HopList(ID0.data(), 4, c, 2, 0x04, 0x4B);
        return {c[0], c[1]};
    }
};

TEST_F(Assan, InitGoesStraightToTheDataCycle)
{
    Init(0, 0);
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "no bind on a start";
    EXPECT_EQ(51000u, msec_cbtime[2]) << "first call after 50000 us";
    EXPECT_EQ(0, ASSAN_Cmds(PROTOCMD_CHECK_AUTOBIND));
    for (int i = 0; i < 12; i++)
        call();
    // Three calls make a cycle of 2000 + 5000 + 5000 = 12000 us, so twelve calls are four cycles.
    EXPECT_EQ((std::vector<u16>{2000, 5000, 5000, 2000, 5000, 5000, 2000, 5000, 5000, 2000, 5000, 5000}), delays);
    ASSERT_EQ(8u, chip.sent.size()) << "two packets per cycle";
    NrfBytes addr1 = ID0;
    addr1[0] ^= 0xFF;
    auto c = chans();
    for (size_t i = 0; i < chip.sent.size(); i++) {
        // Address and channel change together after each pair: packets 0 and 1 use the first set,
        // 2 and 3 the second, 4 and 5 the first again.
        bool second = (i / 2) % 2 == 1;
        EXPECT_EQ(second ? addr1 : ID0, chip.sent[i].address) << "packet " << i;
        EXPECT_EQ(second ? c[1] : c[0], chip.sent[i].channel) << "packet " << i;
        EXPECT_EQ(NRF24L01_BR_1M, chip.sent[i].bitrate);
    }
    // With equal channels the loop above could not tell a hop from none.
    EXPECT_NE(c[0], c[1]);
    EXPECT_EQ(2, chip.regs[NRF24L01_03_SETUP_AW][0]) << "4-byte addresses";
}

TEST_F(Assan, DataWorkedOutByHand)
{
    Init(0, 0);
    /* 0 -> 1497 * 8, +10000 -> 1994 * 8, -10000 -> 1000 * 8, +5000 -> 1745 * 8 */
    set_channels({0, 10000, -10000, 5000});
    // +5000 * 497 / 10000 is 248.5, cut to 248, so the word is 1745 * 8 = 13960 = 0x3688. The four
    // channels not given read as centre, 11976 = 0x2EC8.
    EXPECT_EQ((NrfBytes{0xD5, 0x44, 0x92, 0xAD, 0x2E, 0xC8, 0x3E, 0x50, 0x1F, 0x40,
                        0x36, 0x88, 0x2E, 0xC8, 0x2E, 0xC8, 0x2E, 0xC8, 0x2E, 0xC8}),
              data());
}

TEST_F(Assan, RoundTrip)
{
    std::mt19937 rng(37);
    Init(rng(), 0);
    NrfBytes id;
    for (int run = 0; run < 200; run++) {
        random_channels(rng);
        NrfBytes p = data();
        ASSERT_EQ(20u, p.size());
        // The fixed id is random here, so ID0 does not apply; the first packet sets the id that
        // the later ones must repeat.
        if (run == 0)
            id.assign(p.begin(), p.begin() + 4);
        EXPECT_EQ(id, NrfBytes(p.begin(), p.begin() + 4)) << "the id leads every packet";
        for (int k = 0; k < 8; k++) {
            s32 ch = Channels[k];
            // The division truncates towards zero before the offset is added: -5000 gives -248,
            // then 1249 * 8 = 9992.
            int want = (1497 + (int)((s64)ch * 497 / 10000)) * 8;
            // The limits are those of the 16-bit word, not of full throw: +20000 still gives (1497
            // + 994) * 8 = 19928.
            EXPECT_EQ(std::max(0, std::min(0xFFFF, want)), value(p, k)) << "channel " << k + 1 << " at " << ch;
        }
    }
}

TEST_F(Assan, BindListensAnswersTheRequestAndWaitsForTheUser)
{
    bind();
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    EXPECT_TRUE(chip.receiving());
    EXPECT_EQ(3, chip.regs[NRF24L01_05_RF_CH][0]) << "channel 3";
    EXPECT_EQ(BIND_ADDR, NrfBytes(chip.regs[NRF24L01_0A_RX_ADDR_P0], chip.regs[NRF24L01_0A_RX_ADDR_P0] + 4));
    EXPECT_EQ(NRF24L01_BR_1M, chip.bitrate());
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(1000, call());
    EXPECT_TRUE(chip.sent.empty());
    NrfBytes req(20, 0);
    // The last byte alone decides: the same zero-filled packet is ignored with 18 and answered
    // with 19.
    req[19] = 18;
    chip.receive(req);
    call();
    EXPECT_TRUE(chip.sent.empty()) << "not a request";
    req[19] = 19;
    chip.receive(req);
    // Cleared so that the check below sees only the answering calls. The call that reads the
    // request already sends the first answer, hence 20 packets from 20 calls.
    delays.clear();
    for (int i = 0; i < 20; i++)
        call();
    ASSERT_EQ(20u, chip.sent.size());
    auto c = chans();
    // The answer hands the receiver all it needs to follow the data: the id and both hop channels.
    NrfBytes answer = {0xD5, 0x44, 0x92, 0xAD, c[0], c[1], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20};
    for (auto &s : chip.sent) {
        EXPECT_EQ(answer, s.payload);
        EXPECT_EQ(3, s.channel);
        EXPECT_EQ(BIND_ADDR, s.address);
    }
    for (u16 d : delays)
        EXPECT_EQ(22520, d);
    /* then it waits, sending nothing, until the bind is ended */
    for (int i = 0; i < 30; i++)
        EXPECT_EQ(1000, call());
    EXPECT_EQ(20u, chip.sent.size());
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    PROTOCOL_SetBindState(0); /* the binding box's button */
    delays.clear();
    // Two packets in three calls with these delays show that the cycle starts from its beginning.
    until_sent(2);
    EXPECT_EQ(ID0, chip.sent.back().address) << "data on the first address";
    EXPECT_EQ((std::vector<u16>{2000, 5000, 5000}), delays);
}

TEST_F(Assan, BindEndedBeforeARequestStartsTheData)
{
    bind();
    call();
    PROTOCOL_SetBindState(0);
    until_sent(1);
    EXPECT_EQ(20u, chip.sent[0].payload.size());
    EXPECT_EQ(ID0, NrfBytes(chip.sent[0].payload.begin(), chip.sent[0].payload.begin() + 4));
    EXPECT_FALSE(chip.receiving());
}

TEST_F(Assan, CommandAnswers)
{
    EXPECT_EQ(8u, ASSAN_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(8u, ASSAN_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ(0u, ASSAN_Cmds(PROTOCMD_GETOPTIONS));
    Model.fixed_id = 99;
    EXPECT_EQ(99u, ASSAN_Cmds(PROTOCMD_CURRENT_ID));
    Init(0, 0);
    EXPECT_EQ(1u, ASSAN_Cmds(PROTOCMD_DEINIT));
    EXPECT_EQ(0x08, chip.config());
}
