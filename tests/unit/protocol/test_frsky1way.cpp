/* Frsky-V8 against the fake CC2500: the set-up, the id and its CRC seed, the
 * 200 bind packets, the cycle of five data packets, the hop sequence, an
 * independent decoder with its own CRC and a round trip, trims and power
 * changes, and long runs on a bus without a chip. */
#include "cc2500_proto.h"
#include <cstdlib>

/* The serial-number id of the test host (see test_cc2500.cpp): 0xDB31F825
 * without a fixed id, 0x1B01F9C5 with 123456; its low 15 bits, and the seeds
 * worked out by hand from them. */
static const u16 ID0 = 0x7825, ID1 = 0x79C5;
static const u8 SEED0 = 0xF5, SEED1 = 0x24;

static u16 le16(const Bytes &b, size_t at) { return (u16)(b[at] | b[at + 1] << 8); }

/* CRC-8, polynomial x^8 + x^2 + x + 1, most significant bit first, written
 * bit by bit from its definition. */
static u8 ref_crc8(u8 crc, const Bytes &b, size_t n)
{
    for (size_t i = 0; i < n; i++)
        for (int bit = 7; bit >= 0; bit--) {
            bool top = ((crc >> 7) ^ (b[i] >> bit)) & 1;
            crc = (u8)(crc << 1);
            if (top)
                crc ^= 0x07;
        }
    return crc;
}

/* The seed from its rule: 107 with its bits reversed, then each id byte (high
 * first) XORed in and eight right shifts with 0x83 folded in. */
static u8 ref_seed(u16 id)
{
    u8 a = 0;
    for (int b = 0; b < 8; b++)
        if (107 & (1 << b))
            a |= (u8)(0x80 >> b);
    for (u8 byte : {(u8)(id >> 8), (u8)id}) {
        a ^= byte;
        for (int i = 0; i < 8; i++)
            a = (a & 1) ? (u8)((a >> 1) ^ 0x83) : (u8)(a >> 1);
    }
    return a;
}

/* An independent decoder of a data packet, from its byte layout. */
struct V8Packet {
    u16 id, hop;
    u8 marker;
    u16 ch[4];
};

static V8Packet decode(const Bytes &p, u8 seed)
{
    V8Packet d{};
    EXPECT_EQ(15u, p.size());
    if (p.size() != 15)
        return d;
    EXPECT_EQ(14, p[0]) << "the length byte";
    EXPECT_EQ(ref_crc8(seed, p, 14), p[14]) << "the CRC of bytes 0-13";
    d.id = le16(p, 1);
    d.hop = le16(p, 3);
    d.marker = p[5];
    for (int i = 0; i < 4; i++)
        d.ch[i] = le16(p, 6 + 2 * (size_t)i);
    return d;
}

/* The hop state after `n` data packets, and its radio channel. */
static u16 hop_state(int n)
{
    u32 s = 1;
    for (int i = 0; i < n; i++)
        s = s * 170 % 30323;
    return (u16)s;
}
static u8 hop_channel(u16 state) { return (u8)((state & 0xFF) % 50 * 5 + 6); }

class Frsky1way : public CC2500Proto
{
  protected:
    void SetUp() override
    {
        CC2500Proto::SetUp();
        use(PROTOCOL_FRSKY1WAY, FRSKY1WAY_Cmds);
        Model.fixed_id = 123456;
    }
};

