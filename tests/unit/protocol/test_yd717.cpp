/* The YD717 protocol against the fake nRF24L01 with scripted acknowledges:
 * the check packet that stands the link, bind packets when the retransmits
 * run out (at the start and in flight), the 500 us looks, every format's
 * bind address and packets worked out by hand and read back, "USE A.ACK"
 * "No", and long runs without a chip. */
#include "../music/tune_dir.h"
#include "nrf24_ids.h"
#include "nrf24_protocol_test.h"
#include "protocol/spi/nrf24_family.h"
#include <random>

// Runs the YD717 protocol one callback at a time and judges it by what the fake chip recorded.
// init() selects format and acknowledge option and starts the protocol; step() and delays() then
// run its callbacks. Packet outcomes come from the chip.acks script in sending order, then from
// chip.ack_default, while chip.sent keeps the packets. A packet goes out in one step and its
// outcome is read in the next, so step counts matter: a lost check packet costs a step that sends
// nothing. PROTOCOL_Binding() gives the state, 0xFFFFFFFF while binding and 0 once the link
// stands.
static const NrfBytes BIND_ADDRS[5] = {
    {0x65, 0x65, 0x65, 0x65, 0x65}, {0x5C, 0x3A, 0x93, 0xE6, 0x0F}, {0xA9, 0x56, 0x3C, 0xC3, 0x71},
    {0x26, 0xD9, 0xB4, 0x4B, 0x8E}, {0x93, 0x6C, 0x59, 0xA6, 0x1D},
};

// A data packet split into its bytes, in sending order. The trims are the halves of rudder,
// elevator and aileron, and bit k of flags stands for channel 5 + k.
struct YdPacket {
    int throttle, rudder, elevator, aileron, trims[3];
    u8 flags;
    bool check_ok;
};

// Reads a payload back into fields; it must hold at least eight bytes. Eight-byte packets carry no
// check byte, so check_ok stays true for them; in nine-byte ones the last byte must be the
// complement of the sum of the first eight, modulo 256.
static YdPacket decode(const NrfBytes &p)
{
    YdPacket d = {p[0], p[1], p[2], p[3], {p[4], p[5], p[6]}, p[7], true};
    if (p.size() == 9) {
        u8 sum = 0;
        for (int i = 0; i < 8; i++)
            sum += p[i];
        // The cast is needed because ~ promotes sum to int: without it the right side would be
        // negative and could not equal a byte.
        d.check_ok = p[8] == (u8)~sum;
    }
    return d;
}

class Yd717 : public NrfProtocolTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_YD717, YD717_Cmds, 9); }
    // The option goes into the model before Init(), because the protocol sets up the chip's
    // acknowledge registers while starting. no_ack 0 is "Yes" and 1 is "No" in the "USE A.ACK"
    // list.
    void init(int format = 0, int no_ack = 0, u32 fixed = 0)
    {
        Model.proto_opts[1] = (s16)no_ack;
        Init(fixed, (s16)format);
    }
    // Runs n callbacks and returns the wait each one asked for. Many tests call it only to move
    // the protocol forward.
    std::vector<u16> delays(int n)
    {
        std::vector<u16> v;
        for (int i = 0; i < n; i++)
            v.push_back(step());
        return v;
    }
};

TEST_F(Yd717, AcknowledgedCheckPacketStandsTheLink)
{
    TuneDir dir;
    // Set up before init() so that the alarm of the starting bind is recorded along with the tune
    // that ends it.
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    init();
    const NrfBytes addr = ids_bytes(0, 5);
    // The order is checked as well as the values. Registers 0x10 and 0x0A get the same address
    // because the chip receives acknowledges on pipe 0 under the address it transmits to. CONFIG
    // comes last: 0x0E powers the chip up as a transmitter with a two-byte CRC.
    const std::vector<NrfXact> want = {
        NW(0x01, {0x01}), NW(0x02, {0x01}), NW(0x04, {0x13}), NW(0x11, {8}),    NW(0x06, {0x07}),
        NW(0x06, {0x05}), NW(0x07, {0x70}), NC(0xE1),         NC(0xE2),         NW(0x03, {3}),
        NW(0x10, addr),   NW(0x0A, addr),   NW(0x07, {0x70}), NW(0x00, {0x0E}),
    };
    EXPECT_EQ(want, nrf_xacts());
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding()) << "a bind without end time";
    EXPECT_EQ(1500u, msec_cbtime[2]);
    EXPECT_EQ((std::vector<u16>{1000, 1000, 1000}), delays(3));
    ASSERT_EQ(3u, chip.sent.size());
    for (auto &s : chip.sent) {
        EXPECT_EQ(addr, s.address) << "the data address from the first packet on";
        EXPECT_EQ(60, s.channel);
        EXPECT_EQ(8u, s.payload.size());
    }
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "the first acknowledge ends the bind";
    EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM1, MUSIC_DONE_BINDING}), TuneDir::Events());
}

