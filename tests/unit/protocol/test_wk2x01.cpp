/* WK2801, WK2601 and WK2401 on the fake CYRF6936: the set-up, ids, bind,
 * data and beacon packets worked out by hand, hopping and delays, independent
 * decoders of each data packet with round trips, and a long run. */
#include "chip_proto.h"
#include "cyrf_fake.h"
#include <array>

namespace
{

/* The fake chip's manufacturer id. With the hop channels 4, 8, 12 of a silent
 * scan the id of a model without a fixed id is
 *   (4 ^ 0x12 ^ 0x78) << 16 | (8 ^ 0xC6 ^ 0x9A) << 8 | (12 ^ 0x57 ^ 0xBC) = 0x6E54E7,
 * so the packet tail is E7 54 E<pkt_num> (WK2401: E6 54 E<n>, bind 16 54 E<n>).
 * The fixed id 123456 = 0x1E240 becomes
 *   (0x78900 & 0x0FFC00) | (0x78 & 0x300) | 0x40 = 0x78840: tail 40 88 7<n>. */
const u8 MFG[6] = {0x12, 0xC6, 0x57, 0x78, 0x9A, 0xBC};
const Bytes SOP = {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49};

/* ---- independent decoders, from the packet layouts ---- */

bool checksum_ok(const Bytes &p, u8 init)
{
    u8 x = init, s = init;
    for (int i = 0; i < 14; i++) {
        x ^= p[i];
        s = (u8)(s + p[i]);
    }
    return p.size() == 16 && p[14] == x && p[15] == s;
}

/* Eight signed values: magnitudes in bytes 0-3 and 5-8, their bits 8-9 two
 * per channel in the word of bytes 4 (high) and 9 (low), channel 1 at the top,
 * the signs in byte 13. */
std::array<int, 8> decode_2801(const Bytes &p)
{
    std::array<int, 8> v;
    int word = p[4] << 8 | p[9];
    for (int i = 0; i < 8; i++) {
        int m = p[i < 4 ? i : i + 1] | ((word >> (14 - 2 * i)) & 3) << 8;
        v[i] = (p[13] >> i & 1) ? -m : m;
    }
    return v;
}

struct Decoded2601 {
    int ch[4];     /* channels 1-4 (channel 3 is the throttle in "6+1") */
    int p, q;      /* the two 10-bit values of bytes 6 and 5 with byte 9's high bits */
    int frame;     /* byte 9 bits 0-1 */
    u8 flags, ch5; /* byte 7; byte 8 */
};

Decoded2601 decode_2601(const Bytes &p)
{
    Decoded2601 d;
    for (int i = 0; i < 4; i++) {
        int pair = p[4] >> (6 - 2 * i) & 3;
        int m = p[i] | (pair & 1) << 8;
        d.ch[i] = (pair & 2) ? -m : m;
    }
    d.frame = (p[9] & 3);
    d.p = p[6] | ((p[9] >> 4) & 3) << 8;
    d.q = p[5] | ((p[9] >> 6) & 3) << 8;
    d.flags = p[7];
    d.ch5 = p[8];
    return d;
}

/* Four channels as (coarse, fine) 10-bit pairs around 512: channels 1-2 in
 * bytes 0-3, 3-4 in bytes 5-8, their bits 8-9 one nibble each in the word of
 * bytes 4 and 9. The magnitude is coarse * 4 + fine, or 2048 + fine once
 * coarse reached 511. */
std::array<int, 4> decode_2401(const Bytes &p)
{
    static const int at[4] = {0, 2, 5, 7};
    std::array<int, 4> v;
    int word = p[4] << 8 | p[9];
    for (int i = 0; i < 4; i++) {
        int nib = word >> (12 - 4 * i) & 0xF;
        int cv = p[at[i]] | (nib >> 2) << 8, fv = p[at[i] + 1] | (nib & 3) << 8;
        int coarse = cv - 512, fine = fv - 512;
        bool neg = coarse < 0 || (coarse == 0 && fine < 0);
        int m = (coarse < 0 ? -coarse : coarse), f = (fine < 0 ? -fine : fine);
        int mag = m == 511 ? 2048 + f : m * 4 + f;
        v[i] = neg ? -mag : mag;
    }
    return v;
}

class Wk : public ChipProto<FakeCyrf, CyrfDecoder, CYRF6936>
{
  protected:
    void SetUp() override
    {
        ChipProto::SetUp();
        memcpy(chip.mfg, MFG, 6);
        chip.tx_irq = CYRF_TXC_IRQ;
        Transmitter.mode = MODE_1; /* a bind watches gui.aileron and gui.elevator */
        gui.aileron = gui.elevator = gui.throttle = gui.rudder = 5;
        Model.num_channels = 8;
    }
    void start(int protocol, u32 fixed_id = 0)
    {
        use(protocol, WK2x01_Cmds);
        Model.fixed_id = fixed_id;
        init();
        sent.take();
    }
    /* Past the three bind packets of a start. */
    void skip_bind() { packets(3); }
};

TEST_F(Wk, StartWritesTheSetUpScansAndArmsTheTimer)
{
    const std::vector<CyrfXact> head = {
        W(0x03, {0x2D}), /* power 30mW (5) | 0x28 */
        W(0x06, {0x4A}), W(0x0B, {0x00}), W(0x0C, {0xC0}), W(0x0D, {0x04}), W(0x0F, {0x2C}),
        W(0x10, {0xEE}), W(0x1B, {0x55}), W(0x1C, {0x05}), W(0x1D, {0x18}), W(0x32, {0x3C}),
        W(0x35, {0x14}), W(0x1E, {0x90}), W(0x1F, {0x00}), W(0x01, {0x10}), W(0x0F, {0x2C}),
        W(0x28, {0x02}), W(0x27, {0x02}), W(0x22, SOP),    W(0x0F, {0x28}), W(0x1E, {0x10}),
        W(0x0E, {0x20}), W(0x0F, {0x2C}), W(0x0F, {0x28}), W(0x0E, {0x80}), /* transmit mode */
    };
    for (int protocol : {PROTOCOL_WK2801, PROTOCOL_WK2601, PROTOCOL_WK2401}) {
        SCOPED_TRACE(protocol);
        TEST_SetMs(1000);
        TEST_ClearConsole();
        test_bus.clear();
        start(protocol);
        auto xs = cyrf_xacts();
        ASSERT_GT(xs.size(), head.size());
        EXPECT_EQ(head, std::vector<CyrfXact>(xs.begin(), xs.begin() + (long)head.size()));
        /* the scan (tested with the driver), then the id from the manufacturer
         * bytes and the first hop channel, set twice */
        const std::vector<CyrfXact> tail = {
            W(0x0F, {0x28}), W(0x0E, {0x80}), W(0x00, {4}), W(0x25, {0xFF}), R(0x25, Bytes(MFG, MFG + 6)),
            W(0x25, {0x00}), W(0x00, {4})};
        EXPECT_EQ(tail, std::vector<CyrfXact>(xs.end() - (long)tail.size(), xs.end()));
        EXPECT_EQ("Radio Channels: 04 08 0c\n", TEST_Console());
        EXPECT_TRUE(timer_enable & (1 << 2));
        EXPECT_EQ(1000u + 2800u, msec_cbtime[2]) << "first packet 2800 us on";
        EXPECT_EQ(8344u, PROTOCOL_Binding()) << "every start binds for 8344 ms";
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
    }
    /* a fixed id is not mixed with the chip's id, which is then not read */
    test_bus.clear();
    start(PROTOCOL_WK2601, 123456);
    for (auto &x : cyrf_xacts())
        EXPECT_NE(CYRF_25_MFG_ID, x.reg);
    CLOCK_StopTimer();
    /* the scan keeps to channels 4 ... 79: quiet channels 3 and 79 */
    for (int i = 0; i < 80; i++)
        chip.rssi[i] = 10;
    chip.rssi[3] = chip.rssi[79] = 0;
    TEST_ClearConsole();
    start(PROTOCOL_WK2801);
    EXPECT_EQ("Radio Channels: 4f 04 08\n", TEST_Console());
}

TEST_F(Wk, BindPacketsWorkedOutByHand)
{
    struct {
        int protocol;
        u32 fixed_id;
        std::vector<Bytes> packets;
    } cases[] = {
        /* template t0 t1, the channels, t2, channel 3, FF 00 00 32, the tail,
         * t3; XOR and sum from t4 */
        {PROTOCOL_WK2801,
         0,
         {{0xC5, 0x34, 4, 8, 0x60, 12, 0xFF, 0, 0, 0x32, 0xE7, 0x54, 0xE0, 0x00, 0x2A, 0xE2},
          {0xC5, 0x34, 4, 8, 0x60, 12, 0xFF, 0, 0, 0x32, 0xE7, 0x54, 0xE1, 0x00, 0x2B, 0xE3},
          {0xC5, 0x34, 4, 8, 0x60, 12, 0xFF, 0, 0, 0x32, 0xE7, 0x54, 0xE2, 0x00, 0x28, 0xE4}}},
        {PROTOCOL_WK2601, 0, {{0xB9, 0x45, 4, 8, 0xB0, 12, 0xFF, 0, 0, 0x32, 0xE7, 0x54, 0xE0, 0xF1, 0x19, 0x3D}}},
        {PROTOCOL_WK2401, 0, {{0xA5, 0x23, 4, 8, 0xD0, 12, 0xFF, 0, 0, 0x32, 0x16, 0x54, 0xE0, 0xF0, 0xC9, 0x1B}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.protocol);
        start(c.protocol, c.fixed_id);
        auto s = packets(c.packets.size());
        for (size_t i = 0; i < s.size(); i++)
            EXPECT_EQ(c.packets[i], s[i].bytes) << "bind packet " << i;
        CLOCK_StopTimer();
    }
    /* every variant's bind packet with a fixed id carries the rearranged id */
    for (int protocol : {PROTOCOL_WK2601, PROTOCOL_WK2401}) {
        start(protocol, 123456);
        Bytes p = packet().bytes;
        EXPECT_EQ(protocol == PROTOCOL_WK2401 ? 0x10 : 0x40, p[10]) << protocol; /* 2401: (0x41 & 0x0E) | 0x10 */
        EXPECT_EQ(0x88, p[11]);
        EXPECT_EQ(0x70, p[12]);
        CLOCK_StopTimer();
    }
    /* the fixed id's bits 18-19 become bits 8-9 (bits 8-17 move up by two) */
    start(PROTOCOL_WK2601, 0xC0000);
    Bytes p = packet().bytes;
    EXPECT_EQ(0x00, p[10]);
    EXPECT_EQ(0x03, p[11]);
    EXPECT_EQ(0x00, p[12] & 0xF0);
    CLOCK_StopTimer();
}

TEST_F(Wk, ThreeBindPacketsThenDataEveryVariant)
{
    for (int protocol : {PROTOCOL_WK2801, PROTOCOL_WK2601, PROTOCOL_WK2401}) {
        SCOPED_TRACE(protocol);
        start(protocol);
        auto s = packets(20);
        static const u8 bind_head[3][2] = {{0xC5, 0x34}, {0xB9, 0x45}, {0xA5, 0x23}};
        const u8 *head = bind_head[protocol - PROTOCOL_WK2801];
        for (int i = 0; i < 20; i++) {
            bool bind = s[i].bytes[0] == head[0] && s[i].bytes[1] == head[1] && s[i].bytes[9] == 0x32;
            EXPECT_EQ(i < 3, bind) << "packet " << i;
            /* pkt_num counts 0-11 in the tail */
            EXPECT_EQ(i % 12, s[i].bytes[12] & 0x0F) << "packet " << i;
        }
        EXPECT_EQ(0u, PROTOCOL_Binding()) << "the bind state ends with the third bind packet";
        CLOCK_StopTimer();
    }
}

TEST_F(Wk, HopsEveryFourthPacketWithTheModelsPower)
{
    start(PROTOCOL_WK2401);
    std::vector<u16> delays;
    size_t from = test_bus.size();
    auto s = packets(26, &delays);
    for (size_t i = 0; i < delays.size(); i++)
        EXPECT_EQ(i % 2 ? 1200 : 1600, delays[i]) << "call " << i; /* 2800 us a packet */
    static const u8 hops[3] = {4, 8, 12};
    for (int i = 0; i < 26; i++)
        EXPECT_EQ(hops[i / 4 % 3], s[i].channel) << "packet " << i;
    /* at every change of channel the power is written again */
    auto xs = cyrf_xacts(from);
    EXPECT_EQ(std::vector<u8>(6, 0x2D), cyrf_writes_to(xs, CYRF_03_TX_CFG));
    /* a new power goes out from the next change of channel */
    Model.tx_power = TXPOWER_100mW;
    s = packets(8);
    EXPECT_EQ(0x2D, s[0].tx_cfg) << "packets 26 and 27 stay on the old power";
    EXPECT_EQ(0x2D, s[1].tx_cfg);
    for (int i = 2; i < 8; i++)
        EXPECT_EQ(0x2E, s[i].tx_cfg) << "packet " << 26 + i;
    EXPECT_EQ(8, s[2].channel);
    /* each transmission is waited for: up to 20 status reads */
    chip.tx_irq = 0;
    from = test_bus.size();
    step();
    EXPECT_EQ(20u, std::count_if(test_bus.begin() + (long)from, test_bus.end(), [](const TestBusEvent &e) {
                  return e.kind == BUS_XFER && e.out == CYRF_04_TX_IRQ_STATUS;
              }));
}

TEST_F(Wk, Wk2801DataPacketsWorkedOutByHand)
{
    const s32 ch[8] = {10000, -10000, 5000, -2500, 15000, -30000, 1, -26};
    for (int i = 0; i < 8; i++)
        Channels[i] = ch[i];
    start(PROTOCOL_WK2801);
    auto s = packets(4);
    /* magnitudes 400 400 200 100 600 1023 0 1; high bits 01 01 00 00 10 11 00 00
     * = 0x50B0; signs of channels 2, 4, 6, 8 = 0xAA; checksums from 0x25 */
    EXPECT_EQ(Bytes({0x90, 0x90, 0xC8, 0x64, 0x50, 0x58, 0xFF, 0x00, 0x01, 0xB0, 0xE7, 0x54, 0xE3, 0xAA, 0x35, 0x91}),
              s[3].bytes);
    EXPECT_EQ((std::array<int, 8>{400, -400, 200, -100, 600, -1023, 0, -1}), decode_2801(s[3].bytes));
}

TEST_F(Wk, Wk2801RoundTrip)
{
    start(PROTOCOL_WK2801);
    skip_bind();
    u32 seed = 0xC0FFEE;
    for (int n = 0; n < 300; n++) {
        s32 ch[8];
        for (int i = 0; i < 8; i++)
            Channels[i] = ch[i] = (s32)(rand32_r(&seed, 0) % 51151) - 25575; /* +-1023 steps of 25 */
        Bytes p;
        do
            p = packet().bytes;
        while (checksum_ok(p, 0x1C)); /* pass over the beacon */
        ASSERT_TRUE(checksum_ok(p, 0x25)) << n;
        auto v = decode_2801(p);
        for (int i = 0; i < 8; i++)
            ASSERT_LT(abs(v[i] * 25 - ch[i]), 25) << "packet " << n << " channel " << i + 1 << ": " << ch[i];
    }
}

TEST_F(Wk, Wk2801BeaconsReportTheFailSafes)
{
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -100;
    Model.limits[2].flags = CH_FAILSAFE_EN;
    Model.limits[2].failsafe = 50;
    Model.limits[4].flags = CH_FAILSAFE_EN;
    Model.limits[4].failsafe = 127;
    Model.limits[7].flags = CH_FAILSAFE_EN;
    Model.limits[7].failsafe = -128;
    Model.limits[1].failsafe = 77; /* not enabled: not sent */
    start(PROTOCOL_WK2801);
    auto s = packets(3 + 16);
    /* seven data packets, then the beacon; the first reports channels 5-8,
     * the next 3, 2, 1, 4 */
    for (int i = 3; i < 19; i++) {
        bool beacon = i == 10 || i == 18;
        EXPECT_EQ(beacon, checksum_ok(s[i].bytes, 0x1C)) << "packet " << i;
        EXPECT_EQ(!beacon, checksum_ok(s[i].bytes, 0x25)) << "packet " << i;
    }
    /* slot 0 channel 5 at 127 + 128, slot 3 channel 8 at -128 + 128 = 0 (but
     * enabled); byte 4 0x40 for the second group; the channels; 0x99 without a
     * fixed id */
    EXPECT_EQ(Bytes({0x09, 0xFF, 0x00, 0x00, 0x40, 0x00, 4, 8, 12, 0x99, 0xE7, 0x54, 0xEA, 0x00, 0x6A, 0x3A}),
              s[10].bytes);
    /* channel 3 at 50 + 128 in slot 0, channel 1 at -100 + 128 in slot 2 */
    EXPECT_EQ(Bytes({0x05, 0xB2, 0x00, 0x1C, 0x00, 0x00, 4, 8, 12, 0x99, 0xE7, 0x54, 0xE6, 0x00, 0x7B, 0xC1}),
              s[18].bytes);
}

TEST_F(Wk, Wk2801WithAFixedIdBindsThroughOneBeacon)
{
    start(PROTOCOL_WK2801, 123456);
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "no bind at the start";
    EXPECT_EQ(0u, WK2x01_Cmds(PROTOCMD_CHECK_AUTOBIND));
    auto s = packets(8);
    for (int i = 0; i < 7; i++)
        EXPECT_TRUE(checksum_ok(s[i].bytes, 0x25)) << "data from the first packet: " << i;
    EXPECT_EQ(0x1B, s[7].bytes[9]) << "the beacon of a fixed id";
    EXPECT_EQ(Bytes({0x40, 0x88, 0x77}), slice(s[7].bytes, 10, 3));
    /* bind: the next beacon asks for a bind, the one after it no longer */
    WK2x01_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(8344u, PROTOCOL_Binding());
    s = packets(16);
    EXPECT_EQ(0xE4, s[7].bytes[9]);
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "the bind ends with that beacon";
    EXPECT_EQ(0x1B, s[15].bytes[9]);
    for (auto &p : s)
        EXPECT_NE(0x32, p.bytes[9]) << "never a bind packet";
    /* the other variants, and a WK2801 without a fixed id, do nothing on bind */
    for (auto c : {std::make_pair(PROTOCOL_WK2801, 0u), std::make_pair(PROTOCOL_WK2601, 123456u)}) {
        start(c.first, c.second);
        packets(3);
        EXPECT_EQ(1u, WK2x01_Cmds(PROTOCMD_CHECK_AUTOBIND));
        WK2x01_Cmds(PROTOCMD_BIND);
        EXPECT_EQ(0u, PROTOCOL_Binding()) << c.first;
        CLOCK_StopTimer();
    }
}

TEST_F(Wk, MovingTheSticksEndsTheBind)
{
    for (int protocol : {PROTOCOL_WK2801, PROTOCOL_WK2601}) {
        SCOPED_TRACE(protocol);
        gui.aileron = gui.elevator = 5;
        start(protocol);
        packets(1);
        EXPECT_NE(0u, PROTOCOL_Binding());
        gui.aileron = 6;
        gui.elevator = 4; /* 4000 of 20000 */
        auto s = packets(2);
        EXPECT_EQ(0x32, s[0].bytes[9]) << "the bind packet built after the move";
        EXPECT_EQ(0u, PROTOCOL_Binding());
        EXPECT_NE(0x32, s[1].bytes[9]) << "then data";
        CLOCK_StopTimer();
    }
}

class Wk2601 : public Wk
{
  protected:
    void mode(int chan_mode, int col_inv = 0, int col_limit = 0)
    {
        Model.proto_opts[0] = (s16)chan_mode;
        Model.proto_opts[1] = (s16)col_inv;
        Model.proto_opts[2] = (s16)col_limit;
    }
};

TEST_F(Wk2601, PacketsOfEveryModeWorkedOutByHand)
{
    const s32 ch[8] = {10000, -5000, 3000, -10000, 200, -4000, 2000, 0};
    for (int i = 0; i < 8; i++)
        Channels[i] = ch[i];
    /* channels 1-4: 400 (0x190), -200, 120, -400: pairs 01 10 00 11 = 0x63;
     * channel 7 in frame 0: 512 + 102 = 614 (0x266); channel 5 positive */
    struct {
        int mode;
        Bytes frames[3]; /* packets 3, 4, 5: frames 0, 1, 2 */
    } cases[] = {
        {0, /* 5+1 */
         {{0x90, 0xC8, 0x78, 0x90, 0x63, 0x00, 0x66, 0x00, 0x01, 0x24, 0xE7, 0x54, 0xE3, 0xFF, 0x05, 0xA5},
          {0x90, 0xC8, 0x78, 0x90, 0x63, 0x00, 0x00, 0x00, 0x01, 0x25, 0xE7, 0x54, 0xE4, 0xFF, 0x65, 0x41},
          {0x90, 0xC8, 0x78, 0x90, 0x63, 0x00, 0x00, 0x00, 0x01, 0xA6, 0xE7, 0x54, 0xE5, 0xFF, 0xE7, 0xC3}}},
        {1, /* Heli, inverted, limit 50: frame 1 p = |ch6| 409, q = 1024 + 512 held at 1023 */
         {{0x90, 0xC8, 0x78, 0x90, 0x63, 0x00, 0x66, 0x04, 0x01, 0x24, 0xE7, 0x54, 0xE3, 0xFF, 0x01, 0xA9},
          {0x90, 0xC8, 0x78, 0x90, 0x63, 0xFF, 0x99, 0x04, 0x01, 0xD5, 0xE7, 0x54, 0xE4, 0xFF, 0xF7, 0x8D},
          {0x90, 0xC8, 0x78, 0x90, 0x63, 0x00, 0x00, 0x04, 0x01, 0xA6, 0xE7, 0x54, 0xE5, 0xFF, 0xE3, 0xC7}}},
        {2, /* 6+1: t = 300 inside 779: throttle 218, b = 1023 - 300 * 1023 / 780 = 630;
             * frame 1 q = |ch6| 409, frame 2 p = 630 */
         {{0x90, 0xC8, 0xDA, 0x90, 0x63, 0x00, 0x66, 0x04, 0x01, 0x24, 0xE7, 0x54, 0xE3, 0xFF, 0xA3, 0x0B},
          {0x90, 0xC8, 0xDA, 0x90, 0x63, 0x99, 0x00, 0x04, 0x01, 0x45, 0xE7, 0x54, 0xE4, 0xFF, 0x3A, 0x60},
          {0x90, 0xC8, 0xDA, 0x90, 0x63, 0x00, 0x76, 0x04, 0x01, 0xA6, 0xE7, 0x54, 0xE5, 0xFF, 0x37, 0x9F}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.mode);
        mode(c.mode, 1, 50);
        start(PROTOCOL_WK2601);
        auto s = packets(6);
        for (int f = 0; f < 3; f++) {
            EXPECT_EQ(c.frames[f], s[3 + f].bytes) << "frame " << f;
            EXPECT_EQ(f, decode_2601(s[3 + f].bytes).frame);
        }
        CLOCK_StopTimer();
    }
    /* byte 8 bit 0: channel 5 positive once scaled (24 gives 0, 25 gives 1) */
    struct {
        s32 ch5;
        int bit;
    } ch5_cases[] = {{-10000, 0}, {0, 0}, {24, 0}, {25, 1}, {10000, 1}};
    mode(0);
    for (auto &c : ch5_cases) {
        Channels[4] = c.ch5;
        start(PROTOCOL_WK2601);
        EXPECT_EQ(c.bit, packets(4)[3].bytes[8] & 1) << c.ch5;
        CLOCK_StopTimer();
    }
}

TEST_F(Wk2601, SixPlusOneThrottle)
{
    struct {
        s32 ch3;
        int throttle;   /* the throttle in channel 3's place */
        int collective; /* p of frame 2 */
        u8 flags;
    } cases[] = {
        {-8000, 244, 1023, 0x20}, /* a = 800 > 779: 218 + 293 * 20 / 220 = 244; b 1023 */
        {-7790, 218, 1021, 0x20}, /* a = 779: 218, b = 779 * 1023 / 780 */
        {0, 218, 0, 0x20},        {3000, 218, 630, 0x00},    {7790, 218, 2, 0x00}, /* 1023 - 1021 */
        {9000, 377, 0, 0x00}, /* 218 + 293 * 120 / 220 = 377, b = 0 beyond 779 */
        {10000, 511, 0, 0x00},    {-10000, 511, 1023, 0x20},
    };
    mode(2);
    for (auto &c : cases) {
        SCOPED_TRACE(c.ch3);
        Channels[2] = c.ch3;
        start(PROTOCOL_WK2601);
        auto s = packets(3 + 3);
        for (int f = 0; f < 3; f++) {
            Bytes p = s[3 + f].bytes;
            int pairs = p[4] >> 2 & 3;
            EXPECT_EQ(c.throttle, p[2] | (pairs >> 1) << 8) << "frame " << f;
            EXPECT_EQ(0, pairs & 1) << "the lower bit of channel 3's pair";
            EXPECT_EQ(c.flags, p[7]);
        }
        EXPECT_EQ(c.collective, decode_2601(s[5].bytes).p);
        EXPECT_EQ(512, decode_2601(s[5].bytes).q);
        CLOCK_StopTimer();
    }
    /* frame 1 carries channel 6, shrinking as the throttle rises past 218 */
    Channels[5] = 10000;
    struct {
        s32 ch3;
        int q;
    } rising[] = {{0, 1024 - 1}, {9000, 1024 - 1024 * 16 * 159 / 29300}, {10000, 1024 - 1024 * 16 * 293 / 29300}};
    for (auto &r : rising) {
        Channels[2] = r.ch3;
        start(PROTOCOL_WK2601);
        auto d = decode_2601(packets(5)[4].bytes);
        EXPECT_EQ(1, d.frame);
        EXPECT_EQ(0, d.p);
        EXPECT_EQ(r.q > 1023 ? 1023 : r.q, d.q) << r.ch3;
        CLOCK_StopTimer();
    }
}

TEST_F(Wk2601, HeliCollectiveAndChannelSeven)
{
    struct {
        int col_inv, col_limit;
        s32 ch6;
        int q;
        u8 flags, bits;
    } cases[] = {
        {0, 0, 5000, 1023, 0x00, 0x02},  /* 1024 held at 1023 */
        {1, -100, -5000, 0, 0x04, 0x00}, /* 1024 - 1024 */
        {0, -50, 0, 512, 0x00, 0x02},    /* channel 6 at 0 counts as positive */
        {0, -1, 9000, 1014, 0x00, 0x02}, /* 1024 - 1024 / 100 */
    };
    for (auto &c : cases) {
        mode(1, c.col_inv, c.col_limit);
        Channels[5] = c.ch6;
        start(PROTOCOL_WK2601);
        auto d = decode_2601(packets(5)[4].bytes);
        EXPECT_EQ(c.q, d.q) << c.col_limit;
        EXPECT_EQ(abs(c.ch6) * 1024 / 10000, d.p);
        EXPECT_EQ(c.flags, d.flags);
        EXPECT_EQ(c.bits, d.ch5 & 0x02);
        CLOCK_StopTimer();
    }
    /* channel 7 in frame 0 of every mode: 512 + ch * 512 / 10000, 0 ... 1023 */
    for (s32 ch7 : {-20000, -10000, 0, 5000, 10000, 20000}) {
        Channels[6] = ch7;
        mode(0);
        start(PROTOCOL_WK2601);
        auto d = decode_2601(packets(4)[3].bytes);
        int want = 512 + ch7 * 512 / 10000;
        want = want < 0 ? 0 : want > 1023 ? 1023 : want;
        EXPECT_EQ(want, d.p) << ch7;
        EXPECT_EQ(0, d.q);
        CLOCK_StopTimer();
    }
}

TEST_F(Wk2601, RoundTripAndOptions)
{
    mode(0);
    start(PROTOCOL_WK2601);
    skip_bind();
    u32 seed = 0xBADCAFE;
    for (int n = 0; n < 300; n++) {
        s32 ch[7];
        for (int i = 0; i < 7; i++)
            Channels[i] = ch[i] = (s32)(rand32_r(&seed, 0) % 25551) - 12775; /* +-511 steps of 25 */
        Bytes p = packet().bytes;
        ASSERT_TRUE(checksum_ok(p, 0x3A)) << n;
        auto d = decode_2601(p);
        for (int i = 0; i < 4; i++)
            ASSERT_LT(abs(d.ch[i] * 25 - ch[i]), 25) << "packet " << n << " channel " << i + 1;
        ASSERT_EQ((ch[4] * 400 / 10000 > 0) ? 1 : 0, d.ch5 & 1) << n;
        if (d.frame == 0) {
            int want = 512 + ch[6] * 512 / 10000;
            ASSERT_EQ(want < 0 ? 0 : want > 1023 ? 1023 : want, d.p) << n;
        }
    }
    auto opts = option_strings(WK2x01_Cmds(PROTOCMD_GETOPTIONS));
    EXPECT_EQ(std::vector<std::string>({"Chan mode", "5+1", "Heli", "6+1", "|", "COL Inv", "Normal", "Inverted", "|",
                                        "COL Limit", "-100", "100"}),
              opts);
    Model.proto_opts[0] = 7;
    Model.proto_opts[2] = -300;
    WK2x01_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(0, Model.proto_opts[0]) << "an unknown mode falls back to 5+1";
    EXPECT_EQ(-100, Model.proto_opts[2]);
    for (int protocol : {PROTOCOL_WK2801, PROTOCOL_WK2401}) {
        Model.protocol = (u8)protocol;
        EXPECT_EQ(0u, WK2x01_Cmds(PROTOCMD_GETOPTIONS)) << "no options";
    }
}

TEST_F(Wk, Wk2401PacketsAndRoundTrip)
{
    Channels[0] = 10000; /* v 2048: coarse 511, fine 0 */
    Channels[1] = -10000;
    Channels[2] = 12500; /* v 2560: fine 512 */
    Channels[3] = -12500;
    start(PROTOCOL_WK2401);
    auto s = packets(4);
    /* cv 1023 fv 512 | cv 1 fv 512 | cv 1023 fv 1024 | cv 1 fv 0: nibbles E 2 C 0 */
    EXPECT_EQ(Bytes({0xFF, 0x00, 0x01, 0x00, 0xE2, 0xFF, 0x00, 0x01, 0x00, 0xC0, 0xE6, 0x54, 0xE3, 0xF0, 0x83, 0xAF}),
              s[3].bytes);
    EXPECT_EQ(2048, decode_2401(s[3].bytes)[0]);
    EXPECT_EQ(-2048, decode_2401(s[3].bytes)[1]);
    /* small values: 1 -> 0; -5001 -> -1024 (coarse 256); 2500 -> 512; -3 -> 0 */
    Channels[0] = 1;
    Channels[1] = -5001;
    Channels[2] = 2500;
    Channels[3] = -3;
    EXPECT_EQ(Bytes({0x00, 0x00, 0x00, 0x00, 0xA6, 0x80, 0x00, 0x00, 0x00, 0xAA, 0xE6, 0x54, 0xE4, 0xF0, 0x2A, 0xDE}),
              packet().bytes);
    /* past 2048 the fine part is the coarse part's excess: v 2557 (12490)
     * gives coarse 639, so fine 639 * 4 - 2048 = 508 (the low two bits go) */
    Channels[0] = 12490;
    Channels[1] = -12490;
    Bytes p = packet().bytes;
    EXPECT_EQ(Bytes({0xFF, 0xFC}), slice(p, 0, 2)) << "cv 1023, fv 1020 (0x3FC)";
    EXPECT_EQ(0xF0, p[4]) << "bits 9-8: cv 3, fv 3; then cv 0, fv 0";
    EXPECT_EQ(Bytes({0x01, 0x04}), slice(p, 2, 2)) << "cv 1, fv 512 - 508";
    u32 seed = 0x2401;
    for (int n = 0; n < 300; n++) {
        s32 ch[4];
        for (int i = 0; i < 4; i++) /* below the top four steps, where coarse 511 means two things */
            Channels[i] = ch[i] = (s32)(rand32_r(&seed, 0) % 19961) - 9980;
        Bytes p = packet().bytes;
        ASSERT_TRUE(checksum_ok(p, 0x00)) << n;
        EXPECT_EQ(0xF0, p[13]);
        auto v = decode_2401(p);
        for (int i = 0; i < 4; i++)
            ASSERT_EQ((s64)ch[i] * 2048 / 10000, v[i]) << "packet " << n << " channel " << i + 1;
    }
}

TEST_F(Wk, CommandAnswers)
{
    struct {
        int protocol;
        u32 fixed_id;
        uintptr_t numchan, defchan, autobind;
    } cases[] = {
        {PROTOCOL_WK2801, 0, 8, 8, 1}, {PROTOCOL_WK2801, 5, 8, 8, 0}, {PROTOCOL_WK2601, 0, 7, 6, 1},
        {PROTOCOL_WK2601, 5, 7, 6, 1}, {PROTOCOL_WK2401, 0, 4, 4, 1}, {PROTOCOL_WK2401, 5, 4, 4, 1},
    };
    for (auto &c : cases) {
        Model.protocol = (u8)c.protocol;
        Model.fixed_id = c.fixed_id;
        EXPECT_EQ(c.numchan, WK2x01_Cmds(PROTOCMD_NUMCHAN)) << c.protocol;
        EXPECT_EQ(c.defchan, WK2x01_Cmds(PROTOCMD_DEFAULT_NUMCHAN)) << c.protocol;
        EXPECT_EQ(c.autobind, WK2x01_Cmds(PROTOCMD_CHECK_AUTOBIND)) << c.protocol << " " << c.fixed_id;
        EXPECT_EQ(PROTO_TELEM_UNSUPPORTED, (int)(intptr_t)WK2x01_Cmds(PROTOCMD_TELEMETRYSTATE));
        for (ProtoCmds cmd :
             {PROTOCMD_DEINIT, PROTOCMD_RESET, PROTOCMD_CURRENT_ID, PROTOCMD_SETOPTIONS, PROTOCMD_TELEMETRYTYPE})
            EXPECT_EQ(0u, WK2x01_Cmds(cmd)) << cmd;
    }
    /* the manager's probe passes them over: DEVO answers for the module */
    EXPECT_EQ(WK2x01_Cmds, PROTOCOL_CmdsOf(PROTOCOL_WK2801));
    EXPECT_EQ(WK2x01_Cmds, PROTOCOL_CmdsOf(PROTOCOL_WK2601));
    EXPECT_EQ(WK2x01_Cmds, PROTOCOL_CmdsOf(PROTOCOL_WK2401));
}

TEST_F(Wk, RunsIndefinitelyOnTheStubBus)
{
    for (int protocol : {PROTOCOL_WK2801, PROTOCOL_WK2601, PROTOCOL_WK2401}) {
        SCOPED_TRACE(protocol);
        start(protocol);
        EXPECT_EQ(2800u * 50000, run_without_chip(100000, 1600));
        EXPECT_EQ(0u, PROTOCOL_Binding());
        /* the chip back: the protocol sends sound packets on */
        chip.attach();
        sent = CyrfDecoder();
        auto p = packet();
        EXPECT_TRUE(checksum_ok(p.bytes, 0x25) || checksum_ok(p.bytes, 0x1C) || checksum_ok(p.bytes, 0x3A) ||
                    checksum_ok(p.bytes, 0x00));
        CLOCK_StopTimer();
    }
}

TEST_F(Wk, TheManagerRunsIt)
{
    Model.protocol = PROTOCOL_WK2601;
    PROTO_Cmds = NULL; /* no protocol of an earlier test to stop */
    PROTOCOL_Init(1);
    ASSERT_TRUE(proto_state & PROTO_READY);
    EXPECT_EQ(7, PROTOCOL_NumChannels());
    EXPECT_EQ(1, PROTOCOL_AutoBindEnabled());
    EXPECT_NE(0u, PROTOCOL_Binding());
    sent.take();
    TEST_RunTicks(2800 * 10);
    auto s = sent.take();
    EXPECT_EQ(10u, s.size());
    EXPECT_EQ(0u, PROTOCOL_Binding());
}

} // namespace
