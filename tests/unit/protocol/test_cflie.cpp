/* The CFlie protocol against the fake nRF24L01 and a scripted Crazyflie that
 * answers in acknowledge payloads: channel and rate from the fixed id, the
 * search without one, commander packets worked out by hand and read back,
 * the log-port walk to the battery values, lost packets from the retransmit
 * counts, the command answers, and long runs without a chip. */
#include "../music/tune_dir.h"
#include "nrf24_protocol_test.h"
#include <algorithm>
#include <cmath>
#include <random>

// Steps the CFlie protocol one callback at a time and checks the packets it sends, their channel
// and rate, and the telemetry it stores. In the tests with a Quad, fly() hands each new packet to
// it and queues its reply in chip.acks, so a request's answer arrives with the acknowledge of the
// packet after it. Other tests script chip.acks directly to play lost packets and retransmits.
// Sending and looking at the outcome are separate callbacks, which is why many checks step twice
// per packet.
static const NrfBytes CF_ADDR = {0xE7, 0xE7, 0xE7, 0xE7, 0xE7};

// One commander packet as read back. ok tells whether size and header matched; the numbers stay
// zero when the size is wrong.
struct Commander {
    float roll, pitch, yaw;
    int thrust;
    bool ok;
};

// Builds the 32 bits from low byte to high and copies them into the float, so neither alignment
// nor the host's byte order matters. The caller must make sure that four bytes follow `at`.
static float get_float(const NrfBytes &p, int at)
{
    u32 bits = (u32)p[at] | (u32)p[at + 1] << 8 | (u32)p[at + 2] << 16 | (u32)p[at + 3] << 24;
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

// One header byte, three floats and a 16-bit thrust make 15 bytes. Log requests and search packets
// come back with ok false, which lets tests tell them from commander packets.
static Commander decode(const NrfBytes &p)
{
    Commander c = {};
    c.ok = p.size() == 15 && p[0] == 0x30;
    if (p.size() != 15)
        return c;
    c.roll = get_float(p, 1);
    c.pitch = get_float(p, 5);
    c.yaw = get_float(p, 9);
    c.thrust = p[13] | p[14] << 8;
    return c;
}

/* A Crazyflie's log port: a table of contents, and the block it was asked
 * for, answered with the acknowledge of the packet after the request. */
struct Quad {
    struct Var {
        const char *group, *name;
        u8 type;
    };
    // An entry's index is the id the protocol uses for it. The two wanted values sit at 1 and 3
    // between others, so the walk must skip entries and can stop before the last.
    std::vector<Var> toc = {
        {"pm", "state", 1}, {"pm", "vbatMV", 2}, {"stabilizer", "roll", 7}, {"pm", "extVbatMV", 2}, {"pm", "vbat", 7},
    };
    // When false, requests are still recorded but get no reply.
    bool answer = true;
    std::vector<NrfBytes> requests; /* log-port packets heard */
    NrfBytes block;                 /* the created block's (type, id) pairs */
    bool started = false;

    /* The answer to a packet, or nothing. */
    NrfBytes reply(const NrfBytes &p)
    {
        // The port is the high nibble and the channel the low two bits. Commander packets (0x30)
        // and search packets (0xFF) are on other ports and pass unanswered.
        if (p.empty() || (p[0] >> 4) != 5)
            return {};
        requests.push_back(p);
        if (!answer)
            return {};
        u8 chan = p[0] & 3;
        if (chan == 0 && p.size() >= 2 && p[1] == 1)
            return {0x50, 1, (u8)toc.size(), 0x12, 0x34, 0x56, 0x78, 30, 16};
        // An id past the end of the table falls through to the empty reply.
        if (chan == 0 && p.size() >= 3 && p[1] == 0 && p[2] < toc.size()) {
            NrfBytes r = {0x50, 0, p[2], toc[p[2]].type};
            // The + 1 copies each string's terminating zero, which separates the group from the
            // name.
            for (const char *s : {toc[p[2]].group, toc[p[2]].name})
                r.insert(r.end(), s, s + strlen(s) + 1);
            return r;
        }
        if (chan == 1 && p.size() >= 2 && p[1] == 5)
            return {0x51, 5, 0, 0};
        if (chan == 1 && p.size() >= 3 && p[1] == 0) {
            // The pairs begin after header, command and block id: {0x51, 0, 1, 0x22, 1, 0x22, 3}
            // leaves {0x22, 1, 0x22, 3}.
            block.assign(p.begin() + 3, p.end());
            return {0x51, 0, p[2], 0};
        }
        if (chan == 1 && p.size() >= 4 && p[1] == 3) {
            started = true;
            return {0x51, 3, p[2], 0};
        }
        return {};
    }
};

class CFlie : public NrfProtocolTest
{
  protected:
    Quad quad;
    void SetUp() override { Prepare(PROTOCOL_CFlie, CFlie_Cmds, 5); }
    /* One callback; what the quad makes of a packet that went out is queued
     * as the acknowledge of the next one. */
    u16 fly()
    {
        // The count taken before the step limits the replies to packets sent by this one callback,
        // so no packet is answered twice.
        size_t n = chip.sent.size();
        u16 d = step();
        for (size_t i = n; i < chip.sent.size(); i++) {
            NrfBytes r = quad.reply(chip.sent[i].payload);
            if (!r.empty())
                chip.acks.push_back({true, r});
        }
        return d;
    }
    /* Callbacks until `n` more packets went out. */
    void packets(size_t n)
    {
        size_t want = chip.sent.size() + n;
        // The bound ends the loop if the protocol stops sending; the caller's own checks then fail
        // instead of the test hanging.
        for (int i = 0; i < 100000 && chip.sent.size() < want; i++)
            fly();
    }
    static NrfBytes data_record(u16 vbat, u16 ext)
    {
        // Header 0x52 is port 5, channel 2, followed by block 1 and three bytes the tests do not
        // check. The values go low byte first: 4012 is sent as 0xAC, 0x0F.
        return {0x52, 1, 0x10, 0x20, 0x30, (u8)vbat, (u8)(vbat >> 8), (u8)ext, (u8)(ext >> 8)};
    }
};

TEST_F(CFlie, ChannelAndRateFromTheFixedId)
{
    // In these cases the hundreds digit selects the rate and the remainder the channel: 180 gives
    // channel 80 at 1 Mbit/s.
    struct {
        u32 fixed;
        u8 channel, rate;
    } cases[] = {{15, 15, NRF24L01_BR_250K}, {180, 80, NRF24L01_BR_1M}, {299, 99, NRF24L01_BR_2M}};
    for (auto &c : cases) {
        chip.sent.clear();
        Init(c.fixed, 0);
        EXPECT_EQ(0u, PROTOCOL_Binding()) << "no search with a fixed id";
        // The first call sends, the second finds the acknowledge, the third sends again: three
        // calls, two packets.
        EXPECT_EQ(500, step());
        EXPECT_EQ(10000, step()) << "acknowledged: the next one after 10000 us";
        EXPECT_EQ(500, step());
        ASSERT_EQ(2u, chip.sent.size());
        for (auto &s : chip.sent) {
            EXPECT_EQ(c.channel, s.channel) << c.fixed;
            EXPECT_EQ(c.rate, s.bitrate) << c.fixed;
            EXPECT_EQ(CF_ADDR, s.address);
            EXPECT_TRUE(decode(s.payload).ok);
        }
    }
    /* acknowledges with payloads: auto-acknowledge, dynamic payloads */
    EXPECT_EQ(0x01, chip.regs[NRF24L01_01_EN_AA][0]);
    EXPECT_EQ(0x06, chip.regs[NRF24L01_1D_FEATURE][0]);
    EXPECT_EQ(0x01, chip.regs[NRF24L01_1C_DYNPD][0]);
    // The low nibble allows three retransmits and the high nibble spaces them 500 us apart. The
    // loss counts tested further down rest on that three.
    EXPECT_EQ(0x13, chip.regs[NRF24L01_04_SETUP_RETR][0]);
}

TEST_F(CFlie, SearchesChannelsAndRatesWithoutAFixedId)
{
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    /* nothing answers until channel 3 at 1 Mbit/s */
    chip.acks.assign(126 + 3, {false, {}});
    // The 129 failures before it use up channels 0 to 125 at the first rate and 0 to 2 at the
    // second, so this acknowledge falls on the 130th packet, on channel 3.
    chip.acks.push_back({true, {}});
    Init(0, 0);
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    u16 d = 0;
    // Each candidate takes two calls, one to send and one to look, which bounds the loop at 2 *
    // 130.
    for (int i = 0; i < 2 * 130 && PROTOCOL_Binding(); i++) {
        d = step();
        if (PROTOCOL_Binding()) {
            EXPECT_EQ(500, d) << "a look, or the next channel at once";
        }
    }
    EXPECT_EQ(10000, d) << "found: the first command packet 10000 us later";
    EXPECT_EQ(0u, PROTOCOL_Binding());
    ASSERT_EQ(126u + 4, chip.sent.size());
    for (size_t i = 0; i < chip.sent.size(); i++) {
        EXPECT_EQ((NrfBytes{0xFF}), chip.sent[i].payload);
        EXPECT_EQ(i % 126, chip.sent[i].channel) << i;
        EXPECT_EQ(i < 126 ? NRF24L01_BR_250K : NRF24L01_BR_1M, chip.sent[i].bitrate) << i;
    }
    EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM1, MUSIC_DONE_BINDING}), TuneDir::Events());
    step();
    EXPECT_TRUE(decode(chip.sent.back().payload).ok) << "commander packets where it answered";
    EXPECT_EQ(3, chip.sent.back().channel);
    EXPECT_EQ(NRF24L01_BR_1M, chip.sent.back().bitrate);
    /* a fixed id naming no rate searches too */
    TEST_ClearConsole();
    Init(345, 0);
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    EXPECT_NE(std::string::npos, TEST_Console().find("CFlie: fixed id 345 names no bit rate: searching\n"));
}

