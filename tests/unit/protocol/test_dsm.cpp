/*
 * Runs a DSM2/DSMX transmitter driver call by call against a simulated radio chip and compares its
 * bus traffic, packets, delays and decoded telemetry with values worked out by hand. A test fills
 * the global Model, Channels and Telemetry, starts the driver through init, moves past the start
 * with to_data, then draws packets or single timer steps. Transmit checks read the bus log back as
 * register transactions or as packets, while telemetry checks queue receiver replies and look at
 * the Telemetry store. Those globals, the simulated chip and the timer are shared by the cases of
 * a test, so settings must be made before init, and looped cases stop the timer before the next
 * start.
 */
#include "chip_proto.h"
#include "clock.h"
#include "cyrf_fake.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testradio.h"
#include "tx.h"
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

/* The transmitter id D4 62 D6 AD and what follows from it, worked out by hand:
 *   CRC seed base NOT 0xD462 = 0x2B9D (and NOT that, 0xD462, every other packet);
 *   SOP column (0xD4 + 0x62 + 0xD6 + 2) & 7 = 526 & 7 = 6, data column 1;
 *   data packets start D6 AD (DSMX) or 29 52 (DSM2, the bytes inverted).
 * The DSMX channel list of this id (NOT id = 0x2B9D2952, even: odd channels),
 * worked out with the generator's rule outside this code: */
static const std::vector<u8> DSMX_LIST = {51, 3,  31, 65, 35, 23, 19, 63, 73, 29, 71, 25,
                                          13, 55, 39, 27, 37, 5,  53, 67, 57, 17, 33};
static const u16 CRC = 0x2B9D;

/* PN codes of the cells these tests meet, from the code table (row, column). */
static const std::map<std::pair<int, int>, Bytes> PN = {
    {{0, 1}, {0x88, 0x17, 0x13, 0x3B, 0x2D, 0xBF, 0x06, 0xD6}},
    {{0, 2}, {0xF1, 0x94, 0x30, 0x21, 0xA1, 0x1C, 0x88, 0xA9}},
    {{0, 6}, {0xEF, 0x03, 0x95, 0x89, 0xB4, 0x71, 0x61, 0x9D}},
    {{0, 8}, {0xD7, 0xA1, 0x54, 0xB1, 0x5E, 0x89, 0xAE, 0x86}},
    {{1, 1}, {0x3F, 0x2C, 0x4E, 0xAA, 0x71, 0x48, 0x7A, 0xC9}},
    {{1, 2}, {0x17, 0xFF, 0x9E, 0x21, 0x36, 0x90, 0xC7, 0x82}},
    {{1, 6}, {0x1E, 0x6A, 0xF0, 0x37, 0x52, 0x7B, 0x11, 0xD4}},
    {{2, 0}, {0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97}},
    {{4, 4}, {0x5C, 0xD5, 0x9C, 0xB8, 0x46, 0x9C, 0x7D, 0x84}},
    {{2, 1}, {0x8E, 0x4A, 0xD0, 0xA9, 0xA7, 0xFF, 0x20, 0xCA}},
    {{2, 2}, {0x4C, 0x97, 0x9D, 0xBF, 0xB8, 0x3D, 0xB5, 0xBE}},
    {{2, 6}, {0xF4, 0xDA, 0x06, 0xDB, 0xBF, 0x4E, 0x6F, 0xB3}},
    {{3, 0}, {0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E}},
    {{3, 1}, {0x80, 0x69, 0x26, 0x80, 0x08, 0xF8, 0x49, 0xE7}},
    {{3, 2}, {0x7D, 0x2D, 0x49, 0x54, 0xD0, 0x80, 0x40, 0xC1}},
    {{3, 6}, {0xBF, 0x54, 0x98, 0xB9, 0xB7, 0x30, 0x5A, 0x88}},
    {{3, 7}, {0x35, 0xD1, 0xFC, 0x97, 0x23, 0xD4, 0xC9, 0x88}},
    {{3, 8}, {0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93}},
    {{4, 1}, {0xDC, 0x68, 0x08, 0x99, 0x97, 0xAE, 0xAF, 0x8C}},
    {{4, 2}, {0xC3, 0x0E, 0x01, 0x16, 0x0E, 0x32, 0x06, 0xBA}},
    {{4, 6}, {0x58, 0xB5, 0xB3, 0xDD, 0x0E, 0x28, 0xF1, 0xB0}},
};
// Expected second half of the data code when the OrangeRx option is on. Byte for byte it is the
// last byte of cell {3, 7}, 0x88, followed by the first seven bytes of cell {3, 8}.
static const Bytes ORANGERX = {0x88, 0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40};

static Bytes cat(const Bytes &a, const Bytes &b)
{
    // Works on a copy, so the constant tables passed in stay unchanged.
    Bytes v = a;
    v.insert(v.end(), b.begin(), b.end());
    return v;
}

// Joins register sequences in the order given. The result is built in a new vector, which is why
// callers can write want = cat({want, MORE}) with the target among the inputs.
static std::vector<CyrfXact> cat(std::initializer_list<std::vector<CyrfXact>> parts)
{
    std::vector<CyrfXact> v;
    for (auto &p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

// Register writes expected at the beginning of a start and again after a transmit error with
// telemetry on. Whole vectors are compared, so the order counts as much as the values.
static const std::vector<CyrfXact> START_UP = {
    W(0x03, {0x3F}), W(0x06, {0x4A}),
    W(0x12, {0x0A}), W(0x1B, {0x55}),
    W(0x1C, {0x05}), W(0x32, {0x3C}),
    W(0x35, {0x14}), W(0x01, {0x10}),
    W(0x28, {0x02}), W(0x24, {0x04, 0x33, 0x33}), /* the preamble 0x333304, low byte first */
};
// Extra writes when the start is a bind. Register 0x23 takes the 16-byte data code as two 8-byte
// writes, here the same half twice. The write of 13 to register 0x00 is also the one extra channel
// write that the set-up test subtracts when it counts the scan.
static const std::vector<CyrfXact> BIND_SETUP = {
    W(0x03, {0x3F}), W(0x10, {0x4A}), W(0x1E, {0x14}),        W(0x1F, {0x04}),
    W(0x14, {0x02}), W(0x00, {13}),   W(0x23, PN.at({0, 8})), W(0x23, PN.at({0, 8})),
};
// Writes that change from bind settings to data settings. The value 0xEA in register 0x10 appears
// in no other sequence here, so to_data uses it as the sign that channel selection has run.
static const std::vector<CyrfXact> TRANSFER = {W(0x03, {0x2F}), W(0x10, {0xEA}), W(0x1E, {0x00}), W(0x1F, {0x00})};
// Ends both a start and the DSM2 channel scan, so a search for it finds the scan's end first and
// the start's end later.
static const std::vector<CyrfXact> TX_MODE = {W(0x0F, {0x28}), W(0x0E, {0x80})};
// Expected when the first telemetry window opens; the write that starts the receiver follows it.
static const std::vector<CyrfXact> RX_MODE = {W(0x0F, {0x2C}), W(0x0E, {0x20})};

/* Per-packet codes: channel, CRC seed (low, high), SOP code, the two halves of the data code. */
static std::vector<CyrfXact> codes(u8 ch, u16 seed, const Bytes &sop, const Bytes &d1, const Bytes &d2)
{
    // The casts split the seed: 0x2B9D puts 0x9D in register 0x15 and 0x2B in register 0x16. The
    // two data halves go to the same register, so swapping d1 and d2 would be a different code.
    return {W(0x00, {ch}), W(0x15, {(u8)seed}), W(0x16, {(u8)(seed >> 8)}), W(0x22, sop), W(0x23, d1), W(0x23, d2)};
}

// Reads two bytes high byte first: 0x09, 0x56 gives 0x0956. The caller must make sure that at + 1
// is still inside the packet.
static u16 be16(const Bytes &b, size_t at) { return (u16)(b[at] << 8 | b[at + 1]); }

/* ---- an independent decoder of the data packet, from its layout ---- */

struct Slot {
    // When this is true the other fields are fillers (channel -1, value 0), so it has to be tested
    // before ch is used as an index.
    bool empty;
    int ch; /* channel number of the word */
    int v;  /* the b-bit value */
    // Bit 15 of the word. It is free in both formats: 11 value bits or 10, with channel numbers up
    // to 11 above them, end below it.
    bool high_bit;
};

/* Seven big-endian words at bytes 2-15: 0xFFFF is an empty slot, else the
 * value in the low `bits` bits, the channel number above it and bit 15 set on
 * slot 0 of packet B. */
static std::vector<Slot> decode(const Bytes &p, int bits)
{
    std::vector<Slot> v;
    for (int i = 0; i < 7; i++) {
        // The last word, i = 6, sits at bytes 14 and 15, so the packet must hold at least 16
        // bytes.
        u16 w = be16(p, 2 + 2 * i);
        // Must come before the split into fields: 0xFFFF would otherwise decode as channel 15 with
        // 11 bits or channel 31 with 10. No channel word can take this value, since the highest
        // channel sent is 11.
        if (w == 0xFFFF) {
            v.push_back({true, -1, 0, false});
            continue;
        }
        // Bit 15 is masked off before the shift so that it does not end up in the channel number.
        // With 11 bits, 0x0956 gives channel 1 and value 342; 0x8400 gives channel 0, value 1024
        // and the high bit set.
        v.push_back({false, (w & 0x7FFF) >> bits, w & ((1 << bits) - 1), (w & 0x8000) != 0});
    }
    return v;
}

/* A b-bit value back to a channel value: full throw is 341 (10 bits) or 682
 * (11 bits) either side of the middle. */
static int to_channel(int v, int bits)
{
    // With 10 bits the middle is 512 and 853 gives (853 - 512) * 10000 / 341 = 10000; with 11 bits
    // the middle is 1024 and 1365 gives 5000. Multiplying before dividing keeps the resolution,
    // but both directions truncate, so a round trip can miss by up to one step of the value.
    int max = 1 << bits, half = bits == 10 ? 341 : 682;
    return (v - max / 2) * 10000 / half;
}

// Fixture for the driver on the simulated chip. The usual order is Model settings and options,
// init, to_data, then packets, frames or step. Tests with several starts end each pass with
// CLOCK_StopTimer, so that no timer of the former start is left running into the next.
class Dsm : public ChipProto<FakeCyrf, CyrfDecoder, CYRF6936>
{
  protected:
    void SetUp() override
    {
        // The base goes first so that the settings below are the ones in force when the test body
        // starts.
        ChipProto::SetUp();
        Telemetry.capabilities = 1; /* the DSM family, as the manager types it */
        Transmitter.mode = MODE_1;  /* the sticks a bind watches are gui.aileron and gui.elevator */
        gui.aileron = gui.elevator = gui.throttle = gui.rudder = 5; /* centred */
        Model.protocol = PROTOCOL_DSMX;
        // Seven channels fill one packet, so tests that leave this alone get one packet per frame,
        // sent twice.
        Model.num_channels = 7;
    }
    void init(int protocol, int bind = 0)
    {
        // DSM2_Cmds is given just a command, so the choice between DSM2 and DSMX has to be in the
        // model before the call.
        Model.protocol = (u8)protocol;
        chip.regs[CYRF_10_FRAMING_CFG] = 0; /* to_data looks for the transfer set */
        test_bus.clear();                   /* the log of one start */
        // Goes back to the beginning together with the emptied log, so that packet reading starts
        // with this start's first transmission.
        sent.pos = 0;
        DSM2_Cmds(bind ? PROTOCMD_BIND : PROTOCMD_INIT);
    }
    // Sets all four options at once: an argument left out is written as 0, whatever an earlier
    // case had set. The order is that of the option table checked in the Commands test.
    void options(int telemetry, int orangerx = 0, int highspeed = 0, int flog_filter = 0)
    {
        Model.proto_opts[0] = (s16)telemetry;
        Model.proto_opts[1] = (s16)orangerx;
        Model.proto_opts[2] = (s16)highspeed;
        Model.proto_opts[3] = (s16)flog_filter;
    }
    /* Steps through the start (a bind's steps and the channel selection) to
     * the first data packet's call; a bind packet on the way is passed over. */
    void to_data()
    {
        // A plain start needs one step and a bind three (packet, status, selection). The limit of
        // five makes a driver that never gets there fail the check below instead of looping
        // forever. The register was zeroed in init; a leftover 0xEA would end the loop before
        // anything had run.
        for (int i = 0; i < 5 && chip.regs[CYRF_10_FRAMING_CFG] != 0xEA; i++)
            step();
        // Discards a bind packet, so that the next packets or frames call begins with data.
        sent.take();
        // A failed ASSERT leaves this helper but not the test that called it, so later checks of
        // that test still run.
        ASSERT_EQ(0xEA, chip.regs[CYRF_10_FRAMING_CFG]) << "the transfer set is written";
    }
    /* The data packets of the next `frames` frames: each is sent twice, once on
     * each of two radio channels; both copies must be the same. */
    std::vector<Bytes> frames(int frames)
    {
        // More than seven channels do not fit the seven slots of one packet, so a frame then has
        // packets A and B. The result holds one entry per packet: frames(2) with 12 channels
        // returns A, B, A, B.
        int per_frame = Model.num_channels > 7 ? 2 : 1;
        auto s = packets((size_t)(2 * per_frame * frames));
        std::vector<Bytes> v;
        // Pairs neighbouring transmissions, so the call must begin at a frame boundary; after an
        // odd number of packets the second copy of one would be compared with the first copy of
        // the next.
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            EXPECT_EQ(s[i].bytes, s[i + 1].bytes) << "the second copy of packet " << i / 2;
            v.push_back(s[i].bytes);
        }
        return v;
    }
};

TEST_F(Dsm, InitWritesTheSetUpAndArmsTheTimer)
{
    // Both protocols with and without a bind. They share one start sequence apart from the scan of
    // DSM2 and the extra writes of a bind.
    struct {
        int protocol, bind;
    } cases[] = {{PROTOCOL_DSMX, 0}, {PROTOCOL_DSMX, 1}, {PROTOCOL_DSM2, 0}, {PROTOCOL_DSM2, 1}};
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "protocol " << c.protocol << " bind " << c.bind);
        // Pins the clock so that the due time of the first call can be checked as an absolute
        // number, 1000 + 10000 = 11000.
        TEST_SetMs(1000);
        test_bus.clear();
        init(c.protocol, c.bind);
        auto xs = cyrf_xacts();
        /* the id is a fixed table: the chip's manufacturer id is never read */
        for (auto &x : xs)
            EXPECT_NE(CYRF_25_MFG_ID, x.reg);
        // Grows in the order the writes should appear: start-up, the bind settings if asked for,
        // transmit mode.
        std::vector<CyrfXact> want = START_UP;
        if (c.protocol == PROTOCOL_DSM2) {
            /* the quiet-channel scan (tested with the driver) ends in transmit mode */
            ASSERT_GT(xs.size(), START_UP.size() + 80);
            // The scan writes the channel register 80 times. A bind adds one more write, for
            // channel 13, which is taken off before comparing.
            EXPECT_EQ(80u, cyrf_writes_to(xs, CYRF_00_CHANNEL).size() - (c.bind ? 1 : 0));
            auto first = xs.begin() + (long)START_UP.size();
            // Searching from the end of START_UP finds the transmit mode that closes the scan, not
            // the one that closes the start. The size check above makes the iterator arithmetic
            // valid.
            auto end_of_scan = std::search(first, xs.end(), TX_MODE.begin(), TX_MODE.end());
            ASSERT_NE(xs.end(), end_of_scan);
            // Cuts the scan out together with its closing transmit mode. What remains must equal
            // the DSMX sequence, so one expectation serves both protocols.
            xs.erase(first, end_of_scan + (long)TX_MODE.size());
        }
        if (c.bind)
            want = cat({want, BIND_SETUP});
        want = cat({want, TX_MODE});
        EXPECT_EQ(want, xs);
        EXPECT_TRUE(timer_enable & (1 << 2));
        EXPECT_EQ(1000u + 10000u, msec_cbtime[2]) << "the first call 10000 us on";
        EXPECT_EQ(c.bind ? 1u : 0u, PROTOCOL_Binding() != 0) << "only a bind request opens the bind dialog";
        EXPECT_EQ(0u, DSM2_Cmds(PROTOCMD_CHECK_AUTOBIND)) << "no bind by itself";
        // Both are global. A bind left open would make the next case, a plain start, report a bind
        // of its own, and a timer bit left set would let its timer check pass without a new start.
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
    }
}

