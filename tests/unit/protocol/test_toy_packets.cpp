/* The data packets of CG023, H8-3D, MT99XX, Q303, MJXq and HonTai against the fake
 * nRF24L01: packets worked out by hand, and for each an independent decoder
 * with a round-trip property over random channel values. (Their binds are in
 * test_nrf24_toys_bind.cpp.) */
#include "nrf24_toys.h"

class ToyPackets : public NrfToyTest
{
  protected:
    // The payload length in bytes and whether packets are in XN297 form. data() needs both to
    // decode what the chip sent, so they have to fit the format under test; start() sets the
    // length and the test sets the flag.
    int size = 0;
    bool xn297 = true;
    // No protocol is chosen yet, because each test picks its own in start(), often several times
    // in a row.
    void SetUp() override { Prepare(PROTOCOL_NONE, nullptr, 12); }
    // Starts a protocol from scratch and runs it through its bind, so that the next packet sent is
    // a data packet. Channels are set after this call, and the binding begins anew for each case.
    void start(int protocol, ProtoCmdFunc f, int packet_size, s16 opt0, s16 opt1 = 0, u32 fixed_id = 0)
    {
        Model.protocol = (u8)protocol;
        cmds = f;
        size = packet_size;
        // Init() takes just the first option, so the second has to be in the model before the
        // protocol starts.
        Model.proto_opts[1] = opt1;
        Init(fixed_id, opt0);
        until_bound();
    }
    // Every call waits for one more packet and decodes that one, so it shows the channels as last
    // set. Calling it twice gives two different packets, which matters where a packet carries a
    // hop counter.
    NrfBytes data()
    {
        until_sent(1);
        return heard(chip.sent.back(), xn297, size);
    }
};

static bool flag(const NrfBytes &p, int at, u8 bit) { return (p[at] & bit) != 0; }

/* ---- CG023 ---- */

TEST_F(ToyPackets, Cg023WorkedOutByHand)
{
    /* aileron +5000, elevator -10000, throttle 0, rudder +10000; channels 5, 7, 9 on */
    const std::initializer_list<s32> ch = {5000, -10000, 0, 10000, 1, 0, 1, -1, 1};
    // The last byte is the sum of the fourteen before it, cut to eight bits: the first packet adds
    // up to 0x30B and ends in 0x0B.
    struct {
        s16 format, dyntrim;
        NrfBytes want;
    } cases[] = {
        /* throttle 127; rudder 68-188 -> 188, elevator -> 68, aileron 188-68 -> 98 */
        {0, 0, {0x55, 0x7F, 0xBC, 0x44, 0x62, 0x40, 0x40, 0x40, 0x15, 0, 0, 0, 0, 0, 0x0B}},
        /* trims follow: 0x40 + (188 - 128) / 2, 0x40 + (68 - 128) / 2, 0x40 + (98 - 128) / 2 */
        {0, 1, {0x55, 0x7F, 0xBC, 0x44, 0x62, 0x5E, 0x22, 0x31, 0x15, 0, 0, 0, 0, 0, 0xFC}},
        /* YD-829: rudder 48-208 -> 208, elevator 208-48 -> 208, aileron 48-208 -> 168 */
        {1, 0, {0x55, 0x7F, 0xD0, 0xD0, 0xA8, 0x40, 0x40, 0x40, 0x15, 0, 0, 0, 0, 0, 0xF1}},
    };
    for (auto &c : cases) {
        start(PROTOCOL_CG023, CG023_Cmds, 15, c.format, c.dyntrim);
        set_channels(ch);
        EXPECT_EQ(c.want, data()) << "format " << c.format << " dyn trims " << c.dyntrim;
    }
}

