/* The CC2500 driver and the rules its protocols share, against the fake chip. */
#include "cc2500_fake.h"
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/cc2500_family.h"
#include "tx.h"

// Checks the CC2500 driver and the family helpers by the bus traffic they produce. Each test
// starts with cleared Model and Transmitter and a fake chip on the bus, makes driver calls, and
// compares what test_bus recorded, either as raw bytes per chip select through transactions() or
// as decoded operations through cc2500_ops(). The log grows until a test clears it, so a test that
// set something up first clears it just before the call it examines. TearDown then fails the test
// if the fake noted any misuse along the way.
class CC2500Driver : public ::testing::Test
{
  protected:
    FakeCC2500 chip;
    void SetUp() override
    {
        TEST_Reset();
        memset(&Model, 0, sizeof(Model));
        memset(&Transmitter, 0, sizeof(Transmitter));
        Transmitter.module_enable[CC2500].port = 0xAAAAAAAAu;
        chip.attach();
    }
    // Comparing with an empty vector, rather than asking empty(), makes a failure print the misuse
    // messages themselves.
    void TearDown() override { EXPECT_EQ(std::vector<std::string>(), chip.misuse); }
    /* The bytes clocked out since the log was last cleared, one list per
     * transaction. */
    std::vector<Bytes> transactions()
    {
        std::vector<Bytes> out;
        // A select opens a new list and each transferred byte joins the newest one. The log must
        // therefore begin at a select: clearing it in the middle of a transaction would leave
        // back() without a list to refer to.
        for (const TestBusEvent &e : test_bus) {
            if (e.kind == BUS_SELECT) {
                EXPECT_EQ(CC2500, e.module);
                out.push_back({});
            } else if (e.kind == BUS_XFER) {
                out.back().push_back(e.out);
            }
        }
        return out;
    }
};

/* Header bytes as the datasheet has them: R/W in bit 7, burst in bit 6. */
TEST_F(CC2500Driver, AccessesFrameTheirBytesAsTheChipExpects)
{
    u8 buf[3] = {1, 2, 3}, in[2];
    // Expected headers are the address with its flag bits: reading 0x0E gives 0x8E, a burst write
    // at 0x23 gives 0x63, a burst read of 0x3F gives 0xFF. The status register 0x3B needs the
    // burst bit as well (0xFB), because without it that address is a strobe. WriteData makes three
    // transactions: flush, FIFO burst, transmit strobe.
    struct {
        const char *what;
        std::function<void()> call;
        std::vector<Bytes> bytes;
    } cases[] = {
        {"write", [] { CC2500_WriteReg(CC2500_0A_CHANNR, 0x5A); }, {{0x0A, 0x5A}}},
        {"read", [] { CC2500_ReadReg(CC2500_0E_FREQ1); }, {{0x8E, 0x00}}},
        {"status register", [] { CC2500_ReadReg(CC2500_3B_RXBYTES); }, {{0xFB, 0x00}}},
        {"burst write", [&] { CC2500_WriteRegisterMulti(CC2500_23_FSCAL3, buf, 3); }, {{0x63, 1, 2, 3}}},
        {"burst read", [&] { CC2500_ReadRegisterMulti(CC2500_3F_RXFIFO, in, 2); }, {{0xFF, 0, 0}}},
        {"strobe", [] { CC2500_Strobe(CC2500_SIDLE); }, {{0x36}}},
        {"packet", [&] { CC2500_WriteData(buf, 3); }, {{0x3B}, {0x7F, 1, 2, 3}, {0x35}}},
        {"power", [] { CC2500_SetPower(TXPOWER_1mW); }, {{0x3E, 0x6E}}},
    };
    for (auto &c : cases) {
        test_bus.clear();
        c.call();
        EXPECT_EQ(c.bytes, transactions()) << c.what;
    }
}

