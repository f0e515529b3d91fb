/* S-FHSS against the fake CC2500: the set-up and options, the calibration of
 * the 30 radio channels and their values written back at each hop, the hop
 * rule for every hop code (never channel 30), the hop timing, packets worked
 * out by hand, the id without long runs, an independent bit-stream decoder
 * with a round trip, trims and power changes, and a long run without a chip. */
#include "cc2500_proto.h"
#include "protocol/spi/family.h"
#include <cstdlib>
#include <set>

/* The serial-number id of the test host with a fixed id of 123456 (see
 * test_cc2500.cpp), its low 16 bits: no run of seven equal bits. */
static const u16 ID1 = 0xF9C5;

/* An independent decoder: bytes 0-4, then bytes 5-12 read as one bit stream,
 * high bits first: radio channel (5), four channel values (10 each), hop code
 * (5), ten zero bits, phase number (4). */
struct SfhssPacket {
    u16 id;
    u8 channel, code, mark;
    u16 ch[4];
};

static SfhssPacket decode(const Bytes &p)
{
    SfhssPacket d{};
    EXPECT_EQ(13u, p.size());
    if (p.size() != 13)
        return d;
    EXPECT_EQ(0x81, p[0]);
    EXPECT_EQ(0, p[3]);
    EXPECT_EQ(0, p[4]);
    d.id = (u16)(p[1] << 8 | p[2]);
    int at = 0;
    auto bits = [&](int n) {
        u32 v = 0;
        for (int i = 0; i < n; i++, at++)
            v = v << 1 | ((p[5 + at / 8] >> (7 - at % 8)) & 1);
        return v;
    };
    d.channel = (u8)bits(5);
    for (int i = 0; i < 4; i++)
        d.ch[i] = (u16)bits(10);
    d.code = (u8)bits(5);
    EXPECT_EQ(0u, bits(10)) << "spare bits";
    d.mark = (u8)bits(4);
    return d;
}

/* The hop rule written from its description. */
static int ref_next(int channel, int code)
{
    int next = channel + code + 2;
    if (next >= 30) {
        if (next == 30)
            next += code + 2;
        next -= 31;
    }
    return next;
}

/* The rework of the id from its description, on a string of bits. */
static u16 ref_rework(u16 id)
{
    std::string b;
    for (int i = 15; i >= 0; i--)
        b += (id >> i) & 1 ? '1' : '0';
    for (size_t i = 6; i < b.size(); i++)
        if (b.compare(i - 6, 6, std::string(6, b[i])) == 0)
            b[i] = b[i] == '1' ? '0' : '1';
    return (u16)std::stoi(b, nullptr, 2);
}

static int longest_run(u16 id)
{
    int best = 0, run = 0, last = -1;
    for (int i = 15; i >= 0; i--) {
        int bit = (id >> i) & 1;
        run = bit == last ? run + 1 : 1;
        best = std::max(best, run);
        last = bit;
    }
    return best;
}

class Sfhss : public CC2500Proto
{
  protected:
    void SetUp() override
    {
        CC2500Proto::SetUp();
        use(PROTOCOL_SFHSS, SFHSS_Cmds);
        Model.fixed_id = 123456;
    }
    /* Starts and runs the 30 calibration steps. */
    void calibrated()
    {
        init();
        for (int i = 0; i < 30; i++)
            EXPECT_EQ(2000, step()) << "calibration " << i;
        EXPECT_TRUE(sent.take().empty()) << "nothing sent while calibrating";
    }
    /* The two packets of the next hop, and its retune. */
    std::vector<CC2500Packet> hop_packets()
    {
        auto p = packets(2);
        step();
        return p;
    }
};

