#include "clock.h"
#include "cyrf_fake.h"
#include "devo_reports.h"
#include "mixer.h"
#include "model.h"
#include "proto_reset.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testradio.h"
#include "tx.h"
#include <algorithm>
#include <functional>
#include <string>

/* Manufacturer id of the fake chip and what follows from it (worked out by hand):
 * bound CRC seed 0x12 + (0xC6 >> 6) + 0x57 = 0x6C, bound SOP index
 * (4 * 0x12 + 0xC6 + 0x57) mod 256 mod 10 = 1; with the hop channels 4, 8, 12 of
 * a silent scan the auto-bind id is 0x6E54E7 mod 1000000 = 230695 = 0x038527. */
static const u8 MFG[6] = {0x12, 0xC6, 0x57, 0x78, 0x9A, 0xBC};
static const u8 SOP0[8] = {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91};
static const u8 SOP1[8] = {0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F};
static const u32 AUTO_ID = 230695;

typedef std::vector<u8> Bytes;

static Bytes unscramble(Bytes p)
{
    for (size_t i = 1; i < p.size(); i++)
        p[i] ^= MFG[(i - 1) % 4];
    return p;
}

class Devo : public ::testing::Test
{
  protected:
    FakeCyrf chip;
    void SetUp() override
    {
        PROTO_TestReset(CYRF6936, 0xBBBBBBBBu, 1 << 12);
        Model.protocol = PROTOCOL_DEVO;
        Model.num_channels = 8;
        Model.tx_power = TXPOWER_30mW;
        Model.proto_opts[0] = 1; /* telemetry off unless a test wants it */
        memcpy(chip.mfg, MFG, 6);
        chip.attach();
    }
    void TearDown() override { CLOCK_StopTimer(); }
    void init(u32 fixed_id, int telemetry = 0)
    {
        Model.fixed_id = fixed_id;
        Model.proto_opts[0] = telemetry ? 0 : 1;
        DEVO_Cmds(PROTOCMD_INIT);
    }
    u16 step() { return timer_callback(); }
    /* One packet period: callbacks until their delays add up to 2400 us.
     * Exactly one packet must be written, at the first call. */
    Bytes period(std::vector<u16> *delays = nullptr)
    {
        size_t from = test_bus.size();
        unsigned sum = 0;
        int calls = 0;
        while (sum < 2400 && calls < 10) {
            u16 d = step();
            EXPECT_GT(d, 0) << "a zero delay would stall the protocol";
            sum += d;
            calls++;
            if (delays)
                delays->push_back(d);
        }
        EXPECT_EQ(2400u, sum) << "packet period";
        auto pk = cyrf_packets(cyrf_xacts(from));
        EXPECT_EQ(1u, pk.size()) << "packets in one period";
        return pk.empty() ? Bytes() : pk[0];
    }
    std::vector<Bytes> periods(int n)
    {
        std::vector<Bytes> v;
        for (int i = 0; i < n; i++)
            v.push_back(period());
        return v;
    }
};

static const std::vector<CyrfXact> SETUP = {
    W(0x1D, {0x38}), W(0x03, {0x0F}), W(0x06, {0x4A}), W(0x0B, {0x00}), W(0x10, {0xA4}), W(0x11, {0x05}),
    W(0x12, {0x0E}), W(0x1B, {0x55}), W(0x1C, {0x05}), W(0x32, {0x3C}), W(0x35, {0x14}), W(0x39, {0x01}),
    W(0x1E, {0x10}), W(0x1F, {0x00}), W(0x01, {0x10}), W(0x27, {0x02}), W(0x28, {0x02}),
};