TEST_F(CC2500Driver, TheFakeAnswersWithStatusBytesPartNumberAndFifoCounts)
{
    EXPECT_EQ(0x80, CC2500_ReadReg(CC2500_30_PARTNUM));
    EXPECT_EQ(0x03, CC2500_ReadReg(CC2500_31_VERSION));
    EXPECT_EQ(0x01, CC2500_ReadReg(CC2500_35_MARCSTATE)) << "IDLE";
    /* a strobe's status byte: ready, state IDLE, 15 (or more) bytes free */
    EXPECT_EQ(0x0F, CC2500_Strobe(CC2500_SNOP));
    // The answer is queued before the receiver is switched on; the SRX strobe below is what brings
    // it into the FIFO.
    chip.answer({0x03, 0x00, 0x11, 0x22});
    CC2500_WriteReg(CC2500_08_PKTCTRL0, 0x01); /* variable length */
    CC2500_WriteReg(CC2500_17_MCSM1, 0x0C);    /* stays in RX after a packet */
    CC2500_Strobe(CC2500_SRX);
    EXPECT_EQ(0x0D, CC2500_ReadReg(CC2500_35_MARCSTATE)) << "RX";
    // Four is the length byte 0x03 and the three bytes it announces. The status byte checked next
    // carries the same count in its low four bits and state 1, RX, in bits 4 to 6, hence 0x14.
    EXPECT_EQ(4, CC2500_ReadReg(CC2500_3B_RXBYTES));
    /* a read header's status byte counts the receive FIFO */
    EXPECT_EQ(0x14, CC2500_Strobe(0x80 | CC2500_SNOP));
    u8 got[4];
    CC2500_ReadData(got, 4);
    EXPECT_EQ(Bytes({0x03, 0x00, 0x11, 0x22}), Bytes(got, got + 4));
    EXPECT_EQ(0, CC2500_ReadReg(CC2500_3B_RXBYTES));
}

TEST_F(CC2500Driver, WriteDataFlushesLoadsAndSends)
{
    CC2500_WriteReg(CC2500_08_PKTCTRL0, 0x01);
    /* something left in the FIFO from before must not go out with the packet */
    u8 stale[2] = {0xEE, 0xEE};
    CC2500_WriteRegisterMulti(CC2500_3F_TXFIFO, stale, 2);
    // With variable length the first byte counts those after it, so 3 stands in front of a 4-byte
    // packet. Were the FIFO not flushed, the chip would take the stale 0xEE for the length.
    u8 pkt[4] = {3, 0xA1, 0xA2, 0xA3};
    test_bus.clear();
    CC2500_WriteData(pkt, 4);
    EXPECT_EQ((std::vector<CC2500Op>{CS(CC2500_SFTX), CWB(CC2500_3F_TXFIFO, {3, 0xA1, 0xA2, 0xA3}), CS(CC2500_STX)}),
              cc2500_ops());
    ASSERT_EQ(1u, chip.sent.size());
    EXPECT_EQ(Bytes({3, 0xA1, 0xA2, 0xA3}), chip.sent[0]);
    EXPECT_EQ(0, CC2500_ReadReg(CC2500_3A_TXBYTES)) << "the FIFO is empty after sending";
}

TEST_F(CC2500Driver, ReceivedPacketsCarryTheChipsTwoStatusBytes)
{
    CC2500_WriteReg(CC2500_08_PKTCTRL0, 0x01);
    CC2500_WriteReg(CC2500_07_PKTCTRL1, 0x05); /* append status, address check */
    CC2500_WriteReg(CC2500_09_ADDR, 0x25);
    // Each SRX strobe takes the next queued answer, so the order here matches the three receptions
    // below. The last two arguments before the CRC flag are the RSSI and LQI bytes.
    chip.answer({0x02, 0x26, 0x77}, 0xC4, 0x28); /* for another receiver */
    chip.answer({0x02, 0x25, 0x77}, 0xC4, 0x28);
    chip.answer({0x02, 0x25, 0x78}, 0x10, 0x30, false);
    u8 got[5];
    CC2500_Strobe(CC2500_SRX);
    EXPECT_EQ(0, CC2500_ReadReg(CC2500_3B_RXBYTES)) << "the address check dropped it";
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_Strobe(CC2500_SRX);
    // Five bytes: length, address, one data byte and the two appended status bytes. The last reads
    // 0xA8 because CRC_OK sets bit 7 on the LQI 0x28.
    ASSERT_EQ(5, CC2500_ReadReg(CC2500_3B_RXBYTES));
    CC2500_ReadData(got, 5);
    EXPECT_EQ(Bytes({0x02, 0x25, 0x77, 0xC4, 0xA8}), Bytes(got, got + 5)) << "RSSI, then LQI with CRC_OK";
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_Strobe(CC2500_SRX);
    CC2500_ReadData(got, 5);
    EXPECT_EQ(0x30, got[4]) << "a bad CRC clears bit 7";
}

