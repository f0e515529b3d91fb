/* The RF test on each of the four radio chips' fakes: the set-up, the packet
 * (its counter), the power on the first and every 256th packet, channel and
 * rate; a radio that is not fitted; the options and a restart when they
 * change. */
#include "a7105_proto.h"
#include "cc2500_proto.h"
#include "cyrf_fake.h"
#include "nrf24_protocol_test.h"

namespace
{

/* The packet as the test sends it: byte 0 counts from 1 and wraps, the rest 0. */
Bytes counted(int n)
{
    Bytes p(16, 0);
    // The cast does the wrap: counted(256) begins with 0 and counted(257) with 1, just like
    // counted(1).
    p[0] = (u8)n;
    return p;
}

// The arguments stand in the order of the option table: radio, power, channel, rate in ms. They go
// straight into the model with no range check, so a test can also put in values beyond the limits
// and see what PROTOCMD_GETOPTIONS makes of them.
void options(int radio, int power, int channel, int rate)
{
    Model.proto_opts[0] = (s16)radio;
    Model.proto_opts[1] = (s16)power;
    Model.proto_opts[2] = (s16)channel;
    Model.proto_opts[3] = (s16)rate;
}

// Radio 0 on its fake chip. The tests of radios that are not fitted, of the option limits and of
// the command answers share this fixture and set their own options before init().
class TestRfCyrf : public ChipProto<FakeCyrf, CyrfDecoder, CYRF6936>
{
  protected:
    void SetUp() override
    {
        ChipProto::SetUp();
        use(PROTOCOL_TESTRF, TESTRF_Cmds);
        options(0, TXPOWER_30mW, 42, 10);
    }
};

TEST_F(TestRfCyrf, SetUpThenCountedPacketsAtTheRate)
{
    // Emptied first so that the comparison below sees nothing but what init() prints.
    TEST_ClearConsole();
    init();
    EXPECT_EQ("TestRF: Proto: 0\n", TEST_Console());
    const Bytes sop = {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91};
    // The whole register log has to match, in this order and with nothing extra. Register 0x03
    // (TX_CFG) gets a bare 0x08 here; the power bits join it only when the first packet goes out,
    // which the loop at the end checks.
    EXPECT_EQ(
        std::vector<CyrfXact>({W(0x1D, {0x38}), W(0x03, {0x08}), W(0x06, {0x4A}), W(0x0B, {0x00}), W(0x10, {0xA4}),
                               W(0x11, {0x05}), W(0x12, {0x0E}), W(0x1B, {0x55}), W(0x1C, {0x05}), W(0x32, {0x3C}),
                               W(0x35, {0x14}), W(0x39, {0x01}), W(0x1E, {0x10}), W(0x1F, {0x00}), W(0x01, {0x10}),
                               W(0x0F, {0x10}), W(0x27, {0x02}), W(0x28, {0x02}), W(0x0F, {0x28}), W(0x00, {42}),
                               W(0x15, {0x00}), W(0x16, {0x00}), W(0x22, sop),    W(0x0F, {0x28}), W(0x0E, {0x80})}),
        cyrf_xacts());
    EXPECT_TRUE(timer_enable & (1 << 2));
    // The deadline is a point on the clock in microseconds, not a delay: the clock stands at 1000
    // when the test starts, so the first packet is due at 21000.
    EXPECT_EQ(1000u + 20000u, msec_cbtime[2]) << "first packet 20000 us on";
    std::vector<u16> delays;
    auto s = packets(3, &delays);
    EXPECT_EQ(std::vector<u16>({10000, 10000, 10000}), delays) << "Rate(ms) 10";
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(counted(i + 1), s[i].bytes);
        EXPECT_EQ(42, s[i].channel);
        EXPECT_EQ(0x08 | TXPOWER_30mW, s[i].tx_cfg) << "the power of the option from the first packet";
    }
}

TEST_F(TestRfCyrf, PowerOnTheFirstAndEvery256thPacket)
{
    init();
    // The set-up writes TX_CFG as well, so the log is read from this position on to see the first
    // packet's write alone.
    size_t from = test_bus.size();
    packets(1);
    EXPECT_EQ(std::vector<u8>({0x08 | TXPOWER_30mW}), cyrf_writes_to(cyrf_xacts(from), CYRF_03_TX_CFG));
    /* a new power takes effect only with the counter's next turn */
    Model.proto_opts[1] = TXPOWER_150mW;
    // One packet is already out, so s[i] holds packet i + 2: s[0] is the 2nd, s[254] the 256th
    // with counter byte 0, and s[255] the 257th with counter byte 1. The new power has to show up
    // in that last one and not a packet sooner.
    auto s = packets(256);
    for (int i = 0; i < 254; i++)
        ASSERT_EQ(0x08 | TXPOWER_30mW, s[i].tx_cfg) << "packet " << i + 2;
    EXPECT_EQ(counted(0), s[254].bytes) << "the 256th packet: the counter wrapped";
    EXPECT_EQ(0x08 | TXPOWER_30mW, s[254].tx_cfg);
    EXPECT_EQ(counted(1), s[255].bytes);
    EXPECT_EQ(0x08 | TXPOWER_150mW, s[255].tx_cfg) << "the 257th packet";
}

