/* The nRF24L01 driver and the XN297 emulation on the recording bus: exact
 * transactions, bit rate and power, modes, reset, and XN297 frames checked by
 * the tests' own XN297 receiver. */
#include "model.h"
#include "nrf24_fake.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/xn297.h"
#include "tx.h"
#include "xn297_decode.h"
#include <functional>
#include <random>

// Fixture with a fake chip on the recording bus. The tests compare the transactions a driver call
// causes with an expected list, and look at the fake's registers, FIFOs and sent packets for the
// effect. The fake is attached before the driver is initialized, so the writes of the
// initialization reach it and its registers agree with the driver's shadow.
class Nrf24 : public ::testing::Test
{
  protected:
    FakeNrf24 chip;
    void SetUp() override
    {
        TEST_Reset();
        memset(&Transmitter, 0, sizeof(Transmitter));
        memset(&Model, 0, sizeof(Model));
        chip.attach();
        NRF24L01_Initialize();
    }
    /* The transactions an action causes. */
    std::vector<NrfXact> xacts_of(const std::function<void()> &action)
    {
        // Remembers the length of the log, so the set-up traffic before the action is left out of
        // the result.
        size_t from = test_bus.size();
        action();
        return nrf_xacts(from);
    }
};

TEST_F(Nrf24, EveryAccessIsOneFramedTransactionReturningTheStatus)
{
    chip.receive({0x10, 0x20, 0x30});
    const u8 status = chip.status(); /* RX_DR, pipe 0 */
    // RX_DR is bit 6 and the pipe number sits in bits 1 to 3, so a payload waiting on pipe 0 gives
    // 0x40.
    ASSERT_EQ(0x40, status);
    const u8 data3[3] = {1, 2, 3};
    u8 buf[5] = {};
    // The rows run in order and build on each other: ReadRegisterMulti gets back the first two
    // bytes that WriteRegisterMulti stored, and the second WriteReg leaves 0x01 in the channel
    // register for the check after the loop.
    struct Case {
        const char *what;
        std::function<u8()> call;
        NrfXact want;
    } cases[] = {
        {"WriteReg", [] { return NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0x4C); }, NW(0x05, {0x4C})},
        {"WriteReg masks the register", [] { return NRF24L01_WriteReg(0x25, 0x01); }, NW(0x05, {0x01})},
        {"WriteRegisterMulti", [&] { return NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, data3, 3); },
         NW(0x10, {1, 2, 3})},
        {"WritePayload", [&] { return NRF24L01_WritePayload(data3, 3); }, NC(0xA0, {1, 2, 3})},
        {"ReadRegisterMulti (what was written above)",
         [&] { return NRF24L01_ReadRegisterMulti(NRF24L01_10_TX_ADDR, buf, 2); }, NR(0x10, {1, 2})},
        {"ReadPayload", [&] { return NRF24L01_ReadPayload(buf, 3); }, NC(0x61, {0x10, 0x20, 0x30})},
        {"FlushTx", [] { return NRF24L01_FlushTx(); }, NC(0xE1)},
        {"FlushRx", [] { return NRF24L01_FlushRx(); }, NC(0xE2)},
        {"GetStatus", [] { return NRF24L01_GetStatus(); }, NC(0xFF)},
        {"Activate", [] { return NRF24L01_Activate(0x73); }, NC(0x50, {0x73})},
    };
    for (auto &c : cases) {
        // ReadPayload and FlushRx use up the waiting payload, so it is renewed before each call.
        // Otherwise the status would differ from 0x40 in the later rows.
        chip.rx_fifo.clear();
        chip.receive({0x10, 0x20, 0x30}); /* something to read, RX_DR set */
        size_t from = test_bus.size();
        u8 got = c.call();
        auto xs = nrf_xacts(from);
        ASSERT_EQ(1u, xs.size()) << c.what;
        EXPECT_EQ(c.want, xs[0]) << c.what << ": " << xs[0];
        // The chip shifts out its status while the command byte goes in, so any access yields it
        // without an extra transaction.
        EXPECT_EQ(xs[0].status, got) << c.what << " returns the status clocked in first";
        EXPECT_EQ(status, got) << c.what;
    }
    chip.rx_fifo.clear();
    chip.receive({0x10, 0x20, 0x30});
    /* the value readers return the value, not the status */
    auto xs = xacts_of([&] { EXPECT_EQ(0x01, NRF24L01_ReadReg(NRF24L01_05_RF_CH)); });
    EXPECT_EQ((std::vector<NrfXact>{NR(0x05, {0x01})}), xs);
    // Command 0x60 reads the width of the payload at the head of the RX FIFO, here the three bytes
    // just received.
    xs = xacts_of([&] { EXPECT_EQ(3, NRF24L01_GetDynamicPayloadSize()); });
    EXPECT_EQ((std::vector<NrfXact>{NC(0x60, {3})}), xs);
    // 0xE5 & 0x1F is 0x05. Without the mask the upper bits would turn the read into another
    // command.
    xs = xacts_of([&] { NRF24L01_ReadReg(0xE5); });
    EXPECT_EQ((std::vector<NrfXact>{NR(0x05, {0x01})}), xs) << "the register number is masked to five bits";
}