static std::vector<CyrfXact> cat(std::initializer_list<std::vector<CyrfXact>> parts)
{
    std::vector<CyrfXact> v;
    for (auto &p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

/* Bound codes for MFG with the model's power TXPOWER_30mW (5): TX_CFG 0x0F -> 0x0D. */
static const std::vector<CyrfXact> BOUND_CODES = {
    W(0x0F, {0x28}), W(0x0E, {0x80}), W(0x15, {0x6C}), W(0x16, {0x6C}), W(0x22, Bytes(SOP1, SOP1 + 8)),
    R(0x03, {0x0F}), W(0x03, {0x0D}),
};

TEST_F(Devo, InitWritesTheSetUpThenScansAndTunes)
{
    for (u32 fixed : {0u, 123456u}) {
        test_bus.clear();
        memset(chip.regs, 0, sizeof(chip.regs));
        init(fixed);
        auto xs = cyrf_xacts();
        auto head =
            cat({SETUP,
                 {W(0x25, {0xFF}), R(0x25, Bytes(MFG, MFG + 6)), W(0x25, {0x00})},
                 {W(0x0F, {0x28}), W(0x0E, {0x80}), W(0x15, {0}), W(0x16, {0}), W(0x22, Bytes(SOP0, SOP0 + 8))}});
        ASSERT_GT(xs.size(), head.size());
        EXPECT_EQ(head, std::vector<CyrfXact>(xs.begin(), xs.begin() + (long)head.size()));
        /* then the 80-channel scan (its own test is with the driver), back to
         * transmit, and the first hop channel; a fixed id sets the bound codes */
        std::vector<CyrfXact> tail = {W(0x0F, {0x28}), W(0x0E, {0x80}), W(0x00, {4})};
        if (fixed)
            tail = cat({tail, BOUND_CODES});
        ASSERT_GT(xs.size(), tail.size());
        EXPECT_EQ(tail, std::vector<CyrfXact>(xs.end() - (long)tail.size(), xs.end())) << "fixed id " << fixed;
        EXPECT_EQ(81u, cyrf_writes_to(xs, CYRF_00_CHANNEL).size());
        /* the timer is armed for the first packet 2400 us on */
        EXPECT_TRUE(timer_enable & (1 << 2));
        EXPECT_EQ(1000u + 2400u, msec_cbtime[2]);
        EXPECT_EQ(fixed ? 0u : 1u, (u32)DEVO_Cmds(PROTOCMD_CHECK_AUTOBIND));
    }
}

TEST_F(Devo, TransmitterIdComesFromManufacturerIdOrModel)
{
    struct {
        u32 model_id, id;
        Bytes id_bytes; /* bytes 13-15 of a data packet before scrambling */
    } cases[] = {
        {0, AUTO_ID, {0x27, 0x85, 0x03}},
        {123456, 123456, {0x40, 0xE2, 0x01}},
        {0x12345678, 0x12345678, {0x78, 0x56, 0x34}}, /* bits 24-31 are never sent */
    };
    for (auto &c : cases) {
        init(c.model_id);
        EXPECT_EQ(c.id, (u32)DEVO_Cmds(PROTOCMD_CURRENT_ID));
        /* skip the bind packets of an auto-bind */
        Bytes p;
        for (int i = 0; i < 5; i++)
            p = unscramble(period());
        EXPECT_EQ(c.id_bytes, Bytes(p.begin() + 13, p.end())) << c.model_id;
        CLOCK_StopTimer();
    }
}

TEST_F(Devo, AutoBindSendsBindAndDataPacketsThenBinds)
{
    chip.tx_irq = CYRF_TXC_IRQ;
    init(0);
    EXPECT_NE(0u, PROTOCOL_Binding()) << "the bind dialog opens";
    size_t from = test_bus.size();
    auto p = periods(4);
    /* bind packets go out plain: type 0x8A, the counter after its decrement,
     * the hop channels, four id bytes, the suffix with the id XORed with MFG */
    EXPECT_EQ(Bytes({0x8A, 3, 0, 4, 8, 12, 0x12, 0xC6, 0x57, 0x78, 0x03, 8, 12, 0x35, 0x43, 0x54}), p[0]);
    EXPECT_EQ(Bytes({0x8A, 1, 0, 4, 8, 12, 0x12, 0xC6, 0x57, 0x78, 0x01, 8, 12, 0x35, 0x43, 0x54}), p[2]);
    /* the data packets between are scrambled; no fixed id: flags 0 */
    EXPECT_EQ(Bytes({0x8B, 0, 0, 0, 0, 0, 0, 0, 0, 0x0B, 0x02, 8, 12, 0x27, 0x85, 0x03}), unscramble(p[1]));
    EXPECT_EQ(Bytes({0x8C, 0, 0, 0, 0, 0, 0, 0, 0, 0x0B, 0x00, 8, 12, 0x27, 0x85, 0x03}), unscramble(p[3]));
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "bound after four packets";
    /* the bound codes take effect once the fourth packet is out, then the hop */
    auto xs = cyrf_xacts(from);
    auto crc = cyrf_writes_to(xs, CYRF_15_CRC_SEED_LSB);
    ASSERT_EQ(1u, crc.size());
    EXPECT_EQ(0x6C, crc[0]);
    EXPECT_EQ(std::vector<u8>({8}), cyrf_writes_to(xs, CYRF_00_CHANNEL));
    /* the first cycle after binding is 7 data packets and the beacon, then 9 and 1 */
    auto q = periods(18);
    for (int i = 0; i < 18; i++) {
        Bytes u = unscramble(q[i]);
        u8 type = u[0] & 0x0F;
        if (i == 7 || i == 17)
            EXPECT_EQ(0x07, type) << "packet " << i;
        else
            EXPECT_TRUE(type == 0x0B || type == 0x0C) << "packet " << i;
        EXPECT_EQ(3 - i % 4, u[10]) << "no fixed id: no flags";
    }
}

TEST_F(Devo, DataPacketsForEightChannels)
{
    const s32 values[8] = {10000, -10000, 5000, 0, 15000, -1, 1234, -5678};
    for (int i = 0; i < 8; i++)
        Channels[i] = values[i];
    init(123456);
    auto p = periods(3);
    /* 10000 -> 1600 = 0x0640, -10000 -> 1600 with sign bit 7 - 1, 5000 -> 800;
     * 15000 -> 2400 unclamped, -1 -> 0 with sign bit 7 - 1 (the channel is negative),
     * 1234 -> 197, -5678 -> 908 = 0x038C with sign bit 7 - 3.
     * byte 10: fixed id and bound: 0x80 | (3 - pkt_num) */
    EXPECT_EQ(Bytes({0x8B, 0x40, 0x06, 0x40, 0x06, 0x20, 0x03, 0, 0, 0x4B, 0x83, 8, 12, 0x40, 0xE2, 0x01}),
              unscramble(p[0]));
    EXPECT_EQ(Bytes({0x8C, 0x60, 0x09, 0, 0, 0xC5, 0, 0x8C, 0x03, 0x5B, 0x82, 8, 12, 0x40, 0xE2, 0x01}),
              unscramble(p[1]));
    EXPECT_EQ(0x8B, unscramble(p[2])[0]) << "groups alternate";
    /* scrambling: byte i ^= MFG[(i - 1) mod 4], byte 0 untouched */
    EXPECT_EQ(0x8B, p[0][0]);
    EXPECT_EQ(0x40 ^ 0x12, p[0][1]);
    EXPECT_EQ(0x01 ^ 0x57, p[0][15]);
}

TEST_F(Devo, SignBitFollowsTheChannelEvenWhenItScalesToZero)
{
    /* -1 ... -6 scale to magnitude 0 but are negative channels: the sign bit
     * is set for every negative channel, as the packet layout says */
    struct {
        s32 value;
        u8 lo;
        bool sign;
    } cases[] = {{0, 0, false}, {1, 0, false}, {6, 0, false}, {7, 1, false},
                 {-1, 0, true}, {-6, 0, true}, {-7, 1, true}, {-10000, 0x40, true}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.value);
        for (int i = 0; i < 12; i++)
            Channels[i] = 0;
        Channels[2] = c.value; /* group 0, k = 2: sign bit 7 - 2 */
        init(123456);
        auto p = unscramble(periods(1)[0]);
        EXPECT_EQ(0x8B, p[0]);
        EXPECT_EQ(c.lo, p[5]);
        EXPECT_EQ(c.sign ? 0x2B : 0x0B, p[9]);
    }
}

TEST_F(Devo, DataPacketsForTwelveChannelsAndAlternatingBeacons)
{
    Model.num_channels = 12;
    for (int i = 0; i < 12; i++)
        Channels[i] = (i + 1) * 1000 * (i % 2 ? -1 : 1);
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = 25;
    Model.limits[8].flags = CH_FAILSAFE_EN;
    Model.limits[8].failsafe = -50;
    Model.limits[11].flags = CH_FAILSAFE_EN | CH_REVERSE;
    Model.limits[11].failsafe = 100;
    Model.limits[10].failsafe = 77; /* not enabled: sent as 0 */
    init(123456);
    auto p = periods(20);
    for (auto &x : p)
        x = unscramble(x);
    /* channel 9 = 9000 -> 1440 = 0x05A0; 10 = -10000 -> 1600; 11 = 11000 -> 1760 = 0x06E0; 12 = -12000 -> 1920 */
    EXPECT_EQ(Bytes({0xCD, 0xA0, 0x05, 0x40, 0x06, 0xE0, 0x06, 0x80, 0x07, 0x5B}),
              Bytes(p[2].begin(), p[2].begin() + 10));
    const u8 groups[9] = {0xCB, 0xCC, 0xCD, 0xCB, 0xCC, 0xCD, 0xCB, 0xCC, 0xCD};
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(groups[i], p[i][0]) << i;
    }
    /* the beacon after nine data packets: lower first, then upper */
    EXPECT_EQ(Bytes({0xC7, 25, 0, 0, 0, 0, 0, 0, 0, 0x80}), Bytes(p[9].begin(), p[9].begin() + 10));
    EXPECT_EQ(0xC8, p[19][0]);
    EXPECT_EQ(Bytes({0xCE, 0, 0, 100}), Bytes(p[19].begin() + 1, p[19].begin() + 5));
    EXPECT_EQ(0x90, p[19][9]) << "enable bits of channels 9 and 12";
    EXPECT_EQ(0x80 | (3 - 3), p[19][10]);
    EXPECT_EQ(Bytes({0x40, 0xE2, 0x01}), Bytes(p[19].begin() + 13, p[19].end()));
    /* data resume with the group after the last one sent */
    EXPECT_EQ(0xCB, p[10][0]);
}

