/* FrSky X against the fake CC2500: set-up, ids, hopping, bind and data
 * packets worked out by hand, an independent decoder, failsafe transfers,
 * telemetry from scripted replies and from the emulated reception. */
#include "cc2500_proto.h"
#include <set>

/* Ids of the test host's serial number AA BB CC DD EE FF 11 22 33 44 55 66,
 * worked out with a separate transcription of the generator: without a fixed
 * id 0xDB31F825 (hop skip 35: ctr 3, counter_rst 8), with fixed id 123456
 * 0x1B01F9C5 (skip 16: ctr 0, counter_rst 4). */
static const u16 ID0 = 0xF825, ID1 = 0xF9C5;
static const int SKIP0 = 35, SKIP1 = 16;

static const u8 HOPS[50] = {
    0x02, 0xD4, 0xBB, 0xA2, 0x89, 0x70, 0x57, 0x3E, 0x25, 0x0C, 0xDE, 0xC5, 0xAC, 0x93, 0x7A, 0x61, 0x48,
    0x2F, 0x16, 0xE8, 0xCF, 0xB6, 0x9D, 0x84, 0x6B, 0x52, 0x39, 0x20, 0x07, 0xD9, 0xC0, 0xA7, 0x8E, 0x75,
    0x5C, 0x43, 0x2A, 0x11, 0xE3, 0xCA, 0xB1, 0x98, 0x7F, 0x66, 0x4D, 0x34, 0x1B, 0x00, 0x1D, 0x03,
};

/* The CRC built another way: the published first sixteen entries of the
 * reflected CCITT (0x8408) table, the rest by linearity (entry 16k is k times
 * 0x1081 without carries), used most-significant byte first from 0. */
static u16 crc16(const Bytes &b, size_t from, size_t n)
{
    static const u16 low[16] = {0x0000, 0x1189, 0x2312, 0x329B, 0x4624, 0x57AD, 0x6536, 0x74BF,
                                0x8C48, 0x9DC1, 0xAF5A, 0xBED3, 0xCA6C, 0xDBE5, 0xE97E, 0xF8F7};
    u16 c = 0;
    for (size_t i = from; i < from + n; i++) {
        u8 x = (u8)((c >> 8) ^ b[i]);
        c = (u16)((c << 8) ^ low[x & 0x0F] ^ (0x1081 * (x >> 4)));
    }
    return c;
}

/* An independent decoder of a data packet, from its byte layout. */
struct FrskyXPacket {
    u16 id;
    int ctr, channr, counter_rst;
    u8 fs_flags;
    u16 ch[8];
    u8 seq;
    bool crc_ok;
};

static FrskyXPacket decode(const Bytes &p)
{
    FrskyXPacket d{};
    EXPECT_EQ(30u, p.size());
    EXPECT_EQ(0x1D, p[0]);
    d.id = (u16)(p[1] | p[2] << 8);
    EXPECT_EQ(0x02, p[3]);
    d.ctr = p[4] >> 6;
    d.channr = p[4] & 0x3F;
    d.counter_rst = p[5];
    EXPECT_EQ(0x10, p[6]);
    d.fs_flags = p[7];
    EXPECT_EQ(0x00, p[8]);
    for (int k = 0; k < 4; k++) {
        const u8 *q = p.data() + 9 + 3 * k;
        d.ch[2 * k] = (u16)(q[0] | (q[1] & 0x0F) << 8);
        d.ch[2 * k + 1] = (u16)(q[1] >> 4 | q[2] << 4);
    }
    d.seq = p[21];
    for (int i = 22; i < 28; i++)
        EXPECT_EQ(0, p[i]) << "byte " << i;
    d.crc_ok = crc16(p, 3, 25) == (p[28] << 8 | p[29]);
    return d;
}

/* A telemetry packet as the receiver sends it (the chip adds RSSI and LQI). */
static Bytes telem(u16 id, u8 link, int seq, const Bytes &stream)
{
    Bytes p = {0x0E, (u8)id, (u8)(id >> 8), 0x02, link, (u8)(seq << 4), (u8)stream.size()};
    p.insert(p.end(), stream.begin(), stream.end());
    p.resize(13, 0);
    u16 c = crc16(p, 3, 10);
    p.push_back((u8)(c >> 8));
    p.push_back((u8)c);
    return p;
}

/* An S.Port frame on the stream: 0x7E, then the eight bytes with 0x7E and
 * 0x7D escaped, then a check byte the decoder does not need. */
static Bytes sport(u16 data_id, u32 value, u8 primary = 0x10)
{
    Bytes f = {0x1A, primary, (u8)data_id, (u8)(data_id >> 8)};
    for (int i = 0; i < 4; i++)
        f.push_back((u8)(value >> (8 * i)));
    Bytes out = {0x7E};
    for (u8 b : f) {
        if (b == 0x7E || b == 0x7D) {
            out.push_back(0x7D);
            out.push_back(b ^ 0x20);
        } else {
            out.push_back(b);
        }
    }
    out.push_back(0x00);
    return out;
}

