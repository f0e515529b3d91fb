/* The V202 protocol against the fake nRF24L01: when it binds ("Re-bind",
 * PROTOCMD_BIND), the five bind packets with their cues, the id and hop list
 * from the recipe, data packets worked out by hand and read back by an
 * independent decoder, both formats and bit rates, the "Packet not sent yet"
 * retries, the power change, and long runs on a bus without a chip. */
#include "../music/tune_dir.h"
#include "nrf24_ids.h"
#include "nrf24_protocol_test.h"
#include <random>

// Runs the protocol's command handler against the fake chip and checks the bus traffic, the
// packets received and the delays returned. A test stores the model options, calls init, sets
// Channels and then steps the timer callback; what leaves the chip collects in chip.sent with its
// address, channel and power. The payloads go through decode, which shares no code with the
// protocol, and the expected ids, hops and stick bytes come from the ids_ helpers. Tests that
// count packets or bus writes clear those logs first, since init does not start them afresh.
static const NrfBytes BIND_ADDR = {0xC3, 0x5A, 0x96, 0xE1, 0x2D};

/* An independent reading of a V202 packet from its byte layout. */
struct V202Packet {
    int throttle, rudder, elevator, aileron; /* stick bytes as sent */
    NrfBytes id;
    // In a bind packet bytes 10 and 11 belong to the id, so led and start_stop mean something only
    // when bind is false.
    u8 led, start_stop, flags;
    bool bind, sum_ok, zeros_ok;
};

// Splits a payload into its fields without asserting. A payload that is not 16 bytes long gives an
// all-zero result, so sum_ok stays false and the caller's check fails.
static V202Packet decode(const NrfBytes &p)
{
    V202Packet d = {};
    if (p.size() != 16)
        return d;
    // The sum is kept in a u8, so it wraps modulo 256 just as the checksum in byte 15 does.
    u8 sum = 0;
    for (int i = 0; i < 15; i++)
        sum += p[i];
    d.sum_ok = sum == p[15];
    // Data flags use bits 0-6 only, at most 0x7F, so a data packet cannot be taken for a bind
    // packet here.
    d.bind = p[14] == 0xC0;
    d.throttle = p[0];
    d.rudder = p[1];
    d.elevator = p[2];
    d.aileron = p[3];
    // A bind packet has all five id bytes in 7-11, a data packet only the first three in 7-9.
    d.id.assign(p.begin() + 7, p.begin() + (d.bind ? 12 : 10));
    d.led = p[10];
    d.start_stop = p[11];
    d.flags = p[14];
    d.zeros_ok = p[4] == 0 && p[5] == 0 && p[6] == 0 && (d.bind || (p[12] == 0 && p[13] == 0));
    return d;
}

/* A stick: the 0-255 byte from 128 up, 127 - byte below it. */
static int expect_stick(s32 ch)
{
    // The byte restarts at 0 just below the centre and grows outwards: 5000 gives 191 and stays,
    // -5000 gives 64 and becomes 63, full negative throw gives 0 and becomes 127.
    int v = ids_byte255(ch);
    return v >= 128 ? v : 127 - v;
}

class V202 : public NrfProtocolTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_V202, V202_Cmds, 12); }
    void init(u32 fixed_id = 0, int format = 0, int rebind = 0, int k250 = 0)
    {
        // The options must be in the model before Init, because the set-up reads them: Re-bind
        // decides whether a bind starts, 250kbps changes the rate written to register 6.
        Model.proto_opts[1] = (s16)rebind;
        Model.proto_opts[2] = (s16)k250;
        Init(fixed_id, (s16)format);
    }
    NrfBytes data_packet() { return packet_after(4000); }
};