TEST_F(Yd717, LostCheckPacketSendsBindPacketsUntilAcknowledged)
{
    for (int format = 0; format < 5; format++) {
        chip.sent.clear();
        // One entry per packet sent: the check packet is lost, then the first bind packet too, and
        // the second is acknowledged. Packets after the script runs out get the default outcome.
        chip.acks = {{false, {}}, {false, {}}, {true, {}}};
        // Clears the state left by the previous format's pass, so that each format starts its bind
        // afresh.
        PROTOCOL_SetBindState(0);
        init(format, 0, 77);
        const NrfBytes addr = ids_bytes(77, 5);
        NrfBytes bind_pkt = addr;
        // Five address bytes and these three make eight. Format 0 stops there, the others add a
        // zero for nine, and format 3 alone has 0 in place of 0x32.
        bind_pkt.insert(bind_pkt.end(), {0x56, 0xAA, (u8)(format == 3 ? 0 : 0x32)});
        if (format)
            bind_pkt.push_back(0);
        /* check, (lost) five bind packets, check, (lost... the bind packets'
         * own outcomes count for nothing) */
        delays(1 + 1 + 5);
        // Seven steps but six packets: the step that finds the check lost sends nothing.
        ASSERT_EQ(6u, chip.sent.size());
        for (int i = 1; i <= 5; i++) {
            EXPECT_EQ(BIND_ADDRS[format], chip.sent[i].address) << "format " << format;
            EXPECT_EQ(bind_pkt, chip.sent[i].payload) << "format " << format;
        }
        EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
        delays(2); /* the next check, acknowledged */
        EXPECT_EQ(addr, chip.sent[6].address);
        EXPECT_EQ(0u, PROTOCOL_Binding()) << "format " << format;
    }
}

TEST_F(Yd717, AcknowledgedBindPacketsDoNotStandTheLink)
{
    /* a receiver (or another model's) that answers on the bind address but
     * not on ours: only the check packet after the bind packets tells */
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    // Entry 0 is the lost check, entries 1 to 5 the acknowledged bind packets, entry 6 the second
    // check, lost again.
    chip.acks = {{false, {}}, {true, {}}, {true, {}}, {true, {}}, {true, {}}, {true, {}}, {false, {}}};
    init(0, 0, 77);
    delays(1 + 1 + 5); /* the lost check, five bind packets */
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    delays(2); /* the next check, lost */
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding()) << "still binding";
    EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM1}), TuneDir::Events());
    ASSERT_EQ(7u, chip.sent.size());
    EXPECT_EQ(ids_bytes(77, 5), chip.sent[6].address) << "the check went to our address";
    step();
    ASSERT_EQ(8u, chip.sent.size());
    EXPECT_EQ(BIND_ADDRS[0], chip.sent[7].address) << "then bind packets again";
    // One bind packet of this round has gone out already, so four remain. The two further steps
    // send the check and read its acknowledge, which comes from the default as the script is used
    // up.
    delays(4 + 2); /* the rest of them, then a check that is acknowledged */
    EXPECT_EQ(0u, PROTOCOL_Binding());
    EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM1, MUSIC_DONE_BINDING}), TuneDir::Events());
}

TEST_F(Yd717, LooksEvery500usAndBindsAgainAfterALossInFlight)
{
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    init(1);
    delays(3);
    EXPECT_EQ(0u, PROTOCOL_Binding());
    // From here the chip reports neither success nor loss, so the protocol has to keep looking
    // until it gives up by itself.
    chip.hold_tx = true;
    EXPECT_EQ(1000, step()); /* sent, not decided */
    for (int i = 1; i < NRF24_ACK_LOOKS; i++)
        ASSERT_EQ(500, step()) << "look " << i;
    // Taken before the step that gives up, so index n is the first packet sent after the loss: a
    // bind packet.
    size_t n = chip.sent.size();
    EXPECT_EQ(1000, step()) << "never decided: lost";
    chip.hold_tx = false;
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding()) << "binding again";
    step();
    EXPECT_EQ(BIND_ADDRS[1], chip.sent[n].address);
    EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM1, MUSIC_DONE_BINDING, MUSIC_TELEMALARM1}), TuneDir::Events());
    /* a retransmit loss decided by the chip */
    delays(10);
    EXPECT_EQ(0u, PROTOCOL_Binding());
    // One step sends the packet this entry fails, the second reads the loss, and the third sends a
    // bind packet.
    chip.acks = {{false, {}}};
    n = chip.sent.size();
    delays(2);
    step();
    EXPECT_EQ(BIND_ADDRS[1], chip.sent.back().address);
    EXPECT_GT(chip.sent.size(), n);
}

