/* Frsky two-way against the fake CC2500: set-up, ids, hopping, bind and data
 * packets worked out by hand, an independent decoder, telemetry from scripted
 * replies and from the emulated reception. */
#include "cc2500_proto.h"

/* The serial-number id of the test host (see test_cc2500.cpp): 0xDB31F825
 * without a fixed id, 0x1B01F9C5 with 123456. */
static const u16 ID0 = 0xF825, ID1 = 0xF9C5;

/* Hop channel of index i, from its rule. */
static u8 hop(int i)
{
    if (i >= 48)
        return 0;
    return (u8)(i * 30 % 235 + (i == 3 || i == 23 || i == 47));
}

/* An independent decoder of a data packet, from its byte layout. */
struct Frsky2Packet {
    u16 id;
    u8 counter, sequence;
    u16 ch[8];
};

static Frsky2Packet decode(const Bytes &p)
{
    Frsky2Packet d{};
    EXPECT_EQ(18u, p.size());
    EXPECT_EQ(0x11, p[0]);
    d.id = (u16)(p[1] | p[2] << 8);
    d.counter = p[3];
    d.sequence = p[4];
    EXPECT_EQ(0x01, p[5]);
    for (int i = 0; i < 4; i++) {
        d.ch[i] = (u16)(p[6 + i] | ((p[10 + i / 2] >> (4 * (i % 2))) & 0x0F) << 8);
        d.ch[4 + i] = (u16)(p[12 + i] | ((p[16 + i / 2] >> (4 * (i % 2))) & 0x0F) << 8);
    }
    return d;
}

/* A telemetry packet as the receiver sends it: the length byte, the id, the
 * two analogue inputs, its RSSI, the hub bytes with their sequence number
 * (the chip appends RSSI and LQI). */
static Bytes telem(u16 id, u8 a1, u8 a2, u8 rssi, u8 seq, const Bytes &hub, size_t n = 17)
{
    Bytes p = {(u8)n, (u8)id, (u8)(id >> 8), a1, a2, rssi, (u8)hub.size(), seq};
    p.insert(p.end(), hub.begin(), hub.end());
    p.resize(n + 1, 0);
    return p;
}

class Frsky2way : public CC2500Proto
{
  protected:
    u8 seq = 0;
    void SetUp() override
    {
        CC2500Proto::SetUp();
        use(PROTOCOL_FRSKY2WAY, FRSKY2WAY_Cmds);
        TELEMETRY_SetType(TELEM_FRSKY);
        Model.proto_opts[3] = 100; /* AD2GAIN */
    }
    /* Starts without binding and runs up to the first receive slot's SRX. */
    void start()
    {
        init();
        run(90 + 75 + 13);
    }
    /* One data cycle from the SRX on: the reply heard (if any) is read and
     * decoded, three packets go out, and the next slot is tuned. */
    void cycle(const Bytes *reply = nullptr, u8 rssi = 0x40, u8 lqi = 0x2D, bool crc_ok = true)
    {
        if (reply)
            chip.answer(*reply, rssi, lqi, crc_ok);
        run(360);
    }
    /* Hub bytes in packets of up to ten, one cycle each, in sequence. */
    void hub_stream(const Bytes &bytes)
    {
        for (size_t at = 0; at < bytes.size(); at += 10) {
            Bytes part(bytes.begin() + (long)at, bytes.begin() + (long)std::min(bytes.size(), at + 10));
            Bytes r = telem(ID0, 0x45, 0x20, 0x4B, seq++, part);
            cycle(&r);
        }
    }
};

