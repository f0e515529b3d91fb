/* The iNAV protocol against the fake nRF24L01: the address in the options,
 * the bind that ends early on an acknowledge, data packets worked out by hand
 * and a round trip, hopping, LTM telemetry from scripted acknowledge payloads
 * (whole, split, damaged), the link quality, and the made-up telemetry of the
 * desktop. */
#include "nrf24_toys.h"
#include "protocol/spi/nrf24_family.h"

// Bind packets go to this fixed address; data packets go to the address of the model.
static const NrfBytes BIND_ADDR = {0x4C, 0x54, 0x4D, 0x52, 0x58};
// The two option words 0x44D5 and 0xAD92, each low byte first, followed by a constant 0xD2.
static const NrfBytes ADDR0 = {0xD5, 0x44, 0x92, 0xAD, 0xD2}; /* from a model without a fixed id */

/* An LTM frame: "$T", the function, the payload and the XOR of the payload. */
static NrfBytes ltm(char function, const NrfBytes &payload)
{
    // The header and the function stay outside the XOR, so a changed function letter would not be
    // noticed by the check byte.
    NrfBytes f = {'$', 'T', (u8)function};
    u8 x = 0;
    for (u8 b : payload) {
        f.push_back(b);
        x ^= b;
    }
    f.push_back(x);
    return f;
}

// Writes the n low bytes of v, lowest first. Negative numbers come out in two's complement: -5 in
// two bytes is 0xFB 0xFF.
static NrfBytes le(s64 v, int n)
{
    NrfBytes b;
    for (int i = 0; i < n; i++)
        b.push_back((u8)(v >> (8 * i)));
    return b;
}

static NrfBytes cat(std::initializer_list<NrfBytes> parts)
{
    NrfBytes v;
    for (auto &p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

// The marks are packed 32 to a word: id 37 would be bit 5 of word 1.
static bool marked(int id) { return (Telemetry.updated[id / 32] >> (id % 32)) & 1; }

/* A GPS frame: 47.123456 N, 8.5 W (millionths of a degree), 12 m/s, 150.50 m, 9 satellites. */
static const NrfBytes GPS = ltm('G', cat({le(47123456, 4), le(-8500000, 4), {12}, le(15050, 4), {9 << 2 | 3}}));
/* Attitude: pitch -5, roll 12, heading -90 degrees. */
static const NrfBytes ATTITUDE = ltm('A', cat({le(-5, 2), le(12, 2), le(-90, 2)}));
/* Status: 12.345 V, 678, then 21. */
static const NrfBytes STATUS = ltm('S', cat({le(12345, 2), le(678, 2), {21, 0x40, 0x01}}));

class Inav : public NrfToyTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_INAV, INAV_Cmds, 12); }
    // Option 0 means telemetry on and 1 off, hence the inversion. Two zero addresses stand for a
    // model without one and make the start derive it.
    void init(bool telemetry = true, s16 addr1 = 0, s16 addr2 = 0)
    {
        Model.proto_opts[1] = addr1;
        Model.proto_opts[2] = addr2;
        Init(0, telemetry ? 0 : 1);
    }
    // Runs until one more packet is sent and returns its 16 bytes as the receiver would hear them.
    NrfBytes data()
    {
        until_sent(1);
        return heard(chip.sent.back(), false, 16);
    }
    /* Acknowledges carrying these payloads, one per packet. */
    void acks_with(std::initializer_list<NrfBytes> payloads)
    {
        // These queue up behind outcomes already scripted, and one is used for each packet sent.
        for (auto &p : payloads)
            chip.acks.push_back({true, p});
    }
};

