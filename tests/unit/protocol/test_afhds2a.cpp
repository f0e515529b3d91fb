/*
 * Runs the AFHDS2A protocol on the emulated A7105 and checks the packets it sends, from the start
 * through binding to the data phase. A test first sets Model (options, fixed id, channel count,
 * limits), then calls init(), where 1 starts a bind; packets() or data() then lets the timer
 * callback run until that many packets have left. Replies go in through chip.answer() or an
 * on_strobe hook, and their effect shows in Model.proto_opts, Telemetry, proto_state or the next
 * packets. Tests that start the protocol several times stop the timer between rounds.
 */
#include "a7105_proto.h"
#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>

/* Ids of the test host's serial number AA BB CC DD EE FF 11 22 33 44 55 66,
 * worked out with a separate transcription of the generator and hop rules:
 * without a fixed id txid FD 25 F9 71, final state 0xBF2DCE91 (odd, so the hop
 * channels are even); with fixed id 123456 txid 85 21 24 E4, state 0x87AAB477. */
static const Bytes TXID0 = {0xFD, 0x25, 0xF9, 0x71};
static const Bytes HOPS0 = {28, 128, 30, 114, 94, 144, 120, 18, 150, 118, 26, 76, 62, 78, 138, 164};
static const Bytes TXID1 = {0x85, 0x21, 0x24, 0xE4};
static const Bytes HOPS1 = {2, 126, 16, 40, 158, 86, 4, 124, 46, 10, 90, 68, 80, 156, 52, 92};

/* An independent decoder of the packets, from their byte layout. */
struct Afhds2aPacket {
    u8 type;
    Bytes txid, rxid;
    std::vector<u16> words; /* sticks and failsafe: the 14 channel words */
    u8 last;
};

static Afhds2aPacket decode(const Bytes &p)
{
    // The fields fill the packet without a gap: 1 type byte, 4 + 4 id bytes, 14 little-endian
    // words in bytes 9 to 36, and byte 37, which makes 38.
    Afhds2aPacket d;
    EXPECT_EQ(38u, p.size());
    d.type = p[0];
    d.txid = slice(p, 1, 4);
    d.rxid = slice(p, 5, 4);
    for (int ch = 0; ch < 14; ch++)
        d.words.push_back(le16(p, 9 + 2 * ch));
    d.last = p[37];
    return d;
}

class Afhds2a : public A7105Proto
{
  protected:
    void SetUp() override
    {
        A7105Proto::SetUp();
        use(PROTOCOL_AFHDS2A, AFHDS2A_Cmds);
        Model.proto_opts[1] = 50;
    }
    /* The packets of the data phase; each is followed by its receive window. */
    std::vector<A7105Packet> data(size_t n, std::vector<u16> *delays = nullptr) { return packets(n, delays); }
};

TEST_F(Afhds2a, SetUpSequenceThenTheTimer)
{
    init();
    std::vector<A7105Op> want = {AW(A7105_06_ID_DATA, {0x54, 0x75, 0xC5, 0x2A})};
    // The index is the register address and 0xFF stands for no write. Registers 0x05 and 0x06 are
    // among those left out, so the image touches neither the FIFO nor the id that was written just
    // before it.
    const u8 image[] = {0xFF, 0x62, 0x00, 0x25, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x3C,
                        0x05, 0x00, 0x50, 0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x4F, 0x62, 0x80,
                        0xFF, 0xFF, 0x2A, 0x32, 0xC3, 0x1F, 0x1E, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x3B,
                        0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00, 0x01, 0x0F};
    for (int r = 0; r < 0x32; r++)
        if (image[r] != 0xFF)
            want.push_back(AW((u8)r, {image[r]}));
    const std::vector<A7105Op> tail = {AS(A7105_STANDBY), AW(0x0B, {0x33}), AW(0x0C, {0x31}),
                                       /* IF calibration: start, one read, the wait's poll, the flag */
                                       AW(0x02, {0x01}), AR(0x02, {0}), AR(0x02, {0}), AR(0x22, {0}),
                                       /* VCO current and bank, then the two VCO calibrations */
                                       AW(0x24, {0x13}), AW(0x26, {0x3B}), AW(0x0F, {0x00}), AW(0x02, {0x02}),
                                       AR(0x02, {0}), AR(0x25, {0}), AW(0x0F, {0xA0}), AW(0x02, {0x02}), AR(0x02, {0}),
                                       AR(0x25, {0}), AW(0x25, {0x0A}), AW(0x0B, {0x33}), AW(0x0C, {0x31}),
                                       AW(0x28, {0x17}), /* 30mW */
                                       AS(A7105_STANDBY), AW(0x0B, {0x33}), AW(0x0C, {0x31})};
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(want, a7105_ops());
    EXPECT_TRUE(timer_enable & (1 << 2));
    // This host adds the delay in microseconds to its millisecond clock one for one, so the call
    // is due at 51000. The tick counts given to TEST_RunTicks further down rest on the same rule.
    EXPECT_EQ(1000u + 50000u, msec_cbtime[2]) << "first call 50000 us on";
    EXPECT_EQ("Manufacturer id: AABBCCDDEEFF112233445566\r\n", TEST_Console());
}

