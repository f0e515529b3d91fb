/* The FQ777 protocol against the fake nRF24L01: the dynamic-payload frames it
 * builds read back by a receiver written here from the chip's frame format
 * (control field, payload, CRC over address and both), three copies of each,
 * the bind, packets worked out by hand and a round trip. */
#include "nrf24_toys.h"
#include "protocol/spi/nrf24_family.h"

// Runs the FQ777 callbacks against the fake chip and compares what it recorded with expected
// bytes, addresses, channels and delays. The chip keeps a growing list of sent packets, so the
// fixture notes its size before a callback and decodes only what was added. The decoder rebuilds
// the frame from raw bits and computes its own CRC, so it does not lean on the protocol's code.
// Tests of data packets must first run past the bind, either callback by callback or with
// until_bound().
static const NrfBytes BIND_ADDR = {0xE7, 0xE7, 0xE7, 0xE7, 0x67};
static const NrfBytes OWN0 = {0xD5, 0x44, 0x92, 0xAD, 0x06};

struct EsbFrame {
    int len = -1, pid = -1, no_ack = -1;
    NrfBytes payload;
    bool crc_ok = false;
};

/* A receiver of Enhanced ShockBurst frames with dynamic payloads: the bits
 * after the address, most significant first. */
static EsbFrame esb_decode(const NrfPacket &p)
{
    // The 9 control bits push the payload off byte boundaries, so the frame is unpacked into
    // single bits. An 8-byte payload needs 9 + 64 + 16 = 89 bits, which fill 12 bytes and leave 7
    // bits unread.
    EsbFrame f;
    std::vector<int> bits;
    for (u8 b : p.payload)
        for (int i = 7; i >= 0; i--)
            bits.push_back((b >> i) & 1);
    size_t at = 0;
    // Reads the next n bits and moves the shared position on, so the calls must follow the order
    // of the fields. It stops at the end of the bits instead of reading past them.
    auto take = [&](int n) {
        int v = 0;
        for (int i = 0; i < n && at < bits.size(); i++)
            v = v << 1 | bits[at++];
        return v;
    };
    f.len = take(6);
    f.pid = take(2);
    f.no_ack = take(1);
    // A frame too short for its own length field returns with an empty payload and crc_ok still
    // false.
    if (bits.size() < (size_t)(9 + 8 * f.len + 16))
        return f;
    for (int i = 0; i < f.len; i++)
        f.payload.push_back((u8)take(8));
    int crc = take(16);
    /* CRC over the address as sent (the byte written last first), then the
     * control field and the payload */
    std::vector<int> covered;
    for (int i = (int)p.address.size() - 1; i >= 0; i--)
        for (int k = 7; k >= 0; k--)
            covered.push_back((p.address[i] >> k) & 1);
    covered.insert(covered.end(), bits.begin(), bits.begin() + 9 + 8 * f.len);
    u16 c = 0xFFFF;
    for (int b : covered) {
        bool top = c & 0x8000;
        c = (u16)(c << 1);
        // The CRC register is folded when the incoming bit differs from the bit just shifted out.
        if ((b == 1) != top)
            c ^= 0x1021;
    }
    f.crc_ok = c == crc;
    return f;
}

class Fq777 : public NrfToyTest
{
  protected:
    void SetUp() override { Prepare(PROTOCOL_FQ777, FQ777_Cmds, 10); }
    /* The packets sent in the last callback (three copies of one frame). */
    std::vector<EsbFrame> last_call()
    {
        size_t n = chip.sent.size();
        call();
        std::vector<EsbFrame> v;
        for (size_t i = n; i < chip.sent.size(); i++)
            v.push_back(esb_decode(chip.sent[i]));
        return v;
    }
    NrfBytes data()
    {
        auto v = last_call();
        EXPECT_EQ(3u, v.size());
        // EXPECT_EQ does not stop the test, so an empty result must not be indexed.
        return v.empty() ? NrfBytes() : v[0].payload;
    }
};

