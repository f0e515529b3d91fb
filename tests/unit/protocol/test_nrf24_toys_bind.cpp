/* The bind of the nRF24L01 toy protocols that bind on every start with a
 * count of bind packets: the bind state, the packets on the bind address and
 * channel carrying the transmitter's own address, the cues, the delays, and
 * then data on the own address over the hop channels from it; a power change
 * on the next packet. One row per protocol and format. */
#include "nrf24_toys.h"
#include "protocol/spi/nrf24_family.h"

/* The own address of a model without a fixed id: five bytes of the recipe. */
static const NrfBytes OWN0 = {0xD5, 0x44, 0x92, 0xAD, 0x06};

struct BindRow {
    const char *name;
    int protocol;
    ProtoCmdFunc cmds;
    s16 opts[2];
    bool xn297;
    int size;
    int bind_packets;
    u8 bind_channel;
    NrfBytes bind_addr;
    u32 bind_ms;
    u16 period;
    bool cues; /* both bind cues; else none, or the done tune alone */
    bool done_cue;
    int addr_at;  /* where the bind packet carries the own address */
    bool crc_end; /* the packet ends in a CRC-16 (else in its sum) */
    int hops;
    u8 hop_low, hop_high;
    int fixed_channel; /* -1: hopping */
};

static const NrfBytes CG023_BIND = {0x26, 0xA8, 0x67, 0x35, 0xCC};
static const NrfBytes H8_BIND = {0xC4, 0x57, 0x09, 0x65, 0x21};
static const NrfBytes MT_BIND = {0xCC, 0x33, 0x99, 0x66, 0x55};
static const NrfBytes Q303_BIND = {0x9A, 0x3C, 0x5E, 0x71, 0xE2};
static const NrfBytes MJXQ_BIND = {0x4A, 0x5B, 0x6C, 0x7D, 0x8E};
static const NrfBytes HONTAI_BIND = {0xD2, 0xB5, 0x99, 0xB3, 0x4A};