TEST_F(Frsky2way, SetUpSequenceForBindAndData)
{
    Model.proto_opts[1] = -3; /* Freq-Fine */
    Model.proto_opts[2] = 5;  /* Freq-Course */
    Model.tx_power = TXPOWER_10mW;
    for (int bind : {1, 0}) {
        test_bus.clear();
        init(bind);
        const std::vector<CC2500Op> want = {
            CW(0x17, 0x0C), CW(0x18, 0x18), CW(0x06, 0x19), CW(0x07, 0x04), CW(0x08, 0x05), CW(0x3E, 0xFF),
            CW(0x0B, 0x08), CW(0x0C, 0xFD), CW(0x0D, 0x5C), CW(0x0E, 0x76), CW(0x0F, 0x2C), CW(0x10, 0xAA),
            CW(0x11, 0x39), CW(0x12, 0x11), CW(0x13, 0x23), CW(0x14, 0x7A), CW(0x15, 0x42), CW(0x19, 0x16),
            CW(0x1A, 0x6C), CW(0x1B, (u8)(bind ? 0x43 : 0x03)), CW(0x1C, 0x40), CW(0x1D, 0x91), CW(0x21, 0x56),
            CW(0x22, 0x10), CW(0x23, 0xA9), CW(0x24, 0x0A), CW(0x25, 0x00), CW(0x26, 0x11), CW(0x29, 0x59),
            CW(0x2C, 0x88), CW(0x2D, 0x31), CW(0x2E, 0x0B), CW(0x03, 0x07), CW(0x09, 0x00),
            /* transmit, power, address, no address check, channel 0 */
            CW(CC2500_00_IOCFG2, 0x2F), CW(CC2500_02_IOCFG0, 0x6F), CW(CC2500_3E_PATABLE, 0xA9), CS(CC2500_SIDLE),
            CW(CC2500_09_ADDR, (u8)(bind ? 0x03 : 0x25)), CW(CC2500_07_PKTCTRL1, 0x04), CS(CC2500_SIDLE),
            CW(CC2500_0A_CHANNR, 0x00), CW(CC2500_23_FSCAL3, 0x89), CS(CC2500_SFRX)};
        EXPECT_EQ(want, cc2500_ops()) << "bind " << bind;
        EXPECT_TRUE(timer_enable & (1 << 2));
        EXPECT_EQ(1000u + 100u, msec_cbtime[2]);
        EXPECT_EQ(bind ? 0xFFFFFFFFu : 0u, PROTOCOL_Binding());
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
    }
}

TEST_F(Frsky2way, BindSendsTenPacketsThenData)
{
    init(1);
    std::vector<u16> delays;
    auto p = packets(10, &delays);
    for (int k = 0; k < 10; k++) {
        Bytes want = {0x11, 0x03, 0x01, 0x25, 0xF8, (u8)(5 * k)};
        for (int i = 0; i < 5; i++)
            want.push_back(hop(5 * k + i));
        want.insert(want.end(), {0, 0, 0, 0, 0, 0, 0x01});
        EXPECT_EQ(want, p[k].data) << "bind packet " << k;
        EXPECT_EQ(0, p[k].channel);
        EXPECT_EQ(0x03, p[k].addr);
    }
    EXPECT_EQ(Bytes({175, 205, 1, 0, 0}), slice(p[9].data, 6, 5)) << "indexes 45-49, the last two 0";
    EXPECT_EQ(std::vector<u16>(10, 90), delays);
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    CC2500Packet d = packet();
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "the first data packet ends the bind";
    EXPECT_EQ(0x25, d.addr);
    EXPECT_EQ(0, decode(d.data).counter);
    ASSERT_EQ(11u, chip.sent.size());
    EXPECT_EQ(d.data, chip.sent.back()) << "the chip sent all 18 bytes";
}