TEST_F(Frsky1way, SetUpSequenceAndTheIdOnTheConsole)
{
    Model.proto_opts[0] = -3; /* the trims' slots, though no options are shown */
    Model.proto_opts[1] = 5;
    Model.tx_power = TXPOWER_10mW;
    init();
    const std::vector<CC2500Op> want = {
        CW(0x03, 0x07), CW(0x04, 0xD3), CW(0x05, 0x91), CW(0x06, 0x0E), CW(0x07, 0x04), CW(0x08, 0x01), CW(0x09, 0x00),
        CW(0x0A, 0x00), CW(0x0B, 0x08), CW(0x0C, 0xFD), CW(0x0D, 0x5C), CW(0x0E, 0x76), CW(0x0F, 0xA2), CW(0x10, 0x7B),
        CW(0x11, 0x61), CW(0x12, 0x13), CW(0x13, 0x23), CW(0x14, 0x7A), CW(0x15, 0x51), CW(0x17, 0x0C), CW(0x18, 0x18),
        CW(0x19, 0x16), CW(0x1A, 0x6C), CW(0x1B, 0x43), CW(0x1C, 0x40), CW(0x1D, 0x91), CW(0x21, 0x56), CW(0x22, 0x10),
        /* the family's synthesizer and test settings */
        CW(0x23, 0xA9), CW(0x24, 0x0A), CW(0x25, 0x00), CW(0x26, 0x11), CW(0x29, 0x59), CW(0x2C, 0x88), CW(0x2D, 0x31),
        CW(0x2E, 0x0B),
        /* transmit, the power, idle */
        CW(CC2500_00_IOCFG2, 0x2F), CW(CC2500_02_IOCFG0, 0x6F), CW(CC2500_3E_PATABLE, 0xA9), CS(CC2500_SIDLE)};
    EXPECT_EQ(want, cc2500_ops());
    EXPECT_EQ("79c5 - 24\n", TEST_Console());
    EXPECT_TRUE(timer_enable & (1 << 2));
    EXPECT_EQ(1000u + 10000u, msec_cbtime[2]) << "the first call after 10000";
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "a start without bind goes to data";
}

TEST_F(Frsky1way, IdAndSeed)
{
    struct {
        u32 fixed;
        u16 id;
        u8 seed;
        const char *line;
    } cases[] = {{0, ID0, SEED0, "7825 - f5\n"}, {123456, ID1, SEED1, "79c5 - 24\n"}};
    for (auto &c : cases) {
        EXPECT_EQ(c.seed, ref_seed(c.id));
        TEST_ClearConsole();
        Model.fixed_id = c.fixed;
        init();
        EXPECT_EQ(c.line, TEST_Console());
        for (auto &p : packets(10))
            EXPECT_EQ(c.id, decode(p.data, c.seed).id) << c.fixed;
        CLOCK_StopTimer();
    }
}

TEST_F(Frsky1way, CommandAnswers)
{
    EXPECT_EQ(0u, FRSKY1WAY_Cmds(PROTOCMD_CHECK_AUTOBIND)) << "binds only when asked";
    EXPECT_EQ(8u, FRSKY1WAY_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(8u, FRSKY1WAY_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ(123456u, FRSKY1WAY_Cmds(PROTOCMD_CURRENT_ID));
    EXPECT_EQ(0u, FRSKY1WAY_Cmds(PROTOCMD_GETOPTIONS));
    EXPECT_EQ(PROTO_TELEM_UNSUPPORTED, (int)(intptr_t)FRSKY1WAY_Cmds(PROTOCMD_TELEMETRYSTATE));
    init();
    EXPECT_EQ(1u, FRSKY1WAY_Cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2));
    EXPECT_EQ(1u, FRSKY1WAY_Cmds(PROTOCMD_RESET));
}

/* Exactly 200 bind packets on channel 0, 53460 apart, under a bind state
 * without an end; packet n lists hop channels 25 (n mod 10) + 6 ... + 26. */
TEST_F(Frsky1way, BindsWithExactly200Packets)
{
    init(1);
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    std::vector<u16> delays;
    auto p = packets(199, &delays);
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding()) << "after 199";
    auto last = packets(1, &delays);
    p.push_back(last[0]);
    EXPECT_EQ(std::vector<u16>(200, 53460), delays);
    EXPECT_EQ(Bytes({0x0E, 0x03, 0x01, 0xC5, 0x79, 0x00, 6, 11, 16, 21, 26, 0, 0, 0}), slice(p[0].data, 0, 14));
    for (int k = 0; k < 200; k++) {
        int n = k % 10;
        Bytes want = {14, 3, 1, (u8)ID1, (u8)(ID1 >> 8), (u8)(n * 5)};
        for (int i = 0; i < 5; i++)
            want.push_back((u8)(n * 25 + 6 + 5 * i));
        want.insert(want.end(), {0, 0, 0});
        want.push_back(ref_crc8(0x93, want, 14));
        EXPECT_EQ(want, p[k].data) << "bind packet " << k;
        EXPECT_EQ(0, p[k].channel);
    }
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "the 200th packet ends the bind";
    /* the bind packets name all 50 hop channels */
    std::vector<int> listed;
    for (int k = 0; k < 10; k++)
        for (int i = 6; i < 11; i++)
            listed.push_back(p[k].data[i]);
    for (int c = 0; c < 50; c++)
        EXPECT_EQ(c * 5 + 6, listed[c]);
    delays.clear();
    auto d = packets(3, &delays);
    EXPECT_EQ(0x0F, decode(d[0].data, SEED1).marker) << "then data";
    EXPECT_EQ(std::vector<u16>(3, 9006), delays);
    ASSERT_EQ(203u, chip.sent.size());
    EXPECT_EQ(d[2].data, chip.sent.back()) << "the chip sent all 15 bytes";
}