/* Once bound, the CRC seed c * 256 + c and the SOP code follow from the first
 * three manufacturer bytes: c = (m0 + (m1 >> 6) + m2) mod 256, 1 instead of 0;
 * SOP index = ((4 * m0 + m1 + m2) mod 256) mod 10. Worked out by hand. */
TEST_F(Devo, BoundCodesFollowFromTheManufacturerId)
{
    struct {
        u8 m0, m1, m2;
        u8 crc, sop;
    } cases[] = {
        {0x12, 0xC6, 0x57, 0x6C, 1}, /* 0x12 + 3 + 0x57; 0x165 -> 0x65 = 101 */
        {0x80, 0x00, 0x80, 0x01, 8}, /* 0x100 wraps to 0, taken as 1; 0x280 -> 0x80 = 128 */
        {0x00, 0xC0, 0xFD, 0x01, 9}, /* 3 + 0xFD = 0x100 -> 1; 0x1BD -> 0xBD = 189 */
        {0x40, 0x00, 0x00, 0x40, 0}, /* 4 * 0x40 = 0x100 -> 0, not 256 mod 10 = 6 */
        {0xFF, 0x7F, 0x01, 0x01, 4}, /* 0xFF + 1 + 1 = 0x101 -> 1; 0x47C -> 0x7C = 124 */
    };
    for (auto &c : cases) {
        chip.mfg[0] = c.m0;
        chip.mfg[1] = c.m1;
        chip.mfg[2] = c.m2;
        test_bus.clear();
        init(123456);
        auto xs = cyrf_xacts();
        /* the bound codes are the last seed and SOP code written by the set-up */
        auto lsb = cyrf_writes_to(xs, CYRF_15_CRC_SEED_LSB), msb = cyrf_writes_to(xs, CYRF_16_CRC_SEED_MSB);
        ASSERT_FALSE(lsb.empty());
        ASSERT_FALSE(msb.empty());
        EXPECT_EQ(c.crc, lsb.back()) << std::hex << (int)c.m0 << " " << (int)c.m1 << " " << (int)c.m2;
        EXPECT_EQ(c.crc, msb.back());
        Bytes sop;
        for (auto &x : xs)
            if (x.write && x.reg == CYRF_22_SOP_CODE)
                sop = x.data;
        const u8 sopcodes[10][8] = {
            {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91}, {0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F},
            {0xEF, 0x64, 0xB0, 0x2A, 0xD2, 0x8F, 0xB1, 0x2A}, {0x66, 0xCD, 0x7C, 0x50, 0xDD, 0x26, 0x7C, 0x50},
            {0x5C, 0xE1, 0xF6, 0x44, 0xAD, 0x16, 0xF6, 0x44}, {0x5A, 0xCC, 0xAE, 0x46, 0xB6, 0x31, 0xAE, 0x46},
            {0xA1, 0x78, 0xDC, 0x3C, 0x9E, 0x82, 0xDC, 0x3C}, {0xB9, 0x8E, 0x19, 0x74, 0x6F, 0x65, 0x18, 0x74},
            {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49}, {0x97, 0xE5, 0x14, 0x72, 0x7F, 0x1A, 0x14, 0x72},
        };
        EXPECT_EQ(Bytes(sopcodes[c.sop], sopcodes[c.sop] + 8), sop) << "SOP index " << (int)c.sop;
        CLOCK_StopTimer();
    }
}

