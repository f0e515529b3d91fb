/* The runner's chip-level decoding of the module bus: the real drivers talk
 * to the test host's recording bus, the log is played back into the decoder,
 * and every transmission comes out with the channel, power, addressing and
 * payload the driver was given (worked out by hand), and the same packets as
 * the fake chips of the protocol tests see. */
#include "../protocol/a7105_fake.h"
#include "../protocol/cyrf_fake.h"
#include "../protocol/proto_reset.h"
#include "clock.h"
#include "protocol/protocol.h"
#include "protocol/spi/a7105.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/cyrf6936.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"
#include "protocol/spi/xn297.h"
#include "target/common/emu/headless/radio_log.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Runs the CYRF6936, A7105, CC2500 and NRF24L01 drivers against the test host's bus, which records
// selects, deselects, transfers and three-wire reads in test_bus. Replay feeds that record to the
// RADIOLOG decoder, whose callback gathers the decoded packets for comparison with values set by
// hand or with the fake chips' own reading of the same log. A packet carries the settings written
// before it, so the order of driver calls in a test matters. The decoder reports to one callback
// at a time, and it is detached again before the vector it fills goes away.
typedef std::vector<u8> Bytes;

// The packet is copied, so the result does not depend on the decoder's storage after the call. ctx
// must be the vector handed to RADIOLOG_Init.
static void collect(const RadioPacket *p, void *ctx) { ((std::vector<RadioPacket> *)ctx)->push_back(*p); }

/* The bus log from event `from` on, through the decoder. */
static std::vector<RadioPacket> Replay(size_t from = 0)
{
    std::vector<RadioPacket> out;
    RADIOLOG_Init(collect, &out);
    for (size_t i = from; i < test_bus.size(); i++) {
        const TestBusEvent &e = test_bus[i];
        switch (e.kind) {
        case BUS_SELECT: RADIOLOG_Select(e.module, 1); break;
        case BUS_DESELECT: RADIOLOG_Select(e.module, 0); break;
        // The decoder works from the bytes sent to the chip; what the chip answered is not passed
        // on.
        case BUS_XFER: RADIOLOG_Transfer(e.out); break;
        case BUS_READ3WIRE: RADIOLOG_Read3Wire(); break;
        }
    }
    // out is a local of this function, so the decoder must not keep its address after the return.
    RADIOLOG_Init(NULL, NULL);
    return out;
}

// Only the first len bytes of data belong to the packet.
static Bytes Payload(const RadioPacket &p) { return Bytes(p.data, p.data + p.len); }

static std::string Line(const RadioPacket &p)
{
    char buf[400];
    RADIOLOG_Format(&p, buf, sizeof(buf));
    return buf;
}

class RadioLog : public ::testing::Test
{
  protected:
    void SetUp() override { PROTO_TestReset(CYRF6936, 0xBBBBBBBBu, 1 << 12); }
    void TearDown() override
    {
        // The Devo test starts a protocol that runs on the timer; it must not carry over into the
        // next test.
        CLOCK_StopTimer();
        TEST_Reset();
    }
};

