/* The HiSky protocol, and with it the HiSky family's air link, against the
 * fake nRF24L01: when it binds, the bind packets of the 900 us cycle, the id
 * and hop list, both formats' packets worked out by hand and read back
 * independently, the HK310 fail-safe packet, and long runs without a chip. */
#include "hisky_air.h"
#include <random>

/* An HK310 channel as sent: the complement of (1500 + ch * 400 / 10000) * 4 / 3. */
static int hk310_expect(s32 ch) { return (u16) ~((1500 + ch * 400 / 10000) * 4 / 3); }

class Hisky : public HiskyFamilyTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_HiSky, HiSky_Cmds, 7); }
};

TEST_F(Hisky, SetUpAndWhenItBinds)
{
    Init(0, 0);
    const NrfBytes addr = ids_bytes(0, 4);
    // The whole list is compared, so the order counts too: the chip is powered up by the write of
    // 0x0E to register 0, which comes last, after the addresses and the payload width of 10 are in
    // place.
    const std::vector<NrfXact> want = {
        NW(0x01, {0x00}), NW(0x02, {0x01}), NW(0x04, {0x00}), NW(0x06, {0x07}), NW(0x06, {0x05}),
        NW(0x07, {0x70}), NC(0xE1),         NC(0xE2),         NW(0x11, {10}),   NW(0x03, {0x02}),
        NW(0x10, addr),   NW(0x0A, addr),   NW(0x07, {0x70}), NW(0x00, {0x0E}),
    };
    EXPECT_EQ(want, nrf_xacts());
    EXPECT_EQ(1500u, msec_cbtime[2]) << "first call after 500 us";
    // Fixed id 0 binds on either command, any other id only on the bind command. The autobind
    // answer depends on the id alone: for id 5 it stays 0 even when the bind command has just
    // started a bind.
    struct {
        u32 fixed;
        enum ProtoCmds cmd;
        bool binds;
    } cases[] = {
        {0, PROTOCMD_INIT, true}, {5, PROTOCMD_INIT, false}, {5, PROTOCMD_BIND, true}, {0, PROTOCMD_BIND, true}};
    for (auto &c : cases) {
        PROTOCOL_SetBindState(0);
        Model.fixed_id = c.fixed;
        // The command is called directly, not through Init, so the state and the bind time have to
        // be set by hand for each case.
        proto_state = PROTO_INIT | PROTO_READY;
        HiSky_Cmds(c.cmd);
        EXPECT_EQ(c.binds ? 8000u : 0u, PROTOCOL_Binding()) << "fixed id " << c.fixed << " cmd " << c.cmd;
        EXPECT_EQ(c.fixed == 0, (bool)HiSky_Cmds(PROTOCMD_CHECK_AUTOBIND));
        // Without this, sent[0] would still be a packet of an earlier case.
        chip.sent.clear();
        run_packets(1);
        EXPECT_EQ(c.binds ? HISKY_BIND_CHANNEL : ids_hops(ids_bytes(c.fixed, 4), 20, 0, 79)[0], chip.sent[0].channel);
    }
}

TEST_F(Hisky, BindPacketsOnePerCycleThenTheOwnAddress)
{
    Init(0, 0);
    const NrfBytes addr = ids_bytes(0, 4);
    const NrfBytes hops = ids_hops(addr, 20, 0, 79);
    std::vector<int> at; /* the call of each packet */
    int call = 0;
    // The limit of 200 calls ends the test with a failure, not a hang, if packets stop coming;
    // fourteen need only 75 calls.
    while (chip.sent.size() < 14 && call < 200) {
        size_t n = chip.sent.size();
        EXPECT_EQ(100, step());
        if (chip.sent.size() > n)
            at.push_back(call);
        call++;
    }
    /* a bind packet at call 0 and a data packet at call 2 of each of five
     * cycles, then data only */
    EXPECT_EQ((std::vector<int>{0, 2, 9, 11, 18, 20, 27, 29, 36, 38, 47, 56, 65, 74}), at);
    // Moves on data packets only: a bind packet between two of them must not use up a hop channel.
    int hop = 0;
    for (size_t i = 0; i < 14; i++) {
        const NrfPacket &s = chip.sent[i];
        bool bind = i < 10 && i % 2 == 0;
        if (bind) {
            // Bind packets are numbered 0-3, so the fifth, at i = 8, is number 0 again.
            int k = (int)(i / 2) % 4;
            EXPECT_EQ(HISKY_BIND_CHANNEL, s.channel);
            EXPECT_EQ(HISKY_BIND_ADDR, s.address);
            EXPECT_EQ(bind_packet(addr, hops, k, 10), s.payload) << "bind packet " << i / 2;
        } else {
            EXPECT_EQ(addr, s.address) << i;
            EXPECT_EQ(hops[hop++], s.channel) << i;
        }
    }
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "over after the fifth";
}