TEST_F(ToyPackets, Cg023RoundTrip)
{
    // The seed is fixed, so a failing run comes back with the same values each time.
    std::mt19937 rng(23);
    // Indexed by format, then rudder, elevator and aileron as in the packet, then the values at
    // -10000 and +10000. A pair that falls, such as 188 to 68, is a reversed channel.
    const int range[2][3][2] = {{{68, 188}, {68, 188}, {188, 68}}, {{48, 208}, {208, 48}, {48, 208}}};
    for (int format = 0; format < 2; format++)
        for (int dyn = 0; dyn < 2; dyn++) {
            // A random ID on each start shows that the data packet's layout does not depend on it.
            start(PROTOCOL_CG023, CG023_Cmds, 15, (s16)format, (s16)dyn, rng());
            for (int run = 0; run < 50; run++) {
                random_channels(rng);
                NrfBytes p = data();
                ASSERT_EQ(15u, p.size());
                EXPECT_EQ(0x55, p[0]);
                EXPECT_EQ(sum_of(p, 0, 14), p[14]);
                EXPECT_EQ(scaled(Channels[2], 0, 255), p[1]);
                const int source[3] = {3, 1, 0}; /* rudder, elevator, aileron */
                for (int k = 0; k < 3; k++) {
                    int v = scaled(Channels[source[k]], range[format][k][0], range[format][k][1]);
                    EXPECT_EQ(v, p[2 + k]);
                    // The division drops the fraction towards zero on both sides of the centre: 97
                    // gives 64 - 15 = 49 and 159 gives 64 + 15 = 79.
                    EXPECT_EQ(dyn ? 64 + (v - 128) / 2 : 64, p[5 + k]);
                }
                for (int n = 5; n <= 9; n++)
                    EXPECT_EQ(Channels[n - 1] > 0, flag(p, 8, (u8)(1 << (n - 5)))) << "channel " << n;
                EXPECT_EQ(NrfBytes(5, 0), NrfBytes(p.begin() + 9, p.begin() + 14));
            }
        }
}

/* ---- H8-3D ---- */

TEST_F(ToyPackets, H83dWorkedOutByHandWithTheRuddersDeadBand)
{
    start(PROTOCOL_H8_3D, H8_3D_Cmds, 20, 0);
    /* throttle +10000 -> 255, aileron -10000 -> 0x43, elevator 0 -> 0x7F */
    set_channels({-10000, 0, 10000, 0, 1, 0, 0, 1, 0, 0, 1});
    // Channels 5, 8 and 11 set bits 0, 3 and 6, which is 0x49. The five bytes after it are the
    // address, and the whole adds up to 0x59C, so the packet ends in 0x9C.
    EXPECT_EQ((NrfBytes{0x55, 0xFF, 0x43, 0x7F, 0x7F, 0x20, 0x20, 0x20, 0x49, 0xD5,
                        0x44, 0x92, 0xAD, 0x06, 0,    0,    0,    0,    0,    0x9C}),
              data());
    // Outside the band the value is 67 + (rudder + 10000) * 120 / 20000, rounded down: 167 gives
    // 128 (0x80) and -167 gives 125 (0x7D). At -166 that sum would give 126, so the 0x7F expected
    // there comes from the dead band. 30000 is held to the end of the range.
    struct {
        s32 rudder;
        u8 want;
    } cases[] = {
        {0, 0x7F},    {-100, 0x7F}, {166, 0x7F},   {-166, 0x7F}, /* within the dead band: the centre */
        {-167, 0x7D}, {167, 0x80},  {-1000, 0x79}, {10000, 0xBB}, {-10000, 0x43}, {30000, 0xBB},
    };
    for (auto &c : cases) {
        set_channels({0, 0, 0, c.rudder});
        EXPECT_EQ(c.want, data()[4]) << "rudder " << c.rudder;
    }
}