TEST_F(CC2500Driver, AntennaSwitchOnTheTwoGdoPins)
{
    // 0x2F drives a GDO pin constantly low, and the invert bit makes 0x6F constantly high. In each
    // list the pin that goes low is written first, so the two are not high together while the
    // switch changes over. Config 1 swaps the roles of the pins.
    struct {
        u8 config;
        enum TXRX_State mode;
        std::vector<CC2500Op> writes;
    } cases[] = {
        {0, TX_EN, {CW(CC2500_00_IOCFG2, 0x2F), CW(CC2500_02_IOCFG0, 0x6F)}},
        {0, RX_EN, {CW(CC2500_02_IOCFG0, 0x2F), CW(CC2500_00_IOCFG2, 0x6F)}},
        {0, TXRX_OFF, {CW(CC2500_02_IOCFG0, 0x2F), CW(CC2500_00_IOCFG2, 0x2F)}},
        {1, TX_EN, {CW(CC2500_02_IOCFG0, 0x2F), CW(CC2500_00_IOCFG2, 0x6F)}},
        {1, RX_EN, {CW(CC2500_00_IOCFG2, 0x2F), CW(CC2500_02_IOCFG0, 0x6F)}},
        {1, TXRX_OFF, {CW(CC2500_00_IOCFG2, 0x2F), CW(CC2500_02_IOCFG0, 0x2F)}},
        {2, TX_EN, {CW(CC2500_00_IOCFG2, 0x2F), CW(CC2500_02_IOCFG0, 0x6F)}}, /* any other value: standard */
    };
    for (auto &c : cases) {
        Transmitter.module_config[CC2500] = c.config;
        test_bus.clear();
        CC2500_SetTxRxMode(c.mode);
        EXPECT_EQ(c.writes, cc2500_ops()) << "config " << (int)c.config << " mode " << c.mode;
        // The fresh decoder sees only this case's writes, since the log was cleared above. It must
        // find the transmit position for TX_EN alone, whichever way the pins are wired.
        CC2500Decoder d;
        d.take();
        EXPECT_EQ(c.mode == TX_EN, d.tx_position()) << "config " << (int)c.config << " mode " << c.mode;
    }
}

TEST_F(CC2500Driver, PowerLevels)
{
    // Levels 8 and 12 lie above the top level 7 and are held to its value, 0xFF.
    const u8 want[] = {0xC6, 0x97, 0x6E, 0x7F, 0xA9, 0xBB, 0xFE, 0xFF, 0xFF, 0xFF};
    const int levels[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12};
    for (int i = 0; i < NUM_ELEMS(levels); i++) {
        test_bus.clear();
        CC2500_SetPower(levels[i]);
        EXPECT_EQ(std::vector<CC2500Op>{CW(CC2500_3E_PATABLE, want[i])}, cc2500_ops()) << levels[i];
        EXPECT_EQ(want[i], chip.patable[0]);
    }
    // The lookup runs backwards here, from the PATABLE byte to the level. It stops at 7 because
    // higher levels share 0xFF and could not be told apart.
    for (int p = 0; p < 8; p++)
        EXPECT_EQ(p, cc2500_power_level(CC2500_PowerValue(p))) << "every level has its own value";
}

