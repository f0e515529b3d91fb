/*
 * Runs the CYRF6936 driver against a fake radio chip and checks the bus traffic it produces. A
 * test presets what the chip will answer, calls the driver, and compares the recorded bytes,
 * grouped by cyrf_xacts() into register writes (W) and reads (R), with an expected list. Comparing
 * whole lists pins the order and also catches extra transactions. The record test_bus and the
 * delay counter test_usleep_total keep growing across calls, so tests that loop over cases clear
 * them before each one.
 */
#include "cyrf_fake.h"
#include "protocol/spi/cyrf6936.h"
#include "tx.h"

class Cyrf : public ::testing::Test
{
  protected:
    FakeCyrf chip;
    void SetUp() override
    {
        TEST_Reset();
        // Zeroing also sets txid to 0, which makes CYRF_GetMfgData read the chip. The port must be
        // set after this, or it would be wiped.
        memset(&Transmitter, 0, sizeof(Transmitter));
        // With this port the driver ignores the high byte of the pin and uses the standard
        // amplifier wiring.
        Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBBu;
        chip.attach();
    }
};

TEST_F(Cyrf, RegisterTransactionsAreFramedByChipSelect)
{
    CYRF_WriteRegister(CYRF_0B_PWR_CTRL, 0x5A);
    chip.rssi[0] = 0x17;
    EXPECT_EQ(0x17, CYRF_ReadRegister(CYRF_13_RSSI));
    // Each single-register transaction leaves four entries: select, address, data, deselect. An
    // assert is needed because the lines below index up to entry 7.
    ASSERT_EQ(8u, test_bus.size());
    EXPECT_EQ(BUS_SELECT, test_bus[0].kind);
    EXPECT_EQ(CYRF6936, test_bus[0].module);
    EXPECT_EQ(0x8B, test_bus[1].out); /* write: address | 0x80 */
    EXPECT_EQ(0x5A, test_bus[2].out);
    EXPECT_EQ(BUS_DESELECT, test_bus[3].kind);
    EXPECT_EQ(0x13, test_bus[5].out); /* read: plain address, then a zero */
    EXPECT_EQ(0x00, test_bus[6].out);
    EXPECT_EQ(0x17, test_bus[6].in);
    EXPECT_EQ(BUS_DESELECT, test_bus[7].kind);
}

TEST_F(Cyrf, SimpleSettersWriteTheirRegisters)
{
    const u8 sop[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const u8 data16[16] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                           0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};
    CYRF_ConfigRFChannel(42);
    CYRF_ConfigCRCSeed(0xA1B2);
    CYRF_ConfigSOPCode(sop);
    CYRF_ConfigDataCode(data16, 16);
    // The same array with a shorter length: only the first 8 bytes may go out.
    CYRF_ConfigDataCode(data16, 8);
    CYRF_WritePreamble(0x12345678);
    CYRF_StartReceive();
    std::vector<CyrfXact> want = {
        W(CYRF_00_CHANNEL, {42}),
        W(CYRF_15_CRC_SEED_LSB, {0xB2}),
        W(CYRF_16_CRC_SEED_MSB, {0xA1}),
        W(CYRF_22_SOP_CODE, {1, 2, 3, 4, 5, 6, 7, 8}),
        W(CYRF_23_DATA_CODE, std::vector<u8>(data16, data16 + 16)),
        W(CYRF_23_DATA_CODE, std::vector<u8>(data16, data16 + 8)),
        W(CYRF_24_PREAMBLE, {0x78, 0x56, 0x34}), /* one transaction, low byte first, top byte dropped */
        W(CYRF_05_RX_CTRL, {0x80}),
    };
    EXPECT_EQ(want, cyrf_xacts());
}

