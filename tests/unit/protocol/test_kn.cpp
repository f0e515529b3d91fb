/* The KN protocol against the fake nRF24L01: both formats' timing and
 * repeats per hop channel, the bind ("Re-bind", PROTOCMD_BIND) with its five
 * packets and the done tune, the trims with and without "DynTrim", packets
 * worked out by hand and read back by an independent decoder, and long runs
 * without a chip. */
#include "../music/tune_dir.h"
#include "nrf24_ids.h"
#include "nrf24_protocol_test.h"
#include <algorithm>
#include <random>

// Kn::init puts the options in the model and starts the protocol; the tests then step its callback
// and compare the payload, channel, address and delay of what goes out with values computed here.
// decode takes a control payload apart into a KnPacket, while stick_expect and trim_expect work
// out the same numbers from Channels. Order matters: the options must be set before a start, and
// Channels before the packet that opens a hop, because repeats on that hop keep the earlier
// values.
static const NrfBytes BIND_ADDR = {0xA5, 0x5A, 0xC3, 0x3C, 0x96};

// Sticks run from 1 to 1023 with 512 at centre, trims from 1 to 199 with 100 at centre. Bits 0-3
// of flags are channels 5-8; counter numbers the repeats on one hop, from 0.
struct KnPacket {
    int stick[4]; /* throttle, aileron, elevator, rudder */
    u8 trims[4], flags, counter;
    bool sum_ok;
};

// Sticks are two bytes each, high byte first: 0x02, 0xFF gives 767. sum_ok joins three conditions:
// 16 bytes, a zero in byte 14, and byte 15 equal to the sum of bytes 0-14 modulo 256.
static KnPacket decode(const NrfBytes &p)
{
    KnPacket d = {};
    u8 sum = 0;
    for (int i = 0; i < 15; i++)
        sum += p[i];
    d.sum_ok = p.size() == 16 && sum == p[15] && p[14] == 0;
    for (int k = 0; k < 4; k++)
        d.stick[k] = p[2 * k] << 8 | p[2 * k + 1];
    for (int k = 0; k < 4; k++)
        d.trims[k] = p[8 + k];
    d.flags = p[12];
    d.counter = p[13];
    return d;
}

// Values past full throw are held at the limit, so 20000 counts as 10000.
static s32 lim(s32 ch) { return std::max(-10000, std::min(10000, ch)); }
// The division truncates toward zero: 5000 gives 512 + 255 = 767, and -10000 gives 1, not 0.
static int stick_expect(s32 ch) { return 512 + lim(ch) * 511 / 10000; }
// Dividing by 101 keeps the result within 1-199: 10000 / 101 is 99, giving 199, and -5050 gives
// 50.
static int trim_expect(s32 ch) { return lim(ch) / 101 + 100; }

class Kn : public NrfProtocolTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_KN, KN_Cmds, 11); }
    // The console is cleared before the start, so that a test reads only the text this start
    // printed.
    void init(u32 fixed, int rebind, int mbps1, int format, int dyntrim)
    {
        Model.proto_opts[1] = (s16)mbps1;
        Model.proto_opts[2] = (s16)format;
        Model.proto_opts[3] = (s16)dyntrim;
        TEST_ClearConsole();
        Init(fixed, (s16)rebind);
    }
};

TEST_F(Kn, FormatsRatesAndWhenItBinds)
{
    struct {
        int rebind, mbps1, format;
        const char *console;
        u8 rate;
    } cases[] = {
        {0, 0, 0, "KN protocol: WL Toys\n", NRF24L01_BR_2M},
        {1, 1, 1, "KN protocol: Feilun\n", NRF24L01_BR_1M},
    };
    for (auto &c : cases) {
        // A bind state left by an earlier start would spoil the expected 0 of a row without
        // Re-bind.
        PROTOCOL_SetBindState(0);
        init(0, c.rebind, c.mbps1, c.format, 0);
        EXPECT_EQ(c.console, TEST_Console());
        EXPECT_EQ(c.rebind ? 5u : 0u, PROTOCOL_Binding());
        EXPECT_EQ((uintptr_t)c.rebind, KN_Cmds(PROTOCMD_CHECK_AUTOBIND));
        EXPECT_EQ(CLOCK_getms() + 10000, msec_cbtime[2]) << "first call after 10000 us";
        chip.sent.clear();
        step();
        EXPECT_EQ(c.rate, chip.sent.back().bitrate);
        EXPECT_EQ(c.rebind ? BIND_ADDR : ids_bytes(0, 5), chip.sent.back().address);
    }
    // With Re-bind off the start leaves the bind state at 0, so the 5 below can come only from the
    // command.
    PROTOCOL_SetBindState(0);
    init(0, 0, 0, 0, 0);
    KN_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(5u, PROTOCOL_Binding());
}

