/*
 * Drives the Hubsan protocol through a scripted A7105 chip and checks the bus traffic, delays and
 * packets against values worked out separately. The fixture queues receiver answers, steps the
 * timer callback by hand and hands back the decoded packets, so a test normally runs start,
 * handshake and data periods in that order. The H107 has to finish a handshake before it sends
 * data, while H301 and H501 are bound from the start unless a bind is asked for. The bus log, the
 * model and the telemetry are globals shared by the cases of a test, which is why loops stop the
 * timer and reset what they count before the next round.
 */
#include "a7105_proto.h"
#include <cstdlib>
#include <functional>

/* Session ids of the model recipe, worked out with a separate transcription of
 * the generator: no fixed id 0xAD9244D5 (radio channel allowed_ch[5] = 0x6E),
 * fixed id 123456 0xC6CF010F (allowed_ch[7] = 0x5A), 0xDEADBEEF 0x36D1CD85
 * (allowed_ch[1] = 0x1E). */
static const u32 SESSION0 = 0xAD9244D5u;
static const u8 CHANNEL0 = 0x6E;

// Returns the byte that brings the first fifteen up to a multiple of 256; byte 15 itself is not
// read, so it may hold anything. The bind packet below adds up to 1801, which is 9 modulo 256, and
// 256 - 9 gives 0xF7.
static u8 checksum(const Bytes &p)
{
    unsigned sum = 0;
    for (size_t i = 0; i < 15; i++)
        sum += p[i];
    // The outer modulo turns 256 into 0 when the sum is already a multiple of 256.
    return (u8)((256 - sum % 256) % 256);
}

/* An independent decoder of a control packet. */
struct HubsanPacket {
    // Byte 2 is throttle in a control packet but the low half of the frequency in a video packet,
    // so decode() fills one of the two fields and leaves the other 0.
    bool video;
    u16 vtx;
    u8 throttle, rudder, elevator, aileron, flags, b13;
};

// Undoes the packing: rudder and elevator travel inverted, so a rudder of 64 is 0xBF on the air,
// while throttle and aileron are sent as they are. The frequency is high byte first, 5885 being
// 0x16 0xFD. The size check does not stop the function, so the caller must pass a packet long
// enough for index 13.
static HubsanPacket decode(const Bytes &p)
{
    EXPECT_EQ(16u, p.size());
    unsigned sum = 0;
    for (u8 b : p)
        sum += b;
    EXPECT_EQ(0u, sum % 256) << "the sixteen bytes add up to 0";
    HubsanPacket d;
    d.video = p[0] == 0x40;
    d.vtx = d.video ? (u16)(p[1] << 8 | p[2]) : 0;
    d.throttle = d.video ? 0 : p[2];
    d.rudder = (u8)(0xFF - p[4]);
    d.elevator = (u8)(0xFF - p[6]);
    d.aileron = p[8];
    d.flags = p[9];
    d.b13 = p[13];
    return d;
}

// Builds a receiver answer with the id high byte first in bytes 2 to 5. The checksum byte stays 0:
// the handshake accepts these answers without one.
static Bytes reply(u8 b0, u8 b1, u32 id = 0)
{
    Bytes r(16, 0);
    r[0] = b0;
    r[1] = b1;
    r[2] = (u8)(id >> 24);
    r[3] = (u8)(id >> 16);
    r[4] = (u8)(id >> 8);
    r[5] = (u8)id;
    return r;
}