/* The upper beacon fills bytes 1-4 only; bytes 5-8 are what the buffer held
 * from the packet before it (as sent, scrambled), scrambled once more. */
TEST_F(Devo, UpperBeaconKeepsBytesFiveToEightOfThePreviousPacket)
{
    Model.num_channels = 12;
    for (int i = 0; i < 12; i++)
        Channels[i] = 1000 * (i + 1);
    init(123456);
    auto p = periods(20);
    ASSERT_EQ(0xC8, p[19][0]);
    Bytes upper = unscramble(p[19]);
    EXPECT_EQ(Bytes(p[18].begin() + 5, p[18].begin() + 9), Bytes(upper.begin() + 5, upper.begin() + 9));
    /* the lower beacon writes all eight slots */
    Bytes lower = unscramble(p[9]);
    EXPECT_EQ(Bytes(8, 0), Bytes(lower.begin() + 1, lower.begin() + 9));
}

TEST_F(Devo, SixChannelsUseTwoGroupsAndTheLowerBeaconOnly)
{
    Model.num_channels = 6;
    for (int ch : {0, 5, 6, 7}) {
        Model.limits[ch].flags = CH_FAILSAFE_EN;
        Model.limits[ch].failsafe = (s8)(-10 - ch);
    }
    init(123456);
    auto p = periods(20);
    for (int i = 0; i < 20; i++) {
        Bytes u = unscramble(p[i]);
        if (i % 10 == 9) {
            /* slots 6 and 7 lie beyond the model's six channels */
            EXPECT_EQ(Bytes({0x87, 0xF6, 0, 0, 0, 0, 0xF1, 0, 0, 0x84}), Bytes(u.begin(), u.begin() + 10)) << i;
        } else {
            EXPECT_EQ(0x8B + (i - i / 10) % 2, u[0]) << i;
        }
    }
}

TEST_F(Devo, ChannelCountsOutsideTheRangeStayInBounds)
{
    struct {
        u8 model_channels;
        std::vector<u8> types;
    } cases[] = {
        {0, {0x4B, 0x4B, 0x4B}},   {1, {0x4B, 0x4B, 0x4B}},
        {5, {0x8B, 0x8C, 0x8B}},   {16, {0xCB, 0xCC, 0xCD}}, /* never beyond the 12 output channels */
        {255, {0xCB, 0xCC, 0xCD}},
    };
    for (auto &c : cases) {
        Model.num_channels = c.model_channels;
        init(123456);
        for (u8 t : c.types)
            EXPECT_EQ(t, period()[0]) << (int)c.model_channels;
        CLOCK_StopTimer();
    }
}

TEST_F(Devo, MagnitudesBeyondSixteenBitsWrap)
{
    Channels[0] = 300000;  /* 48000 = 0xBB80 */
    Channels[1] = -500000; /* 80000 = 0x13880: low 16 bits */
    Channels[2] = INT32_MAX;
    Channels[3] = INT32_MIN; /* no overflow on the way */
    init(123456);
    Bytes u = unscramble(period());
    s64 m2 = (s64)INT32_MAX * 1600 / 10000, m3 = -((s64)INT32_MIN * 1600 / 10000);
    EXPECT_EQ(Bytes({0x80, 0xBB, 0x80, 0x38, (u8)m2, (u8)(m2 >> 8), (u8)m3, (u8)(m3 >> 8), 0x5B}),
              Bytes(u.begin() + 1, u.begin() + 10));
}