TEST_F(Cyrf, PacketWriteIsLengthClearBurstGo)
{
    u8 pkt[16];
    // Values run from 0xF0 to 0xFF, all different, so a shifted or repeated byte shows.
    for (int i = 0; i < 16; i++)
        pkt[i] = (u8)(0xF0 + i);
    CYRF_WriteDataPacket(pkt);
    CYRF_WriteDataPacketLen(pkt, 3);
    // The length goes first, then 0x40 to TX_CTRL, then the data in one burst, and 0x80 last. The
    // version without a length argument sends 16 bytes.
    std::vector<CyrfXact> want = {
        W(CYRF_01_TX_LENGTH, {16}),
        W(CYRF_02_TX_CTRL, {0x40}),
        W(CYRF_20_TX_BUFFER, std::vector<u8>(pkt, pkt + 16)),
        W(CYRF_02_TX_CTRL, {0x80}),
        W(CYRF_01_TX_LENGTH, {3}),
        W(CYRF_02_TX_CTRL, {0x40}),
        W(CYRF_20_TX_BUFFER, {0xF0, 0xF1, 0xF2}),
        W(CYRF_02_TX_CTRL, {0x80}),
    };
    EXPECT_EQ(want, cyrf_xacts());
}

TEST_F(Cyrf, PacketReadIsOneBurst)
{
    for (int i = 0; i < 16; i++)
        chip.rx[i] = (u8)(i * 7);
    u8 buf[16];
    // The filler 0xEE differs from all the preset bytes, which end at 15 * 7 = 105, so a write
    // past the length is visible.
    memset(buf, 0xEE, sizeof(buf));
    CYRF_ReadDataPacketLen(buf, 5);
    EXPECT_EQ(std::vector<CyrfXact>({R(CYRF_21_RX_BUFFER, {0, 7, 14, 21, 28})}), cyrf_xacts());
    EXPECT_EQ(28, buf[4]);
    EXPECT_EQ(0xEE, buf[5]) << "nothing beyond the length is touched";
}

TEST_F(Cyrf, SetPowerKeepsUpperBitsAndUsesThreeBits)
{
    // The result is (before & 0xF8) | (power & 7). For 0x2D and power 0x13 that is 0x28 | 0x03 =
    // 0x2B.
    struct {
        u8 before, power, after;
    } cases[] = {
        {0x0F, 9, 0x09}, /* 9 is PA level 1 */
        {0xF8, 7, 0xFF},
        {0xFF, 0, 0xF8},
        {0x2D, 0x13, 0x2B}, /* bits 3-7 of the register stay */
    };
    for (auto &c : cases) {
        // Set directly in the fake, so the preset itself adds no bus traffic.
        chip.regs[CYRF_03_TX_CFG] = c.before;
        test_bus.clear();
        CYRF_SetPower(c.power);
        std::vector<CyrfXact> want = {R(CYRF_03_TX_CFG, {c.before}), W(CYRF_03_TX_CFG, {c.after})};
        EXPECT_EQ(want, cyrf_xacts()) << "before " << (int)c.before << " power " << (int)c.power;
    }
}