class FrskyX : public CC2500Proto
{
  protected:
    int seq = 1; /* the next reply's sequence number */
    void SetUp() override
    {
        CC2500Proto::SetUp();
        use(PROTOCOL_FRSKYX, FRSKYX_Cmds);
        TELEMETRY_SetType(TELEM_FRSKY); /* as the manager does when it loads the protocol */
    }
    /* One data frame (packet, receive window) with `reply` heard in it. */
    void frame(const Bytes *reply = nullptr, u8 rssi = 0xC4, u8 lqi = 0x28)
    {
        if (reply)
            chip.answer(*reply, rssi, lqi);
        run(90);
    }
    /* The stream in packets of six bytes, one frame each, in sequence. */
    void stream(const Bytes &bytes, u8 link = 0x2D)
    {
        for (size_t at = 0; at < bytes.size(); at += 6) {
            Bytes part(bytes.begin() + (long)at, bytes.begin() + (long)std::min(bytes.size(), at + 6));
            Bytes r = telem(ID0, link, seq, part);
            seq = (seq + 1) % 4;
            frame(&r);
        }
    }
};

TEST_F(FrskyX, SetUpCalibratesEveryHopChannelThenArmsTheTimer)
{
    init();
    const std::vector<CC2500Op> table = {
        CW(0x02, 0x06), CW(0x00, 0x06), CW(0x17, 0x0C), CW(0x18, 0x18), CW(0x06, 0x1E), CW(0x07, 0x04),
        CW(0x08, 0x01), CW(0x3E, 0xFF), CW(0x0B, 0x0A), CW(0x0C, 0x00), CW(0x0D, 0x5C), CW(0x0E, 0x76),
        CW(0x0F, 0x27), CW(0x10, 0x7B), CW(0x11, 0x61), CW(0x12, 0x13), CW(0x13, 0x23), CW(0x14, 0x7A),
        CW(0x15, 0x51), CW(0x19, 0x16), CW(0x1A, 0x6C), CW(0x1B, 0x43), CW(0x1C, 0x40), CW(0x1D, 0x91),
        CW(0x21, 0x56), CW(0x22, 0x10), CW(0x23, 0xA9), CW(0x24, 0x0A), CW(0x25, 0x00), CW(0x26, 0x11),
        CW(0x29, 0x59), CW(0x2C, 0x88), CW(0x2D, 0x31), CW(0x2E, 0x0B), CW(0x03, 0x07), CW(0x09, 0x00),
    };
    std::vector<CC2500Op> want = table;
    want.push_back(CW(CC2500_07_PKTCTRL1, 0x04));
    want.push_back(CW(CC2500_0C_FSCTRL0, 0x00));
    want.push_back(CS(CC2500_SIDLE));
    for (int c = 0; c <= 47; c++) {
        u8 ch = c == 47 ? 0 : HOPS[c];
        want.push_back(CS(CC2500_SIDLE));
        want.push_back(CW(CC2500_0A_CHANNR, ch));
        want.push_back(CS(CC2500_SCAL));
        want.push_back(CRB(CC2500_23_FSCAL3, FakeCC2500::cal_of(ch)));
    }
    const std::vector<CC2500Op> tail = {
        CW(CC2500_00_IOCFG2, 0x2F),  CW(CC2500_02_IOCFG0, 0x6F), /* transmit */
        CW(CC2500_0C_FSCTRL0, 0x00), CW(CC2500_18_MCSM0, 0x08),  CW(CC2500_09_ADDR, 0x25), CW(CC2500_07_PKTCTRL1, 0x05),
    };
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(want, cc2500_ops());
    EXPECT_EQ(48u * 900u, test_usleep_total) << "every calibration waited for";
    EXPECT_TRUE(timer_enable & (1 << 2));
    EXPECT_EQ(1000u + 100u, msec_cbtime[2]) << "first call 100 us on";
    EXPECT_EQ(57600u, test_uart_rate) << "the serial port for the S.Port echo";
    EXPECT_EQ(500, Telemetry.value[TELEM_FRSKY_MIN_CELL]) << "no cell is lower than the highest value yet";
    EXPECT_EQ(0u, PROTOCOL_Binding());
}

TEST_F(FrskyX, IdAndHopSkipFromTheSerialNumberAndFixedId)
{
    struct {
        u32 fixed;
        u16 id;
        int skip;
    } cases[] = {{0, ID0, SKIP0}, {123456, ID1, SKIP1}};
    for (auto &c : cases) {
        Model.fixed_id = c.fixed;
        init();
        auto p = packets(3);
        for (int i = 0; i < 3; i++) {
            FrskyXPacket d = decode(p[i].data);
            EXPECT_EQ(c.id, d.id) << c.fixed;
            EXPECT_EQ(c.skip % 4, d.ctr);
            EXPECT_EQ(c.skip / 4, d.counter_rst);
            EXPECT_EQ(i * c.skip % 47, d.channr) << "packet " << i;
            EXPECT_TRUE(d.crc_ok);
        }
        EXPECT_EQ(c.fixed, (u32)FRSKYX_Cmds(PROTOCMD_CURRENT_ID));
        CLOCK_StopTimer();
    }
}