TEST_F(Dsm, BindSendsOneBindPacketThenSelectsChannels)
{
    init(PROTOCOL_DSMX, 1);
    size_t from = test_bus.size();
    // A braced list is evaluated from left to right, so the two steps run in this order. Their
    // delays add up to 10000.
    std::vector<u16> d = {step(), step()};
    auto xs = cyrf_xacts(from);
    EXPECT_EQ(std::vector<u16>({8500, 1500}), d);
    auto p = cyrf_packets(xs);
    ASSERT_EQ(1u, p.size()) << "a packet on the odd step, a status read on the even one";
    EXPECT_EQ(R(0x04, {0x00}), xs.back());
    // Moves the mark so that the comparison below sees the selection step alone.
    from = test_bus.size();
    EXPECT_EQ(10000, step()) << "channel selection, then the first data packet";
    /* the transfer set, transmit mode, the codes of the first radio channel
     * (51: row (51 - 2) mod 5 = 4) with the CRC seed base */
    EXPECT_EQ(cat({TRANSFER, TX_MODE, codes(51, CRC, PN.at({4, 6}), PN.at({4, 1}), PN.at({4, 2}))}), cyrf_xacts(from));
}

TEST_F(Dsm, BindPacketsWorkedOutByHand)
{
    /* bytes 0-1 the CRC seed base, 2-3 the id's bytes 2-3 inverted, 4-7 again,
     * 8-9 0x170 plus bytes 0-7 = 0x03F6, then 01, the channel count, the mode,
     * 00, and the sum continued over bytes 8-13 */
    struct {
        // Worked check sums of the first case: bytes 0-3 add up to 0x2B + 0x9D + 0x29 + 0x52 =
        // 323, and they come twice, so 0x170 + 646 = 1014 = 0x03F6. Continuing with 0x03 + 0xF6 +
        // 1 + 7 + 0xA2 + 0 = 419 gives 1433 = 0x0599. Changing any byte of an expected packet
        // means working out the sums after it again.
        int protocol;
        // Byte 11 carries the count actually sent, so 4 model channels appear as 6.
        u8 model_channels;
        int telemetry;
        u32 fixed_id;
        // Byte 12 is the mode. In these cases DSMX has 0xA2 with 7 channels and 0xB2 with
        // telemetry or 12 channels; DSM2 has 0x01 for one packet per frame, even with telemetry
        // on, and 0x02 for two.
        Bytes packet;
    } cases[] = {
        {PROTOCOL_DSMX,
         7,
         0,
         0,
         {0x2B, 0x9D, 0x29, 0x52, 0x2B, 0x9D, 0x29, 0x52, 0x03, 0xF6, 1, 7, 0xA2, 0, 0x05, 0x99}},
        {PROTOCOL_DSMX,
         7,
         1,
         0,
         {0x2B, 0x9D, 0x29, 0x52, 0x2B, 0x9D, 0x29, 0x52, 0x03, 0xF6, 1, 7, 0xB2, 0, 0x05, 0xA9}},
        {PROTOCOL_DSMX,
         12,
         0,
         0,
         {0x2B, 0x9D, 0x29, 0x52, 0x2B, 0x9D, 0x29, 0x52, 0x03, 0xF6, 1, 12, 0xB2, 0, 0x05, 0xAE}},
        {PROTOCOL_DSM2,
         4,
         1,
         0,
         {0x2B, 0x9D, 0x29, 0x52, 0x2B, 0x9D, 0x29, 0x52, 0x03, 0xF6, 1, 6, 0x01, 0, 0x04, 0xF7}},
        {PROTOCOL_DSM2,
         12,
         0,
         0,
         {0x2B, 0x9D, 0x29, 0x52, 0x2B, 0x9D, 0x29, 0x52, 0x03, 0xF6, 1, 12, 0x02, 0, 0x04, 0xFE}},
        /* a fixed id 2 turns the id's first byte into D6: seed base 0x299D */
        {PROTOCOL_DSMX,
         7,
         0,
         2,
         {0x29, 0x9D, 0x29, 0x52, 0x29, 0x9D, 0x29, 0x52, 0x03, 0xF2, 1, 7, 0xA2, 0, 0x05, 0x91}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.protocol << " " << (int)c.model_channels << " " << c.telemetry);
        Model.num_channels = c.model_channels;
        // Set for every case, also to 0, because the model keeps the id of the case before.
        Model.fixed_id = c.fixed_id;
        options(c.telemetry);
        init(c.protocol, 1);
        auto s = packets(1);
        EXPECT_EQ(c.packet, s[0].bytes);
        EXPECT_EQ(13, s[0].channel) << "bind packets go out on radio channel 13";
        // The data code compared is the full 16 bytes, two halves joined.
        EXPECT_EQ(cat(PN.at({0, 8}), PN.at({0, 8})), s[0].data_code);
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
    }
}