class Hubsan : public A7105Proto
{
  protected:
    void SetUp() override
    {
        A7105Proto::SetUp();
        use(PROTOCOL_HUBSAN, HUBSAN_Cmds);
        Model.num_channels = 11;
        // A frequency of 0 would be replaced by 5885 at the start, so the tests begin from the
        // value they expect.
        Model.proto_opts[1] = 5885;
    }
    /* Calls the callback `n` times, collecting delays and packets. */
    std::vector<A7105Packet> calls(int n, std::vector<u16> *delays = nullptr)
    {
        // Packets still waiting from earlier steps come first in the result; a test that wants
        // only new ones must empty sent beforehand.
        std::vector<A7105Packet> out = sent.take();
        for (int i = 0; i < n; i++) {
            u16 d = step();
            EXPECT_GT(d, 0);
            if (delays)
                delays->push_back(d);
            auto p = sent.take();
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    }
    /* The first kind of H107: answers in each window, the last with byte 1 = 9. */
    void bind_first_kind(u32 session = 0x11223344u)
    {
        // The explicit bind request matters for H301, which would otherwise start bound and never
        // take the queued answers.
        init(1);
        chip.answer(reply(2, 0));
        chip.answer(reply(4, 0, session));
        chip.answer(reply(6, 0));
        chip.answer(reply(0xE9, 9));
        // Four rounds of packet, receive window and answer, three calls each.
        calls(12);
        // At least one rather than exactly one, as a test may bind several times in a row. A
        // failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_GE(state_data(), 1);
    }
    /* 1 once the handshake ended (the receive window's code register set). */
    int state_data() { return a7105_count(a7105_ops(), AW(A7105_1F_CODE_I, {0x0F})); }
    /* One data period: the packet's slot and seven receive slots. */
    Bytes period(std::vector<u16> *delays = nullptr)
    {
        // The eight delays are 3000 and seven times 1000, so a period lasts 10000.
        auto p = calls(8, delays);
        EXPECT_EQ(1u, p.size());
        // An empty result keeps the index valid when no packet came; the failure is already
        // recorded above.
        return p.empty() ? Bytes() : p[0].data;
    }
};

TEST_F(Hubsan, SetUpSequenceThenTheTimer)
{
    init();
    // The reads are listed along with the writes, so a calibration poll that is dropped, added or
    // moved fails the comparison too.
    std::vector<A7105Op> want = {
        AW(0x06, {0x55, 0x20, 0x10, 0x41}),
        AW(0x01, {0x63}),
        AW(0x03, {0x0F}),
        AW(0x0D, {0x05}),
        AW(0x0E, {0x04}),
        AW(0x15, {0x2B}),
        AW(0x18, {0x62}),
        AW(0x19, {0x80}),
        AW(0x1C, {0x0A}),
        AW(0x1F, {0x07}),
        AW(0x20, {0x17}),
        AW(0x29, {0x47}),
        AS(A7105_STANDBY),
        AW(0x02, {0x01}),
        AR(0x02, {0}),
        AR(0x02, {0}),
        AR(0x22, {0}),
        AR(0x24, {0}),
        AW(0x0F, {0x00}),
        AW(0x02, {0x02}),
        AR(0x02, {0}),
        AR(0x25, {0}),
        AW(0x0F, {0xA0}),
        AW(0x02, {0x02}),
        AR(0x02, {0}),
        AR(0x25, {0}),
        AW(0x0B, {0x33}),
        AW(0x0C, {0x31}),
        AW(0x28, {0x17}),
        AS(A7105_STANDBY),
    };
    EXPECT_EQ(want, a7105_ops()) << "H107 binds: nothing after the set-up until the first call";
    // The clock stands at 1000 and the first callback is due 10000 later.
    EXPECT_EQ(1000u + 10000u, msec_cbtime[2]);
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding()) << "the bind shows without a countdown";
}

// Each case makes a chosen calibration fail and counts how many set-ups and calibrations it takes
// to get a complete one. A complete set-up has three calibrations, so two failures at the second
// one cost 2 + 2 + 3 = 7 in three set-ups.
TEST_F(Hubsan, SetUpRetriedOnCalibrationFailures)
{
    /* calibrations of one set-up: 1 IF, 2 the first VCO band, 3 the second */
    struct {
        const char *what;
        int if_fail, vco_passes, vco_fail;
        // Numbers of the calibrations that never finish, counted from 1 over all set-ups of the
        // case. With 3 the second band hangs in the first set-up, and that does force a retry
        // although its failure flag does not.
        std::vector<int> hung;
        int setups, calibrations; /* a failed set-up stops at its failing calibration */
    } cases[] = {
        {"clean", 0, 0, 0, {}, 1, 3},
        {"IF flag", 1, 0, 0, {}, 2, 1 + 3},
        {"flag of the first VCO band, twice", 0, 0, 2, {}, 3, 2 + 2 + 3},
        {"flag of the second band is not checked", 0, 1, 1, {}, 1, 3},
        {"IF never finishes", 0, 0, 0, {1}, 2, 1 + 3},
        {"the second band never finishes", 0, 0, 0, {3}, 2, 3 + 3},
    };
    for (auto &c : cases) {
        test_bus.clear();
        chip.if_failures = c.if_fail;
        // VCO calibrations that succeed before the failures begin; 1 moves the failure from the
        // first band to the second.
        chip.vco_passes = c.vco_passes;
        chip.vco_failures = c.vco_fail;
        chip.calibrations = 0;
        chip.cal_hung = c.hung;
        // A hung calibration is left only by a timeout, so the clock has to advance by itself
        // while the driver polls. It is frozen again after the start to keep later timing exact.
        TEST_SetClockStep(c.hung.empty() ? 0 : 10);
        init();
        TEST_SetClockStep(0);
        // Writing the first bind id opens the set-up, so counting that write counts the attempts,
        // including those that stopped early.
        EXPECT_EQ(c.setups, a7105_count(a7105_ops(), AW(0x06, {0x55, 0x20, 0x10, 0x41}))) << c.what;
        EXPECT_EQ(c.calibrations, chip.calibrations) << c.what;
        CLOCK_StopTimer();
    }
}