TEST_F(Sfhss, SetUpSequenceAndOptions)
{
    Model.proto_opts[0] = -3;
    Model.proto_opts[1] = 5;
    Model.tx_power = TXPOWER_10mW;
    init();
    const std::vector<CC2500Op> want = {CW(0x03, 0x07),
                                        CW(0x04, 0xD3),
                                        CW(0x05, 0x91),
                                        CW(0x06, 0x0D),
                                        CW(0x07, 0x04),
                                        CW(0x08, 0x04),
                                        CW(0x09, 0x29),
                                        CW(0x0A, 0x10),
                                        CW(0x0B, 0x06),
                                        CW(0x0C, 0xFD),
                                        CW(0x0D, 0x5C),
                                        CW(0x0E, 0x4E),
                                        CW(0x0F, 0xC9),
                                        CW(0x10, 0x7C),
                                        CW(0x11, 0x43),
                                        CW(0x12, 0x03),
                                        CW(0x13, 0x23),
                                        CW(0x14, 0x3B),
                                        CW(0x15, 0x44),
                                        CW(0x17, 0x00),
                                        CW(0x18, 0x08),
                                        CW(0x19, 0x1D),
                                        CW(0x1A, 0x6C),
                                        CW(0x1B, 0x03),
                                        CW(0x1C, 0x40),
                                        CW(0x1D, 0x91),
                                        CW(0x21, 0x56),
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
                                        CW(CC2500_3E_PATABLE, 0xA9),
                                        CS(CC2500_SIDLE)};
    EXPECT_EQ(want, cc2500_ops());
    EXPECT_EQ(1000u + 2000u, msec_cbtime[2]);
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "no bind state";
    EXPECT_EQ((std::vector<std::string>{"Freq-Fine", "-127", "127", "|", "Freq-Coarse", "-127", "127"}),
              option_strings(SFHSS_Cmds(PROTOCMD_GETOPTIONS)));
    const char *const *t = (const char *const *)SFHSS_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_TRUE(PROTOCOL_OptionIsNumeric(PROTOCOL_OptionValues(t, 0)));
    EXPECT_TRUE(PROTOCOL_OptionIsNumeric(PROTOCOL_OptionValues(t, 1)));
}

