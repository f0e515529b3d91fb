/* The SymaX protocol against the fake nRF24L01, both air formats: set-up,
 * address and data channels, the bind sequence with its cue, packets worked
 * out by hand, hopping, delays, the console echo, and a long run on a bus
 * without a chip. */
#include "../music/tune_dir.h"
#include "nrf24_protocol_test.h"
#include <algorithm>
#include <random>

// Drives the protocol one step() at a time and compares the packets, register writes and console
// text it leaves behind with values written out here. Most tests go through init() and then
// bind(), because data packets come only after the first packet and five bind packets;
// data_packet() then yields one payload per call. The expected values come from the hand-written
// tables and the small decode and scaling helpers below, not from the protocol's own code. The
// recordings in chip.sent and test_bus pile up, so tests that start again clear them or count from
// a remembered size.
static const NrfBytes BIND_ADDR = {0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
static const NrfBytes X5C_ADDR = {0x6D, 0x6A, 0x73, 0x73, 0x73};
/* The address of a model without a fixed id (a separate transcription of the
 * generator's rule); its low five bits 0x15 pick 42+5, 10+5, 66+5, 34+5. */
static const NrfBytes ADDR0 = {0xD5, 0x46, 0xD1, 0x9C, 0xA2};
// Opens the sequence in both air formats and is sent before the bind packets, so bind() needs six
// steps and not five.
static const NrfBytes FIRST = {0xF9, 0x96, 0x82, 0x1B, 0x20, 0x08, 0x08, 0xF2,
                               0x7D, 0xEF, 0xFF, 0x00, 0x00, 0x00, 0x00};

/* An independent reading of a standard data packet. */
struct SymaData {
    // The sticks stand in the order of packet bytes 0 to 3, which is not the channel order: there
    // aileron is channel 1 and throttle channel 3.
    u8 throttle, elevator, rudder, aileron;
    bool f6, f7, f8, f9, layout_ok, sum_ok;
};

// A payload of the wrong length returns the zeroed struct, whose layout_ok and sum_ok are false,
// so the caller's checks fail without reading past the end.
static SymaData decode_std(const NrfBytes &p)
{
    SymaData d = {};
    if (p.size() != 10)
        return d;
    d.throttle = p[0];
    d.elevator = p[1];
    d.rudder = p[2];
    d.aileron = p[3];
    d.f8 = p[4] & 0x80;
    d.f7 = p[4] & 0x40;
    d.f6 = p[6] & 0x40;
    d.f9 = p[7] & 0x80;
    // Bytes 5 to 7 repeat the upper six bits of elevator, rudder and aileron beside the flag bits.
    // Elevator 0xBF gives 0x2F, and with the fixed 0xC0 byte 5 is 0xEF; rudder 0xFF gives 0x3F, or
    // 0x7F with channel 6 on. The masks drop only the flags, so a stray bit elsewhere still fails.
    d.layout_ok = (p[4] & 0x3F) == 0 && p[5] == ((p[1] >> 2) | 0xC0) && (p[6] & 0xBF) == (p[2] >> 2) &&
                  (p[7] & 0x7F) == (p[3] >> 2) && p[8] == 0;
    // The checksum is the XOR of the first nine bytes plus 0x55, cut to a byte. For a centred
    // packet 0x80 ^ 0xC0 = 0x40, and 0x40 + 0x55 = 0x95.
    u8 x = 0;
    for (int i = 0; i < 9; i++)
        x ^= p[i];
    d.sum_ok = p[9] == (u8)(x + 0x55);
    return d;
}

/* Sign and magnitude of a channel, limited to full throw. */
static u8 expect_sm(s32 ch)
{
    // Limiting comes before scaling, so the magnitude stays within 127 and never runs into the
    // sign bit. The division drops the fraction: 5000 gives 63, and -78 gives magnitude 0 with the
    // sign still set, 0x80.
    s32 c = std::max(-10000, std::min(10000, ch));
    u8 mag = (u8)((c < 0 ? -c : c) * 127 / 10000);
    return c < 0 ? (u8)(0x80 | mag) : mag;
}

// Turns sign and magnitude into one rising scale from 0 to 255. The two halves meet without a gap:
// 0 gives 128, while -1 has magnitude 0 with the sign set and gives 127.
static u8 expect_throttle(s32 ch)
{
    u8 t = expect_sm(ch);
    return t & 0x80 ? (u8)(127 - (t & 0x7F)) : (u8)(128 + t);
}

class Symax : public NrfProtocolTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_SymaX, SYMAX_Cmds, 9); }
    // The X5C format is chosen by the protocol option, whose value 1 means On.
    void init(u32 fixed_id = 0, bool x5c = false) { Init(fixed_id, x5c ? 1 : 0); }
    /* The first packet and the five bind packets. */
    void bind()
    {
        // The fifth bind packet ends the bind state, so it must read 0 straight after these steps;
        // the next step sends data.
        for (int i = 0; i < 6; i++)
            step();
        EXPECT_EQ(0u, PROTOCOL_Binding());
    }
    // Call it only after bind(). It insists on exactly one new packet and a 4000 us delay, so the
    // payload returned cannot be a leftover from an earlier step.
    NrfBytes data_packet()
    {
        size_t n = chip.sent.size();
        EXPECT_EQ(4000, step());
        EXPECT_EQ(n + 1, chip.sent.size());
        return chip.sent.back().payload;
    }
};