TEST_F(Frsky1way, BindPacketsWorkedOutByHand)
{
    Model.fixed_id = 0;
    init(1);
    auto p = packets(2);
    /* id 0x7825, n = 0 and 1 */
    EXPECT_EQ(Bytes({0x0E, 0x03, 0x01, 0x25, 0x78, 0x00, 0x06, 0x0B, 0x10, 0x15, 0x1A, 0x00, 0x00, 0x00, 0x68}),
              p[0].data);
    EXPECT_EQ(Bytes({0x0E, 0x03, 0x01, 0x25, 0x78, 0x05, 31, 36, 41, 46, 51, 0, 0, 0}), slice(p[1].data, 0, 14));
}

/* The cycle is five packets, 0x0F 0xF0 0x0F 0xF0 0x00, whatever the model's
 * channel count; channels the model does not have are 2248. */
TEST_F(Frsky1way, DataCycleOfFiveWhateverTheChannelCount)
{
    for (int i = 0; i < 8; i++)
        Channels[i] = 1000 * (i + 1);
    for (u8 num : {1, 4, 5, 8, 12}) {
        Model.num_channels = num;
        init();
        auto p = packets(15);
        const u8 markers[5] = {0x0F, 0xF0, 0x0F, 0xF0, 0x00};
        for (int k = 0; k < 15; k++) {
            V8Packet d = decode(p[k].data, SEED1);
            EXPECT_EQ(markers[k % 5], d.marker) << "packet " << k << " of " << (int)num;
            int first = d.marker == 0xF0 ? 4 : 0;
            for (int i = 0; i < 4; i++) {
                int ch = first + i;
                u16 want = ch < num ? (u16)(2248 + 1000 * (ch + 1) * 1536 / 10000) : 2248;
                EXPECT_EQ(want, d.ch[i]) << "channel " << ch + 1 << " of " << (int)num;
            }
        }
        CLOCK_StopTimer();
    }
}

TEST_F(Frsky1way, DataPacketWorkedOutByHand)
{
    const s32 values[4] = {10000, -10000, 0, 5000};
    for (int i = 0; i < 4; i++)
        Channels[i] = values[i];
    init();
    CC2500Packet p = packet();
    /* hop state 170 = 0xAA, channel (170 mod 50) * 5 + 6 = 106; channels 3784
     * = 0xEC8, 712 = 0x2C8, 2248 = 0x8C8, 3016 = 0xBC8 */
    EXPECT_EQ(Bytes({0x0E, 0xC5, 0x79, 0xAA, 0x00, 0x0F, 0xC8, 0x0E, 0xC8, 0x02, 0xC8, 0x08, 0xC8, 0x0B}),
              slice(p.data, 0, 14));
    EXPECT_EQ(ref_crc8(SEED1, p.data, 14), p.data[14]);
    EXPECT_EQ(106, p.channel);
    EXPECT_TRUE(p.tx_amp);
    EXPECT_EQ(CC2500_PowerValue(TXPOWER_30mW), p.power);
    EXPECT_EQ(0x00, p.fsctrl0);
    EXPECT_EQ(0x9D, p.freq0);
}