TEST_F(Kn, FiveBindPacketsAMillisecondApartThenTheDoneTune)
{
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    init(31337, 1, 0, 1, 0);
    const NrfBytes addr = ids_bytes(31337, 5);
    const NrfBytes hops = ids_hops(addr, 4, 0, 79);
    // The payload is 5 address bytes, 4 hop channels, 6 fixed bytes and the sum: 16 bytes, as long
    // as a control packet. It gives the receiver the address and hops used after the bind.
    NrfBytes bind_pkt = addr;
    bind_pkt.insert(bind_pkt.end(), hops.begin(), hops.end());
    bind_pkt.insert(bind_pkt.end(), {1, 0, 0, 0, 0, 0});
    u8 sum = 0;
    for (u8 b : bind_pkt)
        sum += b;
    bind_pkt.push_back(sum);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(bind_pkt, packet_after(1000)) << i;
        EXPECT_EQ(83, chip.sent.back().channel);
        EXPECT_EQ(BIND_ADDR, chip.sent.back().address);
    }
    EXPECT_EQ(0u, PROTOCOL_Binding());
    EXPECT_EQ((std::vector<int>{MUSIC_DONE_BINDING}), TuneDir::Events()) << "no start cue";
    // The sixth packet already has the format's own period and the model's address.
    packet_after(1200);
    EXPECT_EQ(addr, chip.sent.back().address);
}

TEST_F(Kn, ControlsAtEachHopAndCountedRepeats)
{
    for (int format = 0; format < 2; format++) {
        chip.sent.clear();
        init(5, 0, 0, format, 0);
        const NrfBytes hops = ids_hops(ids_bytes(5, 5), 4, 0, 79);
        // Six hops' worth of packets pass over the four hop channels, so the list wraps: hops 4
        // and 5 use entries 0 and 1 again.
        int per = format ? 8 : 5;
        u16 period = format ? 1200 : 2000;
        for (int i = 0; i < per * 6; i++) {
            Channels[0] = i * 10; /* a new throttle for every packet */
            NrfBytes p = packet_after(period);
            KnPacket d = decode(p);
            EXPECT_TRUE(d.sum_ok);
            EXPECT_EQ(hops[(i / per) % 4], chip.sent.back().channel) << i;
            EXPECT_EQ(i % per, d.counter) << i;
            // i / per * per is the first packet of the hop. With 5 repeats, packet 7 must still
            // carry packet 5's throttle: 50 gives 514, where its own 70 would give 515.
            EXPECT_EQ(stick_expect((i / per * per) * 10), d.stick[0]) << "read at the hop only, packet " << i;
        }
    }
}