TEST_F(Hubsan, SessionIdAndChannelFromTheModel)
{
    struct {
        u32 fixed, session;
        u8 channel;
    } cases[] = {{0, SESSION0, CHANNEL0}, {123456, 0xC6CF010Fu, 0x5A}, {0xDEADBEEF, 0x36D1CD85u, 0x1E}};
    for (auto &c : cases) {
        // Both the session id and the channel depend on the fixed id, so each start must derive
        // them afresh.
        Model.fixed_id = c.fixed;
        init();
        // The very first callback already sends a bind packet, which carries the session id in
        // bytes 2 to 5.
        auto p = calls(1);
        ASSERT_EQ(1u, p.size());
        EXPECT_EQ(c.channel, p[0].channel) << c.fixed;
        EXPECT_EQ(Bytes({(u8)(c.session >> 24), (u8)(c.session >> 16), (u8)(c.session >> 8), (u8)c.session}),
                  slice(p[0].data, 2, 4));
        EXPECT_EQ(0x55201041u, p[0].id) << "binding starts on the first id";
        EXPECT_EQ(0u, (u32)HUBSAN_Cmds(PROTOCMD_CURRENT_ID));
        CLOCK_StopTimer();
    }
}

// Follows a complete bind with a receiver of the first kind: four packets, four answers, then data
// on the id the receiver gave.
TEST_F(Hubsan, FirstKindHandshake)
{
    init();
    chip.answer(reply(2, 0));
    chip.answer(reply(4, 0, 0xCAFEF00Du));
    chip.answer(reply(6, 0));
    chip.answer(reply(0xE9, 9));
    std::vector<u16> d;
    auto p = calls(12, &d);
    // A round is 3000 until the packet has left, 4500 for the receive window and 500 before the
    // next packet. Only the last answer, with 9 in byte 1, is followed by 28000 before data
    // starts.
    EXPECT_EQ(std::vector<u16>({3000, 4500, 500, 3000, 4500, 500, 3000, 4500, 500, 3000, 4500, 28000}), d);
    ASSERT_EQ(4u, p.size());
    /* bind packets 1, 3, 1, 9 with the session id, the identification bytes
     * and the transmitter id, each with its checksum (worked out by hand) */
    Bytes b1 = {1, CHANNEL0, 0xAD, 0x92, 0x44, 0xD5, 0x08, 0xE4, 0xEA, 0x9E, 0x50, 0xDB, 0x04, 0x26, 0x79, 0xF7};
    EXPECT_EQ(b1, p[0].data);
    Bytes b9 = b1;
    b9[0] = 9;
    // The first byte grew by 8, so the checksum shrinks by 8, from 0xF7 to 0xEF.
    b9[15] = 0xEF;
    EXPECT_EQ(b9, p[3].data);
    EXPECT_EQ(3, p[1].data[0]);
    EXPECT_EQ(1, p[2].data[0]);
    for (auto &pk : p)
        EXPECT_EQ(CHANNEL0, pk.channel);
    /* from the fourth step on the chip uses the id the receiver named */
    EXPECT_EQ(0x55201041u, p[1].id);
    EXPECT_EQ(0xCAFEF00Du, p[2].id);
    EXPECT_EQ(0xCAFEF00Du, p[3].id);
    EXPECT_EQ(1, state_data());
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "bound";
    /* then control packets on the same id */
    Bytes first = period();
    EXPECT_EQ(0x40, first[0]) << "the first data packet sets the video frequency";
}

TEST_F(Hubsan, MissingOrWrongRepliesRestartTheirStep)
{
    init();
    std::vector<u16> d;
    /* no reply after the first bind packet: back to BIND_1 */
    auto p = calls(3, &d);
    // A window without an answer ends in 4500 instead of the 500 that leads on to the next step.
    EXPECT_EQ(std::vector<u16>({3000, 4500, 4500}), d);
    EXPECT_EQ(1u, p.size());
    p = calls(1);
    ASSERT_EQ(1u, p.size());
    EXPECT_EQ(1, p[0].data[0]) << "bind packet 1 again";
    /* answers up to BIND_8, where byte 1 is not 9: BIND_7 again after 15000 */
    CLOCK_StopTimer();
    init();
    chip.answer(reply(2, 0));
    chip.answer(reply(4, 0, 0x01020304u));
    chip.answer(reply(6, 0));
    // The three earlier answers are good, so only the 8 in byte 1 can hold the bind back.
    chip.answer(reply(0xE9, 8));
    d.clear();
    // Twelve calls cover the four rounds and the thirteenth sends the repeated packet, which makes
    // five.
    p = calls(13, &d);
    EXPECT_EQ(15000, d[11]);
    ASSERT_EQ(5u, p.size());
    EXPECT_EQ(9, p[4].data[0]) << "bind packet 9 again";
    // The bind is still open: the code register has not been switched to its data value and the
    // binding state is not 0.
    EXPECT_EQ(0, state_data());
    EXPECT_NE(0u, PROTOCOL_Binding());
}