TEST_F(Hisky, DefaultPacketsByHandAndRoundTrip)
{
    Init(7, 0);
    // Id 7 does not bind, so call 0 of the cycle sends nothing and run_packets counts the three
    // calls 0, 1 and 2.
    EXPECT_EQ(3, run_packets(1)) << "the first at call 2";
    struct {
        int num_channels;
        s32 ch[7];
        std::vector<int> want;
    } cases[] = {
        /* centre; channel 7 at 0 is off: 0; channel 8 is never the model's: 500 */
        {7, {0, 0, 0, 0, 0, 0, 0}, {500, 500, 500, 500, 500, 500, 0, 500}},
        /* full throws held to 0-1000 (beyond 11112 they would pass it);
         * channel 3 reversed; channel 7 on: 3 */
        {7, {10000, -10000, 10000, 20000, -20000, 5000, 1}, {950, 50, 50, 1000, 0, 725, 3, 500}},
        /* a six-channel model: channel 7 is sent as 500 */
        {6, {0, 0, 0, 0, 0, 0, 1}, {500, 500, 500, 500, 500, 500, 500, 500}},
    };
    // The channel count is changed while the protocol runs, and the next packet must already
    // follow it. Each packet is nine calls after the one before, one 900 us cycle.
    for (auto &c : cases) {
        Model.num_channels = (u8)c.num_channels;
        for (int i = 0; i < 7; i++)
            Channels[i] = c.ch[i];
        EXPECT_EQ(9, run_packets(1));
        EXPECT_EQ(c.want, split10_decode(chip.sent.back().payload, 8));
    }
    /* one case in bytes: 950 = 0x3B6, 50 = 0x032, 1000 = 0x3E8, 725 = 0x2D5 */
    Model.num_channels = 7;
    for (int i = 0; i < 7; i++)
        Channels[i] = cases[1].ch[i];
    run_packets(1);
    // Bytes 0-7 are the low bytes of the channels. Byte 8 packs the upper bits of channels 1-4: 3,
    // 0, 0, 3 give 0x03 + 0xC0 = 0xC3. Byte 9 does it for channels 5-8: 0, 2, 0, 1 give 0x08 +
    // 0x40 = 0x48.
    EXPECT_EQ((NrfBytes{0xB6, 0x32, 0x32, 0xE8, 0x00, 0xD5, 0x03, 0xF4, 0xC3, 0x48}), chip.sent.back().payload);
    std::mt19937 rng(19);
    for (int run = 0; run < 200; run++) {
        s32 ch[7];
        // Gives -15000 to 15000, beyond the 11112 where the scaling passes 1000, so the limits at
        // both ends are reached as well.
        for (s32 &x : ch)
            x = (s32)(rng() % 30001) - 15000;
        for (int i = 0; i < 7; i++)
            Channels[i] = ch[i];
        run_packets(1);
        std::vector<int> v = split10_decode(chip.sent.back().payload, 8);
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(hisky_expect(ch[k], 500, k == 2 ? -450 : 450), v[k]) << "run " << run << " ch " << k + 1;
        // Channel 7 is a switch, not a proportional channel: above 0 it is 3, at 0 or below it is
        // 0.
        EXPECT_EQ(ch[6] > 0 ? 3 : 0, v[6]);
        EXPECT_EQ(500, v[7]);
    }
}

