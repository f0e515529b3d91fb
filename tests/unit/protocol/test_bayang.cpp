/* The Bayang protocol against the fake nRF24L01: set-up, ids, the bind phase
 * with its cues, data packets worked out by hand, hopping, delays, telemetry
 * from scripted replies, and long runs on a bus without a chip. Packets are read
 * back through the tests' own XN297 receiver. */
#include "../music/tune_dir.h"
#include "nrf24_protocol_test.h"
#include "protocol/spi/xn297.h"
#include "xn297_decode.h"
#include <algorithm>
#include <random>

/* Ids of a model without a fixed id (a separate transcription of the
 * generator's rule): txid 44 92 AD, address D5 06 97 0D A0, hop channels
 * 0, 0x16, 0x36, 0x56. */
static const NrfBytes TXID0 = {0x44, 0x92, 0xAD};
static const NrfBytes ADDR0 = {0xD5, 0x06, 0x97, 0x0D, 0xA0};
static const NrfBytes HOPS0 = {0x00, 0x16, 0x36, 0x56};
static const NrfBytes BIND_ADDR = {0, 0, 0, 0, 0};
static const NrfBytes PREAMBLE = {0x55, 0x0F, 0x71, 0x0C, 0x00};

/* An independent reading of a data packet, from its byte layout. */
struct BayangData {
    int ail, ele, thr, rud;
    u8 flags, flags3, id, tail;
    bool layout_ok, sum_ok;
};

static BayangData decode_data(const NrfBytes &p)
{
    BayangData d = {};
    auto stick = [&](int at, bool &ok) {
        int v = ((p[at] & 0x03) << 8) | p[at + 1];
        ok = ok && (p[at] & 0xFC) == ((v >> 2) & 0xFC);
        return v;
    };
    d.layout_ok = p.size() == 15 && p[0] == 0xA5 && p[1] == 0xFA;
    if (p.size() != 15)
        return d;
    d.ail = stick(4, d.layout_ok);
    d.ele = stick(6, d.layout_ok);
    d.layout_ok = d.layout_ok && p[8] >= 0x7C && p[8] <= 0x7F;
    d.thr = ((p[8] - 0x7C) << 8) | p[9];
    d.rud = stick(10, d.layout_ok);
    d.flags = p[2];
    d.flags3 = p[3];
    d.id = p[12];
    d.tail = p[13];
    u8 sum = 0;
    for (int i = 0; i < 14; i++)
        sum += p[i];
    d.sum_ok = sum == p[14];
    return d;
}

/* What a stick should read: limited to full throw, then onto 0..1023, or
 * 1023..0 for a reversed one (the division truncates towards zero). */
static int expect_stick(s32 ch, bool reversed)
{
    s64 c = std::max<s64>(-10000, std::min<s64>(10000, ch)) + 10000;
    int up = (int)(c * 1023 / 20000);
    return reversed ? 1023 - up : up;
}

static u8 sum14(const NrfBytes &p)
{
    u8 s = 0;
    for (int i = 0; i < 14; i++)
        s += p[i];
    return s;
}

class Bayang : public NrfProtocolTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_BAYANG, Bayang_Cmds, 11); }
    void init(u32 fixed_id = 0, bool telemetry = false) { Init(fixed_id, telemetry ? 1 : 0); }
    /* Callbacks until the bind phase is over (the receive address is set). */
    int bind()
    {
        int calls = 0;
        while (PROTOCOL_Binding() && calls < 100) {
            EXPECT_EQ(450, step());
            calls++;
        }
        return calls;
    }
    /* Through the bind to the first data packet, so that from here on every
     * second call sends one. */
    void to_data()
    {
        bind();
        size_t n = chip.sent.size();
        for (int i = 0; i < 5 && chip.sent.size() == n; i++)
            step();
        EXPECT_EQ(n + 1, chip.sent.size());
    }
    /* The XN297 payloads of the packets sent from index `from` on. */
    std::vector<NrfBytes> payloads(size_t from, int addr_len = 5)
    {
        std::vector<NrfBytes> v;
        for (size_t i = from; i < chip.sent.size(); i++) {
            XnFrame f = xn297_decode(chip.sent[i], addr_len, 15, true, true);
            EXPECT_TRUE(f.preamble_ok && f.length_ok && f.crc_ok) << "packet " << i;
            v.push_back(f.payload);
        }
        return v;
    }
    NrfBytes one_data_packet()
    {
        size_t from = chip.sent.size();
        for (int i = 0; i < 2; i++)
            step();
        auto p = payloads(from);
        EXPECT_EQ(1u, p.size()) << "one data packet per two callbacks";
        return p.empty() ? NrfBytes() : p[0];
    }
};

