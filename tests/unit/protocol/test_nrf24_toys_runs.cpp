/* Every format of the nRF24L01 toy protocols on a bus without a chip (every
 * byte echoed, as on the desktop, or every read 0): a long run keeps its
 * rhythm and never stalls; and each runs under the real manager on the tick. */
#include "nrf24_toys.h"

// One parameter of the suite. opts[0] and opts[1] end up in Model.proto_opts[0] and [1].
// min_packets also picks the check in the manager test: above 0 something must be sent, 0 means
// nothing may be sent. Rows that leave out the last two fields get no bind and 3000 ms.
struct ToyRow {
    const char *name;
    int protocol;
    ProtoCmdFunc cmds;
    s16 opts[2];
    int min_packets;       /* at least this many in 20000 calls (0: it only listens) */
    bool bind = false;     /* PROTOCMD_BIND after the start */
    u32 manager_ms = 3000; /* time under the manager for the first packets */
};

// The minimum is a count over 20000 calls, so 19000 demands a payload on nearly every call, 9000
// on somewhat less than every second one, and 3 * 19000 nearly three per call.
static const ToyRow ROWS[] = {
    {"CX10 Green", PROTOCOL_CX10, CX10_Cmds, {0, 0}, 19000},
    {"CX10 Blue-A", PROTOCOL_CX10, CX10_Cmds, {1, 0}, 9000},
    {"CX10 Q282", PROTOCOL_CX10, CX10_Cmds, {3, 0}, 19000},
    {"CX10 Q242", PROTOCOL_CX10, CX10_Cmds, {7, 0}, 19000},
    {"CG023", PROTOCOL_CG023, CG023_Cmds, {0, 0}, 19000},
    {"CG023 YD-829 Dyn Trims", PROTOCOL_CG023, CG023_Cmds, {1, 1}, 19000},
    {"H8-3D", PROTOCOL_H8_3D, H8_3D_Cmds, {0, 0}, 19000},
    {"MT99XX MT9916", PROTOCOL_MT99XX, MT99XX_Cmds, {0, 0}, 19000},
    {"MT99XX YZ i6S", PROTOCOL_MT99XX, MT99XX_Cmds, {2, 0}, 19000},
    {"MT99XX LS114", PROTOCOL_MT99XX, MT99XX_Cmds, {3, 0}, 19000},
    {"Q303", PROTOCOL_Q303, Q303_Cmds, {0, 0}, 19000},
    {"Q303 CX10D", PROTOCOL_Q303, Q303_Cmds, {2, 0}, 19000},
    {"FY326", PROTOCOL_FY326, FY326_Cmds, {0, 0}, 19000},
    {"FY319", PROTOCOL_FY326, FY326_Cmds, {1, 1}, 0},
    {"ASSAN", PROTOCOL_ASSAN, ASSAN_Cmds, {0, 0}, 13000, false, 60000},
    {"ASSAN bind", PROTOCOL_ASSAN, ASSAN_Cmds, {0, 0}, 0, true, 60000},
    {"FQ777", PROTOCOL_FQ777, FQ777_Cmds, {0, 0}, 3 * 19000},
    {"iNAV", PROTOCOL_INAV, INAV_Cmds, {0, 0}, 19000},
    {"iNAV telemetry off", PROTOCOL_INAV, INAV_Cmds, {1, 0}, 19000},
    {"MJXq WLH08", PROTOCOL_MJXQ, MJXq_Cmds, {0, 0}, 19000},
    {"MJXq H26D", PROTOCOL_MJXQ, MJXq_Cmds, {3, 0}, 19000},
    {"HonTai", PROTOCOL_HONTAI, HonTai_Cmds, {0, 0}, 19000},
    {"HonTai JJRCX1", PROTOCOL_HONTAI, HonTai_Cmds, {1, 0}, 19000},
};