/* For any transmitter: the skip is never 0 and the packets walk all 47 hop
 * channels, each with its own calibration, before one repeats. */
TEST_F(FrskyX, HoppingVisitsEveryChannelWithItsCalibration)
{
    for (u32 txid : {0u, 1u, 2u, 99u, 4242u, 0xFFFFFFFFu}) {
        Transmitter.txid = txid;
        for (u32 fixed : {0u, 7u, 999999u}) {
            Model.fixed_id = fixed;
            init();
            auto p = packets(48);
            std::set<int> seen;
            int skip = (decode(p[1].data).channr - decode(p[0].data).channr + 47) % 47;
            EXPECT_NE(0, skip);
            EXPECT_EQ(skip, decode(p[0].data).ctr + 4 * decode(p[0].data).counter_rst) << "the receiver is told it";
            for (int i = 0; i < 47; i++) {
                int c = decode(p[i].data).channr;
                seen.insert(c);
                EXPECT_EQ(HOPS[c], p[i].channel);
                EXPECT_EQ(FakeCC2500::cal_of(HOPS[c]), p[i].fscal) << "hop " << i;
                EXPECT_EQ(c, i * skip % 47);
            }
            EXPECT_EQ(47u, seen.size()) << "txid " << txid << " fixed " << fixed;
            EXPECT_EQ(decode(p[0].data).channr, decode(p[47].data).channr);
            CLOCK_StopTimer();
        }
    }
}

TEST_F(FrskyX, DataPacketsForKnownChannelValues)
{
    const s32 values[8] = {10000, -10000, 20000, -20000, 0, 5000, -1, 3333};
    /* v * 751 / 10000 + 1024, truncated, held at 1 ... 2046 */
    const u16 words[8] = {1775, 273, 2046, 1, 1024, 1399, 1024, 1274};
    for (int i = 0; i < 8; i++)
        Channels[i] = values[i];
    init();
    CC2500Packet p = packet();
    FrskyXPacket d = decode(p.data);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(words[i], d.ch[i]) << "channel " << i + 1;
    /* the first pair byte by byte: 1775 = 0x6EF, 273 = 0x111 */
    EXPECT_EQ(Bytes({0xEF, 0x16, 0x11}), slice(p.data, 9, 3));
    EXPECT_EQ(Bytes({0x1D, 0x25, 0xF8, 0x02, 0xC0, 0x08, 0x10, 0x00, 0x00}), slice(p.data, 0, 9));
    EXPECT_EQ(0x08, d.seq) << "nothing sent yet, a restart asked of the receiver";
    EXPECT_TRUE(d.crc_ok);
    EXPECT_EQ(HOPS[0], p.channel);
    EXPECT_EQ(CC2500_PowerValue(TXPOWER_30mW), p.power);
    EXPECT_TRUE(p.tx_amp);
    EXPECT_EQ(0x25, p.addr) << "the receive address: the id's low byte";
    ASSERT_EQ(1u, chip.sent.size());
    EXPECT_EQ(p.data, chip.sent[0]) << "the chip sent the whole packet (length byte 29)";
}

TEST_F(FrskyX, TheBanksAlternateAndTheUpperRepeatsTheLowerBeyondTheModel)
{
    for (int i = 0; i < 12; i++)
        Channels[i] = (i + 1) * 1000;
    struct {
        int num_channels;
        u16 upper[8]; /* channels 9-16 */
    } cases[] = {
        /* eight channels: 9-16 repeat 1-8, 2048 higher */
        {8, {2048 + 1099, 2048 + 1174, 2048 + 1249, 2048 + 1324, 2048 + 1399, 2048 + 1474, 2048 + 1549, 2048 + 1624}},
        /* twelve: 9-12 their own, 13-16 repeat 5-8 */
        {12, {2048 + 1699, 2048 + 1775, 2048 + 1850, 2048 + 1925, 2048 + 1399, 2048 + 1474, 2048 + 1549, 2048 + 1624}},
        /* six: 9-14 repeat 1-6, 15-16 repeat missing ones (centre) */
        {6, {2048 + 1099, 2048 + 1174, 2048 + 1249, 2048 + 1324, 2048 + 1399, 2048 + 1474, 3072, 3072}},
    };
    for (auto &c : cases) {
        Model.num_channels = (u8)c.num_channels;
        init();
        auto p = packets(4);
        for (int k = 0; k < 4; k += 2) {
            FrskyXPacket lower = decode(p[k].data), upper = decode(p[k + 1].data);
            for (int i = 0; i < 8; i++) {
                EXPECT_EQ(i < c.num_channels ? 1024 + (i + 1) * 1000 * 751 / 10000 : 1024, lower.ch[i])
                    << c.num_channels << " channel " << i + 1;
                EXPECT_EQ(c.upper[i], upper.ch[i]) << c.num_channels << " channel " << i + 9;
            }
        }
        CLOCK_StopTimer();
    }
}