TEST_F(Inav, OptionsHoldTheAddress)
{
    const char *const *t = (const char *const *)INAV_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_TRUE(t);
    EXPECT_STREQ("Telemetry", t[0]);
    EXPECT_FALSE(PROTOCOL_OptionIsNumeric(PROTOCOL_OptionValues(t, 0)));
    for (int k = 1; k <= 2; k++) {
        const char *const *v = PROTOCOL_OptionValues(t, k);
        // The pointer is to the first value, so the option's name is the entry just before it.
        EXPECT_STREQ(k == 1 ? "RxTx Addr1" : "RxTx Addr2", v[-1]);
        EXPECT_TRUE(PROTOCOL_OptionIsNumeric(v)) << "a number from -32768 to 32767";
        EXPECT_STREQ("-32768", v[0]);
        EXPECT_STREQ("32767", v[1]);
        EXPECT_STREQ("1", v[2]);
    }
    EXPECT_EQ(nullptr, PROTOCOL_OptionValues(t, 3));
    /* a model without an address gets one from its id, kept in the options */
    init();
    // The low half of the derived id 0xAD9244D5 goes to the first option and the high half to the
    // second; the casts keep the bit pattern in a signed field.
    EXPECT_EQ((s16)0x44D5, Model.proto_opts[1]);
    EXPECT_EQ((s16)0xAD92, Model.proto_opts[2]);
    call();
    NrfBytes p = heard(chip.sent[0], false, 16);
    // Bind packets announce the data address in bytes 1 to 5.
    EXPECT_EQ(ADDR0, NrfBytes(p.begin() + 1, p.begin() + 6));
    /* a stored address is used as it is, whatever the fixed id */
    chip.sent.clear();
    Model.fixed_id = 5555;
    // -2 is 0xFFFE and goes out as 0xFE 0xFF. The changed fixed id must have no influence, as the
    // options are no longer 0.
    init(true, 0x1234, -2);
    EXPECT_EQ(0x1234, Model.proto_opts[1]);
    call();
    p = heard(chip.sent[0], false, 16);
    EXPECT_EQ((NrfBytes{0x34, 0x12, 0xFE, 0xFF, 0xD2}), NrfBytes(p.begin() + 1, p.begin() + 6));
}

// The outcome of a packet is looked at in the next callback, so an acknowledge for the second bind
// packet ends the bind in the third call, which sends the first data packet straight away.
TEST_F(Inav, BindEndsAtTheFirstAcknowledge)
{
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    // The first bind packet is lost and the second acknowledged without a payload.
    chip.acks = {{false, {}}, {true, {}}};
    init();
    EXPECT_EQ(17u, PROTOCOL_Binding());
    EXPECT_EQ(1500u, msec_cbtime[2]);
    EXPECT_EQ(0x01, chip.regs[NRF24L01_01_EN_AA][0]) << "acknowledged on pipe 0";
    EXPECT_EQ(0x13, chip.regs[NRF24L01_04_SETUP_RETR][0]);
    EXPECT_EQ(0x06, chip.regs[NRF24L01_1D_FEATURE][0]) << "dynamic and acknowledge payloads";
    EXPECT_EQ(0x01, chip.regs[NRF24L01_1C_DYNPD][0]);
    EXPECT_TRUE(chip.features);
    call();
    call();
    EXPECT_NE(0u, PROTOCOL_Binding()) << "the first was lost";
    call();
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "the second acknowledged";
    ASSERT_EQ(3u, chip.sent.size());
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(BIND_ADDR, chip.sent[i].address);
        EXPECT_EQ(0x4C, chip.sent[i].channel);
        NrfBytes p = heard(chip.sent[i], false, 16);
        EXPECT_EQ(0xAA, p[0]);
        EXPECT_EQ(sum_of(p, 0, 15), p[15]);
    }
    EXPECT_EQ(ADDR0, chip.sent[2].address) << "data to the own address at once";
    EXPECT_EQ(0x55, chip.sent[2].payload[0]);
    // The early end must still play the cue once, and no other event may sound.
    EXPECT_EQ((std::vector<int>{MUSIC_DONE_BINDING}), TuneDir::Events()) << "only the done cue";
    for (u16 d : delays)
        EXPECT_EQ(4000, d);
}

// With nothing acknowledged the bind still ends: the fifth call counts four packets as enough and
// goes on to data.
TEST_F(Inav, BindGivesUpAfterFourPackets)
{
    chip.ack_default = false;
    init();
    for (int i = 0; i < 4; i++)
        call();
    EXPECT_NE(0u, PROTOCOL_Binding());
    EXPECT_EQ(4u, chip.sent.size());
    call();
    EXPECT_EQ(0u, PROTOCOL_Binding());
    EXPECT_EQ(5u, chip.sent.size()) << "a lost packet is not sent again";
    EXPECT_EQ(0x55, chip.sent[4].payload[0]);
}

