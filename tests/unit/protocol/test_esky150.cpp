/* The ESky150 protocol against the fake nRF24L01: the bind ("Re-bind",
 * PROTOCMD_BIND) with its five packets and the done tune, each update sent
 * twice with the two hop channels alternating, the 12-bit fields and 2-bit
 * switches worked out by hand and read back, and long runs without a chip. */
#include "../music/tune_dir.h"
#include "nrf24_ids.h"
#include "nrf24_protocol_test.h"
#include <random>

static const NrfBytes BIND_ADDR = {0x69, 0x96, 0xC3, 0x3C, 0x5A};

// A data packet taken apart: bytes 0 and 1 are the hop channels, 2 to 7 the sticks, 8 the
// switches, and byte 14 the sum of the 14 before it.
struct E2Packet {
    u8 hop[2];
    int stick[4];
    int aux[3];
    bool sum_ok;
};

static E2Packet decode(const NrfBytes &p)
{
    E2Packet d = {};
    u8 sum = 0;
    for (int i = 0; i < 14; i++)
        sum += p[i];
    d.sum_ok = p.size() == 15 && sum == p[14];
    d.hop[0] = p[0];
    d.hop[1] = p[1];
    /* 48 bits of four 12-bit fields, most significant first */
    u64 bits = 0;
    for (int i = 2; i < 8; i++)
        bits = bits << 8 | p[i];
    // The first field sits in bits 47 to 36, hence the shift by 36. Bytes 7D 03 E8 give 0x7D0 =
    // 2000, then 0x3E8 = 1000.
    for (int k = 0; k < 4; k++)
        d.stick[k] = (int)((bits >> (36 - 12 * k)) & 0xFFF);
    // Channel 5 is in the lowest two bits: 0x08 reads as 0, 2, 0.
    for (int k = 0; k < 3; k++)
        d.aux[k] = (p[8] >> (2 * k)) & 3;
    return d;
}

// The lower end of each range belongs to it: -5001 gives 0, -5000 gives 1, 0 gives 2 and 5000
// gives 3.
static int aux_expect(s32 ch) { return ch < -5000 ? 0 : ch < 0 ? 1 : ch < 5000 ? 2 : 3; }

class Esky150 : public NrfProtocolTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_ESKY150, ESKY150_Cmds, 7); }
};

TEST_F(Esky150, BindWithFivePacketsAndTheDoneTune)
{
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    TEST_ClearConsole();
    Init(0, 0);
    EXPECT_EQ("ESky2 protocol started\n", TEST_Console());
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "\"Re-bind\" No";
    EXPECT_EQ(0u, ESKY150_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(11000u, msec_cbtime[2]);
    // The second argument sets "Re-bind" to Yes. The countdown of 10 ms is the length of five
    // packets 2000 us apart.
    Init(0, 1);
    EXPECT_EQ(10u, PROTOCOL_Binding());
    EXPECT_EQ(1u, ESKY150_Cmds(PROTOCMD_CHECK_AUTOBIND));
    const NrfBytes addr = ids_bytes(0, 5);
    const NrfBytes hops = ids_hops(addr, 2, 2, 79);
    NrfBytes bind_pkt = hops;
    bind_pkt.insert(bind_pkt.end(), addr.begin(), addr.end());
    // Two hop channels and five address bytes make 7; resize fills bytes 7 to 13 with zeros, so
    // that the sum lands at byte 14 as in a data packet.
    bind_pkt.resize(14);
    u8 sum = 0;
    for (u8 b : bind_pkt)
        sum += b;
    bind_pkt.push_back(sum);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(bind_pkt, packet_after(2000)) << i;
        EXPECT_EQ(BIND_ADDR, chip.sent.back().address);
        EXPECT_EQ(1, chip.sent.back().channel);
    }
    EXPECT_EQ(0u, PROTOCOL_Binding());
    EXPECT_EQ((std::vector<int>{MUSIC_DONE_BINDING}), TuneDir::Events());
    packet_after(4800);
    EXPECT_EQ(addr, chip.sent.back().address);
    // The command starts a bind by itself, without another Init and after data packets have
    // already gone out.
    ESKY150_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(10u, PROTOCOL_Binding());
}