/* Round trip: any channel value within full throw comes back from its word to
 * within the resolution of the 751/10000 scale, in both banks. */
TEST_F(FrskyX, ChannelWordsRoundTrip)
{
    Model.num_channels = 12;
    Model.proto_opts[0] = 2; /* failsafe "RX": every slot carries its live value */
    init();
    u32 seed = 12345;
    for (int round = 0; round < 200; round++) {
        s32 v[12];
        for (int i = 0; i < 12; i++) {
            seed = seed * 1103515245u + 12345u;
            v[i] = (s32)((seed >> 8) % 20001) - 10000;
            Channels[i] = v[i];
        }
        auto p = packets(2);
        for (int bank = 0; bank < 2; bank++) {
            FrskyXPacket d = decode(p[bank].data);
            int offset = (d.ch[0] & 0x800) ? 8 : 0;
            for (int i = 0; i < 8; i++) {
                int ch = offset + i;
                if (ch >= 12)
                    continue; /* repeats of 5-8 */
                ASSERT_EQ(offset ? 0x800 : 0, d.ch[i] & 0x800) << "bank bit";
                s32 back = ((d.ch[i] & 0x7FF) - 1024) * 10000 / 751;
                EXPECT_LE(std::abs(back - v[ch]), 15) << "channel " << ch + 1 << " value " << v[ch];
            }
        }
    }
}

TEST_F(FrskyX, BindSendsTheHopTableInFiftyPacketsOnChannelZero)
{
    init(1);
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding()) << "a bind without countdown";
    std::vector<u16> delays;
    auto p = packets(50, &delays);
    for (int k = 0; k < 50; k++) {
        const Bytes &b = p[k].data;
        int idx = (k % 10) * 5;
        Bytes want = {0x1D, 0x03, 0x01, 0x25, 0xF8, (u8)idx};
        want.insert(want.end(), HOPS + idx, HOPS + idx + 5);
        want.push_back(0x02);
        want.push_back(0x10);
        want.resize(28, 0);
        u16 c = crc16(want, 3, 25);
        want.push_back((u8)(c >> 8));
        want.push_back((u8)c);
        EXPECT_EQ(want, b) << "bind packet " << k;
        EXPECT_EQ(0, p[k].channel);
        EXPECT_EQ(FakeCC2500::cal_of(0), p[k].fscal);
        EXPECT_EQ(0x03, p[k].addr) << "the bind address";
    }
    EXPECT_EQ(std::vector<u16>(50, 90), delays);
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding()) << "until the bind-done step";
    test_bus.clear();
    sent.take();
    EXPECT_EQ(1, step()) << "bind done";
    EXPECT_EQ(0u, PROTOCOL_Binding());
    EXPECT_EQ((std::vector<CC2500Op>{CW(CC2500_0C_FSCTRL0, 0x00), CW(CC2500_18_MCSM0, 0x08), CW(CC2500_09_ADDR, 0x25),
                                     CW(CC2500_07_PKTCTRL1, 0x05)}),
              cc2500_ops());
    FrskyXPacket d = decode(packet().data);
    EXPECT_EQ(0, d.channr) << "data from the first hop channel";
}

TEST_F(FrskyX, DataFrameDelaysAndItsReceiveWindow)
{
    init();
    std::vector<u16> delays;
    for (int i = 0; i < 8; i++)
        delays.push_back(step());
    EXPECT_EQ((std::vector<u16>{55, 2, 30, 3, 55, 2, 30, 3}), delays) << "a frame lasts 90";
    /* the receive window: antenna to receive, idle, then RX */
    test_bus.clear();
    for (int i = 0; i < 4; i++)
        step();
    auto ops = cc2500_ops();
    EXPECT_EQ((std::vector<CC2500Op>{CW(CC2500_02_IOCFG0, 0x2F), CW(CC2500_00_IOCFG2, 0x6F), CS(CC2500_SIDLE),
                                     CS(CC2500_SRX), CR(CC2500_3B_RXBYTES, 0)}),
              std::vector<CC2500Op>(ops.begin() + (long)ops.size() - 5, ops.end()));
}

