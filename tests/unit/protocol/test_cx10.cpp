/* The CX10 protocol against the fake nRF24L01: set-up, the bind of each
 * format (the "Blue-A" receiver's answer), data packets worked out by hand,
 * an independent decoder with a round-trip property, hopping and timing. */
#include "nrf24_toys.h"
#include "protocol/spi/nrf24_family.h"

// Drives the CX10 protocol in its eight formats and reads its packets from the receiver's side.
// The enum's values serve both as the format option given to init() and as the index into FMT,
// which holds each format's size and reversed sticks. payload() recovers a sent packet's bytes
// using the format init() last set, and decode() splits them into fields for comparison with the
// channels. Blue-A needs a scripted answer() before it sends data, so it has tests of its own; the
// other formats finish their bind after four packets.
enum { GREEN = 0, BLUE_A, DM007, Q282, JC3015_1, JC3015_2, MK33041, Q242 };

static const NrfBytes ADDR = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
static const NrfBytes TXID0 = {0xD5, 0x44, 0x92, 0xAD}; /* a model without a fixed id */

/* Per format, read from the receivers' side: size and reversed sticks
 * (aileron, elevator, throttle, rudder). */
static const struct {
    int size;
    bool rev[4];
} FMT[8] = {
    {15, {false, false, false, false}}, {19, {false, false, false, false}}, {15, {true, false, false, false}},
    {21, {true, true, false, false}},   {15, {false, true, false, false}},  {15, {false, true, false, true}},
    {15, {true, false, false, false}},  {21, {true, true, false, false}},
};

// flags is sized 13 so that a channel number indexes it directly; entries below 6 stay unused.
// rxid is filled for Blue-A alone. ok covers the constant bits and bytes as well as size and
// header.
struct Cx10Data {
    bool bind;
    NrfBytes txid, rxid;
    int stick[4];
    int rate;
    int flags[13]; /* by channel number, 6-12 */
    bool ok;
};

/* An independent reading of a packet of format `f`. */
static Cx10Data decode(const NrfBytes &p, int f)
{
    Cx10Data d = {};
    d.ok = (int)p.size() == FMT[f].size && (p[0] == 0xAA || p[0] == 0x55);
    if (!d.ok)
        return d;
    d.bind = p[0] == 0xAA;
    d.txid.assign(p.begin() + 1, p.begin() + 5);
    size_t at = 5;
    // Blue-A puts the receiver's four id bytes after the transmitter's, which moves sticks and
    // flags up by four and explains 19 bytes instead of 15.
    if (f == BLUE_A) {
        d.rxid.assign(p.begin() + 5, p.begin() + 9);
        at = 9;
    }
    // Low byte first: 0xD6, 0x06 reads as 1750.
    for (int k = 0; k < 4; k++)
        d.stick[k] = p[at + 2 * k] | p[at + 2 * k + 1] << 8;
    // The first byte holds the rate in bits 0 and 1 and channels 6 to 9 in bits 2 to 5; the second
    // holds channels 10 to 12 in bits 0 to 2.
    u8 a = p[at + 8], b = p[at + 9];
    d.rate = a & 3;
    for (int ch = 6; ch <= 9; ch++)
        d.flags[ch] = (a >> (ch - 4)) & 1;
    for (int ch = 10; ch <= 12; ch++)
        d.flags[ch] = (b >> (ch - 10)) & 1;
    // Bits without a channel must be zero, so a flag set in the wrong place makes the packet fail
    // rather than pass unnoticed.
    d.ok = d.ok && (a & 0xC0) == 0 && (b & 0xF8) == 0;
    // In the 21-byte formats the flags are bytes 13 and 14, and this fixed tail fills 15 to 20.
    if (FMT[f].size == 21)
        d.ok = d.ok && p[15] == 0x40 && p[16] == 0x40 && p[17] == 0x40 && p[18] == 0 && p[19] == 0 && p[20] == 0;
    return d;
}

// Reversal swaps the end points: +5000 gives 1750 normally and 1250 reversed.
static int expect_pw(s32 ch, bool reversed) { return reversed ? scaled(ch, 2000, 1000) : scaled(ch, 1000, 2000); }