TEST_F(Fq777, BindOnTheFixedAddressThenDataThreeCopiesEach)
{
    TuneDir dir;
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    Init(0, 0);
    EXPECT_EQ(40u, PROTOCOL_Binding());
    int last_pid = -1;
    for (int k = 0; k < 20; k++) {
        size_t n = chip.sent.size();
        auto frames = last_call();
        ASSERT_EQ(3u, frames.size()) << "three copies";
        for (size_t i = 0; i < 3; i++) {
            const EsbFrame &f = frames[i];
            EXPECT_TRUE(f.crc_ok) << "bind packet " << k;
            EXPECT_EQ(8, f.len);
            EXPECT_EQ(1, f.no_ack);
            EXPECT_EQ(frames[0].pid, f.pid) << "the copies share their packet id";
            EXPECT_EQ(frames[0].payload, f.payload);
            EXPECT_EQ(BIND_ADDR, chip.sent[n + i].address);
            EXPECT_EQ(0x40, chip.sent[n + i].channel);
            // The frame's CRC is part of the payload handed to the chip, so the chip must not add
            // another.
            EXPECT_EQ(0x02, chip.sent[n + i].config) << "the chip's CRC off";
        }
        NrfBytes p = frames[0].payload;
        EXPECT_EQ(OWN0, NrfBytes(p.begin(), p.begin() + 5));
        EXPECT_EQ(0xAA, p[5]);
        EXPECT_EQ(sum_of(p, 0, 7), p[7]);
        if (last_pid >= 0) {
            // The id has two bits, so 3 is followed by 0.
            EXPECT_EQ((last_pid + 1) % 4, frames[0].pid) << "a new id per packet";
        }
        last_pid = frames[0].pid;
    }
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "20 bind packets";
    EXPECT_TRUE(TuneDir::Events().empty()) << "no bind cues";
    for (u16 d : delays)
        EXPECT_EQ(2000, d);
    size_t n = chip.sent.size();
    auto frames = last_call();
    ASSERT_EQ(3u, frames.size());
    EXPECT_TRUE(frames[0].crc_ok);
    EXPECT_EQ(0x55, frames[0].payload[5]);
    EXPECT_EQ(OWN0, chip.sent[n].address);
    u8 hops[4];
    // The expected channels come from the shared helper, so this checks its arguments and the
    // order of use, not the list's formula.
    NRF24_HopList(OWN0.data(), 5, hops, 4, 0x10, 0x4F);
    // Starts at 1 because the first data packet, checked after the loop, used hops[0]; seven more
    // go through the wrap from hops[3] to hops[0].
    for (int k = 1; k < 8; k++) {
        size_t m = chip.sent.size();
        last_call();
        EXPECT_EQ(hops[k % 4], chip.sent[m].channel);
    }
    EXPECT_EQ(hops[0], chip.sent[n].channel);
}

TEST_F(Fq777, DataWorkedOutByHand)
{
    Init(0, 0);
    until_bound();
    /* throttle +10000 -> 100, elevator -10000 -> 0; rudder +5000 -> 25 and
     * aileron -5000 -> 75 (both 100-0); channels 5 and 10 on */
    set_channels({-5000, -10000, 10000, 5000, 1, 0, 0, 0, 0, 1});
    // Channels 5 and 10 are bits 0 and 5, giving 0x21. The last byte is the low byte of the sum:
    // 100 + 25 + 0 + 75 + 33 + 85 + 0 = 318 = 0x13E, so 0x3E.
    EXPECT_EQ((NrfBytes{100, 25, 0, 75, 0x21, 0x55, 0x00, 0x3E}), data());
}

TEST_F(Fq777, RoundTrip)
{
    std::mt19937 rng(777);
    Init(rng(), 0);
    until_bound();
    for (int run = 0; run < 150; run++) {
        random_channels(rng);
        auto frames = last_call();
        ASSERT_EQ(3u, frames.size());
        ASSERT_TRUE(frames[0].crc_ok);
        const NrfBytes &p = frames[0].payload;
        ASSERT_EQ(8u, p.size());
        EXPECT_EQ(scaled(Channels[2], 0, 100), p[0]);
        EXPECT_EQ(scaled(Channels[3], 100, 0), p[1]);
        EXPECT_EQ(scaled(Channels[1], 0, 100), p[2]);
        EXPECT_EQ(scaled(Channels[0], 100, 0), p[3]);
        // Here n counts channels from 1, and a value of exactly 0 is off.
        for (int n = 5; n <= 10; n++)
            EXPECT_EQ(Channels[n - 1] > 0, (p[4] >> (n - 5)) & 1);
        EXPECT_EQ(0x55, p[5]);
        EXPECT_EQ(sum_of(p, 0, 7), p[7]);
    }
}

TEST_F(Fq777, ADamagedFrameFailsTheReceiversCrc)
{
    Init(0, 0);
    call();
    NrfPacket p = chip.sent[0];
    ASSERT_TRUE(esb_decode(p).crc_ok);
    // Bit 35 of the frame lies in the fourth payload byte, so the length still decodes and the CRC
    // comparison is reached.
    p.payload[4] ^= 0x10;
    EXPECT_FALSE(esb_decode(p).crc_ok);
    p = chip.sent[0];
    p.address[0] ^= 1;
    EXPECT_FALSE(esb_decode(p).crc_ok) << "the CRC covers the address";
}

TEST_F(Fq777, CommandAnswers)
{
    EXPECT_EQ(1u, FQ777_Cmds(PROTOCMD_CHECK_AUTOBIND));
    EXPECT_EQ(10u, FQ777_Cmds(PROTOCMD_NUMCHAN));
    EXPECT_EQ(10u, FQ777_Cmds(PROTOCMD_DEFAULT_NUMCHAN));
    // Asking for the options must put this back to 0, so the last check has to follow that call.
    Model.proto_opts[0] = 1;
    const char *const *t = (const char *const *)FQ777_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_STREQ("Format", t[0]);
    EXPECT_STREQ("124 SSV", t[1]);
    EXPECT_EQ(nullptr, t[2]);
    EXPECT_EQ(nullptr, t[3]);
    EXPECT_EQ(0, Model.proto_opts[0]) << "the one choice";
}