TEST_F(Bayang, SetUpSequence)
{
    init();
    const std::vector<NrfXact> want = {
        NW(0x07, {0x70}), NW(0x00, {0x0E}),                     /* transmit mode */
        NW(0x03, {0x03}), NW(0x10, PREAMBLE),                   /* XN297 bind address, 5 bytes */
        NC(0xE1),         NC(0xE2),                             /* FIFOs */
        NW(0x01, {0x00}), NW(0x02, {0x01}),                     /* no auto-ack, pipe 0 */
        NW(0x11, {0x0F}), NW(0x04, {0x00}),                     /* 15-byte payloads, no retransmit */
        NW(0x06, {0x07}), NW(0x06, {0x05}),                     /* 1 Mbit/s, then 30 mW: RF_PWR 2 */
        NC(0x50, {0x73}), NW(0x1C, {0x00}),   NW(0x1D, {0x01}), /* features */
        NC(0x50, {0x73}), NC(0x50, {0x53}),   NR(0x07, {0x0E}), /* the bank check: an nRF24L01 */
        NC(0x50, {0x53}), NW(0x07, {0x70}),   NW(0x00, {0x0E}), /* back, transmit mode */
        NW(0x00, {0x02}),                                       /* XN297 CRC on, the chip's off */
    };
    EXPECT_EQ(want, nrf_xacts());
    EXPECT_EQ("Trying to switch banks\nnRF24L01 detected\n", TEST_Console());
    EXPECT_TRUE(chip.sent.empty()) << "nothing is sent at the start";
    EXPECT_TRUE(timer_enable & (1 << 2));
    EXPECT_EQ(1500u, msec_cbtime[2]) << "first call after 500 us";
    EXPECT_EQ(4u, PROTOCOL_Binding()) << "bind state of 4 ms";
    EXPECT_EQ(0, chip.bank);
}

TEST_F(Bayang, BK2421GetsItsBankOneRegisters)
{
    chip.bk2421 = true;
    init();
    const std::vector<std::pair<u8, NrfBytes>> want = {
        {0x00, {0x40, 0x4B, 0x01, 0xE2}}, {0x01, {0xC0, 0x4B, 0x00, 0x00}}, {0x02, {0xD0, 0xFC, 0x8C, 0x02}},
        {0x03, {0x99, 0x00, 0x39, 0x21}}, {0x04, {0xD9, 0x96, 0x82, 0x1B}}, {0x05, {0x24, 0x06, 0x7F, 0xA6}},
        {0x0C, {0x00, 0x12, 0x73, 0x00}}, {0x0D, {0x46, 0xB4, 0x80, 0x00}}, {0x04, {0xDF, 0x96, 0x82, 0x1B}},
        {0x04, {0xD9, 0x96, 0x82, 0x1B}},
    };
    EXPECT_EQ(want, chip.bank1_writes);
    EXPECT_EQ("Trying to switch banks\nBK2421 detected\n", TEST_Console());
    EXPECT_EQ(0, chip.bank) << "the set-up ends in bank 0";
    EXPECT_EQ(0x02, chip.config()) << "and in transmit mode";
}