class Cx10 : public NrfToyTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_CX10, CX10_Cmds, 5); }
    int format = GREEN;
    void init(int f, u32 fixed_id = 0)
    {
        // Remembered for payload(), which needs the packet size. Packets from an earlier format
        // must be read before the next init().
        format = f;
        Init(fixed_id, (s16)f);
    }
    NrfBytes payload(size_t i) { return heard(chip.sent[i], true, FMT[format].size); }
    /* The next data packet as the receiver reads it. */
    NrfBytes next_data()
    {
        // Waits for one more packet and takes the newest, so channels set just before the call are
        // the ones it shows.
        until_sent(1);
        return payload(chip.sent.size() - 1);
    }
    /* A Blue-A receiver's answer, as the nRF24L01 reads it. */
    NrfBytes answer(const NrfBytes &txid, const NrfBytes &rxid)
    {
        // Header 0xAA, transmitter id in bytes 1 to 4, receiver id in 5 to 8, and zeros up to the
        // 19 bytes of a Blue-A packet.
        NrfBytes a(19, 0);
        a[0] = 0xAA;
        std::copy(txid.begin(), txid.end(), a.begin() + 1);
        std::copy(rxid.begin(), rxid.end(), a.begin() + 5);
        return xn297_encode_reply(a, 5, true);
    }
};

TEST_F(Cx10, SetUpOfTheXn297Link)
{
    init(GREEN);
    auto xs = nrf_xacts();
    EXPECT_NE(xs.end(), std::find(xs.begin(), xs.end(), NW(0x11, {15}))) << "15-byte packets";
    EXPECT_NE(xs.end(), std::find(xs.begin(), xs.end(), NW(0x10, {0x55, 0x0F, 0x71, 0x0C, 0x00})));
    EXPECT_NE(xs.end(), std::find(xs.begin(), xs.end(),
                                  NW(0x0A, {0xCC ^ 0x85, 0xCC ^ 0xEA, 0xCC ^ 0x4B, 0xCC ^ 0xB1, 0xCC ^ 0xE3})))
        << "the receive address scrambled";
    // Of the CONFIG bits only power-up is set. Listening adds the receive bit and gives 0x03, as
    // the Blue-A test checks.
    EXPECT_EQ(0x02, chip.config()) << "transmit, the chip's CRC off for the XN297 one";
    EXPECT_TRUE(chip.sent.empty());
    EXPECT_EQ(1500u, msec_cbtime[2]) << "first call after 500 us";
    EXPECT_EQ(6u, PROTOCOL_Binding());
    init(BLUE_A);
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding()) << "Blue-A binds until the receiver answers";
}

TEST_F(Cx10, FourBindPacketsOnChannelTwoThenData)
{
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    // Blue-A is left out because it would go on binding without an answer.
    for (int f : {GREEN, DM007, Q282, JC3015_1, JC3015_2, MK33041, Q242}) {
        // The logs are emptied for each format, so packets 0 to 3 are this format's bind and
        // packet 4 its first data.
        chip.sent.clear();
        test_tones.clear();
        delays.clear();
        init(f);
        until_sent(4);
        for (size_t i = 0; i < 4; i++) {
            NrfBytes addr;
            NrfBytes p = heard(chip.sent[i], true, FMT[f].size, &addr);
            Cx10Data d = decode(p, f);
            ASSERT_TRUE(d.ok) << "format " << f;
            EXPECT_TRUE(d.bind);
            EXPECT_EQ(TXID0, d.txid);
            EXPECT_EQ(ADDR, addr);
            EXPECT_EQ(2, chip.sent[i].channel) << "bind channel 2";
            EXPECT_EQ(NRF24L01_BR_1M, chip.sent[i].bitrate);
        }
        EXPECT_EQ(0u, PROTOCOL_Binding()) << "the bind ends with the fourth packet, format " << f;
        EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM1, MUSIC_DONE_BINDING}), TuneDir::Events());
        // One delay per packet: these formats send on every call and have no listening window.
        EXPECT_EQ((std::vector<u16>{1316, 1316, 1316, 1316}), delays) << "format " << f;
        until_sent(1);
        EXPECT_FALSE(decode(payload(4), f).bind) << "then data";
        // Data channels lie between 0x10 and 0x4F, so none of them can be the bind channel 2.
        EXPECT_NE(2, chip.sent[4].channel);
    }
}