TEST_F(Nrf24, SetUpTableIsWrittenInOrder)
{
    static const struct NRF24L01_RegValue table[] = {{NRF24L01_01_EN_AA, 0x00}, {NRF24L01_11_RX_PW_P0, 0x0F}};
    auto xs = xacts_of([] { NRF24L01_WriteRegisterTable(table, 2); });
    EXPECT_EQ((std::vector<NrfXact>{NW(0x01, {0x00}), NW(0x11, {0x0F})}), xs);
}

// The rate lives in bits 0x20 (250 kbit/s) and 0x08 (2 Mbit/s) of RF_SETUP. From 0x0F, 1M clears
// 0x08 and gives 0x07, while 250K also sets 0x20 and gives 0x27. The power bits 0x06 and bit 0
// must come through unchanged.
TEST_F(Nrf24, BitrateChangesOnlyItsTwoBitsOfTheShadow)
{
    struct {
        u8 bitrate, rf_setup;
    } cases[] = {
        {NRF24L01_BR_1M, 0x07},   {NRF24L01_BR_2M, 0x0F}, {NRF24L01_BR_250K, 0x27},
        {NRF24L01_BR_RSVD, 0x2F}, {NRF24L01_BR_1M, 0x07},
    };
    for (auto &c : cases) {
        // Each case starts from the same shadow, so the expected value does not depend on the case
        // before it.
        NRF24L01_Initialize(); /* shadow 0x0F */
        auto xs = xacts_of([&] { NRF24L01_SetBitrate(c.bitrate); });
        EXPECT_EQ((std::vector<NrfXact>{NW(0x06, {c.rf_setup})}), xs) << (int)c.bitrate;
        EXPECT_EQ(c.rf_setup, NRF24L01_RFSetup());
    }
    /* 250 kbit/s sets 0x20 and clears 0x08, whatever was there */
    NRF24L01_SetBitrate(NRF24L01_BR_2M);
    // Coming from 2M, where 0x08 is set, shows that the old rate bit is really cleared. With both
    // bits set the rate would be the reserved one.
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    EXPECT_EQ(0x20, NRF24L01_RFSetup() & 0x28);
    EXPECT_EQ(NRF24L01_BR_250K, chip.bitrate());
}

TEST_F(Nrf24, PowerMapsEveryModelPowerOntoTwoBits)
{
    const u8 bits[8] = {0, 0, 0, 1, 1, 2, 3, 3}; /* 100uW ... 150mW */
    for (u8 p = TXPOWER_100uW; p <= TXPOWER_150mW; p++) {
        NRF24L01_Initialize();
        // Puts a rate bit other than the default in the shadow, so a power change that disturbs
        // the rate shows up.
        NRF24L01_SetBitrate(NRF24L01_BR_250K); /* 0x27 */
        auto xs = xacts_of([&] { NRF24L01_SetPower(p); });
        ASSERT_EQ(1u, xs.size());
        // 0x21 is the 0x27 from above without its power bits 0x06. For two power bits of 2 the
        // result is 0x21 | 2 << 1 = 0x25.
        EXPECT_EQ(NW(0x06, {(u8)(0x21 | bits[p] << 1)}), xs[0]) << "power " << (int)p;
        EXPECT_EQ(bits[p], chip.regs[NRF24L01_06_RF_SETUP][0] >> 1 & 3);
    }
    EXPECT_EQ(0, NRF24L01_PowerBits(TXPOWER_1mW));
    EXPECT_EQ(0, NRF24L01_PowerBits(200)) << "an unknown power is the lowest";
}