TEST_F(ToyPackets, H83dRoundTrip)
{
    std::mt19937 rng(83);
    start(PROTOCOL_H8_3D, H8_3D_Cmds, 20, 0, 0, 4242);
    // This has to be read before the first data() call, while the last packet sent is still one
    // from the bind. Its bytes 1 to 5 hold the address that each data packet repeats in bytes 9 to
    // 13.
    NrfBytes bind = heard(chip.sent.back(), true, 20);
    NrfBytes own(bind.begin() + 1, bind.begin() + 6);
    for (int run = 0; run < 200; run++) {
        random_channels(rng);
        NrfBytes p = data();
        ASSERT_EQ(20u, p.size());
        EXPECT_EQ(0x55, p[0]);
        EXPECT_EQ(sum_of(p, 0, 19), p[19]);
        EXPECT_EQ(scaled(Channels[2], 0, 255), p[1]);
        EXPECT_EQ(scaled(Channels[0], 0x43, 0xBB), p[2]);
        EXPECT_EQ(scaled(Channels[1], 0x43, 0xBB), p[3]);
        // Both ends of the band, -166 and 166, belong to it.
        int r = Channels[3] >= -166 && Channels[3] <= 166 ? 0x7F : scaled(Channels[3], 0x43, 0xBB);
        EXPECT_EQ(r, p[4]);
        for (int n = 5; n <= 11; n++)
            EXPECT_EQ(Channels[n - 1] > 0, flag(p, 8, (u8)(1 << (n - 5)))) << "channel " << n;
        EXPECT_EQ(own, NrfBytes(p.begin() + 9, p.begin() + 14)) << "the own address again";
    }
}

/* ---- MT99XX ---- */

TEST_F(ToyPackets, Mt99xxWorkedOutByHand)
{
    /* throttle -10000, rudder +10000, aileron +5000, elevator 0; channels 5 and 9 on */
    const std::initializer_list<s32> ch = {5000, 0, -10000, 10000, 1, 0, 0, 0, 1};
    /* MT9916: 0-225, throttle and aileron reversed: 225, 225, 57, 112; the
     * first data packet goes out on hop 0 */
    start(PROTOCOL_MT99XX, MT99XX_Cmds, 9, 0);
    // Aileron +5000 is three quarters of the way, and 225 * 3 / 4 is 168 rounded down, so the
    // reversed byte is 225 - 168 = 57 (0x39). The bytes add up to 0x2BC, which leaves 0xBC at the
    // end.
    set_channels(ch);
    EXPECT_EQ((NrfBytes{0xE1, 0xE1, 0x39, 0x70, 0x20, 0x20, 0x11, 0x00, 0xBC}), data());
    // This call sends a second packet, hence index 1.
    EXPECT_EQ(0x01, data()[7]) << "the hop index counts";
    /* YZ i6S: 0-100, rudder and aileron reversed: 0, 0, 25, 50 */
    start(PROTOCOL_MT99XX, MT99XX_Cmds, 9, 2);
    // With the range of 0-100 the same aileron gives 100 - 75 = 25 (0x19). The throttle is no
    // longer reversed and the rudder now is, so both end up at 0.
    set_channels(ch);
    EXPECT_EQ((NrfBytes{0x00, 0x00, 0x19, 0x32, 0x20, 0x20, 0x11, 0x00, 0x9C}), data());
}

TEST_F(ToyPackets, Mt99xxRoundTrip)
{
    std::mt19937 rng(99);
    for (int format = 0; format < 4; format++) {
        start(PROTOCOL_MT99XX, MT99XX_Cmds, 9, (s16)format, 0, rng());
        bool yz = format == 2;
        int top = yz ? 100 : 225;
        /* reversed by the receivers: aileron, and throttle (rudder for YZ i6S) */
        bool rev[4] = {true, false, !yz, yz};
        for (int run = 0; run < 64; run++) {
            random_channels(rng);
            NrfBytes p = data();
            ASSERT_EQ(9u, p.size());
            EXPECT_EQ(sum_of(p, 0, 8), p[8]);
            // Maps the byte in the packet to its channel. The table of reversals above is indexed
            // by channel, so it is looked up through this one and not by the byte's place.
            const int order[4] = {2, 3, 0, 1}; /* throttle, rudder, aileron, elevator */
            for (int k = 0; k < 4; k++) {
                int ch = order[k];
                EXPECT_EQ(rev[ch] ? scaled(Channels[ch], top, 0) : scaled(Channels[ch], 0, top), p[k])
                    << "format " << format << " byte " << k;
            }
            for (int n = 5; n <= 9; n++)
                EXPECT_EQ(Channels[n - 1] > 0, flag(p, 6, (u8)(1 << (n - 5))));
            // This holds because each run takes exactly one packet and every start begins at hop
            // 0; 64 runs go round the sixteen hops four times.
            EXPECT_EQ(run % 16, p[7]) << "sixteen hops";
        }
    }
}