TEST_F(Frsky1way, ChannelConversion)
{
    struct {
        s32 ch;
        u16 sent;
    } cases[] = {
        /* 2248 + ch * 1536 / 10000, truncated toward zero */
        {-10000, 712}, {-5000, 1480}, {-1, 2248},    {0, 2248},   {1, 2248},
        {7, 2249},     {10000, 3784}, {15000, 4552}, {-14635, 1}, {-14636, 0}, /* held at 0, not wrapped */
        {-25000, 0},   {25000, 6088},
    };
    init();
    for (auto &c : cases) {
        for (int i = 0; i < 8; i++)
            Channels[i] = c.ch;
        V8Packet d = decode(packet().data, SEED1);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(c.sent, d.ch[i]) << c.ch;
    }
}

TEST_F(Frsky1way, HopsByTheMultiplicativeSequence)
{
    init();
    auto p = packets(400);
    for (int k = 0; k < 400; k++) {
        u16 s = hop_state(k + 1);
        V8Packet d = decode(p[k].data, SEED1);
        EXPECT_EQ(s, d.hop) << "packet " << k;
        EXPECT_EQ(hop_channel(s), p[k].channel) << "packet " << k;
        EXPECT_EQ(0, (p[k].channel - 6) % 5);
        EXPECT_LE(p[k].channel, 251);
    }
}

TEST_F(Frsky1way, PowerAppliedAtTheEndOfACycle)
{
    init();
    auto a = packets(2);
    Model.tx_power = TXPOWER_150mW;
    auto b = packets(4);
    /* packets 2-4 finish the cycle at the old power; the next cycle has the new */
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(CC2500_PowerValue(TXPOWER_30mW), b[k].power) << k;
    EXPECT_EQ(CC2500_PowerValue(TXPOWER_150mW), b[3].power);
    size_t from = test_bus.size();
    packets(10);
    EXPECT_TRUE(cc2500_writes_to(cc2500_ops(from), CC2500_3E_PATABLE).empty()) << "written only when it changed";
}

TEST_F(Frsky1way, TrimsTakeEffectOnTheNextPacket)
{
    init();
    EXPECT_EQ(0x00, packet().fsctrl0);
    Model.proto_opts[0] = 10;
    Model.proto_opts[1] = -2;
    CC2500Packet b = packet();
    EXPECT_EQ(10, b.fsctrl0);
    EXPECT_EQ(0x9B, b.freq0) << "0x9D - 2";
    Model.proto_opts[0] = 0x0105; /* only the low byte counts */
    EXPECT_EQ(5, packet().fsctrl0);
}

TEST_F(Frsky1way, ChannelsRoundTrip)
{
    init();
    u32 seed = 4242;
    for (int round = 0; round < 300; round++) {
        std::vector<s32> v = random_channels(seed, 8);
        V8Packet d = decode(packet().data, SEED1);
        int first = d.marker == 0xF0 ? 4 : 0;
        for (int i = 0; i < 4; i++) {
            s32 back = ((s32)d.ch[i] - 2248) * 10000 / 1536;
            EXPECT_LE(std::abs(back - v[first + i]), 7) << v[first + i];
        }
    }
}

TEST_F(Frsky1way, LongRunWithoutAChip)
{
    init(1);
    unsigned units = run_without_chip(100000);
    EXPECT_EQ(200u * 53460 + 99800u * 9006, units);
    EXPECT_EQ(0u, PROTOCOL_Binding());
}

TEST_F(Frsky1way, ManagerStartsItWithoutABind)
{
    PROTOCOL_Init(0);
    EXPECT_TRUE(proto_state & PROTO_READY);
    EXPECT_EQ(0, PROTOCOL_AutoBindEnabled());
    EXPECT_EQ(0u, PROTOCOL_Binding());
    PROTOCOL_Bind();
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding()) << "Bind binds";
    EXPECT_EQ(0x03, packet().data[1]);
}