// Writing 0x70 to STATUS clears RX_DR, TX_DS and MAX_RT, which are reset by writing ones. CONFIG
// then gets 0x0E to transmit, or 0x0F with PRIM_RX to receive. Receive mode writes the pair twice,
// and the list pins that sequence down too.
TEST_F(Nrf24, ModesWriteFlagsAndConfigAndSettle)
{
    struct {
        enum TXRX_State mode;
        std::vector<NrfXact> want;
        u64 wait;
    } cases[] = {
        {TX_EN, {NW(0x07, {0x70}), NW(0x00, {0x0E})}, 130},
        {RX_EN, {NW(0x07, {0x70}), NW(0x00, {0x0F}), NW(0x07, {0x70}), NW(0x00, {0x0F})}, 130},
        {TXRX_OFF, {NW(0x00, {0x08})}, 0},
    };
    for (auto &c : cases) {
        u64 before = test_usleep_total;
        auto xs = xacts_of([&] { NRF24L01_SetTxRxMode(c.mode); });
        EXPECT_EQ(c.want, xs) << "mode " << c.mode;
        // The counter runs on across the cases, so only the difference counts. 130 us is the
        // chip's settling time from standby to transmit or receive; powering down needs no wait.
        EXPECT_EQ(c.wait, test_usleep_total - before) << "mode " << c.mode;
    }
}

TEST_F(Nrf24, ResetFlushesPowersDownAndAlwaysSucceeds)
{
    // Both FIFOs get an entry, so the two flushes have something to remove. tx_noack gets one as
    // well, since it runs parallel to tx_fifo.
    chip.rx_fifo.push_back({0, {1}});
    chip.tx_fifo.push_back({1, 2});
    chip.tx_noack.push_back(false);
    std::vector<NrfXact> xs = xacts_of([] { EXPECT_EQ(1, NRF24L01_Reset()); });
    // The flushes come before the status is read, so STATUS shows an empty RX FIFO: pipe bits 111,
    // which is 0x0E. The power-down is the last write.
    EXPECT_EQ((std::vector<NrfXact>{NC(0xE1), NC(0xE2), NC(0xFF), NR(0x07, {0x0E}), NW(0x00, {0x08})}), xs);
    EXPECT_TRUE(chip.tx_fifo.empty());
    EXPECT_TRUE(chip.rx_fifo.empty());
    /* without a chip: the bus echoes every byte, the reset still reports success */
    TEST_SetBusResponder(nullptr);
    EXPECT_EQ(1, NRF24L01_Reset());
}

TEST_F(Nrf24, PayloadLeavesWithChannelAddressPowerAndRate)
{
    const u8 addr[5] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, 5);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 42);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRF24L01_SetPower(TXPOWER_30mW);
    const u8 pl[4] = {9, 8, 7, 6};
    NRF24L01_WritePayload(pl, 4);
    // Loading the FIFO alone sends nothing. The switch to TX_EN powers the chip up and lets the
    // payload go, with the channel, address and RF_SETUP set by then.
    EXPECT_TRUE(chip.sent.empty()) << "powered down: the payload waits";
    NRF24L01_SetTxRxMode(TX_EN);
    ASSERT_EQ(1u, chip.sent.size());
    const NrfPacket &p = chip.sent[0];
    EXPECT_EQ(42, p.channel);
    EXPECT_EQ(NrfBytes(addr, addr + 5), p.address);
    EXPECT_EQ(2, p.power);
    EXPECT_EQ(NRF24L01_BR_250K, p.bitrate);
    EXPECT_EQ(NrfBytes(pl, pl + 4), p.payload);
    EXPECT_TRUE(NRF24L01_GetStatus() & (1 << NRF24L01_07_TX_DS));
}

/* ---- the BK2421 ---- */