TEST_F(Kn, PacketsByHandWithAndWithoutDynTrim)
{
    // The 1 and -1 sit on either side of the switch threshold: only values above 0 set a flag, so
    // channels 6 (0) and 8 (-1) stay off.
    const s32 ch[11] = {10000, -10000, 5000, 0, 1, 0, 1, -1, 10000, -5050, 20000};
    for (int i = 0; i < 11; i++)
        Channels[i] = ch[i];
    init(5, 0, 0, 0, 0);
    /* 1023, 1, 767, 512; trims ch9 199, ch10 50, ch11 199 (held), 100;
     * channels 5 and 7 on */
    NrfBytes want = {0x03, 0xFF, 0x00, 0x01, 0x02, 0xFF, 0x02, 0x00, 199, 50, 199, 100, 0x05, 0x00, 0x00};
    u8 sum = 0;
    for (u8 b : want)
        sum += b;
    want.push_back(sum);
    EXPECT_EQ(want, packet_after(2000));
    // Channels are unchanged, so the different trims come from the option alone: aileron and
    // elevator replace channels 10 and 11. The last trim stays 100 here because the rudder is at
    // 0.
    init(5, 0, 0, 0, 1);
    KnPacket d = decode(packet_after(2000));
    EXPECT_EQ(199, d.trims[0]) << "channel 9 either way";
    EXPECT_EQ(1, d.trims[1]) << "aileron -10000 / 101 + 100";
    EXPECT_EQ(149, d.trims[2]) << "elevator";
    EXPECT_EQ(100, d.trims[3]) << "rudder";
}

TEST_F(Kn, RoundTripProperty)
{
    // The fixed seed makes a failing run repeatable; the values reach 15000 either way to exercise
    // the limits too.
    std::mt19937 rng(25);
    for (int dyn = 0; dyn < 2; dyn++) {
        init(rng(), 0, 0, 0, dyn);
        for (int run = 0; run < 150; run++) {
            s32 ch[11];
            for (s32 &c : ch)
                c = (s32)(rng() % 30001) - 15000;
            for (int i = 0; i < 11; i++)
                Channels[i] = ch[i];
            // New values show up only at a hop, every fifth packet in this format. After a first
            // run the count is 1, so four old-valued packets go by and the sixth carries the new
            // ones.
            while (chip.sent.size() % 5 != 0) /* to the next hop */
                packet_after(2000);
            KnPacket d = decode(packet_after(2000));
            ASSERT_TRUE(d.sum_ok) << run;
            for (int k = 0; k < 4; k++)
                EXPECT_EQ(stick_expect(ch[k]), d.stick[k]);
            EXPECT_EQ(trim_expect(ch[8]), d.trims[0]);
            EXPECT_EQ(trim_expect(dyn ? ch[1] : ch[9]), d.trims[1]);
            EXPECT_EQ(trim_expect(dyn ? ch[2] : ch[10]), d.trims[2]);
            // Without DynTrim the fourth trim has no channel and stays at its centre.
            EXPECT_EQ(dyn ? trim_expect(ch[3]) : 100, d.trims[3]);
            u8 flags = 0;
            for (int k = 0; k < 4; k++)
                flags |= ch[4 + k] > 0 ? (u8)(1 << k) : 0;
            EXPECT_EQ(flags, d.flags);
        }
    }
}

TEST_F(Kn, OptionsAndLongRunOnABusWithoutAChip)
{
    const char *const *o = (const char *const *)KN_Cmds(PROTOCMD_GETOPTIONS);
    // Each option is its name, its choices and a NULL, and one more NULL ends the table. The order
    // is that of the proto_opts indexes set in init.
    const char *const want[] = {"Re-bind", "No",     "Yes", NULL,      "1Mbps", "No", "Yes", NULL, "Format",
                                "WLToys",  "Feilun", NULL,  "DynTrim", "Off",   "On", NULL,  NULL};
    for (size_t i = 0; i < NUM_ELEMS(want); i++)
        EXPECT_STREQ(want[i], o[i]) << i;
    EXPECT_EQ(11u, KN_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(11u, KN_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    for (int zeros = 0; zeros < 2; zeros++) {
        bus_without_chip(zeros);
        init(0, 1, 0, zeros, 0);
        long packets = 0;
        for (int k = 0; k < 20000; k++) {
            // The 1000 belongs to the bind packets, the other delay to the format, which zeros
            // also selects.
            u16 d = step();
            ASSERT_TRUE(d == 1000 || d == (zeros ? 1200 : 2000)) << k;
            packets += payload_writes();
        }
        EXPECT_EQ(20000, packets);
        // The bind ends after its packets even with no chip to answer.
        EXPECT_EQ(0u, PROTOCOL_Binding());
    }
}
