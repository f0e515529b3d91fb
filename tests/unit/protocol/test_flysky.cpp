/*
 * Runs the FLYSKY protocol against a fake A7105 and checks it from the bus side: the register
 * writes of a start, then the captured packets with their channel and power. The fixture selects
 * the protocol with a fixed id, so a plain start goes straight to data; tests that need a bind
 * clear the id or ask for one. Options, channel count and id are set before init(), and packets()
 * then runs the timer and returns what was sent. Tests that start the protocol several times stop
 * the timer before the next start.
 */
#include "a7105_proto.h"
#include "misc.h"
#include <cstdlib>

/* An independent decoder of the 21-byte packet. */
struct FlyskyPacket {
    bool bind;
    u32 id;
    u16 slot[8];
};

// Bytes 1 to 4 hold the id and 5 to 20 eight 16-bit slots, all low byte first. The checks in here
// report a wrong length or type but do not end the test.
static FlyskyPacket decode(const Bytes &p)
{
    EXPECT_EQ(21u, p.size());
    FlyskyPacket d;
    EXPECT_TRUE(p[0] == 0xAA || p[0] == 0x55);
    d.bind = p[0] == 0xAA;
    d.id = (u32)p[1] | (u32)p[2] << 8 | (u32)p[3] << 16 | (u32)p[4] << 24;
    for (int i = 0; i < 8; i++)
        d.slot[i] = le16(p, 5 + 2 * (size_t)i);
    return d;
}

class Flysky : public A7105Proto
{
  protected:
    void SetUp() override
    {
        A7105Proto::SetUp();
        use(PROTOCOL_FLYSKY, FLYSKY_Cmds);
        Model.fixed_id = 123456;
    }
};

TEST_F(Flysky, SetUpSequenceThenTheTimer)
{
    for (int cx20 : {0, 1}) {
        test_bus.clear();
        Model.proto_opts[0] = cx20 ? 4 : 0;
        init();
        std::vector<A7105Op> want = {AW(0x06, {0x54, 0x75, 0xC5, 0x2A})};
        // Indexed by register, 0x00 to 0x32; 0xFF marks a register that the set-up must not write,
        // and the loop below skips it.
        u8 image[] = {0xFF, 0x42, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21,
                      0x05, 0x00, 0x50, 0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80,
                      0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F, 0x13, 0xC3, 0x00, 0xFF, 0x00, 0x00, 0x3B,
                      0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00, 0x01, 0x0F, 0xFF};
        if (cx20) {
            image[0x0E] = 0x01;
            image[0x1F] = 0x1F;
            image[0x20] = 0x1E;
        }
        for (int r = 0; r <= 0x32; r++)
            if (image[r] != 0xFF)
                want.push_back(AW((u8)r, {image[r]}));
        // After the table come the filter calibration and two VCO calibrations, on channels 0x00
        // and 0xA0. Each is started by a write to register 0x02, which is read back until it shows
        // 0, before the result register is read.
        const std::vector<A7105Op> tail = {
            AS(A7105_STANDBY), AW(0x02, {0x01}), AR(0x02, {0}),    AR(0x22, {0}), /* IF: no settle read here */
            AW(0x24, {0x13}),  AW(0x26, {0x3B}), AW(0x0F, {0x00}), AW(0x02, {0x02}), AR(0x02, {0}),
            AR(0x25, {0}),     AW(0x0F, {0xA0}), AW(0x02, {0x02}), AR(0x02, {0}),    AR(0x25, {0}),
            AW(0x25, {0x08}),  AW(0x0B, {0x33}), AW(0x0C, {0x31}), AW(0x28, {0x17}), AS(A7105_STANDBY),
            AW(0x28, {0x17}), /* the start notes and sets the power */
        };
        want.insert(want.end(), tail.begin(), tail.end());
        EXPECT_EQ(want, a7105_ops()) << "CX20 " << cx20;
        // The clock stands at 1000 at the start, and the first packet is due 2400 later; only
        // after it does the packet period, which CX20 lengthens, apply.
        EXPECT_EQ(1000u + 2400u, msec_cbtime[2]);
        std::vector<u16> d;
        packets(3, &d);
        EXPECT_EQ(std::vector<u16>(3, cx20 ? 3984 : 1510), d);
        CLOCK_StopTimer();
    }
}