// The two formats differ only in the bit rate in register 0x06 and the address in register 0x10;
// the other transactions must match in content and order.
static std::vector<NrfXact> setup_sequence(bool x5c)
{
    std::vector<NrfXact> v = {
        NW(0x07, {0x70}), NW(0x00, {0x0E}), NR(0x07, {0x0E}), /* transmit mode, status */
        NW(0x00, {0x0C}), NW(0x01, {0x00}), NW(0x02, {0x3F}), NW(0x03, {0x03}), NW(0x04, {0xFF}), NW(0x05, {0x08}),
    };
    if (x5c)
        v = nrf_cat({v, {NW(0x06, {0x07}), NW(0x06, {0x05})}}); /* 1 Mbit/s, 30 mW */
    else
        v = nrf_cat({v, {NW(0x06, {0x27}), NW(0x06, {0x25})}}); /* 250 kbit/s, 30 mW */
    // Status is read before and after the bank switch command 0x50 0x53. It is 0x0E both times
    // here, which is how a chip without a second bank shows itself, and the command is then sent
    // once more.
    v = nrf_cat(
        {v,
         {NW(0x07, {0x70}), NW(0x08, {0x00}), NW(0x09, {0x00}), NW(0x0C, {0xC3}), NW(0x0D, {0xC4}),
          NW(0x0E, {0xC5}), NW(0x0F, {0xC6}), NW(0x11, {0x0A}), NW(0x12, {0x0A}), NW(0x13, {0x0A}),
          NW(0x14, {0x0A}), NW(0x15, {0x0A}), NW(0x16, {0x0A}), NW(0x17, {0x00}), NW(0x10, x5c ? X5C_ADDR : BIND_ADDR),
          NR(0x07, {0x0E}), NC(0x50, {0x53}), NR(0x07, {0x0E}), NC(0x50, {0x53}), NC(0xE1),
          NR(0x07, {0x0E}), NW(0x07, {0x0E}), NR(0x00, {0x0C}), NW(0x00, {0x0C}), NW(0x00, {0x0E})}});
    return v;
}

TEST_F(Symax, SetUpSequenceOfBothFormats)
{
    for (bool x5c : {false, true}) {
        // Both logs must be emptied for each format, or the second round would be compared with
        // the first round's entries as well.
        test_bus.clear();
        TEST_ClearConsole();
        init(0, x5c);
        EXPECT_EQ(setup_sequence(x5c), nrf_xacts()) << "X5C " << x5c;
        EXPECT_EQ("Trying to switch banks\nnRF24L01 detected\n", TEST_Console());
        EXPECT_TRUE(chip.sent.empty());
        EXPECT_EQ(17u, PROTOCOL_Binding()) << "bind state of 17 ms";
        EXPECT_EQ(1500u, msec_cbtime[2]) << "first call after 500 us";
    }
}