TEST_F(Esky150, EachUpdateTwiceOnAlternatingChannels)
{
    Init(42, 0);
    const NrfBytes hops = ids_hops(ids_bytes(42, 5), 2, 2, 79);
    // The channel moves before every packet, so a repeat that read it again would show. Packet 3
    // is sent with the input at 300 but must still carry 200, that is 1500 + 10, on the second hop
    // channel.
    for (int i = 0; i < 12; i++) {
        Channels[0] = i * 100;
        E2Packet d = decode(packet_after(4800));
        EXPECT_TRUE(d.sum_ok);
        EXPECT_EQ(hops[(i / 2) % 2], chip.sent.back().channel) << i;
        EXPECT_EQ(hops[0], d.hop[0]);
        EXPECT_EQ(hops[1], d.hop[1]);
        EXPECT_EQ(1500 + (i / 2 * 2) * 100 * 500 / 10000, d.stick[0]) << "read for the first of the two";
    }
}

TEST_F(Esky150, PacketsByHandAndRoundTrip)
{
    const s32 ch[7] = {10000, -10000, 5000, 0, -5001, 4999, 5000};
    for (int i = 0; i < 7; i++)
        Channels[i] = ch[i];
    Model.num_channels = 6;
    Init(42, 0);
    // The comparison leaves out the hop bytes at the front and the sum at the end, which depend on
    // the id.
    NrfBytes p = packet_after(4800);
    /* 2000 = 0x7D0, 1000 = 0x3E8, 1750 = 0x6D6, 1500 = 0x5DC; aux 0, 2 and
     * channel 7 beyond the model's six: 0 */
    EXPECT_EQ((NrfBytes{0x7D, 0x03, 0xE8, 0x6D, 0x65, 0xDC, 0x08, 0, 0, 0, 0, 0}),
              NrfBytes(p.begin() + 2, p.end() - 1));
    /* the other limits of the 2-bit values: -5000 is 1, 0 is 2, 5000 is 3 */
    Model.num_channels = 7;
    const s32 limits[3] = {-5000, 0, 5000};
    for (int k = 0; k < 3; k++)
        Channels[4 + k] = limits[k];
    // Inputs are read only for the first packet of a pair. After an odd number of packets the
    // repeat is still due and would carry the old values, so it is sent first.
    if (chip.sent.size() % 2)
        packet_after(4800);
    p = packet_after(4800);
    EXPECT_EQ(1 | 2 << 2 | 3 << 4, p[8]);
    Model.num_channels = 7;
    std::mt19937 rng(26);
    for (int run = 0; run < 200; run++) {
        s32 c[7];
        // The range of -15000 to 15000 goes past full throw on purpose: the sticks must reach 750
        // and 2250 without being limited, and both still fit in 12 bits.
        for (s32 &x : c)
            x = (s32)(rng() % 30001) - 15000;
        for (int i = 0; i < 7; i++)
            Channels[i] = c[i];
        if (chip.sent.size() % 2)
            packet_after(4800);
        E2Packet d = decode(packet_after(4800));
        ASSERT_TRUE(d.sum_ok);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(1500 + c[k] * 500 / 10000, d.stick[k]) << run;
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(aux_expect(c[4 + k]), d.aux[k]) << run;
    }
}

TEST_F(Esky150, AnswersAndLongRunOnABusWithoutAChip)
{
    EXPECT_EQ(7u, ESKY150_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(4u, ESKY150_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    // The table holds a name, its values and a null that closes them; the second null closes the
    // list.
    const char *const *o = (const char *const *)ESKY150_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_STREQ("Re-bind", o[0]);
    EXPECT_STREQ("No", o[1]);
    EXPECT_STREQ("Yes", o[2]);
    EXPECT_EQ(nullptr, o[3]);
    EXPECT_EQ(nullptr, o[4]);
    for (int zeros = 0; zeros < 2; zeros++) {
        bus_without_chip(zeros);
        Init(0, 1);
        long packets = 0;
        for (int k = 0; k < 20000; k++) {
            u16 d = step();
            ASSERT_TRUE(d == 2000 || d == 4800) << k;
            packets += payload_writes();
        }
        // Unlike a protocol that waits for the chip to report a packet as sent, this one writes a
        // payload at every step, whatever the empty bus reads back.
        EXPECT_EQ(20000, packets);
    }
}