TEST_F(Sfhss, CommandAnswersAndOptionsPutBackInRange)
{
    EXPECT_EQ(1u, SFHSS_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(8u, SFHSS_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(8u, SFHSS_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ(123456u, SFHSS_Cmds(PROTOCMD_CURRENT_ID));
    EXPECT_EQ(PROTO_TELEM_UNSUPPORTED, (int)(intptr_t)SFHSS_Cmds(PROTOCMD_TELEMETRYSTATE));
    Model.proto_opts[0] = 300;
    Model.proto_opts[1] = -200;
    SFHSS_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(127, Model.proto_opts[0]);
    EXPECT_EQ(-127, Model.proto_opts[1]);
    init();
    EXPECT_EQ(1u, SFHSS_Cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2));
    EXPECT_EQ(1u, SFHSS_Cmds(PROTOCMD_RESET));
}

/* Thirty calibrations, one per 2000 step, CHANNR 16 + 6 n; the last step
 * also tunes to radio channel 0 with its stored calibration. */
TEST_F(Sfhss, CalibratesThirtyChannelsAtTheStart)
{
    init();
    for (int n = 0; n < 30; n++) {
        test_bus.clear();
        step();
        auto ops = cc2500_ops();
        u8 reg = (u8)(16 + 6 * n);
        std::vector<CC2500Op> want = {CS(CC2500_SIDLE), CW(CC2500_0A_CHANNR, reg), CS(CC2500_SCAL),
                                      CRB(CC2500_23_FSCAL3, FakeCC2500::cal_of(reg))};
        if (n == 29)
            want.insert(want.end(),
                        {CS(CC2500_SIDLE), CWB(CC2500_23_FSCAL3, FakeCC2500::cal_of(16)), CW(CC2500_0A_CHANNR, 16)});
        EXPECT_EQ(want, ops) << "calibration " << n;
    }
    EXPECT_EQ(30, chip.calibrations);
}

TEST_F(Sfhss, HopTimingAndCalibrationsWrittenBack)
{
    calibrated();
    std::vector<u16> delays;
    for (int i = 0; i < 60; i++)
        delays.push_back(step());
    const u16 hop[3] = {1650, 2000, 3150};
    for (int i = 0; i < 60; i++)
        EXPECT_EQ(hop[i % 3], delays[i]) << i;
    auto p = sent.take();
    ASSERT_EQ(40u, p.size()) << "two packets a hop";
    for (size_t k = 0; k < p.size(); k++) {
        SfhssPacket d = decode(p[k].data);
        EXPECT_EQ(k % 2 ? 11 : 2, d.mark) << k;
        EXPECT_EQ(16 + 6 * d.channel, p[k].channel) << "CHANNR of the radio channel named";
        EXPECT_EQ(FakeCC2500::cal_of(p[k].channel), p[k].fscal) << "its stored calibration";
        if (k % 2) {
            EXPECT_EQ(decode(p[k - 1].data).channel, d.channel) << "both packets of a hop on one channel";
        }
    }
    EXPECT_EQ(30, chip.calibrations) << "no calibration after the start";
}

/* Every hop code, found by starting again until each has come up: the
 * channels follow the rule, never reach 30, and a hop landing on 30 is
 * stepped once more. */
TEST_F(Sfhss, HopRuleForEveryCodeNeverChannel30)
{
    std::set<int> codes;
    int landings_on_30 = 0;
    for (int start = 0; start < 3000 && codes.size() < 28; start++) {
        calibrated();
        for (int i = 0; i < 3 * 31; i++)
            step();
        auto p = sent.take();
        int code = decode(p[0].data).code;
        EXPECT_LT(code, 28);
        codes.insert(code);
        int ch = 0;
        for (size_t k = 0; k < p.size(); k += 2) {
            SfhssPacket d = decode(p[k].data);
            EXPECT_EQ(code, d.code);
            EXPECT_EQ(ch, d.channel) << "code " << code << " hop " << k / 2;
            EXPECT_NE(30, d.channel);
            EXPECT_LT(d.channel, 30);
            landings_on_30 += ch + code + 2 == 30;
            ch = ref_next(ch, code);
        }
        CLOCK_StopTimer();
        forget();
    }
    EXPECT_EQ(28u, codes.size()) << "every hop code came up";
    EXPECT_GT(landings_on_30, 0) << "the step past 30 was exercised";
}

TEST_F(Sfhss, PacketsWorkedOutByHand)
{
    const s32 values[8] = {10000, -10000, 0, 5000, -5000, 20000, -1, 1};
    for (int i = 0; i < 8; i++)
        Channels[i] = values[i];
    calibrated();
    step();
    step();
    auto p = sent.take();
    ASSERT_EQ(2u, p.size());
    int code = decode(p[0].data).code;
    /* radio channel 0; 86, 906, 496, 291 and 701, 86 (limited), 496, 496; the
     * hop code's five bits end byte 10 and begin byte 11 */
    Bytes a = {0x81, 0xF9, 0xC5, 0x00, 0x00, 0x00, 0xAD, 0xC5, 0x3E, 0x09, 0x18, 0x00, 0x02};
    Bytes b = {0x81, 0xF9, 0xC5, 0x00, 0x00, 0x05, 0x7A, 0x2B, 0x3E, 0x0F, 0x80, 0x00, 0x0B};
    for (Bytes *x : {&a, &b}) {
        (*x)[10] |= (u8)(code >> 2);
        (*x)[11] |= (u8)((code & 3) << 6);
    }
    EXPECT_EQ(a, p[0].data);
    EXPECT_EQ(b, p[1].data);
    EXPECT_EQ(a, chip.sent[0]) << "all 13 bytes sent (fixed length)";
    EXPECT_TRUE(p[0].tx_amp);
    EXPECT_EQ(CC2500_PowerValue(TXPOWER_30mW), p[0].power);
}

TEST_F(Sfhss, ChannelConversion)
{
    struct {
        s32 ch;
        u16 sent;
    } cases[] = {
        /* 496 - ch * 410 / 10000, ch limited to +-10000 first */
        {-10000, 906}, {-5000, 701}, {-25, 497},  {-24, 496},  {0, 496},      {24, 496},
        {25, 495},     {5000, 291},  {10000, 86}, {15000, 86}, {-15000, 906},
    };
    calibrated();
    for (auto &c : cases) {
        for (int i = 0; i < 8; i++)
            Channels[i] = c.ch;
        auto p = hop_packets();
        for (auto &pk : p) {
            SfhssPacket d = decode(pk.data);
            for (int i = 0; i < 4; i++)
                EXPECT_EQ(c.sent, d.ch[i]) << c.ch;
        }
    }
}

TEST_F(Sfhss, ChannelsBeyondTheModelsCountAreCentred)
{
    for (int i = 0; i < 12; i++)
        Channels[i] = 10000;
    Model.num_channels = 6;
    calibrated();
    step();
    step();
    auto p = sent.take();
    SfhssPacket a = decode(p[0].data), b = decode(p[1].data);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(86, a.ch[i]) << "channel " << i + 1;
        EXPECT_EQ(i < 2 ? 86 : 496, b.ch[i]) << "channel " << i + 5;
    }
}

TEST_F(Sfhss, IdWithoutRunsOfMoreThanSixEqualBits)
{
    /* fixed ids whose serial-number ids have long runs (found with a separate
     * transcription of the recipe): 0x6FFF -> 0x6FDF, 0x8004 -> 0x8104 */
    struct {
        u32 fixed;
        u16 id;
    } cases[] = {{123456, ID1}, {0xE3D7DA4Fu, 0x6FDF}, {0xD9B8200Du, 0x8104}, {0x4897D048u, 0x6FD5}};
    for (auto &c : cases) {
        Model.fixed_id = c.fixed;
        EXPECT_EQ(c.id, ref_rework((u16)PROTO_SerialId())) << c.fixed;
        calibrated();
        step();
        EXPECT_EQ(c.id, decode(sent.take()[0].data).id) << c.fixed;
        CLOCK_StopTimer();
    }
    /* and over many transmitters: the reworked id, never a run above six */
    int reworked = 0;
    for (u32 txid = 1; txid < 400; txid++) {
        Transmitter.txid = txid * 2654435761u;
        Model.fixed_id = txid;
        u16 raw = (u16)PROTO_SerialId();
        calibrated();
        step();
        u16 id = decode(sent.take()[0].data).id;
        EXPECT_EQ(ref_rework(raw), id) << txid;
        EXPECT_LE(longest_run(id), 6) << txid;
        reworked += id != raw;
        CLOCK_StopTimer();
        forget();
    }
    EXPECT_GT(reworked, 0);
}

TEST_F(Sfhss, TrimsAndPowerOnTheNextPacket)
{
    calibrated();
    CC2500Packet a = packet();
    EXPECT_EQ(0x00, a.fsctrl0);
    EXPECT_EQ(0xC4, a.freq0);
    Model.proto_opts[0] = 7;
    Model.proto_opts[1] = -4;
    Model.tx_power = TXPOWER_150mW;
    CC2500Packet b = packet();
    EXPECT_EQ(7, b.fsctrl0);
    EXPECT_EQ(0xC0, b.freq0);
    EXPECT_EQ(CC2500_PowerValue(TXPOWER_150mW), b.power);
    size_t from = test_bus.size();
    packets(6);
    auto ops = cc2500_ops(from);
    EXPECT_TRUE(cc2500_writes_to(ops, CC2500_3E_PATABLE).empty()) << "written only when it changed";
    EXPECT_TRUE(cc2500_writes_to(ops, CC2500_0C_FSCTRL0).empty());
}

TEST_F(Sfhss, ChannelsRoundTrip)
{
    calibrated();
    u32 seed = 31;
    for (int round = 0; round < 200; round++) {
        std::vector<s32> v = random_channels(seed, 8);
        auto p = hop_packets();
        for (int half = 0; half < 2; half++) {
            SfhssPacket d = decode(p[half].data);
            for (int i = 0; i < 4; i++) {
                s32 back = (496 - (s32)d.ch[i]) * 10000 / 410;
                EXPECT_LE(std::abs(back - v[4 * half + i]), 25) << v[4 * half + i];
            }
        }
    }
}

TEST_F(Sfhss, LongRunWithoutAChip)
{
    init();
    /* 30 calibrations, then hops of three calls */
    EXPECT_EQ(30u * 2000 + 33330u * 6800, run_without_chip(30 + 3 * 33330, 3150));
}