TEST_F(Frsky2way, IdsAndTheHopSequence)
{
    for (u32 fixed : {0u, 123456u}) {
        Model.fixed_id = fixed;
        init();
        std::vector<u16> delays;
        auto p = packets(190, &delays);
        /* the counter of each packet, and the channel it names */
        std::vector<int> counters;
        for (auto &pk : p) {
            Frsky2Packet d = decode(pk.data);
            EXPECT_EQ(fixed ? ID1 : ID0, d.id);
            counters.push_back(d.counter);
            EXPECT_EQ(hop(d.counter % 47), pk.channel) << "counter " << (int)d.counter;
            EXPECT_EQ(0x89, pk.fscal[0]);
        }
        /* state 10 sends with counter 0, then 13; each later cycle sends three
         * and tunes the receive slot once, so the counter goes 0, 1, 3, 4, 5,
         * 7, 8, 9, ... and wraps at 188 */
        EXPECT_EQ((std::vector<int>{0, 1, 3, 4, 5, 7, 8, 9}), std::vector<int>(counters.begin(), counters.begin() + 8));
        for (size_t i = 1; i < counters.size(); i++) {
            int step = (counters[i] - counters[i - 1] + 188) % 188;
            EXPECT_TRUE(step == 1 || step == 2) << i;
        }
        EXPECT_LT(*std::max_element(counters.begin(), counters.end()), 188);
        EXPECT_EQ(fixed, (u32)FRSKY2WAY_Cmds(PROTOCMD_CURRENT_ID));
        CLOCK_StopTimer();
    }
}

TEST_F(Frsky2way, CallbackDelays)
{
    init();
    std::vector<u16> delays;
    for (int i = 0; i < 14; i++)
        delays.push_back(step());
    EXPECT_EQ((std::vector<u16>{90, 75, 13, 92, 90, 90, 75, 13, 92, 90, 90, 75, 13, 92}), delays)
        << "a cycle of three packets and a receive slot lasts 360";
    /* the slot: antenna to receive, idle, the counter's channel, then RX */
    run(90 + 90 + 75);
    test_bus.clear();
    step();
    auto ops = cc2500_ops();
    size_t n = ops.size();
    ASSERT_EQ(5u, n);
    EXPECT_EQ(CW(CC2500_02_IOCFG0, 0x2F), ops[n - 5]);
    EXPECT_EQ(CW(CC2500_00_IOCFG2, 0x6F), ops[n - 4]);
    EXPECT_EQ(CS(CC2500_SIDLE), ops[n - 3]);
    EXPECT_EQ(CC2500Op::WRITE, ops[n - 2].kind);
    EXPECT_EQ(CC2500_0A_CHANNR, ops[n - 2].reg);
    EXPECT_EQ(CW(CC2500_23_FSCAL3, 0x89), ops[n - 1]);
    test_bus.clear();
    step();
    EXPECT_EQ(std::vector<CC2500Op>{CS(CC2500_SRX)}, cc2500_ops());
}

TEST_F(Frsky2way, DataPacketsForKnownChannelValues)
{
    const s32 values[8] = {10000, -10000, 0, 5000, -5000, 20000, 1, -1};
    /* 2250 + v * 600 / 10000, truncated, no limit */
    const u16 words[8] = {2850, 1650, 2250, 2550, 1950, 3450, 2250, 2250};
    for (int i = 0; i < 8; i++)
        Channels[i] = values[i];
    init();
    CC2500Packet p = packet();
    Frsky2Packet d = decode(p.data);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(words[i], d.ch[i]) << "channel " << i + 1;
    /* 2850 = 0xB22, 1650 = 0x672, 2250 = 0x8CA, 2550 = 0x9F6 */
    EXPECT_EQ(Bytes({0x11, 0x25, 0xF8, 0x00, 0x08, 0x01, 0x22, 0x72, 0xCA, 0xF6, 0x6B, 0x98}), slice(p.data, 0, 12));
    EXPECT_EQ(CC2500_PowerValue(TXPOWER_30mW), p.power);
    EXPECT_TRUE(p.tx_amp);
    EXPECT_EQ(0x00, p.fsctrl0);
    EXPECT_EQ(0x27, p.freq0);
}

TEST_F(Frsky2way, ChannelsBeyondTheModelAreCentred)
{
    Model.num_channels = 6;
    for (int i = 0; i < 8; i++)
        Channels[i] = 10000;
    init();
    CC2500Packet p = packet();
    Frsky2Packet d = decode(p.data);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(i < 6 ? 2850 : 2250, d.ch[i]) << i;
    EXPECT_EQ(0xCA, p.data[14]);
    EXPECT_EQ(0xCA, p.data[15]);
    EXPECT_EQ(0x88, p.data[17]) << "both high nibbles 0x8";
}

