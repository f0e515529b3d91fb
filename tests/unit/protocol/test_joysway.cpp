/* Joysway against the fake A7105: the set-up, the address from the model
 * recipe, packets worked out by hand, the announcement every 255 packets and
 * the hop rule, an independent decoder with a round trip, power changes, and
 * long runs on a bus without a chip. */
#include "a7105_proto.h"
#include <cstdlib>

#define CAL_ID 0x5475C52Au
/* The model recipe worked out with a separate transcription of the generator:
 * state 0xAD9244D5 without a fixed id, 0xC6CF010F with 123456; the address is
 * the state shifted right by 8 with the top five bits set. */
static const u32 ADDR0 = 0xF8AD9244u, ADDR1 = 0xF8C6CF01u;

/* An independent decoder of the 16-byte packet, from its byte layout. */
struct JoyswayPacket {
    bool first; /* the packet with counter 0 */
    u32 address;
    u8 ch[4];
};

static JoyswayPacket decode(const Bytes &p)
{
    JoyswayPacket d{};
    EXPECT_EQ(16u, p.size());
    if (p.size() != 16)
        return d;
    u8 sum = 0;
    for (int i = 0; i < 15; i++)
        sum = (u8)(sum + p[i]);
    EXPECT_EQ(sum, p[15]) << "byte 15 is the sum of the others";
    EXPECT_TRUE(p[0] == 0xDD || p[0] == 0xFF);
    d.first = p[0] == 0xDD;
    EXPECT_EQ(d.first ? 0x30 : 0xAA, p[14]);
    d.address = (u32)p[1] << 24 | (u32)p[2] << 16 | (u32)p[3] << 8 | p[4];
    EXPECT_EQ(0, p[5]);
    d.ch[0] = p[6];
    d.ch[1] = p[7];
    d.ch[2] = p[10];
    d.ch[3] = p[11];
    for (int i : {8, 9, 12, 13})
        EXPECT_EQ(100, p[i]) << "spare byte " << i;
    return d;
}

class Joysway : public A7105Proto
{
  protected:
    void SetUp() override
    {
        A7105Proto::SetUp();
        use(PROTOCOL_JOYSWAY, JOYSWAY_Cmds);
        Model.num_channels = 4;
        Model.fixed_id = 123456;
    }
};

TEST_F(Joysway, SetUpSequenceThenTheTimer)
{
    init();
    std::vector<A7105Op> want = {AW(0x06, {0x54, 0x75, 0xC5, 0x2A})};
    const u8 image[] = {0xFF, 0x42, 0x00, 0x0F, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
                        0x05, 0x01, 0x00, 0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80,
                        0x80, 0x00, 0x0A, 0x32, 0xC3, 0x07, 0x16, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x3B,
                        0x00, 0xFF, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00, 0x01, 0x0F, 0xFF};
    for (int r = 0; r <= 0x32; r++)
        if (image[r] != 0xFF)
            want.push_back(AW((u8)r, {image[r]}));
    const std::vector<A7105Op> tail = {
        AS(A7105_STANDBY), AW(0x02, {0x01}), AR(0x02, {0}),    AR(0x22, {0}), /* IF */
        AW(0x0F, {0x00}),  AW(0x02, {0x02}), AR(0x02, {0}),    AR(0x25, {0}), /* VCO, channel 0 */
        AW(0x0F, {0xA0}),  AW(0x02, {0x02}), AR(0x02, {0}),    AR(0x25, {0}), /* VCO, channel 0xA0 */
        AW(0x0B, {0x33}),  AW(0x0C, {0x31}), AW(0x28, {0x17}), AS(A7105_STANDBY), AW(0x06, {0xF8, 0xC6, 0xCF, 0x01}),
    };
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(want, a7105_ops());
    EXPECT_TRUE(timer_enable & (1 << 2));
    EXPECT_EQ(1000u + 2400u, msec_cbtime[2]) << "the first call after 2400";
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "no bind state";
    EXPECT_EQ(ADDR1, chip.id);
}