TEST_F(Hubsan, BindIdAlternatesEveryTwentyPassesWithoutAnswer)
{
    init();
    std::vector<u32> ids;
    // 41 passes reach beyond the second switch, so both directions of the change are seen.
    for (int pass = 0; pass < 41; pass++) {
        auto p = calls(3); /* packet, window, no reply */
        ASSERT_EQ(1u, p.size());
        ids.push_back(p[0].id);
    }
    for (int pass = 0; pass < 41; pass++) {
        // The switch comes before the packet of the twentieth pass: passes 1 to 19 use the first
        // id, 20 to 39 the second, and from 40 on the first again.
        u32 want = pass < 19 ? 0x55201041u : pass < 39 ? 0xAA201041u : 0x55201041u;
        EXPECT_EQ(want, ids[pass]) << "pass " << pass + 1;
    }
    /* an H501 never switches */
    CLOCK_StopTimer();
    Model.proto_opts[0] = 2;
    // H501 binds only on request; without the 1 it would send data at once.
    init(1);
    // 25 passes go beyond the twentieth, where an H107 would have changed its id.
    for (int pass = 0; pass < 25; pass++)
        EXPECT_EQ(0x55201041u, calls(3)[0].id);
}

// A receiver of the second kind answers on the second bind id and never confirms with a 9, so the
// driver counts its own handshake packets and finishes after ten.
TEST_F(Hubsan, SecondKindFinishesAfterTenHandshakePackets)
{
    init();
    // Nothing is queued yet, so these nineteen passes go unanswered and the next packet is the
    // first on the second id.
    for (int pass = 0; pass < 19; pass++)
        calls(3);
    /* pass 20 switches to the second id; the receiver answers from now on */
    chip.answer(reply(2, 0));
    // The answer names the same id that is already in use; this is what marks the second kind for
    // the steps after it.
    chip.answer(reply(4, 0, 0xAA201041u));
    chip.answer(reply(6, 0));
    auto p = calls(9);
    ASSERT_EQ(3u, p.size());
    EXPECT_EQ(0xAA201041u, p[0].id);
    /* the second id's bind packets: no identification bytes, 0x62 0x16 after BIND_2 */
    Bytes b = p[0].data;
    EXPECT_EQ(Bytes({1, CHANNEL0, 0xAD, 0x92, 0x44, 0xD5, 0, 0, 0, 0, 0, 0, 0, 0, 0}), slice(b, 0, 15));
    // Bytes 0 to 5 add up to 711, which is 199 modulo 256, so the checksum here is 57.
    EXPECT_EQ(checksum(b), b[15]);
    EXPECT_EQ(Bytes({3, CHANNEL0, 0xAD, 0x92, 0x44, 0xD5, 0, 0x62, 0x16, 0}), slice(p[1].data, 0, 10));
    /* BIND_7: handshake packets count in byte 2; BIND_8 never matches this id */
    std::vector<u16> d;
    // Nine full rounds of three calls and two more for the tenth packet and its window make 29.
    auto h = calls(29, &d); /* three calls a packet, the last without BIND_8 */
    ASSERT_EQ(10u, h.size());
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(9, h[i].data[0]);
        EXPECT_EQ(i, h[i].data[2]) << "handshake counter";
        EXPECT_EQ(0x62, h[i].data[7]);
        EXPECT_EQ(checksum(h[i].data), h[i].data[15]);
    }
    EXPECT_EQ(1, state_data()) << "done after the tenth";
    EXPECT_EQ(0u, PROTOCOL_Binding());
    // The 15000 is the same wait as after a wrong answer; for this kind it is the normal pace
    // between handshake packets.
    EXPECT_EQ(std::vector<u16>({3000, 4500, 15000}), std::vector<u16>(d.begin(), d.begin() + 3));
    Bytes first = period();
    EXPECT_EQ(0x40, first[0]);
    // The first kind has 0x82 in byte 3 of the same packet, so this byte shows which kind was
    // recognised.
    EXPECT_EQ(100, first[3]) << "the second kind's bytes 3, 5, 7";
}