/* Round trip: any value within full throw comes back from its word to within
 * the resolution of the 600/10000 scale. */
TEST_F(Frsky2way, ChannelWordsRoundTrip)
{
    init();
    u32 seed = 777;
    for (int round = 0; round < 200; round++) {
        s32 v[8];
        for (int i = 0; i < 8; i++) {
            seed = seed * 1103515245u + 12345u;
            v[i] = (s32)((seed >> 8) % 20001) - 10000;
            Channels[i] = v[i];
        }
        Frsky2Packet d = decode(packet().data);
        for (int i = 0; i < 8; i++) {
            s32 back = (d.ch[i] - 2250) * 10000 / 600;
            EXPECT_LE(std::abs(back - v[i]), 17) << "channel " << i + 1 << " value " << v[i];
        }
    }
}

TEST_F(Frsky2way, AnalogueAndLinkValuesFromAReply)
{
    start();
    Bytes r = telem(ID0, 0x45, 0x30, 0x4B, 0, {});
    cycle(&r, 0x40, 0x2D);
    EXPECT_EQ(0x45 * 52 / 10, Telemetry.value[TELEM_FRSKY_VOLT1]);
    EXPECT_EQ(0x30 * 132 * 100 / 1000, Telemetry.value[TELEM_FRSKY_VOLT2]);
    EXPECT_EQ(0x4B, Telemetry.value[TELEM_FRSKY_RSSI]);
    EXPECT_EQ(0x2D, Telemetry.value[TELEM_FRSKY_LQI]);
    EXPECT_EQ(-38, Telemetry.value[TELEM_FRSKY_LRSSI]) << "0x40 / 2 - 70";
    for (int id : {TELEM_FRSKY_VOLT1, TELEM_FRSKY_VOLT2, TELEM_FRSKY_RSSI, TELEM_FRSKY_LQI, TELEM_FRSKY_LRSSI})
        EXPECT_TRUE(marked(id)) << id;
    /* the gain is the option's low byte; 0 (after a protocol change) reads 0 */
    Model.proto_opts[3] = 0x0102;
    cycle(&r);
    EXPECT_EQ(0x30 * 132 * 2 / 1000, Telemetry.value[TELEM_FRSKY_VOLT2]);
    Model.proto_opts[3] = 0;
    cycle(&r);
    EXPECT_EQ(0, Telemetry.value[TELEM_FRSKY_VOLT2]);
}

TEST_F(Frsky2way, RepliesThatAreNotOursAreIgnored)
{
    start();
    Bytes other = telem(ID1, 0x45, 0x30, 0x4B, 0, {});
    Bytes tiny = telem(ID0, 0x45, 0x30, 0x4B, 0, {}, 4);
    Bytes good = telem(ID0, 0x45, 0x30, 0x4B, 0, {});
    Bytes wrong_length = good;
    wrong_length[0] = 16;
    cycle(&other);
    cycle(&good, 0x40, 0x2D, false); /* CRC failed */
    cycle(&tiny);
    cycle(&wrong_length);
    EXPECT_FALSE(marked(TELEM_FRSKY_LQI));
    cycle(&good);
    EXPECT_TRUE(marked(TELEM_FRSKY_LQI));
}

TEST_F(Frsky2way, ReceivedCountsOutsideOneTo39AreNotRead)
{
    start();
    for (u8 count : {0, 40, 0x91}) {
        chip.script(CC2500_3B_RXBYTES, {count});
        test_bus.clear();
        cycle();
        EXPECT_EQ(0, cc2500_count(cc2500_ops(), CRB(CC2500_3F_RXFIFO, {}))) << (int)count;
    }
    chip.script(CC2500_3B_RXBYTES, {5});
    test_bus.clear();
    cycle();
    EXPECT_EQ(1, cc2500_count(cc2500_ops(), CRB(CC2500_3F_RXFIFO, {})));
}