TEST_F(Symax, BK2421GetsItsBankOneRegisters)
{
    // Must be set before init(), since the chip type is probed during set-up.
    chip.bk2421 = true;
    init();
    const NrfBytes zero4 = {0, 0, 0, 0};
    // A list and not a map, because the order counts and register 0x04 is written three times: its
    // value, then 0xFF in the first byte to raise bits 1 and 2, then 0xF9 again to lower them.
    const std::vector<std::pair<u8, NrfBytes>> want = {
        {0x00, {0x40, 0x4B, 0x01, 0xE2}},
        {0x01, {0xC0, 0x4B, 0x00, 0x00}},
        {0x02, {0xD0, 0xFC, 0x8C, 0x02}},
        {0x03, {0x99, 0x00, 0x39, 0x21}},
        {0x04, {0xF9, 0x96, 0x82, 0x1B}},
        {0x05, {0x24, 0x06, 0x7F, 0xA6}},
        {0x06, zero4},
        {0x07, zero4},
        {0x08, zero4},
        {0x09, zero4},
        {0x0A, zero4},
        {0x0B, zero4},
        {0x0C, {0x00, 0x12, 0x73, 0x00}},
        {0x0D, {0x46, 0xB4, 0x80, 0x00}},
        {0x0E, {0x41, 0x10, 0x04, 0x82, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF}},
        {0x04, {0xFF, 0x96, 0x82, 0x1B}},
        {0x04, {0xF9, 0x96, 0x82, 0x1B}},
    };
    EXPECT_EQ(want, chip.bank1_writes);
    EXPECT_EQ("Trying to switch banks\nBK2421 detected\n", TEST_Console());
    // Bank 0 has to be selected again at the end, because later set-up and channel writes use
    // register numbers that exist in both banks.
    EXPECT_EQ(0, chip.bank);
    EXPECT_EQ(0xC3, chip.regs[0x0C][0]) << "bank 0's register 0x0C keeps its pipe address";
}

TEST_F(Symax, StandardBindSequenceThenDataChannels)
{
    // The tunes have to be in place before the steps below, as the cue sounds when binding ends.
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    init();
    std::vector<u16> delays;
    for (int i = 0; i < 9; i++)
        delays.push_back(step());
    // The first packet is followed by the next call after 1 us; from then on the packets are 4000
    // us apart.
    EXPECT_EQ((std::vector<u16>{1, 4000, 4000, 4000, 4000, 4000, 4000, 4000, 4000}), delays);
    ASSERT_EQ(1u + 5u + 3u, chip.sent.size());
    /* the first packet, on channel 8 to the bind address */
    EXPECT_EQ(FIRST, chip.sent[0].payload);
    EXPECT_EQ(8, chip.sent[0].channel);
    EXPECT_EQ(BIND_ADDR, chip.sent[0].address);
    /* five bind packets, two per bind channel */
    const NrfBytes bind_pkt = {0xA2, 0x9C, 0xD1, 0x46, 0xD5, 0xAA, 0xAA, 0xAA, 0x00, 0x2B};
    // The bind packets stop at five, so the third channel, 64, gets only one of its two packets.
    const u8 bind_chans[5] = {75, 75, 48, 48, 64};
    // The bind payload carries the model's address backwards: 0xA2 comes first here but last in
    // ADDR0. Its last byte follows the data packets' rule: the XOR of the nine bytes is 0xD6, and
    // 0xD6 + 0x55 leaves 0x2B.
    for (int i = 1; i <= 5; i++) {
        EXPECT_EQ(bind_pkt, chip.sent[i].payload) << i;
        EXPECT_EQ(bind_chans[i - 1], chip.sent[i].channel) << i;
        EXPECT_EQ(BIND_ADDR, chip.sent[i].address) << i;
        EXPECT_EQ(NRF24L01_BR_250K, chip.sent[i].bitrate);
        EXPECT_EQ(2, chip.sent[i].power);
        EXPECT_EQ(0x2E, chip.sent[i].config);
        EXPECT_TRUE(chip.sent[i].address.size() == 5);
    }
    /* then data on the own address and the channels of its low five bits */
    const u8 data_chans[3] = {47, 47, 15};
    for (int i = 6; i < 9; i++) {
        EXPECT_EQ(ADDR0, chip.sent[i].address) << i;
        EXPECT_EQ(data_chans[i - 6], chip.sent[i].channel) << i;
    }
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "ended with the fifth bind packet, within its 17 ms";
    EXPECT_EQ((std::vector<int>{MUSIC_DONE_BINDING}), TuneDir::Events());
    const std::string &con = TEST_Console();
    // The echo prints channels in hex: 0x4b is 75, 0x40 is 64 and 0x2f is 47.
    EXPECT_NE(std::string::npos, con.find("pkt 0: chan 0x4b, bind 1, data a2 9c d1 46 d5 aa aa aa 00 2b\n"));
    EXPECT_NE(std::string::npos, con.find("pkt 4: chan 0x40, bind 1, data a2"));
    EXPECT_NE(std::string::npos, con.find("pkt 0: chan 0x2f, bind 0, data 80 00 00 00 00 c0 00 00 00 95\n"));
    // This holds only because the test stops after three data packets; a sixth one would rightly
    // be number 5.
    EXPECT_EQ(std::string::npos, con.find("pkt 5:")) << "the count starts again for data";
}