TEST_F(Hubsan, DataPeriodIsOnePacketAndSevenReceiveSlots)
{
    bind_first_kind();
    std::vector<u16> d;
    // Marks the end of the bind traffic, which also switches between receive and transmit and
    // would spoil the comparison.
    size_t from = test_bus.size();
    for (int i = 0; i < 5; i++)
        period(&d);
    std::vector<u16> one = {3000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
    std::vector<u16> five;
    for (int i = 0; i < 5; i++)
        five.insert(five.end(), one.begin(), one.end());
    // Five periods of 10000 each: receiving must not stretch or shorten the time between packets.
    EXPECT_EQ(five, d);
    auto ops = a7105_ops(from);
    /* with telemetry on: to receive once the packet left, back to transmit at the period's end */
    EXPECT_EQ(Bytes({0x31, 0x33, 0x31, 0x33, 0x31, 0x33, 0x31, 0x33, 0x31, 0x33}), a7105_writes_to(ops, 0x0B));
}

TEST_F(Hubsan, HopsToTheVideoChannelOnTheFifthPacketOfH107)
{
    // H301 runs through the same bind and periods to show that the hop belongs to H107 alone.
    for (int format : {0, 1}) {
        Model.proto_opts[0] = (s16)format;
        bind_first_kind();
        std::vector<u8> ch;
        for (int i = 0; i < 10; i++) {
            // Uses calls() because period() returns just the bytes and the channel is needed here.
            auto p = calls(8);
            ch.push_back(p[0].channel);
        }
        // For H107 the fifth packet goes to 0x6E + 0x23 = 0x91.
        u8 hi = format == 0 ? (u8)(CHANNEL0 + 0x23) : CHANNEL0;
        EXPECT_EQ(
            std::vector<u8>({CHANNEL0, CHANNEL0, CHANNEL0, CHANNEL0, hi, CHANNEL0, CHANNEL0, CHANNEL0, CHANNEL0, hi}),
            ch)
            << "format " << format;
        CLOCK_StopTimer();
    }
}

// Covers the start of H107 data packet by packet: a video packet first, start-up flags up to index
// 98, then a second video packet and the normal flags. Full and half throws are chosen so that
// scaling, inversion and the upper limit show in the bytes.
TEST_F(Hubsan, H107StartsNeutralThenSendsSticksAndFlags)
{
    bind_first_kind();
    Channels[0] = 10000;  /* aileron */
    Channels[1] = -10000; /* elevator */
    Channels[2] = 5000;   /* throttle */
    Channels[3] = -5000;  /* rudder */
    std::vector<Bytes> p;
    for (int i = 0; i < 102; i++)
        p.push_back(period());
    HubsanPacket v = decode(p[0]);
    EXPECT_TRUE(v.video);
    EXPECT_EQ(5885, v.vtx);
    EXPECT_EQ(0x82, p[0][3]);
    EXPECT_EQ(0x0E, v.flags);
    // The start-up flags stay whatever the channels say, although the sticks are already live by
    // packet 50.
    for (int i = 1; i < 99; i++)
        EXPECT_EQ(0x0E, p[i][9]) << i;
    // A stick becomes 128 plus its value times 128 / 10000: 5000 gives 128 + 64 = 192, -5000 gives
    // 64 and -10000 gives 0. Full aileron would be 256, which does not fit a byte.
    HubsanPacket s = decode(p[50]);
    EXPECT_EQ(192, s.throttle);
    EXPECT_EQ(64, s.rudder);
    EXPECT_EQ(0, s.elevator);
    EXPECT_EQ(255, s.aileron) << "256 is held at 255";
    EXPECT_EQ(Bytes({0x64, 0xDB, 0x04, 0x26, 0x79}), slice(p[50], 10, 5));
    // Index 99 is the hundredth packet, counted from 1.
    EXPECT_TRUE(decode(p[99]).video) << "one more video packet at count 100";
    EXPECT_EQ(0x02, p[99][9]);
    EXPECT_EQ(0x02, p[100][9]);
    EXPECT_FALSE(decode(p[101]).video);
}

/* Round trip: each stick comes back from its byte to within one step of the
 * 128/10000 scale, in order, for any value within full throw. */
TEST_F(Hubsan, SticksRoundTrip)
{
    // H301 needs no handshake, so the sticks can be tried straight after the start.
    Model.proto_opts[0] = 1;
    init();
    for (int i = 0; i < 110; i++)
        period(); /* past the start-up packets */
    u32 seed = 4711;
    for (int round = 0; round < 200; round++) {
        s32 v[4];
        for (int i = 0; i < 4; i++) {
            // A fixed seed gives the same values in each run, so a failure can be repeated.
            seed = seed * 1664525u + 1013904223u;
            // Magnitudes run from 0 to 9999 and one bit of the seed picks the sign, so full throw
            // and its upper limit are left to the test above.
            v[i] = (s32)(seed >> 9) % 10000 * ((seed >> 3) & 1 ? 1 : -1);
            Channels[i] = v[i];
        }
        Bytes p = period();
        if (p[0] == 0x40)
            p = period(); /* a video packet carries no throttle */
        HubsanPacket d = decode(p);
        const u8 got[4] = {d.aileron, d.elevator, d.throttle, d.rudder};
        for (int i = 0; i < 4; i++) {
            s32 back = ((s32)got[i] - 128) * 10000 / 128;
            // One step of the byte is 10000 / 128 = 78.125, rounded up to 79. For example 5021
            // becomes 192, which reads back as 5000, 21 away.
            EXPECT_LE(std::abs(back - v[i]), 79) << "channel " << i << " " << v[i];
            for (int j = 0; j < 4; j++) {
                if (v[i] < v[j]) {
                    // Equal bytes are allowed because two different values can fall into the same
                    // step.
                    EXPECT_LE(got[i], got[j]);
                }
            }
        }
    }
}

/* Flag bits per format, after the start-up packets. */
TEST_F(Hubsan, FlagsPerFormat)
{
    struct Case {
        int format;
        std::vector<int> on; /* channels (1-based) held above 0 */
        u8 flags, b13;
    };
    // An idle H107 sends 0x02; channel 5 adds 0x04 and makes 0x06, channels 6 and 8 add 0x09 and
    // make 0x0B. In H501 channels 6 and 7 leave the flags alone and show up as 0x09 in byte 13
    // instead.
    const Case cases[] = {
        {0, {}, 0x02, 0x26},         {0, {5}, 0x06, 0x26},
        {0, {6, 8}, 0x0B, 0x26},     {0, {5, 6, 7, 8}, 0x0F, 0x26},
        {1, {}, 0x00, 0x00},         {1, {5, 6, 8, 10}, 0x53, 0x00},
        {1, {7, 9, 11}, 0x00, 0x00}, {2, {}, 0x02, 0x00},
        {2, {5}, 0x06, 0x00},        {2, {8, 9, 10, 11}, 0xE3, 0x02},
        {2, {6, 7}, 0x02, 0x09},
    };
    for (const Case &c : cases) {
        // Switches off what the previous case left on, since the channels outlive a case.
        for (int i = 0; i < 12; i++)
            Channels[i] = -10000;
        for (int k : c.on)
            Channels[k - 1] = 10000;
        Model.proto_opts[0] = (s16)c.format;
        if (c.format == 0)
            bind_first_kind();
        else
            init(); /* H301 and H501 start bound */
        Bytes p;
        // The last packet is kept; 110 periods are enough to leave the start-up flags, which end
        // at the hundredth.
        for (int i = 0; i < 110; i++)
            p = period();
        // The 110th packet has index 109, and 109 % 20 is 9, so H501 sends a marker there without
        // flags. Markers are ten packets apart, so the next one is a control packet again.
        if (c.format == 2 && p[0] >= 0xE8) /* one of H501's marker packets */
            p = period();
        EXPECT_EQ(c.flags, p[9]) << "format " << c.format << " channels " << c.on.size();
        EXPECT_EQ(c.b13, p[13]) << "format " << c.format;
        CLOCK_StopTimer();
    }
}

TEST_F(Hubsan, H301AndH501StartBoundAndH501SendsMarkerPackets)
{
    for (int format : {1, 2}) {
        Model.proto_opts[0] = (s16)format;
        init();
        EXPECT_EQ(0u, PROTOCOL_Binding()) << "no bind";
        auto ops = a7105_ops();
        /* the session id becomes the chip id at once, and the code register */
        EXPECT_EQ(AW(0x06, {0xAD, 0x92, 0x44, 0xD5}), ops[ops.size() - 2]);
        EXPECT_EQ(AW(0x1F, {0x0F}), ops.back());
        EXPECT_EQ(0u, HUBSAN_Cmds(PROTOCMD_CHECK_AUTOBIND));
        std::vector<Bytes> p;
        for (int i = 0; i < 40; i++)
            p.push_back(period());
        for (int i = 0; i < 40; i++) {
            // Every tenth packet is a marker, 0xE8 and 0xE9 taking turns, so forty periods show
            // each of them twice.
            if (format == 2 && (i % 20 == 9 || i % 20 == 19)) {
                Bytes marker(16, 0);
                marker[0] = i % 20 == 9 ? 0xE8 : 0xE9;
                marker[15] = checksum(marker);
                EXPECT_EQ(marker, p[i]) << i;
            } else {
                // Being bound from the start does not skip the opening video packet.
                EXPECT_EQ(i == 0 ? 0x40 : 0x20, p[i][0]) << i;
            }
        }
        /* H501 starts neutral: sticks at 0x80, flags 0x06 */
        if (format == 2)
            EXPECT_EQ(Bytes({0x20, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0x06}), slice(p[1], 0, 10));
        else
            EXPECT_EQ(Bytes({0x20, 0, 0x80, 0, 0x7F, 0, 0x7F, 0, 0x80, 0x02, 0x18, 0, 0x5C, 0, 0xF6}),
                      slice(p[1], 0, 15));
        CLOCK_StopTimer();
        // An explicit request wins over the bound start in both formats.
        init(1);
        EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding()) << "a bind asked for binds";
        CLOCK_StopTimer();
    }
}