TEST_F(Afhds2a, SetUpIsRetriedUntilTheCalibrationsSucceed)
{
    struct {
        const char *what;
        int if_fail, vco_fail, timeouts;
        // A failure count of n costs n extra set-ups, so two IF failures mean 3, and one timeout
        // means 2.
        int setups;
    } cases[] = {
        {"clean", 0, 0, 0, 1},
        {"IF flag twice", 2, 0, 0, 3},
        {"VCO flag once", 0, 1, 0, 2},
        {"a calibration that never ends", 0, 0, 1, 2},
    };
    for (auto &c : cases) {
        test_bus.clear();
        chip.if_failures = c.if_fail;
        chip.vco_failures = c.vco_fail;
        chip.calibrations = 0;
        chip.cal_hung = c.timeouts ? std::vector<int>{1} : std::vector<int>{};
        TEST_SetClockStep(c.timeouts ? 10 : 0);
        init();
        TEST_SetClockStep(0);
        auto ops = a7105_ops();
        // The id is the first write of a set-up, so its count is the number of attempts. The write
        // of 0x0A to register 0x25 comes after the calibrations, and a failed attempt breaks off
        // before it.
        EXPECT_EQ(c.setups, a7105_count(ops, AW(A7105_06_ID_DATA, {0x54, 0x75, 0xC5, 0x2A}))) << c.what;
        /* the last set-up runs to its end */
        EXPECT_EQ(1, a7105_count(ops, AW(A7105_25_VCO_SBCAL_I, {0x0A}))) << c.what;
        EXPECT_TRUE(timer_enable & (1 << 2)) << c.what;
        CLOCK_StopTimer();
    }
}

TEST_F(Afhds2a, IdsAndHopListFromTheSerialNumberAndFixedId)
{
    struct {
        u32 fixed;
        Bytes txid, hops;
    } cases[] = {{0, TXID0, HOPS0}, {123456, TXID1, HOPS1}};
    for (auto &c : cases) {
        Model.fixed_id = c.fixed;
        init();
        auto p = data(16);
        for (int i = 0; i < 16; i++) {
            EXPECT_EQ(c.txid, slice(p[i].data, 1, 4)) << c.fixed;
            EXPECT_EQ(c.hops[i], p[i].channel) << "hop " << i << " fixed id " << c.fixed;
        }
        EXPECT_EQ(c.hops[0], data(1)[0].channel) << "after 16 packets the list starts again";
        EXPECT_EQ(c.fixed, (u32)AFHDS2A_Cmds(PROTOCMD_CURRENT_ID));
        CLOCK_StopTimer();
    }
}

/* The rules of the hop list hold for any transmitter. */
TEST_F(Afhds2a, HopListsHaveSixteenDistinctChannelsOfOneParityAtMostFiveABand)
{
    for (u32 txid : {1u, 2u, 99u, 4242u, 0xFFFFFFFFu}) {
        Transmitter.txid = txid;
        for (u32 fixed : {0u, 7u, 999999u}) {
            Model.fixed_id = fixed;
            init();
            auto p = data(16);
            std::set<u8> seen;
            // The bands are 1-42, 43-85, 86-128 and 129-168. Three full bands hold 15 channels, so
            // 16 channels with at most five a band have to use all four.
            int band[4] = {};
            for (auto &pk : p) {
                seen.insert(pk.channel);
                EXPECT_GE(pk.channel, 1);
                EXPECT_LE(pk.channel, 168);
                EXPECT_EQ(p[0].channel & 1, pk.channel & 1) << "one parity";
                band[pk.channel <= 42 ? 0 : pk.channel <= 85 ? 1 : pk.channel <= 128 ? 2 : 3]++;
            }
            EXPECT_EQ(16u, seen.size());
            for (int b = 0; b < 4; b++)
                EXPECT_LE(band[b], 5) << "band " << b;
            CLOCK_StopTimer();
        }
    }
}