TEST_F(FrskyX, FailsafePositionsGoOutOneChannelAPacket)
{
    struct {
        int mode;
        bool set_on_ch2;
        u16 slot_ch1, slot_ch2; /* what the failsafe slot carries for channels 1 and 2 */
    } cases[] = {
        {0, false, 2047, 2047}, /* Hold */
        {1, false, 0, 0},       /* NoPulse */
        {0, true, 2047, 273},   /* channel 2's own position, -100 % */
        {1, true, 0, 273},
    };
    for (auto &c : cases) {
        Model.proto_opts[0] = (s16)c.mode;
        memset(Model.limits, 0, sizeof(Model.limits));
        if (c.set_on_ch2) {
            Model.limits[1].flags = CH_FAILSAFE_EN;
            Model.limits[1].failsafe = -100;
        }
        init();
        auto p = packets(80);
        int first = -1;
        for (int i = 0; i < 80 && first < 0; i++)
            if (decode(p[i].data).fs_flags)
                first = i;
        ASSERT_EQ(66, first) << "once more than 64 packets went out, at a packet of the lower bank";
        for (int k = 0; k < 8; k++) {
            FrskyXPacket d = decode(p[first + k].data);
            EXPECT_EQ(0x10 | (2 * k), d.fs_flags) << "mode " << c.mode << " channel " << k + 1;
            int slot = k; /* (failsafe_chan & 7) | chan_offset, in either bank */
            if (k == 0) {
                EXPECT_EQ(c.slot_ch1, d.ch[slot]);
            } else if (k == 1) {
                EXPECT_EQ(c.slot_ch2, d.ch[slot]);
            }
            for (int i = 0; i < 8; i++) {
                if (i != slot) {
                    EXPECT_EQ((first + k) % 2 ? 2048 + 1024 : 1024, d.ch[i]) << "the others live";
                }
            }
        }
        EXPECT_EQ(0, decode(p[first + 8].data).fs_flags) << "the transfer ends after the model's channels";
        CLOCK_StopTimer();
    }
    /* channels 9 and 10 without a failsafe of their own: the upper bank's Hold
     * and NoPulse values */
    Model.num_channels = 10;
    memset(Model.limits, 0, sizeof(Model.limits));
    for (int mode = 0; mode < 2; mode++) {
        Model.proto_opts[0] = (s16)mode;
        init();
        auto p = packets(80);
        for (int k = 8; k < 10; k++) {
            FrskyXPacket d = decode(p[66 + k].data);
            EXPECT_EQ(0x10 | ((2 * k) & 0x0F), d.fs_flags) << "channel " << k + 1;
            EXPECT_EQ(mode == 0 ? 4095 : 2048, d.ch[k & 7]) << "mode " << mode << " channel " << k + 1;
        }
        EXPECT_EQ(0, decode(p[76].data).fs_flags);
        CLOCK_StopTimer();
    }
    /* "RX": the receiver keeps its own failsafe; nothing is sent */
    Model.proto_opts[0] = 2;
    init();
    for (auto &pk : packets(300))
        EXPECT_EQ(0, decode(pk.data).fs_flags);
}

TEST_F(FrskyX, LinkValuesFromAReply)
{
    init();
    frame(); /* the first window: nothing heard */
    EXPECT_FALSE(marked(TELEM_FRSKY_LQI));
    Bytes volt = telem(ID0, 0x2D, 1, {}), rssi = telem(ID0, 0xA7, 2, {});
    frame(&volt, 0xC4, 0x28);
    EXPECT_EQ(450, Telemetry.value[TELEM_FRSKY_VOLT1]) << "0x2D x 10";
    EXPECT_EQ(40, Telemetry.value[TELEM_FRSKY_LQI]);
    EXPECT_EQ(-100, Telemetry.value[TELEM_FRSKY_LRSSI]) << "-60 / 2 - 70";
    frame(&rssi, 0xEB, 0x48);
    EXPECT_EQ(39, Telemetry.value[TELEM_FRSKY_RSSI]) << "bit 7 set: the receiver's RSSI";
    EXPECT_EQ(-80, Telemetry.value[TELEM_FRSKY_LRSSI]) << "-21 / 2 truncates to -10";
    EXPECT_EQ(72, Telemetry.value[TELEM_FRSKY_LQI]);
    for (int id : {TELEM_FRSKY_VOLT1, TELEM_FRSKY_RSSI, TELEM_FRSKY_LQI, TELEM_FRSKY_LRSSI})
        EXPECT_TRUE(marked(id)) << id;
}

TEST_F(FrskyX, RepliesThatAreNotOursAreIgnored)
{
    init();
    Bytes good = telem(ID0, 0x2D, 1, {});
    Bytes bad_crc = good, bad_id = telem(ID0 ^ 0x0100, 0x2D, 1, {}), bad_head = good, short_one = good;
    bad_crc[14] ^= 1;
    bad_head[0] = 0x0D;
    short_one.pop_back();
    short_one[0] = 0x0D;
    for (const Bytes *r : {&bad_crc, &bad_id, &bad_head, &short_one}) {
        frame(r);
        EXPECT_FALSE(marked(TELEM_FRSKY_LQI));
    }
    frame(&good);
    EXPECT_TRUE(marked(TELEM_FRSKY_LQI));
}