TEST_F(Devo, HopsAfterEveryFourthPacketOverTheScannedChannels)
{
    memset(chip.rssi, 20, sizeof(chip.rssi));
    chip.rssi[70] = 1;
    chip.rssi[30] = 2;
    chip.rssi[50] = 3;
    chip.tx_irq = CYRF_TXC_IRQ;
    init(123456);
    size_t from = test_bus.size();
    auto p = periods(13);
    auto xs = cyrf_xacts(from);
    EXPECT_EQ(std::vector<u8>({30, 50, 70}), cyrf_writes_to(xs, CYRF_00_CHANNEL));
    /* the power is set again before each hop */
    EXPECT_EQ(std::vector<u8>({0x0D, 0x0D, 0x0D}), cyrf_writes_to(xs, CYRF_03_TX_CFG));
    /* bytes 11 and 12: the two channels after the current one, wrapping */
    const u8 next[4][2] = {{30, 50}, {50, 70}, {70, 30}, {30, 50}};
    for (int i = 0; i < 13; i++) {
        Bytes u = unscramble(p[i]);
        EXPECT_EQ(next[i / 4][0], u[11]) << i;
        EXPECT_EQ(next[i / 4][1], u[12]) << i;
        EXPECT_EQ(0x80 | (3 - i % 4), u[10]) << i;
    }
}

TEST_F(Devo, PlainCallbackDelaysAndMissingTransmitComplete)
{
    init(123456);
    std::vector<u16> d;
    size_t from = test_bus.size();
    for (int i = 0; i < 12; i++)
        period(&d);
    EXPECT_EQ(std::vector<u16>(24, 1200), d);
    /* never complete: 21 polls per packet, no hop */
    auto xs = cyrf_xacts(from);
    int polls = 0;
    for (auto &x : xs)
        polls += !x.write && x.reg == CYRF_04_TX_IRQ_STATUS;
    EXPECT_EQ(12 * 21, polls);
    EXPECT_TRUE(cyrf_writes_to(xs, CYRF_00_CHANNEL).empty());
    /* complete on the first poll: one read each */
    chip.tx_irq = CYRF_TXC_IRQ;
    memset(chip.reads, 0, sizeof(chip.reads));
    periods(4);
    EXPECT_EQ(4, chip.reads[CYRF_04_TX_IRQ_STATUS]);
}

TEST_F(Devo, TelemetryCallbackListensAfterThreeOfFourPackets)
{
    chip.tx_irq = CYRF_TXC_IRQ;
    init(123456, 1);
    std::vector<u16> d;
    size_t from = test_bus.size();
    for (int i = 0; i < 8; i++)
        period(&d);
    std::vector<u16> group = {900, 1300, 200, 900, 1300, 200, 900, 1300, 200, 900, 1500};
    std::vector<u16> two = group;
    two.insert(two.end(), group.begin(), group.end());
    EXPECT_EQ(two, d);
    auto xs = cyrf_xacts(from);
    /* six receive windows: receive mode, receiver started, back to transmit */
    auto xact = cyrf_writes_to(xs, CYRF_0F_XACT_CFG);
    EXPECT_EQ(6, std::count(xact.begin(), xact.end(), 0x2C));
    /* each window ends back in transmit mode, with the amplifier lines swapped back */
    std::vector<u8> modes, amp;
    for (int i = 0; i < 6; i++) {
        modes.insert(modes.end(), {0x2C, 0x28});
        amp.insert(amp.end(), {0x20, 0x80});
    }
    EXPECT_EQ(modes, xact);
    EXPECT_EQ(amp, cyrf_writes_to(xs, CYRF_0E_GPIO_CTRL));
    EXPECT_EQ(std::vector<u8>(6, 0x80), cyrf_writes_to(xs, CYRF_05_RX_CTRL));
    EXPECT_EQ(std::vector<u8>({8, 12}), cyrf_writes_to(xs, CYRF_00_CHANNEL));
}

TEST_F(Devo, TelemetryCallbackSkipsWindowsWhileBinding)
{
    chip.tx_irq = CYRF_TXC_IRQ;
    init(0, 1);
    std::vector<u16> d;
    for (int i = 0; i < 4; i++)
        period(&d);
    EXPECT_EQ(std::vector<u16>({900, 1500, 900, 1500, 900, 1500, 900, 1500}), d);
}

TEST_F(Devo, TelemetryCallbackReinitialisesAStuckChip)
{
    struct {
        u8 tx_irq, tx_ctrl;
        bool stuck;
    } cases[] = {
        {0x20, 0x00, true},  /* transmit error */
        {0x00, 0x80, true},  /* start bit never cleared */
        {0x22, 0x00, false}, /* complete: the error bit does not count */
        {0x02, 0x80, true},  /* complete, but the start bit is still set */
        {0x00, 0x00, false}, /* no answer at all: carry on */
    };
    for (auto &c : cases) {
        chip.tx_irq = c.tx_irq;
        chip.tx_ctrl = c.tx_ctrl;
        init(123456, 1);
        size_t from = test_bus.size();
        std::vector<u16> d;
        period(&d);
        auto xs = cyrf_xacts(from);
        /* the set-up table, the bound codes, the current channel; no rescan */
        auto first = std::find(xs.begin(), xs.end(), SETUP[0]);
        if (c.stuck) {
            ASSERT_NE(xs.end(), first) << (int)c.tx_irq;
            auto want = cat({SETUP, BOUND_CODES, {W(0x00, {4})}});
            ASSERT_GE(xs.end() - first, (long)want.size());
            EXPECT_EQ(want, std::vector<CyrfXact>(first, first + (long)want.size()));
            EXPECT_EQ(std::vector<u16>({900, 1500}), d);
        } else {
            EXPECT_EQ(xs.end(), first);
            EXPECT_EQ(std::vector<u16>({900, 1300, 200}), d);
        }
        EXPECT_LE(cyrf_writes_to(xs, CYRF_00_CHANNEL).size(), 1u);
        CLOCK_StopTimer();
    }
}