TEST_F(Afhds2a, StickPacketsForKnownChannelValues)
{
    /* 497 * ch / 10000 + 1497, truncated, limited to 875-2125 */
    const s32 values[12] = {10000, -10000, 0, 5000, -5000, 20000, -20000, 1, -1, 3333, 9999, -9999};
    // 3333 gives 1656501 / 10000 = 165, so 1662. -5000 gives -248 and not -249, because the
    // division rounds toward zero, so 1249. 20000 would give 2491 and is cut to 2125; -20000 would
    // give 503 and is raised to 875.
    const u16 words[12] = {1994, 1000, 1497, 1745, 1249, 2125, 875, 1497, 1497, 1662, 1993, 1001};
    for (int i = 0; i < 12; i++)
        Channels[i] = values[i];
    Model.num_channels = 12;
    Model.proto_opts[2] = 0x1234;
    Model.proto_opts[3] = (s16)0xABCD;
    init();
    Bytes p = packet().data;
    Afhds2aPacket d = decode(p);
    EXPECT_EQ(0x58, d.type);
    EXPECT_EQ(TXID0, d.txid);
    EXPECT_EQ(Bytes({0x12, 0x34, 0xAB, 0xCD}), d.rxid) << "the receiver id from the options, high byte first";
    for (int ch = 0; ch < 12; ch++)
        EXPECT_EQ(words[ch], d.words[ch]) << "channel " << ch;
    EXPECT_EQ(1500, d.words[12]);
    EXPECT_EQ(1500, d.words[13]);
    EXPECT_EQ(0, d.last);
    /* the same packet byte by byte, for the first two words */
    EXPECT_EQ(Bytes({0xCA, 0x07, 0xE8, 0x03}), slice(p, 9, 4));
}

TEST_F(Afhds2a, ChannelsBeyondTheModelsCountAre1500)
{
    Model.num_channels = 6;
    for (int i = 0; i < 12; i++)
        Channels[i] = 10000;
    init();
    Afhds2aPacket d = decode(packet().data);
    for (int ch = 0; ch < 14; ch++)
        EXPECT_EQ(ch < 6 ? 1994 : 1500, d.words[ch]) << ch;
}

/* Round trip: any channel value within full throw comes back from its word to
 * within the truncation of the 497/10000 scale, and the words keep the order. */
TEST_F(Afhds2a, StickWordsRoundTrip)
{
    Model.num_channels = 12;
    init();
    u32 seed = 12345;
    for (int round = 0; round < 200; round++) {
        s32 v[12];
        for (int i = 0; i < 12; i++) {
            seed = seed * 1103515245u + 12345u;
            // The shifted seed has 24 bits, so the cast cannot go negative and the remainder is 0
            // to 10000; the low bit picks the sign. The fixed start value repeats the same 200
            // rounds in every run.
            v[i] = (s32)(seed >> 8) % 10001 * ((seed & 1) ? 1 : -1);
            Channels[i] = v[i];
        }
        Bytes p = packet().data;
        // The channels stay as they are while another packet type is skipped, so the stick packet
        // that ends the loop still carries v.
        while (p[0] != 0x58) /* the settings packet after the first */
            p = packet().data;
        Afhds2aPacket d = decode(p);
        for (int i = 0; i < 12; i++) {
            // One word step is 10000 / 497, about 20.1 channel units, and the way back truncates
            // once more. 9999 becomes 1993 and comes back as 9979, which is 20 off.
            s32 back = ((s32)d.words[i] - 1497) * 10000 / 497;
            EXPECT_LE(std::abs(back - v[i]), 21) << v[i] << " -> " << d.words[i];
            EXPECT_GE(d.words[i], 1000);
            EXPECT_LE(d.words[i], 1994);
            for (int j = 0; j < 12; j++) {
                if (v[i] < v[j]) {
                    EXPECT_LE(d.words[i], d.words[j]);
                }
            }
        }
    }
}

TEST_F(Afhds2a, SettingsAndFailsafePacketsComeOnTheirCounts)
{
    init();
    auto p = data(3200);
    std::vector<size_t> settings, failsafe;
    for (size_t i = 0; i < p.size(); i++) {
        if (p[i].data[0] == 0xAA)
            settings.push_back(i);
        else if (p[i].data[0] == 0x56)
            failsafe.push_back(i);
        else
            EXPECT_EQ(0x58, p[i].data[0]) << i;
    }
    /* decided after the packet of count 0, 1313, 2626 and 1569, 3138: sent next */
    EXPECT_EQ(std::vector<size_t>({1, 1314, 2627}), settings);
    // Count 0 is a multiple of 1313 and 1569 alike, and there the settings packet wins: packet 1
    // is settings, and the first failsafe packet waits until 1569 + 1 = 1570.
    EXPECT_EQ(std::vector<size_t>({1570, 3139}), failsafe);
    EXPECT_EQ(0x58, p[0].data[0]) << "the first packet carries the sticks";
}