class ToyRuns : public NrfToyTest, public ::testing::WithParamInterface<ToyRow>
{
  protected:
    void SetUp() override { Prepare(GetParam().protocol, GetParam().cmds, 12); }
    // The second and third options are put in the model before Init, so they are in place when the
    // protocol starts. The bind command comes after the start.
    void start()
    {
        Model.proto_opts[1] = GetParam().opts[1];
        Model.proto_opts[2] = 0;
        Init(0, GetParam().opts[0]);
        if (GetParam().bind)
            GetParam().cmds(PROTOCMD_BIND);
    }
};

TEST_P(ToyRuns, LongRunOnABusWithoutAChip)
{
    // Pass 0 echoes the bytes, pass 1 answers 0 to each read. Both start again from a reset, so
    // the second does not inherit the state of the first.
    for (int zeros = 0; zeros < 2; zeros++) {
        TEST_Reset();
        TEST_SetMs(1000);
        if (zeros)
            TEST_SetBusResponder([](u8, int, int) -> u8 { return 0; });
        else
            TEST_SetBusResponder(nullptr);
        start();
        long packets = 0;
        u32 total = 0;
        for (int k = 0; k < 20000; k++) {
            size_t from = test_bus.size();
            // The return value is the wait until the next call. A 0 would mean that the protocol
            // has stopped asking for calls.
            u16 d = step();
            ASSERT_GT(d, 0) << "call " << k << (zeros ? " (reads 0)" : " (echo)");
            total += d;
            // A0 and B0 are the payload write commands, with and without acknowledge. They count
            // only directly after a chip select, so a data byte of the same value is not taken for
            // a packet. The loop starts at from + 1 because it looks one entry back.
            for (size_t i = from + 1; i < test_bus.size(); i++)
                if (test_bus[i].kind == BUS_XFER && test_bus[i - 1].kind == BUS_SELECT &&
                    (test_bus[i].out == 0xA0 || test_bus[i].out == 0xB0))
                    packets++;
            // Emptied on each call, or the log of 20000 calls would pile up in memory.
            test_bus.clear();
            TEST_ClearConsole();
        }
        EXPECT_GE(packets, GetParam().min_packets) << (zeros ? "reads 0" : "echo");
        // The average wait must stay below 60000. The sum cannot wrap: 20000 * 65535 is
        // 1310700000, which fits in 32 bits.
        EXPECT_LT(total, 20000u * 60000u);
    }
}

TEST_P(ToyRuns, RunsUnderTheManagerOnTheTick)
{
    Model.proto_opts[0] = GetParam().opts[0];
    Model.proto_opts[1] = GetParam().opts[1];
    PROTOCOL_Init(0);
    EXPECT_TRUE(proto_state & PROTO_READY);
    if (GetParam().bind)
        PROTOCOL_Bind();
    TEST_RunTicks(GetParam().manager_ms);
    EXPECT_TRUE(timer_enable & (1 << 2)) << "the protocol's timer runs";
    if (GetParam().min_packets)
        EXPECT_GT(chip.sent.size(), 0u) << "packets go out";
    else
        EXPECT_TRUE(chip.sent.empty()) << "it listens for its receiver";
    PROTOCOL_DeInit();
    // 0x08 leaves only EN_CRC set, so PWR_UP is clear.
    EXPECT_EQ(0x08, chip.config()) << "powered down";
    size_t n = chip.sent.size();
    TEST_RunTicks(1000);
    EXPECT_EQ(n, chip.sent.size()) << "and nothing more after it";
}

INSTANTIATE_TEST_SUITE_P(Toys, ToyRuns, ::testing::ValuesIn(ROWS), [](const ::testing::TestParamInfo<ToyRow> &info) {
    // GoogleTest takes only letters, digits and underscores in a parameter name, so "CX10 Blue-A"
    // becomes "CX10_Blue_A". Two rows must not end up with the same name after this. The cast
    // keeps a negative char out of isalnum, where it would be undefined.
    std::string s = info.param.name;
    for (char &c : s)
        if (!isalnum((unsigned char)c))
            c = '_';
    return s;
});
