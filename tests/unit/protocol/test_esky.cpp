/* The ESky protocol against the fake nRF24L01: no bind at the start, the
 * 1000 bind packets of PROTOCMD_BIND with their cues, the channel table from
 * the id with the values read once per pass, packets worked out by hand and
 * read back by an independent decoder, the "Packet not sent yet" retries, the
 * stop that leaves the chip alone, and long runs on a bus without a chip. */
#include "../music/tune_dir.h"
#include "nrf24_ids.h"
#include "nrf24_protocol_test.h"
#include <random>

static const NrfBytes BIND_ADDR = {0x96, 0x3C, 0xA5, 0x5A, 0xC3};

/* The six pulse widths of a data packet, big-endian; -1 for a bad sum. */
static std::vector<int> decode(const NrfBytes &p)
{
    if (p.size() != 13)
        return {};
    u8 sum = 0;
    for (int i = 0; i < 12; i++)
        sum += p[i];
    if (sum != p[12])
        return {-1};
    std::vector<int> v;
    for (int k = 0; k < 6; k++)
        v.push_back(p[2 * k] << 8 | p[2 * k + 1]);
    return v;
}

class Esky : public NrfProtocolTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_ESKY, ESKY_Cmds, 6); }
    NrfBytes data_packet() { return packet_after(3333); }
};

TEST_F(Esky, InitDoesNotBindAndTheTableCyclesWithValuesPerPass)
{
    Init(4321, 0);
    EXPECT_EQ(0u, PROTOCOL_Binding());
    EXPECT_EQ(0u, ESKY_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(51000u, msec_cbtime[2]);
    const NrfBytes addr = ids_bytes(4321, 5);
    const NrfBytes table = ids_hops(addr, 4, 0, 79);
    for (int i = 0; i < 12; i++) {
        Channels[0] = i * 100; /* changes with every packet */
        data_packet();
        EXPECT_EQ(table[i % 4], chip.sent.back().channel) << i;
        EXPECT_EQ(addr, chip.sent.back().address);
        EXPECT_EQ(1500 + (i / 4 * 4) * 100 * 500 / 10000, decode(chip.sent.back().payload)[0])
            << "read at the start of the pass only";
    }
}

TEST_F(Esky, BindSendsAThousandPacketsWithCues)
{
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    Init(0, 0);
    proto_state = PROTO_INIT | PROTO_READY;
    ESKY_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(3333u, PROTOCOL_Binding());
    const NrfBytes addr = ids_bytes(0, 5);
    const NrfBytes table = ids_hops(addr, 4, 0, 79);
    NrfBytes bind_pkt = addr;
    bind_pkt.insert(bind_pkt.end(), table.begin(), table.end());
    bind_pkt.insert(bind_pkt.end(), {0, 0, 0});
    u8 sum = 0;
    for (u8 b : bind_pkt)
        sum += b;
    bind_pkt.push_back(sum);
    for (int i = 0; i < 1000; i++) {
        ASSERT_EQ(3333, step());
        ASSERT_EQ(BIND_ADDR, chip.sent.back().address);
        ASSERT_EQ(50, chip.sent.back().channel);
        ASSERT_EQ(bind_pkt, chip.sent.back().payload);
        if (i < 999) {
            ASSERT_NE(0u, PROTOCOL_Binding()) << i;
        }
    }
    EXPECT_EQ(0u, PROTOCOL_Binding());
    EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM1, MUSIC_DONE_BINDING}), TuneDir::Events());
    data_packet();
    EXPECT_EQ(addr, chip.sent.back().address);
    EXPECT_EQ(table[0], chip.sent.back().channel);
}

TEST_F(Esky, PacketsByHandAndRoundTrip)
{
    Init(0, 0);
    const s32 ch[6] = {0, 10000, -10000, 5000, -15000, 3};
    for (int i = 0; i < 6; i++)
        Channels[i] = ch[i];
    EXPECT_EQ((NrfBytes{0x05, 0xDC, 0x07, 0xD0, 0x03, 0xE8, 0x06, 0xD6, 0x02, 0xEE, 0x05, 0xDC, 0x50}), data_packet());
    std::mt19937 rng(27);
    for (int run = 0; run < 200; run++) {
        s32 c[6];
        for (s32 &x : c)
            x = (s32)(rng() % 30001) - 15000;
        for (int i = 0; i < 6; i++)
            Channels[i] = c[i];
        while (chip.sent.size() % 4 != 0) /* to the start of a pass */
            data_packet();
        std::vector<int> v = decode(data_packet());
        ASSERT_EQ(6u, v.size()) << run;
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(1500 + c[k] * 500 / 10000, v[k]) << run;
    }
}

TEST_F(Esky, UnsentPacketRetriesAndStopLeavesTheChip)
{
    Init(0, 0);
    data_packet();
    chip.hold_tx = true;
    EXPECT_EQ(3333, step());
    TEST_ClearConsole();
    EXPECT_EQ(100, step());
    EXPECT_EQ("Packet not sent yet\n", TEST_Console());
    chip.hold_tx = false;
    NRF24L01_GetStatus();
    data_packet();
    Model.tx_power = TXPOWER_1mW;
    data_packet();
    EXPECT_EQ(2, chip.sent.back().power);
    data_packet();
    EXPECT_EQ(0, chip.sent.back().power);
    /* stop and reset answer 0 and leave the chip powered */
    test_bus.clear();
    EXPECT_EQ(0u, ESKY_Cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2));
    EXPECT_EQ(0u, ESKY_Cmds(PROTOCMD_RESET));
    EXPECT_TRUE(nrf_xacts().empty());
    EXPECT_EQ(6u, ESKY_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(6u, ESKY_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ(0u, ESKY_Cmds(PROTOCMD_GETOPTIONS));
}

TEST_F(Esky, LongRunOnABusWithoutAChip)
{
    for (int zeros = 0; zeros < 2; zeros++) {
        bus_without_chip(zeros);
        proto_state = PROTO_INIT | PROTO_READY;
        ESKY_Cmds(PROTOCMD_BIND);
        long packets = 0;
        for (int k = 0; k < 20000; k++) {
            u16 d = step();
            ASSERT_TRUE(d == 3333 || d == 100) << k;
            packets += payload_writes();
        }
        EXPECT_EQ(zeros ? 20000 / 16 : 20000, packets);
        EXPECT_EQ(0u, PROTOCOL_Binding()) << "through the 1000 bind packets either way";
    }
}