TEST_F(TestRfCyrf, ARadioThatIsNotFittedSendsNothing)
{
    // These are places in the option's list of radios: 1 is the A7105, 2 the CC2500 and 3 the
    // NRF24L01, while this fixture puts just the CYRF6936 on the bus.
    for (int radio : {1, 2, 3}) {
        SCOPED_TRACE(radio);
        // Both logs are emptied on each pass, or traces of the set-up or of the radio before would
        // fail the checks for silence.
        test_bus.clear();
        TEST_ClearConsole();
        options(radio, 0, 1, 5);
        init();
        EXPECT_FALSE(timer_enable & (1 << 2));
        EXPECT_EQ("", TEST_Console());
        EXPECT_TRUE(test_bus.empty()) << "the CYRF6936 reset is the board's and touches no register here";
    }
    /* a fitted nRF24L01 is reset (it answers on the bus) even when another
     * radio is chosen */
    Transmitter.module_enable[NRF24L01].port = 0xAAAAAAAAu;
    TEST_SetBusResponder(nullptr);
    options(2, 0, 1, 5);
    test_bus.clear();
    init();
    EXPECT_FALSE(timer_enable & (1 << 2));
    // Without this check an empty log would pass the loop below, which has nothing to compare
    // then.
    ASSERT_FALSE(test_bus.empty());
    for (auto &e : test_bus) {
        // Select events name the chip being addressed, so they are enough to show that no other
        // module was touched; the other kinds of event are passed over.
        if (e.kind == BUS_SELECT) {
            EXPECT_EQ(NRF24L01, e.module);
        }
    }
    /* stopping resets the fitted chips again */
    test_bus.clear();
    TESTRF_Cmds(PROTOCMD_DEINIT);
    ASSERT_FALSE(test_bus.empty()) << "the nRF24L01 reset";
    for (auto &e : test_bus) {
        if (e.kind == BUS_SELECT) {
            EXPECT_EQ(NRF24L01, e.module);
        }
    }
}

TEST_F(TestRfCyrf, OptionsAndARestartWhenTheyChange)
{
    // In this list "|" closes an option. A numeric option gives its lowest and highest value, so
    // power runs from 0 to 7, the channel from 1 to 85 and the rate from 5 to 50 ms.
    EXPECT_EQ(std::vector<std::string>({"Radio", "CYRF6936", "A7105", "CC2500", "NRF24L01", "|", "Tx Power", "0", "7",
                                        "|", "RF Channel", "1", "85", "|", "Rate(ms)", "5", "50"}),
              option_strings(TESTRF_Cmds(PROTOCMD_GETOPTIONS)));
    // Asking for the options also corrects the values in the model. Numbers are held to the nearer
    // limit: power 12 becomes 7, channel 0 becomes 1, rate 100 becomes 50. The radio is a choice
    // from a list, so 9 falls back to the first entry, 0, and not to the last.
    struct {
        s16 in[4], out[4];
    } cases[] = {
        {{0, 7, 85, 50}, {0, 7, 85, 50}},
        {{9, 12, 0, 100}, {0, 7, 1, 50}},
        {{-1, -3, 200, 1}, {0, 0, 85, 5}},
    };
    for (auto &c : cases) {
        options(c.in[0], c.in[1], c.in[2], c.in[3]);
        TESTRF_Cmds(PROTOCMD_GETOPTIONS);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(c.out[k], Model.proto_opts[k]) << c.in[0] << " option " << k;
    }
    /* a changed option starts the test again: counter, channel and rate */
    options(0, TXPOWER_30mW, 42, 10);
    init();
    packets(5);
    Model.proto_opts[2] = 7;
    Model.proto_opts[3] = 25;
    // Writing to the model does not restart anything by itself, as the power test shows; this
    // command does.
    TESTRF_Cmds(PROTOCMD_SETOPTIONS);
    // Five packets 10000 us apart have moved the clock from 1000 to 51000, and the restart adds
    // its 20000, which makes 71000.
    EXPECT_EQ(1000u + 5 * 10000u + 20000u, msec_cbtime[2]) << "its first packet 20000 us on again";
    std::vector<u16> delays;
    auto s = packets(2, &delays);
    // A test that merely carried on would send counter 6 here.
    EXPECT_EQ(counted(1), s[0].bytes);
    EXPECT_EQ(7, s[0].channel);
    EXPECT_EQ(std::vector<u16>({25000, 25000}), delays);
}