TEST_F(Cx10, BlueABindsUntilTheReceiverAnswers)
{
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    init(BLUE_A);
    /* without an answer: a bind packet and a listening window per 6000 us, for ever */
    for (int i = 0; i < 60; i++)
        call();
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    // Sending and listening take turns, one call each, so 60 calls make 30 packets. The 1000 us
    // after a send and the 5000 us of listening add up to the 6000 us period.
    EXPECT_EQ(30u, chip.sent.size());
    for (size_t i = 0; i < chip.sent.size(); i++) {
        Cx10Data d = decode(payload(i), BLUE_A);
        ASSERT_TRUE(d.ok);
        EXPECT_TRUE(d.bind);
        EXPECT_EQ(NrfBytes(4, 0), d.rxid) << "no receiver id yet";
        EXPECT_EQ(2, chip.sent[i].channel);
    }
    for (int i = 0; i < 60; i++)
        EXPECT_EQ(i % 2 ? 5000 : 1000, delays[i]) << "call " << i;
    EXPECT_TRUE(chip.receiving()) << "listening after each bind packet";
    EXPECT_EQ(0x03, chip.config());
    /* an answer for another transmitter is not ours */
    chip.replies = {answer({1, 2, 3, 4}, {9, 9, 9, 9})};
    call();
    call();
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    /* ours: the receiver's id goes into every data packet from now on */
    const NrfBytes rxid = {0x31, 0x32, 0x33, 0x34};
    chip.replies = {answer(TXID0, rxid)};
    call(); /* the bind packet, then the window in which the answer comes */
    call();
    // The reply comes in during the window the second call opened and is not looked at until the
    // next call. Had the other transmitter's answer been accepted, the bind would already be over
    // here.
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    call(); /* the answer is read */
    EXPECT_EQ(0u, PROTOCOL_Binding());
    EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM1, MUSIC_DONE_BINDING}), TuneDir::Events());
    EXPECT_EQ(0x02, chip.config()) << "back to transmit";
    delays.clear();
    size_t n = chip.sent.size();
    // Three packets, to see that the receiver's id stays in the data and is not sent just once.
    until_sent(3);
    for (size_t i = n; i < chip.sent.size(); i++) {
        Cx10Data d = decode(payload(i), BLUE_A);
        ASSERT_TRUE(d.ok);
        EXPECT_FALSE(d.bind);
        EXPECT_EQ(rxid, d.rxid);
    }
    EXPECT_EQ(6000, delays.back()) << "a Blue-A packet every 6000 us";
}