TEST_F(Dsm, DataPacketsWorkedOutByHand)
{
    struct {
        const char *name;
        int protocol;
        u8 model_channels;
        // In the nine-channel case this option puts channels 1, 5, 2 and 3 into both A and B, so
        // they are sent anew twice per frame; without it each channel has one slot per frame.
        int highspeed;
        // May be shorter than the channel array; the rest is sent as 0, the middle position.
        std::vector<s32> channels;
        std::vector<Bytes> packets; /* A, then B when more than 7 channels are sent */
    } cases[] = {
        /* DSMX, 7 channels, ch_map7 1 5 2 3 0 4 6; v = ch * 682 / 10000 + 1024 held to
         * 0 ... 2047, word v | ch << 11: -10000 -> 342 | 0x0800; 20000 -> 2047 | 0x2800;
         * 5000 -> 1365 | 0x1000; -2500 -> 854 | 0x1800; 10000 -> 1706; 0 -> 1024 | 0x2000;
         * -20000 -> 0 | 0x3000 */
        {"dsmx 7",
         PROTOCOL_DSMX,
         7,
         0,
         {10000, -10000, 5000, -2500, 0, 20000, -20000},
         {{0xD6, 0xAD, 0x09, 0x56, 0x2F, 0xFF, 0x15, 0x55, 0x1B, 0x56, 0x06, 0xAA, 0x24, 0x00, 0x30, 0x00}}},
        /* DSM2, 12 channels -10000 + 2000 i; v = ch * 341 / 10000 + 512: 171 240 308 376
         * 444 512 580 648 716 784 853 921; A 1 5 2 4 6 10 -, B 0 7 3 8 9 11 - with bit 15
         * on B's first word; words v | ch << 10 */
        {"dsm2 12",
         PROTOCOL_DSM2,
         12,
         0,
         {-10000, -8000, -6000, -4000, -2000, 0, 2000, 4000, 6000, 8000, 10000, 12000},
         {{0x29, 0x52, 0x04, 0xF0, 0x16, 0x00, 0x09, 0x34, 0x11, 0xBC, 0x1A, 0x44, 0x2B, 0x55, 0xFF, 0xFF},
          {0x29, 0x52, 0x80, 0xAB, 0x1E, 0x88, 0x0D, 0x78, 0x22, 0xCC, 0x27, 0x10, 0x2F, 0x99, 0xFF, 0xFF}}},
        /* DSM2 with 4 model channels sends 6 in one packet: throttle (channel 0,
         * 10000 -> 853) in slot 4; slot 6 (channel 6) still carries its value */
        {"dsm2 4",
         PROTOCOL_DSM2,
         4,
         0,
         {10000, 0, 0, 0, 0, 0, 0},
         {{0x29, 0x52, 0x06, 0x00, 0x16, 0x00, 0x0A, 0x00, 0x0E, 0x00, 0x03, 0x55, 0x12, 0x00, 0x1A, 0x00}}},
        /* DSMX, 9 channels, "HighSpeed": ch_map14 A 1 5 2 3 4 6 8, B 1 5 2 3 0 7 9; channel
         * 8 (10000 -> 1706 | 0x4000) is sent, channel 9 is not (9 >= 9 channels) */
        {"dsmx 9 highspeed",
         PROTOCOL_DSMX,
         9,
         1,
         {0, 0, 0, 0, 0, 0, 0, 0, 10000, 10000},
         {{0xD6, 0xAD, 0x0C, 0x00, 0x2C, 0x00, 0x14, 0x00, 0x1C, 0x00, 0x24, 0x00, 0x34, 0x00, 0x46, 0xAA},
          {0xD6, 0xAD, 0x8C, 0x00, 0x2C, 0x00, 0x14, 0x00, 0x1C, 0x00, 0x04, 0x00, 0x3C, 0x00, 0xFF, 0xFF}}},
        /* the same without "HighSpeed": ch_map12, channels 9-11 and the last slots empty */
        {"dsmx 9",
         PROTOCOL_DSMX,
         9,
         0,
         {0, 0, 0, 0, 0, 0, 0, 0, 10000, 10000},
         {{0xD6, 0xAD, 0x0C, 0x00, 0x2C, 0x00, 0x14, 0x00, 0x24, 0x00, 0x34, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
          {0xD6, 0xAD, 0x84, 0x00, 0x3C, 0x00, 0x1C, 0x00, 0x46, 0xAA, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the whole array, so that no value of the case before remains in channels this
        // case does not name.
        for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
            Channels[i] = i < (int)c.channels.size() ? c.channels[i] : 0;
        Model.num_channels = c.model_channels;
        options(0, 0, c.highspeed);
        init(c.protocol);
        to_data();
        // Two frames give two entries with one packet per frame and four with two. The first two
        // entries are therefore the same packet repeated, or A followed by B.
        auto p = frames(2);
        if (c.packets.size() == 1) {
            EXPECT_EQ(c.packets[0], p[0]);
            EXPECT_EQ(c.packets[0], p[1]) << "one packet per frame";
        } else {
            EXPECT_EQ(c.packets[0], p[0]);
            EXPECT_EQ(c.packets[1], p[1]);
        }
        CLOCK_StopTimer();
    }
}

TEST_F(Dsm, ChannelValuesAtAndBeyondFullThrow)
{
    struct {
        // Chosen at the edges of rounding and range. DSM2 at -29 gives -29 * 341 / 10000 = 0 and
        // stays at 512, while -30 gives -1 and 511. DSMX at 15000 reaches 1023 + 1024 = 2047
        // exactly, and -15000 gives 1, both without being held. The 32-bit limits would overflow
        // if multiplied by 682 in 32 bits.
        int protocol;
        s32 value;
        int v;
    } cases[] = {
        {PROTOCOL_DSM2, 10000, 853},   {PROTOCOL_DSM2, -10000, 171}, {PROTOCOL_DSM2, 20000, 1023},
        {PROTOCOL_DSM2, -20000, 0},    {PROTOCOL_DSM2, 1, 512},      {PROTOCOL_DSM2, -29, 512}, /* truncated */
        {PROTOCOL_DSM2, -30, 511},     {PROTOCOL_DSMX, 10000, 1706}, {PROTOCOL_DSMX, -10000, 342},
        {PROTOCOL_DSMX, 15000, 2047},  {PROTOCOL_DSMX, -15000, 1},   {PROTOCOL_DSMX, INT32_MAX, 2047},
        {PROTOCOL_DSMX, INT32_MIN, 0}, /* no overflow on the way */
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.protocol << " " << c.value);
        Channels[0] = c.value; /* throttle: slot 4 */
        // The seven channels from SetUp are in force, so the frame read below is a single packet
        // with channel 0 in slot 4.
        init(c.protocol);
        to_data();
        // The width must match the protocol: read with the wrong one, part of the channel number
        // would land in the value or the other way round.
        auto s = decode(frames(1)[0], c.protocol == PROTOCOL_DSMX ? 11 : 10);
        EXPECT_EQ(0, s[4].ch);
        EXPECT_EQ(c.v, s[4].v);
        CLOCK_StopTimer();
    }
}

TEST_F(Dsm, ChannelCountIsHeldBetweenSixAndTwelve)
{
    struct {
        // The cases lie on both sides of each border: 6 and below send 6, 7 is the last count with
        // one packet per frame, and 12 is the highest count sent, even for 255.
        u8 model_channels;
        u8 sent;
        int packets_per_frame;
    } cases[] = {{0, 6, 1}, {4, 6, 1}, {6, 6, 1}, {7, 7, 1}, {8, 8, 2}, {12, 12, 2}, {13, 12, 2}, {255, 12, 2}};
    for (auto &c : cases) {
        SCOPED_TRACE((int)c.model_channels);
        Model.num_channels = c.model_channels;
        // A bind is used because its packet states the channel count outright; the data packets
        // after it then show the count's effect on the frame.
        init(PROTOCOL_DSM2, 1);
        EXPECT_EQ(c.sent, packets(1)[0].bytes[11]) << "the bind packet's channel count";
        to_data();
        /* a frame is 22000 us; one packet (twice) or packets A and B (twice each) */
        std::vector<u16> d;
        // Asks for one packet more than a frame holds, which gives s[2] for the comparison and
        // closes the frame: its last delay belongs to the next frame.
        auto s = packets((size_t)(2 * c.packets_per_frame) + 1, &d);
        unsigned sum = 0;
        // Leaves out that last delay. For one packet per frame the steps are 1550, 2460, 1550,
        // 16440 and again 1550; the first four make 22000.
        for (size_t i = 0; i + 1 < d.size(); i++)
            sum += d[i];
        EXPECT_EQ(22000u, sum);
        bool two = c.packets_per_frame == 2;
        // The transmission two places on is the same packet when there is one per frame and packet
        // B when there are two. Channels does not change in between, so a difference can come only
        // from the packet itself.
        EXPECT_EQ(two, s[0].bytes != s[2].bytes) << "packets A and B alternate";
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
    }
}

/* Decoded packets give back every channel sent, within the resolution of the
 * format, for every channel count and both formats. */
TEST_F(Dsm, PacketsDecodeToTheChannelValues)
{
    // A constant seed makes a failure repeatable with the same values.
    std::mt19937 rng(20);
    std::uniform_int_distribution<int> value(-10000, 10000);
    for (int protocol : {PROTOCOL_DSM2, PROTOCOL_DSMX}) {
        for (int n = 6; n <= 12; n++) {
            for (int highspeed : {0, 1}) {
                SCOPED_TRACE(testing::Message() << protocol << " channels " << n << " highspeed " << highspeed);
                int bits = protocol == PROTOCOL_DSMX ? 11 : 10;
                // 10000 / 341 + 1 = 30 with 10 bits and 10000 / 682 + 1 = 15 with 11. The name
                // hides the fixture's step() in this scope, so the driver is moved on through
                // frames here.
                int step = 10000 / (bits == 10 ? 341 : 682) + 1; /* one step of the value */
                Model.num_channels = (u8)n;
                options(0, 0, highspeed);
                init(protocol);
                to_data();
                for (int round = 0; round < 20; round++) {
                    s32 in[OUTPUT_CHANNEL_COUNT];
                    // Keeps its own copy of what was sent, so the comparison does not depend on
                    // the global array.
                    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
                        Channels[i] = in[i] = value(rng);
                    auto p = frames(1); /* packet A, and B when there are more than 7 */
                    std::set<int> seen;
                    for (size_t k = 0; k < p.size(); k++) {
                        EXPECT_EQ(protocol == PROTOCOL_DSMX ? Bytes({0xD6, 0xAD}) : Bytes({0x29, 0x52}),
                                  Bytes(p[k].begin(), p[k].begin() + 2));
                        auto slots = decode(p[k], bits);
                        for (int i = 0; i < 7; i++) {
                            const Slot &s = slots[i];
                            // Unused slots carry neither a channel nor the B mark and must not
                            // count as seen.
                            if (s.empty)
                                continue;
                            // The mark is wanted in one place alone, the first slot of the second
                            // packet, and nowhere when one packet makes the frame.
                            EXPECT_EQ(n > 7 && k == 1 && i == 0, s.high_bit) << "slot " << i;
                            // An assertion because the next line uses the channel as an index. The
                            // limit is 7 even for n = 6, since the single packet still fills its
                            // last slot with channel 6.
                            ASSERT_LT(s.ch, n > 7 ? n : 7) << "only channels sent appear";
                            EXPECT_NEAR(in[s.ch], to_channel(s.v, bits), step) << "channel " << s.ch;
                            seen.insert(s.ch);
                        }
                    }
                    // A set counts a channel repeated by HighSpeed once. The HighSpeed order in
                    // the worked packets holds channels 0 to 9, so for 11 and 12 channels that
                    // order alone would not pass.
                    EXPECT_EQ((size_t)(n > 7 ? n : 7), seen.size()) << "every channel is sent";
                }
                CLOCK_StopTimer();
            }
        }
    }
}

TEST_F(Dsm, FailsafePositionsWhileBindingUntilTheSticksMove)
{
    // The failsafe flag and percentage are set per channel before the start. Channels 0, 5 and 6
    // are watched because the seven-channel order puts them in slots 4, 1 and 6.
    Model.num_channels = 7;
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -100;
    Model.limits[5].flags = CH_FAILSAFE_EN;
    Model.limits[5].failsafe = 50;
    Model.limits[6].failsafe = 80; /* not enabled: the live value */
    Channels[0] = 8000;
    Channels[5] = -3000;
    Channels[6] = 4000;
    init(PROTOCOL_DSM2, 1);
    // Steps past the bind packet. The bind itself stays open, as the check after the first data
    // frame shows, and data packets carry the failsafe values meanwhile.
    to_data();
    auto s = decode(frames(1)[0], 10);
    EXPECT_EQ(512 - 341, s[4].v) << "throttle at its failsafe -100 %";
    // The exact result would be 170.5; integer division drops the half. Channel 6 below is 4000 *
    // 341 / 10000 = 136.4, also cut to 136.
    EXPECT_EQ(512 + 170, s[1].v) << "channel 5 at 50 %: 50 * 341 / 100 = 170";
    EXPECT_EQ(512 + 136, s[6].v) << "channel 6 has no failsafe";
    EXPECT_NE(0u, PROTOCOL_Binding());
    /* a small move does not end the bind, a larger one does */
    gui.aileron = 6; /* 2000 of 20000 */
    s = decode(frames(1)[0], 10);
    EXPECT_EQ(171, s[4].v);
    // The aileron stays at 6, so both watched sticks are now one position off centre. One such
    // move alone was not enough to end the bind.
    gui.elevator = 4;
    s = decode(frames(1)[0], 10);
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "the sticks moved: the bind ends";
    // 8000 * 341 / 10000 = 272.8 becomes 272, and -3000 gives -102.3, which becomes -102 because
    // the division truncates towards zero.
    EXPECT_EQ(512 + 272, s[4].v) << "live values from the packet built after the move";
    EXPECT_EQ(512 - 102, s[1].v);
}

TEST_F(Dsm, DsmxHopsOverTwentyThreeChannelsFromTheId)
{
    init(PROTOCOL_DSMX);
    to_data();
    // Sixty transmissions are two full rounds of 23 and part of a third, so the wrap at the end of
    // the list is covered.
    auto s = packets(60);
    for (size_t i = 0; i < s.size(); i++) {
        SCOPED_TRACE(i);
        /* each transmission on the next channel of the list, with the seed
         * alternating between the base and its inverse */
        u8 ch = DSMX_LIST[i % 23];
        // DSMX takes the code row from the channel less 2, unlike DSM2, which uses the channel
        // itself. The lowest channel is 3, so the result is not negative.
        int row = (ch - 2) % 5;
        EXPECT_EQ(ch, s[i].channel);
        // The inversion works on an int and gives 0xFFFFD462; the cast brings it back to 0xD462.
        // As 23 is odd, a channel meets the other seed in the next round.
        EXPECT_EQ(i % 2 ? (u16)~CRC : CRC, s[i].crc_seed);
        EXPECT_EQ(PN.at({row, 6}), s[i].sop);
        EXPECT_EQ(cat(PN.at({row, 1}), PN.at({row, 2})), s[i].data_code);
    }
    /* the list's rules, independent of the recorded list above */
    std::set<u8> distinct(DSMX_LIST.begin(), DSMX_LIST.end());
    EXPECT_EQ(23u, distinct.size());
    int bands[3] = {};
    for (u8 c : DSMX_LIST) {
        EXPECT_EQ(1, c & 1) << "the opposite parity of the id 0x2B9D2952";
        EXPECT_TRUE(c >= 3 && c <= 75);
        // Sorts the channels into 3-27, 28-51 and 52-75; the counts wanted below, 8, 7 and 8, add
        // up to 23.
        bands[c <= 27 ? 0 : c <= 51 ? 1 : 2]++;
    }
    EXPECT_EQ(8, bands[0]);
    EXPECT_EQ(7, bands[1]);
    EXPECT_EQ(8, bands[2]);
}

/* For many ids, the channels follow the rules and are found with bounded work. */
TEST_F(Dsm, DsmxChannelListsForManyIds)
{
    std::mt19937 rng(5);
    for (int k = 0; k < 300; k++) {
        // Set before init, because the hop list follows from the id in force at the start.
        Model.fixed_id = (u32)rng();
        // Works the id out again apart from the driver. The fixed id is folded in lowest byte
        // first: 0x12345678 turns D4 62 D6 AD into AC 34 E2 BF, as 0xD4 ^ 0x78 = 0xAC and 0xAD ^
        // 0x12 = 0xBF.
        u32 folded = (0xD4u ^ (Model.fixed_id & 0xFF)) << 24 | (0x62u ^ ((Model.fixed_id >> 8) & 0xFF)) << 16 |
                     (0xD6u ^ ((Model.fixed_id >> 16) & 0xFF)) << 8 | (0xADu ^ (Model.fixed_id >> 24));
        // Lowest bit of the inverted id; the channels must have the other parity. The plain id
        // ends in 0xAD, its inverse is even, so its channels are odd.
        int parity = (~folded) & 1;
        init(PROTOCOL_DSMX);
        to_data();
        // Twenty-three transmissions are one full round, so a repeated channel shows as a smaller
        // set.
        auto s = packets(23);
        std::set<u8> distinct;
        int bands[3] = {};
        for (auto &x : s) {
            distinct.insert(x.channel);
            EXPECT_NE(parity, x.channel & 1);
            // The cast matters for the message: a u8 would be printed as a character.
            ASSERT_TRUE(x.channel >= 3 && x.channel <= 75) << (int)x.channel;
            bands[x.channel <= 27 ? 0 : x.channel <= 51 ? 1 : 2]++;
        }
        EXPECT_EQ(23u, distinct.size()) << std::hex << Model.fixed_id;
        // Upper limits are enough: the three counts always add up to the 23 packets, which is also
        // 8 + 7 + 8, so staying within the limits means meeting them exactly.
        EXPECT_LE(bands[0], 8);
        EXPECT_LE(bands[1], 7);
        EXPECT_LE(bands[2], 8);
        CLOCK_StopTimer();
    }
}

TEST_F(Dsm, Dsm2KeepsTwoDifferentChannelsOfTheScan)
{
    /* quiet channels 6, 12, ..., 60 (six apart) are the scan's ten picks */
    memset(chip.rssi, 25, sizeof(chip.rssi));
    // Collects what the scan may pick; the ten low readings stand out from the 25 set for all
    // other channels.
    std::set<u8> list;
    for (int ch = 6; ch <= 60; ch += 6) {
        chip.rssi[ch] = 1;
        list.insert((u8)ch);
    }
    std::set<std::pair<u8, u8>> pairs;
    // Starts again and again, because the pair is drawn anew at a start and then kept for all its
    // packets.
    for (int k = 0; k < 20; k++) {
        init(PROTOCOL_DSM2);
        to_data();
        auto s = packets(8);
        // The first two transmissions define the pair, and the loop below checks that later ones
        // keep alternating between them.
        u8 a = s[0].channel, b = s[1].channel;
        EXPECT_NE(a, b);
        EXPECT_TRUE(list.count(a)) << (int)a;
        EXPECT_TRUE(list.count(b)) << (int)b;
        pairs.insert({a, b});
        for (size_t i = 0; i < s.size(); i++) {
            u8 ch = i % 2 ? b : a;
            // DSM2 takes the row from the channel without subtracting 2. Picks six apart reach all
            // five rows: 6, 12, 18, 24 and 30 give 1, 2, 3, 4 and 0.
            int row = ch % 5;
            EXPECT_EQ(ch, s[i].channel) << i;
            EXPECT_EQ(i % 2 ? (u16)~CRC : CRC, s[i].crc_seed);
            EXPECT_EQ(PN.at({row, 6}), s[i].sop);
            EXPECT_EQ(cat(PN.at({row, 1}), PN.at({row, 2})), s[i].data_code);
        }
        CLOCK_StopTimer();
    }
    // Ten channels allow 90 ordered pairs, so 20 starts with three pairs or fewer would mean that
    // the draw hardly varies.
    EXPECT_GT(pairs.size(), 3u) << "the two channels are drawn at random from the ten";
}

TEST_F(Dsm, FixedIdGivesTheModelItsOwnId)
{
    struct {
        // Zero leaves the id as it is. For 2 the first byte becomes D4 ^ 02 = D6, which changes
        // the seed to NOT 0xD662 = 0x299D but not the header, made from bytes 2 and 3.
        u32 fixed_id;
        Bytes header;   /* bytes 0-1 of a DSMX data packet */
        u16 crc;        /* the seed base */
        u8 first[3];    /* the first DSMX channels */
        // For the second id 0xD6 + 0x62 + 0xD6 + 2 = 528, and 528 & 7 = 0; for the third 0xAC +
        // 0x34 + 0xE2 + 2 = 452, which gives 4.
        int sop_column; /* (id0 + id1 + id2 + 2) & 7 */
    } cases[] = {
        {0, {0xD6, 0xAD}, 0x2B9D, {51, 3, 31}, 6},
        {2, {0xD6, 0xAD}, 0x299D, {19, 57, 43}, 0},          /* id D6 62 D6 AD */
        {0x12345678, {0xE2, 0xBF}, 0x53CB, {31, 19, 45}, 4}, /* id AC 34 E2 BF */
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.fixed_id);
        Model.fixed_id = c.fixed_id;
        init(PROTOCOL_DSMX);
        // The command returns the number from the model, not the id it is folded into.
        EXPECT_EQ(c.fixed_id, (u32)DSM2_Cmds(PROTOCMD_CURRENT_ID));
        to_data();
        auto s = packets(3);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(c.first[i], s[i].channel);
        EXPECT_EQ(c.header, Bytes(s[0].bytes.begin(), s[0].bytes.begin() + 2));
        EXPECT_EQ(c.crc, s[0].crc_seed);
        EXPECT_EQ((u16)~c.crc, s[1].crc_seed);
        // A new case may need a new table entry, since at() throws for a cell that is not listed.
        // Channel 19 of the second case gives row (19 - 2) % 5 = 2, cell {2, 0}.
        EXPECT_EQ(PN.at({(c.first[0] - 2) % 5, c.sop_column}), s[0].sop);
        CLOCK_StopTimer();
    }
}

TEST_F(Dsm, OrangeRxTakesItsOwnSecondDataCode)
{
    /* DSM2 channels 8, 13, ... 53 are all row 3 (ch mod 5); fixed id 2 makes the
     * SOP column 0 and the data column 7 */
    memset(chip.rssi, 25, sizeof(chip.rssi));
    // Ten channels are made quiet, all in the same row, so whichever two are drawn the expected
    // codes are the same.
    for (int ch = 8; ch <= 53; ch += 5)
        chip.rssi[ch] = 1;
    // The OrangeRx code stands in for cell {3, 8}, so the test has to bring the data code to
    // columns 7 and 8. With the plain id the columns would be 1 and 2.
    Model.fixed_id = 2;
    for (int orangerx : {0, 1}) {
        SCOPED_TRACE(orangerx);
        options(0, orangerx);
        init(PROTOCOL_DSM2);
        to_data();
        auto s = packets(4);
        for (auto &x : s) {
            EXPECT_EQ(3, x.channel % 5);
            EXPECT_EQ(PN.at({3, 0}), x.sop);
            // The first half stays the same with the option on; the second half alone is
            // exchanged.
            EXPECT_EQ(cat(PN.at({3, 7}), orangerx ? ORANGERX : PN.at({3, 8})), x.data_code);
        }
        CLOCK_StopTimer();
    }
}

TEST_F(Dsm, FrameDelays)
{
    struct {
        const char *name;
        u8 model_channels;
        int telemetry;
        // Per packet the calls are send, status, send again, status. Telemetry divides the last
        // wait without changing its length: 5440 = 4840 + 600 with two packets, and 16440 = 4840 +
        // 11000 + 600 with one.
        std::vector<u16> frame; /* from the first data packet on */
    } cases[] = {
        {"one packet", 7, 0, {1550, 2460, 1550, 16440}},
        {"one packet, telemetry", 7, 1, {1550, 2460, 1550, 4840, 11000, 600}},
        {"two packets", 12, 0, {1550, 2460, 1550, 5440, 1550, 2460, 1550, 5440}},
        {"two packets, telemetry", 8, 1, {1550, 2460, 1550, 4840, 600, 1550, 2460, 1550, 4840, 600}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Model.num_channels = c.model_channels;
        options(c.telemetry);
        init(PROTOCOL_DSMX);
        // Has to be taken off first, as it is not part of a frame; the lists begin with the call
        // that sends the first packet.
        EXPECT_EQ(10000, step()) << "channel selection";
        std::vector<u16> d;
        // Three frames show that the pattern repeats without drift after the first.
        for (int frame = 0; frame < 3; frame++)
            for (size_t i = 0; i < c.frame.size(); i++)
                d.push_back(step());
        std::vector<u16> want;
        for (int frame = 0; frame < 3; frame++)
            want.insert(want.end(), c.frame.begin(), c.frame.end());
        EXPECT_EQ(want, d);
        unsigned sum = 0;
        for (u16 x : c.frame)
            sum += x;
        EXPECT_EQ(22000u, sum) << "a frame is 22 ms, with or without telemetry";
        CLOCK_StopTimer();
    }
}

TEST_F(Dsm, PowerIsWrittenOncePerFrame)
{
    for (u8 n : {7, 12}) {
        SCOPED_TRACE((int)n);
        Model.num_channels = n;
        Model.tx_power = TXPOWER_30mW;
        init(PROTOCOL_DSMX);
        to_data();
        // Four calls per packet when telemetry is off. The count must follow the frame, or the
        // writes below would be counted over a part of one.
        int steps = n > 7 ? 8 : 4; /* one frame without telemetry */
        size_t from = test_bus.size();
        // Two whole frames, so two writes are expected, at the unchanged power.
        for (int i = 0; i < 2 * steps; i++)
            step();
        EXPECT_EQ(Bytes({0x2D, 0x2D}), cyrf_writes_to(cyrf_xacts(from), CYRF_03_TX_CFG)) << "0x28 | 5";
        /* a change is written with the next frame */
        Model.tx_power = TXPOWER_100uW;
        from = test_bus.size();
        for (int i = 0; i < steps; i++)
            step();
        EXPECT_EQ(Bytes({0x28}), cyrf_writes_to(cyrf_xacts(from), CYRF_03_TX_CFG));
        Model.tx_power = TXPOWER_150mW;
        // Without this the packets already sent at the older power would be returned first.
        sent.take(); /* what the steps above sent */
        // One transmission more than a frame holds: the write comes once in a frame, so the last
        // packet, the first of the following frame, is sure to follow it.
        auto s = packets(2 * (size_t)(n > 7 ? 2 : 1) + 1);
        EXPECT_EQ(0x2F, s.back().tx_cfg) << "the frame after the change goes out at the new power";
        CLOCK_StopTimer();
    }
}

TEST_F(Dsm, TelemetryWindowsAfterEveryFrame)
{
    /* one packet per frame: a window after it and a second one in the time of
     * packet B, ended and restarted by forcing the end state */
    options(1);
    // After the forced end is written, three readings still show 0x2C and the fourth shows 0x0C,
    // which is the sequence expected further down.
    chip.frc_end_reads = 3;
    init(PROTOCOL_DSMX);
    to_data();
    // Send, status and send again; the next call is the second status reading, where the receive
    // window opens.
    step();
    step();
    step();
    size_t from = test_bus.size();
    EXPECT_EQ(4840, step());
    auto xs = cyrf_xacts(from);
    /* 21 polls, the power, receive mode, the receiver started */
    std::vector<CyrfXact> want(21, R(0x04, {0x00}));
    // The power is written before receive mode is entered, and the receiver is started last.
    want = cat({want, {W(0x03, {0x2D})}, RX_MODE, {W(0x05, {0x80})}});
    EXPECT_EQ(want, xs);
    from = test_bus.size();
    EXPECT_EQ(11000, step());
    xs = cyrf_xacts(from);
    /* nothing received (one status reading); the forced end polled until it clears */
    want = {R(0x07, {0x00}), R(0x0F, {0x2C}), W(0x0F, {0x2C}), R(0x0F, {0x2C}),
            R(0x0F, {0x2C}), R(0x0F, {0x2C}), R(0x0F, {0x0C}), W(0x05, {0x80})};
    EXPECT_EQ(want, xs);
    from = test_bus.size();
    // Closes the second window and prepares the next frame: back to transmit mode, then the codes
    // of the third transmission. Its index 2 is even, so the seed is the base again.
    EXPECT_EQ(600, step());
    xs = cyrf_xacts(from);
    want = cat({{R(0x07, {0x00})},
                TX_MODE,
                codes(DSMX_LIST[2], CRC, PN.at({(DSMX_LIST[2] - 2) % 5, 6}), PN.at({(DSMX_LIST[2] - 2) % 5, 1}),
                      PN.at({(DSMX_LIST[2] - 2) % 5, 2}))});
    EXPECT_EQ(want, xs);
    /* a chip whose forced end never clears is polled 21 times */
    chip.frc_end_reads = 1000;
    // Four calls bring the next frame to its first open window, so the call measured below is the
    // one that forces the end.
    step();
    step();
    step();
    step();
    from = test_bus.size();
    step();
    int polls = 0;
    for (auto &x : cyrf_xacts(from))
        polls += !x.write && x.reg == CYRF_0F_XACT_CFG;
    // One reading comes before the forced end is written and 21 after it, so a chip that never
    // answers cannot hold the timer call for ever.
    EXPECT_EQ(1 + 21, polls);
}

TEST_F(Dsm, TransmitErrorWithTelemetrySetsTheChipUpAgain)
{
    struct {
        // What the chip answers to the status and control readings after a transmission.
        u8 tx_irq, tx_ctrl;
        int telemetry;
        bool reset;
    } cases[] = {
        {0x20, 0x00, 1, true},  /* transmit error */
        {0x00, 0x80, 1, true},  /* start bit never cleared */
        {0x22, 0x00, 1, false}, /* complete: the error bit does not count */
        {0x02, 0x80, 1, true},  /* complete, but the start bit is still set */
        {0x00, 0x00, 1, false}, /* no answer at all: carry on */
        {0x20, 0x80, 0, false}, /* without telemetry the sequence goes on regardless */
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << (int)c.tx_irq << " " << (int)c.tx_ctrl << " " << c.telemetry);
        // The simulated chip keeps its answers between cases, so the start and the first packet
        // have to run with neutral ones.
        chip.tx_irq = 0x00;
        chip.tx_ctrl = 0x00;
        options(c.telemetry);
        init(PROTOCOL_DSMX);
        to_data();
        step(); /* the first packet */
        // Set after the packet went out, so the status call that follows is the first to see them.
        chip.tx_irq = c.tx_irq;
        chip.tx_ctrl = c.tx_ctrl;
        size_t from = test_bus.size();
        // The delay is the same with and without a new set-up, so the frame keeps its timing.
        EXPECT_EQ(2460, step());
        auto xs = cyrf_xacts(from);
        // The complete bit ends the polling at once; otherwise it stops after 20 readings, also
        // when the error bit is set.
        size_t polls = c.tx_irq & CYRF_TXC_IRQ ? 1 : 20;
        std::vector<CyrfXact> want(polls, R(0x04, {c.tx_irq}));
        // The control register is read to see whether the start bit is still set. An error without
        // completion decides the matter already, and without telemetry neither answer is acted on.
        if (c.telemetry && !(c.tx_irq == 0x20))
            want.push_back(R(0x02, {c.tx_ctrl}));
        if (c.reset)
            want = cat({want, START_UP, TRANSFER, TX_MODE});
        // The hop sequence goes on after a new set-up: the second list channel with the inverted
        // seed is expected in all cases.
        u8 ch = DSMX_LIST[1];
        int row = (ch - 2) % 5;
        want = cat({want, codes(ch, (u16)~CRC, PN.at({row, 6}), PN.at({row, 1}), PN.at({row, 2}))});
        EXPECT_EQ(want, xs);
        CLOCK_StopTimer();
    }
}

/* With the desktop's stub bus every read is 0: no transmission reports
 * complete and nothing arrives, yet the protocol keeps its frames. */
TEST_F(Dsm, RunsIndefinitelyOnTheStubBus)
{
    // Sixteen combinations. With no complete bit ever set, each status call runs to its polling
    // limit, the longest way through the driver.
    for (int protocol : {PROTOCOL_DSM2, PROTOCOL_DSMX}) {
        for (int telemetry : {0, 1}) {
            for (u8 n : {7, 12}) {
                for (int bind : {0, 1}) {
                    SCOPED_TRACE(testing::Message() << protocol << " " << telemetry << " " << (int)n << " " << bind);
                    TEST_SetBusResponder(nullptr); /* echo, like the desktop */
                    TEST_SetMs(1000);
                    test_bus.clear();
                    Model.num_channels = n;
                    options(telemetry, 1, 1, 1);
                    init(protocol, bind);
                    // 10000 to the first call, 10000 for the bind packet and 10000 for the
                    // selection. A start without a bind is then already 10000 into its data
                    // frames.
                    TEST_RunTicks(30000); /* the bind and the channel selection */
                    size_t from = test_bus.size();
                    const int frames = 30;
                    TEST_RunTicks(22000 * frames);
                    auto xs = cyrf_xacts(from);
                    /* two transmissions of each packet; one or two packets per 22 ms */
                    size_t want = (size_t)frames * 2 * (n > 7 ? 2 : 1);
                    size_t got = cyrf_packets(xs).size();
                    EXPECT_LE(got, want + 2);
                    EXPECT_GE(got + 2, want);
                    EXPECT_LT(xs.size(), got * 60) << "bounded bus work per packet";
                    EXPECT_TRUE(timer_enable & (1 << 2));
                    CLOCK_StopTimer();
                    PROTOCOL_SetBindState(0);
                }
            }
        }
    }
}

TEST_F(Dsm, Commands)
{
    EXPECT_EQ(12u, DSM2_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(7u, DSM2_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    EXPECT_EQ((uintptr_t)TELEM_DSM, DSM2_Cmds(PROTOCMD_TELEMETRYTYPE));
    EXPECT_EQ(0u, DSM2_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(0u, DSM2_Cmds(PROTOCMD_SETOPTIONS));
    Model.fixed_id = 4242;
    EXPECT_EQ(4242u, DSM2_Cmds(PROTOCMD_CURRENT_ID));

    // A flat list: a name, its values and a null for each option, with one more null to end the
    // list. The position of an option here is its index in proto_opts.
    const char *const want[] = {"Telemetry",    "Off",   "On",        nullptr, "OrangeRx", "No",
                                "Yes",          nullptr, "HighSpeed", "Off",   "On",       nullptr,
                                "F.Log filter", "Off",   "On",        nullptr, nullptr};
    struct {
        // Asking for the options also corrects them in the model, so opts goes in and stored is
        // what must be there afterwards.
        s16 opts[4], stored[4];
        int state;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}, PROTO_TELEM_OFF},
        {{1, 1, 1, 1}, {1, 1, 1, 1}, PROTO_TELEM_ON},
        {{2, -1, 7, 1}, {0, 0, 0, 1}, PROTO_TELEM_OFF}, /* out of range: the first value */
    };
    for (auto &c : cases) {
        memcpy(Model.proto_opts, c.opts, sizeof(c.opts));
        const char **t = (const char **)DSM2_Cmds(PROTOCMD_GETOPTIONS);
        ASSERT_NE(nullptr, t);
        for (size_t i = 0; i < NUM_ELEMS(want); i++) {
            if (want[i])
                EXPECT_STREQ(want[i], t[i]) << i;
            else
                EXPECT_EQ(nullptr, t[i]) << i;
        }
        // Read after the options call on purpose, as that call does the correcting. The telemetry
        // state below follows from the corrected first option, so a stored 2 reports off.
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(c.stored[k], Model.proto_opts[k]) << k;
        EXPECT_EQ(c.state, (int)(intptr_t)DSM2_Cmds(PROTOCMD_TELEMETRYSTATE));
    }

    init(PROTOCOL_DSMX);
    EXPECT_TRUE(timer_enable & (1 << 2));
    EXPECT_EQ(1, (int)(intptr_t)DSM2_Cmds(PROTOCMD_DEINIT));
    EXPECT_FALSE(timer_enable & (1 << 2)) << "deinit stops the timer";
    // Started again so that the timer is running when the reset comes; otherwise its bit would be
    // clear already and the last check would prove nothing.
    init(PROTOCOL_DSM2);
    EXPECT_EQ(1, (int)(intptr_t)DSM2_Cmds(PROTOCMD_RESET)) << "the stub reset always answers";
    EXPECT_FALSE(timer_enable & (1 << 2));
}

/* ---- telemetry from scripted receiver replies ---- */

/* A report: type, a zero byte, then bytes 2-15. */
static Bytes report(u8 type, std::initializer_list<u8> body)
{
    // Starts all zero, so bytes a test leaves out read as zero. The body may have at most 14
    // bytes, since nothing here checks the index.
    Bytes p(16, 0);
    p[0] = type;
    size_t i = 2;
    for (u8 b : body)
        p[i++] = b;
    return p;
}

/* A report of seven 16-bit words, big-endian (`le`: little-endian). */
static Bytes words(u8 type, std::vector<u16> w, bool le = false)
{
    Bytes p(16, 0);
    p[0] = type;
    for (size_t k = 0; k < w.size(); k++) {
        // 0x0123 becomes 01 23, or 23 01 when `le` is set. Seven words fill the report; more would
        // run past its 16 bytes.
        p[2 + 2 * k] = le ? (u8)w[k] : (u8)(w[k] >> 8);
        p[3 + 2 * k] = le ? (u8)(w[k] >> 8) : (u8)w[k];
    }
    return p;
}

// Adds the receiving side to the fixture: replies are queued in the simulated chip and heard in
// the windows of normal frames, after which a test looks at Telemetry. Each play is a complete new
// start, and the caller clears the store beforehand if it has to be empty.
class DsmTelemetry : public Dsm
{
  protected:
    /* Starts with telemetry on and the given filter, then plays `replies`, one
     * per receive window, through whole frames of one packet (two windows). */
    void play(const std::vector<FakeCyrf::Reply> &replies, int flog_filter = 0)
    {
        options(1, 0, 0, flog_filter);
        init(PROTOCOL_DSMX);
        // The replies are queued after this, so the first receive window of the data frames hears
        // the first one.
        to_data();
        for (auto &r : replies)
            chip.queue_reply(r);
        // A one-packet frame with telemetry takes six calls and has two windows. The replies are
        // rounded up to whole frames: one reply gives (1 + 1) / 2 * 6 = 6 calls, three give 12.
        // More than seven channels would change this count.
        for (int i = 0; i < (int)(replies.size() + 1) / 2 * 6; i++)
            step();
        EXPECT_EQ(0u, chip.replies.size()) << "every reply was heard";
    }
    void play(const std::vector<Bytes> &replies, int flog_filter = 0)
    {
        std::vector<FakeCyrf::Reply> r;
        // Gives just the bytes; the status and count keep the defaults of Reply.
        for (auto &b : replies)
            r.push_back({b});
        play(r, flog_filter);
    }
};

TEST_F(DsmTelemetry, RepliesFillTheStore)
{
    // A report or a series of them, and a function that looks at the store after the last has been
    // heard.
    struct Case {
        const char *name;
        std::vector<Bytes> replies;
        std::function<void()> check;
    };
    // Reads the stored number as it is, without the conversion that TELEMETRY_GetValue makes for
    // signed values.
    auto value = [](int id) { return Telemetry.value[id]; };
    const Case cases[] = {
        {"flight log",
         {words(0x7F, {1, 2, 3, 4, 5, 6, 500})},
         [&] {
             // The words 1 to 6 were chosen so that each value equals its own id.
             for (int id = TELEM_DSM_FLOG_FADESA; id <= TELEM_DSM_FLOG_HOLDS; id++) {
                 EXPECT_EQ(id, value(id)) << id;
                 EXPECT_TRUE(marked(id)) << id;
             }
             EXPECT_EQ(500, value(TELEM_DSM_FLOG_VOLT1));
             EXPECT_TRUE(marked(TELEM_DSM_FLOG_VOLT1));
         }},
        {"flight log 0xFF, a word without reading",
         {words(0xFF, {0xFFFF, 9, 0, 0, 0, 0, 0xFFFF})},
         [&] {
             // 0xFFFF means no reading: the word is stored all the same, and it is the missing
             // mark that tells a reader to ignore it.
             EXPECT_EQ(65535, value(TELEM_DSM_FLOG_FADESA));
             EXPECT_FALSE(marked(TELEM_DSM_FLOG_FADESA)) << "stored, but no reading";
             EXPECT_EQ(9, value(TELEM_DSM_FLOG_FADESB));
             EXPECT_TRUE(marked(TELEM_DSM_FLOG_FADESB));
             EXPECT_TRUE(marked(TELEM_DSM_FLOG_HOLDS)) << "zero is a reading";
             EXPECT_FALSE(marked(TELEM_DSM_FLOG_VOLT1));
         }},
        {"rpm, battery, temperature",
         {words(0x7E, {6000, 1175, 104})},
         [&] {
             EXPECT_EQ(10000, value(TELEM_DSM_FLOG_RPM1)) << "60000000 / 6000 us";
             EXPECT_EQ(1175, value(TELEM_DSM_FLOG_VOLT2));
             EXPECT_EQ(40, value(TELEM_DSM_FLOG_TEMP1)) << "(104 * 5 - 160) / 9";
             EXPECT_TRUE(marked(TELEM_DSM_FLOG_RPM1) && marked(TELEM_DSM_FLOG_VOLT2) && marked(TELEM_DSM_FLOG_TEMP1));
         }},
        {"rpm and temperature without readings",
         {words(0xFE, {0xFFFF, 0, 0x7FFF})},
         [&] {
             // Unlike the flight log words, values without reading become 0 here and are still
             // marked.
             EXPECT_EQ(0, value(TELEM_DSM_FLOG_RPM1));
             EXPECT_EQ(0, value(TELEM_DSM_FLOG_TEMP1));
             EXPECT_TRUE(marked(TELEM_DSM_FLOG_RPM1)) << "every id of the type is marked";
         }},
        {"an rpm period too short", {words(0x7E, {199, 0, 0})}, [&] { EXPECT_EQ(0, value(TELEM_DSM_FLOG_RPM1)); }},
        {"the shortest rpm period taken and a cold sensor",
         {words(0x7E, {200, 0, 0})},
         [&] {
             // 60000000 / 200 = 300000. A period of 199, in the case before, gives 0.
             EXPECT_EQ(300000, value(TELEM_DSM_FLOG_RPM1));
             EXPECT_EQ(-17, value(TELEM_DSM_FLOG_TEMP1)) << "(0 - 160) / 9, truncated";
         }},
        {"current", {words(0x03, {0x0123})}, [&] { EXPECT_EQ(0x0123, value(TELEM_DSM_AMPS1)); }},
        {"airspeed",
         {words(0x11, {55})},
         [&] {
             EXPECT_EQ(55, value(TELEM_DSM_AIRSPEED));
             EXPECT_TRUE(marked(TELEM_DSM_AIRSPEED));
         }},
        {"altitude",
         {words(0x12, {1234, 0xFFFF})},
         [&] {
             EXPECT_EQ(1234, value(TELEM_DSM_ALTITUDE));
             EXPECT_EQ(65535, value(TELEM_DSM_ALTITUDE_MAX));
             EXPECT_TRUE(marked(TELEM_DSM_ALTITUDE));
             EXPECT_FALSE(marked(TELEM_DSM_ALTITUDE_MAX));
         }},
        {"g-force, signed words",
         {words(0x14, {100, 0xFF9C, 200, 300, 400, 500, 0xFC18})},
         [&] {
             EXPECT_EQ(100, value(TELEM_DSM_GFORCE_X));
             // 0xFF9C is -100 as a signed 16-bit word, but the store keeps 65436; the sign appears
             // when the value is read through TELEMETRY_GetValue.
             EXPECT_EQ(0xFF9C, value(TELEM_DSM_GFORCE_Y)) << "stored as the word";
             EXPECT_EQ(-100, TELEMETRY_GetValue(TELEM_DSM_GFORCE_Y)) << "read back as a signed 16-bit value";
             EXPECT_EQ(-1000, TELEMETRY_GetValue(TELEM_DSM_GFORCE_ZMIN));
             EXPECT_TRUE(marked(TELEM_DSM_GFORCE_ZMIN));
         }},
        {"receiver capacity, low byte first",
         {words(0x18, {0x0102, 0x0304, 0x0456}, true)},
         [&] {
             // The words are sent low byte first. Read the other way round, 0x0102 would come out
             // as 0x0201.
             EXPECT_EQ(0x0102, value(TELEM_DSM_RXPCAP_AMPS));
             EXPECT_EQ(0x0304, value(TELEM_DSM_RXPCAP_CAPACITY));
             EXPECT_EQ(0x0456, value(TELEM_DSM_RXPCAP_VOLT));
         }},
        {"flight pack capacity, low byte first",
         {words(0x34, {0x0A0B, 0x0C0D, 0x0250}, true)},
         [&] {
             EXPECT_EQ(0x0A0B, value(TELEM_DSM_FPCAP_AMPS));
             EXPECT_EQ(0x0C0D, value(TELEM_DSM_FPCAP_CAPACITY));
             EXPECT_EQ(0x0250, value(TELEM_DSM_FPCAP_TEMP));
             EXPECT_TRUE(marked(TELEM_DSM_FPCAP_TEMP));
         }},
        {"vario",
         {words(0x40, {3000, 1, 2, 3, 4, 5, 6})},
         [&] {
             EXPECT_EQ(3000, value(TELEM_DSM_VARIO_ALTITUDE));
             // Counts on the six climb rate ids following one another.
             for (int k = 0; k < 6; k++)
                 EXPECT_EQ(k + 1, value(TELEM_DSM_VARIO_CLIMBRATE1 + k));
         }},
        {"powerbox",
         {words(0x0A, {500, 510, 1200, 1300, 0, 0, 0x000B})},
         [&] {
             EXPECT_EQ(500, value(TELEM_DSM_PBOX_VOLT1));
             EXPECT_EQ(510, value(TELEM_DSM_PBOX_VOLT2));
             EXPECT_EQ(1200, value(TELEM_DSM_PBOX_CAPACITY1));
             EXPECT_EQ(1300, value(TELEM_DSM_PBOX_CAPACITY2));
             // The last word is 0x000B = 8 + 2 + 1. An alarm is stored as its bit in place, so the
             // fourth reads 8 rather than 1, and the bit that is clear leaves ALARMC1 at 0.
             EXPECT_EQ(1, value(TELEM_DSM_PBOX_ALARMV1));
             EXPECT_EQ(2, value(TELEM_DSM_PBOX_ALARMV2));
             EXPECT_EQ(0, value(TELEM_DSM_PBOX_ALARMC1));
             EXPECT_EQ(8, value(TELEM_DSM_PBOX_ALARMC2));
             EXPECT_TRUE(marked(TELEM_DSM_PBOX_ALARMC1)) << "a quiet alarm is a reading too";
         }},
        {"jetcat, low byte first, packed decimal",
         {report(0x15, {0x0B, 0x85, 0x34, 0x12, 0x67, 0x05, 0x76, 0x98, 0, 0, 0x50, 0x06, 0, 0x02})},
         [&] {
             // The status byte 0x0B is taken as a plain number, 11, while the other fields are
             // decimal digits: 0x85 means 85, and the bytes 0x34, 0x12 mean 1234.
             EXPECT_EQ(11, value(TELEM_DSM_JETCAT_STATUS));
             EXPECT_EQ(85, value(TELEM_DSM_JETCAT_THROTTLE));
             EXPECT_EQ(1234, value(TELEM_DSM_JETCAT_PACKVOLT));
             EXPECT_EQ(567, value(TELEM_DSM_JETCAT_PUMPVOLT));
             // The bytes 0x76, 0x98 make the word 0x9876, of which 876 is kept.
             EXPECT_EQ(876, value(TELEM_DSM_JETCAT_RPM)) << "the top digit of the word is left out";
             EXPECT_EQ(650, value(TELEM_DSM_JETCAT_TEMPEGT));
             EXPECT_EQ(2, value(TELEM_DSM_JETCAT_OFFCOND));
             EXPECT_TRUE(marked(TELEM_DSM_JETCAT_OFFCOND));
         }},
        {"jetcat digits are not checked",
         {report(0x15, {0, 0xFA})},
         [&] { EXPECT_EQ(15 * 10 + 10, value(TELEM_DSM_JETCAT_THROTTLE)); }},
        {"esc",
         {report(0x20, {0x04, 0xD2, 0x04, 0x56, 0x01, 0xC7, 0x09, 0xC4, 0x01, 0x7C, 20, 200, 100, 90})},
         [&] {
             // Big-endian words and single bytes with their own scales: 0x04D2 = 1234 times 10,
             // 0x0456 = 1110 as it is, and the bytes 200, 100 and 90 times 5 give 1000, 500 and
             // 450.
             EXPECT_EQ(12340, value(TELEM_DSM_ESC_RPM));
             EXPECT_EQ(1110, value(TELEM_DSM_ESC_VOLT1));
             EXPECT_EQ(455, value(TELEM_DSM_ESC_TEMP1));
             EXPECT_EQ(2500, value(TELEM_DSM_ESC_AMPS1));
             EXPECT_EQ(380, value(TELEM_DSM_ESC_TEMP2));
             EXPECT_EQ(20, value(TELEM_DSM_ESC_AMPS2));
             EXPECT_EQ(1000, value(TELEM_DSM_ESC_VOLT2));
             EXPECT_EQ(500, value(TELEM_DSM_ESC_THROTTLE));
             EXPECT_EQ(450, value(TELEM_DSM_ESC_OUTPUT));
             EXPECT_TRUE(marked(TELEM_DSM_ESC_OUTPUT));
         }},
        {"gps speed, time, satellites, then position",
         {report(0x17, {0x50, 0x02, 0x00, 0x45, 0x30, 0x12, 0x09, 0x01}),
          report(0x16, {0x45, 0x23, 0x34, 0x12, 0x30, 0x47, 0x56, 0x34, 0x12, 0x22, 0x99, 0x35, 0x00, 0x05})},
         [&] {
             // The digits 0250 are tenths of a knot. A knot is 1852 m in 3600 s, so a tenth is
             // 5556 / 108 = 51.44 mm/s, and 250 of them give 12861.
             EXPECT_EQ(250u * 5556 / 108, Telemetry.gps.velocity) << "25.0 knots in mm/s";
             EXPECT_EQ((12u << 12) | (30u << 6) | 45u, Telemetry.gps.time);
             EXPECT_EQ(9, Telemetry.gps.satcount);
             // The position report holds the low digits, 2345 tenths of a metre. With 01 in front
             // they make 12345 tenths, 1234.5 m or 1234500 mm, so the speed report has to be heard
             // first.
             EXPECT_EQ(1234500, Telemetry.gps.altitude) << "the top digits 01 of the last speed report";
             // 47 degrees and 30.1234 minutes in thousandths of an arc second: a degree is 3600000
             // of them and a ten-thousandth of a minute is 6.
             EXPECT_EQ(47 * 3600000 + 301234 * 6, Telemetry.gps.latitude) << "north";
             // The digits give 22 degrees and 12.3456 minutes. The added 360000000 is 100 degrees,
             // which two digits cannot hold; the last byte of the report selects it together with
             // north and west.
             EXPECT_EQ(-(22 * 3600000 + 123456 * 6 + 360000000), Telemetry.gps.longitude) << "west, beyond 100 degrees";
             EXPECT_EQ(3599, Telemetry.gps.heading);
             for (int id : {TELEM_GPS_LAT, TELEM_GPS_LONG, TELEM_GPS_ALT, TELEM_GPS_SPEED, TELEM_GPS_TIME,
                            TELEM_GPS_SATCOUNT, TELEM_GPS_HEADING})
                 EXPECT_TRUE(marked(id)) << id;
         }},
        {"gps position south and east, below sea level, before any speed report",
         {report(0x16, {0x00, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x05, 0, 0, 0, 0x82})},
         [&] {
             // The case before ended with 01 as the top digits. This result needs them to be
             // forgotten at the new start, otherwise the height would be 1000 m more.
             EXPECT_EQ(-10000, Telemetry.gps.altitude) << "0100 tenths of a metre, negated";
             EXPECT_EQ(-10 * 3600000, Telemetry.gps.latitude);
             EXPECT_EQ(5 * 3600000, Telemetry.gps.longitude);
         }},
        {"unknown type",
         {words(0x42, {1, 2, 3, 4, 5, 6, 7})},
         [&] {
             // Ids are counted from 1. Together with the update words this shows that an unknown
             // report neither stores nor marks anything.
             for (int id = 1; id < TELEM_VALUE_COUNT; id++)
                 EXPECT_EQ(0, value(id)) << id;
             EXPECT_EQ(0u, Telemetry.updated[0] | Telemetry.updated[1] | Telemetry.updated[2]);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears values and marks, so a check cannot pass on what an earlier report left. The
        // capabilities are cleared with them and have to be set again.
        memset(&Telemetry, 0, sizeof(Telemetry));
        Telemetry.capabilities = 1;
        play(c.replies);
        c.check();
        CLOCK_StopTimer();
    }
}

TEST_F(DsmTelemetry, FlightLogFilter)
{
    /* the stored log: fades 100 each, 50 frames lost, 2 holds */
    struct {
        // Limits the cases fix with the filter on: a rise of 510 above the stored value is taken
        // and 511 is not, for fades (100 to 610) and for frame losses (50 to 560). Sixteen holds
        // are refused, but three, more than the stored two, let even large jumps through.
        const char *name;
        std::vector<u16> w;
        int filter;
        bool taken;
    } cases[] = {
        {"plausible", {110, 110, 110, 110, 60, 2, 500}, 1, true},
        {"too many holds", {110, 110, 110, 110, 60, 16, 500}, 1, false},
        {"too many holds, filter off", {110, 110, 110, 110, 60, 16, 500}, 0, true},
        {"more holds: taken as it is", {5000, 110, 110, 110, 5000, 3, 500}, 1, true},
        {"fades jump", {611, 110, 110, 110, 60, 2, 500}, 1, false},
        {"fades at the limit", {610, 110, 110, 110, 60, 2, 500}, 1, true},
        {"fades R jump", {110, 110, 110, 611, 60, 2, 500}, 1, false},
        {"a fade without reading", {0xFFFF, 110, 110, 110, 60, 2, 500}, 1, true},
        {"frame losses jump", {110, 110, 110, 110, 561, 2, 500}, 1, false},
        {"frame losses at the limit", {110, 110, 110, 110, 560, 2, 500}, 1, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        memset(&Telemetry, 0, sizeof(Telemetry));
        Telemetry.capabilities = 1;
        // The stored log must be written before play, which starts the driver and hears the reply
        // in one go. This start goes straight to the driver and has to leave the store alone; a
        // start through the protocol manager clears it.
        for (int id = TELEM_DSM_FLOG_FADESA; id <= TELEM_DSM_FLOG_FADESR; id++)
            Telemetry.value[id] = 100;
        Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] = 50;
        Telemetry.value[TELEM_DSM_FLOG_HOLDS] = 2;
        play({words(0x7F, c.w)}, c.filter);
        // A refused report is dropped as a whole: the voltage stays 0, the fades keep their 100
        // and nothing is marked.
        EXPECT_EQ(c.taken ? 500 : 0, Telemetry.value[TELEM_DSM_FLOG_VOLT1]);
        EXPECT_EQ(c.taken ? (s32)c.w[0] : 100, Telemetry.value[TELEM_DSM_FLOG_FADESA]);
        EXPECT_EQ(c.taken, marked(TELEM_DSM_FLOG_VOLT1));
        CLOCK_StopTimer();
    }
}

TEST_F(DsmTelemetry, OnlyCleanRepliesAreRead)
{
    struct {
        const char *name;
        // Answers to successive status readings. The third case needs the second one looked at,
        // since its first reading shows complete without an error.
        std::vector<u8> irq;
        // The number of bytes the chip claims to have received; -1 where the case gives none.
        int count;
        bool taken;
    } cases[] = {
        {"complete", {0x02, 0x00}, -1, true},
        {"receive error", {0x03}, -1, false},
        {"error on the second reading", {0x02, 0x01}, -1, false},
        {"nothing", {0x00}, -1, false},
        {"more than the chip holds", {0x02, 0x00}, 40, true},
        {"empty", {0x02, 0x00}, 0, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        memset(&Telemetry, 0, sizeof(Telemetry));
        FakeCyrf::Reply r;
        // 480 in the last word is the value looked for below; a store cleared just before makes 0
        // the sign of a reply not taken.
        r.bytes = words(0x7F, {1, 2, 3, 4, 5, 6, 480});
        r.irq = c.irq;
        r.count = c.count;
        play(std::vector<FakeCyrf::Reply>{r});
        EXPECT_EQ(c.taken ? 480 : 0, Telemetry.value[TELEM_DSM_FLOG_VOLT1]);
        int got = 0;
        for (auto &x : cyrf_xacts()) /* since init */
            if (!x.write && x.reg == CYRF_21_RX_BUFFER)
                got += (int)x.data.size();
        // Counts bytes fetched from the receive buffer: 16 even when the chip claims 40, and none
        // at all after an error or an empty reply.
        EXPECT_EQ(c.taken ? 16 : 0, got);
        CLOCK_StopTimer();
    }
}

/* A reply of no bytes, or bytes a short reply leaves out, are not those of the
 * packet sent last: its header could read as a report type. */
TEST_F(DsmTelemetry, ShortRepliesDoNotReadTheLastPacketSent)
{
    /* a fixed id whose data packets start 0x7F, the flight log's type */
    Model.fixed_id = (u32)(0xD6 ^ 0x7F) << 16;
    options(1);
    init(PROTOCOL_DSMX);
    to_data();
    auto s = packets(1);
    ASSERT_EQ(0x7F, s[0].bytes[0]);
    FakeCyrf::Reply empty, cut;
    // The byte here must not matter, because the count of 0 says that nothing arrived.
    empty.bytes = {0x55};
    empty.count = 0;                      /* received without error, but no byte */
    cut.bytes = {0x12, 0x00, 0x01, 0x00}; /* an altitude report cut after w1 */
    chip.queue_reply(empty);
    chip.queue_reply(cut);
    // One call was used to send the first packet; five more complete the frame and pass both of
    // its windows, one for each reply.
    for (int i = 0; i < 5; i++)
        step();
    // 0x7FE has bits 1 to 10 set, one for each of those ids.
    EXPECT_EQ(0u, Telemetry.updated[0] & 0x7FE) << "no flight log (ids 1-10) from the empty reply";
    EXPECT_EQ(0x0100, Telemetry.value[TELEM_DSM_ALTITUDE]);
    EXPECT_EQ(0, Telemetry.value[TELEM_DSM_ALTITUDE_MAX]) << "the missing bytes read as zero";
    EXPECT_TRUE(marked(TELEM_DSM_ALTITUDE_MAX)) << "zero is a reading";
}

TEST_F(DsmTelemetry, EmulatedReceiverReportsChangingValues)
{
    TEST_SetEmulatedTelemetry(1);
    // With the filter on, values that jumped too far would be refused and the marks below would be
    // missing.
    options(1, 0, 0, 1); /* the made-up flight log passes the filter */
    init(PROTOCOL_DSMX);
    to_data();
    std::set<s32> volts;
    for (int frame = 0; frame < 40; frame++) {
        for (int w = 0; w < TELEM_UPDATE_WORDS; w++)
            Telemetry.updated[w] = 0; /* each frame marks its values afresh */
        // Six calls are one frame with its two windows. As the marks were cleared just before, all
        // ten ids must be filled again within this frame.
        for (int i = 0; i < 6; i++)
            step();
        s32 v = Telemetry.value[TELEM_DSM_FLOG_VOLT1];
        EXPECT_TRUE(v >= 480 && v < 520) << v;
        volts.insert(v);
        s32 rpm = Telemetry.value[TELEM_DSM_FLOG_RPM1];
        EXPECT_TRUE(rpm >= 3000 && rpm < 12001) << rpm;
        s32 bat = Telemetry.value[TELEM_DSM_FLOG_VOLT2];
        EXPECT_TRUE(bat >= 1110 && bat < 1260) << bat;
        s32 temp = Telemetry.value[TELEM_DSM_FLOG_TEMP1];
        EXPECT_TRUE(temp >= 20 && temp <= 41) << temp;
        EXPECT_EQ(0, Telemetry.value[TELEM_DSM_FLOG_HOLDS]);
        for (int id = TELEM_DSM_FLOG_FADESA; id <= TELEM_DSM_FLOG_TEMP1; id++)
            EXPECT_TRUE(marked(id)) << id;
    }
    EXPECT_GT(volts.size(), 3u) << "the values change";
    EXPECT_GT(Telemetry.value[TELEM_DSM_FLOG_FADESA], 0) << "fades count up now and then";
    // 40 frames of two windows allow 80 at most.
    EXPECT_LE(Telemetry.value[TELEM_DSM_FLOG_FADESA], 80) << "at most one a window, two windows a frame";
    CLOCK_StopTimer();

    /* without telemetry there is no window and nothing is made up */
    memset(&Telemetry, 0, sizeof(Telemetry));
    // The emulated receiver is still switched on here, so the option alone keeps the store empty.
    options(0);
    init(PROTOCOL_DSMX);
    for (int i = 0; i < 40; i++)
        step();
    EXPECT_EQ(0, Telemetry.value[TELEM_DSM_FLOG_VOLT1]);
    // A global switch: left on, it would feed made-up reports to tests that run later.
    TEST_SetEmulatedTelemetry(0);
}

/* Through the protocol manager, as the running emulator starts a DSMX model. */
TEST_F(Dsm, ManagerRunsDsmFromTheTick)
{
    Telemetry.value[TELEM_DSM_FLOG_VOLT1] = 99; /* loading a protocol clears the store */
    Model.protocol = PROTOCOL_DSMX;
    options(1);
    // Starts the driver as the program does, through the manager, instead of calling DSM2_Cmds
    // directly as init does.
    PROTOCOL_Init(0);
    EXPECT_TRUE(proto_state & PROTO_READY);
    EXPECT_EQ(0, Telemetry.value[TELEM_DSM_FLOG_VOLT1]);
    EXPECT_EQ(TELEM_DSM, TELEMETRY_Type());
    EXPECT_EQ(PROTO_TELEM_ON, PROTOCOL_GetTelemetryState());
    EXPECT_EQ(0, PROTOCOL_AutoBindEnabled()) << "the model page offers Bind";
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "no bind at start";
    EXPECT_EQ(7, PROTOCOL_DefaultNumChannels());
    size_t from = test_bus.size();
    // Selection runs at 10000 and the frames start at 20000, 42000 and 64000. The second copy of
    // the third goes out about 4000 later, so all six transmissions lie within the 76000.
    TEST_RunTicks(10000 + 22000 * 3);
    EXPECT_EQ(6u, cyrf_packets(cyrf_xacts(from)).size()) << "three frames of one packet sent twice";

    /* the user's bind: one bind packet, then failsafe values until the sticks move */
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -100;
    PROTOCOL_Bind();
    EXPECT_NE(0u, PROTOCOL_Binding());
    // The dialog is opened here and not by the bind request, so the call has to come before the
    // check.
    PROTOCOL_CheckDialogs();
    EXPECT_TRUE(proto_state & PROTO_BINDDLG) << "the bind dialog is open";
    // The log is not cleared for the bind, so the packets already in it are counted now and cut
    // off afterwards.
    size_t before = cyrf_sent(cyrf_xacts()).size();
    // First call, bind packet, channel selection and one whole data frame, in that order.
    TEST_RunTicks(10000 + 10000 + 10000 + 22000);
    auto s = cyrf_sent(cyrf_xacts());
    s.erase(s.begin(), s.begin() + (long)before);
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(13, s[0].channel) << "the bind packet";
    // s[1] is the first data packet, and slot 4 holds the throttle: 1024 - 100 * 682 / 100 = 342.
    EXPECT_EQ(1024 - 682, decode(s[1].bytes, 11)[4].v) << "throttle at its failsafe -100 %";
    TEST_RunTicks(3000);
    EXPECT_EQ(1u, PROTOCOL_Binding()) << "the countdown has run out; the bind lasts until the sticks move";
    gui.aileron = 9;
    // A whole frame, so that a packet is built after the stick has moved; that is when the bind
    // ends.
    TEST_RunTicks(22000);
    EXPECT_EQ(0u, PROTOCOL_Binding());
    PROTOCOL_CheckDialogs();
    EXPECT_FALSE(proto_state & PROTO_BINDDLG) << "the dialog closes";
    PROTOCOL_DeInit();
    from = test_bus.size();
    // More than two frames, so a timer still running would have sent something by then.
    TEST_RunTicks(50000);
    EXPECT_TRUE(cyrf_packets(cyrf_xacts(from)).empty()) << "nothing is sent once stopped";
}