TEST_F(Yd717, WithoutAcknowledgesBindsOnceThenSends)
{
    chip.ack_default = false; /* would fail every packet if it were asked */
    init(2, 1);
    EXPECT_EQ(0x00, chip.regs[NRF24L01_01_EN_AA][0]);
    EXPECT_EQ(0x00, chip.regs[NRF24L01_04_SETUP_RETR][0]);
    delays(5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(BIND_ADDRS[2], chip.sent[i].address);
    // After five bind packets the bind is still open; it ends within the next three steps although
    // no outcome is ever good.
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    EXPECT_EQ((std::vector<u16>{1000, 1000, 1000}), delays(3));
    EXPECT_EQ(0u, PROTOCOL_Binding());
    EXPECT_EQ(ids_bytes(0, 5), chip.sent.back().address);
}

TEST_F(Yd717, PacketsByHandAndRoundTrip)
{
    init(0);
    delays(1);
    // In channel order: aileron, elevator, throttle, rudder, then five switches. Only values above
    // zero set a flag, so 1, 0, 1, 1, 1 gives 0x01 + 0x04 + 0x08 + 0x10 = 0x1D.
    const s32 ch[9] = {10000, -5000, 0, -10000, 1, 0, 1, 1, 1};
    for (int i = 0; i < 9; i++)
        Channels[i] = ch[i];
    step();
    /* throttle 128, rudder 255 - 0, elevator 64, aileron 255 - 255; trims
     * 127, 32, 0; flags of channels 5, 7, 8, 9 */
    EXPECT_EQ((NrfBytes{128, 255, 64, 0, 127, 32, 0, 0x1D}), chip.sent.back().payload);
    init(2); /* XinXun: the rudder is not reversed; nine bytes */
    delays(1);
    step();
    // The channels are unchanged. The sum is 128 + 64 + 32 + 29 = 253, or 0xFD, so the check byte
    // is 0x02.
    EXPECT_EQ((NrfBytes{128, 0, 64, 0, 0, 32, 0, 0x1D, (u8) ~(128 + 64 + 32 + 0x1D)}), chip.sent.back().payload);
    std::mt19937 rng(20);
    for (int format = 0; format < 5; format++) {
        init(format);
        delays(1);
        for (int run = 0; run < 60; run++) {
            s32 c[9];
            // Values from -15000 to 15000 also cover stick positions beyond the 10000 used above.
            for (s32 &x : c)
                x = (s32)(rng() % 30001) - 15000;
            for (int i = 0; i < 9; i++)
                Channels[i] = c[i];
            step();
            YdPacket d = decode(chip.sent.back().payload);
            ASSERT_EQ(format ? 9u : 8u, chip.sent.back().payload.size());
            EXPECT_TRUE(d.check_ok);
            EXPECT_EQ(ids_byte255(c[2]), d.throttle);
            EXPECT_EQ(format == 2 ? ids_byte255(c[3]) : 255 - ids_byte255(c[3]), d.rudder);
            EXPECT_EQ(ids_byte255(c[1]), d.elevator);
            EXPECT_EQ(255 - ids_byte255(c[0]), d.aileron);
            EXPECT_EQ(d.rudder / 2, d.trims[0]);
            EXPECT_EQ(d.elevator / 2, d.trims[1]);
            EXPECT_EQ(d.aileron / 2, d.trims[2]);
            u8 flags = 0;
            for (int k = 0; k < 5; k++)
                flags |= c[4 + k] > 0 ? (u8)(1 << k) : 0;
            EXPECT_EQ(flags, d.flags);
        }
    }
}

TEST_F(Yd717, AnswersOptionsAndPower)
{
    EXPECT_EQ(1u, YD717_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(9u, YD717_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(5u, YD717_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    // Not a valid format, as there are five; asking for the options must put it back to 0.
    Model.proto_opts[0] = 7;
    const char *const *o = (const char *const *)YD717_Cmds(PROTOCMD_GETOPTIONS);
    // Each option is its name, its values and a NULL; a further NULL ends the list. EXPECT_STREQ
    // accepts two NULLs as equal.
    const char *const want[] = {"Format", "YD717",     "Sky Wlkr", "XinXun", "Ni Hui", "SymaX4",
                                NULL,     "USE A.ACK", "Yes",      "No",     NULL,     NULL};
    for (size_t i = 0; i < NUM_ELEMS(want); i++)
        EXPECT_STREQ(want[i], o[i]) << i;
    EXPECT_EQ(0, Model.proto_opts[0]);
    init();
    delays(2);
    Model.tx_power = TXPOWER_100mW;
    delays(1);
    // A power change shows one packet late: the first packet after it still has the old level, the
    // second the new one.
    EXPECT_EQ(2, chip.sent.back().power);
    delays(1);
    EXPECT_EQ(3, chip.sent.back().power);
}

TEST_F(Yd717, LongRunOnABusWithoutAChip)
{
    for (int zeros = 0; zeros < 2; zeros++)
        for (int no_ack = 0; no_ack < 2; no_ack++) {
            bus_without_chip(zeros);
            init(4, no_ack);
            long packets = 0;
            for (int k = 0; k < 20000; k++) {
                u16 d = step();
                ASSERT_TRUE(d == 1000 || d == 500) << k;
                packets += payload_writes();
            }
            /* a bus of zeros never decides: 20 looks, then 5 bind packets
             * and the next check */
            EXPECT_GT(packets, zeros && !no_ack ? 2000 : 19000) << zeros << no_ack;
            // Only the undecided check keeps the bind open; without acknowledges, or when the bus
            // does not read as zeros, it ends.
            EXPECT_EQ(zeros && !no_ack ? 0xFFFFFFFFu : 0u, PROTOCOL_Binding());
        }
}