TEST_F(Symax, HopsTwoPacketsPerChannel)
{
    init();
    bind();
    std::vector<u8> chans;
    // Four channels of two packets each take eight steps, so the last two show the list wrapping
    // to its start.
    for (int i = 0; i < 10; i++) {
        data_packet();
        chans.push_back(chip.sent.back().channel);
    }
    EXPECT_EQ((std::vector<u8>{47, 47, 15, 15, 71, 71, 39, 39, 47, 47}), chans);
}

TEST_F(Symax, DataChannelsFromTheAddress)
{
    /* the address byte's low five bits choose the set */
    struct {
        u32 fixed;
        u8 low5;
        NrfBytes chans;
    } ids[] = {
        {0, 0x15, {47, 15, 71, 39}},
        {123456, 0x0F, {25, 41, 57, 73}},
        {0x12345678, 0x09, {19, 35, 51, 67}},
    };
    for (auto &c : ids) {
        chip.sent.clear();
        init(c.fixed);
        bind();
        NrfBytes got;
        // Only the first packet of each pair is noted; the second, on the same channel, is sent to
        // move on.
        for (int i = 0; i < 8; i += 2) {
            data_packet();
            got.push_back(chip.sent.back().channel);
            data_packet();
        }
        EXPECT_EQ(c.chans, got) << "fixed id " << c.fixed;
        EXPECT_EQ(c.low5, chip.sent.back().address[0] & 0x1F);
        EXPECT_EQ(0xA2, chip.sent.back().address[4]);
        EXPECT_EQ(c.fixed, (u32)SYMAX_Cmds(PROTOCMD_CURRENT_ID));
    }
}

/* Every rule of the channel sets: search fixed ids until each low-five-bit
 * value has been met, and check its set against the table. */
TEST_F(Symax, EveryChannelSetRule)
{
    // Restates the rules with their exceptions. Value 6 is raised to 7, so both give 17, 33, 49,
    // 65. Values 0x16 and 0x1E move their first two channels up by one: 42+6 and 10+6 become 49
    // and 17, and 26+6 and 58+6 become 33 and 65. The set for 0x1F is the same as the last rule
    // would give.
    auto want = [](u8 l) -> NrfBytes {
        static const u8 s1[4] = {10, 26, 42, 58}, s2[4] = {42, 10, 66, 34}, s3[4] = {26, 58, 18, 50};
        NrfBytes v(4);
        if (l == 0x1E)
            return {0x21, 0x41, 0x18, 0x38};
        if (l == 0x1F)
            return {0x21, 0x41, 0x19, 0x39};
        for (int i = 0; i < 4; i++) {
            if (l < 0x10)
                v[i] = (u8)(s1[i] + (l == 6 ? 7 : l));
            else if (l < 0x18)
                v[i] = (u8)(s2[i] + (l & 7) + (l == 0x16 && i < 2 ? 1 : 0));
            else
                v[i] = (u8)(s3[i] + (l & 7));
        }
        return v;
    };
    std::vector<bool> seen(32);
    int found = 0;
    // The low bits are known only from the address of a sent packet, so each id goes through a
    // whole bind before a repeated value can be skipped. The limit on ids keeps the search finite,
    // and the final count fails if a value was not met.
    for (u32 id = 1; id < 5000 && found < 32; id++) {
        chip.sent.clear();
        test_bus.clear();
        init(id);
        bind();
        NrfBytes got;
        for (int i = 0; i < 8; i++) {
            data_packet();
            if (i % 2 == 0)
                got.push_back(chip.sent.back().channel);
        }
        u8 l = chip.sent.back().address[0] & 0x1F;
        if (seen[l])
            continue;
        seen[l] = true;
        found++;
        EXPECT_EQ(want(l), got) << "low bits " << (int)l << " (fixed id " << id << ")";
    }
    EXPECT_EQ(32, found);
}