TEST_F(Cx10, DataPacketsWorkedOutByHand)
{
    /* aileron +5000 -> 1750, elevator -10000 -> 1000, throttle 0 -> 1500,
     * rudder +20000 held to 2000; channel 5 at 7000 -> rate 2, channels 6, 9,
     * 10 and 12 on */
    const std::initializer_list<s32> ch = {5000, -10000, 0, 20000, 7000, 1, -1, 0, 9000, 1, -5, 10000};
    // Flags 0x26 are rate 2 plus bit 2 for channel 6 and bit 5 for channel 9; 0x05 is channels 10
    // and 12. Channels 7, 8 and 11 are at -1, 0 and -5 and stay off, since a flag needs a value
    // above 0. Sticks go low byte first: 1750 is 0x06D6.
    struct {
        int format;
        NrfBytes want;
    } cases[] = {
        {GREEN, {0x55, 0xD5, 0x44, 0x92, 0xAD, 0xD6, 0x06, 0xE8, 0x03, 0xDC, 0x05, 0xD0, 0x07, 0x26, 0x05}},
        /* aileron reversed: 1250 */
        {DM007, {0x55, 0xD5, 0x44, 0x92, 0xAD, 0xE2, 0x04, 0xE8, 0x03, 0xDC, 0x05, 0xD0, 0x07, 0x26, 0x05}},
        /* aileron and elevator reversed: 1250, 2000; trims and zeros after the flags */
        {Q282, {0x55, 0xD5, 0x44, 0x92, 0xAD, 0xE2, 0x04, 0xD0, 0x07, 0xDC, 0x05,
                0xD0, 0x07, 0x26, 0x05, 0x40, 0x40, 0x40, 0x00, 0x00, 0x00}},
        /* elevator and rudder reversed: 2000, 1000 */
        {JC3015_2, {0x55, 0xD5, 0x44, 0x92, 0xAD, 0xD6, 0x06, 0xD0, 0x07, 0xDC, 0x05, 0xE8, 0x03, 0x26, 0x05}},
    };
    for (auto &c : cases) {
        init(c.format);
        until_bound();
        // Set once the bind is over, so that the next packet is a data packet built from these
        // values.
        set_channels(ch);
        EXPECT_EQ(c.want, next_data()) << "format " << c.format;
    }
    /* rate 2 from half throw on, 1 just below it, 0 at the centre */
    init(GREEN);
    until_bound();
    set_channels({0, 0, 0, 0, 5000});
    // Byte 13 follows the header, four id bytes and four 16-bit sticks. With channels 6 to 9 at
    // rest it holds the rate alone.
    EXPECT_EQ(2, next_data()[13]);
    set_channels({0, 0, 0, 0, 4999});
    EXPECT_EQ(1, next_data()[13]);
    set_channels({0, 0, 0, 0, 0});
    EXPECT_EQ(0, next_data()[13]);
}

TEST_F(Cx10, RoundTripProperty)
{
    std::mt19937 rng(29);
    for (int f = 0; f < 8; f++) {
        if (f == BLUE_A)
            continue; /* it needs an answer: below */
        // The fixed id varies too, so the round trip does not depend on one transmitter id.
        init(f, rng());
        until_bound();
        for (int run = 0; run < 60; run++) {
            random_channels(rng);
            Cx10Data d = decode(next_data(), f);
            ASSERT_TRUE(d.ok) << "format " << f;
            EXPECT_FALSE(d.bind);
            for (int k = 0; k < 4; k++)
                EXPECT_EQ(expect_pw(Channels[k], FMT[f].rev[k]), d.stick[k]) << "format " << f << " stick " << k;
            EXPECT_EQ(Channels[4] >= 5000 ? 2 : Channels[4] > 0 ? 1 : 0, d.rate);
            for (int n = 6; n <= 12; n++)
                EXPECT_EQ(Channels[n - 1] > 0, d.flags[n] == 1) << "channel " << n;
        }
    }
}

TEST_F(Cx10, BlueARoundTripAfterItsBind)
{
    std::mt19937 rng(31);
    init(BLUE_A, 77);
    // One call sends the first bind packet. Its id has to be read first, because the answer must
    // name this transmitter to be accepted.
    call();
    NrfBytes txid = decode(payload(0), BLUE_A).txid;
    chip.replies = {answer(txid, {0xA1, 0xB2, 0xC3, 0xD4})};
    until_bound();
    for (int run = 0; run < 40; run++) {
        random_channels(rng);
        Cx10Data d = decode(next_data(), BLUE_A);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(txid, d.txid);
        EXPECT_EQ((NrfBytes{0xA1, 0xB2, 0xC3, 0xD4}), d.rxid);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(expect_pw(Channels[k], false), d.stick[k]);
    }
}