TEST_F(Afhds2a, SettingsPacketByOutputMode)
{
    struct {
        s16 outputs, hz;
        // Byte 13 is 1 for the odd output modes, the PPM ones. Byte 21 is 0xDE for the two IBUS
        // modes and 0xDD for the two SBUS ones, going by the order of values in the Outputs
        // option.
        u8 b13, b21;
    } cases[] = {{0, 50, 0x00, 0xDE}, {1, 400, 0x01, 0xDE}, {2, 333, 0x00, 0xDD}, {3, 55, 0x01, 0xDD}};
    for (auto &c : cases) {
        Model.proto_opts[0] = c.outputs;
        Model.proto_opts[1] = c.hz;
        init();
        Bytes p = data(2)[1].data;
        Bytes want(38, 0xFF);
        want[0] = 0xAA;
        for (int i = 0; i < 4; i++) {
            want[1 + i] = TXID0[i];
            want[5 + i] = 0;
        }
        want[9] = 0xFD;
        want[10] = 0xFF;
        want[11] = (u8)c.hz;
        want[12] = (u8)(c.hz >> 8);
        want[13] = c.b13;
        want[14] = 0x00;
        want[18] = 0x05;
        want[19] = 0xDC;
        want[20] = 0x05;
        want[21] = c.b21;
        want[37] = 0x00;
        EXPECT_EQ(want, p) << "outputs " << c.outputs;
        CLOCK_StopTimer();
    }
}

TEST_F(Afhds2a, FailsafePacketCarriesEnabledChannels)
{
    Model.num_channels = 4;
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -100;
    // Both enabled words fit 1500 + 5 * failsafe: -100 gives 1000 and 37 gives 1685. CH_REVERSE
    // does not turn the value round, which would have given 1315.
    Model.limits[2].flags = CH_FAILSAFE_EN | CH_REVERSE;
    Model.limits[2].failsafe = 37;
    Model.limits[1].failsafe = 50;          /* not enabled */
    Model.limits[5].flags = CH_FAILSAFE_EN; /* beyond the model's channels */
    init();
    Afhds2aPacket d = decode(data(1571)[1570].data);
    EXPECT_EQ(0x56, d.type);
    EXPECT_EQ(std::vector<u16>({1000, 0xFFFF, 1685, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                0xFFFF, 0xFFFF, 0xFFFF}),
              d.words);
}

TEST_F(Afhds2a, DataPhaseAlternatesTransmitAndReceiveWindows)
{
    init();
    // Drops what the decoder has collected and then notes where the set-up traffic ends in the bus
    // log, so that the checks below cover the data phase alone.
    sent.take();
    size_t from = test_bus.size();
    std::vector<u16> d;
    auto p = data(3, &d);
    // Three transmissions and the two windows between them: 1700 us from a packet to its receive
    // window and 2150 us from there to the next packet, 3850 us for a full cycle.
    EXPECT_EQ(std::vector<u16>({1700, 2150, 1700, 2150, 1700}), d);
    auto ops = a7105_ops(from);
    /* each transmission: standby, antenna to transmit, packet, strobe; then the
     * window: antenna to receive and the receive strobe */
    std::vector<A7105Op> want = {AS(A7105_STANDBY), AW(0x0B, {0x33}), AW(0x0C, {0x31}), AS(A7105_RST_WRPTR)};
    EXPECT_EQ(want, std::vector<A7105Op>(ops.begin(), ops.begin() + 4));
    EXPECT_EQ(2, a7105_count(ops, AS(A7105_RX)));
    EXPECT_EQ(Bytes({0x33, 0x31, 0x33, 0x31, 0x33}), a7105_writes_to(ops, A7105_0B_GPIO1_PIN1));
    for (auto &pk : p)
        EXPECT_TRUE(pk.tx_amp) << "packets leave with the transmit amplifier on";
}

/* ---- binding ---- */