/* ---- Q303 ---- */

TEST_F(ToyPackets, Q303WorkedOutByHand)
{
    /* aileron +10000, elevator 0, throttle -10000, rudder +5000; channels 5, 8, 10 on */
    const std::initializer_list<s32> ch = {10000, 0, -10000, 5000, 1, 0, 0, 1, 0, 1, 0};
    // In format 0 the switches take two bytes: channels 5 and 8 give 0x09 and channel 10 gives
    // 0x02 in the next. The other formats put them in one byte, 0x29. The packets of 11 bytes end
    // in a sum, 0x3FD cut to 0xFD, while the 10 bytes of format 1 end with the switches.
    struct {
        s16 format;
        int size;
        NrfBytes want;
    } cases[] = {
        /* 1000, 500, 0, 750 as 10-bit fields: FA 1F 40 02 EE */
        {0, 10, {0x55, 0xFA, 0x1F, 0x40, 0x02, 0xEE, 0x09, 0x02, 0x00, 0xA9}},
        /* 2000, 1500, 1000, 1750 big-endian */
        {1, 10, {0x55, 0x07, 0xD0, 0x05, 0xDC, 0x03, 0xE8, 0x06, 0xD6, 0x29}},
        {2, 11, {0x55, 0x07, 0xD0, 0x05, 0xDC, 0x03, 0xE8, 0x06, 0xD6, 0x29, 0xFD}},
        {3, 11, {0x55, 0x07, 0xD0, 0x05, 0xDC, 0x03, 0xE8, 0x06, 0xD6, 0x29, 0xFD}},
    };
    for (auto &c : cases) {
        start(PROTOCOL_Q303, Q303_Cmds, c.size, c.format);
        set_channels(ch);
        EXPECT_EQ(c.want, data()) << "format " << c.format;
    }
}

TEST_F(ToyPackets, Q303RoundTrip)
{
    std::mt19937 rng(303);
    for (int format = 0; format < 4; format++) {
        int sz = format < 2 ? 10 : 11;
        start(PROTOCOL_Q303, Q303_Cmds, sz, (s16)format, 0, rng());
        for (int run = 0; run < 60; run++) {
            random_channels(rng);
            NrfBytes p = data();
            ASSERT_EQ((size_t)sz, p.size());
            EXPECT_EQ(0x55, p[0]);
            int stick[4];
            if (format == 0) {
                // Four fields of ten bits make 40, more than a 32-bit value holds. The first byte
                // ends up on top, so stick 0 is found 30 bits up and stick 3 at the bottom.
                u64 bits = 0;
                for (int i = 1; i <= 5; i++)
                    bits = bits << 8 | p[i];
                for (int k = 0; k < 4; k++)
                    stick[k] = (int)((bits >> (10 * (3 - k))) & 0x3FF);
                for (int n = 5; n <= 8; n++)
                    EXPECT_EQ(Channels[n - 1] > 0, flag(p, 6, (u8)(1 << (n - 5))));
                for (int n = 9; n <= 11; n++)
                    EXPECT_EQ(Channels[n - 1] > 0, flag(p, 7, (u8)(1 << (n - 9))));
                EXPECT_EQ(sum_of(p, 0, 9), p[9]);
            } else {
                // Two bytes for each stick, high byte first, in bytes 1 to 8: 0x07 and 0xD0 make
                // 2000.
                for (int k = 0; k < 4; k++)
                    stick[k] = p[1 + 2 * k] << 8 | p[2 + 2 * k];
                for (int n = 5; n <= 11; n++)
                    EXPECT_EQ(Channels[n - 1] > 0, flag(p, 9, (u8)(1 << (n - 5))));
                if (sz == 11) {
                    EXPECT_EQ(sum_of(p, 0, 10), p[10]);
                }
            }
            for (int k = 0; k < 4; k++)
                EXPECT_EQ(format == 0 ? scaled(Channels[k], 0, 1000) : scaled(Channels[k], 1000, 2000), stick[k])
                    << "format " << format << " stick " << k;
        }
    }
}