TEST_F(Cx10, HopsOverFourChannelsFromTheIdAndTracesEachPacket)
{
    for (u32 fixed : {0u, 1u, 123456u}) {
        init(GREEN, fixed);
        until_bound();
        // Emptied after the bind, so index 0 is a data packet and the twelve that follow are three
        // rounds of four.
        chip.sent.clear();
        delays.clear();
        TEST_ClearConsole();
        until_sent(12);
        std::vector<u8> hops;
        for (int i = 0; i < 4; i++)
            hops.push_back(chip.sent[i].channel);
        for (size_t i = 0; i < chip.sent.size(); i++)
            EXPECT_EQ(hops[i % 4], chip.sent[i].channel) << "the same four in turn";
        std::vector<u8> sorted = hops;
        // unique() drops only neighbouring equals, so the list is sorted first. The copy keeps
        // hops in sending order for the checks below.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted.end(), std::unique(sorted.begin(), sorted.end())) << "four different channels";
        for (u8 c : hops) {
            EXPECT_GE(c, 0x10);
            EXPECT_LE(c, 0x4F);
        }
        NrfBytes txid = decode(payload(0), GREEN).txid;
        u8 list[4] = {};
        // Recomputed from nothing but the id read out of a packet, with the limits 0x10 and 0x4F,
        // and compared in order, as a receiver has to follow the same sequence.
        NRF24_HopList(txid.data(), 4, list, 4, 0x10, 0x4F);
        EXPECT_EQ(NrfBytes(list, list + 4), NrfBytes(hops.begin(), hops.end()))
            << "a receiver derives them from the id";
        for (u16 d : delays)
            EXPECT_EQ(1316, d);
        char line[64];
        // The second packet's channel with the data header 0x55 must show up in the console trace.
        snprintf(line, sizeof(line), "chan 0x%02x, bind 0, data 55 ", hops[1]);
        EXPECT_NE(std::string::npos, TEST_Console().find(line)) << TEST_Console();
    }
}

TEST_F(Cx10, IdsFollowTheFixedId)
{
    /* the recipe's state bytes, low first (the Bayang ids of the same models
     * show the same states) */
    struct {
        u32 fixed;
        NrfBytes txid;
    } cases[] = {{0, TXID0}, {123456, {0x0F, 0x01, 0xCF, 0xC6}}, {0x12345678, {0xC9, 0xE4, 0xB2, 0xAD}}};
    for (auto &c : cases) {
        init(GREEN, c.fixed);
        // A single call is enough, since the first bind packet already carries the id.
        call();
        EXPECT_EQ(c.txid, decode(payload(chip.sent.size() - 1), GREEN).txid) << c.fixed;
        // This command returns the fixed id as entered, not the id derived from it that goes on
        // air.
        EXPECT_EQ(c.fixed, (u32)CX10_Cmds(PROTOCMD_CURRENT_ID));
    }
}

TEST_F(Cx10, PowerChangeTakesEffectOnTheNextPacket)
{
    init(GREEN);
    until_bound();
    next_data();
    EXPECT_EQ(2, chip.sent.back().power);
    Model.tx_power = TXPOWER_150mW;
    // The first packet after the change is still sent at the old level 2; the new level 3 shows on
    // the one after it.
    next_data();
    EXPECT_EQ(2, chip.sent.back().power);
    next_data();
    EXPECT_EQ(3, chip.sent.back().power);
}

TEST_F(Cx10, CommandAnswers)
{
    EXPECT_EQ(1u, CX10_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(12u, CX10_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(5u, CX10_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    // The answer comes back as an unsigned pointer-sized value; the casts recover its sign.
    EXPECT_EQ(-1, (int)(intptr_t)CX10_Cmds(PROTOCMD_TELEMETRYSTATE));
    // 8 is one past the last format, Q242 at 7. Asking for the options writes the corrected value
    // back into the model.
    Model.proto_opts[0] = 8;
    const char *const *opts = (const char *const *)CX10_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(0, Model.proto_opts[0]) << "out of range: Green";
    // The option's title comes first, then the formats in the order of the enum.
    const char *names[] = {"Format", "Green", "Blue-A", "DM007", "Q282", "JC3015-1", "JC3015-2", "MK33041", "Q242"};
    for (int i = 0; i < 9; i++)
        EXPECT_STREQ(names[i], opts[i]);
    EXPECT_EQ(nullptr, opts[9]);
    // The first null ends this option's values, the second ends the list of options.
    EXPECT_EQ(nullptr, opts[10]);
    init(GREEN);
    EXPECT_EQ(1u, CX10_Cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2));
    // The power-up bit is clear again and only the chip's own CRC bit is set, which is the
    // nRF24L01's reset value for CONFIG.
    EXPECT_EQ(0x08, chip.config());
    EXPECT_EQ(1u, CX10_Cmds(PROTOCMD_RESET));
}