TEST_F(Cyrf, TxRxModeSwitchesTheAmplifierOfEachModuleVariant)
{
    // XACT_CFG is written first, then the amplifier lines. Behind the switch (port 0xFFFFFFFF) the
    // high byte of the pin picks the variant: 0x02 exchanges 0x80 and 0x20, 0x01 uses register
    // 0x0D instead, and 0x03 falls back to the standard values. The 0x0205 row shows that the low
    // byte has no influence.
    struct {
        u32 port;
        u16 pin;
        enum TXRX_State mode;
        std::vector<CyrfXact> want;
    } cases[] = {
        {0xBBBBBBBBu, 0x1000, TX_EN, {W(0x0F, {0x28}), W(0x0E, {0x80})}},
        {0xBBBBBBBBu, 0x1000, RX_EN, {W(0x0F, {0x2C}), W(0x0E, {0x20})}},
        {0xBBBBBBBBu, 0x1000, TXRX_OFF, {W(0x0F, {0x24}), W(0x0E, {0x00})}},
        /* a high byte means nothing unless the module sits behind the switch */
        {0xBBBBBBBBu, 0x0200, TX_EN, {W(0x0F, {0x28}), W(0x0E, {0x80})}},
        {0xFFFFFFFFu, 0x0200, TX_EN, {W(0x0F, {0x28}), W(0x0E, {0x20})}}, /* BUYCHINA: lines swapped */
        {0xFFFFFFFFu, 0x0205, RX_EN, {W(0x0F, {0x2C}), W(0x0E, {0x80})}},
        {0xFFFFFFFFu, 0x0200, TXRX_OFF, {W(0x0F, {0x24}), W(0x0E, {0x00})}},
        {0xFFFFFFFFu, 0x0100, TX_EN, {W(0x0F, {0x28}), W(0x0D, {0x40})}}, /* AWA24S */
        {0xFFFFFFFFu, 0x0100, RX_EN, {W(0x0F, {0x2C}), W(0x0D, {0x00})}},
        {0xFFFFFFFFu, 0x0100, TXRX_OFF, {W(0x0F, {0x24}), W(0x0D, {0x00})}},
        {0xFFFFFFFFu, 0x0300, RX_EN, {W(0x0F, {0x2C}), W(0x0E, {0x20})}}, /* unknown: standard */
    };
    for (auto &c : cases) {
        Transmitter.module_enable[CYRF6936].port = c.port;
        Transmitter.module_enable[CYRF6936].pin = c.pin;
        test_bus.clear();
        CYRF_SetTxRxMode(c.mode);
        EXPECT_EQ(c.want, cyrf_xacts()) << std::hex << c.port << " pin " << c.pin << " mode " << c.mode;
    }
}

TEST_F(Cyrf, ReadRssi)
{
    // The reread happens once at most. In the last row 0x00 is the discarded read, 0x9F has bit 7
    // set and is read again, and 0x82 is accepted although bit 7 is still set: 0x82 & 0x1F = 0x02.
    struct {
        u32 dummy;
        std::vector<u8> readings;
        int reads;
        u8 result;
    } cases[] = {
        {0, {0x1F}, 1, 0x1F},
        {0, {0x35}, 1, 0x15},             /* only the low five bits */
        {1, {0x03, 0x07}, 2, 0x07},       /* first read discarded */
        {0, {0x85, 0x06}, 2, 0x06},       /* bit 7: read again */
        {1, {0x00, 0x9F, 0x82}, 3, 0x02}, /* both */
    };
    for (auto &c : cases) {
        size_t n = 0;
        auto readings = c.readings;
        // Takes over from the fake chip so that successive reads can differ. Index 0 is the
        // address byte, which carries no reading.
        TEST_SetBusResponder([&](u8, int, int index) -> u8 {
            if (index == 0)
                return 0;
            // Past the end the last reading repeats, so a surplus read fails the count below
            // instead of running off the vector.
            return readings[n < readings.size() ? n++ : readings.size() - 1];
        });
        test_bus.clear();
        EXPECT_EQ(c.result, CYRF_ReadRSSI(c.dummy));
        auto xs = cyrf_xacts();
        EXPECT_EQ((size_t)c.reads, xs.size());
        for (auto &x : xs)
            EXPECT_EQ(CYRF_13_RSSI, x.reg);
    }
}

TEST_F(Cyrf, ManufacturerIdFromTheChip)
{
    const u8 id[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    memcpy(chip.mfg, id, 6);
    u8 out[6] = {};
    CYRF_GetMfgData(out);
    std::vector<CyrfXact> want = {W(CYRF_25_MFG_ID, {0xFF}), R(CYRF_25_MFG_ID, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}),
                                  W(CYRF_25_MFG_ID, {0x00})};
    EXPECT_EQ(want, cyrf_xacts());
    EXPECT_EQ(0, memcmp(id, out, 6));
}

TEST_F(Cyrf, ManufacturerIdFromTheTransmitterIdNeverTouchesTheChip)
{
    // A filler that would show up in the output if the chip were consulted.
    memset(chip.mfg, 0x77, 6);
    // A nonzero txid selects the other source: the six bytes must equal what MCU_SerialNumber
    // returns.
    Transmitter.txid = 0x01020304;
    u8 out[6] = {}, serial[6] = {};
    CYRF_GetMfgData(out);
    EXPECT_TRUE(test_bus.empty());
    MCU_SerialNumber(serial, 6);
    EXPECT_EQ(0, memcmp(serial, out, 6));
    EXPECT_NE(0x77, out[0]);
}