TEST_F(V202, SetUpAndFirstCall)
{
    init();
    const NrfBytes id = ids_bytes(0, 5);
    const std::vector<NrfXact> want = {
        NW(0x01, {0x00}), NW(0x02, {0x01}), NW(0x04, {0x00}), /* no acknowledge */
        NW(0x06, {0x07}), NW(0x06, {0x05}),                   /* 1 Mbit/s, 30 mW */
        NW(0x07, {0x70}), NC(0xE1),         NC(0xE2),         /* flags, FIFOs */
        NW(0x11, {16}),                                       /* 16-byte packets */
        NW(0x03, {0x03}), NW(0x10, id),     NW(0x0A, id),     /* own address: no bind */
        NW(0x07, {0x70}), NW(0x00, {0x0E}),                   /* transmit */
    };
    EXPECT_EQ(want, nrf_xacts());
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "\"Re-bind\" No: no bind at the start";
    EXPECT_EQ(51000u, msec_cbtime[2]) << "first call after 50000 us";
    EXPECT_TRUE(chip.sent.empty());
    /* 250 kbit/s */
    test_bus.clear();
    init(0, 0, 0, 1);
    // Index 3 is the first write to register 6, counted from the clear above. 0x27 is the earlier
    // 0x07 with bit 5, the 250 kbit/s bit, added.
    EXPECT_EQ(NW(0x06, {0x27}), nrf_xacts()[3]);
}

TEST_F(V202, WhenItBinds)
{
    struct {
        int rebind;
        enum ProtoCmds cmd;
        bool binds;
    } cases[] = {
        {0, PROTOCMD_INIT, false},
        {1, PROTOCMD_INIT, true},
        {0, PROTOCMD_BIND, true},
        {1, PROTOCMD_BIND, true},
    };
    for (auto &c : cases) {
        chip.sent.clear();
        Model.proto_opts[1] = (s16)c.rebind;
        proto_state = PROTO_INIT | PROTO_READY;
        V202_Cmds(c.cmd);
        // 20 is the bind time in ms: five packets 4000 us apart.
        EXPECT_EQ(c.binds ? 20u : 0u, PROTOCOL_Binding()) << "re-bind " << c.rebind << " cmd " << c.cmd;
        step();
        ASSERT_EQ(1u, chip.sent.size());
        EXPECT_EQ(c.binds ? BIND_ADDR : ids_bytes(0, 5), chip.sent[0].address);
        // The answer follows the option alone: with Re-bind off it is 0 even after PROTOCMD_BIND
        // has started a bind.
        EXPECT_EQ((uintptr_t)c.rebind, V202_Cmds(PROTOCMD_CHECK_AUTOBIND)) << "binds at every start with Re-bind";
        // Ends the bind by hand, so that its remaining time cannot be mistaken for the next case's
        // result.
        PROTOCOL_SetBindState(0);
    }
}

TEST_F(V202, FiveBindPacketsWithCuesThenHopListTwoPerChannel)
{
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    const u32 fixed = 123456;
    init(fixed, 0, 1);
    const NrfBytes id = ids_bytes(fixed, 5);
    const NrfBytes hops = ids_hops(id, 16, 0, 79);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(4000, step());
    ASSERT_EQ(5u, chip.sent.size());
    for (auto &s : chip.sent) {
        EXPECT_EQ(BIND_ADDR, s.address);
        EXPECT_EQ(32, s.channel);
        V202Packet d = decode(s.payload);
        EXPECT_TRUE(d.bind && d.sum_ok && d.zeros_ok);
        EXPECT_EQ(id, d.id) << "the bind packet carries the five id bytes";
        EXPECT_EQ(0, d.throttle);
    }
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "ended with the fifth";
    EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM1, MUSIC_DONE_BINDING}), TuneDir::Events());
    // 34 packets are two more than a full round of 16 channels with two packets each, so packets
    // 32 and 33 show the list wrapping to its first channel.
    for (int i = 0; i < 34; i++)
        data_packet();
    for (int i = 0; i < 34; i++) {
        const NrfPacket &s = chip.sent[5 + i];
        EXPECT_EQ(id, s.address);
        EXPECT_EQ(hops[(i / 2) % 16], s.channel) << "packet " << i;
        EXPECT_FALSE(decode(s.payload).bind);
    }
    EXPECT_NE(std::string::npos, TEST_Console().find("chan 0x20, bind 1, data 00 00 00 00 00 00 00"));
}