TEST_F(CFlie, CommanderPacketsByHandAndRoundTrip)
{
    Init(10, 0);
    Channels[0] = 10000;
    Channels[1] = -5000;
    Channels[2] = 0;
    Channels[3] = 2500;
    step();
    // Roll and pitch are the negated channel over 200, yaw the negated channel over 25: 10000
    // gives -50, 2500 gives -100.
    Commander c = decode(chip.sent.back().payload);
    EXPECT_EQ(-50.0f, c.roll);
    EXPECT_EQ(25.0f, c.pitch);
    EXPECT_EQ(-100.0f, c.yaw);
    EXPECT_EQ(35535, c.thrust) << "3 * 0 - 30001 as u16";
    /* thrust: full 65535 (-1), bottom 5535 and up to 5999 sent as 0; beyond
     * full throw held */
    struct {
        s32 ch;
        int thrust;
    } thrusts[] = {{10000, 65535}, {-10000, 0}, {-9845, 6000}, {-9846, 0}, {15000, 65535}, {-20000, 0}};
    // The sum wraps as u16: -9845 gives -59536, which is 6000 and is sent, while -9846 gives 5997,
    // below the limit, and becomes 0.
    for (auto &t : thrusts) {
        Channels[2] = t.ch;
        // The first step only looks at the outcome of the previous packet; the second builds one
        // from the new channels.
        step();
        step();
        EXPECT_EQ(t.thrust, decode(chip.sent.back().payload).thrust) << t.ch;
    }
    /* X mode with channel 5 below 0 */
    Channels[0] = 2000; /* roll -10 */
    Channels[1] = 4000; /* pitch -20 */
    Channels[4] = -1;
    step();
    step();
    c = decode(chip.sent.back().payload);
    // Roll -10 and pitch -20 turn into their sum, -30, and their difference, -10, each times
    // 181/256, close to the cosine of 45 degrees.
    EXPECT_FLOAT_EQ(-30.0f * 181 / 256, c.roll);
    EXPECT_FLOAT_EQ(-10.0f * 181 / 256, c.pitch);
    std::mt19937 rng(22);
    for (int run = 0; run < 300; run++) {
        s32 ch[5];
        // The fixed seed keeps failures repeatable. Values reach half again beyond full throw,
        // where thrust is held but roll, pitch and yaw go on growing.
        for (s32 &x : ch)
            x = (s32)(rng() % 30001) - 15000;
        for (int i = 0; i < 5; i++)
            Channels[i] = ch[i];
        step();
        step();
        c = decode(chip.sent.back().payload);
        ASSERT_TRUE(c.ok);
        float roll = -(float)ch[0] / 200, pitch = -(float)ch[1] / 200;
        if (ch[4] < 0) {
            // Both results need the old roll, so it is saved before being overwritten.
            float r = roll;
            roll = (pitch + r) * 181 / 256;
            pitch = (pitch - r) * 181 / 256;
        }
        EXPECT_FLOAT_EQ(roll, c.roll);
        EXPECT_FLOAT_EQ(pitch, c.pitch);
        EXPECT_FLOAT_EQ(-(float)ch[3] / 25, c.yaw);
        int t = (u16)(3 * std::max(-10000, std::min(10000, ch[2])) - 30001);
        EXPECT_EQ(t <= 5999 ? 0 : t, c.thrust);
    }
}