TEST_F(Flysky, SetUpRetriedOnCalibrationFailures)
{
    // Any failed calibration repeats the whole set-up: two filter failures make three set-ups, and
    // a VCO failure after one good pass makes two. The last case lets calibration number 2 hang.
    struct {
        int if_fail, vco_passes, vco_fail;
        std::vector<int> hung;
        int setups;
    } cases[] = {{0, 0, 0, {}, 1}, {2, 0, 0, {}, 3}, {0, 1, 1, {}, 2}, {0, 0, 0, {2}, 2}};
    for (auto &c : cases) {
        test_bus.clear();
        chip.if_failures = c.if_fail;
        chip.vco_passes = c.vco_passes;
        chip.vco_failures = c.vco_fail;
        chip.calibrations = 0;
        chip.cal_hung = c.hung;
        // The clock must advance during the wait for a hung calibration, or its time limit would
        // never be reached. The other cases keep it still.
        TEST_SetClockStep(c.hung.empty() ? 0 : 10);
        init();
        TEST_SetClockStep(0);
        // The id write opens every set-up and so counts the attempts, while register 0x25 is
        // written only after the calibrations have passed.
        EXPECT_EQ(c.setups, a7105_count(a7105_ops(), AW(0x06, {0x54, 0x75, 0xC5, 0x2A})));
        EXPECT_EQ(1, a7105_count(a7105_ops(), AW(0x25, {0x08}))) << "the last set-up runs to its end";
        CLOCK_StopTimer();
    }
}

/* Hop lists worked out with a separate transcription of the rule. */
TEST_F(Flysky, HopSequenceFromTheId)
{
    // A hop is a row value less the offset in bits 4-7 of the id: for 123456 (0x1E240), 10 - 4 = 6
    // and 90 - 4 = 86. With CX20 the replacement comes before the subtraction: for 0x90, 65 - 9 =
    // 56 and 41 - 9 = 32.
    struct {
        u32 fixed, id;
        int ext;
        Bytes hops;
    } cases[] = {
        /* row 0, offset 4, even: in order */
        {123456, 123456, 0, {6, 86, 16, 96, 26, 106, 36, 116, 46, 126, 56, 136, 66, 146, 76, 156}},
        /* row 5, offset 7, odd: reversed */
        {0x1234567A, 0x1234567A, 0, {63, 143, 53, 133, 73, 153, 33, 113, 3, 83, 23, 103, 43, 123, 13, 93}},
        /* bits 4-7 = 0xA: lowered by 0x70 to 0x35 (row 2, offset 3, odd) */
        {0xA5, 0x35, 0, {147, 67, 127, 47, 137, 57, 107, 27, 97, 17, 157, 77, 87, 7, 117, 37}},
        /* CX20: 10 -> 65, 160 -> 55 / 45 / 41 by offset */
        {0x3B, 0x3B, 4, {97, 17, 127, 47, 107, 27, 87, 62, 117, 37, 52, 77, 137, 57, 147, 67}},
        {0x90, 0x90, 4, {56, 81, 11, 91, 21, 101, 31, 111, 41, 121, 51, 131, 61, 141, 71, 32}},
        {0x55, 0x55, 4, {145, 65, 125, 45, 135, 55, 105, 25, 95, 15, 40, 75, 85, 60, 115, 35}},
        /* the ends of the middle offsets: 4 and 8 both take 45 */
        {0x48, 0x48, 4, {76, 41, 66, 146, 56, 136, 36, 116, 61, 86, 46, 126, 26, 106, 16, 96}},
        {0x86, 0x86, 4, {72, 37, 32, 112, 57, 82, 22, 102, 52, 132, 42, 122, 62, 142, 12, 92}},
    };
    for (auto &c : cases) {
        Model.fixed_id = c.fixed;
        Model.proto_opts[0] = (s16)c.ext;
        init();
        EXPECT_EQ(c.id, (u32)FLYSKY_Cmds(PROTOCMD_CURRENT_ID));
        // One packet more than the 16 hops shows that the list starts over.
        auto p = packets(17);
        for (int i = 0; i < 16; i++) {
            EXPECT_EQ(c.hops[i], p[i].channel) << "hop " << i << " id " << c.fixed;
            EXPECT_EQ(c.id, decode(p[i].data).id);
        }
        EXPECT_EQ(c.hops[0], p[16].channel);
        CLOCK_StopTimer();
    }
}