/* clang-format off */
static const BindRow ROWS[] = {
    /* name, protocol, cmds, options, XN297, size, bind packets, bind channel, bind address, bind ms, period,
     * start cue, done cue, own address at, CRC end, hops, hop range, fixed channel */
    {"CG023", PROTOCOL_CG023, CG023_Cmds, {0, 0}, true, 15, 20, 45, CG023_BIND, 164, 8200, true, true, 1, false, 1, 0x10, 0x4F, -1},
    {"YD829", PROTOCOL_CG023, CG023_Cmds, {1, 1}, true, 15, 20, 45, CG023_BIND, 82, 4100, true, true, 1, false, 1, 0x10, 0x4F, -1},
    {"H8_3D", PROTOCOL_H8_3D, H8_3D_Cmds, {0, 0}, true, 20, 10, 6, H8_BIND, 4, 450, true, true, 1, false, 4, 0x10, 0x4F, -1},
    {"MT9916", PROTOCOL_MT99XX, MT99XX_Cmds, {0, 0}, true, 9, 20, 2, MT_BIND, 52, 2625, true, true, 1, false, 16, 0x08, 0x47, -1},
    {"H7", PROTOCOL_MT99XX, MT99XX_Cmds, {1, 0}, true, 9, 20, 2, MT_BIND, 52, 2625, true, true, 1, false, 16, 0x08, 0x47, -1},
    {"YZi6S", PROTOCOL_MT99XX, MT99XX_Cmds, {2, 0}, true, 9, 20, 2, MT_BIND, 62, 3125, true, true, 1, false, 16, 0x08, 0x47, -1},
    {"LS114", PROTOCOL_MT99XX, MT99XX_Cmds, {3, 0}, true, 9, 20, 45, MT_BIND, 52, 2625, true, true, 1, false, 1, 0, 0, 45},
    {"Q303", PROTOCOL_Q303, Q303_Cmds, {0, 0}, true, 10, 4, 2, Q303_BIND, 6, 1500, false, false, 1, false, 4, 0x10, 0x4F, -1},
    {"CX35", PROTOCOL_Q303, Q303_Cmds, {1, 0}, true, 10, 4, 2, Q303_BIND, 12, 3000, false, false, 1, false, 4, 0x10, 0x4F, -1},
    {"CX10D", PROTOCOL_Q303, Q303_Cmds, {2, 0}, true, 11, 4, 2, Q303_BIND, 12, 3000, false, false, 1, false, 16, 0x10, 0x4F, -1},
    {"CX10WD", PROTOCOL_Q303, Q303_Cmds, {3, 0}, true, 11, 4, 2, Q303_BIND, 12, 3000, false, false, 1, false, 4, 0x10, 0x4F, -1},
    {"WLH08", PROTOCOL_MJXQ, MJXq_Cmds, {0, 0}, true, 16, 20, 5, MJXQ_BIND, 3, 150, true, true, 0, false, 4, 0x0A, 0x49, -1},
    {"X800", PROTOCOL_MJXQ, MJXq_Cmds, {2, 0}, true, 16, 20, 5, MJXQ_BIND, 3, 150, true, true, 0, false, 4, 0x0A, 0x49, -1},
    {"H26D", PROTOCOL_MJXQ, MJXq_Cmds, {3, 0}, false, 16, 20, 5, MJXQ_BIND, 3, 150, true, true, 0, false, 4, 0x0A, 0x49, -1},
    {"H26WH", PROTOCOL_MJXQ, MJXq_Cmds, {4, 0}, false, 16, 20, 5, MJXQ_BIND, 3, 150, true, true, 0, false, 4, 0x0A, 0x49, -1},
    {"E010", PROTOCOL_MJXQ, MJXq_Cmds, {5, 0}, true, 16, 20, 5, MJXQ_BIND, 3, 150, true, true, 0, false, 4, 0x0A, 0x49, -1},
    {"Hontai", PROTOCOL_HONTAI, HonTai_Cmds, {0, 0}, false, 12, 20, 10, HONTAI_BIND, 3, 150, true, true, 1, true, 4, 0x10, 0x4F, -1},
    {"JJRCX1", PROTOCOL_HONTAI, HonTai_Cmds, {1, 0}, true, 12, 20, 10, HONTAI_BIND, 3, 150, true, true, 1, true, 4, 0x10, 0x4F, -1},
    {"FQ777_951", PROTOCOL_HONTAI, HonTai_Cmds, {2, 0}, true, 12, 20, 10, HONTAI_BIND, 3, 150, true, true, 1, true, 4, 0x10, 0x4F, -1},
};
/* clang-format on */

class ToyBind : public NrfToyTest, public ::testing::WithParamInterface<BindRow>
{
  protected:
    void SetUp() override { Prepare(GetParam().protocol, GetParam().cmds, 12); }
    void start(u32 fixed_id = 0)
    {
        Model.proto_opts[1] = GetParam().opts[1];
        Init(fixed_id, GetParam().opts[0]);
    }
};