TEST_F(CFlie, LogWalkFindsTheBatteryValues)
{
    // The fixed id avoids the search, and the second argument turns telemetry on.
    Init(42, 1);
    EXPECT_EQ((uintptr_t)PROTO_TELEM_ON, CFlie_Cmds(PROTOCMD_TELEMETRYSTATE));
    for (int i = 0; i < 200 && !quad.started; i++)
        fly();
    ASSERT_TRUE(quad.started);
    /* the requests in order: info, items until both are found, reset, create, start */
    std::vector<NrfBytes> want = {{0x50, 1},
                                  {0x50, 0, 0},
                                  {0x50, 0, 1},
                                  {0x50, 0, 2},
                                  {0x50, 0, 3},
                                  {0x51, 5},
                                  {0x51, 0, 1, 0x22, 1, 0x22, 3},
                                  {0x51, 3, 1, 10}};
    EXPECT_EQ(want, quad.requests);
    /* commander packets went on between them */
    size_t commands = 0;
    for (auto &s : chip.sent)
        commands += decode(s.payload).ok;
    EXPECT_GE(commands, quad.requests.size());
    /* the block's records */
    chip.acks.push_back({true, data_record(4012, 7425)});
    // Six calls are three packets, enough for the queued record to be acknowledged and then read.
    // The division drops the remainder: 4012 becomes 401.
    for (int i = 0; i < 6; i++)
        fly();
    EXPECT_EQ(401, Telemetry.value[TELEM_DSM_FLOG_VOLT2]) << "vbatMV / 10";
    EXPECT_EQ(742, Telemetry.value[TELEM_DSM_FLOG_VOLT1]) << "extVbatMV / 10";
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_VOLT2));
    /* a short record, another block: nothing */
    chip.acks.push_back({true, {0x52, 1, 0, 0, 0, 0x10}});
    chip.acks.push_back({true, {0x52, 2, 0, 0, 0, 0x10, 0x10, 0x10, 0x10}});
    for (int i = 0; i < 6; i++)
        fly();
    EXPECT_EQ(401, Telemetry.value[TELEM_DSM_FLOG_VOLT2]);
}