TEST_F(Cyrf, ResetChipSequenceAndAnswer)
{
    struct {
        // Only an exact 0xA5 counts as an answer; 0xA4, one bit away, fails.
        u8 framing;
        int ok;
    } cases[] = {{0xA5, 1}, {0x00, 0}, {0xA4, 0}, {0xFF, 0}};
    for (auto &c : cases) {
        chip.framing = c.framing;
        test_bus.clear();
        test_usleep_total = 0;
        EXPECT_EQ(c.ok, CYRF_ResetChip() ? 1 : 0) << "framing " << (int)c.framing;
        // The 0x0F and 0x0E writes are the same pair that TXRX_OFF gives on a standard module, so
        // a reset leaves the amplifier off. The sequence and the 200 us of waiting are the same
        // whether or not the chip answers.
        std::vector<CyrfXact> want = {
            W(CYRF_1D_MODE_OVERRIDE, {0x01}), W(CYRF_0C_XTAL_CTRL, {0xC0}), W(CYRF_0D_IO_CFG, {0x04}),
            W(CYRF_0F_XACT_CFG, {0x24}),      W(CYRF_0E_GPIO_CTRL, {0x00}), R(CYRF_10_FRAMING_CFG, {c.framing}),
        };
        EXPECT_EQ(want, cyrf_xacts());
        EXPECT_EQ(200u, test_usleep_total);
    }
}

TEST_F(Cyrf, RegisterTableIsWrittenInOrder)
{
    // Register 0x06 appears twice with different values, so merging or reordering entries would
    // change the final setting.
    const struct CYRF_RegValue table[] = {{CYRF_06_RX_CFG, 0x4A}, {CYRF_03_TX_CFG, 0x0F}, {CYRF_06_RX_CFG, 0x01}};
    CYRF_WriteRegisterTable(table, 3);
    std::vector<CyrfXact> want = {W(0x06, {0x4A}), W(0x03, {0x0F}), W(0x06, {0x01})};
    EXPECT_EQ(want, cyrf_xacts());
}

static std::vector<u8> scan(FakeCyrf &chip, u8 len, u8 minspace, u8 min, u8 max)
{
    (void)chip;
    // Prefilled with 0xEE, which is no valid channel, so an entry the driver leaves unset stands
    // out.
    std::vector<u8> ch(len, 0xEE);
    CYRF_FindBestChannels(ch.data(), len, minspace, min, max);
    return ch;
}

TEST_F(Cyrf, BestChannelsWithoutRadioAreEvenlySpaced)
{
    /* every RSSI reads 0: the picks are min, min + minspace, ... */
    EXPECT_EQ(std::vector<u8>({4, 8, 12}), scan(chip, 3, 4, 4, 80));
    EXPECT_EQ(std::vector<u8>({4, 8, 12}), scan(chip, 3, 4, 0, 80)) << "min below 4 scans from 4";
    // With equal levels the lowest free channel wins, and each pick blocks the ones up to minspace
    // - 1 above it: 10 blocks 11-15, so 16 is next.
    EXPECT_EQ(std::vector<u8>({10, 16, 22, 28}), scan(chip, 4, 6, 10, 80));
}

TEST_F(Cyrf, BestChannelsPickQuietestAndMarkNeighbours)
{
    memset(chip.rssi, 10, sizeof(chip.rssi));
    chip.rssi[20] = 1;
    chip.rssi[23] = 2; /* inside the 16-23 neighbourhood of 20 */
    chip.rssi[24] = 3; /* just outside it: only minspace - 1 above the pick */
    chip.rssi[60] = 5;
    chip.rssi[61] = 5; /* a tie keeps the lower channel */
    // Picks come quietest first, not sorted. 20 blocks 23 despite its level 2, so 24 follows; 60
    // then blocks 61. The remaining channels all read 10, and the lowest, 4, is taken.
    EXPECT_EQ(std::vector<u8>({20, 24, 60, 4}), scan(chip, 4, 4, 4, 80));
}