static Bytes bind_reply(u8 ready, Bytes rx = {0x11, 0x22, 0x33, 0x44})
{
    // A reply is one byte shorter than a sent packet, 37 against 38, but has its type and the
    // receiver id at the same places, 0 and 5 to 8. Byte 9 tells whether the receiver is ready.
    Bytes r(37, 0);
    r[0] = 0xBC;
    for (int i = 0; i < 4; i++)
        r[5 + i] = rx[i];
    r[9] = ready;
    return r;
}

TEST_F(Afhds2a, BindPacketsRotateUntilTheReceiverAnswers)
{
    init(1);
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding()) << "a bind without end time";
    std::vector<u16> d;
    auto p = packets(6, &d);
    EXPECT_EQ(std::vector<u16>({1700, 2150, 1700, 2150, 1700, 2150, 1700, 2150, 1700, 2150, 1700}), d);
    // Bytes 5 to 8 stay 0xFF, as no receiver has answered yet. The hop list fills bytes 11 to 26
    // and so ends just before bytes 27 and 28, which BIND2 and BIND3 set.
    Bytes b1(38, 0xFF);
    b1[0] = 0xBB;
    for (int i = 0; i < 4; i++)
        b1[1 + i] = TXID0[i];
    b1[9] = 0x01;
    b1[10] = 0x00;
    for (int i = 0; i < 16; i++)
        b1[11 + i] = HOPS0[i];
    b1[37] = 0x00;
    EXPECT_EQ(b1, p[0].data);
    for (int k : {1, 2}) {
        Bytes b = b1;
        b[0] = 0xBC;
        b[9] = (u8)(k - 1); /* BIND2 and BIND3: the state less one */
        b[27] = 0x01;
        b[28] = 0x80;
        EXPECT_EQ(b, p[k].data) << "BIND" << k + 1;
    }
    EXPECT_EQ(0xBB, p[3].data[0]) << "BIND3 wraps to BIND1";
    // The two bind channels take turns whatever the bind state, so six packets show all three
    // states on both: BIND1 goes out on 0x8C as packet 0 and on 0x0D as packet 3.
    const u8 channels[6] = {0x8C, 0x0D, 0x8C, 0x0D, 0x8C, 0x0D};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(channels[i], p[i].channel) << i;
    EXPECT_TRUE(proto_state & PROTO_BINDING);
}

TEST_F(Afhds2a, BindFinishesWhenTheReceiverIsReady)
{
    init(1);
    /* the receiver answers the third bind packet (not yet ready), then the fifth (ready) */
    int tx = 0;
    chip.on_strobe = [&](FakeA7105 &c, u8 s) {
        if (s != A7105_TX)
            return;
        tx++;
        if (tx == 3 || tx == 5) {
            // The reply is laid into the receive buffer at the transmit strobe, the read position
            // goes back to 0, and 0x1B is scripted for the mode register. The protocol therefore
            // finds a reply as soon as it has sent the packet, which is why the id is already
            // stored after packets(3), with no receive window in between.
            c.rx = bind_reply(tx == 5 ? 1 : 0, tx == 5 ? Bytes{0xDE, 0xAD, 0xBE, 0xEF} : Bytes{1, 2, 3, 4});
            c.rd = 0;
            c.script(A7105_00_MODE, {0x1B});
        }
    };
    packets(3);
    EXPECT_EQ(0x0102, Model.proto_opts[2]) << "the receiver id is stored at once";
    EXPECT_EQ(0x0304, Model.proto_opts[3]);
    EXPECT_TRUE(proto_state & PROTO_BINDING) << "the receiver is not ready yet";
    packets(2);
    auto q = packets(4);
    EXPECT_EQ((s16)0xDEAD, Model.proto_opts[2]);
    EXPECT_EQ((s16)0xBEEF, Model.proto_opts[3]);
    /* four BIND4 packets with the receiver's id, then the data phase */
    Bytes b4(38, 0xFF);
    // BIND4 shares type 0xBC with BIND2 and BIND3; the 2 in byte 9 and the receiver's id tell it
    // apart. The bytes that held the hop list are 0xFF here.
    b4[0] = 0xBC;
    for (int i = 0; i < 4; i++) {
        b4[1 + i] = TXID0[i];
        b4[5 + i] = Bytes{0xDE, 0xAD, 0xBE, 0xEF}[i];
    }
    b4[9] = 0x02;
    b4[10] = 0x00;
    b4[27] = 0x01;
    b4[28] = 0x80;
    b4[37] = 0x00;
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(b4, q[i].data) << "BIND4 packet " << i;
    EXPECT_FALSE(proto_state & PROTO_BINDING) << "bound after the fourth";
    std::vector<u16> d;
    auto r = packets(2, &d);
    EXPECT_EQ(0x58, r[0].data[0]) << "sticks first";
    EXPECT_EQ(Bytes({0xDE, 0xAD, 0xBE, 0xEF}), slice(r[0].data, 5, 4));
    // A start without binding sends its first data packet on hop 0 instead.
    EXPECT_EQ(HOPS0[1], r[0].channel) << "the data phase starts at hop 1";
    EXPECT_EQ(HOPS0[2], r[1].channel);
    EXPECT_EQ(0xAA, r[1].data[0]) << "then the settings packet";
    /* the window after the last bind packet, then data */
    EXPECT_EQ(2150, d[0]);
}