TEST_F(Flysky, WithoutFixedIdTheIdFollowsTheRecordsAndBindsEachStart)
{
    Model.fixed_id = 0;
    init();
    u32 id1 = (u32)FLYSKY_Cmds(PROTOCMD_CURRENT_ID);
    // Both records go into the id byte for byte, so a start must not change either of them, or the
    // same model would come back with another id.
    u32 want = (Crc(&Model, sizeof(Model)) + Crc(&Transmitter, sizeof(Transmitter))) % 999999;
    // Keeps the hop offset below 10: digits 0xA to 0xF in bits 4-7 become 3 to 8, as in 0xA5 -
    // 0x70 = 0x35.
    if (((want >> 4) & 0xF) >= 0xA)
        want -= 0x70;
    EXPECT_EQ(want, id1);
    EXPECT_LT(id1, 999999u);
    EXPECT_LT((id1 >> 4) & 0xF, 10u);
    EXPECT_EQ(1u, FLYSKY_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_NE(0u, PROTOCOL_Binding());
    CLOCK_StopTimer();
    init();
    EXPECT_EQ(id1, (u32)FLYSKY_Cmds(PROTOCMD_CURRENT_ID)) << "the same records, the same id";
    CLOCK_StopTimer();
    strcpy(Model.name, "Other");
    init();
    EXPECT_NE(id1, (u32)FLYSKY_Cmds(PROTOCMD_CURRENT_ID)) << "another model, another id";
}

TEST_F(Flysky, BindsWithThreePacketsOnChannelOne)
{
    for (int how : {0, 1, 2}) { /* no fixed id; fixed id and bind asked; fixed id, plain start */
        Model.fixed_id = how == 0 ? 0 : 123456;
        // Clears what the previous start left behind, so that each way of starting is seen on its
        // own.
        proto_state = 0;
        init(how == 1);
        if (how == 2) {
            EXPECT_EQ(0u, PROTOCOL_Binding());
            EXPECT_EQ(0x55, packet().data[0]);
            CLOCK_StopTimer();
            continue;
        }
        EXPECT_EQ(1000u + 3775u, bind_time) << "the countdown: 1510 * 160 / 64 ms";
        // Five packets take under 8 ms of the 3775 ms countdown, so a bind that is over by now was
        // ended by its packet count and not by time.
        auto p = packets(5);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(0xAA, p[i].data[0]) << i;
            EXPECT_EQ(1, p[i].channel) << i;
        }
        EXPECT_EQ(0x55, p[3].data[0]);
        EXPECT_EQ(0u, PROTOCOL_Binding()) << "ends with the third bind packet";
        /* the hop index counts the bind packets too: hop 3 of id 123456 comes first */
        if (how == 1) {
            EXPECT_EQ(96, p[3].channel);
        }
        CLOCK_StopTimer();
    }
}

TEST_F(Flysky, DataPacketForKnownChannelValues)
{
    // Values past full throw are included because only the lower end is limited: 20000 gives 994 +
    // 1497 = 2491, while -40000 gives -1988 + 1497 = -491 and is sent as 0. Quotients are cut
    // toward zero, so 5000 gives 248 and not 248.5.
    const s32 values[8] = {10000, -10000, 0, 5000, -5000, 20000, -40000, 3333};
    for (int i = 0; i < 8; i++)
        Channels[i] = values[i];
    init();
    Bytes p = packet().data;
    EXPECT_EQ(Bytes({0x55, 0x40, 0xE2, 0x01, 0x00}), slice(p, 0, 5)) << "id 123456 low byte first";
    FlyskyPacket d = decode(p);
    /* 497 * ch / 10000 + 1497; unlimited above, negative sent as 0 */
    const u16 want[8] = {1994, 1000, 1497, 1745, 1249, 2491, 0, 1662};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(want[i], d.slot[i]) << i;
    EXPECT_EQ(Bytes({0xCA, 0x07, 0xE8, 0x03}), slice(p, 5, 4));
}

TEST_F(Flysky, SlotsPastTheModelsCountAfterTheFirstAreZero)
{
    for (int i = 0; i < 12; i++)
        Channels[i] = 10000;
    // The slot just after the model's last channel still carries a value, so the number of filled
    // slots is the count plus one, at most 8: 6 gives 7, 0 gives 1 and 12 gives 8.
    struct {
        u8 num;
        int valued; /* slots with values */
    } cases[] = {{6, 7}, {4, 5}, {7, 8}, {8, 8}, {12, 8}, {0, 1}};
    for (auto &c : cases) {
        Model.num_channels = c.num;
        init();
        FlyskyPacket d = decode(packet().data);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(i < c.valued ? 1994 : 0, d.slot[i]) << "slot " << i << " of " << (int)c.num;
        CLOCK_StopTimer();
    }
}