TEST_F(FrskyX, SportFramesFillTheStore)
{
    Model.proto_opts[1] = 100; /* AD2GAIN */
    struct {
        u16 data_id;
        u32 value;
        int id;
        s32 want;
    } cases[] = {
        {0xF102, 0x0000005A, TELEM_FRSKY_VOLT3, 118}, /* 90 * 132 / 100 */
        {0xF103, 0x00000064, TELEM_FRSKY_VOLT2, 132}, /* 100 * 132 * 100 / 10000 */
        {0xF104, 0x000000C8, TELEM_FRSKY_VOLTA, 264},
        {0x0110, 0xFFFFFF9C, TELEM_FRSKY_VARIO, -100},
        {0x0210, 1236, TELEM_FRSKY_VOLTA, 1236},
        {0x0400, 35, TELEM_FRSKY_TEMP1, 35},
        {0x0410, (u32)-5, TELEM_FRSKY_TEMP2, -5},
        {0x0500, 3200, TELEM_FRSKY_RPM, 3200},
        {0x0600, 80, TELEM_FRSKY_FUEL, 80},
        {0x0005, 0xABCD001C, TELEM_FRSKY_TEMP2, 28}, /* a hub value: the low 16 bits */
        {0x0003, 0x00010FA0, TELEM_FRSKY_RPM, 4000},
    };
    init();
    for (auto &c : cases) {
        stream(sport(c.data_id, c.value));
        EXPECT_EQ(c.want, Telemetry.value[c.id]) << std::hex << c.data_id;
        EXPECT_TRUE(marked(c.id));
    }
}

TEST_F(FrskyX, AltitudeAboveTheFirstReadingAndTheDischarge)
{
    init();
    stream(sport(0x0100, 1000));
    EXPECT_EQ(0, Telemetry.value[TELEM_FRSKY_ALTITUDE]) << "the first reading is the ground";
    stream(sport(0x0101, 1520));
    EXPECT_EQ(520, Telemetry.value[TELEM_FRSKY_ALTITUDE]);
    stream(sport(0x0200, 100)); /* 10.0 A */
    EXPECT_EQ(100, Telemetry.value[TELEM_FRSKY_CURRENT]);
    EXPECT_EQ(0, Telemetry.value[TELEM_FRSKY_DISCHARGE]) << "the first sample starts the clock";
    /* an hour at 10 A is 10000 mAh (the frame itself takes 180 ms) */
    TEST_AdvanceMs(3600000 - 180);
    stream(sport(0x0200, 100));
    EXPECT_EQ(10000, Telemetry.value[TELEM_FRSKY_DISCHARGE]);
    /* a start (the manager clears the store at each) begins both again: the
     * time stopped is not counted, the next reading is the new ground */
    init();
    seq = 1;
    TEST_AdvanceMs(600000);
    stream(sport(0x0200, 100));
    EXPECT_EQ(0, Telemetry.value[TELEM_FRSKY_DISCHARGE]);
    stream(sport(0x0100, 1520));
    EXPECT_EQ(0, Telemetry.value[TELEM_FRSKY_ALTITUDE]);
}

TEST_F(FrskyX, CellsAndTheirMinimum)
{
    init();
    auto cells = [](u32 n, u32 i, u32 a, u32 b) { return n << 4 | i | (a * 5) << 8 | (b * 5) << 20; };
    stream(sport(0x0300, cells(3, 0, 412, 409)));
    EXPECT_EQ(412, Telemetry.value[TELEM_FRSKY_CELL1]);
    EXPECT_EQ(409, Telemetry.value[TELEM_FRSKY_CELL2]);
    EXPECT_EQ(0, Telemetry.value[TELEM_FRSKY_MIN_CELL]) << "cell 3 not heard yet";
    stream(sport(0x0300, cells(3, 2, 405, 399)));
    EXPECT_EQ(405, Telemetry.value[TELEM_FRSKY_CELL3]);
    EXPECT_EQ(0, Telemetry.value[TELEM_FRSKY_CELL4]) << "i + 1 = n: the second half is not a cell";
    EXPECT_EQ(405, Telemetry.value[TELEM_FRSKY_MIN_CELL]);
    EXPECT_EQ(412 + 409 + 405, Telemetry.value[TELEM_FRSKY_ALL_CELL]);
    stream(sport(0x0300, cells(3, 0, 400, 409)));
    EXPECT_EQ(400 + 409 + 405, Telemetry.value[TELEM_FRSKY_ALL_CELL]) << "a new reading replaces the old in the sum";
    EXPECT_EQ(400, Telemetry.value[TELEM_FRSKY_MIN_CELL]);
}

TEST_F(FrskyX, GpsFrames)
{
    init();
    const u32 lat = 52 * 60 * 10000 + 301234, lon = 13 * 60 * 10000 + 245678;
    stream(sport(0x0800, lat));
    EXPECT_EQ((s32)lat * 6, Telemetry.gps.latitude);
    stream(sport(0x0800, lon | 0x80000000u | 0x40000000u));
    EXPECT_EQ(-(s32)lon * 6, Telemetry.gps.longitude) << "bit 30: west";
    stream(sport(0x0820, 4500));
    EXPECT_EQ(45000, Telemetry.gps.altitude);
    stream(sport(0x0830, 10800));
    EXPECT_EQ(5556u, Telemetry.gps.velocity) << "10.8 knots in mm/s";
    stream(sport(0x0850, 0x15071EFF)); /* 2021-07-30 */
    stream(sport(0x0850, 0x0C222D00)); /* 12:34:45 */
    EXPECT_EQ(21u << 26 | 7u << 22 | 30u << 17 | 12u << 12 | 34u << 6 | 45u, Telemetry.gps.time);
    for (int id : {TELEM_GPS_LAT, TELEM_GPS_LONG, TELEM_GPS_ALT, TELEM_GPS_SPEED, TELEM_GPS_TIME})
        EXPECT_TRUE(marked(id)) << id;
}