TEST_F(Inav, DataWorkedOutByHand)
{
    init();
    until_bound();
    // A channel becomes 500 + value / 20, cut towards zero: 5021 gives 751, sent as 187 (0xBB) and
    // the low bits 3. The low bits 0, 1, 1 and 3 pack into 0xD4, the first channel lowest. In 0xD5
    // the bits are 1 for channel 5 in the middle, 4, 16 and 64 for channels 6, 8 and 10, and 128
    // for telemetry.
    set_channels({10000, -9990, 20, 5021, 0, 1, -10000, 10000, -10000, 10000, 0, -1});
    /* 1000, 1, 501, 751: high bytes FA 00 7D BB, low bits 0, 1, 1, 3;
     * channel 5 at 0 -> 1, channels 6, 8, 10 on, telemetry wanted;
     * 7 and 8 as 0 and 255; 0, 1000, 500, 500 */
    EXPECT_EQ(
        (NrfBytes{0x55, 0xD5, 0xFA, 0x00, 0x7D, 0xBB, 0xD4, 0x00, 0xFF, 0x00, 0xFA, 0x7D, 0x7D, 0x00, 0x01, 0x24}),
        data())
        << "the second data packet, on hop 1";
}

TEST_F(Inav, RoundTripAndHopping)
{
    // The fixed seed makes each run use the same address and channel values.
    std::mt19937 rng(7);
    init(false, (s16)rng(), (s16)rng());
    until_bound();
    chip.sent.clear();
    NrfBytes addr;
    for (int run = 0; run < 200; run++) {
        random_channels(rng);
        // Random values would hardly ever hit exactly 0, the middle position of channel 5.
        if (run % 7 == 0)
            Channels[4] = 0;
        NrfBytes p = data();
        ASSERT_EQ(16u, p.size());
        EXPECT_EQ(0x55, p[0]);
        EXPECT_EQ(sum_of(p, 0, 15), p[15]);
        // Values beyond full throw are held at 0 or 1000 instead of spilling over the ten bits.
        auto v10 = [](s32 ch) { return std::max(0, std::min(1000, 500 + (int)((s64)ch * 500 / 10000))); };
        // Four high bytes are followed by one byte with two low bits for each channel, so the same
        // reader serves channels 1 to 4 at byte 2 and 9 to 12 at byte 9.
        auto get = [&](int at, int k) { return p[at + k] << 2 | ((p[at + 4] >> (2 * k)) & 3); };
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(v10(Channels[k]), get(2, k)) << "channel " << k + 1;
            EXPECT_EQ(v10(Channels[8 + k]), get(9, k)) << "channel " << k + 9;
        }
        EXPECT_EQ(Channels[4] < 0 ? 0 : Channels[4] == 0 ? 1 : 2, p[1] & 3);
        for (int n = 6; n <= 10; n++)
            EXPECT_EQ(Channels[n - 1] > 0, (p[1] >> (n - 4)) & 1) << "channel " << n;
        EXPECT_EQ(0, p[1] & 0x80) << "telemetry off";
        EXPECT_EQ(scaled(Channels[6], 0, 255), p[7]);
        EXPECT_EQ(scaled(Channels[7], 0, 255), p[8]);
        EXPECT_EQ((run + 1) % 4, p[14]) << "the first data packet went out with the bind";
        if (run == 0)
            addr = chip.sent.back().address;
    }
    // The hop list follows from the address alone, so the test can work it out from a packet's
    // address.
    u8 hops[4];
    NRF24_HopList(addr.data(), 5, hops, 4, 0x03, 0x4C);
    for (size_t i = 0; i < chip.sent.size(); i++)
        EXPECT_EQ(hops[(i + 1) % 4], chip.sent[i].channel);
}