TEST_F(V202, DataPacketsWorkedOutByHand)
{
    init();
    const NrfBytes id = ids_bytes(0, 5);
    struct {
        s32 ch[11];
        int format;
        NrfBytes want; /* bytes 0-6 and 10-14 */
    } cases[] = {
        /* centre: throttle 128, the sticks 0x80 (the positive side's zero) */
        {{0}, 0, {128, 0x80, 0x80, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}},
        /* aileron +5000 -> 191; elevator -5000 -> 64 -> 63; throttle full;
         * rudder -40 -> 127 -> 0; channels 5, 7, 11 on: LED blink */
        {{5000, -5000, 10000, -40, 1, 0, 2, -5, 0, 0, 9}, 0, {255, 0, 63, 191, 0, 0, 0, 0x40, 0, 0, 0, 0x45}},
        /* JXD-506: channel 5 is start/stop in byte 11; beyond full throw held */
        {{-20000, 20000, -10000, 10000, 1, 1, 1, 1, 1, 1, 1}, 1, {0, 255, 255, 127, 0, 0, 0, 0, 0x40, 0, 0, 0x7F}},
    };
    for (auto &c : cases) {
        chip.sent.clear();
        init(0, c.format);
        // Channels are set after init and still reach the first packet, since it is built in the
        // callback.
        for (int i = 0; i < 11; i++)
            Channels[i] = c.ch[i];
        NrfBytes p = data_packet();
        ASSERT_EQ(16u, p.size());
        NrfBytes got(p.begin(), p.begin() + 7);
        got.insert(got.end(), p.begin() + 10, p.begin() + 15);
        EXPECT_EQ(c.want, got) << "case ch1=" << c.ch[0];
        EXPECT_EQ(NrfBytes(id.begin(), id.begin() + 3), NrfBytes(p.begin() + 7, p.begin() + 10));
        EXPECT_TRUE(decode(p).sum_ok);
    }
}

TEST_F(V202, RoundTripProperty)
{
    // The fixed seed makes each run draw the same values, so a failure can be repeated.
    std::mt19937 rng(202);
    for (int format = 0; format < 2; format++) {
        init(rng(), format);
        for (int run = 0; run < 200; run++) {
            s32 ch[12];
            // Draws from -15000 to 15000, past the full throw of 10000, so the clamping at both
            // ends is exercised too.
            for (s32 &c : ch)
                c = (s32)(rng() % 30001) - 15000;
            for (int i = 0; i < 12; i++)
                Channels[i] = ch[i];
            V202Packet d = decode(data_packet());
            ASSERT_TRUE(d.sum_ok && d.zeros_ok && !d.bind) << run;
            EXPECT_EQ(ids_byte255(ch[2]), d.throttle);
            EXPECT_EQ(expect_stick(ch[3]), d.rudder);
            EXPECT_EQ(expect_stick(ch[1]), d.elevator);
            EXPECT_EQ(expect_stick(ch[0]), d.aileron);
            u8 flags = 0;
            // Channel k sets bit k - 5 when above zero: channels 5, 7 and 11 give 0x01 + 0x04 +
            // 0x40 = 0x45. Channel 5 sets its bit in both formats, besides the 0x40 checked below.
            for (int k = 5; k <= 11; k++)
                if (ch[k - 1] > 0)
                    flags |= (u8)(1 << (k - 5));
            EXPECT_EQ(flags, d.flags);
            EXPECT_EQ(format == 0 && ch[4] > 0 ? 0x40 : 0, d.led);
            EXPECT_EQ(format == 1 && ch[4] > 0 ? 0x40 : 0, d.start_stop);
            /* the sign bit tells the side of the centre */
            if (ch[0] >= 0) {
                EXPECT_TRUE(d.aileron & 0x80);
            } else if (ch[0] < -40) {
                // Values from -40 to -1 are left out, because rounding may keep one just below
                // zero on the 128 side.
                EXPECT_FALSE(d.aileron & 0x80);
            }
        }
    }
}

