/* J6Pro on the fake CYRF6936: set-up, id, codes, data packets worked out by
 * hand (channels 9-12 always 0xFF), the frame's hops and delays, the bind
 * exchange with a scripted receiver, an independent decoder with a round
 * trip, and long runs. */
#include "chip_proto.h"
#include "cyrf_fake.h"
#include "misc.h"
#include <algorithm>
#include <array>

namespace
{

const u8 MFG[6] = {0x12, 0xC6, 0x57, 0x78, 0x9A, 0xBC};

/* The protocol's own codes: one stream of the generator from 0x4A36F39B, four
 * bytes a step, low byte first (data code 0-15, bind SOP 16-23, SOP k from 24 + 8k). */
Bytes code_stream(size_t at, size_t n)
{
    u32 s = 0x4A36F39Bu;
    Bytes all;
    while (all.size() < at + n) {
        u32 w = rand32_r(&s, 0);
        for (int i = 0; i < 4; i++)
            all.push_back((u8)(w >> (8 * i)));
    }
    return Bytes(all.begin() + (long)at, all.begin() + (long)(at + n));
}

/* The first bytes of the codes, as they were defined: a change would break the
 * pairing of every receiver bound before it. */
const Bytes DATA_CODE = code_stream(0, 16);
const Bytes BIND_SOP = code_stream(16, 8);

Bytes id_of(u32 fixed_id)
{
    Bytes id(MFG, MFG + 6);
    for (int i = 0; i < 4; i++)
        id[i] ^= (u8)(fixed_id >> (8 * i));
    return id;
}

/* ---- an independent decoder of the data packet, from its layout ---- */

/* Twelve 10-bit slots: low bytes 1-12, the high bits two per slot in bytes
 * 13-15, the first slot of each byte in its lowest bits. */
std::array<int, 12> decode(const Bytes &p)
{
    std::array<int, 12> v;
    for (int i = 0; i < 12; i++)
        v[i] = p[1 + i] | ((p[13 + i / 4] >> (2 * (i % 4))) & 3) << 8;
    return v;
}

/* A slot value back to a channel value: 512 is the centre, 512 full throw. */
int to_channel(int v) { return (v - 512) * 10000 / 512; }

class J6Pro : public ChipProto<FakeCyrf, CyrfDecoder, CYRF6936>
{
  protected:
    void SetUp() override
    {
        ChipProto::SetUp();
        memcpy(chip.mfg, MFG, 6);
        chip.tx_irq = CYRF_TXC_IRQ;
        Model.num_channels = 6;
        use(PROTOCOL_J6PRO, J6PRO_Cmds);
    }
    void start(int bind = 0, u32 fixed_id = 0)
    {
        Model.fixed_id = fixed_id;
        init(bind);
        sent.take();
    }
    /* The next frame: four transmissions of one packet. */
    std::vector<CyrfSent> frame(std::vector<u16> *delays = nullptr) { return packets(4, delays); }
    FakeCyrf::Reply reply(const Bytes &id, u8 first = 3)
    {
        FakeCyrf::Reply r;
        r.bytes = {first, 0x21, 0x43, id[0], id[1], id[2], id[3], id[4], id[5], 0x65, 0x87, 0xA9, 0xCB, 0xED, 0x0F};
        r.irq = {0x1A};
        return r;
    }
};

TEST_F(J6Pro, StartWritesTheSetUpCodesAndId)
{
    for (u32 fixed : {0u, 0x01020304u}) {
        SCOPED_TRACE(fixed);
        test_bus.clear();
        start(0, fixed);
        auto xs = cyrf_xacts();
        std::vector<CyrfXact> head = {
            W(0x28, {0x02}),
            W(0x32, {0x3C}),
            W(0x35, {0x14}),
            W(0x1C, {0x05}),
            W(0x1B, {0x55}),
            W(0x06, {0x4A}),
            W(0x03, {0x2F}),
            W(0x12, {0x0E}),
            W(0x10, {0xEE}),
            W(0x1F, {0x00}),
            W(0x1E, {0x00}),
            W(0x23, DATA_CODE),          /* the 16-byte data code */
            W(0x24, {0x02, 0x33, 0x33}), /* preamble 0x333302, low byte first */
            W(0x25, {0xFF}),
            R(0x25, Bytes(MFG, MFG + 6)),
            W(0x25, {0x00}), /* the manufacturer id */
        };
        ASSERT_GT(xs.size(), head.size());
        EXPECT_EQ(head, std::vector<CyrfXact>(xs.begin(), xs.begin() + (long)head.size()));
        /* then the scan (its own test is with the driver), the SOP code and
         * the CRC seed of the id */
        Bytes id = id_of(fixed);
        u8 sum = (u8)(id[0] + id[1] + id[2] + id[3] - id[5]);
        u16 seed = (u16)((id[0] ^ id[2] ^ id[4]) << 8 | (id[1] ^ id[3] ^ id[5]));
        std::vector<CyrfXact> tail = {W(0x0F, {0x28}), W(0x0E, {0x80}), W(0x22, code_stream(24 + 8 * (sum % 19), 8)),
                                      W(0x15, {(u8)seed}), W(0x16, {(u8)(seed >> 8)})};
        EXPECT_EQ(tail, std::vector<CyrfXact>(xs.end() - (long)tail.size(), xs.end()));
        EXPECT_TRUE(timer_enable & (1 << 2));
        EXPECT_EQ(1000u + 2400u, msec_cbtime[2]) << "first call 2400 us on";
        EXPECT_EQ(0u, PROTOCOL_Binding()) << "no bind without asking";
        CLOCK_StopTimer();
    }
    /* worked out by hand for the chip's id alone: 0x12 + 0xC6 + 0x57 + 0x78 -
     * 0xBC = 0xEB = 235, entry 235 mod 19 = 7; seed (0x12^0x57^0x9A) << 8 |
     * (0xC6^0x78^0xBC) = 0xDF02 */
    test_bus.clear();
    start();
    auto xs = cyrf_xacts();
    EXPECT_EQ(W(0x22, code_stream(24 + 8 * 7, 8)), xs[xs.size() - 3]);
    /* the scan set seed 0 first */
    EXPECT_EQ(std::vector<u8>({0x00, 0x02}), cyrf_writes_to(xs, CYRF_15_CRC_SEED_LSB));
    EXPECT_EQ(std::vector<u8>({0x00, 0xDF}), cyrf_writes_to(xs, CYRF_16_CRC_SEED_MSB));
}

TEST_F(J6Pro, DataPacketsWorkedOutByHand)
{
    struct {
        const char *what;
        int model_channels;
        s32 ch[12];
        Bytes packet;
    } cases[] = {
        /* 1023, 0, 512, 768, 256, 512, 1023, 512: low bytes FF 00 00 00 00 00 FF 00;
         * high bits 3 0 2 3 | 1 2 3 2 | 0 0 0 0 = 0xE3, 0xB9, 0x00 */
        {"eight values",
         8,
         {10000, -10000, 0, 5000, -5000, 1, 20000, -1, 0, 0, 0, 0},
         {0xAA, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xE3, 0xB9, 0x00}},
        /* 12 channels: 9-12 are still 0xFF with no high bits */
        {"twelve channels",
         12,
         {2500, -2500, 100, -100, 0, 0, 0, 0, 10000, -10000, 5000, 3000},
         {0xAA, 0x80, 0x80, 0x05, 0xFB, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x66, 0xAA, 0x00}},
        /* a 4-channel model still sends channels 5-8 as they stand */
        {"four channels",
         4,
         {0, 0, 0, 0, 10000, 0, 0, 0},
         {0xAA, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0xAB, 0x00}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Model.num_channels = (u8)c.model_channels;
        for (int i = 0; i < 12; i++)
            Channels[i] = c.ch[i];
        start();
        auto f = frame();
        for (auto &s : f)
            EXPECT_EQ(c.packet, s.bytes);
        CLOCK_StopTimer();
    }
}

TEST_F(J6Pro, EachFrameOnThreeChannelsAndTheFirstAgain)
{
    /* quiet channels 7, 30, 50 and 77: the scan keeps 8 ... 76, 5 apart */
    for (int i = 0; i < 80; i++)
        chip.rssi[i] = 10;
    chip.rssi[7] = chip.rssi[30] = chip.rssi[50] = chip.rssi[77] = 0;
    Model.tx_power = TXPOWER_10mW;
    start();
    std::vector<u16> delays;
    for (int n = 0; n < 3; n++) {
        Channels[0] = 1000 * n;
        delays.clear();
        auto f = frame(&delays);
        EXPECT_EQ(std::vector<u8>({30, 50, 8, 30}),
                  std::vector<u8>({f[0].channel, f[1].channel, f[2].channel, f[3].channel}));
        for (auto &s : f) {
            EXPECT_EQ(f[0].bytes, s.bytes) << "one packet a frame";
            EXPECT_EQ(0x2C, s.tx_cfg) << "the model's power (4) in the set-up's 0x2F";
        }
        EXPECT_EQ(512 + 51 * n, decode(f[0].bytes)[0]) << "the channels of the frame's start";
        /* 3550 between the transmissions, then 13900: 24550 a frame */
        EXPECT_EQ(std::vector<u16>({3550, 3550, 3550, 13900}), delays);
    }
    /* a new power applies from the next frame on */
    Model.tx_power = TXPOWER_150mW;
    auto f = frame();
    for (auto &s : f)
        EXPECT_EQ(0x2F, s.tx_cfg);
}

TEST_F(J6Pro, RoundTripThroughTheDecoder)
{
    Model.num_channels = 12;
    start();
    u32 seed = 0x6A6A6A;
    for (int n = 0; n < 300; n++) {
        s32 ch[12];
        for (int i = 0; i < 12; i++)
            Channels[i] = ch[i] = (s32)(rand32_r(&seed, 0) % 30001) - 15000;
        Bytes p = frame()[0].bytes;
        ASSERT_EQ(0xAA, p[0]);
        auto v = decode(p);
        for (int i = 0; i < 8; i++) {
            if (ch[i] >= 10000) {
                ASSERT_EQ(1023, v[i]) << n;
            } else if (ch[i] <= -10000) {
                ASSERT_EQ(0, v[i]) << n;
            } else {
                ASSERT_LE(abs(to_channel(v[i]) - ch[i]), 20)
                    /* a step is 19.5 */ << "frame " << n << " channel " << i + 1 << ": " << ch[i];
            }
        }
        for (int i = 8; i < 12; i++)
            ASSERT_EQ(0xFF, v[i]) << "slot " << i + 1 << " carries nothing";
    }
}

TEST_F(J6Pro, BindExchangesWithTheReceiver)
{
    Model.tx_power = TXPOWER_1mW;
    start(1, 0x0000A0B0);
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding()) << "a bind without end time";
    Bytes id = id_of(0x0000A0B0);
    /* 0-1: the bind set-up, then the 9-byte bind packet on 82 at power 7 */
    size_t from = test_bus.size();
    EXPECT_EQ(3000, step());
    auto xs = cyrf_xacts(from);
    auto s = cyrf_sent(xs);
    ASSERT_EQ(1u, s.size());
    EXPECT_EQ(Bytes({0x01, 0x01, 0x56, id[0], id[1], id[2], id[3], id[4], id[5]}), s[0].bytes);
    EXPECT_EQ(82, s[0].channel);
    EXPECT_EQ(0x2F, s[0].tx_cfg) << "power 7";
    EXPECT_EQ(BIND_SOP, s[0].sop);
    EXPECT_EQ(0, s[0].crc_seed);
    EXPECT_EQ(std::vector<u8>({9}), cyrf_writes_to(xs, CYRF_01_TX_LENGTH));
    EXPECT_EQ(std::vector<u8>({0x28}), cyrf_writes_to(xs, CYRF_0F_XACT_CFG)) << "in transmit mode";
    /* 2: the end of the transmission, then listening on 83 */
    from = test_bus.size();
    EXPECT_EQ(30000, step());
    xs = cyrf_xacts(from);
    EXPECT_EQ(std::vector<u8>({83}), cyrf_writes_to(xs, CYRF_00_CHANNEL));
    EXPECT_EQ(std::vector<u8>({0x2C}), cyrf_writes_to(xs, CYRF_0F_XACT_CFG));
    EXPECT_EQ(std::vector<u8>({0x80}), cyrf_writes_to(xs, CYRF_05_RX_CTRL));
    EXPECT_EQ(1, chip.windows);
    /* 3: nothing came: the bind packet again after 500 us */
    EXPECT_EQ(500, step());
    sent.take();
    EXPECT_EQ(3000, step());
    s = sent.take();
    ASSERT_EQ(1u, s.size());
    EXPECT_EQ(82, s[0].channel);
    EXPECT_EQ(9u, s[0].bytes.size());
    EXPECT_EQ(0x28, chip.regs[CYRF_0F_XACT_CFG]) << "back in transmit mode to send";
    /* the receiver answers in the next window; a transmission that never
     * reports its end is waited for with 20 status reads at most */
    chip.queue_reply(reply(id));
    chip.tx_irq = 0;
    from = test_bus.size();
    EXPECT_EQ(30000, step());
    EXPECT_EQ(20, std::count_if(test_bus.begin() + (long)from, test_bus.end(), [](const TestBusEvent &e) {
                  return e.kind == BUS_XFER && e.out == CYRF_04_TX_IRQ_STATUS;
              }));
    chip.tx_irq = CYRF_TXC_IRQ;
    EXPECT_EQ(2000, step()) << "a reply: the answer follows on 84";
    std::vector<u16> delays;
    auto answers = packets(6, &delays);
    EXPECT_EQ(std::vector<u16>({4600, 4600, 4600, 4600, 4600, 4600}), delays);
    Bytes answer = reply(id).bytes;
    answer[0] = 5;
    for (auto &a : answers) {
        EXPECT_EQ(answer, a.bytes);
        EXPECT_EQ(84, a.channel);
    }
    EXPECT_NE(0u, PROTOCOL_Binding()) << "bound only after the sixth answer";
    /* 10: bound, the data set-up and the first frame at once */
    auto f = frame();
    EXPECT_EQ(0u, PROTOCOL_Binding());
    EXPECT_EQ(0xAA, f[0].bytes[0]);
    EXPECT_EQ(16u, f[0].bytes.size());
    EXPECT_EQ(std::vector<u8>({8, 13, 18, 8}),
              std::vector<u8>({f[0].channel, f[1].channel, f[2].channel, f[3].channel}));
    EXPECT_EQ(0x2A, f[0].tx_cfg) << "the model's power again";
    u8 sum = (u8)(id[0] + id[1] + id[2] + id[3] - id[5]);
    EXPECT_EQ(code_stream(24 + 8 * (sum % 19), 8), f[0].sop);
}

TEST_F(J6Pro, RepliesThatAreNotOursAreIgnored)
{
    Bytes id = id_of(0);
    struct {
        const char *what;
        FakeCyrf::Reply r;
    } cases[] = {
        {"an error bit instead of a byte flag", reply(id)},
        {"14 bytes", reply(id)},
        {"16 bytes", reply(id)},
        {"not a request", reply(id, 4)},
        {"another transmitter's id", reply(id)},
    };
    cases[0].r.irq = {0x13};
    cases[1].r.count = 14;
    cases[2].r.count = 16;
    cases[4].r.bytes[8] ^= 1;
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        start(1);
        step();
        chip.queue_reply(c.r);
        step();
        EXPECT_EQ(500, step()) << "back to the bind packet";
        EXPECT_NE(0u, PROTOCOL_Binding());
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
    }
    /* the flags may show more than 0x1A (a full buffer, say) */
    FakeCyrf::Reply more = reply(id);
    more.irq = {0x3A};
    start(1);
    step();
    chip.queue_reply(more);
    step();
    EXPECT_EQ(2000, step());
}