TEST_F(Hubsan, ChangingTheVideoFrequencySendsOneVideoPacket)
{
    Model.proto_opts[0] = 1;
    init();
    // The start-up sends video packets of its own, so the change is made well after them.
    for (int i = 0; i < 110; i++)
        period();
    Model.proto_opts[1] = 5705;
    HubsanPacket v = decode(period());
    EXPECT_TRUE(v.video);
    EXPECT_EQ(5705, v.vtx);
    // Two plain packets in a row show that the change was taken over once and is not repeated.
    EXPECT_FALSE(decode(period()).video);
    EXPECT_FALSE(decode(period()).video);
}

// Feeds one answer at a time into the receive slots. Only types 0xE1 and 0xE7 with a correct
// checksum may store byte 13 as the voltage and mark it as updated.
TEST_F(Hubsan, TelemetryFromTheQuadcoptersReplies)
{
    struct {
        const char *what;
        u8 type;
        bool good_sum;
        bool stored;
    } cases[] = {{"E1", 0xE1, true, true},
                 {"E7", 0xE7, true, true},
                 {"bad checksum", 0xE7, false, false},
                 {"another type", 0xE2, true, false}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears values and update marks, so a rejected answer cannot pass on what an earlier case
        // stored.
        memset(&Telemetry, 0, sizeof(Telemetry));
        Model.proto_opts[0] = 1;
        init();
        period();
        Bytes r(16, 0);
        r[0] = c.type;
        r[13] = 41;
        // Computed last, when the other bytes are in place; adding 1 is enough to make the sum
        // wrong.
        r[15] = (u8)(checksum(r) + (c.good_sum ? 0 : 1));
        // Queued between two periods, so the receive slots of the next one find it.
        chip.answer(r);
        period();
        EXPECT_EQ(c.stored ? 41 : 0, Telemetry.value[TELEM_DEVO_VOLT1]);
        EXPECT_EQ(c.stored, marked(TELEM_DEVO_VOLT1));
        CLOCK_StopTimer();
    }
}