TEST_P(ToyBind, BindPacketsThenDataOnTheOwnAddress)
{
    const BindRow &r = GetParam();
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    start();
    EXPECT_EQ(r.bind_ms, PROTOCOL_Binding()) << "the bind state";
    EXPECT_EQ(1500u, msec_cbtime[2]) << "first call after 500 us";
    EXPECT_TRUE(chip.sent.empty());
    until_sent((size_t)r.bind_packets);
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "the bind ends with its last packet";
    EXPECT_EQ((size_t)r.bind_packets, chip.sent.size());
    for (size_t i = 0; i < chip.sent.size(); i++) {
        NrfBytes addr;
        NrfBytes p = heard(chip.sent[i], r.xn297, r.size, &addr);
        ASSERT_EQ((size_t)r.size, p.size());
        EXPECT_EQ(r.bind_addr, addr) << "packet " << i;
        EXPECT_EQ(r.bind_channel, chip.sent[i].channel);
        EXPECT_EQ(OWN0, NrfBytes(p.begin() + r.addr_at, p.begin() + r.addr_at + 5)) << "the own address";
        if (r.crc_end) {
            u16 crc = crc16_ccitt(p, p.size() - 2);
            EXPECT_EQ(crc >> 8, p[p.size() - 2]) << "bind packets end in their CRC";
            EXPECT_EQ(crc & 0xFF, p.back());
        } else {
            EXPECT_EQ(sum_of(p, 0, p.size() - 1), p.back()) << "bind packets end in their sum";
        }
        EXPECT_EQ(NRF24L01_BR_1M, chip.sent[i].bitrate);
        EXPECT_EQ(2, chip.sent[i].power);
    }
    for (u16 d : delays)
        EXPECT_EQ(r.period, d);
    std::vector<int> cues;
    if (r.cues)
        cues.push_back(MUSIC_TELEMALARM1);
    if (r.done_cue)
        cues.push_back(MUSIC_DONE_BINDING);
    EXPECT_EQ(cues, TuneDir::Events());

    /* data: the own address, each hop channel in turn */
    chip.sent.clear();
    until_sent((size_t)(2 * r.hops + 2));
    std::vector<u8> chans;
    for (size_t i = 0; i < chip.sent.size(); i++) {
        NrfBytes addr;
        heard(chip.sent[i], r.xn297, r.size, &addr);
        EXPECT_EQ(OWN0, addr) << "data packet " << i;
        chans.push_back(chip.sent[i].channel);
    }
    for (size_t i = (size_t)r.hops; i < chans.size(); i++)
        EXPECT_EQ(chans[i - (size_t)r.hops], chans[i]) << "hop " << i;
    if (r.fixed_channel >= 0) {
        for (u8 c : chans)
            EXPECT_EQ(r.fixed_channel, c);
    } else {
        u8 list[16] = {};
        NRF24_HopList(OWN0.data(), 5, list, r.hops, r.hop_low, r.hop_high);
        EXPECT_EQ(NrfBytes(list, list + r.hops), NrfBytes(chans.begin(), chans.begin() + r.hops))
            << "a receiver that has the address derives the channels";
    }
    for (u16 d : delays)
        EXPECT_EQ(r.period, d);
}

TEST_P(ToyBind, FixedIdGivesItsOwnAddress)
{
    const BindRow &r = GetParam();
    start(123456);
    until_sent(1);
    NrfBytes p = heard(chip.sent[0], r.xn297, r.size);
    /* five bytes of the recipe with the fixed id 123456 (as Bayang's ids show) */
    EXPECT_EQ((NrfBytes{0x0F, 0x01, 0xCF, 0xC6, 0x5D}), NrfBytes(p.begin() + r.addr_at, p.begin() + r.addr_at + 5));
    EXPECT_EQ(123456u, (u32)r.cmds(PROTOCMD_CURRENT_ID));
}

TEST_P(ToyBind, PowerChangeTakesEffectOnTheNextPacket)
{
    start();
    until_bound();
    until_sent(1);
    EXPECT_EQ(2, chip.sent.back().power);
    Model.tx_power = TXPOWER_150mW;
    until_sent(1);
    EXPECT_EQ(2, chip.sent.back().power);
    until_sent(1);
    EXPECT_EQ(3, chip.sent.back().power);
}

TEST_P(ToyBind, BindCommandStartsOverAndTheChipStops)
{
    const BindRow &r = GetParam();
    start();
    until_bound();
    chip.sent.clear();
    r.cmds(PROTOCMD_BIND);
    EXPECT_EQ(r.bind_ms, PROTOCOL_Binding());
    until_sent(1);
    NrfBytes addr;
    heard(chip.sent[0], r.xn297, r.size, &addr);
    EXPECT_EQ(r.bind_addr, addr) << "binding again";
    EXPECT_EQ(1u, r.cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(1u, r.cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2));
    EXPECT_EQ(0x08, chip.config());
    EXPECT_EQ(1u, r.cmds(PROTOCMD_RESET));
    EXPECT_EQ(-1, (int)(intptr_t)r.cmds(PROTOCMD_TELEMETRYSTATE));
}

INSTANTIATE_TEST_SUITE_P(Toys, ToyBind, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<BindRow> &info) { return std::string(info.param.name); });