TEST_F(V202, UnsentPacketIsRetriedEvery100us)
{
    init();
    data_packet();
    chip.hold_tx = true;
    EXPECT_EQ(4000, step()); /* written, but it does not leave */
    EXPECT_EQ(1u, chip.tx_fifo.size());
    TEST_ClearConsole();
    size_t n = chip.sent.size();
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(100, step());
    // The message is 20 characters long with its newline, so three retries print it three times
    // and nothing else.
    EXPECT_EQ(3u * 20, TEST_Console().size());
    EXPECT_EQ(0u, TEST_Console().find("Packet not sent yet\n"));
    chip.hold_tx = false;
    // Reading the status lets the fake chip release the held packet, which only then shows up in
    // chip.sent.
    NRF24L01_GetStatus(); /* it leaves */
    EXPECT_EQ(n + 1, chip.sent.size());
    EXPECT_EQ(4000, step()) << "the next packet goes out at once";
    EXPECT_EQ(n + 2, chip.sent.size());
    /* a chip that never reports: 15 retries, then the next packet */
    chip.hold_tx = true;
    EXPECT_EQ(4000, step());
    int retries = 0;
    // The call that gives up returns 4000 and ends the loop uncounted; the limit of 100 stops a
    // protocol that would retry forever.
    while (step() == 100 && retries < 100)
        retries++;
    EXPECT_EQ(15, retries);
}

TEST_F(V202, PowerChangeOnTheNextPacketAndIds)
{
    init();
    data_packet();
    Model.tx_power = TXPOWER_150mW;
    data_packet();
    // The first packet after the change still leaves at the old level 2; the second has level 3.
    EXPECT_EQ(2, chip.sent.back().power);
    data_packet();
    EXPECT_EQ(3, chip.sent.back().power);
    for (u32 fixed : {0u, 1u, 0x12345678u}) {
        chip.sent.clear();
        init(fixed);
        data_packet();
        EXPECT_EQ(ids_bytes(fixed, 5), chip.sent[0].address);
        EXPECT_EQ(ids_hops(ids_bytes(fixed, 5), 16, 0, 79)[0], chip.sent[0].channel);
        EXPECT_EQ(fixed, (u32)V202_Cmds(PROTOCMD_CURRENT_ID));
    }
}

TEST_F(V202, CommandAnswers)
{
    EXPECT_EQ(12u, V202_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(6u, V202_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ(PROTO_TELEM_UNSUPPORTED, (int)(intptr_t)V202_Cmds(PROTOCMD_TELEMETRYSTATE));
    // Asking for the options also repairs them: 2 and -1 are outside the two choices and become 0,
    // while the valid 1 is kept.
    Model.proto_opts[0] = 2;
    Model.proto_opts[1] = 1;
    Model.proto_opts[2] = -1;
    const char *const *o = (const char *const *)V202_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_TRUE(o);
    // One NULL closes each option's choices and a second one in a row closes the list.
    // EXPECT_STREQ accepts two NULLs as equal, so the ends are compared as well.
    const char *const want[] = {"Format", "V202",    "JXD-506", NULL,  "Re-bind", "No", "Yes",
                                NULL,     "250kbps", "No",      "Yes", NULL,      NULL};
    for (size_t i = 0; i < NUM_ELEMS(want); i++)
        EXPECT_STREQ(want[i], o[i]) << i;
    EXPECT_EQ(0, Model.proto_opts[0]);
    EXPECT_EQ(1, Model.proto_opts[1]);
    EXPECT_EQ(0, Model.proto_opts[2]);
    // Starts the protocol so that DEINIT has a running timer to stop.
    init();
    EXPECT_EQ(1u, V202_Cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2));
    // Only the CRC bit is left in the configuration register; with the power-up bit clear the chip
    // is powered down.
    EXPECT_EQ(0x08, chip.config());
    EXPECT_EQ(1u, V202_Cmds(PROTOCMD_RESET));
}

TEST_F(V202, LongRunOnABusWithoutAChip)
{
    for (int zeros = 0; zeros < 2; zeros++) {
        bus_without_chip(zeros);
        // Starts with a bind, so the run also shows that binding ends when no chip answers.
        init(0, 0, 1);
        long packets = 0, retries = 0;
        for (int k = 0; k < 20000; k++) {
            u16 d = step();
            ASSERT_TRUE(d == 4000 || d == 100) << k;
            retries += d == 100;
            // With reads of zero a packet takes 16 calls, one write and 15 retries, so 20000 calls
            // give 1250 packets.
            packets += payload_writes();
        }
        EXPECT_EQ(0u, PROTOCOL_Binding());
        if (zeros) /* nothing ever reports sent: 15 retries before each packet */
            EXPECT_EQ(20000 / 16, packets);
        else
            EXPECT_EQ(20000, packets) << "every read 0xFF: sent at once";
    }
}