TEST_F(Frsky2way, HubFramesAcrossPackets)
{
    start();
    /* fuel 80 and temperature 1 of 23, then RPM 0x005E, its low byte escaped
     * and its frame split across two packets */
    hub_stream({0x5E, 0x04, 0x50, 0x00, 0x5E, 0x02, 0x17, 0x00, 0x5E, 0x03, /* next packet */ 0x5D, 0x3E, 0x00, 0x5E});
    EXPECT_EQ(80, Telemetry.value[TELEM_FRSKY_FUEL]);
    EXPECT_EQ(23, Telemetry.value[TELEM_FRSKY_TEMP1]);
    EXPECT_EQ(0x5E, Telemetry.value[TELEM_FRSKY_RPM]) << "5D 3E is 5E as data";
}

TEST_F(Frsky2way, HubBytesOnlyWithinThePacket)
{
    start();
    /* a 17-byte packet holds at most 17 - 7 = 10 hub bytes: a count of 11
     * feeds none of them (the link values still count), 10 feeds them all */
    Bytes fuel = {0x5E, 0x04, 0x50, 0x00, 0x5E, 0x02, 0x17, 0x00, 0x5E, 0x03, 0x00};
    Bytes r = telem(ID0, 0x45, 0x20, 0x4B, 0, fuel);
    ASSERT_EQ(11, r[6]);
    cycle(&r);
    EXPECT_TRUE(marked(TELEM_FRSKY_VOLT1));
    EXPECT_FALSE(marked(TELEM_FRSKY_FUEL));
    EXPECT_FALSE(marked(TELEM_FRSKY_TEMP1));
    fuel.pop_back();
    r = telem(ID0, 0x45, 0x20, 0x4B, 1, fuel);
    cycle(&r);
    EXPECT_EQ(80, Telemetry.value[TELEM_FRSKY_FUEL]);
    EXPECT_EQ(23, Telemetry.value[TELEM_FRSKY_TEMP1]);
}

TEST_F(Frsky2way, SequenceGapDropsTheHalfFrame)
{
    start();
    Bytes a = telem(ID0, 0x45, 0x20, 0x4B, 0, {0x5E, 0x04, 0x50});
    Bytes b = telem(ID0, 0x45, 0x20, 0x4B, 2, {0x00, 0x5E}); /* 1 is missing */
    cycle(&a);
    cycle(&b);
    EXPECT_FALSE(marked(TELEM_FRSKY_FUEL));
    seq = 3;
    hub_stream({0x5E, 0x04, 0x50, 0x00, 0x5E});
    EXPECT_EQ(80, Telemetry.value[TELEM_FRSKY_FUEL]) << "in sequence again";
}

TEST_F(Frsky2way, TrimChangesTakeEffectOnTheNextPacket)
{
    init();
    CC2500Packet a = packet();
    EXPECT_EQ(0x00, a.fsctrl0);
    EXPECT_EQ(0x27, a.freq0);
    Model.proto_opts[1] = 10;
    Model.proto_opts[2] = -2;
    CC2500Packet b = packet();
    EXPECT_EQ(10, b.fsctrl0);
    EXPECT_EQ(0x25, b.freq0);
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "no restart";
}

TEST_F(Frsky2way, TelemetryOffOnlyChangesTheReportedState)
{
    EXPECT_EQ((uintptr_t)PROTO_TELEM_ON, FRSKY2WAY_Cmds(PROTOCMD_TELEMETRYSTATE));
    Model.proto_opts[0] = 1;
    EXPECT_EQ((uintptr_t)PROTO_TELEM_OFF, FRSKY2WAY_Cmds(PROTOCMD_TELEMETRYSTATE));
    start();
    Bytes r = telem(ID0, 0x45, 0x30, 0x4B, 0, {0x5E, 0x04, 0x50, 0x00, 0x5E});
    cycle(&r);
    EXPECT_EQ(80, Telemetry.value[TELEM_FRSKY_FUEL]) << "the slot and decoding go on";
}