TEST_F(Inav, TelemetryFromAcknowledgePayloads)
{
    init();
    until_bound();
    memset((void *)Telemetry.updated, 0, sizeof(Telemetry.updated));
    /* frames whole, one split over two payloads, then noise, a damaged frame
     * and an unknown function */
    NrfBytes damaged = STATUS;
    // Index 5 is the third payload byte; one flipped bit makes the XOR at the end wrong.
    damaged[5] ^= 0x01;
    // The attitude frame is cut after two payload bytes, so the parser has to keep its place
    // between payloads. The noise contains a '$' before a wrong letter and another directly before
    // the real frame, and neither may swallow the frame behind it.
    acks_with({GPS,
               NrfBytes(ATTITUDE.begin(), ATTITUDE.begin() + 5),
               NrfBytes(ATTITUDE.begin() + 5, ATTITUDE.end()),
               cat({{0x00, '$', 'x', '$'}, STATUS}),
               damaged,
               {'$', 'T', 'Q', 1, 2, 3}});
    // One call more than there are payloads, because a payload is read in the call after its
    // packet went out.
    for (int i = 0; i < 7; i++)
        call();
    // Millionths of a degree become thousandths of an arc second: 47123456 x 18 / 5 = 169644441.6,
    // cut to a whole number.
    EXPECT_EQ(169644441, Telemetry.gps.latitude) << "x 18 / 5";
    EXPECT_EQ(-30600000, Telemetry.gps.longitude);
    EXPECT_EQ(12000u, Telemetry.gps.velocity);
    EXPECT_EQ(150500, Telemetry.gps.altitude);
    EXPECT_EQ(9, Telemetry.gps.satcount);
    EXPECT_EQ(2700, Telemetry.gps.heading) << "-90 degrees is 270.0";
    EXPECT_EQ(-90, Telemetry.value[TELEM_DSM_FLOG_HOLDS]);
    EXPECT_EQ(-5, Telemetry.value[TELEM_DSM_FLOG_FADESL]);
    EXPECT_EQ(12, Telemetry.value[TELEM_DSM_FLOG_FADESR]);
    EXPECT_EQ(1234, Telemetry.value[TELEM_DSM_FLOG_VOLT2]) << "12.34 V";
    EXPECT_EQ(678, Telemetry.value[TELEM_DSM_AMPS1]);
    EXPECT_EQ(21, Telemetry.value[TELEM_DSM_AIRSPEED]);
    for (int id :
         std::initializer_list<int>{TELEM_GPS_LAT, TELEM_GPS_LONG, TELEM_GPS_SPEED, TELEM_GPS_ALT, TELEM_GPS_SATCOUNT,
                                    TELEM_GPS_HEADING, TELEM_DSM_FLOG_HOLDS, TELEM_DSM_FLOG_FADESL,
                                    TELEM_DSM_FLOG_FADESR, TELEM_DSM_FLOG_VOLT2, TELEM_DSM_AMPS1, TELEM_DSM_AIRSPEED})
        EXPECT_TRUE(marked(id)) << id;
    EXPECT_FALSE(marked(TELEM_DSM_FLOG_FRAMELOSS)) << "not yet 100 packets";
    char text[32];
    // 169644.441 arc seconds are 47 degrees, 7 minutes and 24.441 seconds.
    EXPECT_STREQ("N  47\xC2\xB0 07' 24.441\"", TELEMETRY_GetValueStr(text, TELEM_GPS_LAT));
    EXPECT_STREQ("270", TELEMETRY_GetValueStr(text, TELEM_GPS_HEADING)) << "tenths, shown without them";
    /* the damaged frame changed nothing */
    acks_with({ltm('S', cat({le(11000, 2), le(1, 2), {3, 0, 0}}))});
    call();
    call();
    // A good frame right behind the damaged and unknown ones is still found, so the parser
    // recovered.
    EXPECT_EQ(1100, Telemetry.value[TELEM_DSM_FLOG_VOLT2]);
}

TEST_F(Inav, ExtremeGpsValuesAreHeldRatherThanWrapped)
{
    init();
    until_bound();
    // Scaling these by 18 / 5 or by 10 goes beyond 32 bits, so the results must stop at the limits
    // with their sign kept. The satellite count is the upper six bits of its byte: 0xFF gives 63.
    acks_with({ltm('G', cat({le(0x7FFFFFFF, 4), le(-0x7FFFFFFF, 4), {255}, le(0x7FFFFFFF, 4), {0xFF}}))});
    call();
    call();
    EXPECT_EQ(0x7FFFFFFF, Telemetry.gps.latitude);
    EXPECT_EQ(-0x7FFFFFFF, Telemetry.gps.longitude);
    EXPECT_EQ(0x7FFFFFFF, Telemetry.gps.altitude);
    EXPECT_EQ(255000u, Telemetry.gps.velocity);
    EXPECT_EQ(63, Telemetry.gps.satcount);
}