TEST_F(TestRfCyrf, CommandAnswersAndALongRun)
{
    EXPECT_EQ(1u, TESTRF_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(12u, TESTRF_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(6u, TESTRF_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ(PROTO_TELEM_UNSUPPORTED, (int)(intptr_t)TESTRF_Cmds(PROTOCMD_TELEMETRYSTATE));
    for (ProtoCmds c : {PROTOCMD_CURRENT_ID, PROTOCMD_TELEMETRYTYPE, PROTOCMD_RESET})
        EXPECT_EQ(0u, TESTRF_Cmds(c)) << c;
    options(0, 0, 1, 5);
    init(1);
    EXPECT_TRUE(timer_enable & (1 << 2)) << "bind starts it as init does";
    // 20000 periods of 5000 us come to 100000000 us, or 100 s on the test clock, a sum that still
    // fits in 32 bits.
    EXPECT_EQ(5000u * 20000, run_without_chip(20000, 5000));
    TESTRF_Cmds(PROTOCMD_DEINIT);
    EXPECT_FALSE(timer_enable & (1 << 2));
    /* through the manager, which needs no module for it */
    chip.attach();
    // Cleared so that the handler used from here on is the one PROTOCOL_Init puts in place.
    PROTO_Cmds = NULL;
    PROTOCOL_Init(1);
    ASSERT_TRUE(proto_state & PROTO_READY);
    sent.take();
    // This is 40000 us: the first packet is due after 20000 and the next ones at 25000, 30000,
    // 35000 and 40000, which makes five.
    TEST_RunTicks(20000 + 5000 * 4);
    EXPECT_EQ(5u, sent.take().size());
}

// Radio 1 on the fake A7105, at 10 mW on channel 60 with a packet every 20 ms.
class TestRfA7105 : public A7105Proto
{
  protected:
    void SetUp() override
    {
        A7105Proto::SetUp();
        use(PROTOCOL_TESTRF, TESTRF_Cmds);
        options(1, TXPOWER_10mW, 60, 20);
    }
};

TEST_F(TestRfA7105, SetUpThenCountedPackets)
{
    init();
    auto ops = a7105_ops();
    ASSERT_FALSE(ops.empty());
    // The four ID bytes are read most significant first, so the decoder reports them as 0x5475C52A
    // with each packet below.
    EXPECT_EQ(AW(A7105_06_ID_DATA, {0x54, 0x75, 0xC5, 0x2A}), ops[0]);
    /* the register image, 0xFF entries left out, in order */
    static const u8 image[51] = {0xFF, 0x42, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21,
                                 0x05, 0x00, 0x50, 0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80,
                                 0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F, 0x13, 0xC3, 0x00, 0xFF, 0x00, 0x00, 0x3B,
                                 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00, 0x01, 0x0F, 0xFF};
    // ops[0] was the ID, so the image starts at 1. Five of the 51 entries are 0xFF and 46 are
    // written, which leaves k at 47, the place of the standby strobe.
    size_t k = 1;
    for (int r = 0; r < 51; r++) {
        if (image[r] == 0xFF)
            continue;
        // The index is checked before use, so a set-up that is cut short ends the test instead of
        // reading past the log.
        ASSERT_LT(k, ops.size());
        EXPECT_EQ(AW((u8)r, {image[r]}), ops[k]) << "register " << r;
        k++;
    }
    EXPECT_EQ(AS(A7105_STANDBY), ops[k]);
    /* the calibrations, then SBCAL_I 0x08, transmit mode, standby */
    EXPECT_EQ(3, chip.calibrations) << "IF and two VCO calibrations";
    /* (after the image's own values for these three) */
    EXPECT_EQ(0x13, a7105_writes_to(ops, A7105_24_VCO_CURCAL).back());
    EXPECT_EQ(0x3B, a7105_writes_to(ops, A7105_26_VCO_SBCAL_II).back());
    EXPECT_EQ(0x08, a7105_writes_to(ops, A7105_25_VCO_SBCAL_I).back());
    EXPECT_EQ(AS(A7105_STANDBY), ops.back());
    auto s = packets(3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(counted(i + 1), s[i].data);
        EXPECT_EQ(60, s[i].channel);
        EXPECT_EQ(0x5475C52Au, s[i].id);
        EXPECT_TRUE(s[i].tx_amp);
    }
    EXPECT_EQ(TXPOWER_10mW, a7105_power_level(s[0].power));
}

TEST_F(TestRfA7105, CalibrationsThatFailAreLeftBehind)
{
    // The last column counts calibrations started, not passed. A full set-up starts three: IF, the
    // VCO at channel 0, then the VCO once more. A failed IF does not stop the VCO, but a failed
    // first VCO run drops the second, so a hanging chip gets two.
    struct {
        const char *what;
        int if_failures, vco_failures;
        bool hangs;
        int calibrations; /* started */
    } cases[] = {
        {"all pass", 0, 0, false, 3},
        {"IF flag: the VCO still runs", 1, 0, false, 3},
        {"VCO flag at channel 0: the second is left out", 0, 1, false, 2},
        {"every calibration hangs: each gives up after 500 ms (the VCO's second with the first)", 0, 0, true, 2},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new chip, since the count of calibrations and the failures still to
        // come are kept in it. The log and the decoder are renewed below for the same reason.
        chip = FakeA7105();
        chip.attach();
        chip.if_failures = c.if_failures;
        chip.vco_failures = c.vco_failures;
        chip.cal_hangs = c.hangs;
        // A hung calibration ends only by its time limit, so the clock has to move while init()
        // waits. It is held still again before the packets are timed.
        TEST_SetClockStep(c.hangs ? 1 : 0);
        test_bus.clear();
        sent = A7105Decoder();
        init();
        TEST_SetClockStep(0);
        EXPECT_EQ(c.calibrations, chip.calibrations);
        EXPECT_EQ(1u, packets(1).size()) << "the test transmits regardless";
        // The timer is stopped so that the next case does not begin with this one's callback
        // pending.
        CLOCK_StopTimer();
    }
}

// Radio 2 on the fake CC2500, at the highest channel and the shortest period the options allow.
class TestRfCC2500 : public CC2500Proto
{
  protected:
    void SetUp() override
    {
        CC2500Proto::SetUp();
        use(PROTOCOL_TESTRF, TESTRF_Cmds);
        options(2, TXPOWER_1mW, 85, 5);
    }
};

TEST_F(TestRfCC2500, SetUpThenCountedPackets)
{
    init();
    auto ops = cc2500_ops();
    // Pairs of register and value, compared place by place, so the order is part of the check.
    // Register 0x0A gets 0xCD here and is overwritten with the chosen channel, 85, right after the
    // table.
    const std::vector<std::pair<u8, u8>> table = {
        {0x16, 0x07}, {0x17, 0x30}, {0x1E, 0x87}, {0x1F, 0x6B}, {0x20, 0xF8}, {0x2A, 0x7F}, {0x2B, 0x3F},
        {0x0B, 0x09}, {0x0C, 0x00}, {0x0D, 0x5D}, {0x0E, 0x93}, {0x0F, 0xB1}, {0x10, 0x2D}, {0x11, 0x20},
        {0x12, 0x73}, {0x13, 0x22}, {0x14, 0xF8}, {0x0A, 0xCD}, {0x15, 0x50}, {0x21, 0xB6}, {0x22, 0x10},
        {0x18, 0x18}, {0x19, 0x1D}, {0x1A, 0x1C}, {0x1B, 0xC7}, {0x1C, 0x00}, {0x1D, 0xB2}, {0x23, 0xEA},
        {0x24, 0x0A}, {0x25, 0x00}, {0x26, 0x11}, {0x29, 0x59}, {0x2C, 0x88}, {0x2D, 0x31}, {0x2E, 0x0B},
        {0x07, 0x05}, {0x08, 0x05}, {0x09, 0x43}, {0x06, 0xFF}, {0x04, 0x13}, {0x05, 0x18},
    };
    // Strictly greater, because the entry just after the table is read as well.
    ASSERT_GT(ops.size(), table.size());
    for (size_t i = 0; i < table.size(); i++)
        EXPECT_EQ(CW(table[i].first, table[i].second), ops[i]) << i;
    /* the channel, transmit mode, the power, then the four strobes */
    EXPECT_EQ(CW(CC2500_0A_CHANNR, 85), ops[table.size()]);
    std::vector<CC2500Op> tail(ops.end() - 4, ops.end());
    EXPECT_EQ(std::vector<CC2500Op>({CS(CC2500_SFTX), CS(CC2500_SFRX), CS(CC2500_SXOFF), CS(CC2500_SIDLE)}), tail);
    std::vector<u16> delays;
    auto s = packets(3, &delays);
    EXPECT_EQ(std::vector<u16>({5000, 5000, 5000}), delays);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(counted(i + 1), s[i].data);
        EXPECT_EQ(85, s[i].channel);
        EXPECT_TRUE(s[i].tx_amp);
        EXPECT_EQ(TXPOWER_1mW, cc2500_power_level(s[i].power));
    }
    // The packets in s are decoded from the bus traffic, while chip.sent is the fake's own record;
    // both have to show three.
    EXPECT_EQ(3u, chip.sent.size()) << "the chip sent them";
}

// Radio 3 on the fake nRF24L01, at 150 mW on channel 33 with a packet every 8 ms.
class TestRfNrf : public NrfProtocolTest
{
  protected:
    void SetUp() override
    {
        Prepare(PROTOCOL_TESTRF, TESTRF_Cmds, 6);
        options(3, TXPOWER_150mW, 33, 8);
    }
};

TEST_F(TestRfNrf, SetUpThenCountedPackets)
{
    // The same set-up runs on both chip variants. The common registers must match on each, and the
    // bank 1 writes may appear on the BK2421 alone.
    for (bool bk2421 : {false, true}) {
        SCOPED_TRACE(bk2421);
        chip = FakeNrf24();
        chip.bk2421 = bk2421;
        chip.attach();
        test_bus.clear();
        TEST_ClearConsole();
        // The second argument goes into option 0, so it names radio 3 again.
        Init(0, 3);
        auto xs = nrf_xacts();
        // This looks for a write anywhere in the log, so unlike the lists for the other chips it
        // does not check order or repeats.
        auto has = [&](const NrfXact &x) { return std::find(xs.begin(), xs.end(), x) != xs.end(); };
        for (auto rv : std::vector<std::pair<u8, u8>>{{0x00, 0x0A},
                                                      {0x01, 0x3F},
                                                      {0x02, 0x3F},
                                                      {0x03, 0x03},
                                                      {0x04, 0x1A},
                                                      {0x07, 0x70},
                                                      {0x0C, 0xC3},
                                                      {0x0D, 0xC4},
                                                      {0x0E, 0xC5},
                                                      {0x0F, 0xC6},
                                                      {0x11, 0x10},
                                                      {0x16, 0x10},
                                                      {0x17, 0x00},
                                                      {0x1C, 0x3F},
                                                      {0x1D, 0x07}})
            EXPECT_TRUE(has(NW(rv.first, {rv.second}))) << "register " << (int)rv.first;
        // Comparing the full list of writes also shows that the channel is set just once during
        // the set-up.
        EXPECT_EQ(NrfBytes({33}), nrf_writes_to(xs, NRF24L01_05_RF_CH));
        // Bank 1 reuses the register numbers of bank 0, and the four data bytes tell this write
        // from the one-byte write to register 0x00 above. Comparing with the flag also proves that
        // it is absent on the plain chip.
        EXPECT_EQ(bk2421, has(NW(0x00, {0x40, 0x4B, 0x01, 0xE2}))) << "the BK2421's bank 1";
        EXPECT_EQ(bk2421, has(NW(0x04, {0xDF, 0x96, 0x82, 0x1B})));
        EXPECT_NE(std::string::npos, TEST_Console().find(bk2421 ? "BK2421 detected" : "nRF24L01 detected"));
        for (int i = 0; i < 3; i++) {
            size_t from = test_bus.size();
            NrfBytes p = packet_after(8000);
            EXPECT_EQ(counted(i + 1), Bytes(p.begin(), p.end()));
            auto px = nrf_xacts(from);
            /* the status flags cleared and the FIFO flushed before each payload */
            ASSERT_GE(px.size(), 3u);
            // Counted from the end of the log: the last entry is the payload, the flush stands
            // before it and the status write before that.
            EXPECT_EQ(NC(NRF24L01_E1_FLUSH_TX), px[px.size() - 2]);
            EXPECT_EQ(NW(NRF24L01_07_STATUS, {0x30}), px[px.size() - 3]);
        }
        EXPECT_EQ(33, chip.sent.back().channel);
        EXPECT_EQ(3, chip.sent.back().power) << "150mW: the top RF_PWR";
        EXPECT_EQ(NRF24L01_BR_1M, chip.sent.back().bitrate);
        CLOCK_StopTimer();
    }
}

} // namespace