/* ---- MJXq ---- */

TEST_F(ToyPackets, MjxqWorkedOutByHandInEveryFormat)
{
    /* throttle 0 -> 127; rudder +10000 -> 127; elevator -5000 -> 0x80 | 63;
     * aileron +2500 -> 31; channels 5 and 12 on */
    for (int format = 0; format < 6; format++) {
        xn297 = format != 3 && format != 4; /* H26D and H26WH are plain */
        start(PROTOCOL_MJXQ, MJXq_Cmds, 16, (s16)format);
        // The rudder and the two after it are a sign bit with a magnitude of up to 127, rounded
        // down: 5000 * 127 / 10000 gives 63, and with the sign 0x80 that is 0xBF.
        set_channels({2500, -5000, 0, 10000, 1, 0, 0, 0, 0, 0, 0, 1});
        // Channels 5 and 12 set bits 0 and 7, which is 0x81. The format number is a byte of the
        // packet too, so the checksum rises with it, from 0xB2 at format 0 to 0xB7 at format 5.
        NrfBytes want = {0x7F, 0x7F, 0xBF, 0x1F, 0, 0, 0, 0x81, (u8)format, 0, 0, 0, 0, 0, 0x55, (u8)(0xB2 + format)};
        EXPECT_EQ(want, data()) << "format " << format;
    }
}

TEST_F(ToyPackets, MjxqRoundTrip)
{
    std::mt19937 rng(26);
    // One format in XN297 form and one plain, so both ways of decoding are covered.
    for (int format : {0, 4}) {
        xn297 = format == 0;
        start(PROTOCOL_MJXQ, MJXq_Cmds, 16, (s16)format, 0, rng());
        // The expected stick value: held to +-10000, then scaled as a magnitude so that both
        // directions round towards zero. 2500 gives 31 and -2500 gives -31.
        auto sm = [](s32 ch) {
            s32 c = std::max(-10000, std::min(10000, ch));
            int m = (c < 0 ? -c : c) * 127 / 10000;
            return c < 0 ? -m : m;
        };
        // Reads the sign bit back, so 0xBF is -63. Both 0x00 and 0x80 read as 0, so a small
        // negative stick passes with either.
        auto from_sm = [](u8 b) { return b & 0x80 ? -(b & 0x7F) : b; };
        for (int run = 0; run < 100; run++) {
            random_channels(rng);
            NrfBytes p = data();
            ASSERT_EQ(16u, p.size());
            EXPECT_EQ(0x55, p[14]);
            EXPECT_EQ(sum_of(p, 0, 15), p[15]);
            EXPECT_EQ(scaled(Channels[2], 0, 255), p[0]);
            EXPECT_EQ(sm(Channels[3]), from_sm(p[1]));
            EXPECT_EQ(sm(Channels[1]), from_sm(p[2]));
            EXPECT_EQ(sm(Channels[0]), from_sm(p[3]));
            for (int n = 5; n <= 12; n++)
                EXPECT_EQ(Channels[n - 1] > 0, flag(p, 7, (u8)(1 << (n - 5))));
        }
    }
}

/* ---- HonTai ---- */