/* With the desktop's stub bus every read is 0: no transmit ever completes and
 * nothing is received, yet the protocol keeps its rate. */
TEST_F(Devo, RunsIndefinitelyOnTheStubBus)
{
    for (int telemetry : {0, 1}) {
        for (u32 fixed : {0u, 123456u}) {
            TEST_SetBusResponder(nullptr); /* echo, like the desktop */
            TEST_SetMs(1000);
            test_bus.clear();
            init(fixed, telemetry);
            size_t from = test_bus.size();
            TEST_RunTicks(2400 * 500);
            auto xs = cyrf_xacts(from);
            /* one packet per 2400 ms of this host's clock (a unit is a ms) */
            EXPECT_EQ(500u, cyrf_packets(xs).size()) << telemetry << " " << fixed;
            EXPECT_LT(xs.size(), 500u * 60) << "bounded bus work per packet";
            EXPECT_TRUE(timer_enable & (1 << 2));
            EXPECT_EQ(0u, PROTOCOL_Binding()) << "a bind ends on its own";
            CLOCK_StopTimer();
        }
    }
}

TEST_F(Devo, FixedIdBindFlagsFourDataPackets)
{
    init(123456);
    auto before = periods(8); /* packet 9 of the cycle is next, then the beacon */
    DEVO_Cmds(PROTOCMD_BIND);
    EXPECT_NE(0u, PROTOCOL_Binding());
    auto p = periods(7);
    /* data, beacon (flagged, not counted), data, data, data, then bound again */
    const u8 flags[7] = {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0x80, 0x80};
    const u8 types[7] = {0x8B, 0x87, 0x8C, 0x8B, 0x8C, 0x8B, 0x8C};
    for (int i = 0; i < 7; i++) {
        Bytes u = unscramble(p[i]);
        EXPECT_EQ(types[i], u[0]) << i;
        EXPECT_EQ(flags[i] | (3 - (8 + i) % 4), u[10]) << i;
        if (i == 4) {
            EXPECT_EQ(0u, PROTOCOL_Binding()) << "the bind ends with the fourth data packet";
        }
    }
    EXPECT_EQ(0x80 | 3, unscramble(before[0])[10]);
}