TEST_F(CC2500Driver, ResetChecksTheFrequencyRegistersResetValue)
{
    // FREQ1 is moved away from its reset value first; reading 0xC4 afterwards then shows that the
    // strobe really reset the registers.
    CC2500_WriteReg(CC2500_0E_FREQ1, 0x76);
    test_bus.clear();
    test_usleep_total = 0;
    EXPECT_EQ(1, CC2500_ResetChip());
    EXPECT_EQ((std::vector<CC2500Op>{CS(CC2500_SRES), CW(CC2500_02_IOCFG0, 0x2F), CW(CC2500_00_IOCFG2, 0x2F),
                                     CR(CC2500_0E_FREQ1, 0xC4)}),
              cc2500_ops());
    EXPECT_EQ(1000u, test_usleep_total);
    /* no chip: the bus echoes what is clocked out, so FREQ1 reads 0 */
    TEST_SetBusResponder(nullptr);
    EXPECT_EQ(0, CC2500_ResetChip());
}

/* ---- the family rules ---- */

TEST_F(CC2500Driver, StartChipWritesTheTableWithThisStartsValuesInPlace)
{
    const struct CC2500_RegValue table[] = {
        {CC2500_17_MCSM1, 0x0C}, {CC2500_0C_FSCTRL0, 0x00}, {CC2500_0F_FREQ0, 0x27}, {CC2500_09_ADDR, 0x00}};
    const struct CC2500_RegValue own[] = {{CC2500_0F_FREQ0, 0x30}, {CC2500_0C_FSCTRL0, 0xFB}};
    // The second list overrides values by register, and its own order does not matter: FSCTRL0
    // comes out second with 0xFB although it is listed last. Registers without an override keep
    // the table's value.
    CC2500_StartChip(table, NUM_ELEMS(table), own, NUM_ELEMS(own));
    EXPECT_EQ((std::vector<CC2500Op>{CW(CC2500_17_MCSM1, 0x0C), CW(CC2500_0C_FSCTRL0, 0xFB), CW(CC2500_0F_FREQ0, 0x30),
                                     CW(CC2500_09_ADDR, 0x00)}),
              cc2500_ops())
        << "the board's reset (a stub here) and the table in its order";
}

TEST_F(CC2500Driver, StopAndResetStopsTheTimer)
{
    // The timer has to be running beforehand, or the check on its enable bit would pass without
    // any stop.
    CLOCK_StartTimer(100, [] { return (u16)100; });
    EXPECT_EQ(1u, CC2500_StopAndReset());
    EXPECT_FALSE(timer_enable & (1 << 2));
}

TEST_F(CC2500Driver, PowerChangeIsWrittenOnceOnTheNextPacket)
{
    Model.tx_power = TXPOWER_10mW;
    // The caller keeps the level last written. The helper compares it with Model.tx_power and
    // updates it through the pointer, which is why the second of two equal calls writes nothing.
    u8 applied = TXPOWER_10mW;
    CC2500_ApplyPowerChange(&applied);
    EXPECT_TRUE(cc2500_ops().empty()) << "unchanged: nothing written";
    Model.tx_power = TXPOWER_150mW;
    CC2500_ApplyPowerChange(&applied);
    CC2500_ApplyPowerChange(&applied);
    EXPECT_EQ(std::vector<CC2500Op>{CW(CC2500_3E_PATABLE, 0xFF)}, cc2500_ops());
    EXPECT_EQ(TXPOWER_150mW, applied);
}