TEST_F(Bayang, BindPhaseWithCuesThenOwnAddress)
{
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    XN297_Configure(0x00); /* another protocol left the XN297 CRC off */
    init();
    EXPECT_EQ(450, step());
    EXPECT_TRUE(chip.sent.empty()) << "the first call only sounds the cue";
    EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM1}), TuneDir::Events());
    /* ten bind-phase calls, a bind packet on every fourth: three of them */
    std::vector<size_t> sent_at;
    for (int k = 1; k <= 10; k++) {
        size_t before = chip.sent.size();
        EXPECT_EQ(450, step());
        if (chip.sent.size() > before)
            sent_at.push_back(k);
    }
    EXPECT_EQ((std::vector<size_t>{1, 5, 9}), sent_at) << "1800 us apart";
    const NrfBytes bind_pkt = {0xA4, 0xD5, 0x06, 0x97, 0x0D, 0xA0, 0x00, 0x16,
                               0x36, 0x56, 0x44, 0x92, 0xAD, 0x0A, 0xF2};
    for (size_t i = 0; i < chip.sent.size(); i++) {
        XnFrame f = xn297_decode(chip.sent[i], 5, 15, true, true);
        EXPECT_TRUE(f.preamble_ok && f.length_ok && f.crc_ok) << i << " size " << chip.sent[i].payload.size();
        EXPECT_EQ(BIND_ADDR, f.address) << "the bind address";
        EXPECT_EQ(bind_pkt, f.payload);
        EXPECT_EQ(0, chip.sent[i].channel) << "bind channel 0";
        EXPECT_EQ(2, chip.sent[i].power);
        EXPECT_EQ(NRF24L01_BR_1M, chip.sent[i].bitrate);
    }
    EXPECT_NE(std::string::npos,
              TEST_Console().find("next chan 0x00, bind 1, data a4 d5 06 97 0d a0 00 16 36 56 44 92 ad 0a f2\n"));
    EXPECT_EQ(1u, PROTOCOL_Binding()) << "the 4 ms ran out, the bind goes on until the protocol ends it";
    /* the eleventh call ends the bind */
    size_t from = test_bus.size();
    EXPECT_EQ(450, step());
    /* receive address: address byte i XOR scramble[4 - i] */
    EXPECT_EQ((std::vector<NrfXact>{NW(0x03, {3}), NW(0x10, PREAMBLE), NW(0x03, {3}),
                                    NW(0x0A, {0xD5 ^ 0x85, 0x06 ^ 0xEA, 0x97 ^ 0x4B, 0x0D ^ 0xB1, 0xA0 ^ 0xE3})}),
              nrf_xacts(from));
    EXPECT_EQ(0u, PROTOCOL_Binding());
    EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM1, MUSIC_DONE_BINDING}), TuneDir::Events());
    /* data now goes to the own address */
    size_t n = chip.sent.size();
    for (int i = 0; i < 4; i++)
        step();
    ASSERT_GT(chip.sent.size(), n);
    EXPECT_EQ(ADDR0, xn297_decode(chip.sent.back(), 5, 15, true, true).address);
}

TEST_F(Bayang, BindPacketMarksTelemetry)
{
    init(0, true);
    step();
    step();
    ASSERT_EQ(1u, chip.sent.size());
    NrfBytes p = xn297_decode(chip.sent[0], 5, 15, true, true).payload;
    EXPECT_EQ(0xA3, p[0]);
    EXPECT_EQ(sum14(p), p[14]);
}

TEST_F(Bayang, IdsAndHopChannels)
{
    struct {
        u32 fixed;
        NrfBytes txid, addr, hops;
    } cases[] = {
        {0, TXID0, ADDR0, HOPS0},
        {123456, {0x01, 0xCF, 0xC6}, {0x0F, 0x5D, 0xEA, 0xB4, 0x39}, {0, 35, 67, 99}},
        {0x12345678, {0xE4, 0xB2, 0xAD}, {0xC9, 0xBB, 0x02, 0xC0, 0xCD}, {0, 41, 73, 105}},
    };
    for (auto &c : cases) {
        chip.sent.clear();
        init(c.fixed);
        step();
        step();
        ASSERT_EQ(1u, chip.sent.size());
        NrfBytes p = xn297_decode(chip.sent[0], 5, 15, true, true).payload;
        EXPECT_EQ(c.addr, NrfBytes(p.begin() + 1, p.begin() + 6)) << c.fixed;
        EXPECT_EQ(c.hops, NrfBytes(p.begin() + 6, p.begin() + 10)) << c.fixed;
        EXPECT_EQ(c.txid, NrfBytes(p.begin() + 10, p.begin() + 13)) << c.fixed;
        EXPECT_EQ(c.fixed, (u32)Bayang_Cmds(PROTOCMD_CURRENT_ID));
    }
    /* any fixed id: channel 0 first, then three 32 apart starting at 16-47 */
    std::mt19937 rng(33);
    for (int run = 0; run < 200; run++) {
        chip.sent.clear();
        init(rng());
        step();
        step();
        NrfBytes p = xn297_decode(chip.sent[0], 5, 15, true, true).payload;
        EXPECT_EQ(0, p[6]);
        EXPECT_GE(p[7], 16);
        EXPECT_LE(p[7], 47);
        EXPECT_EQ(p[7] + 32, p[8]);
        EXPECT_EQ(p[8] + 32, p[9]);
    }
}