TEST_F(Devo, Commands)
{
    EXPECT_EQ(12u, DEVO_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(8u, DEVO_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ((uintptr_t)TELEM_DEVO, DEVO_Cmds(PROTOCMD_TELEMETRYTYPE));
    Model.fixed_id = 0;
    EXPECT_EQ(1u, DEVO_Cmds(PROTOCMD_CHECK_AUTOBIND));
    Model.fixed_id = 5;
    EXPECT_EQ(0u, DEVO_Cmds(PROTOCMD_CHECK_AUTOBIND));

    struct {
        s16 opt, stored;
        int state;
    } opts[] = {{0, 0, PROTO_TELEM_ON}, {1, 1, PROTO_TELEM_OFF}, {7, 0, PROTO_TELEM_ON}, {-1, 0, PROTO_TELEM_ON}};
    for (auto &o : opts) {
        Model.proto_opts[0] = o.opt;
        const char **t = (const char **)DEVO_Cmds(PROTOCMD_GETOPTIONS);
        ASSERT_NE(nullptr, t);
        EXPECT_STREQ("Telemetry", t[0]);
        EXPECT_STREQ("On", t[1]);
        EXPECT_STREQ("Off", t[2]);
        EXPECT_EQ(nullptr, t[3]);
        EXPECT_EQ(nullptr, t[4]);
        EXPECT_EQ(o.stored, Model.proto_opts[0]) << "an unknown value falls back to On";
        EXPECT_EQ(o.state, (int)(intptr_t)DEVO_Cmds(PROTOCMD_TELEMETRYSTATE));
    }

    init(123456);
    EXPECT_TRUE(timer_enable & (1 << 2));
    EXPECT_EQ(1, (int)(intptr_t)DEVO_Cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2)) << "deinit stops the timer";
    init(123456);
    EXPECT_EQ(1, (int)(intptr_t)DEVO_Cmds(PROTOCMD_RESET)) << "the stub reset always answers";
    EXPECT_FALSE(timer_enable & (1 << 2));
}

/* ---- telemetry from scripted receiver replies ---- */

static bool marked(int id) { return Telemetry.updated[id / 32] & (1u << (id % 32)); }

static u32 gps_time(u32 y, u32 mo, u32 d, u32 h, u32 mi, u32 s)
{
    return y << 26 | mo << 22 | d << 17 | h << 12 | mi << 6 | s;
}

TEST_F(Devo, TelemetryRepliesFillTheStore)
{
    struct Case {
        const char *name;
        Bytes reply;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"volt and rpm", report_bytes(0x30, {50, 9, 0, 9, 75, 9, 10, 9, 0}),
         [] {
             EXPECT_EQ(50, Telemetry.value[TELEM_DEVO_VOLT1]);
             EXPECT_EQ(0, Telemetry.value[TELEM_DEVO_VOLT2]);
             EXPECT_EQ(75, Telemetry.value[TELEM_DEVO_VOLT3]);
             EXPECT_EQ(1200, Telemetry.value[TELEM_DEVO_RPM1]);
             EXPECT_EQ(0, Telemetry.value[TELEM_DEVO_RPM2]);
             EXPECT_TRUE(marked(TELEM_DEVO_VOLT1));
             EXPECT_FALSE(marked(TELEM_DEVO_VOLT2));
             EXPECT_TRUE(marked(TELEM_DEVO_VOLT3));
             EXPECT_TRUE(marked(TELEM_DEVO_RPM1));
             EXPECT_FALSE(marked(TELEM_DEVO_RPM2));
         }},
        {"temperatures", report_bytes(0x31, {20, 30, 0xFF, 0}),
         [] {
             EXPECT_EQ(20, Telemetry.value[TELEM_DEVO_TEMP1]);
             EXPECT_EQ(30, Telemetry.value[TELEM_DEVO_TEMP2]);
             EXPECT_EQ(255, Telemetry.value[TELEM_DEVO_TEMP3]);
             EXPECT_EQ(0, Telemetry.value[TELEM_DEVO_TEMP4]);
             EXPECT_TRUE(marked(TELEM_DEVO_TEMP1));
             EXPECT_FALSE(marked(TELEM_DEVO_TEMP3)) << "0xFF is no reading";
             EXPECT_TRUE(marked(TELEM_DEVO_TEMP4));
         }},
        {"longitude east", report(0x32, "01234.5678E"),
         [] {
             EXPECT_EQ(12 * 3600000 + 34 * 60000 + 5678 * 6, Telemetry.gps.longitude);
             EXPECT_TRUE(marked(TELEM_GPS_LONG));
         }},
        {"longitude west", report(0x32, "17959.9999W"),
         [] { EXPECT_EQ(-(179 * 3600000 + 59 * 60000 + 9999 * 6), Telemetry.gps.longitude); }},
        {"latitude south", report(0x33, "4507.1234S"),
         [] {
             EXPECT_EQ(-(45 * 3600000 + 7 * 60000 + 1234 * 6), Telemetry.gps.latitude);
             EXPECT_TRUE(marked(TELEM_GPS_LAT));
         }},
        {"latitude north", report(0x33, "0030.0000N"), [] { EXPECT_EQ(30 * 60000, Telemetry.gps.latitude); }},
        {"altitude", report(0x34, "12.5"),
         [] {
             EXPECT_EQ(12500, Telemetry.gps.altitude);
             EXPECT_TRUE(marked(TELEM_GPS_ALT));
         }},
        {"altitude three decimals of seven bytes", report(0x34, "1234.5678"),
         [] { EXPECT_EQ(1234560, Telemetry.gps.altitude); }},
        {"altitude after the third decimal", report(0x34, "1.23456"), [] { EXPECT_EQ(1234, Telemetry.gps.altitude); }},
        {"altitude without a point", report(0x34, "123"), [] { EXPECT_EQ(123000, Telemetry.gps.altitude); }},
        {"altitude empty", report(0x34, ""),
         [] {
             EXPECT_EQ(0, Telemetry.gps.altitude);
             EXPECT_FALSE(marked(TELEM_GPS_ALT));
         }},
        {"speed from byte 7", report(0x35, "XXXXXX3.25"),
         [] {
             EXPECT_EQ(3250u, Telemetry.gps.velocity);
             EXPECT_TRUE(marked(TELEM_GPS_SPEED));
         }},
        {"time", report(0x36, "123456241225"),
         [] {
             EXPECT_EQ(gps_time(25, 12, 24, 12, 34, 56), Telemetry.gps.time);
             EXPECT_TRUE(marked(TELEM_GPS_TIME));
         }},
        {"wrong id", report_bytes(0x30, {50, 0, 60}, 123457),
         [] {
             EXPECT_EQ(0, Telemetry.value[TELEM_DEVO_VOLT1]);
             EXPECT_FALSE(marked(TELEM_DEVO_VOLT1));
         }},
        {"type outside 0x30-0x3F", report_bytes(0x40, {50}), [] { EXPECT_EQ(0, Telemetry.value[TELEM_DEVO_VOLT1]); }},
        {"unknown type in range", report_bytes(0x37, {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}),
         [] {
             for (int id = 1; id <= 9; id++)
                 EXPECT_EQ(0, Telemetry.value[id]) << id;
             EXPECT_EQ(0u, Telemetry.updated[0] | Telemetry.updated[1] | Telemetry.updated[2]);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        memset(&Telemetry, 0, sizeof(Telemetry));
        chip.tx_irq = CYRF_TXC_IRQ;
        chip.rx_irq = {CYRF_RXC_IRQ, 0x00};
        chip.rx_irq_pos = 0;
        chip.rx_count = 16;
        Bytes scrambled = c.reply;
        for (int i = 1; i < 16; i++)
            scrambled[i] ^= MFG[(i - 1) % 4];
        memcpy(chip.rx, scrambled.data(), 16);
        init(123456, 1);
        period(); /* the first packet is followed by a receive window */
        c.check();
        CLOCK_StopTimer();
    }
}

TEST_F(Devo, ReceiveWindowReadsOnlyCompleteErrorFreePackets)
{
    struct {
        std::vector<u8> irq;
        u8 count;
        bool parsed;
        int buffer_bytes;
    } cases[] = {
        {{0x02, 0x00}, 16, true, 16}, {{0x02, 0x02}, 7, true, 7}, {{0x03}, 16, false, 0}, /* receive error */
        {{0x00}, 16, false, 0},                                                           /* nothing */
        {{0x02, 0x04}, 16, false, 0}, /* second reading adds a flag: not clean */
        {{0x06}, 16, false, 0},       /* low two bits fine, third set */
        {{0x02, 0x00}, 40, true, 16}, /* the chip holds at most 16 */
    };
    for (auto &c : cases) {
        memset(&Telemetry, 0, sizeof(Telemetry));
        chip.tx_irq = CYRF_TXC_IRQ;
        chip.rx_irq = c.irq;
        chip.rx_irq_pos = 0;
        chip.rx_count = c.count;
        Bytes r = report_bytes(0x31, {1, 2, 3, 4, 5, 6});
        for (int i = 1; i < 16; i++)
            r[i] ^= MFG[(i - 1) % 4];
        memcpy(chip.rx, r.data(), 16);
        init(123456, 1);
        size_t from = test_bus.size();
        period();
        auto xs = cyrf_xacts(from);
        int got = 0;
        for (auto &x : xs)
            if (!x.write && x.reg == CYRF_21_RX_BUFFER)
                got += (int)x.data.size();
        EXPECT_EQ(c.buffer_bytes, got) << (int)c.irq[0] << " count " << (int)c.count;
        EXPECT_EQ(c.parsed && c.count >= 5 ? 4 : 0, Telemetry.value[TELEM_DEVO_TEMP4]);
        if (c.parsed) {
            EXPECT_EQ(std::vector<u8>({0x80}), cyrf_writes_to(xs, CYRF_07_RX_IRQ_STATUS));
        }
        CLOCK_StopTimer();
    }
}

TEST_F(Devo, EmulatedReceiverReportsChangingValues)
{
    TEST_SetEmulatedTelemetry(1);
    init(123456, 1);
    int volt_seen = 0, temp_seen = 0, gps_seen = 0;
    for (int i = 0; i < 200; i++) {
        memset(&Telemetry, 0, sizeof(Telemetry));
        std::vector<u16> d;
        period(&d);
        if (d.size() == 3) {
            /* after a receive window every value reads as fresh */
            for (int w = 0; w < 3; w++)
                EXPECT_EQ(0xFFFFFFFFu, Telemetry.updated[w]);
            EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DEVO_RPM2));
            EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_GPS_HEADING));
        } else {
            EXPECT_EQ(0u, Telemetry.updated[0]) << "no window after the fourth packet";
        }
        volt_seen += Telemetry.value[TELEM_DEVO_VOLT1] != 0;
        temp_seen += Telemetry.value[TELEM_DEVO_TEMP1] != 0;
        gps_seen += Telemetry.gps.time != 0;
    }
    EXPECT_GT(volt_seen, 0);
    EXPECT_GT(temp_seen, 0);
    EXPECT_GT(gps_seen, 0);
    TEST_SetEmulatedTelemetry(0);
}

