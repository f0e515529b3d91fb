/*
 * Runs the A7105 driver calls against an emulated chip on the test bus and compares what went over
 * the wire with a list written out by hand. The fixture clears the host, Model and Transmitter,
 * then attaches the fake. A test sets the fake's fields to prepare answers or failures, calls the
 * driver, and reads the result from test_bus as raw events or through a7105_ops() as register
 * writes (AW), reads (AR) and strobes (AS). The bus log keeps growing, so a test that compares the
 * whole log for several cases clears it in between.
 */
#include "a7105_fake.h"
#include "clock.h"
#include "model.h"
#include "protocol/spi/a7105_family.h"
#include "tx.h"

class A7105Driver : public ::testing::Test
{
  protected:
    FakeA7105 chip;
    void SetUp() override
    {
        TEST_Reset();
        memset(&Transmitter, 0, sizeof(Transmitter));
        memset(&Model, 0, sizeof(Model));
        Transmitter.module_enable[A7105].port = 0xAAAAAAAAu;
        chip.attach();
    }
};

TEST_F(A7105Driver, TransactionsAreFramedAndReadsTurnTheLineRound)
{
    A7105_WriteReg(A7105_0D_CLOCK, 0x05);
    chip.regs[A7105_18_RX] = 0x62;
    EXPECT_EQ(0x62, A7105_ReadReg(A7105_18_RX));
    A7105_Strobe(A7105_STANDBY);
    // The write takes four events, the read four and the strobe three, 4 + 4 + 3 = 11. A wrong
    // count must end the test here, because the loop below indexes test_bus up to 10.
    ASSERT_EQ(11u, test_bus.size());
    const TestBusEvent want[] = {
        {BUS_SELECT, A7105, 0, 0},       {BUS_XFER, A7105, 0x0D, 0},  {BUS_XFER, A7105, 0x05, 0},
        {BUS_DESELECT, A7105, 0, 0},     {BUS_SELECT, A7105, 0, 0},   {BUS_XFER, A7105, 0x58, 0}, /* 0x18 | 0x40 */
        {BUS_READ3WIRE, A7105, 0, 0x62}, {BUS_DESELECT, A7105, 0, 0}, {BUS_SELECT, A7105, 0, 0},
        {BUS_XFER, A7105, 0xA0, 0},      {BUS_DESELECT, A7105, 0, 0},
    };
    for (size_t i = 0; i < 11; i++) {
        EXPECT_EQ(want[i].kind, test_bus[i].kind) << i;
        EXPECT_EQ(want[i].out, test_bus[i].out) << i;
        EXPECT_EQ(want[i].in, test_bus[i].in) << i;
        if (test_bus[i].kind == BUS_SELECT) {
            EXPECT_EQ(A7105, test_bus[i].module) << i;
        }
    }
}

TEST_F(A7105Driver, WriteDataRewindsFillsTunesThenTransmits)
{
    const u8 pkt[5] = {0x55, 1, 2, 3, 4};
    A7105_WriteData(pkt, 5, 0x8C);
    A7105_WriteData(pkt, 2, 0x0D);
    std::vector<A7105Op> want = {
        AS(A7105_RST_WRPTR), AW(A7105_05_FIFO_DATA, {0x55, 1, 2, 3, 4}), AW(A7105_0F_PLL_I, {0x8C}), AS(A7105_TX),
        AS(A7105_RST_WRPTR), AW(A7105_05_FIFO_DATA, {0x55, 1}),          AW(A7105_0F_PLL_I, {0x0D}), AS(A7105_TX),
    };
    auto ops = a7105_ops();
    EXPECT_EQ(want, ops);
    /* the rewind and the FIFO bytes go out in one transaction */
    EXPECT_EQ(ops[0].bus, ops[1].bus);
    EXPECT_NE(ops[1].bus, ops[2].bus);
    auto p = a7105_packets();
    ASSERT_EQ(2u, p.size());
    EXPECT_EQ(Bytes({0x55, 1, 2, 3, 4}), p[0].data);
    EXPECT_EQ(0x8C, p[0].channel);
    EXPECT_EQ(Bytes({0x55, 1}), p[1].data) << "the write pointer starts again";
    EXPECT_EQ(0x0D, p[1].channel);
    EXPECT_EQ(Bytes({0x55, 1}), chip.tx_fifo);
}

TEST_F(A7105Driver, ReadDataRewindsAndReadsTheFifoByteByByte)
{
    chip.answer({9, 8, 7, 6});
    A7105_Strobe(A7105_RX);
    u8 buf[4] = {};
    // The two reads differ in length: without a rewind the second would go on at 6 instead of
    // starting again at 9.
    A7105_ReadData(buf, 3);
    A7105_ReadData(buf, 4);
    EXPECT_EQ(Bytes({9, 8, 7, 6}), Bytes(buf, buf + 4));
    std::vector<A7105Op> want = {AS(A7105_RX),        AS(A7105_RST_RDPTR), AR(0x05, {9}), AR(0x05, {8}), AR(0x05, {7}),
                                 AS(A7105_RST_RDPTR), AR(0x05, {9}),       AR(0x05, {8}), AR(0x05, {7}), AR(0x05, {6})};
    EXPECT_EQ(want, a7105_ops());
}