TEST_F(Bayang, DataPacketsWorkedOutByHand)
{
    init();
    to_data();
    struct {
        s32 ch[10];
        NrfBytes want; /* bytes 2-11 */
    } cases[] = {
        /* centre: aileron and rudder 512 (reversed), elevator and throttle 511 */
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x00, 0x00, 0x82, 0x00, 0x7D, 0xFF, 0x7D, 0xFF, 0x82, 0x00}},
        /* aileron +5000 -> 256, elevator -5000 -> 255, rudder -10000 -> 1023,
         * channels 5, 6, 8, 10 positive, 7 at 0 and 9 negative */
        {{5000, -5000, 0, -10000, 1, 10000, 0, 200, -1, 1},
         {0x19, 0x80, 0x41, 0x00, 0x3C, 0xFF, 0x7D, 0xFF, 0xFF, 0xFF}},
        /* full throws: aileron +10000 -> 0, +15000 is limited the same way;
         * elevator and throttle up -> 1023; every flag */
        {{10000, 10000, 10000, 15000, 5, 5, 5, 5, 5, 5}, {0x3B, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0x7F, 0xFF, 0x00, 0x00}},
        /* aileron -10000 -> 1023; throttle -20000 limited to 0 */
        {{-10000, -10000, -20000, 0, 0, 0, 0, 0, 0, 0}, {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x7C, 0x00, 0x82, 0x00}},
    };
    for (auto &c : cases) {
        for (int i = 0; i < 10; i++)
            Channels[i] = c.ch[i];
        NrfBytes p = one_data_packet();
        ASSERT_EQ(15u, p.size());
        EXPECT_EQ(0xA5, p[0]);
        EXPECT_EQ(0xFA, p[1]);
        EXPECT_EQ(c.want, NrfBytes(p.begin() + 2, p.begin() + 12)) << "case ch1=" << c.ch[0];
        EXPECT_EQ(0xAD, p[12]) << "txid[2]";
        EXPECT_EQ(0x0A, p[13]);
        EXPECT_EQ(sum14(p), p[14]);
    }
    /* the second case whole, sum included */
    for (int i = 0; i < 10; i++)
        Channels[i] = cases[1].ch[i];
    EXPECT_EQ((NrfBytes{0xA5, 0xFA, 0x19, 0x80, 0x41, 0x00, 0x3C, 0xFF, 0x7D, 0xFF, 0xFF, 0xFF, 0xAD, 0x0A, 0xE5}),
              one_data_packet());
}

TEST_F(Bayang, HopsOverItsFourChannelsAndTracesEachPacket)
{
    init();
    bind();
    /* the first data call finds bay_count at 2 (left from the bind), then
     * one packet every second call */
    std::vector<u8> chans;
    std::vector<int> at;
    for (int k = 0; k < 18; k++) {
        size_t before = chip.sent.size();
        EXPECT_EQ(450, step());
        if (chip.sent.size() > before) {
            chans.push_back(chip.sent.back().channel);
            at.push_back(k);
        }
    }
    EXPECT_EQ((std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16}), at) << "a packet every 900 us";
    EXPECT_EQ((std::vector<u8>{0x00, 0x16, 0x36, 0x56, 0x00, 0x16, 0x36, 0x56}), chans);
    const std::string &con = TEST_Console();
    EXPECT_NE(std::string::npos, con.find("next chan 0x16, bind 0, data a5 fa 00 00 82 00 7d ff 7d ff 82 00 ad 0a "));
    EXPECT_NE(std::string::npos, con.find("next chan 0x00, bind 0, data a5"));
}