TEST_F(FrskyX, StreamDecoding)
{
    init();
    /* 0x7E escaped as 7D 5E inside a frame: RPM 0x7E */
    Bytes f = {0x7E, 0x98, 0x10, 0x00, 0x05, 0x7D, 0x5E, 0x00, 0x00, 0x00};
    stream(f);
    EXPECT_EQ(0x7E, Telemetry.value[TELEM_FRSKY_RPM]);
    /* another primary id: echoed, not decoded */
    test_uart_sent.clear();
    stream(sport(0x0500, 1234, 0x32));
    EXPECT_EQ(0x7E, Telemetry.value[TELEM_FRSKY_RPM]);
    ASSERT_EQ(1u, test_uart_sent.size());
    /* the echo: 0x7E, the frame, 0xFF minus the carried sum of bytes 2-7 */
    Bytes echo = {0x7E, 0x1A, 0x32, 0x00, 0x05, 0xD2, 0x04, 0x00, 0x00};
    int sum = 0x00 + 0x05 + 0xD2 + 0x04;
    echo.push_back((u8)(0xFF - sum));
    EXPECT_EQ(echo, test_uart_sent[0]);
    /* a model with a PPM input mode has the serial port for other things */
    Model.num_ppmin = 0x40 | 4;
    stream(sport(0x0500, 1234));
    EXPECT_EQ(1234, Telemetry.value[TELEM_FRSKY_RPM]);
    EXPECT_EQ(1u, test_uart_sent.size());
    /* a stream length of 7 is no stream: the link value is stored, but none of
     * its bytes (here the start of an RPM frame, then the packet's own CRC)
     * reach the decoder, so the next packet's two bytes complete nothing */
    Bytes seven = telem(ID0, 0x30, seq, {0x7E, 0x98, 0x10, 0x00, 0x05, 0x22});
    seq = (seq + 1) % 4;
    seven[6] = 7;
    u16 c = crc16(seven, 3, 10);
    seven[13] = (u8)(c >> 8);
    seven[14] = (u8)c;
    frame(&seven);
    EXPECT_EQ(480, Telemetry.value[TELEM_FRSKY_VOLT1]) << "0x30 x 10";
    stream({0x00, 0x00});
    EXPECT_EQ(1234, Telemetry.value[TELEM_FRSKY_RPM]);
}

TEST_F(FrskyX, SequenceGapDropsTheFrameUnderWay)
{
    init();
    Bytes f = sport(0x0500, 3200);
    Bytes a = telem(ID0, 0x2D, 1, Bytes(f.begin(), f.begin() + 6));
    Bytes b = telem(ID0, 0x2D, 3, Bytes(f.begin() + 6, f.end())); /* 2 is missing */
    frame(&a);
    frame(&b);
    EXPECT_FALSE(marked(TELEM_FRSKY_RPM));
    EXPECT_TRUE(marked(TELEM_FRSKY_LQI)) << "the link values still count";
    /* the receiver sends the number missed again, and the frames decode */
    seq = 2;
    stream(f);
    EXPECT_EQ(3200, Telemetry.value[TELEM_FRSKY_RPM]);
    /* a stream length of 7: link values only */
    Bytes seven = telem(ID0, 0xA0, seq, {0x7E, 0x1A, 0x10, 0x00, 0x05, 0x01});
    seven[6] = 7;
    u16 c = crc16(seven, 3, 10);
    seven[13] = (u8)(c >> 8);
    seven[14] = (u8)c;
    frame(&seven);
    EXPECT_EQ(32, Telemetry.value[TELEM_FRSKY_RSSI]);
}

TEST_F(FrskyX, SequenceNumbersFollowTheReceiver)
{
    init();
    auto seq_of = [&]() {
        auto p = packets(1);
        run(90 - 55); /* the rest of the frame */
        return decode(p[0].data).seq;
    };
    EXPECT_EQ(0x08, seq_of()) << "asks for a restart";
    Bytes restart = telem(ID0, 0x2D, 8, {});
    chip.answer(restart, 0xC4, 0x28);
    EXPECT_EQ(0x08, seq_of());
    EXPECT_EQ(0x80, seq_of()) << "the receiver restarted: sent 8, received 0";
    EXPECT_EQ(0x10, seq_of());
    EXPECT_EQ(0x20, seq_of());
    Bytes one = telem(ID0, 0x2D, 1, {});
    chip.answer(one, 0xC4, 0x28);
    EXPECT_EQ(0x30, seq_of());
    EXPECT_EQ(0x01, seq_of()) << "the receiver's number 1 acknowledged";
}