TEST_F(Afhds2a, BindRepliesOfAnotherKindOrWithoutTheReadyModeAreIgnored)
{
    struct {
        u8 mode;
        u8 type;
    } cases[] = {{0x1A, 0xBC}, {0x1B, 0xBB}, {0x00, 0xBC}};
    for (auto &c : cases) {
        Model.proto_opts[2] = Model.proto_opts[3] = 0;
        init(1);
        chip.on_strobe = [&](FakeA7105 &f, u8 s) {
            if (s != A7105_TX)
                return;
            // The reply says the receiver is ready, so in the first and third case the mode alone
            // holds it back, and in the second the type alone.
            f.rx = bind_reply(1);
            f.rx[0] = c.type;
            f.rd = 0;
            f.script(A7105_00_MODE, {c.mode});
        };
        // Twelve packets are four full turns of the three bind packets. These carry 1, 0 and 1 in
        // byte 9, so a 2 there could come from BIND4 alone.
        auto p = packets(12);
        for (auto &pk : p)
            EXPECT_NE(0x02, pk.data[9]) << "no BIND4 packet";
        EXPECT_EQ(0, Model.proto_opts[2]);
        // The hook holds c by reference, so it is taken off before the round ends.
        chip.on_strobe = nullptr;
        CLOCK_StopTimer();
    }
}

/* ---- telemetry ---- */

static Bytes sensors(std::initializer_list<std::array<u8, 4>> records)
{
    // The 28 bytes from 9 on hold exactly seven records of four. Unused ones stay 0xFF, which the
    // protocol takes as the end of the list.
    Bytes r(37, 0xFF);
    r[0] = 0xAA;
    size_t at = 9;
    for (auto &rec : records) {
        for (int i = 0; i < 4; i++)
            r[at + (size_t)i] = rec[(size_t)i];
        at += 4;
    }
    return r;
}