TEST_F(Bayang, RoundTripProperty)
{
    init();
    to_data();
    std::mt19937 rng(5);
    for (int run = 0; run < 300; run++) {
        s32 ch[10];
        for (s32 &c : ch)
            c = (s32)(rng() % 36001) - 18000;
        for (int i = 0; i < 10; i++)
            Channels[i] = ch[i];
        NrfBytes p = one_data_packet();
        ASSERT_EQ(15u, p.size());
        BayangData d = decode_data(p);
        ASSERT_TRUE(d.layout_ok) << "run " << run;
        EXPECT_TRUE(d.sum_ok);
        EXPECT_EQ(expect_stick(ch[0], true), d.ail) << ch[0];
        EXPECT_EQ(expect_stick(ch[1], false), d.ele) << ch[1];
        EXPECT_EQ(expect_stick(ch[2], false), d.thr) << ch[2];
        EXPECT_EQ(expect_stick(ch[3], true), d.rud) << ch[3];
        u8 flags = (ch[5] > 0 ? 0x08 : 0) | (ch[6] > 0 ? 0x20 : 0) | (ch[7] > 0 ? 0x10 : 0) | (ch[8] > 0 ? 0x02 : 0) |
                   (ch[9] > 0 ? 0x01 : 0);
        EXPECT_EQ(flags, d.flags);
        EXPECT_EQ(ch[4] > 0 ? 0x80 : 0x00, d.flags3);
        EXPECT_EQ(0xAD, d.id);
        EXPECT_EQ(0x0A, d.tail);
    }
}

TEST_F(Bayang, PowerChangeTakesEffectOnTheNextPacket)
{
    init();
    to_data();
    one_data_packet();
    EXPECT_EQ(2, chip.sent.back().power);
    Model.tx_power = TXPOWER_100mW;
    one_data_packet(); /* written after this one */
    EXPECT_EQ(2, chip.sent.back().power);
    size_t from = test_bus.size();
    one_data_packet();
    EXPECT_EQ(3, chip.sent.back().power);
    EXPECT_EQ(0u, nrf_writes_to(nrf_xacts(from), NRF24L01_06_RF_SETUP).size()) << "written once only";
}

TEST_F(Bayang, TelemetryDelaysAndListening)
{
    init(0, true);
    EXPECT_EQ(888, Telemetry.value[TELEM_DSM_FLOG_VOLT1]) << "preset until a report comes";
    EXPECT_EQ(888, Telemetry.value[TELEM_DSM_FLOG_VOLT2]);
    EXPECT_EQ(0u, Telemetry.updated[0] | Telemetry.updated[1]) << "the preset is not marked";
    bind();
    std::vector<int> at;
    for (int k = 0; k < 16; k++) {
        size_t before = chip.sent.size();
        EXPECT_EQ(450, step());
        if (chip.sent.size() > before)
            at.push_back(k);
    }
    EXPECT_EQ((std::vector<int>{3, 8, 13}), at) << "a packet every 2250 us";
    EXPECT_TRUE(chip.receiving()) << "listening between packets";
    EXPECT_EQ(0x03, chip.config());
    /* the packet went out in transmit mode although the chip was left listening */
    EXPECT_EQ(0x0E, chip.sent.back().config);
}