TEST_F(A7105Driver, IdGoesOutMostSignificantByteFirstInOneTransaction)
{
    A7105_WriteID(0x5475C52A);
    EXPECT_EQ(std::vector<A7105Op>({AW(A7105_06_ID_DATA, {0x54, 0x75, 0xC5, 0x2A})}), a7105_ops());
    EXPECT_EQ(7u, test_bus.size()) << "select, five bytes, deselect";
    EXPECT_EQ(0x5475C52Au, chip.id);
}

TEST_F(A7105Driver, AntennaSwitchByMode)
{
    // Transmit and receive are mirror images, 0x33/0x31 against 0x31/0x33, and off puts 0x33 into
    // both registers.
    struct {
        enum TXRX_State mode;
        u8 gpio1, gpio2;
    } cases[] = {{TX_EN, 0x33, 0x31}, {RX_EN, 0x31, 0x33}, {TXRX_OFF, 0x33, 0x33}};
    for (auto &c : cases) {
        test_bus.clear();
        A7105_SetTxRxMode(c.mode);
        EXPECT_EQ(std::vector<A7105Op>({AW(A7105_0B_GPIO1_PIN1, {c.gpio1}), AW(A7105_0C_GPIO2_PIN_II, {c.gpio2})}),
                  a7105_ops())
            << c.mode;
    }
}

TEST_F(A7105Driver, PowerLevelsToPaCurrentAndBufferGain)
{
    /* pac * 8 + tbg for 100uW ... 150mW; anything else is the lowest level */
    const struct {
        // For example 10 mW is 1 * 8 + 5 = 0x0D and 30 mW is 2 * 8 + 7 = 0x17. 100 mW already
        // reaches 3 * 8 + 7 = 0x1F, so 150 mW gives the same value.
        int level;
        u8 value;
    } cases[] = {{TXPOWER_100uW, 0x00},
                 {TXPOWER_300uW, 0x01},
                 {TXPOWER_1mW, 0x02},
                 {TXPOWER_3mW, 0x04},
                 {TXPOWER_10mW, 0x0D},
                 {TXPOWER_30mW, 0x17},
                 {TXPOWER_100mW, 0x1F},
                 {TXPOWER_150mW, 0x1F},
                 {8, 0x00},
                 {9, 0x00},
                 {-1, 0x00},
                 {255, 0x00}};
    for (auto &c : cases) {
        test_bus.clear();
        A7105_SetPower(c.level);
        EXPECT_EQ(std::vector<A7105Op>({AW(A7105_28_TX_TEST, {c.value})}), a7105_ops()) << c.level;
    }
}

TEST_F(A7105Driver, RegisterTablesAndImages)
{
    const struct A7105_RegValue table[] = {{A7105_01_MODE_CONTROL, 0x63}, {A7105_0D_CLOCK, 0x05}};
    A7105_WriteRegisterTable(table, 2);
    // In an image the index is the register address and 0xFF means leave the register alone, so
    // entries 0 and 2 produce no write. A register that needs the value 0xFF cannot be set this
    // way.
    const u8 image[4] = {0xFF, 0x42, 0xFF, 0x14};
    A7105_WriteRegImage(image, 4);
    std::vector<A7105Op> want = {AW(0x01, {0x63}), AW(0x0D, {0x05}), AW(0x01, {0x42}), AW(0x03, {0x14})};
    EXPECT_EQ(want, a7105_ops());
}

TEST_F(A7105Driver, ResetChecksThePllRegister)
{
    for (u8 pll : {(u8)A7105_PLL_II_RESET, (u8)0x00, (u8)0x9F}) {
        test_bus.clear();
        chip.pll_ii = pll;
        // The sleep total runs on over the rounds, so the difference is what counts. The bus
        // sequence is the same for a good and a bad register value: the standby strobe goes out
        // even when the call reports failure.
        u64 slept = test_usleep_total;
        EXPECT_EQ(pll == 0x9E, A7105_ResetChip()) << (int)pll;
        std::vector<A7105Op> want = {AW(A7105_00_MODE, {0x00}), AW(0x0B, {0x33}), AW(0x0C, {0x33}),
                                     AR(A7105_10_PLL_II, {pll}), AS(A7105_STANDBY)};
        EXPECT_EQ(want, a7105_ops());
        EXPECT_EQ(1000u, test_usleep_total - slept);
    }
}