TEST_F(Joysway, SetUpRetriedUntilItsCalibrationsSucceed)
{
    chip.if_failures = 2;
    chip.vco_passes = 1;
    chip.vco_failures = 1;
    init();
    /* IF fails twice; then the second VCO calibration fails once */
    EXPECT_EQ(4, a7105_count(a7105_ops(), AW(0x06, {0x54, 0x75, 0xC5, 0x2A})));
    EXPECT_EQ(1, a7105_count(a7105_ops(), AW(0x06, {0xF8, 0xC6, 0xCF, 0x01}))) << "only a set-up that succeeded";
    EXPECT_EQ(ADDR1, chip.id);
}

TEST_F(Joysway, CommandAnswers)
{
    EXPECT_EQ(1u, JOYSWAY_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(4u, JOYSWAY_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(4u, JOYSWAY_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ(123456u, JOYSWAY_Cmds(PROTOCMD_CURRENT_ID));
    EXPECT_EQ(0u, JOYSWAY_Cmds(PROTOCMD_GETOPTIONS));
    EXPECT_EQ(PROTO_TELEM_UNSUPPORTED, (int)(intptr_t)JOYSWAY_Cmds(PROTOCMD_TELEMETRYSTATE));
    EXPECT_EQ(0u, JOYSWAY_Cmds(PROTOCMD_TELEMETRYTYPE));
    EXPECT_EQ(0u, JOYSWAY_Cmds(PROTOCMD_SETOPTIONS));
    init();
    EXPECT_EQ(1, (int)(intptr_t)JOYSWAY_Cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2)) << "the timer stopped";
    EXPECT_EQ(1, (int)(intptr_t)JOYSWAY_Cmds(PROTOCMD_RESET));
    /* a bind is the same start */
    test_bus.clear();
    init(1);
    auto bind_ops = a7105_ops();
    test_bus.clear();
    init(0);
    EXPECT_EQ(bind_ops, a7105_ops());
    EXPECT_EQ(0u, PROTOCOL_Binding());
}

TEST_F(Joysway, AddressFromTheModelRecipe)
{
    struct {
        u32 fixed, address;
    } cases[] = {{0, ADDR0}, {123456, ADDR1}};
    for (auto &c : cases) {
        Model.fixed_id = c.fixed;
        init();
        auto p = packets(3);
        for (auto &pk : p) {
            EXPECT_EQ(c.address, decode(pk.data).address) << c.fixed;
            EXPECT_EQ(c.address, pk.id) << "the chip's id";
        }
        CLOCK_StopTimer();
    }
    /* two other fixed ids: two other addresses, always with the top bits set */
    u32 seen[2];
    for (int i = 0; i < 2; i++) {
        Model.fixed_id = 777u + (u32)i;
        init();
        seen[i] = decode(packet().data).address;
        EXPECT_EQ(0xF8000000u, seen[i] & 0xF8000000u);
        CLOCK_StopTimer();
    }
    EXPECT_NE(seen[0], seen[1]);
}

/* Packets 0 and 1 of a start, byte for byte: address 0xF8C6CF01, channels
 * 204, 0, 102, 153. */
TEST_F(Joysway, DataPacketsWorkedOutByHand)
{
    const s32 values[4] = {10000, -10000, 0, 5000};
    for (int i = 0; i < 4; i++)
        Channels[i] = values[i];
    init();
    auto p = packets(2);
    EXPECT_EQ(Bytes({0xDD, 0xF8, 0xC6, 0xCF, 0x01, 0x00, 0xCC, 0x00, 0x64, 0x64, 0x66, 0x99, 0x64, 0x64, 0x30, 0xF6}),
              p[0].data);
    EXPECT_EQ(Bytes({0xFF, 0xF8, 0xC6, 0xCF, 0x01, 0x00, 0xCC, 0x00, 0x64, 0x64, 0x66, 0x99, 0x64, 0x64, 0xAA, 0x92}),
              p[1].data);
    EXPECT_TRUE(p[0].tx_amp);
    EXPECT_EQ(A7105_PowerValue(TXPOWER_30mW), p[0].power);
}

TEST_F(Joysway, ChannelConversion)
{
    struct {
        s32 ch;
        u8 sent;
    } cases[] = {
        /* 102 + ch * 102 / 10000, truncated; below 0 sent as 0, at most 255 */
        {-10000, 0}, {-9999, 1},   {-5000, 51},  {-1, 102},    {0, 102},     {1, 102},
        {9999, 203}, {10000, 204}, {14999, 254}, {15000, 255}, {20000, 255}, {-20000, 0},
    };
    init();
    for (auto &c : cases) {
        for (int i = 0; i < 4; i++)
            Channels[i] = c.ch;
        JoyswayPacket d = decode(packet().data);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(c.sent, d.ch[i]) << c.ch << " channel " << i;
    }
}

TEST_F(Joysway, ChannelsBeyondTheModelsCountSend100)
{
    for (int i = 0; i < 12; i++)
        Channels[i] = 10000;
    for (u8 num : {0, 1, 2, 3, 4, 12}) {
        Model.num_channels = num;
        init();
        JoyswayPacket d = decode(packet().data);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(i < num ? 204 : 100, d.ch[i]) << "channel " << i << " of " << (int)num;
        CLOCK_StopTimer();
    }
}

/* Three cycles of 255 packets: counter 254 goes out on channel 10 on the
 * calibration id, which stays for counters 0 and 1 (0 marked 0xDD); counter
 * 2 takes the address again; odd counters use 48, even ones 48-68 in turn. */
TEST_F(Joysway, AnnouncesItsAddressEvery255PacketsAndHops)
{
    init();
    std::vector<u16> delays;
    auto p = packets(3 * 255, &delays);
    EXPECT_EQ(std::vector<u16>(3 * 255, 6000), delays);
    int even = 0;
    for (size_t k = 0; k < p.size(); k++) {
        int counter = (int)(k % 255);
        JoyswayPacket d = decode(p[k].data);
        EXPECT_EQ(counter == 0, d.first) << "packet " << k;
        EXPECT_EQ(ADDR1, d.address) << "every packet names the address";
        bool on_cal = k >= 254 && (counter == 254 || counter <= 1);
        /* the very first packets of a start go out on the address */
        EXPECT_EQ(on_cal ? CAL_ID : ADDR1, p[k].id) << "packet " << k;
        int want;
        if (counter == 254)
            want = 10;
        else if (counter % 2)
            want = 48;
        else
            want = 48 + even++ % 21;
        EXPECT_EQ(want, p[k].channel) << "packet " << k;
    }
    /* the ids the chip is given: the set-up's, then at counters 254 (packets
     * 254, 509, 764) and 2 (packets 2, 257, 512) */
    EXPECT_EQ(4, a7105_count(a7105_ops(), AW(0x06, {0x54, 0x75, 0xC5, 0x2A})));
    EXPECT_EQ(4, a7105_count(a7105_ops(), AW(0x06, {0xF8, 0xC6, 0xCF, 0x01})));
}

TEST_F(Joysway, PowerChangeOnTheNextPacket)
{
    init();
    EXPECT_EQ(A7105_PowerValue(TXPOWER_30mW), packet().power);
    Model.tx_power = TXPOWER_150mW;
    size_t from = test_bus.size();
    EXPECT_EQ(A7105_PowerValue(TXPOWER_150mW), packet().power);
    EXPECT_EQ(Bytes({0x1F}), a7105_writes_to(a7105_ops(from), A7105_28_TX_TEST));
    from = test_bus.size();
    packets(5);
    EXPECT_TRUE(a7105_writes_to(a7105_ops(from), A7105_28_TX_TEST).empty()) << "written only when it changed";
}

TEST_F(Joysway, ChannelsRoundTrip)
{
    init();
    u32 seed = 25;
    for (int round = 0; round < 300; round++) {
        std::vector<s32> v = random_channels(seed, 4);
        JoyswayPacket d = decode(packet().data);
        for (int i = 0; i < 4; i++) {
            s32 back = ((s32)d.ch[i] - 102) * 10000 / 102;
            EXPECT_LE(std::abs(back - v[i]), 99) << v[i];
        }
    }
}

TEST_F(Joysway, RunsIndefinitelyOnTheStubBus)
{
    for (u32 fixed : {0u, 123456u}) {
        TEST_SetBusResponder(nullptr);
        TEST_SetMs(1000);
        forget();
        Model.fixed_id = fixed;
        init();
        TEST_RunTicks(2400 + 6000 * 600);
        auto p = sent.take();
        EXPECT_EQ(601u, p.size());
        EXPECT_EQ(10, p[254].channel);
        EXPECT_EQ(0xDD, p[255].data[0]);
        CLOCK_StopTimer();
    }
    init();
    EXPECT_EQ(100000u * 6000, run_without_chip(100000, 6000)) << "every call 6000, none stalls";
}