TEST_F(Nrf24, BankSwitchFindsTheCloneAndWritesItsBankOne)
{
    static const struct NRF24_BankReg table[] = {
        {0x00, 4, {0x40, 0x4B, 0x01, 0xE2}},
        {0x0E, 11, {0x41, 0x10, 0x04, 0x82, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF}},
    };
    for (bool bk : {false, true}) {
        TEST_ClearConsole();
        chip.bk2421 = bk;
        chip.bank1_writes.clear();
        std::vector<NrfXact> xs = xacts_of([&] { EXPECT_EQ(bk ? 1 : 0, NRF24_SwitchBanks(table, 2)); });
        std::vector<NrfXact> want = {NC(0x50, {0x53}), NR(0x07, {(u8)(bk ? 0x8E : 0x0E)})};
        if (bk)
            want = nrf_cat({want,
                            {NW(0x00, {0x40, 0x4B, 0x01, 0xE2}),
                             NW(0x0E, {0x41, 0x10, 0x04, 0x82, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF})}});
        // The toggle is sent a second time in both cases. On the clone it leads back to bank 0,
        // where the rest of the driver expects to work.
        want.push_back(NC(0x50, {0x53}));
        EXPECT_EQ(want, xs) << "BK2421 " << bk;
        EXPECT_EQ(bk ? "Trying to switch banks\nBK2421 detected\n" : "Trying to switch banks\nnRF24L01 detected\n",
                  TEST_Console());
        EXPECT_EQ(bk ? 2u : 0u, chip.bank1_writes.size()) << "bank-1 registers written";
        EXPECT_EQ(0, chip.bank) << "back in bank 0";
        // Register 0x0E appears in the table, so a write that went to the wrong bank would show
        // here.
        EXPECT_EQ(0, chip.regs[0x0E][0]) << "bank 0 is untouched";
    }
}

/* ---- XN297 ---- */

TEST_F(Nrf24, Xn297TransmitAddressUsesThreeToFiveBytes)
{
    const u8 addr[6] = {1, 2, 3, 4, 5, 6};
    struct {
        int len;
        u8 aw;
        NrfBytes chip_addr;
    } cases[] = {
        {2, 1, {0x0F, 0x71, 0x0C, 0x00, 0x00}}, {3, 1, {0x0F, 0x71, 0x0C, 0x00, 0x00}},
        {4, 2, {0x55, 0x0F, 0x71, 0x0C, 0x00}}, {5, 3, {0x55, 0x0F, 0x71, 0x0C, 0x00}},
        {6, 3, {0x55, 0x0F, 0x71, 0x0C, 0x00}},
    };
    for (auto &c : cases) {
        auto xs = xacts_of([&] { XN297_SetTXAddr(addr, c.len); });
        EXPECT_EQ((std::vector<NrfXact>{NW(0x03, {c.aw}), NW(0x10, c.chip_addr)}), xs) << "length " << c.len;
        /* the frame carries as many address bytes */
        NRF24L01_SetTxRxMode(TX_EN);
        XN297_Configure(0x0E);
        chip.sent.clear();
        const u8 msg[1] = {0};
        XN297_WritePayload(msg, 1);
        ASSERT_EQ(1u, chip.sent.size());
        // The same limits as the driver's, so lengths 2 and 6 are decoded as 3 and 5.
        int n = c.len < 3 ? 3 : c.len > 5 ? 5 : c.len;
        XnFrame f = xn297_decode(chip.sent[0], n, 1, true, true);
        EXPECT_TRUE(f.preamble_ok && f.length_ok && f.crc_ok) << "length " << c.len;
        EXPECT_EQ(NrfBytes(addr, addr + n), f.address);
    }
}