TEST_F(A7105Driver, CalibrationWaitsUntilTheChipClearsItOrTimesOut)
{
    struct {
        int busy_reads;
        bool hangs;
        int result;
    } cases[] = {{0, false, 1}, {3, false, 1}, {0, true, 0}};
    for (auto &c : cases) {
        test_bus.clear();
        chip.cal_busy_reads = c.busy_reads;
        chip.cal_hangs = c.hangs;
        TEST_SetMs(5000);
        // With a frozen clock the hanging case would not reach its timeout. At 7 ms a read, the
        // 71st read is at 497 ms, still inside the limit, and the 72nd at 504 ms ends the wait.
        TEST_SetClockStep(c.hangs ? 7 : 0); /* the clock moves while the chip is polled */
        memset(chip.reads, 0, sizeof(chip.reads));
        EXPECT_EQ(c.result, A7105_Calibrate(A7105_CALC_VCO));
        TEST_SetClockStep(0);
        auto ops = a7105_ops();
        EXPECT_EQ(AW(A7105_02_CALC, {A7105_CALC_VCO}), ops[0]);
        if (c.hangs) {
            /* polled until more than 500 ms passed: reads at 7, 14, ... 504 ms */
            EXPECT_EQ(72, chip.reads[A7105_02_CALC]);
            EXPECT_GT(CLOCK_getms() - 5000, 500u);
        } else {
            EXPECT_EQ(c.busy_reads + 1, chip.reads[A7105_02_CALC]);
        }
    }
}

/* ---- the rules the protocols on this chip share ---- */

TEST_F(A7105Driver, CalibrationsReportTheirFailureFlags)
{
    struct {
        int if_fail, vco_fail;
        int if_ok, vco_ok, vco_unchecked_ok;
    } cases[] = {{0, 0, 1, 1, 1}, {1, 0, 0, 1, 1}, {0, 1, 1, 0, 1}};
    for (auto &c : cases) {
        chip.if_failures = c.if_fail;
        chip.vco_failures = c.vco_fail;
        EXPECT_EQ(c.if_ok, A7105_CalibrateIF(0));
        EXPECT_EQ(c.vco_ok, A7105_CalibrateVCO(0x00, 1));
        // The checked call above used up the failure, so it is loaded again for the unchecked
        // call, which returns 1 in spite of the flag.
        chip.vco_failures = c.vco_fail;
        EXPECT_EQ(c.vco_unchecked_ok, A7105_CalibrateVCO(0xA0, 0));
    }
    test_bus.clear();
    A7105_CalibrateIF(1);
    A7105_CalibrateVCO(0xA0, 1);
    std::vector<A7105Op> want = {AW(0x02, {0x01}), AR(0x02, {0}),    AR(0x02, {0}), AR(0x22, {0}),
                                 AW(0x0F, {0xA0}), AW(0x02, {0x02}), AR(0x02, {0}), AR(0x25, {0})};
    EXPECT_EQ(want, a7105_ops()) << "the settle read, then the wait's poll";
}

TEST_F(A7105Driver, PowerChangesApplyOnceWhenTheModelsPowerChanged)
{
    u8 applied = TXPOWER_30mW;
    Model.tx_power = TXPOWER_30mW;
    A7105_ApplyPowerChange(&applied);
    EXPECT_TRUE(a7105_ops().empty()) << "unchanged: nothing written";
    Model.tx_power = TXPOWER_1mW;
    A7105_ApplyPowerChange(&applied);
    // The second call finds applied already equal to Model.tx_power, since the first stored the
    // new level there, and writes nothing.
    A7105_ApplyPowerChange(&applied);
    EXPECT_EQ(std::vector<A7105Op>({AW(A7105_28_TX_TEST, {0x02})}), a7105_ops());
    EXPECT_EQ(TXPOWER_1mW, applied);
}

static int setup_calls, setup_fail_first;
// Counts before comparing: with setup_fail_first at 5, calls 1 to 5 return 0 and call 6 returns 1.
static int counting_setup(void) { return ++setup_calls > setup_fail_first; }

TEST_F(A7105Driver, StartChipRetriesTheSetUpUntilItSucceeds)
{
    for (int fails : {0, 1, 5}) {
        setup_calls = 0;
        setup_fail_first = fails;
        A7105_StartChip(counting_setup);
        EXPECT_EQ(fails + 1, setup_calls);
    }
}

TEST_F(A7105Driver, StopAndResetStopsTheTimer)
{
    // The callback returns a new delay and so asks to be called again; the timer would keep
    // running unless it is stopped.
    CLOCK_StartTimer(1000, [] { return (u16)1000; });
    EXPECT_TRUE(timer_enable & (1 << 2));
    EXPECT_EQ((uintptr_t)1, A7105_StopAndReset()) << "the emulator's module stub always answers";
    EXPECT_FALSE(timer_enable & (1 << 2));
}