TEST_F(CFlie, WalkWithOnlyOneValueAndWithNone)
{
    // The type is repeated in both nibbles of the block's pair, so 5 gives 0x55 where 2 gave 0x22.
    quad.toc = {{"pm", "extVbatMV", 5}, {"imu", "gyro", 7}};
    Init(42, 1);
    for (int i = 0; i < 200 && !quad.started; i++)
        fly();
    ASSERT_TRUE(quad.started);
    EXPECT_EQ((NrfBytes{0x55, 0}), quad.block) << "the one found, as int16";
    chip.acks.push_back({true, {0x52, 1, 0, 0, 0, 0xF6, 0xFF}}); /* -10 */
    for (int i = 0; i < 6; i++)
        fly();
    // 0xFFF6 must be read as signed: -10 / 10 is -1.
    EXPECT_EQ(-1, Telemetry.value[TELEM_DSM_FLOG_VOLT1]);

    Quad none;
    none.toc = {{"imu", "gyro", 7}};
    // Replacing the whole object also clears the recorded requests and the started flag from the
    // first half.
    quad = none;
    TEST_ClearConsole();
    Init(42, 1);
    for (int i = 0; i < 100; i++)
        fly();
    EXPECT_FALSE(quad.started);
    EXPECT_EQ(2u, quad.requests.size()) << "info and the one item, then no more requests";
    EXPECT_NE(std::string::npos, TEST_Console().find("CFlie: no battery values in the log\n"));
}

TEST_F(CFlie, UnansweredRequestIsSentAgain)
{
    quad.answer = false;
    Init(42, 1);
    // Every other packet is a log slot and each packet takes two calls. Slots 0 to 22 just reach
    // the second repeat; one slot fewer would show only two requests.
    for (int i = 0; i < 2 * 2 * 23; i++) /* 46 packets: 23 log slots */
        fly();
    EXPECT_EQ(3u, quad.requests.size()) << "at log slots 0, 11 and 22";
    for (auto &r : quad.requests)
        EXPECT_EQ((NrfBytes{0x50, 1}), r);
}

