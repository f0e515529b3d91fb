/* The rules the nRF24L01 protocols share: channel access, life cycle,
 * power, bind cues, transmit status and acknowledges, options. */
#include "../music/tune_dir.h"
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "nrf24_fake.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/xn297.h"
#include "tx.h"
#include "xn297_decode.h"
#include <algorithm>
#include <functional>

// Runs the shared nRF24L01 helpers against a fake chip that records bus transactions, the FIFOs
// and sent packets, so a test can check both what a helper returns and what it wrote. The fixture
// zeroes the model, transmitter and channel globals, and a test then sets just the fields it
// needs. Register checks compare whole transaction lists, so the order of writes counts as much as
// their values. Where earlier traffic would get in the way, a test notes the bus size first and
// reads from there. Teardown stops the timer and clears the protocol state, because both are
// globals that would reach into the next test.
class Nrf24Family : public ::testing::Test
{
  protected:
    FakeNrf24 chip;
    void SetUp() override
    {
        TEST_Reset();
        // A known start makes timer deadlines exact: a delay of 500 armed now is due at 1000 + 500
        // = 1500.
        TEST_SetMs(1000);
        memset(&Transmitter, 0, sizeof(Transmitter));
        memset(&Model, 0, sizeof(Model));
        for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
            Channels[i] = 0;
        chip.attach();
        // Leaves no traffic on the bus, and the tests that read the transaction list from its
        // beginning depend on that.
        NRF24L01_Initialize();
    }
    void TearDown() override
    {
        CLOCK_StopTimer();
        proto_state = 0;
    }
};

TEST_F(Nrf24Family, ChannelsCountFromOneAndSwitchesNeedAPositiveValue)
{
    Channels[0] = 7;
    // The array counts from 0 and the helpers from 1, so index 4 is channel 5 and index 11 is
    // channel 12.
    Channels[4] = 0;
    Channels[5] = 1;
    Channels[11] = -1;
    EXPECT_EQ(7, NRF24_Channel(1));
    EXPECT_EQ(0, NRF24_Channel(0));
    EXPECT_EQ(0, NRF24_Channel(13)) << "past the twelve outputs";
    EXPECT_FALSE(NRF24_On(5)) << "exactly 0 is off";
    EXPECT_TRUE(NRF24_On(6));
    EXPECT_FALSE(NRF24_On(12));
    /* sticks are held to full throw before scaling */
    Channels[0] = 15000;
    EXPECT_EQ(1023, NRF24_Stick(1, 0, 1023));
    EXPECT_EQ(0, NRF24_Stick(1, 1023, 0));
    // With full throw at 10000 either way, (-1 + 10000) * 1023 / 20000 is 511.4, cut to 511. The
    // reversed range goes down from 1023 by the same 511, which gives 512.
    EXPECT_EQ(511, NRF24_Stick(12, 0, 1023)) << "-1 truncates to 511";
    EXPECT_EQ(512, NRF24_Stick(12, 1023, 0));
}

static u16 dummy_cb(void) { return 100; }

TEST_F(Nrf24Family, StartClearsStateAndArmAnnouncesTheBind)
{
    struct {
        u8 bytes[6];
        u8 power;
    } state;
    // A non-zero fill, so that the zeros checked below can come only from the clearing.
    memset(&state, 0xAB, sizeof(state));
    Model.tx_power = TXPOWER_30mW;
    CLOCK_StartTimer(100, dummy_cb);
    // The power field lies inside the block being cleared, so it has to be filled after the
    // clearing; the other way round it would end as 0.
    NRF24_Start(&state, sizeof(state), &state.power);
    EXPECT_FALSE(timer_enable & (1 << 2)) << "the protocol timer stopped";
    EXPECT_EQ(0, state.bytes[0]);
    EXPECT_EQ(0, state.bytes[5]);
    EXPECT_EQ(TXPOWER_30mW, state.power);
    EXPECT_TRUE(test_bus.empty()) << "nothing goes to the chip";

    proto_state = PROTO_INIT | PROTO_READY;
    NRF24_Arm(17, 500, dummy_cb);
    EXPECT_EQ(17u, PROTOCOL_Binding());
    EXPECT_TRUE(timer_enable & (1 << 2));
    EXPECT_EQ(1500u, msec_cbtime[2]);
    EXPECT_EQ(dummy_cb, timer_callback);
    // The 17 announced above has to go first, or the 0 expected below could not show that a bind
    // time of 0 announces nothing.
    PROTOCOL_SetBindState(0);
    NRF24_Arm(0, 50000, dummy_cb);
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "no bind announced";
    EXPECT_EQ(51000u, msec_cbtime[2]);
}