TEST_F(Hubsan, TelemetryOffKeepsTheRadioTransmitting)
{
    Model.proto_opts[0] = 1;
    Model.proto_opts[2] = 1;
    init();
    // An answer is waiting, so the test shows that it is left alone rather than that there was
    // nothing to fetch.
    chip.answer(Bytes(16, 0xE7));
    size_t from = test_bus.size();
    std::vector<u16> d;
    period(&d);
    // The slots are kept with telemetry off, so the packet rate does not depend on the option.
    EXPECT_EQ(std::vector<u16>({3000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}), d);
    auto ops = a7105_ops(from);
    EXPECT_EQ(0, a7105_count(ops, AS(A7105_RX)));
    EXPECT_EQ(Bytes({0x33}), a7105_writes_to(ops, 0x0B)) << "only the switch back to transmit at the end";
    // Without telemetry the slots do not even poll the mode register.
    EXPECT_EQ(0, a7105_count(ops, AR(A7105_00_MODE, {})));
}

TEST_F(Hubsan, EmulatedReportsOnTheDesktop)
{
    TEST_SetEmulatedTelemetry(1);
    TEST_SetBusResponder(nullptr); /* the desktop's bus: every read 0 */
    Model.proto_opts[0] = 1;
    init();
    period();
    period();
    EXPECT_TRUE(marked(TELEM_DEVO_VOLT1));
    EXPECT_GE(Telemetry.value[TELEM_DEVO_VOLT1], 37);
    EXPECT_LE(Telemetry.value[TELEM_DEVO_VOLT1], 42);
    // The switch is global and would give made-up values to the tests that follow.
    TEST_SetEmulatedTelemetry(0);
}

TEST_F(Hubsan, PowerIsSetEveryFifthPacketAndChangesApplyOnTheNext)
{
    Model.proto_opts[0] = 1;
    init();
    // The set-up writes the power register as well, so counting starts after it.
    size_t from = test_bus.size();
    for (int i = 0; i < 5; i++)
        period();
    EXPECT_EQ(Bytes({0x17}), a7105_writes_to(a7105_ops(from), A7105_28_TX_TEST)) << "in DATA_1";
    // Two packets into the next group of five, so a write on the following packet can only come
    // from the change and not from the regular refresh.
    period();
    period();
    Model.tx_power = TXPOWER_100mW;
    from = test_bus.size();
    sent.take();
    auto p = calls(8);
    EXPECT_EQ(0x1F, p[0].power) << "the next packet";
    EXPECT_EQ(Bytes({0x1F}), a7105_writes_to(a7105_ops(from), A7105_28_TX_TEST));
}