TEST_F(CFlie, TelemetryOffSendsOnlyCommandsAndLostPacketsAddUp)
{
    Init(42, 0);
    EXPECT_EQ((uintptr_t)PROTO_TELEM_OFF, CFlie_Cmds(PROTOCMD_TELEMETRYSTATE));
    packets(20);
    EXPECT_TRUE(quad.requests.empty());
    for (auto &s : chip.sent)
        EXPECT_TRUE(decode(s.payload).ok);

    Init(42, 1);
    // A silent quad queues no acknowledges of its own behind the scripted ones.
    quad.answer = false;
    // The third field is the number of retransmits. The lost packet gives none, yet counts 3
    // because the chip used up its whole allowance.
    chip.acks = {{true, {}, 2}, {false, {}}, {true, {}, 1}};
    packets(3);
    // packets() returns as soon as the third packet is sent; its outcome is read only by this
    // further call.
    EXPECT_EQ(10000, fly()) << "the third's outcome";
    EXPECT_EQ(2 + 3 + 1, Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS]) << "retransmits counted, the lost one's too";
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_FRAMELOSS));
    /* a lost packet: the next goes after 10000 us all the same */
    chip.acks = {{false, {}}};
    EXPECT_EQ(500, fly());
    EXPECT_EQ(10000, fly());
    EXPECT_EQ(6 + 3, Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS]);
}

TEST_F(CFlie, CommandAnswersAndEcho)
{
    TEST_ClearConsole();
    EXPECT_EQ(5u, CFlie_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(5u, CFlie_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ((uintptr_t)TELEM_DSM, CFlie_Cmds(PROTOCMD_TELEMETRYTYPE));
    EXPECT_EQ(1u, CFlie_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(0u, CFlie_Cmds(PROTOCMD_RESET)) << "not handled";
    // Each command leaves one line with its number, so the console shows the five calls above in
    // order.
    EXPECT_EQ("CFlie_Cmds 4\nCFlie_Cmds 5\nCFlie_Cmds 10\nCFlie_Cmds 3\nCFlie_Cmds 11\n", TEST_Console());
    Init(42, 0);
    step();
    // Cleared after the running link's traffic, so that only what DEINIT writes is compared.
    test_bus.clear();
    EXPECT_EQ(0u, CFlie_Cmds(PROTOCMD_DEINIT));
    EXPECT_EQ((std::vector<NrfXact>{NW(0x00, {0x00})}), nrf_xacts()) << "CONFIG cleared, nothing else";
    EXPECT_FALSE(timer_enable & (1 << 2));
    const char *const *o = (const char *const *)CFlie_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_STREQ("Telemetry", o[0]);
    EXPECT_STREQ("Off", o[1]);
    EXPECT_STREQ("On", o[2]);
    EXPECT_EQ(nullptr, o[3]);
}

TEST_F(CFlie, LongRunOnABusWithoutAChip)
{
    for (int zeros = 0; zeros < 2; zeros++)
        for (int telem = 0; telem < 2; telem++) {
            bus_without_chip(zeros);
            TEST_SetEmulatedTelemetry(telem);
            Init(telem ? 0 : 42, (s16)telem);
            // On zeros, a packet is given up after 20 looks. The search sends the next one within
            // the last of those calls, a period of 20 and 1000 packets. The link needs a further
            // call, a period of 21: 20000 / 21 is 952, and the packet of the very first call makes
            // 953.
            long packets = 0;
            for (int k = 0; k < 20000; k++) {
                u16 d = step();
                ASSERT_TRUE(d == 500 || d == 10000) << k;
                packets += payload_writes();
            }
            /* 0xFF: acknowledged at once, a packet every two calls; zeros:
             * never decided, so lost after 20 looks (the search then tries
             * the next channel at once, the link waits its 10000 us) */
            EXPECT_EQ(!zeros ? 10000 : telem ? 20000 / 20 : 20000 / 21 + 1, packets) << zeros << telem;
            if (!zeros && telem) {
                EXPECT_GE(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 370) << "made up on the desktop";
                EXPECT_LE(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 420);
            }
            // Switched off again before the next combination or a later test runs.
            TEST_SetEmulatedTelemetry(0);
        }
}