TEST_F(Nrf24Family, BindCuesPlayTheirTunes)
{
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    proto_state = PROTO_INIT | PROTO_READY;
    PROTOCOL_SetBindState(100);
    NRF24_BindCueStart();
    NRF24_BindDone(1);
    EXPECT_EQ(0u, PROTOCOL_Binding());
    // The call before ended the bind, so it is announced again to show that an argument of 0 ends
    // it too.
    PROTOCOL_SetBindState(100);
    NRF24_BindDone(0);
    EXPECT_EQ(0u, PROTOCOL_Binding());
    // Three calls but two tunes: the start cue and the done cue of NRF24_BindDone(1).
    // NRF24_BindDone(0) ends the bind silently.
    EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM1, MUSIC_DONE_BINDING}), TuneDir::Events());
}

TEST_F(Nrf24Family, PowerChangeIsWrittenOnceOnTheNextPacket)
{
    Model.tx_power = TXPOWER_150mW;
    // The caller keeps the power last written to the chip. The helper compares it with the model's
    // and touches the register only when they differ, so it can be called for every packet.
    u8 applied = TXPOWER_150mW;
    NRF24_ApplyPower(&applied);
    EXPECT_TRUE(nrf_xacts().empty()) << "unchanged: nothing written";
    Model.tx_power = TXPOWER_10mW;
    NRF24_ApplyPower(&applied);
    EXPECT_EQ(TXPOWER_10mW, applied);
    // In 0x0B the power field, bits 2 and 1, holds 1, while bit 3 still selects 2 Mbit/s: a power
    // change must not disturb the data rate.
    EXPECT_EQ((std::vector<NrfXact>{NW(0x06, {0x0B})}), nrf_xacts());
    NRF24_ApplyPower(&applied);
    EXPECT_EQ(1u, nrf_xacts().size()) << "written once";
}

TEST_F(Nrf24Family, TraceIsOneConsoleLine)
{
    const u8 bytes[4] = {0xA5, 0x01, 0xFF, 0x10};
    // The last two arguments are the first index and the one past the last: byte 0, 0xA5, is not
    // printed, bytes 1 to 3 are.
    NRF24_Trace("head 7", bytes, 1, 4);
    EXPECT_EQ("head 7 01 ff 10\n", TEST_Console());
    EXPECT_EQ(1, test_printstr_calls);
    TEST_ClearConsole();
    // At three characters a byte, 200 bytes would need 600. The line has to stay within 160 and
    // still end in its newline.
    u8 many[200] = {};
    NRF24_Trace("x", many, 0, 200);
    EXPECT_LT(TEST_Console().size(), 161u) << "a long line is cut, never overrun";
    EXPECT_EQ('\n', TEST_Console().back());
}

TEST_F(Nrf24Family, UnsentPacketIsRetriedThenGivenUp)
{
    const u8 pl[3] = {1, 2, 3};
    // The fake keeps the payload in its transmit FIFO for as long as this is set.
    chip.hold_tx = true;
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WritePayload(pl, 3);
    // The count lives with the caller between calls. It must start at 0, and giving up sets it
    // back to 0 for the next packet.
    u8 tries = 0;
    for (int i = 0; i < NRF24_NOT_SENT_TRIES; i++)
        EXPECT_EQ(NRF24_NOT_SENT_RETRY, NRF24_WaitSent(&tries)) << "retry " << i;
    EXPECT_EQ(NRF24_NOT_SENT_TRIES * 20u, TEST_Console().size()) << "one line per retry";
    EXPECT_EQ(0u, TEST_Console().find("Packet not sent yet\n"));
    EXPECT_EQ(0, NRF24_WaitSent(&tries)) << "given up: the next packet goes out";
    EXPECT_EQ(0, tries);
    /* once it has left, the first look finds it sent */
    TEST_ClearConsole();
    chip.hold_tx = false;
    NRF24L01_GetStatus(); /* the chip moves on */
    // Giving up did not flush the FIFO: the held payload was still there and leaves now that the
    // hold is lifted.
    EXPECT_EQ(1u, chip.sent.size());
    EXPECT_EQ(0, NRF24_WaitSent(&tries));
    EXPECT_EQ("", TEST_Console());
    EXPECT_EQ(100, NRF24_NOT_SENT_RETRY);
    EXPECT_EQ(500, NRF24_ACK_RETRY);
}