TEST_F(ToyPackets, HontaiWorkedOutByHandWithItsCrc)
{
    /* throttle +10000 -> 127; aileron -10000, elevator 0, rudder +5000 onto
     * 1-63 (1, 32, 47) or 16-240 (16, 128, 184); trims at the centre; channel 6 on */
    struct {
        s16 format;
        bool xn297;
        NrfBytes head;
    } cases[] = {
        {0, false, {0x55, 0x7F, 0x01, 0x20, 0x2F, 0x20, 0x20, 0x20, 0x02, 0x00}},
        {1, true, {0x55, 0x7F, 0x10, 0x80, 0xB8, 0x80, 0x80, 0x80, 0x02, 0x00}},
        {2, true, {0x55, 0x7F, 0x01, 0x20, 0x2F, 0x20, 0x20, 0x20, 0x02, 0x00}},
    };
    for (auto &c : cases) {
        xn297 = c.xn297;
        start(PROTOCOL_HONTAI, HonTai_Cmds, 12, c.format);
        set_channels({-10000, 0, 10000, 5000, 0, 1});
        NrfBytes p = data();
        ASSERT_EQ(12u, p.size());
        EXPECT_EQ(c.head, NrfBytes(p.begin(), p.begin() + 10)) << "format " << c.format;
        // The CRC covers bytes 0 to 9 and follows them with its high byte first.
        u16 crc = crc16_ccitt(p, 10);
        EXPECT_EQ(crc >> 8, p[10]);
        EXPECT_EQ(crc & 0xFF, p[11]);
    }
    /* the CRC of a known packet, worked out apart: 31 32 33 ... */
    EXPECT_EQ(0x29B1, crc16_ccitt({'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 9)) << "the CRC's check value";
}

TEST_F(ToyPackets, HontaiRoundTrip)
{
    std::mt19937 rng(31);
    for (int format = 0; format < 3; format++) {
        xn297 = format != 0;
        start(PROTOCOL_HONTAI, HonTai_Cmds, 12, (s16)format, 0, rng());
        // Format 1 has the wider stick range; the throttle keeps 0-127 in all three.
        int low = format == 1 ? 16 : 1, high = format == 1 ? 240 : 63;
        for (int run = 0; run < 60; run++) {
            random_channels(rng);
            NrfBytes p = data();
            ASSERT_EQ(12u, p.size());
            u16 crc = crc16_ccitt(p, 10);
            EXPECT_EQ(crc, p[10] << 8 | p[11]);
            EXPECT_EQ(scaled(Channels[2], 0, 127), p[1]);
            EXPECT_EQ(scaled(Channels[0], low, high), p[2]);
            EXPECT_EQ(scaled(Channels[1], low, high), p[3]);
            EXPECT_EQ(scaled(Channels[3], low, high), p[4]);
            for (int n = 5; n <= 11; n++)
                EXPECT_EQ(Channels[n - 1] > 0, flag(p, 8, (u8)(1 << (n - 5))));
        }
    }
}

/* The options of the protocols here. */
TEST_F(ToyPackets, OptionTables)
{
    // An empty string stands for a null entry in the table: one closes the values of an option,
    // and a second one after it closes the whole table.
    struct {
        ProtoCmdFunc f;
        std::vector<std::string> want;
        int numchan;
    } cases[] = {
        {CG023_Cmds, {"Format", "CG023", "YD-829", "", "Dyn Trims", "Off", "On", "", ""}, 9},
        {MT99XX_Cmds, {"Format", "MT9916", "H7", "YZ i6S", "LS114", "", ""}, 9},
        {Q303_Cmds, {"Format", "Q303", "CX35", "CX10D", "CX10WD", "", ""}, 11},
        {H8_3D_Cmds, {}, 11},
        {MJXq_Cmds, {"Format", "WLH08", "X600", "X800", "H26D", "H26WH", "E010", "", ""}, 12},
        {HonTai_Cmds, {"Format", "Hontai", "JJRCX1", "FQ777-951", "", ""}, 11},
    };
    for (auto &c : cases) {
        // Option 0 is put beyond the longest list here, which has six values, so asking for the
        // options has to bring it back to 0.
        Model.proto_opts[0] = 9;
        Model.proto_opts[1] = -3;
        // The command answers with an integer that holds the table's address, or 0 for a protocol
        // without options.
        const char *const *t = (const char *const *)c.f(PROTOCMD_GETOPTIONS);
        if (c.want.empty()) {
            EXPECT_EQ(nullptr, t) << "no options";
        } else {
            ASSERT_TRUE(t);
            for (size_t i = 0; i < c.want.size(); i++)
                EXPECT_EQ(c.want[i], t[i] ? t[i] : "") << i;
            EXPECT_EQ(0, Model.proto_opts[0]) << "out of range: the first value";
        }
        EXPECT_EQ((uintptr_t)c.numchan, c.f(PROTOCMD_NUMCHAN));
        EXPECT_EQ((uintptr_t)c.numchan, c.f(PROTOCMD_DEFAULT_NUMCHAN));
    }
}