TEST_F(Flysky, DataSlotsRoundTrip)
{
    init();
    u32 seed = 99;
    for (int round = 0; round < 200; round++) {
        s32 v[8];
        for (int i = 0; i < 8; i++) {
            seed = seed * 1664525u + 1013904223u;
            // The magnitude is 0 to 10000 and another bit of the seed picks the sign. The fixed
            // seed makes every run use the same values.
            v[i] = (s32)(seed >> 9) % 10001 * ((seed >> 3) & 1 ? 1 : -1);
            Channels[i] = v[i];
        }
        FlyskyPacket d = decode(packet().data);
        for (int i = 0; i < 8; i++) {
            s32 back = ((s32)d.slot[i] - 1497) * 10000 / 497;
            // One slot step is 10000 / 497, about 20.1 channel units. Cutting to a whole step
            // loses less than that, and the division back less than 1 more, so 21 is the largest
            // possible error.
            EXPECT_LE(std::abs(back - v[i]), 21) << v[i];
        }
    }
}

TEST_F(Flysky, WLToysExtensions)
{
    struct Case {
        const char *what;
        int ext;
        // The count decides which switches are read: with 10 channels V6x6 takes channel 10 as
        // 0x08 in byte 14 and ignores 11 and 12, although they are held on.
        u8 num;
        std::vector<int> on; /* channels held above 0, the rest at -10000 */
        // Offsets and expected values; bytes not listed are not checked. V9x9 puts its switches in
        // the upper bits of a slot's high byte, which the channel value leaves free: channel 5
        // turns byte 12 from 0x03 into 0x23.
        std::vector<std::pair<int, u8>> bytes;
    };
    /* channel k's word at 5 + 2(k-1); -10000 is 1000 = 0x03E8, +10000 1994 = 0x07CA */
    const Case cases[] = {
        {"off", 0, 8, {5, 6, 7, 8}, {{10, 0x03}, {12, 0x03}, {13, 0xCA}, {14, 0x07}}},
        {"V9x9 nothing on", 1, 8, {}, {{10, 0x03}, {12, 0x03}}},
        {"V9x9 5", 1, 8, {5}, {{10, 0x03}, {12, 0x23}}},
        {"V9x9 6 7 8", 1, 8, {6, 7, 8}, {{10, 0xC3}, {12, 0x13}}},
        {"V6x6 nothing",
         2,
         12,
         {},
         {{13, 0x03}, {14, 0x00}, {15, 0x10}, {16, 0x10}, {17, 0xAA}, {18, 0xAA}, {19, 0x60}, {20, 0x02}}},
        {"V6x6 5-8", 2, 12, {5, 6, 7, 8}, {{13, 0x03}, {14, 0xD1}}},
        {"V6x6 9-12", 2, 12, {9, 10, 11, 12}, {{13, 0x83}, {14, 0x2E}}},
        {"V6x6 9-12 beyond 8 channels", 2, 8, {9, 10, 11, 12}, {{13, 0x03}, {14, 0x00}}},
        {"V6x6 10 with 10 channels", 2, 10, {10, 11, 12}, {{14, 0x08}}},
        {"V912 5 6", 3, 8, {5, 6}, {{12, 0x23}, {13, 0x00}, {14, 0xC0}, {15, 0x27}, {16, 0x03}, {19, 0}, {20, 0}}},
        {"V912 nothing", 3, 8, {}, {{12, 0x23}, {14, 0x00}}},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 12; i++)
            Channels[i] = -10000;
        for (int k : c.on)
            Channels[k - 1] = 10000;
        Model.num_channels = c.num;
        Model.proto_opts[0] = (s16)c.ext;
        init();
        Bytes p = packet().data;
        for (auto &b : c.bytes)
            EXPECT_EQ(b.second, p[(size_t)b.first]) << c.what << ": byte " << b.first;
        CLOCK_StopTimer();
    }
}

TEST_F(Flysky, V912CountsItsSequenceInBytes17And18)
{
    Model.proto_opts[0] = 3;
    init();
    // Entry 0, the only one with 2 in byte 18, falls on the 10th and 20th packets, so 21 packets
    // cover two full turns of the counter.
    auto p = packets(21);
    /* the counter moves before each packet: the first carries entry 1 */
    const u8 seq[10] = {20, 49, 64, 73, 73, 73, 73, 73, 73, 73};
    for (int i = 0; i < 21; i++) {
        int k = (i + 1) % 10;
        EXPECT_EQ(seq[k], p[i].data[17]) << i;
        EXPECT_EQ(k == 0 ? 2 : 0, p[i].data[18]) << i;
    }
}