TEST_F(Bayang, TelemetryReportsFromScriptedReplies)
{
    init(0, true);
    bind();
    auto reply = [](NrfBytes r) {
        r.resize(15);
        r[14] = sum14(r);
        return xn297_encode_reply(r, 5, true);
    };
    /* battery 3 * 256 + 0x9A = 922 with the low-battery bit, 3 * 256 + 0x20 = 800,
     * signal 45 * 2 = 90 */
    NrfBytes good = reply({0x85, 0x11, 0x22, 0x0B, 0x9A, 0xFB, 0x20, 0x2D, 0, 0, 0, 0, 0, 0});
    NrfBytes bad_sum = good;
    bad_sum[14] ^= 0x10;
    NrfBytes bad_head = reply({0x84, 0, 0, 0x01, 0x02, 0x01, 0x02, 0x03});
    chip.replies = {good, bad_sum, bad_head};
    for (int k = 0; k < 5 * 4; k++)
        step();
    EXPECT_EQ(922, Telemetry.value[TELEM_DSM_FLOG_VOLT1]);
    EXPECT_EQ(800, Telemetry.value[TELEM_DSM_FLOG_VOLT2]);
    EXPECT_EQ(90, Telemetry.value[TELEM_DSM_FLOG_HOLDS]);
    EXPECT_EQ(100, Telemetry.value[TELEM_DSM_FLOG_FADESL]);
    for (int id : {TELEM_DSM_FLOG_VOLT1, TELEM_DSM_FLOG_VOLT2, TELEM_DSM_FLOG_HOLDS, TELEM_DSM_FLOG_FADESL})
        EXPECT_TRUE(Telemetry.updated[id / 32] & (1u << (id % 32))) << id;
    EXPECT_TRUE(chip.rx_fifo.empty()) << "each reply is read and the FIFO flushed";
    /* the good battery bit clear: FADESL back to 0 */
    chip.replies = {reply({0x85, 0, 0, 0x02, 0x00, 0x01, 0x00, 0x10})};
    for (int k = 0; k < 5; k++)
        step();
    EXPECT_EQ(512, Telemetry.value[TELEM_DSM_FLOG_VOLT1]);
    EXPECT_EQ(256, Telemetry.value[TELEM_DSM_FLOG_VOLT2]);
    EXPECT_EQ(32, Telemetry.value[TELEM_DSM_FLOG_HOLDS]);
    EXPECT_EQ(0, Telemetry.value[TELEM_DSM_FLOG_FADESL]);
}

TEST_F(Bayang, ReportsAreCountedPerThousandAndOneCalls)
{
    init(0, true);
    bind();
    auto reply = [] {
        NrfBytes r = {0x85, 0, 0, 0x01, 0x10, 0x01, 0x10, 0x20, 0, 0, 0, 0, 0, 0, 0};
        r[14] = sum14(r);
        return xn297_encode_reply(r, 5, true);
    };
    const int id = TELEM_DSM_FLOG_FRAMELOSS;
    auto marked = [&] { return (Telemetry.updated[id / 32] & (1u << (id % 32))) != 0; };
    /* a data-phase interval: 1001 calls, so about 200 packets */
    struct {
        int replies;
        bool marked;
    } intervals[] = {{150, false}, {100, true}, {120, false}, {0, true}, {0, false} /* as many: not marked */};
    int calls_done = 0;
    for (auto &iv : intervals) {
        chip.replies.clear();
        for (int i = 0; i < iv.replies; i++)
            chip.replies.push_back(reply());
        memset((void *)Telemetry.updated, 0, sizeof(Telemetry.updated));
        s32 before = Telemetry.value[id];
        for (int k = 0; k < 1000; k++)
            step();
        EXPECT_EQ(before, Telemetry.value[id]) << "the interval is still open after 1000 calls";
        EXPECT_FALSE(marked());
        step();
        calls_done += 1001;
        EXPECT_EQ(iv.replies, Telemetry.value[id]) << "after " << calls_done << " calls";
        EXPECT_EQ(iv.marked, marked()) << "after " << calls_done << " calls";
    }
}

TEST_F(Bayang, EmulatedReportsWithoutARadio)
{
    TEST_SetEmulatedTelemetry(1);
    TEST_SetBusResponder(nullptr); /* the desktop's bus: every byte echoed */
    init(0, true);
    bind();
    for (int k = 0; k < 50; k++)
        step();
    s32 v1 = Telemetry.value[TELEM_DSM_FLOG_VOLT1];
    EXPECT_GE(v1, 360);
    EXPECT_LE(v1, 420);
    EXPECT_EQ(v1, Telemetry.value[TELEM_DSM_FLOG_VOLT2]);
    EXPECT_TRUE(Telemetry.updated[TELEM_DSM_FLOG_VOLT1 / 32] & (1u << (TELEM_DSM_FLOG_VOLT1 % 32)));
    /* without telemetry nothing is made up */
    memset(&Telemetry, 0, sizeof(Telemetry));
    init(0, false);
    bind();
    for (int k = 0; k < 50; k++)
        step();
    EXPECT_EQ(0, Telemetry.value[TELEM_DSM_FLOG_VOLT1]);
    TEST_SetEmulatedTelemetry(0);
}