TEST_F(Nrf24, Xn297ReceiveAddressIsScrambledInChipOrder)
{
    const u8 addr[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
    XN297_SetTXAddr(addr, 5);
    /* byte i XOR scramble[4 - i]: 01^85, 02^EA, 03^4B, 04^B1, 05^E3 */
    auto xs = xacts_of([&] { XN297_SetRXAddr(addr, 5); });
    EXPECT_EQ((std::vector<NrfXact>{NW(0x03, {3}), NW(0x0A, {0x84, 0xE8, 0x48, 0xB5, 0xE6})}), xs);
    XN297_SetScrambledMode(XN297_UNSCRAMBLED);
    xs = xacts_of([&] { XN297_SetRXAddr(addr, 5); });
    EXPECT_EQ((std::vector<NrfXact>{NW(0x03, {3}), NW(0x0A, {1, 2, 3, 4, 5})}), xs);
    /* a 3-byte receive address after a 5-byte transmit address: the bytes the
     * caller did not give stay 0 */
    XN297_SetScrambledMode(XN297_SCRAMBLED);
    xs = xacts_of([&] { XN297_SetRXAddr(addr, 3); });
    // Only three bytes were given, so the last two are 0 XOR B1 and 0 XOR E3, which leaves the
    // scramble bytes themselves. Nothing of the earlier five-byte address may remain there.
    EXPECT_EQ((std::vector<NrfXact>{NW(0x03, {1}), NW(0x0A, {0x84, 0xE8, 0x48, 0xB1, 0xE3})}), xs);
}

TEST_F(Nrf24, Xn297FramesWorkedOutByHand)
{
    NRF24L01_SetTxRxMode(TX_EN);
    /* 3-byte address: the unscrambled 0x55 first, then 33^E3 22^B1 11^4B,
     * rev(01)^EA, rev(80)^85, and the CRC of D0 93 5A 6A 84 (not of 0x55)
     * from 0xB5D2 XOR 0x3448 */
    const u8 a3[3] = {0x11, 0x22, 0x33};
    const u8 m2[2] = {0x01, 0x80};
    XN297_SetTXAddr(a3, 3);
    XN297_Configure(0x0E);
    // Address bytes go out last first, payload bytes in order but with their bits reversed. The
    // scramble sequence runs on from the address into the payload, so the address length decides
    // which scramble byte the payload starts with.
    auto xs = xacts_of([&] { XN297_WritePayload(m2, 2); });
    EXPECT_EQ((std::vector<NrfXact>{NC(0xA0, {0x55, 0xD0, 0x93, 0x5A, 0x6A, 0x84, 0x15, 0xE6})}), xs);
    /* unscrambled, 5-byte address, one byte A5 (its own reverse) */
    const u8 a5[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
    const u8 m1[1] = {0xA5};
    XN297_SetScrambledMode(XN297_UNSCRAMBLED);
    XN297_SetTXAddr(a5, 5);
    xs = xacts_of([&] { XN297_WritePayload(m1, 1); });
    // The leading 0x55 here is the last byte of the address, not a preamble byte: a five-byte
    // address has none in the payload. The frame is 5 + 1 + 2 bytes long.
    EXPECT_EQ((std::vector<NrfXact>{NC(0xA0, {0x55, 0x44, 0x33, 0x22, 0x11, 0xA5, 0xD0, 0x8A})}), xs);
    /* without the XN297 CRC (EN_CRC clear) the frame ends after the payload */
    XN297_Configure(0x02);
    EXPECT_EQ(0x02, chip.config());
    xs = xacts_of([&] { XN297_WritePayload(m1, 1); });
    EXPECT_EQ((std::vector<NrfXact>{NC(0xA0, {0x55, 0x44, 0x33, 0x22, 0x11, 0xA5})}), xs);
}

// EN_CRC (0x08) and CRCO (0x04) are masked out, so 0x0E is written as 0x02 and 0x7E as 0x72. The
// XN297 checksum is part of the payload, and a CRC added by the chip would follow it as extra
// bytes. EN_CRC in the argument only chooses whether the driver appends the XN297 one.
TEST_F(Nrf24, Xn297ConfigureKeepsTheChipCrcOff)
{
    for (u8 flags : {0x0E, 0x0F, 0x7E, 0x03}) {
        auto xs = xacts_of([&] { XN297_Configure(flags); });
        EXPECT_EQ((std::vector<NrfXact>{NW(0x00, {(u8)(flags & 0xF3)})}), xs) << (int)flags;
    }
}

TEST_F(Nrf24, Xn297SixteenBytePayloadUsesXoroutEighteen)
{
    const u8 addr[5] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    u8 msg[16];
    for (int i = 0; i < 16; i++)
        msg[i] = (u8)(i * 17);
    XN297_SetTXAddr(addr, 5);
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_Configure(0x0E);
    XN297_WritePayload(msg, 16);
    ASSERT_EQ(1u, chip.sent.size());
    const NrfBytes &fr = chip.sent[0].payload;
    ASSERT_EQ(23u, fr.size()) << "5 address + 16 payload + 2 CRC bytes";
    // The checksum covers the 21 bytes as sent, after scrambling, and stops before its own two
    // bytes. It goes out high byte first.
    u16 crc = xn_crc(fr.data(), 21) ^ 0x8B17;
    EXPECT_EQ(crc >> 8, fr[21]);
    EXPECT_EQ(crc & 0xFF, fr[22]);
}

/* Any address length, payload length, scrambling and CRC setting: the tests'
 * receiver gets back what was sent, with a good CRC. */
TEST_F(Nrf24, Xn297RoundTripProperty)
{
    // A fixed seed gives the same 400 runs each time, so the run number in a failure message is
    // enough to find the case again.
    std::mt19937 rng(23);
    NRF24L01_SetTxRxMode(TX_EN);
    for (int run = 0; run < 400; run++) {
        int alen = 3 + (int)(rng() % 3);
        bool scrambled = rng() & 1, crc = rng() & 1;
        u8 addr[5], msg[32];
        for (u8 &b : addr)
            b = (u8)rng();
        XN297_SetScrambledMode(scrambled ? XN297_SCRAMBLED : XN297_UNSCRAMBLED);
        XN297_SetTXAddr(addr, alen);
        int max = XN297_MaxPayload();
        // 32 bytes less the address, two CRC bytes and, for a three-byte address, the 0x55 in
        // front: 26, 26 and 25 bytes for lengths 3, 4 and 5. The CRC's room is kept free even when
        // it is switched off.
        EXPECT_EQ(32 - alen - 2 - (alen == 3), max);
        // The range includes 0 and the maximum, so empty and full frames are drawn too.
        int plen = (int)(rng() % (max + 1));
        for (int i = 0; i < plen; i++)
            msg[i] = (u8)rng();
        XN297_Configure(crc ? 0x0E : 0x06);
        chip.sent.clear();
        XN297_WritePayload(msg, plen);
        ASSERT_EQ(1u, chip.sent.size());
        XnFrame f = xn297_decode(chip.sent[0], alen, plen, scrambled, crc);
        ASSERT_TRUE(f.preamble_ok && f.length_ok) << "run " << run;
        EXPECT_EQ(NrfBytes(addr, addr + alen), f.address) << "run " << run;
        EXPECT_EQ(NrfBytes(msg, msg + plen), f.payload) << "run " << run;
        // With the CRC off the frame carries none, and the receiver is expected to report crc_ok
        // as false.
        EXPECT_EQ(crc, f.crc_ok) << "run " << run;
        if (crc) {
            /* one flipped bit anywhere breaks the CRC */
            NrfPacket bad = chip.sent[0];
            // With a three-byte address index 0 is the 0x55, which the CRC does not cover, so the
            // flip is drawn from index 1 on. A flip inside the CRC bytes must fail as well.
            bad.payload[rng() % (bad.payload.size() - (alen == 3 ? 1 : 0)) + (alen == 3 ? 1 : 0)] ^=
                (u8)(1 << (rng() % 8));
            EXPECT_FALSE(xn297_decode(bad, alen, plen, scrambled, true).crc_ok) << "run " << run;
        }
    }
}

TEST_F(Nrf24, Xn297PayloadTooLongForTheFrameIsCut)
{
    const u8 addr[5] = {1, 2, 3, 4, 5};
    u8 msg[40] = {};
    XN297_SetTXAddr(addr, 5);
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_Configure(0x0E);
    // 40 bytes are cut to 25, since 5 + 25 + 2 fills the 32 bytes. The CRC is worked out over the
    // cut payload, so the frame still decodes.
    XN297_WritePayload(msg, 40);
    ASSERT_EQ(1u, chip.sent.size());
    EXPECT_EQ(32u, chip.sent[0].payload.size());
    EXPECT_TRUE(xn297_decode(chip.sent[0], 5, 25, true, true).crc_ok);
    chip.sent.clear();
    // A negative length counts as 0, which leaves 5 + 2 = 7 bytes.
    XN297_WritePayload(msg, -3);
    ASSERT_EQ(1u, chip.sent.size());
    EXPECT_EQ(7u, chip.sent[0].payload.size()) << "a negative length sends the address and CRC only";
}

TEST_F(Nrf24, Xn297ReadUndoesBitOrderAndScrambling)
{
    const u8 addr[4] = {9, 8, 7, 6};
    const NrfBytes msg = {0x85, 0x01, 0x02, 0xF0, 0x0F};
    for (bool scrambled : {true, false}) {
        XN297_SetScrambledMode(scrambled ? XN297_SCRAMBLED : XN297_UNSCRAMBLED);
        // Sets the address length the read relies on. It must match the 4 given to the encoder, or
        // unscrambling would start at the wrong place in the sequence.
        XN297_SetTXAddr(addr, 4);
        chip.receive(xn297_encode_reply(msg, 4, scrambled));
        u8 got[5] = {};
        u8 status = XN297_ReadPayload(got, 5);
        EXPECT_EQ(NrfBytes(got, got + 5), msg) << "scrambled " << scrambled;
        EXPECT_TRUE(status & (1 << NRF24L01_07_RX_DR));
        EXPECT_TRUE(chip.rx_fifo.empty()) << "the read takes the payload";
    }
    u8 big[40];
    // The FIFO is empty by now; what matters is how many bytes are clocked. The whole log is
    // fetched and its last transaction is this read.
    XN297_ReadPayload(big, 40);
    auto xs = nrf_xacts();
    EXPECT_EQ(32u, xs.back().data.size()) << "a read is held to the chip's 32 bytes";
}