// Asking for the options has a side effect: it repairs a frequency of 0 in the model, and so does
// a start. The rest pins the option table and the answers that depend on the format and the
// telemetry option.
TEST_F(Hubsan, OptionsAndCommands)
{
    Model.proto_opts[1] = 0;
    const char **t = (const char **)HUBSAN_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(5885, Model.proto_opts[1]) << "a video frequency of 0 reads as 5885";
    // Each option is its name, its values and a NULL; one more NULL ends the table.
    const char *want[] = {"Format", "H107", "H301",      "H501", NULL,  "vTX MHz", "5645", "5945",
                          "5",      NULL,   "Telemetry", "On",   "Off", NULL,      NULL};
    for (size_t i = 0; i < sizeof(want) / sizeof(want[0]); i++) {
        if (want[i])
            EXPECT_STREQ(want[i], t[i]) << i;
        else
            EXPECT_EQ(nullptr, t[i]) << i;
    }
    EXPECT_TRUE(PROTOCOL_OptionIsNumeric(PROTOCOL_OptionValues(t, 1)));
    Model.proto_opts[1] = 0;
    init();
    EXPECT_EQ(5885, Model.proto_opts[1]) << "and after a start";
    EXPECT_EQ(11u, HUBSAN_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(11u, HUBSAN_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ((uintptr_t)TELEM_DEVO, HUBSAN_Cmds(PROTOCMD_TELEMETRYTYPE));
    struct {
        s16 format, telem;
        uintptr_t autobind;
        int state;
    } c[] = {{0, 0, 1, PROTO_TELEM_ON}, {1, 1, 0, PROTO_TELEM_OFF}, {2, 0, 0, PROTO_TELEM_ON}};
    // Only H107 binds by itself, because the other two formats start bound.
    for (auto &x : c) {
        Model.proto_opts[0] = x.format;
        Model.proto_opts[2] = x.telem;
        EXPECT_EQ(x.autobind, HUBSAN_Cmds(PROTOCMD_CHECK_AUTOBIND));
        EXPECT_EQ(x.state, (int)(intptr_t)HUBSAN_Cmds(PROTOCMD_TELEMETRYSTATE));
    }
    EXPECT_EQ(1, (int)(intptr_t)HUBSAN_Cmds(PROTOCMD_DEINIT));
    // After the shutdown no callback may fire, so the timer has to be disabled as well.
    EXPECT_FALSE(timer_enable & (1 << 2));
}

TEST_F(Hubsan, RunsIndefinitelyOnTheStubBus)
{
    for (int format : {0, 1}) {
        for (int telem : {0, 1}) {
            TEST_SetBusResponder(nullptr);
            TEST_SetMs(1000);
            test_bus.clear();
            // A fresh decoder forgets the id, channel and half-read state of the previous
            // combination.
            sent = A7105Decoder();
            Model.proto_opts[0] = (s16)format;
            Model.proto_opts[2] = (s16)telem;
            init();
            TEST_RunTicks(200000);
            auto p = sent.take();
            /* every read is 0: the H107 handshake loops in BIND_7/BIND_8, data run at 10000 */
            if (format == 1) {
                // The first callback comes at 10000 and each period takes 10000, so 200000 ticks
                // hold twenty packets.
                EXPECT_EQ(20u, p.size());
            } else {
                // A lower bound is enough: each failed BIND_8 costs 3000 + 4500 + 15000 = 22500
                // before the next packet.
                EXPECT_GT(p.size(), 8u);
            }
            EXPECT_LT(test_bus.size(), 200000u) << "bounded bus work";
            EXPECT_TRUE(timer_enable & (1 << 2));
            CLOCK_StopTimer();
        }
    }
}

TEST_F(Hubsan, ManagerRunsIt)
{
    Model.proto_opts[0] = 1;
    PROTOCOL_Init(0);
    EXPECT_TRUE(proto_state & PROTO_READY);
    EXPECT_EQ(TELEM_DEVO, PROTOCOL_GetTelemetryType());
    EXPECT_EQ(PROTO_TELEM_ON, PROTOCOL_GetTelemetryState());
    EXPECT_EQ(0, PROTOCOL_AutoBindEnabled());
    sent.take();
    // One start delay and four periods put packets at 10000, 20000, 30000, 40000 and 50000, five
    // in all.
    TEST_RunTicks(10000 + 10000 * 4);
    EXPECT_EQ(5u, sent.take().size());
    PROTOCOL_DeInit();
    // Two periods of silence show that the shutdown through the manager stopped the callback.
    TEST_RunTicks(20000);
    EXPECT_TRUE(sent.take().empty());
}