TEST_F(Bayang, CommandAnswers)
{
    Model.proto_opts[0] = 1;
    EXPECT_EQ(1u, Bayang_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(11u, Bayang_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(11u, Bayang_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ(PROTO_TELEM_ON, (int)(intptr_t)Bayang_Cmds(PROTOCMD_TELEMETRYSTATE));
    EXPECT_EQ((uintptr_t)TELEM_DSM, Bayang_Cmds(PROTOCMD_TELEMETRYTYPE));
    Model.proto_opts[0] = 0;
    EXPECT_EQ(PROTO_TELEM_OFF, (int)(intptr_t)Bayang_Cmds(PROTOCMD_TELEMETRYSTATE));
    Model.proto_opts[0] = 7; /* out of range: back to "Off" */
    const char *const *opts = (const char *const *)Bayang_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(0, Model.proto_opts[0]);
    ASSERT_TRUE(opts);
    EXPECT_STREQ("Telemetry", opts[0]);
    EXPECT_STREQ("Off", opts[1]);
    EXPECT_STREQ("On", opts[2]);
    EXPECT_EQ(nullptr, opts[3]);
    EXPECT_EQ(nullptr, opts[4]);
    EXPECT_EQ(0u, Bayang_Cmds(PROTOCMD_SETOPTIONS));
    init();
    EXPECT_EQ(1u, Bayang_Cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2));
    EXPECT_EQ(0x08, chip.config()) << "powered down";
    EXPECT_EQ(1u, Bayang_Cmds(PROTOCMD_RESET));
    /* the bind command starts over with binding, like init */
    init();
    bind();
    chip.sent.clear();
    Bayang_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(4u, PROTOCOL_Binding());
    step();
    step();
    ASSERT_EQ(1u, chip.sent.size());
    EXPECT_EQ(0xA4, xn297_decode(chip.sent[0], 5, 15, true, true).payload[0]);
}

/* On a bus without a chip (every byte echoed, as on the desktop, or every read
 * 0) the protocol keeps its rhythm for a long time and never stalls. */
TEST_F(Bayang, LongRunOnABusWithoutAChip)
{
    for (int zeros = 0; zeros < 2; zeros++)
        for (bool telem : {false, true}) {
            TEST_Reset();
            TEST_SetMs(1000);
            if (zeros)
                TEST_SetBusResponder([](u8, int, int) -> u8 { return 0; });
            init(0, telem);
            long packets = 0;
            for (int k = 0; k < 20000; k++) {
                size_t from = test_bus.size();
                ASSERT_EQ(450, step());
                for (size_t i = from; i < test_bus.size(); i++)
                    if (test_bus[i].kind == BUS_XFER && test_bus[i].out == 0xA0 && i > 0 &&
                        test_bus[i - 1].kind == BUS_SELECT)
                        packets++;
                test_bus.clear();
            }
            long expect = telem ? (20000 - 12) / 5 : (20000 - 12) / 2;
            EXPECT_NEAR(expect, packets, 3) << "zeros " << zeros << " telemetry " << telem;
            EXPECT_EQ(0u, PROTOCOL_Binding());
        }
}

/* Bayang through the real manager and the tick: the module is found, the
 * bind runs out and data flows. */
TEST_F(Bayang, RunsUnderTheManagerOnTheTick)
{
    PROTOCOL_Init(0);
    EXPECT_TRUE(PROTOCOL_Binding());
    TEST_RunTicks(500 + 450 * 30);
    EXPECT_EQ(0u, PROTOCOL_Binding());
    ASSERT_GE(chip.sent.size(), 3u + 8u);
    EXPECT_EQ(0xA5, xn297_decode(chip.sent.back(), 5, 15, true, true).payload[0]);
    PROTOCOL_DeInit();
    EXPECT_EQ(0x08, chip.config());
}