TEST_F(Frsky2way, EmulatedReceptionPlaysTheStoredPackets)
{
    TEST_SetEmulatedTelemetry(1);
    start();
    /* the first stored packet: 11 5A DF 45 00 4B 0A 00 | 10 46 00 5E 04 64 00 5E 02 1A | 40 AD */
    cycle();
    EXPECT_EQ(358, Telemetry.value[TELEM_FRSKY_VOLT1]) << "0x45 * 52 / 10";
    EXPECT_EQ(0, Telemetry.value[TELEM_FRSKY_VOLT2]);
    EXPECT_EQ(75, Telemetry.value[TELEM_FRSKY_RSSI]);
    EXPECT_EQ(-38, Telemetry.value[TELEM_FRSKY_LRSSI]);
    EXPECT_EQ(45, Telemetry.value[TELEM_FRSKY_LQI]);
    EXPECT_EQ(100, Telemetry.value[TELEM_FRSKY_FUEL]) << "the hub frame 5E 04 64 00 5E";
    EXPECT_FALSE(marked(TELEM_FRSKY_TEMP1)) << "its frame ends in the next packet";
    /* the second: 00 5E ends temperature 1 (26), then 70.12 m, the ground */
    cycle();
    EXPECT_EQ(26, Telemetry.value[TELEM_FRSKY_TEMP1]);
    EXPECT_EQ(0, Telemetry.value[TELEM_FRSKY_ALTITUDE]);
    EXPECT_TRUE(marked(TELEM_FRSKY_ALTITUDE));
    /* every stored packet passes the checks, from the first pass on */
    for (int i = 2; i < 17 + 17; i++) {
        memset((void *)Telemetry.updated, 0, sizeof(Telemetry.updated));
        cycle();
        EXPECT_TRUE(marked(TELEM_FRSKY_LQI)) << "stored packet " << i % 17 + 1;
    }
    /* the last complete frames of the table: 27 C, 42 C, 81 %, 70.20 m */
    EXPECT_EQ(27, Telemetry.value[TELEM_FRSKY_TEMP1]);
    EXPECT_EQ(42, Telemetry.value[TELEM_FRSKY_TEMP2]);
    EXPECT_EQ(81, Telemetry.value[TELEM_FRSKY_FUEL]);
    EXPECT_EQ(8, Telemetry.value[TELEM_FRSKY_ALTITUDE]);
}

TEST_F(Frsky2way, OptionsAndCommands)
{
    std::vector<std::string> got = option_strings(FRSKY2WAY_Cmds(PROTOCMD_GETOPTIONS));
    EXPECT_EQ((std::vector<std::string>{"Telemetry", "On", "Off", "|", "Freq-Fine", "-127", "127", "|", "Freq-Course",
                                        "-127", "127", "|", "AD2GAIN", "1", "255"}),
              got);
    EXPECT_EQ(8u, FRSKY2WAY_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(8u, FRSKY2WAY_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ(0u, FRSKY2WAY_Cmds(PROTOCMD_TELEMETRYTYPE)) << "TELEM_FRSKY";
    EXPECT_EQ(0u, FRSKY2WAY_Cmds(PROTOCMD_CHECK_AUTOBIND));
    init();
    EXPECT_EQ(1u, FRSKY2WAY_Cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2));
    EXPECT_EQ(1u, FRSKY2WAY_Cmds(PROTOCMD_RESET));
}

TEST_F(Frsky2way, LongRunWithoutAChip)
{
    for (int emulated : {0, 1}) {
        TEST_SetEmulatedTelemetry(emulated);
        init(1);
        unsigned units = run_without_chip(200000);
        EXPECT_EQ(0u, PROTOCOL_Binding());
        /* ten bind packets, state 10 and its slot, then cycles of five calls */
        EXPECT_EQ(10u * 90 + (90 + 75 + 13 + 92) + 39997u * 360 + 90, units);
        CLOCK_StopTimer();
    }
}