TEST_F(RadioLog, Cyrf6936PacketWithItsChannelPowerAndCodes)
{
    static const u8 sop[8] = {0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F};
    Bytes pkt = {0x8B, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    CYRF_ConfigRFChannel(23);
    CYRF_SetPower(5);
    CYRF_ConfigCRCSeed(0x6C6C);
    CYRF_ConfigSOPCode(sop);
    CYRF_WriteDataPacket(pkt.data());
    CYRF_ConfigRFChannel(40); /* after the packet: not its channel */
    auto got = Replay();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(CYRF6936, got[0].chip);
    EXPECT_EQ(23, got[0].channel);
    EXPECT_EQ(5, got[0].power);
    EXPECT_EQ(pkt, Payload(got[0]));
    EXPECT_EQ(
        "CYRF6936 ch=23 power=5 crc=6C6C sop=9BC5A10FAD39A20F len=16: 8B 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F",
        Line(got[0]));
}

TEST_F(RadioLog, DevoPacketsAreTheOnesTheFakeChipSees)
{
    FakeCyrf chip;
    static const u8 mfg[6] = {0x12, 0xC6, 0x57, 0x78, 0x9A, 0xBC};
    memcpy(chip.mfg, mfg, 6);
    chip.tx_irq = 0x02; /* every transmission completes */
    chip.attach();
    Model.protocol = PROTOCOL_DEVO;
    Model.num_channels = 8;
    Model.tx_power = TXPOWER_30mW;
    Model.proto_opts[0] = 1;
    Model.fixed_id = 123456;
    Channels[0] = -10000;
    Channels[5] = 5000;
    DEVO_Cmds(PROTOCMD_INIT);
    // Taken after the init command, so both decoders see just the traffic of the callbacks below.
    size_t from = test_bus.size();
    for (int i = 0; i < 40; i++)
        timer_callback();
    auto want = cyrf_packets(cyrf_xacts(from));
    auto got = Replay(from);
    // A packet takes two timer callbacks, so 40 of them give 20.
    ASSERT_EQ(20u, want.size());
    // The loop below indexes both lists together, so a difference in length has to end the test
    // here.
    ASSERT_EQ(want.size(), got.size());
    /* and each went out on the channel last tuned before it */
    auto xs = cyrf_xacts(from);
    std::vector<u8> channels;
    // The transactions are walked in order: a write to the channel register updates ch, and a
    // write to the transmit buffer notes the ch in force. Entry i of channels therefore belongs to
    // packet i.
    u8 ch = 0;
    for (const CyrfXact &x : xs) {
        if (x.write && x.reg == CYRF_00_CHANNEL)
            ch = x.data[0];
        if (x.write && x.reg == CYRF_20_TX_BUFFER)
            channels.push_back(ch);
    }
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(want[i], Payload(got[i])) << i;
        EXPECT_EQ(channels[i], got[i].channel) << i;
    }
}

TEST_F(RadioLog, A7105PacketWithItsIdAndTheFakesDecoderAgrees)
{
    Bytes pkt = {0x58, 0xFD, 0x25, 0xF9, 0x71, 0x00, 0x11, 0x22};
    A7105_WriteID(0x5475C52Au);
    A7105_SetPower(TXPOWER_150mW);
    A7105_WriteReg(A7105_0F_PLL_I, 12); /* WriteData tunes again */
    A7105_WriteData(pkt.data(), (u8)pkt.size(), 44);
    A7105_Strobe(A7105_TX); /* the same FIFO, sent again */
    auto got = Replay();
    // A second, separate decoding of the same log; both must agree on data, channel and power.
    auto want = a7105_packets();
    // The strobe alone sends the loaded bytes once more, so one WriteData leads to two packets
    // with equal contents.
    ASSERT_EQ(2u, got.size());
    ASSERT_EQ(2u, want.size());
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(A7105, got[i].chip);
        EXPECT_EQ(44, got[i].channel);
        // Power is reported as the value the driver derives from the setting, not as the TXPOWER_
        // number itself.
        EXPECT_EQ(A7105_PowerValue(TXPOWER_150mW), got[i].power);
        EXPECT_EQ(pkt, Payload(got[i]));
        EXPECT_EQ(want[i].data, Payload(got[i]));
        EXPECT_EQ(want[i].channel, got[i].channel);
        EXPECT_EQ(want[i].power, got[i].power);
        EXPECT_STREQ("id=5475C52A", got[i].detail);
    }
}

TEST_F(RadioLog, Cc2500SendsWhatItsFifoHolds)
{
    Bytes pkt = {0x11, 0x03, 0x01, 0xAA, 0xBB};
    CC2500_WriteReg(CC2500_0A_CHANNR, 0x81);
    CC2500_WriteReg(CC2500_09_ADDR, 0x35);
    CC2500_WriteReg(CC2500_3E_PATABLE, 0xFE);
    CC2500_WriteData(pkt.data(), (u8)pkt.size());
    CC2500_Strobe(CC2500_STX); /* nothing left in the FIFO: nothing sent */
    /* a burst write moves through the registers: CHANNR is the second */
    const u8 two[2] = {0x77, 0x42};
    // 0x77 lands in the address register and 0x42 in the one after it, the channel.
    CC2500_WriteRegisterMulti(CC2500_09_ADDR, two, 2);
    CC2500_WriteData(pkt.data(), 2);
    auto got = Replay();
    ASSERT_EQ(2u, got.size());
    // Channel and power are printed in decimal, address and payload in hex: 0x81 appears as 129
    // and 0xFE as 254.
    EXPECT_EQ("CC2500 ch=129 power=254 addr=35 len=5: 11 03 01 AA BB", Line(got[0]));
    EXPECT_EQ(0x42, got[1].channel);
    EXPECT_STREQ("addr=77", got[1].detail);
    EXPECT_EQ(Bytes(pkt.begin(), pkt.begin() + 2), Payload(got[1]));
}