TEST_F(Nrf24Family, AcknowledgedLinkReportsAckLossAndPayloads)
{
    const u8 pl[2] = {7, 7};
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x01);
    // The high nibble is the retransmit delay, the low one the number of retransmits: ten here,
    // which the lost packet below uses up.
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x1A);
    // One scripted outcome per packet, in order: a bare acknowledge, none at all, and an
    // acknowledge carrying three bytes.
    chip.acks = {{true, {}}, {false, {}}, {true, {0x11, 0x22, 0x33}}};
    NRF24L01_SetTxRxMode(TX_EN);
    EXPECT_EQ(NRF24_TX_PENDING, NRF24_TxStatus());

    NRF24L01_WritePayload(pl, 2);
    EXPECT_EQ(NRF24_TX_ACKED, NRF24_TxStatus());
    u8 buf[32];
    EXPECT_EQ(0, NRF24_ReadAckPayload(buf, 32)) << "no payload with this acknowledge";

    // Status flags stay set until a 1 is written to them. Without this the TX_DS of the first
    // packet would still be there and hide the loss of the second.
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WritePayload(pl, 2);
    EXPECT_EQ(NRF24_TX_LOST, NRF24_TxStatus());
    // That this equals the SETUP_RETR value is a coincidence: here the high nibble counts lost
    // packets and the low one the retransmits of the last packet.
    EXPECT_EQ(0x1A, NRF24L01_ReadReg(NRF24L01_08_OBSERVE_TX)) << "one lost, ten retransmits";
    // A packet that ran out of retransmits stays in the transmit FIFO, so it must be flushed or it
    // would stand in front of the next one.
    NRF24L01_FlushTx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);

    NRF24L01_WritePayload(pl, 2);
    EXPECT_EQ(NRF24_TX_ACKED, NRF24_TxStatus());
    chip.features = true;
    memset(buf, 0, sizeof(buf));
    EXPECT_EQ(2, NRF24_ReadAckPayload(buf, 2)) << "held to the caller's room";
    EXPECT_EQ(0x11, buf[0]);
    EXPECT_EQ(0x22, buf[1]);
    EXPECT_FALSE(NRF24L01_GetStatus() & (1 << NRF24L01_07_RX_DR)) << "RX_DR cleared";
    EXPECT_EQ(3u, chip.sent.size());
}

TEST_F(Nrf24Family, AckPayloadWiderThanTheChipIsDropped)
{
    // The chip's payloads end at 32 bytes, so a width of 40 cannot be real and reading that many
    // would overrun the buffer.
    chip.receive(NrfBytes(40, 0x5A)); /* a corrupt width */
    u8 buf[32];
    size_t from = test_bus.size();
    EXPECT_EQ(0, NRF24_ReadAckPayload(buf, 32));
    auto xs = nrf_xacts(from);
    // Exactly four transactions, which leaves no room for a payload read: the width is fetched,
    // found too large, and then come the flush and the clearing of RX_DR.
    ASSERT_EQ(4u, xs.size());
    EXPECT_EQ(NC(0x60, {40}), xs[1]);
    EXPECT_EQ(NC(0xE2), xs[2]) << "the receive FIFO is flushed";
    EXPECT_EQ(NW(0x07, {0x40}), xs[3]);
}

