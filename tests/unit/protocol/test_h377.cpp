/* The H377 protocol against the fake nRF24L01: the fixed ids that bind at
 * the start, HiSky's "Default" packets for six channels, and the console
 * echo of every command and packet. */
#include "hisky_air.h"

class H377 : public HiskyFamilyTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_H377, H377_Cmds, 6); }
};

// The ids sit on both sides of the range's ends: 99 and 109 must not bind, 100 and 108 must. Each
// verdict is checked three ways: the bind time, the autobind answer and the channel of the first
// packet.
TEST_F(H377, FixedIdsThatBindAtTheStart)
{
    struct {
        u32 fixed;
        bool binds;
    } cases[] = {{0, true},   {1, false},  {99, false},  {100, true},
                 {104, true}, {108, true}, {109, false}, {123456, false}};
    for (auto &c : cases) {
        // Clears the bind time left by the case before, which would otherwise pass for this one's.
        PROTOCOL_SetBindState(0);
        Init(c.fixed, 0);
        EXPECT_EQ(c.binds ? 8000u : 0u, PROTOCOL_Binding()) << c.fixed;
        EXPECT_EQ(c.binds, (bool)H377_Cmds(PROTOCMD_CHECK_AUTOBIND)) << c.fixed;
        chip.sent.clear();
        run_packets(1);
        EXPECT_EQ(c.binds ? HISKY_BIND_CHANNEL : ids_hops(ids_bytes(c.fixed, 4), 20, 0, 79)[0], chip.sent[0].channel);
    }
    // The last id tried, 123456, does not bind at the start, so the 8000 here can come only from
    // the bind command.
    PROTOCOL_SetBindState(0);
    proto_state = PROTO_INIT | PROTO_READY;
    H377_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(8000u, PROTOCOL_Binding()) << "Bind always binds";
}

TEST_F(H377, FiveBindPacketsThenHiskyDefaultPacketsOfSixChannels)
{
    Init(0, 0);
    const NrfBytes addr = ids_bytes(0, 4);
    const NrfBytes hops = ids_hops(addr, 20, 0, 79);
    const s32 ch[6] = {10000, -5000, 2500, 0, -10000, 1};
    for (int i = 0; i < 6; i++)
        Channels[i] = ch[i];
    // Ten packets are five pairs of bind and data. There are four different bind packets, so the
    // fifth is number 0 again.
    run_packets(10);
    for (int i = 0; i < 10; i += 2) {
        EXPECT_EQ(bind_packet(addr, hops, (i / 2) % 4, 10), chip.sent[i].payload);
        EXPECT_EQ(HISKY_BIND_ADDR, chip.sent[i].address);
        std::vector<int> v = split10_decode(chip.sent[i + 1].payload, 8);
        // Values are 500 + ch * 450 / 10000, cut toward zero: -5000 gives 275. Channel 3 is
        // subtracted instead: 500 - 112 = 388.
        EXPECT_EQ((std::vector<int>{950, 275, 388, 500, 50, 500, 500, 500}), v)
            << "channel 3 reversed; 7 and 8 not the model's: 500";
        EXPECT_EQ(hops[i / 2], chip.sent[i + 1].channel);
    }
    EXPECT_EQ(0u, PROTOCOL_Binding());
    EXPECT_EQ(6u, H377_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(6u, H377_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
}

TEST_F(H377, EchoesEveryCommandAndPacket)
{
    TEST_ClearConsole();
    Init(5, 0);
    H377_Cmds(PROTOCMD_NUMCHAN);
    H377_Cmds(PROTOCMD_RESET);
    const std::string &con = TEST_Console();
    EXPECT_EQ(0u, con.find("=>H377 : cmd 0 PROTOCMD_INIT\n"));
    EXPECT_NE(std::string::npos, con.find("=>H377 : cmd 4 PROTOCMD_NUMCHAN\n"));
    EXPECT_NE(std::string::npos, con.find("=>H377 : cmd 11 PROTOCMD_RESET\n"));
    // Started again before the console is cleared, so only the echoes of the two packets are
    // counted.
    Init(5, 0);
    TEST_ClearConsole();
    Channels[0] = 10000;
    run_packets(2);
    EXPECT_EQ(2u, std::count(TEST_Console().begin(), TEST_Console().end(), '\n'));
    // The first eight bytes are the low bytes: 950 = 0x3B6 gives b6, 500 = 0x1F4 gives f4. The
    // last two hold the upper bits, two per channel from the lowest up: 3, 1, 1, 1 make 0x57 and
    // 1, 1, 1, 1 make 0x55.
    char head[64];
    snprintf(head, sizeof(head), "=>H377 : chan 0x%02x, bind 0, data b6 f4 f4 f4 f4 f4 f4 f4 57 55\n",
             ids_hops(ids_bytes(5, 4), 20, 0, 79)[0]);
    EXPECT_EQ(0u, TEST_Console().find(head));
}

TEST_F(H377, LongRunOnABusWithoutAChip)
{
    for (int zeros = 0; zeros < 2; zeros++) {
        bus_without_chip(zeros);
        Init(0, 0);
        long packets = 0;
        // One data packet in nine calls makes 5000, and the five bind packets come on top.
        for (int k = 0; k < 45000; k++) {
            ASSERT_EQ(100, step());
            packets += payload_writes();
        }
        EXPECT_EQ(45000 / 9 + 5, packets);
    }
}