TEST_F(FrskyX, EmulatedReceptionPlaysTheStoredPackets)
{
    TEST_SetEmulatedTelemetry(1);
    Model.proto_opts[1] = 100;
    init();
    /* the first stored packet: A1 0x2D, a stream restart, RSSI 0xC4, LQI 0x28 */
    run(90);
    EXPECT_EQ(450, Telemetry.value[TELEM_FRSKY_VOLT1]);
    EXPECT_EQ(40, Telemetry.value[TELEM_FRSKY_LQI]);
    EXPECT_EQ(-100, Telemetry.value[TELEM_FRSKY_LRSSI]);
    /* the second: RSSI 0x27, LRSSI 0xEA = -22 -> -81, LQI 0x48; half a vario frame */
    run(90);
    EXPECT_EQ(39, Telemetry.value[TELEM_FRSKY_RSSI]);
    EXPECT_EQ(-81, Telemetry.value[TELEM_FRSKY_LRSSI]);
    EXPECT_EQ(72, Telemetry.value[TELEM_FRSKY_LQI]);
    EXPECT_FALSE(marked(TELEM_FRSKY_VARIO));
    run(90);
    EXPECT_EQ(45, Telemetry.value[TELEM_FRSKY_VARIO]) << "the frame ends in the third";
    /* the whole cycle */
    run(90 * 16);
    EXPECT_EQ(520, Telemetry.value[TELEM_FRSKY_ALTITUDE]);
    EXPECT_EQ(125, Telemetry.value[TELEM_FRSKY_CURRENT]);
    EXPECT_EQ(412, Telemetry.value[TELEM_FRSKY_CELL1]);
    EXPECT_EQ(409, Telemetry.value[TELEM_FRSKY_CELL2]);
    EXPECT_EQ(405, Telemetry.value[TELEM_FRSKY_CELL3]);
    EXPECT_EQ(405, Telemetry.value[TELEM_FRSKY_MIN_CELL]);
    EXPECT_EQ(3200, Telemetry.value[TELEM_FRSKY_RPM]);
    EXPECT_EQ(35, Telemetry.value[TELEM_FRSKY_TEMP1]);
    EXPECT_EQ(28, Telemetry.value[TELEM_FRSKY_TEMP2]);
    EXPECT_EQ(132, Telemetry.value[TELEM_FRSKY_VOLT2]);
    /* every stored packet passes the checks: each window marks the link quality */
    for (int i = 0; i < 19; i++) {
        memset((void *)Telemetry.updated, 0, sizeof(Telemetry.updated));
        run(90);
        EXPECT_TRUE(marked(TELEM_FRSKY_LQI)) << "stored packet " << (i + 19) % 19 + 1;
    }
}

TEST_F(FrskyX, OptionsAndCommands)
{
    EXPECT_EQ(0, Model.proto_opts[1]);
    std::vector<std::string> got = option_strings(FRSKYX_Cmds(PROTOCMD_GETOPTIONS));
    EXPECT_EQ(100, Model.proto_opts[1]) << "AD2GAIN 0 becomes 100";
    EXPECT_EQ((std::vector<std::string>{"Failsafe", "Hold", "NoPulse", "RX", "|", "AD2GAIN", "0", "2000", "655361", "|",
                                        "Freq-Fine", "-127", "127"}),
              got);
    Model.proto_opts[1] = 250;
    FRSKYX_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(250, Model.proto_opts[1]);
    EXPECT_EQ(12u, FRSKYX_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(8u, FRSKYX_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ((uintptr_t)PROTO_TELEM_ON, FRSKYX_Cmds(PROTOCMD_TELEMETRYSTATE));
    EXPECT_EQ(0u, FRSKYX_Cmds(PROTOCMD_TELEMETRYTYPE)) << "TELEM_FRSKY";
    EXPECT_EQ(0u, FRSKYX_Cmds(PROTOCMD_CHECK_AUTOBIND));
    init();
    EXPECT_EQ(1u, FRSKYX_Cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2));
    EXPECT_EQ(0u, test_uart_rate);
    EXPECT_EQ(1u, FRSKYX_Cmds(PROTOCMD_RESET));
}

TEST_F(FrskyX, FineTuneAndPowerChangesTakeEffectOnTheNextPacket)
{
    init();
    CC2500Packet a = packet();
    EXPECT_EQ(0x00, a.fsctrl0);
    run(90 - 55);
    Model.proto_opts[2] = -20;
    Model.tx_power = TXPOWER_150mW;
    CC2500Packet b = packet();
    EXPECT_EQ(0xEC, b.fsctrl0);
    EXPECT_EQ(0xFF, b.power);
    EXPECT_EQ(0x27, b.freq0) << "FrSky X has no coarse trim";
}

/* Without a chip (every read of the desktop's bus is 0) the protocol keeps
 * its frames, bound or binding, with or without the emulated reception. */
TEST_F(FrskyX, LongRunWithoutAChip)
{
    for (int emulated : {0, 1}) {
        TEST_SetEmulatedTelemetry(emulated);
        init(1);
        unsigned units = run_without_chip(200000, 100);
        EXPECT_EQ(0u, PROTOCOL_Binding());
        EXPECT_GT(units, 200000u * 20) << "a data frame is four calls in 90";
        CLOCK_StopTimer();
    }
}