TEST_F(CC2500Driver, TrimsFollowTheLowBytesOfTheirOptions)
{
    struct CC2500_Trim t;
    // The arguments are fine trim, coarse trim and the base for FREQ0: 0x27 + 3 = 0x2A.
    CC2500_TrimInit(&t, -5, 3, 0x27);
    EXPECT_EQ(0x2A, CC2500_TrimFreq0(&t));
    struct {
        s16 fine, coarse;
        std::vector<CC2500Op> writes;
    } steps[] = {
        {-5, 3, {}},
        {0x0100 - 5, 0x0203, {}}, /* the same low bytes */
        {7, 3, {CW(CC2500_0C_FSCTRL0, 0x07), CW(CC2500_0F_FREQ0, 0x2A)}},
        {7, -100, {CW(CC2500_0C_FSCTRL0, 0x07), CW(CC2500_0F_FREQ0, 0xC3)}}, /* 0x27 - 100, low 8 bits */
    };
    // The steps share one trim state, so their order counts. A change in either low byte writes
    // both registers: -5 and 0x0100 - 5 both end in 0xFB and write nothing, while 39 - 100 = -61
    // wraps to 0xC3.
    for (auto &s : steps) {
        test_bus.clear();
        EXPECT_EQ(!s.writes.empty(), CC2500_TrimUpdate(&t, s.fine, s.coarse) == 1);
        EXPECT_EQ(s.writes, cc2500_ops()) << s.fine << " " << s.coarse;
    }
    /* without a coarse trim FREQ0 is never written */
    CC2500_TrimInit(&t, 0, 50, 0);
    test_bus.clear();
    // A base of 0 switches the coarse trim off, so going from 50 to 60 is not even reported as a
    // change.
    EXPECT_EQ(0, CC2500_TrimUpdate(&t, 0, 60));
    EXPECT_EQ(1, CC2500_TrimUpdate(&t, -1, 60));
    EXPECT_EQ(std::vector<CC2500Op>{CW(CC2500_0C_FSCTRL0, 0xFF)}, cc2500_ops());
}

TEST_F(CC2500Driver, CalibrationKeptPerChannelAndWrittenBackWhenTuning)
{
    u8 cal[2][3];
    CC2500_Calibrate(0xD4, cal[0]);
    CC2500_Calibrate(0x02, cal[1]);
    EXPECT_EQ(FakeCC2500::cal_of(0xD4), Bytes(cal[0], cal[0] + 3));
    EXPECT_EQ(FakeCC2500::cal_of(0x02), Bytes(cal[1], cal[1] + 3));
    EXPECT_EQ(2, chip.calibrations);
    // The log holds both calibrations; only the first four operations, those for channel 0xD4, are
    // compared.
    auto ops = cc2500_ops();
    EXPECT_EQ((std::vector<CC2500Op>{CS(CC2500_SIDLE), CW(CC2500_0A_CHANNR, 0xD4), CS(CC2500_SCAL),
                                     CRB(CC2500_23_FSCAL3, FakeCC2500::cal_of(0xD4))}),
              std::vector<CC2500Op>(ops.begin(), ops.begin() + 4));
    test_bus.clear();
    // The three saved bytes go back before the channel number, with the chip in IDLE and without
    // an SCAL strobe, so the calibration count stays at 2.
    CC2500_Tune(0xD4, cal[0]);
    EXPECT_EQ((std::vector<CC2500Op>{CS(CC2500_SIDLE), CWB(CC2500_23_FSCAL3, FakeCC2500::cal_of(0xD4)),
                                     CW(CC2500_0A_CHANNR, 0xD4)}),
              cc2500_ops());
    EXPECT_EQ(2, chip.calibrations) << "tuning does not calibrate";
}

/* The serial-number recipe, worked out with a separate transcription of the
 * generator for the test host's serial number AA BB ... 66. */
TEST_F(CC2500Driver, SerialIdRecipe)
{
    Model.fixed_id = 0;
    EXPECT_EQ(0xDB31F825u, PROTO_SerialId());
    Model.fixed_id = 123456;
    EXPECT_EQ(0x1B01F9C5u, PROTO_SerialId());
    // The fixed id is left at 123456, so the transmitter id is the only input that differs from
    // the check above.
    Transmitter.txid = 0x1234;
    EXPECT_NE(0x1B01F9C5u, PROTO_SerialId()) << "another transmitter, another id";
}