TEST_F(RadioLog, Nrf24PlainPacketWithRateAndAddress)
{
    static const u8 addr[5] = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5};
    NRF24L01_Initialize();
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRF24L01_SetPower(TXPOWER_30mW);
    NRF24_SetAddress(addr, 5);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 61);
    Bytes pkt = {1, 2, 3, 4, 5, 6};
    NRF24L01_WritePayload(pkt.data(), (u8)pkt.size());
    auto got = Replay();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ("NRF24L01 ch=61 power=2 rate=250K addr=C1C2C3C4C5 len=6: 01 02 03 04 05 06", Line(got[0]));
}

TEST_F(RadioLog, Bk2421BankOneWritesLeaveTheChannelAlone)
{
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 10);
    NRF24L01_Activate(NRF24L01_ACTIVATE_BANK);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0x99); /* a bank-1 register of the same number */
    // The same command switches back to bank 0. A decoder that ignored the bank would report 0x99
    // as the channel instead of 10.
    NRF24L01_Activate(NRF24L01_ACTIVATE_BANK);
    u8 b = 7;
    NRF24L01_WritePayload(&b, 1);
    auto got = Replay();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(10, got[0].channel);
}

/* XN297 frames come out unwrapped: the XN297 address and payload, whether the
 * frame was scrambled, and its CRC when it had one. */
TEST_F(RadioLog, Xn297FramesAreUnwrapped)
{
    // addr_len selects how many bytes of the address below are used, so length 3 shows as A1A2A3.
    struct {
        int addr_len;
        int scrambled;
        int crc;
        const char *detail;
    } cases[] = {
        {5, 1, 1, "xn297 addr=A1A2A3A4A5 scrambled crc=ok"}, {5, 0, 1, "xn297 addr=A1A2A3A4A5 plain crc=ok"},
        {4, 1, 1, "xn297 addr=A1A2A3A4 scrambled crc=ok"},   {3, 1, 1, "xn297 addr=A1A2A3 scrambled crc=ok"},
        {3, 1, 0, "xn297 addr=A1A2A3 scrambled crc=none"},   {5, 1, 0, "xn297 addr=A1A2A3A4A5 scrambled crc=none"},
    };
    static const u8 addr[5] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    Bytes msg = {0x00, 0x10, 0x7F, 0x80, 0xFF, 0x5A, 0xA5, 0x01, 0x02};
    for (auto &c : cases) {
        // Replay starts at the first event, so frames of earlier cases left in the log would break
        // the count of one packet.
        TEST_Reset();
        NRF24L01_Initialize();
        XN297_SetScrambledMode(c.scrambled ? XN297_SCRAMBLED : XN297_UNSCRAMBLED);
        XN297_SetTXAddr(addr, c.addr_len);
        // 0x08 is added just for the cases that expect a CRC; without it the detail has to read
        // crc=none.
        XN297_Configure(c.crc ? 0x08 | 0x02 : 0x02);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, 30);
        XN297_WritePayload(msg.data(), (int)msg.size());
        auto got = Replay();
        ASSERT_EQ(1u, got.size()) << c.detail;
        EXPECT_EQ(msg, Payload(got[0])) << c.detail;
        EXPECT_EQ(30, got[0].channel);
        // A substring search, so the detail may hold more text than the part given in the table.
        EXPECT_NE(std::string::npos, std::string(got[0].detail).find(c.detail)) << got[0].detail;
    }
    // The cases change the scrambling mode; it is left scrambled whichever case comes last.
    XN297_SetScrambledMode(XN297_SCRAMBLED);
}

TEST_F(RadioLog, TransfersOutsideAChipSelectAndUnknownModulesAreIgnored)
{
    std::vector<RadioPacket> out;
    RADIOLOG_Init(collect, &out);
    // The decoder is fed by hand here, because the drivers would select their own chip first.
    // These two bytes write the transmit command to a CYRF6936, but no chip is selected yet.
    RADIOLOG_Transfer(0x80 | CYRF_02_TX_CTRL);
    RADIOLOG_Transfer(CYRF_TX_GO);
    RADIOLOG_Select(MULTIMOD, 1);
    // The same two bytes with a module selected that is none of the decoded chips.
    RADIOLOG_Transfer(0x80 | CYRF_02_TX_CTRL);
    RADIOLOG_Transfer(CYRF_TX_GO);
    RADIOLOG_Select(MULTIMOD, 0);
    EXPECT_TRUE(out.empty());
    RADIOLOG_Init(NULL, NULL);
}