TEST_F(Nrf24Family, DefaultAnswersOfTheFamily)
{
    Model.fixed_id = 4242;
    CLOCK_StartTimer(100, dummy_cb);
    EXPECT_EQ(1u, NRF24_DefaultCmd(PROTOCMD_RESET));
    EXPECT_FALSE(timer_enable & (1 << 2));
    // 0x08 is the CRC enable bit alone; the power-up bit, 0x02, is clear.
    EXPECT_EQ(0x08, chip.config()) << "the chip is powered down";
    // Started again because the reset has stopped it; otherwise the check after DEINIT would pass
    // without DEINIT doing anything.
    CLOCK_StartTimer(100, dummy_cb);
    EXPECT_EQ(1u, NRF24_DefaultCmd(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2));
    EXPECT_EQ(4242u, NRF24_DefaultCmd(PROTOCMD_CURRENT_ID));
    EXPECT_EQ(-1, (int)(intptr_t)NRF24_DefaultCmd(PROTOCMD_TELEMETRYSTATE));
    for (auto cmd : {PROTOCMD_INIT, PROTOCMD_BIND, PROTOCMD_CHECK_AUTOBIND, PROTOCMD_NUMCHAN, PROTOCMD_GETOPTIONS,
                     PROTOCMD_SETOPTIONS, PROTOCMD_TELEMETRYTYPE})
        EXPECT_EQ(0u, NRF24_DefaultCmd(cmd)) << cmd;
}

TEST_F(Nrf24Family, OptionsOutOfRangeGoBackToTheirDefaults)
{
    // Each option is a name, its values and a NULL, and one more NULL ends the table. "Trim" gives
    // two numbers, the ends of a range, while the others list named choices picked by index.
    static const char *const table[] = {"Format", "A",  "B",  "C",   NULL, "Trim", "-127",
                                        "127",    NULL, "On", "Off", "On", NULL,   NULL};
    struct {
        // A choice index outside its list becomes 0: 3 is past A, B and C. A number is held to the
        // nearer end instead, so 128 gives 127 and -200 gives -127.
        s16 in[3], out[3];
    } cases[] = {
        {{2, -127, 1}, {2, -127, 1}},
        {{3, 128, 2}, {0, 127, 0}},
        {{-1, -200, -1}, {0, -127, 0}},
    };
    for (auto &c : cases) {
        memcpy(Model.proto_opts, c.in, sizeof(c.in));
        Model.proto_opts[3] = 99; /* no fourth option: left alone */
        EXPECT_EQ((uintptr_t)table, NRF24_Options(table));
        EXPECT_EQ(c.out[0], Model.proto_opts[0]);
        EXPECT_EQ(c.out[1], Model.proto_opts[1]);
        EXPECT_EQ(c.out[2], Model.proto_opts[2]);
        EXPECT_EQ(99, Model.proto_opts[3]);
    }
}

TEST_F(Nrf24Family, SetUpAndAddress)
{
    static const struct NRF24L01_RegValue table[] = {{NRF24L01_01_EN_AA, 0x01}, {NRF24L01_05_RF_CH, 0x22}};
    Model.tx_power = TXPOWER_100mW;
    NRF24_SetUp(table, 2, NRF24L01_BR_250K);
    const u8 addr[4] = {0x11, 0x22, 0x33, 0x44};
    NRF24_SetAddress(addr, 4);
    // The width register holds the width less two, so four bytes give 0x02. The same address goes
    // to the transmitter and to receive pipe 0, where acknowledges arrive.
    const std::vector<NrfXact> want = {
        NW(0x01, {0x01}),
        NW(0x05, {0x22}), /* the table */
        NW(0x06, {0x27}),
        NW(0x06, {0x27}), /* 250 kbit/s, then RF_PWR 3 (already there) */
        NW(0x07, {0x70}),
        NC(0xE1),
        NC(0xE2),
        NW(0x03, {0x02}),
        NW(0x10, {0x11, 0x22, 0x33, 0x44}),
        NW(0x0A, {0x11, 0x22, 0x33, 0x44}),
    };
    EXPECT_EQ(want, nrf_xacts());
    EXPECT_EQ(4, chip.address_width());
}

TEST_F(Nrf24Family, SendWritesChannelClearsAndPayload)
{
    const u8 pl[3] = {9, 8, 7};
    NRF24L01_SetTxRxMode(TX_EN);
    size_t from = test_bus.size();
    NRF24_Send(42, pl, 3);
    // The payload has to come last: in transmit mode the chip sends it as soon as it is written,
    // on whatever channel is set by then.
    EXPECT_EQ((std::vector<NrfXact>{NW(0x05, {42}), NC(0xE1), NW(0x07, {0x70}), NC(0xA0, {9, 8, 7})}), nrf_xacts(from));
    ASSERT_EQ(1u, chip.sent.size());
    EXPECT_EQ(42, chip.sent[0].channel);
}