TEST_F(Symax, StandardDataPacketsWorkedOutByHand)
{
    init();
    bind();
    // The channels are given in the order aileron, elevator, throttle, rudder, then 5 to 9, while
    // the packet starts with throttle, elevator, rudder, aileron.
    struct {
        s32 ch[9];
        NrfBytes want;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x80, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x95}},
        /* aileron +5000 -> 63, elevator -5000 -> 0x80|63, throttle full -> 255,
         * rudder -10000 -> 0xFF; channels 6, 8, 9 on, 7 at 0 off */
        {{5000, -5000, 10000, -10000, 0, 1, 0, 1, 1}, {0xFF, 0xBF, 0xFF, 0x3F, 0x80, 0xEF, 0x7F, 0x8F, 0x00, 0x74}},
    };
    for (auto &c : cases) {
        for (int i = 0; i < 9; i++)
            Channels[i] = c.ch[i];
        EXPECT_EQ(c.want, data_packet());
    }
}

TEST_F(Symax, ThrottleEdges)
{
    init();
    bind();
    struct {
        s32 ch;
        u8 throttle;
    } cases[] = {{0, 128}, {10000, 255}, {15000, 255}, {-1, 127}, {-78, 127}, {-79, 126}, {-10000, 0}, {79, 129}};
    // One throttle step is about 78.7 channel units: 78 * 127 / 10000 is still 0, while 79 gives
    // 1. So -78 stays at 127 and -79 drops to 126.
    for (auto &c : cases) {
        Channels[2] = c.ch;
        EXPECT_EQ(c.throttle, data_packet()[0]) << c.ch;
    }
}

TEST_F(Symax, RoundTripProperty)
{
    init();
    bind();
    std::mt19937 rng(21);
    for (int run = 0; run < 300; run++) {
        s32 ch[9];
        // Values reach half as far again as full throw, so the limiting is exercised too. The
        // generator's fixed seed makes a failing run repeatable.
        for (s32 &c : ch)
            c = (s32)(rng() % 30001) - 15000;
        for (int i = 0; i < 9; i++)
            Channels[i] = ch[i];
        SymaData d = decode_std(data_packet());
        // Stops here on a bad layout, since the decoded fields would mean nothing. Channel 5 is
        // set but has no check of its own: the layout, the checksum and the checks below fix every
        // byte without it.
        ASSERT_TRUE(d.layout_ok) << "run " << run;
        EXPECT_TRUE(d.sum_ok);
        EXPECT_EQ(expect_sm(ch[0]), d.aileron);
        EXPECT_EQ(expect_sm(ch[1]), d.elevator);
        EXPECT_EQ(expect_throttle(ch[2]), d.throttle);
        EXPECT_EQ(expect_sm(ch[3]), d.rudder);
        EXPECT_EQ(ch[5] > 0, d.f6);
        EXPECT_EQ(ch[6] > 0, d.f7);
        EXPECT_EQ(ch[7] > 0, d.f8);
        EXPECT_EQ(ch[8] > 0, d.f9);
    }
}