TEST_F(J6Pro, CommandAnswers)
{
    Model.fixed_id = 424242;
    EXPECT_EQ(0u, J6PRO_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(12u, J6PRO_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(6u, J6PRO_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ(424242u, J6PRO_Cmds(PROTOCMD_CURRENT_ID));
    EXPECT_EQ(PROTO_TELEM_UNSUPPORTED, (int)(intptr_t)J6PRO_Cmds(PROTOCMD_TELEMETRYSTATE));
    for (ProtoCmds c : {PROTOCMD_GETOPTIONS, PROTOCMD_SETOPTIONS, PROTOCMD_TELEMETRYTYPE})
        EXPECT_EQ(0u, J6PRO_Cmds(c)) << c;
    start();
    EXPECT_EQ(1, (int)(intptr_t)J6PRO_Cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2)) << "the timer is stopped";
    EXPECT_EQ(1, (int)(intptr_t)J6PRO_Cmds(PROTOCMD_RESET));
}

TEST_F(J6Pro, RunsIndefinitelyOnTheStubBus)
{
    /* data: four calls a frame */
    start();
    EXPECT_EQ(24550u * 25000, run_without_chip(100000, 13900));
    /* a bind that no receiver answers goes on: 3000 + 30000 + 500 a try */
    start(1);
    unsigned units = run_without_chip(30001, 30000);
    EXPECT_EQ(33500u * 10000 + 3000, units);
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
}

TEST_F(J6Pro, TheManagerBindsIt)
{
    PROTO_Cmds = NULL; /* no protocol of an earlier test to stop */
    PROTOCOL_Init(1);
    ASSERT_TRUE(proto_state & PROTO_READY);
    EXPECT_EQ(0, PROTOCOL_AutoBindEnabled()) << "the model page offers Bind";
    EXPECT_EQ(0u, PROTOCOL_Binding());
    sent.take();
    TEST_RunTicks(2400 + 24550 * 2 + 3 * 3550);
    EXPECT_EQ(12u, sent.take().size()) << "three frames of four";
    PROTOCOL_Bind();
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    TEST_RunTicks(2400);
    auto s = sent.take();
    ASSERT_EQ(1u, s.size());
    EXPECT_EQ(9u, s[0].bytes.size()) << "the bind packet";
}

} // namespace