TEST_F(Nrf24Family, IdBytesFollowTheModelRecipe)
{
    for (u32 fixed : {0u, 123456u}) {
        Model.fixed_id = fixed;
        u32 s = PROTO_ModelIdState();
        u8 id[9];
        NRF24_IdBytes(id, 9);
        for (int i = 0; i < 9; i++) {
            // Each state word gives four bytes, lowest first, and is then advanced. Byte 6 is bits
            // 16 to 23 of the second word, and byte 8 the lowest byte of the third.
            if (i == 4 || i == 8)
                PROTO_Advance(&s, 4);
            EXPECT_EQ((u8)(s >> (8 * (i % 4))), id[i]) << "byte " << i << " fixed id " << fixed;
        }
    }
    Model.fixed_id = 0;
    u8 a[5], b[5];
    NRF24_IdBytes(a, 5);
    Model.fixed_id = 1;
    NRF24_IdBytes(b, 5);
    EXPECT_NE(0, memcmp(a, b, 5)) << "a fixed id gives other bytes";
}

TEST_F(Nrf24Family, HopListsAreDistinctInRangeAndFollowTheId)
{
    struct {
        u8 count, low, high;
    } cases[] = {{16, 0, 79}, {4, 2, 77}, {20, 10, 29}, {15, 0, 14}, {30, 5, 14}};
    const u8 id[5] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    for (auto &c : cases) {
        u8 list[32], again[32];
        // 0xEE is 238, above every range used here, so it cannot be mistaken for a channel when
        // the entry after the list is checked.
        memset(list, 0xEE, sizeof(list));
        NRF24_HopList(id, 5, list, c.count, c.low, c.high);
        int n = std::min<int>(c.count, c.high - c.low + 1);
        std::vector<bool> seen(256);
        for (int i = 0; i < n; i++) {
            EXPECT_GE(list[i], c.low) << i;
            EXPECT_LE(list[i], c.high) << i;
            EXPECT_FALSE(seen[list[i]]) << "channel " << (int)list[i] << " twice";
            seen[list[i]] = true;
        }
        EXPECT_EQ(0xEE, list[n]) << "never more than the range holds";
        NRF24_HopList(id, 5, again, c.count, c.low, c.high);
        EXPECT_EQ(0, memcmp(list, again, (size_t)n)) << "the same id, the same list";
    }
    /* another id, another list */
    const u8 other[5] = {0x12, 0x34, 0x56, 0x78, 0x9B};
    u8 a[16], b[16];
    NRF24_HopList(id, 5, a, 16, 0, 79);
    NRF24_HopList(other, 5, b, 16, 0, 79);
    EXPECT_NE(0, memcmp(a, b, 16));
}

TEST_F(Nrf24Family, AckOutcomeLooksThenDecides)
{
    const u8 pl[2] = {1, 2};
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x01);
    NRF24L01_SetTxRxMode(TX_EN);
    u8 looks = 0;
    /* acknowledged */
    chip.acks = {{true, {}}, {false, {}}};
    NRF24_Send(5, pl, 2);
    EXPECT_EQ(NRF24_TX_ACKED, NRF24_AckOutcome(&looks));
    /* lost after the retransmits: dropped, so that the next one leaves */
    NRF24_Send(5, pl, 2);
    size_t from = test_bus.size();
    EXPECT_EQ(NRF24_TX_LOST, NRF24_AckOutcome(&looks));
    // Status 0x1E is MAX_RT, 0x10, with the pipe bits 0x0E that mean an empty receive FIFO. Only
    // MAX_RT is written back.
    EXPECT_EQ((std::vector<NrfXact>{NR(0x07, {0x1E}), NC(0xE1), NW(0x07, {0x10})}), nrf_xacts(from));
    EXPECT_EQ(2u, chip.sent.size()) << "not sent again";
    EXPECT_TRUE(chip.tx_fifo.empty());
    NRF24_Send(5, pl, 2);
    EXPECT_EQ(3u, chip.sent.size());
    // The script of two outcomes is used up by now; the fake acknowledges a packet that has no
    // entry.
    EXPECT_EQ(NRF24_TX_ACKED, NRF24_AckOutcome(&looks));
    /* a chip that never decides: pending for the looks, then lost */
    chip.hold_tx = true;
    NRF24_Send(5, pl, 2);
    // Starts at 1 because the last of the NRF24_ACK_LOOKS looks is the one that reports the loss:
    // one fewer are pending.
    for (int i = 1; i < NRF24_ACK_LOOKS; i++)
        ASSERT_EQ(NRF24_TX_PENDING, NRF24_AckOutcome(&looks)) << "look " << i;
    EXPECT_EQ(NRF24_TX_LOST, NRF24_AckOutcome(&looks));
    EXPECT_EQ(0, looks);
    EXPECT_TRUE(chip.tx_fifo.empty());
    /* a single look: pending is lost */
    NRF24_Send(5, pl, 2);
    EXPECT_EQ(NRF24_TX_LOST, NRF24_AckOnce());
    EXPECT_TRUE(chip.tx_fifo.empty());
    chip.hold_tx = false;
    NRF24_Send(5, pl, 2);
    EXPECT_EQ(NRF24_TX_ACKED, NRF24_AckOnce());
}