TEST_F(Symax, X5CBindAndDataPackets)
{
    init(123456, true);
    for (int i = 0; i < 6; i++)
        step();
    ASSERT_EQ(6u, chip.sent.size());
    EXPECT_EQ(FIRST, chip.sent[0].payload);
    const NrfBytes bind_pkt = {0, 0, 0, 0, 0, 0, 0, 0xAE, 0xA9, 0, 0, 0, 0, 0, 0xC0, 0x17};
    const u8 bind_chans[5] = {39, 39, 27, 27, 57};
    for (int i = 1; i <= 5; i++) {
        EXPECT_EQ(bind_pkt, chip.sent[i].payload) << "fixed 0x17 instead of a checksum";
        EXPECT_EQ(bind_chans[i - 1], chip.sent[i].channel);
        EXPECT_EQ(X5C_ADDR, chip.sent[i].address) << "a fixed address whatever the id";
        EXPECT_EQ(NRF24L01_BR_1M, chip.sent[i].bitrate);
    }
    // The last byte is the plain sum of the other fifteen, not the XOR of the standard format: the
    // centred packet adds up to 0x319 and ends in 0x19. In byte 14 the bit 0x04 is always set and
    // the switches add to it, so channels 6 and 8 together give 0x15.
    struct {
        s32 ch[9];
        NrfBytes want;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0x80, 0x00, 0x80, 0x00, 0x3F, 0x40, 0x3F, 0xAE, 0xA9, 0, 0, 0, 0, 0, 0x04, 0x19}},
        /* rudder trim 64 + 127/4, elevator trim 32 + (127 - 63)/4, aileron trim
         * 32 + (127 - 63)/4; channels 6 and 8 on; channel 9 (headless) does nothing */
        {{5000, -5000, 10000, -10000, 0, 1, 0, 1, 1},
         {0xFF, 0xFF, 0x3F, 0x3F, 0x5F, 0x30, 0x30, 0xAE, 0xA9, 0, 0, 0, 0, 0, 0x15, 0xA7}},
        {{5000, -5000, 10000, -10000, 0, 1, 0, 1, 0},
         {0xFF, 0xFF, 0x3F, 0x3F, 0x5F, 0x30, 0x30, 0xAE, 0xA9, 0, 0, 0, 0, 0, 0x15, 0xA7}},
        /* channel 7 alone: 0x08 */
        {{0, 0, 0, 0, 0, 0, 1, 0, 0},
         {0x80, 0x00, 0x80, 0x00, 0x3F, 0x40, 0x3F, 0xAE, 0xA9, 0, 0, 0, 0, 0, 0x0C, 0x21}},
    };
    for (auto &c : cases) {
        for (int i = 0; i < 9; i++)
            Channels[i] = c.ch[i];
        EXPECT_EQ(c.want, data_packet());
        EXPECT_EQ(X5C_ADDR, chip.sent.back().address);
    }
    /* fifteen data channels, two packets each */
    chip.sent.clear();
    for (int i = 0; i < 30; i++)
        data_packet();
    const u8 x5c_chans[15] = {29, 47, 38, 61, 21, 43, 37, 36, 39, 44, 28, 62, 57, 45, 34};
    // The four cases above have already used four data packets, hence i + 4: the first packet here
    // is on entry 2, channel 38, and i = 26 is back at entry 0. Adding or removing a case changes
    // this offset.
    for (int i = 0; i < 30; i++)
        EXPECT_EQ(x5c_chans[((i + 4) / 2) % 15], chip.sent[i].channel) << i;
}

TEST_F(Symax, PowerChangeTakesEffectOnTheNextPacket)
{
    init();
    bind();
    Model.tx_power = TXPOWER_1mW;
    // Binding ran at level 2, and a packet goes out before the new setting is applied, so it takes
    // two packets to see the change.
    data_packet();
    EXPECT_EQ(2, chip.sent.back().power) << "set after this packet";
    data_packet();
    EXPECT_EQ(0, chip.sent.back().power);
}