TEST_F(Cyrf, BestChannelsCompareOnlyTheLowFiveBitsOfTheRssi)
{
    memset(chip.rssi, 10, sizeof(chip.rssi));
    // 0xE1 & 0x1F = 1. Compared unmasked, this would be the loudest channel and 50 would come
    // first.
    chip.rssi[40] = 0xE1; /* level 1 with the upper status bits set */
    chip.rssi[50] = 0x02;
    chip.rssi[60] = 0x23; /* level 3 */
    EXPECT_EQ(std::vector<u8>({40, 50, 60}), scan(chip, 3, 4, 4, 80));
}

TEST_F(Cyrf, BestChannelsRangeIsClamped)
{
    memset(chip.rssi, 9, sizeof(chip.rssi));
    chip.rssi[79] = 1;
    EXPECT_EQ(std::vector<u8>({79}), scan(chip, 1, 4, 4, 90)) << "max 90 stops at 79";
    // Back to the background level, so that only channel 3 stands out in the next scan.
    chip.rssi[79] = 9;
    chip.rssi[3] = 0;
    EXPECT_EQ(std::vector<u8>({4}), scan(chip, 1, 4, 0, 80)) << "channel 3 is never picked";
    /* max below min: nothing to compare, every pick is min */
    EXPECT_EQ(std::vector<u8>({50, 50}), scan(chip, 2, 4, 50, 20));
    /* only channels 0-79 are ever tuned */
    for (u8 c : cyrf_writes_to(cyrf_xacts(), CYRF_00_CHANNEL))
        EXPECT_LT(c, 80);
}

TEST_F(Cyrf, BestChannelsScanSequence)
{
    // The fake keeps answering 0 even after the driver writes 0x80, so the restart repeats on all
    // 80 channels.
    chip.rx_ctrl = 0x00; /* receiver idle: restarted on each channel */
    scan(chip, 1, 4, 4, 80);
    auto xs = cyrf_xacts();
    /* CRC seed 0, receive mode, then per channel: tune, check receive, restart, dummy read, read */
    std::vector<CyrfXact> head = {W(0x15, {0}), W(0x16, {0}),    W(0x0F, {0x2C}), W(0x0E, {0x20}), W(0x00, {0}),
                                  R(0x05, {0}), W(0x05, {0x80}), R(0x13, {0}),    R(0x13, {0}),    W(0x00, {1})};
    ASSERT_GE(xs.size(), head.size());
    EXPECT_EQ(head, std::vector<CyrfXact>(xs.begin(), xs.begin() + (long)head.size()));
    // Channels 0-79 are all tuned, though only 4 and up can be picked.
    EXPECT_EQ(80u, cyrf_writes_to(xs, CYRF_00_CHANNEL).size());
    // The scan ends by switching back to transmit mode.
    std::vector<CyrfXact> tail = {W(0x0F, {0x28}), W(0x0E, {0x80})};
    EXPECT_EQ(tail, std::vector<CyrfXact>(xs.end() - 2, xs.end()));
    // 1000 us once, then 270 us per channel plus 10 + 15 us for the restart: 24600 us in total.
    EXPECT_EQ(1000u + 80u * (270 + 10 + 15), test_usleep_total);

    /* receiver already running (bit 7 set): no restart and no dummy read */
    chip.rx_ctrl = 0x80;
    test_bus.clear();
    test_usleep_total = 0;
    scan(chip, 1, 4, 4, 80);
    xs = cyrf_xacts();
    EXPECT_EQ(0u, cyrf_writes_to(xs, CYRF_05_RX_CTRL).size());
    // Without the restart the 25 us per channel drop out, leaving 22600 us.
    EXPECT_EQ(1000u + 80u * 270, test_usleep_total);
}