TEST_F(Nrf24Family, ByteFlagsAndPresentChannels)
{
    struct {
        s32 ch;
        u8 byte;
    } bytes[] = {{0, 128}, {-1, 128}, {-40, 127}, {10000, 255}, {-10000, 0}, {20000, 255}, {-20000, 0}, {5000, 191}};
    for (auto &c : bytes) {
        Channels[2] = c.ch;
        EXPECT_EQ(c.byte, NRF24_Byte(3)) << c.ch;
    }
    static const struct NRF24_Flag flags[] = {{5, 0x01}, {6, 0x10}, {12, 0x80}};
    Channels[4] = 1;
    Channels[5] = 0;
    Channels[11] = 300;
    // Channels 5 and 12 are on, so 0x01 | 0x80 = 0x81. Channel 6 sits at exactly 0, which is off;
    // its 0x10 joins in the next check.
    EXPECT_EQ(0x81, NRF24_Flags(flags, 3));
    Channels[5] = 2;
    EXPECT_EQ(0x91, NRF24_Flags(flags, 3));
    EXPECT_EQ(0x00, NRF24_Flags(flags, 0));
    Model.num_channels = 6;
    EXPECT_TRUE(NRF24_Present(1));
    EXPECT_TRUE(NRF24_Present(6));
    EXPECT_FALSE(NRF24_Present(7));
    EXPECT_FALSE(NRF24_Present(0));
}

TEST_F(Nrf24Family, ModesOfAnXn297LinkKeepTheChipsCrcOff)
{
    // An XN297 frame carries its own CRC inside the payload, so the chip must not add or check
    // another. 0x02 is power-up alone, and receiving adds 0x01; a plain link also has 0x0C, a
    // two-byte CRC.
    NRF24_SetMode(TX_EN, NRF24_XN297);
    EXPECT_EQ(0x02, chip.config());
    NRF24_SetMode(RX_EN, NRF24_XN297);
    EXPECT_EQ(0x03, chip.config());
    NRF24_SetMode(TX_EN, NRF24_PLAIN);
    EXPECT_EQ(0x0E, chip.config());
    NRF24_SetMode(RX_EN, NRF24_PLAIN);
    EXPECT_EQ(0x0F, chip.config());
    NRF24_SetMode(TXRX_OFF, NRF24_XN297);
    EXPECT_EQ(0x08, chip.config()) << "powered down, nothing more";
}

TEST_F(Nrf24Family, SendAnXn297Frame)
{
    const u8 pl[4] = {0x01, 0x80, 0x3C, 0xFF};
    const u8 addr[5] = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5};
    XN297_SetTXAddr(addr, 5);
    NRF24_SetMode(TX_EN, NRF24_XN297);
    size_t from = test_bus.size();
    NRF24_SendXN297(7, pl, 4);
    auto xs = nrf_xacts(from);
    ASSERT_EQ(4u, xs.size());
    EXPECT_EQ((std::vector<NrfXact>{NW(0x05, {7}), NC(0xE1), NW(0x07, {0x70})}),
              std::vector<NrfXact>(xs.begin(), xs.begin() + 3));
    ASSERT_EQ(1u, chip.sent.size());
    // The fourth transaction holds the encoded frame, so it is checked by decoding what was sent
    // instead of byte by byte.
    XnFrame f = xn297_decode(chip.sent[0], 5, 4, true, true);
    EXPECT_TRUE(f.preamble_ok && f.length_ok && f.crc_ok);
    EXPECT_EQ(NrfBytes(addr, addr + 5), f.address);
    EXPECT_EQ(NrfBytes(pl, pl + 4), f.payload);
    EXPECT_EQ(7, chip.sent[0].channel);
}