TEST_F(Symax, CommandAnswers)
{
    EXPECT_EQ(1u, SYMAX_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(9u, SYMAX_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(6u, SYMAX_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ(PROTO_TELEM_UNSUPPORTED, (int)(intptr_t)SYMAX_Cmds(PROTOCMD_TELEMETRYSTATE));
    EXPECT_EQ(0u, SYMAX_Cmds(PROTOCMD_TELEMETRYTYPE));
    EXPECT_EQ(0u, SYMAX_Cmds(PROTOCMD_SETOPTIONS));
    Model.proto_opts[0] = 2;
    // Asking for the options also corrects the stored value, so the call must come before the
    // check of proto_opts.
    const char *const *opts = (const char *const *)SYMAX_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(0, Model.proto_opts[0]) << "out of range: back to Off";
    ASSERT_TRUE(opts);
    EXPECT_STREQ("SymaX5C", opts[0]);
    EXPECT_STREQ("Off", opts[1]);
    EXPECT_STREQ("On", opts[2]);
    // The first null ends the choices of this option, the second ends the whole list.
    EXPECT_EQ(nullptr, opts[3]);
    EXPECT_EQ(nullptr, opts[4]);
    EXPECT_EQ(0u, SYMAX_Cmds(PROTOCMD_INIT));
    EXPECT_EQ(1u, SYMAX_Cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2));
    // The power-up bit, 0x02, is clear, so the chip is left powered down.
    EXPECT_EQ(0x08, chip.config());
    EXPECT_EQ(1u, SYMAX_Cmds(PROTOCMD_RESET));
    /* bind starts again from the first packet */
    init();
    bind();
    // Emptied so that entry 0 is the first packet after the new bind command and not one from the
    // earlier bind.
    chip.sent.clear();
    EXPECT_EQ(0u, SYMAX_Cmds(PROTOCMD_BIND));
    step();
    ASSERT_EQ(1u, chip.sent.size());
    EXPECT_EQ(FIRST, chip.sent[0].payload);
}

TEST_F(Symax, LongRunOnABusWithoutAChip)
{
    for (int zeros = 0; zeros < 2; zeros++)
        for (bool x5c : {false, true}) {
            // The reset takes the fake chip off the bus, so chip.sent cannot be used and packets
            // are counted from the raw bus log. One round runs on the bus's own default answer,
            // the other on a responder that returns zeros.
            TEST_Reset();
            TEST_SetMs(1000);
            if (zeros)
                TEST_SetBusResponder([](u8, int, int) -> u8 { return 0; });
            init(0, x5c);
            long packets = 0;
            for (int k = 0; k < 20000; k++) {
                u16 d = step();
                ASSERT_TRUE(d == 4000 || (k == 0 && d == 1)) << k;
                // 0xA0 is the command that writes a payload, and it counts only as the first byte
                // after a select, since the same value may occur inside a payload. The index
                // starts at 1 because the entry before is looked at.
                for (size_t i = 1; i < test_bus.size(); i++)
                    if (test_bus[i].kind == BUS_XFER && test_bus[i].out == 0xA0 && test_bus[i - 1].kind == BUS_SELECT)
                        packets++;
                // Without this the next step would count the same packets again, and the log would
                // grow over 20000 steps.
                test_bus.clear();
            }
            // One packet per step, the first one included: sending must not wait for an answer
            // from the chip.
            EXPECT_EQ(20000, packets) << "zeros " << zeros << " x5c " << x5c;
            EXPECT_EQ(0u, PROTOCOL_Binding());
        }
}

TEST_F(Symax, ProbeFindsTheModuleThroughSymax)
{
    // With no protocol chosen, the module can be found only by the probe, and the check below can
    // tell whether the probe put the model's setting back.
    Model.protocol = PROTOCOL_NONE;
    PROTOCOL_InitModules();
    EXPECT_EQ(0xAAAAAAAAu, Transmitter.module_enable[NRF24L01].port) << "the module stays enabled";
    EXPECT_EQ(PROTOCOL_NONE, Model.protocol) << "the model's protocol is restored";
    EXPECT_EQ(0, proto_state & PROTO_MODULEDLG) << "no module is missing";
    EXPECT_EQ(0x08, chip.config()) << "the probe's reset powered the chip down";
}