TEST_F(Inav, LinkQualityOverEachHundredPackets)
{
    init();
    until_bound();
    memset((void *)Telemetry.updated, 0, sizeof(Telemetry.updated));
    // The lost ones are 3, 13 and so on up to 93, away from both ends, so the result is 90 even if
    // the window starts one packet earlier.
    for (int i = 0; i < 100; i++)
        chip.acks.push_back({i % 10 != 3, {}}); /* one in ten lost */
    for (int i = 0; i < 99; i++)
        call();
    EXPECT_FALSE(marked(TELEM_DSM_FLOG_FRAMELOSS));
    call(); /* the hundredth outcome */
    EXPECT_EQ(90, Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS]);
    EXPECT_TRUE(marked(TELEM_DSM_FLOG_FRAMELOSS));
    for (int i = 0; i < 100; i++)
        call();
    // The count starts over for each hundred; a running average would still show the earlier
    // losses.
    EXPECT_EQ(100, Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS]) << "all acknowledged";
}

TEST_F(Inav, TelemetryOffIgnoresThePayloads)
{
    init(false);
    EXPECT_EQ(PROTO_TELEM_OFF, (int)(intptr_t)INAV_Cmds(PROTOCMD_TELEMETRYSTATE));
    until_bound();
    acks_with({GPS, STATUS, STATUS, STATUS});
    // Long enough for the link quality to have been reported more than once if it were not
    // switched off.
    for (int i = 0; i < 300; i++)
        call();
    EXPECT_EQ(0, Telemetry.gps.latitude);
    EXPECT_EQ(0, Telemetry.value[TELEM_DSM_FLOG_VOLT2]);
    EXPECT_EQ(0, Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS]);
    // Payloads left in the chip would fill its receive buffer, so they are fetched even when
    // nobody wants them.
    EXPECT_TRUE(chip.rx_fifo.empty()) << "payloads are still taken from the chip";
}

TEST_F(Inav, MadeUpTelemetryOnTheDesktop)
{
    TEST_SetEmulatedTelemetry(1);
    TEST_SetBusResponder(nullptr); /* every byte echoed */
    init();
    for (int i = 0; i < 40; i++)
        call();
    EXPECT_EQ(0u, PROTOCOL_Binding());
    // The made-up latitude stays within 2000 millionths of 47.1 degrees; the extra 1 allows for
    // rounding in the scaling.
    EXPECT_NEAR(47100000 * 18 / 5, Telemetry.gps.latitude, 2000 * 18 / 5 + 1);
    EXPECT_GE(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 1110);
    EXPECT_LE(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 1260);
    EXPECT_TRUE(marked(TELEM_GPS_HEADING));
    for (int i = 0; i < 100; i++)
        call();
    EXPECT_EQ(100, Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS]) << "the echoing bus acknowledges everything";
    // The switch is global, so it is turned off again for the tests that follow.
    TEST_SetEmulatedTelemetry(0);
}

TEST_F(Inav, CommandAnswersAndTheManagersCap)
{
    EXPECT_EQ(1u, INAV_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(16u, INAV_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(16u, INAV_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ((uintptr_t)TELEM_DSM, INAV_Cmds(PROTOCMD_TELEMETRYTYPE));
    Model.proto_opts[0] = 0;
    EXPECT_EQ(PROTO_TELEM_ON, (int)(intptr_t)INAV_Cmds(PROTOCMD_TELEMETRYSTATE));
    PROTOCOL_Load(1);
    // The protocol itself answers 16; the limit is applied by the manager, so the two questions
    // give different numbers.
    EXPECT_EQ(12, PROTOCOL_NumChannels()) << "16 channels capped at 12";
    EXPECT_EQ(12, PROTOCOL_DefaultNumChannels());
    init();
    EXPECT_EQ(1u, INAV_Cmds(PROTOCMD_DEINIT));
    // Only the CRC bit is left and the power-up bit is clear, so the chip is powered down.
    EXPECT_EQ(0x08, chip.config());
}