TEST_F(Nrf24Family, TakeReplyReadsWhatCameAndClearsTheWay)
{
    u8 buf[6] = {};
    EXPECT_EQ(0, NRF24_TakeReply(buf, 6, NRF24_PLAIN)) << "nothing came";
    chip.receive({1, 2, 3, 4, 5, 6});
    // A second packet waits behind the first: the older one is returned, and this one must be gone
    // after the flush.
    chip.receive({9, 9, 9, 9, 9, 9});
    EXPECT_EQ(1, NRF24_TakeReply(buf, 6, NRF24_PLAIN));
    EXPECT_EQ((NrfBytes{1, 2, 3, 4, 5, 6}), NrfBytes(buf, buf + 6));
    EXPECT_TRUE(chip.rx_fifo.empty()) << "the FIFO is flushed";
    EXPECT_FALSE(NRF24L01_GetStatus() & 0x70) << "and the flags cleared";

    const u8 addr[5] = {1, 2, 3, 4, 5};
    XN297_SetTXAddr(addr, 5);
    chip.receive(xn297_encode_reply({0xA5, 0x10, 0x00, 0xFF, 0x3C, 0x81}, 5, true));
    EXPECT_EQ(1, NRF24_TakeReply(buf, 6, NRF24_XN297));
    EXPECT_EQ((NrfBytes{0xA5, 0x10, 0x00, 0xFF, 0x3C, 0x81}), NrfBytes(buf, buf + 6));
}

TEST_F(Nrf24Family, LinkSetUpWithoutAcknowledges)
{
    Model.tx_power = TXPOWER_100mW;
    const u8 addr[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
    // Both kinds of link begin with these same writes, and differ only from the address on.
    const std::vector<NrfXact> start = {
        NW(0x01, {0x00}), NW(0x02, {0x01}), NW(0x04, {0x00}), /* no acknowledges, pipe 0 */
        NW(0x06, {0x0F}), NW(0x06, {0x0F}),                   /* 2 Mbit/s, 100 mW */
        NW(0x07, {0x70}), NC(0xE1),         NC(0xE2),         NW(0x11, {9}),
    };
    NRF24_SetUpLink(NRF24_PLAIN, addr, 5, 9, NRF24L01_BR_2M);
    EXPECT_EQ(nrf_cat({start,
                       {NW(0x03, {3}), NW(0x10, {0x11, 0x22, 0x33, 0x44, 0x55}),
                        NW(0x0A, {0x11, 0x22, 0x33, 0x44, 0x55}), NW(0x07, {0x70}), NW(0x00, {0x0E})}}),
              nrf_xacts());
    size_t from = test_bus.size();
    // Switched off beforehand, so that the scrambled address expected below shows the set-up
    // itself switching it on.
    XN297_SetScrambledMode(XN297_UNSCRAMBLED);
    NRF24_SetUpLink(NRF24_XN297, addr, 5, 9, NRF24L01_BR_2M);
    auto xs = nrf_xacts(from);
    ASSERT_GE(xs.size(), start.size() + 4);
    EXPECT_EQ(start, std::vector<NrfXact>(xs.begin(), xs.begin() + start.size()));
    EXPECT_EQ(NW(0x10, {0x55, 0x0F, 0x71, 0x0C, 0x00}), xs[start.size() + 1]) << "the XN297 preamble match";
    EXPECT_EQ(NW(0x0A, {0x11 ^ 0x85, 0x22 ^ 0xEA, 0x33 ^ 0x4B, 0x44 ^ 0xB1, 0x55 ^ 0xE3}), xs[start.size() + 3])
        << "scrambling switched on again";
    EXPECT_EQ(0x02, chip.config()) << "transmit, the chip's CRC off";
}