/* Through the protocol manager, as the running emulator starts a DEVO model. */
TEST_F(Devo, ManagerRunsDevoFromTheTick)
{
    Telemetry.value[TELEM_DEVO_VOLT1] = 99; /* loading a protocol clears the store */
    Model.fixed_id = 0;
    PROTOCOL_Init(0);
    EXPECT_TRUE(proto_state & PROTO_READY);
    EXPECT_EQ(0, Telemetry.value[TELEM_DEVO_VOLT1]);
    EXPECT_EQ(TELEM_DEVO, PROTOCOL_GetTelemetryType());
    EXPECT_EQ(PROTO_TELEM_OFF, PROTOCOL_GetTelemetryState());
    EXPECT_EQ(1, PROTOCOL_AutoBindEnabled());
    EXPECT_EQ(AUTO_ID, PROTOCOL_CurrentID());
    EXPECT_NE(0u, PROTOCOL_Binding());
    size_t from = test_bus.size();
    TEST_RunTicks(2400 * 4);
    EXPECT_EQ(4u, cyrf_packets(cyrf_xacts(from)).size());
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "bound after four packets";

    /* switching telemetry on restarts the protocol with the listening callback */
    Model.proto_opts[0] = 0;
    PROTOCOL_SetOptions();
    EXPECT_EQ(PROTO_TELEM_ON, PROTOCOL_GetTelemetryState());
    u32 start = CLOCK_getms();
    from = test_bus.size();
    TEST_RunTicks(2400); /* the first packet is due 2400 on */
    EXPECT_EQ(1u, cyrf_packets(cyrf_xacts(from)).size());
    EXPECT_EQ(start + 2400 + 900, msec_cbtime[2]) << "the telemetry callback checks the transmission 900 us on";

    PROTOCOL_DeInit();
    from = test_bus.size();
    TEST_RunTicks(10000);
    EXPECT_TRUE(cyrf_packets(cyrf_xacts(from)).empty()) << "nothing is sent once stopped";
}