TEST_F(Flysky, CX20ReversesChannelTwoAndCountsHops)
{
    Model.proto_opts[0] = 4;
    Channels[1] = 10000;
    Channels[0] = 10000;
    init();
    auto p = packets(18);
    FlyskyPacket d = decode(p[0].data);
    EXPECT_EQ(1994, d.slot[0]);
    EXPECT_EQ(3000 - 1994, d.slot[1]) << "reversed around 1500";
    for (int i = 0; i < 18; i++) {
        EXPECT_EQ(0, p[i].data[19]);
        // The byte is the hop index times 16 plus 10: hop 15 gives 250, and the 17th packet is
        // back at hop 0 with 10.
        EXPECT_EQ((u8)(i * 16 + 10), p[i].data[20]) << i;
    }
    // The reversal has to use the value before it is limited: had -491 been raised to 0 first, the
    // slot would hold 3000.
    Channels[1] = -40000; /* 3000 - (-491) */
    EXPECT_EQ(3491, decode(packet().data).slot[1]);
}

TEST_F(Flysky, APowerChangeIsAppliedAfterTheNextPacket)
{
    init();
    packets(2);
    Model.tx_power = TXPOWER_3mW;
    auto p = packets(3);
    EXPECT_EQ(0x17, p[0].power) << "the packet built before the change is applied";
    EXPECT_EQ(0x04, p[1].power);
    EXPECT_EQ(0x04, p[2].power);
    // The register is written once for the change and not again with each packet.
    EXPECT_EQ(1, a7105_count(a7105_ops(), AW(A7105_28_TX_TEST, {0x04})));
}

TEST_F(Flysky, CommandsAndOptions)
{
    const char **t = (const char **)FLYSKY_Cmds(PROTOCMD_GETOPTIONS);
    const char *want[] = {"WLToys ext.", "Off", "V9x9", "V6x6", "V912", "CX20", NULL, NULL};
    for (size_t i = 0; i < 8; i++) {
        if (want[i])
            EXPECT_STREQ(want[i], t[i]);
        else
            EXPECT_EQ(nullptr, t[i]);
    }
    EXPECT_FALSE(PROTOCOL_OptionIsNumeric(PROTOCOL_OptionValues(t, 0)));
    EXPECT_EQ(12u, FLYSKY_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(8u, FLYSKY_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ(PROTO_TELEM_UNSUPPORTED, (int)(intptr_t)FLYSKY_Cmds(PROTOCMD_TELEMETRYSTATE));
    // A fixed id, set by the fixture, turns the automatic bind off; with an id of 0 the answer is
    // 1.
    EXPECT_EQ(0u, FLYSKY_Cmds(PROTOCMD_CHECK_AUTOBIND));
    init();
    EXPECT_EQ(1, (int)(intptr_t)FLYSKY_Cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2));
    EXPECT_EQ(1, (int)(intptr_t)FLYSKY_Cmds(PROTOCMD_RESET));
}

TEST_F(Flysky, RunsIndefinitelyOnTheStubBus)
{
    for (u32 fixed : {0u, 123456u}) {
        // Without a responder no chip model answers, so the set-up must come to an end by itself
        // and the packets must keep going out.
        TEST_SetBusResponder(nullptr);
        TEST_SetMs(1000);
        test_bus.clear();
        sent = A7105Decoder();
        Model.fixed_id = fixed;
        init();
        // The first packet falls at 2400 and 500 more follow at 1510 each, hence 501.
        TEST_RunTicks(2400 + 1510 * 500);
        auto p = sent.take();
        EXPECT_EQ(501u, p.size());
        // Bounds the bus traffic to fewer than 60 entries per packet on average, set-up included,
        // so endless polling or repeated set-ups would show.
        EXPECT_LT(test_bus.size(), 501u * 60);
        EXPECT_EQ(0u, PROTOCOL_Binding());
        CLOCK_StopTimer();
    }
}

TEST_F(Flysky, ManagerRunsItWithoutTelemetry)
{
    Model.fixed_id = 0;
    // A marker value: a start that cleared the telemetry store would wipe it.
    Telemetry.value[1] = 5;
    PROTOCOL_Init(0);
    EXPECT_TRUE(proto_state & PROTO_READY);
    EXPECT_EQ(5, Telemetry.value[1]) << "a protocol without telemetry leaves the store alone";
    EXPECT_EQ(PROTO_TELEM_UNSUPPORTED, PROTOCOL_GetTelemetryState());
    EXPECT_EQ(1, PROTOCOL_AutoBindEnabled());
    EXPECT_NE(0u, PROTOCOL_Binding());
    sent.take();
    // Time for four packets: the three bind packets and the first data packet, by which the bind
    // must be over.
    TEST_RunTicks(2400 + 1510 * 3);
    EXPECT_EQ(4u, sent.take().size());
    EXPECT_EQ(0u, PROTOCOL_Binding());
}