TEST_F(Hisky, Hk310CycleAndItsFailSafePacket)
{
    // Fail-safe values are percent: -100 stands for a channel at -10000, 50 for 5000. Channel 2 is
    // left without the flag on purpose, to see that its present value is sent.
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -100;
    Model.limits[2].flags = CH_FAILSAFE_EN;
    Model.limits[2].failsafe = 50;
    Channels[0] = 10000;
    Channels[1] = -2500;
    Channels[2] = 0;
    Init(7, 1);
    EXPECT_EQ(3, run_packets(1)) << "the first data packet at call 2";
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(5, run_packets(1)) << "a packet every 500 us";
    const NrfBytes hops = ids_hops(ids_bytes(7, 4), 20, 0, 79);
    // There are 41 packets, so the fail-safe one is seen three times, at 0, 20 and 40, each time
    // on the first hop channel. The flag in byte 6 and the channel values must change together,
    // and be back to normal in the packet after.
    for (size_t i = 0; i < chip.sent.size(); i++) {
        const NrfBytes &p = chip.sent[i].payload;
        EXPECT_EQ(hops[i % 20], chip.sent[i].channel);
        ASSERT_EQ(10u, p.size());
        bool failsafe = i % 20 == 0;
        EXPECT_EQ(failsafe ? 1 : 0, p[6]) << "packet " << i;
        // Each channel is 16 bits, low byte first.
        int ch1 = p[0] | p[1] << 8, ch2 = p[2] | p[3] << 8, ch3 = p[4] | p[5] << 8;
        EXPECT_EQ(hk310_expect(failsafe ? -10000 : 10000), ch1) << i;
        EXPECT_EQ(hk310_expect(-2500), ch2) << "no fail-safe value: the present one";
        EXPECT_EQ(hk310_expect(failsafe ? 5000 : 0), ch3);
        EXPECT_EQ((NrfBytes{0, 0, 0}), NrfBytes(p.begin() + 7, p.end()));
    }
    /* 1900 * 4 / 3 = 2533 -> ~ = 0xF61A; 1500 -> 2000 -> 0xF82F */
    EXPECT_EQ(0xF61A, hk310_expect(10000));
    EXPECT_EQ(0xF82F, hk310_expect(0));
    // Taken from sent[1], since sent[0] carries the fail-safe value of channel 1 and not its
    // present one.
    EXPECT_EQ((NrfBytes{0x1A, 0xF6}), NrfBytes(chip.sent[1].payload.begin(), chip.sent[1].payload.begin() + 2));
}

TEST_F(Hisky, Hk310RoundTrip)
{
    Init(7, 1);
    run_packets(1); /* the pass's fail-safe packet */
    std::mt19937 rng(310);
    for (int run = 0; run < 200; run++) {
        s32 ch[3];
        for (s32 &x : ch)
            x = (s32)(rng() % 30001) - 15000;
        for (int i = 0; i < 3; i++)
            Channels[i] = ch[i];
        // The number sent so far is the index of the next packet. When it is a multiple of 20 that
        // packet is the fail-safe one, so it is let out first and the one compared below is a
        // normal packet.
        if (chip.sent.size() % 20 == 0)
            run_packets(1); /* a fail-safe packet in place of this one */
        run_packets(1);
        const NrfBytes &p = chip.sent.back().payload;
        ASSERT_EQ(0, p[6]) << run;
        for (int k = 0; k < 3; k++) {
            int v = p[2 * k] | p[2 * k + 1] << 8;
            EXPECT_EQ(hk310_expect(ch[k]), v) << "run " << run << " ch " << k + 1;
            /* back to the pulse width: 1500 + ch * 400 / 10000, within rounding */
            int pw = (u16)~v * 3 / 4;
            // Two divisions cut the value: 1900 is sent as 2533, and 2533 * 3 / 4 gives 1899, one
            // short.
            EXPECT_NEAR(1500 + ch[k] * 400 / 10000, pw, 1);
        }
    }
}

TEST_F(Hisky, PowerOptionsAndAnswers)
{
    Init(7, 0);
    run_packets(1);
    Model.tx_power = TXPOWER_150mW;
    run_packets(1);
    // A new power setting is not in the next packet yet, only in the one after it. Both are
    // checked, so a change in when the setting is applied shows up here.
    EXPECT_EQ(2, chip.sent.back().power);
    run_packets(1);
    EXPECT_EQ(3, chip.sent.back().power);
    EXPECT_EQ(7u, HiSky_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(6u, HiSky_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    // There are two formats, so 5 is out of range and must be set back to 0 by the request for the
    // options.
    Model.proto_opts[0] = 5;
    const char *const *o = (const char *const *)HiSky_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(0, Model.proto_opts[0]);
    EXPECT_STREQ("Format", o[0]);
    EXPECT_STREQ("Default", o[1]);
    EXPECT_STREQ("HK310 3Ch", o[2]);
    // The first null ends the choices of "Format", the second ends the list of options.
    EXPECT_EQ(nullptr, o[3]);
    EXPECT_EQ(nullptr, o[4]);
    EXPECT_EQ(1u, HiSky_Cmds(PROTOCMD_DEINIT));
    EXPECT_EQ(0x08, chip.config());
}

TEST_F(Hisky, LongRunOnABusWithoutAChip)
{
    for (int zeros = 0; zeros < 2; zeros++)
        for (int format = 0; format < 2; format++) {
            bus_without_chip(zeros);
            Init(0, (s16)format);
            long packets = 0;
            for (int k = 0; k < 45000; k++) {
                ASSERT_EQ(100, step()) << k;
                packets += payload_writes();
            }
            // HK310 sends data every five calls and the default format every nine: 9000 and 5000
            // packets. Id 0 binds in both, which adds five.
            EXPECT_EQ(format ? 45000 / 5 + 5 : 45000 / 9 + 5, packets) << "with the five bind packets";
            EXPECT_EQ(0u, PROTOCOL_Binding());
        }
}