TEST_F(Afhds2a, TelemetryRepliesFillTheStore)
{
    struct {
        const char *what;
        // In a voltage record (type 0x00) the last two bytes are the value, low byte first: 0xF4,
        // 0x01 is 0x01F4 = 500. An rssi record (type 0xFC) uses its third byte alone, with the
        // sign turned: 0x55 is stored as -85 and the 0x77 after it has no effect.
        Bytes reply;
        u8 flags;
        s32 volt, rssi;
        bool volt_marked, rssi_marked;
    } cases[] = {
        {"voltage then rssi", sensors({{0x00, 0x00, 0xF4, 0x01}, {0xFC, 0x00, 0x55, 0x77}}), 0, 500, -0x55, true, true},
        {"rssi only low byte, negated", sensors({{0x01, 0, 0, 0}, {0xFC, 0x01, 0xC8, 0x00}}), 0, 0, -200, false, true},
        {"stops at 0xFF", sensors({{0x01, 0, 9, 9}, {0xFF, 0, 0, 0}, {0x00, 0, 0x10, 0}}), 0, 0, 0, false, false},
        {"seven records at most",
         sensors({{1, 0, 0, 0},
                  {1, 0, 0, 0},
                  {1, 0, 0, 0},
                  {1, 0, 0, 0},
                  {1, 0, 0, 0},
                  {1, 0, 0, 0},
                  {0x00, 0, 0x2C, 0x01}}),
         0, 300, 0, true, false},
        {"CRC error", sensors({{0x00, 0x00, 0xF4, 0x01}}), 0x20, 0, 0, false, false},
        {"flag 0x40", sensors({{0x00, 0x00, 0xF4, 0x01}}), 0x40, 0, 0, false, false},
        {"another packet type", Bytes(37, 0x58), 0, 0, 0, false, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        memset(&Telemetry, 0, sizeof(Telemetry));
        init();
        data(1); /* the first packet, then its receive window */
        chip.answer(c.reply, c.flags);
        data(1); /* the window took the reply; it is read after the next transmission */
        data(1);
        EXPECT_EQ(c.volt, Telemetry.value[TELEM_FRSKY_VOLT1]);
        EXPECT_EQ(c.rssi, Telemetry.value[TELEM_FRSKY_RSSI]);
        EXPECT_EQ(c.volt_marked, marked(TELEM_FRSKY_VOLT1));
        EXPECT_EQ(c.rssi_marked, marked(TELEM_FRSKY_RSSI));
        CLOCK_StopTimer();
    }
}

TEST_F(Afhds2a, ASettingsRequestBringsTheSettingsPacketNext)
{
    init();
    // These three packets take the regular settings packet, index 1, out of the way. The next one
    // is due at 1314, so a 0xAA before that answers the request.
    data(3);
    // The 0xFC record stands first here, at byte 9, while in the rssi cases above another record
    // comes before it. Stored as rssi it would give -0x40 = -64.
    Bytes request = sensors({{0xFC, 0x00, 0x40, 0x00}});
    chip.answer(request);
    auto p = data(3);
    EXPECT_EQ(0x58, p[0].data[0]);
    EXPECT_EQ(0xAA, p[1].data[0]) << "the request is read after the packet that follows its window";
    EXPECT_EQ(0x58, p[2].data[0]);
    EXPECT_EQ(0, Telemetry.value[TELEM_FRSKY_RSSI]) << "a request is not stored as telemetry";
}

TEST_F(Afhds2a, EmulatedReceiverReportsValues)
{
    TEST_SetEmulatedTelemetry(1);
    init();
    int seen = 0;
    for (int i = 0; i < 20; i++) {
        // The store is cleared in every round, so a marked value must be new with that packet. 20
        // of 20 then means a report with each one, the settings packet included.
        memset(&Telemetry, 0, sizeof(Telemetry));
        data(1);
        if (marked(TELEM_FRSKY_VOLT1)) {
            seen++;
            EXPECT_GE(Telemetry.value[TELEM_FRSKY_VOLT1], 480);
            EXPECT_LT(Telemetry.value[TELEM_FRSKY_VOLT1], 520);
            EXPECT_LE(Telemetry.value[TELEM_FRSKY_RSSI], -40);
            EXPECT_GE(Telemetry.value[TELEM_FRSKY_RSSI], -99);
        }
    }
    EXPECT_EQ(20, seen);
    TEST_SetEmulatedTelemetry(0);
}

/* ---- options, commands, power, the stub bus ---- */

TEST_F(Afhds2a, OptionsAndCommands)
{
    struct {
        // Rates from 50 to 400 are kept and others become 50, not the nearest limit: 401 gives 50
        // as well. Asking for the options is enough to correct the value in Model.
        s16 hz, stored;
    } hz[] = {{0, 50}, {49, 50}, {50, 50}, {400, 400}, {401, 50}, {-5, 50}, {275, 275}};
    for (auto &c : hz) {
        Model.proto_opts[1] = c.hz;
        const char **t = (const char **)AFHDS2A_Cmds(PROTOCMD_GETOPTIONS);
        EXPECT_EQ(c.stored, Model.proto_opts[1]) << c.hz;
        ASSERT_NE(nullptr, t);
    }
    const char **t = (const char **)AFHDS2A_Cmds(PROTOCMD_GETOPTIONS);
    // An option is its name and its values, closed by NULL; a second NULL ends the table. A
    // numeric option lists minimum, maximum and step, here 50, 400 and 5. The order of the names
    // is the index into proto_opts: 1 is the servo rate, 2 and 3 hold the two halves of the
    // receiver id.
    const char *want[] = {"Outputs", "PWM/IBUS", "PPM/IBUS", "PWM/SBUS", "PPM/SBUS", NULL,    "Servo Hz", "50",
                          "400",     "5",        NULL,       "RX ID",    "-32768",   "32767", "1",        NULL,
                          "RX ID2",  "-32768",   "32767",    "1",        NULL,       NULL};
    for (size_t i = 0; i < sizeof(want) / sizeof(want[0]); i++) {
        if (want[i])
            EXPECT_STREQ(want[i], t[i]) << i;
        else
            EXPECT_EQ(nullptr, t[i]) << i;
    }
    EXPECT_TRUE(PROTOCOL_OptionIsNumeric(PROTOCOL_OptionValues(t, 1)));
    EXPECT_EQ(5, PROTOCOL_OptionStep(PROTOCOL_OptionValues(t, 1), 0));
    EXPECT_TRUE(PROTOCOL_OptionIsNumeric(PROTOCOL_OptionValues(t, 2)));
    EXPECT_FALSE(PROTOCOL_OptionIsNumeric(PROTOCOL_OptionValues(t, 0)));

    EXPECT_EQ(12u, AFHDS2A_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(8u, AFHDS2A_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ((uintptr_t)PROTO_TELEM_ON, AFHDS2A_Cmds(PROTOCMD_TELEMETRYSTATE));
    EXPECT_EQ((uintptr_t)TELEM_FRSKY, AFHDS2A_Cmds(PROTOCMD_TELEMETRYTYPE));
    EXPECT_EQ(0u, AFHDS2A_Cmds(PROTOCMD_CHECK_AUTOBIND));
    Model.fixed_id = 4321;
    EXPECT_EQ(4321u, AFHDS2A_Cmds(PROTOCMD_CURRENT_ID));
    init();
    EXPECT_TRUE(timer_enable & (1 << 2));
    EXPECT_EQ(1, (int)(intptr_t)AFHDS2A_Cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2));
    EXPECT_EQ(1, (int)(intptr_t)AFHDS2A_Cmds(PROTOCMD_RESET));
}

TEST_F(Afhds2a, AServoRateOutOfRangeIsNotSentToTheReceiver)
{
    Model.proto_opts[1] = 0; /* a model that selected the protocol without opening its options */
    init();
    Bytes p = data(2)[1].data;
    EXPECT_EQ(50, le16(p, 11));
    EXPECT_EQ(50, Model.proto_opts[1]);
}

TEST_F(Afhds2a, APowerChangeIsAppliedOnTheNextPacket)
{
    init();
    auto p = data(2);
    EXPECT_EQ(0x17, p[1].power) << "30mW";
    Model.tx_power = TXPOWER_1mW;
    p = data(2);
    EXPECT_EQ(0x02, p[0].power);
    EXPECT_EQ(0x02, p[1].power);
    EXPECT_EQ(1, a7105_count(a7105_ops(), AW(A7105_28_TX_TEST, {0x02}))) << "written once";
}

TEST_F(Afhds2a, RunsIndefinitelyOnTheStubBus)
{
    for (int bind : {0, 1}) {
        // This takes the fake off the bus. A read of 0 counts as a calibration that is done and
        // has no failure flag, so the set-up still gets through.
        TEST_SetBusResponder(nullptr); /* reads 0, like the desktop */
        TEST_SetMs(1000);
        test_bus.clear();
        sent = A7105Decoder();
        init(bind);
        sent.take();
        // The first packet leaves at 50000 and 300 more follow at 1700 + 2150 = 3850 each, hence
        // 301. Binding keeps the same period.
        TEST_RunTicks(50000 + 3850 * 300);
        auto p = sent.take();
        EXPECT_EQ(301u, p.size()) << "one packet per 3850 ms of this host's clock";
        EXPECT_LT(test_bus.size(), 301u * 400) << "bounded bus work per packet";
        EXPECT_TRUE(timer_enable & (1 << 2));
        CLOCK_StopTimer();
    }
}

TEST_F(Afhds2a, ManagerStartsAndBindsIt)
{
    Telemetry.value[TELEM_FRSKY_VOLT1] = 77;
    PROTOCOL_Init(0);
    EXPECT_TRUE(proto_state & PROTO_READY);
    EXPECT_EQ(0, Telemetry.value[TELEM_FRSKY_VOLT1]) << "loading a protocol with telemetry clears the store";
    EXPECT_EQ(TELEM_FRSKY, PROTOCOL_GetTelemetryType());
    EXPECT_EQ(PROTO_TELEM_ON, PROTOCOL_GetTelemetryState());
    EXPECT_EQ(0, PROTOCOL_AutoBindEnabled());
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "a normal start does not bind";
    sent.take();
    TEST_RunTicks(50000 + 3850 * 2);
    EXPECT_EQ(3u, sent.take().size());
    PROTOCOL_Bind();
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding()) << "no countdown";
    // Binding starts the protocol over, with the 50000 wait before the first packet again, so
    // packets leave at 50000 and 53850 from here, two in all.
    TEST_RunTicks(50000 + 3850);
    auto p = sent.take();
    ASSERT_EQ(2u, p.size());
    EXPECT_EQ(0xBB, p[0].data[0]);
    PROTOCOL_DeInit();
    // Longer than two packet cycles of 3850, so a timer still running would have sent something.
    TEST_RunTicks(10000);
    EXPECT_TRUE(sent.take().empty());
}
