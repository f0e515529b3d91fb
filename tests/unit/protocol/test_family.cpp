/* The rules the protocols of every chip share: id recipes, channel
 * conversions, power tracking. */
#include "model.h"
#include "protocol/spi/family.h"
#include "target.h"
#include "testhost.h"
#include "tx.h"
#include <gtest/gtest.h>
#include <vector>

/* The generator written out bit by bit from its rule, independent of misc.cpp:
 * per bit, shift right, XOR the feedback when the bit shifted out was 1, and
 * XOR the complement of the input bit placed at bit 31. */
static u32 ref_step(u32 s, u8 b)
{
    for (int i = 0; i < 8; i++, b >>= 1) {
        u32 out = s & 1;
        s >>= 1;
        if (out)
            s ^= 0x80200003u;
        s ^= (b & 1) ? 0x7FFFFFFFu : 0xFFFFFFFFu;
    }
    return s;
}

class Family : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        TEST_Reset();
        memset(&Model, 0, sizeof(Model));
        memset(&Transmitter, 0, sizeof(Transmitter));
    }
};

TEST_F(Family, ModelIdRecipe)
{
    for (u32 fixed : {0u, 1u, 123456u, 0xDEADBEEFu}) {
        Model.fixed_id = fixed;
        u32 s = 0xB2C54A2Fu;
        if (fixed)
            for (int i = 0; i < 4; i++)
                s = ref_step(s, (u8)(fixed >> (8 * i)));
        for (int i = 0; i < 4; i++)
            s = ref_step(s, 0);
        EXPECT_EQ(s, PROTO_ModelIdState()) << fixed;
    }
    /* a fixed id of 0 is not fed: it differs from feeding four zero bytes */
    u32 zero_fed = 0xB2C54A2Fu;
    for (int i = 0; i < 8; i++)
        zero_fed = ref_step(zero_fed, 0);
    Model.fixed_id = 0;
    EXPECT_NE(zero_fed, PROTO_ModelIdState());
}

TEST_F(Family, SerialAndIdBuildingBlocks)
{
    u8 serial[12] = {};
    u32 s = PROTO_SERIAL_ID_SEED;
    PROTO_FeedSerial(&s, serial);
    u8 want_serial[12];
    MCU_SerialNumber(want_serial, 12);
    EXPECT_EQ(0, memcmp(want_serial, serial, 12));
    u32 r = 0x7649ECA9u;
    for (u8 b : want_serial)
        r = ref_step(r, b);
    EXPECT_EQ(r, s);
    PROTO_FeedId(&s, 0x04030201u);
    for (u8 b : {1, 2, 3, 4})
        r = ref_step(r, b);
    EXPECT_EQ(r, s);
    PROTO_Advance(&s, 3);
    for (int i = 0; i < 3; i++)
        r = ref_step(r, 0);
    EXPECT_EQ(r, s);
    /* the serial number follows the transmitter id when one is set */
    Transmitter.txid = 77;
    u32 t = PROTO_SERIAL_ID_SEED;
    PROTO_FeedSerial(&t, NULL);
    EXPECT_NE(0x7649ECA9u, t);
    u32 t0 = PROTO_SERIAL_ID_SEED;
    Transmitter.txid = 0;
    PROTO_FeedSerial(&t0, NULL);
    EXPECT_NE(t0, t);
}

TEST_F(Family, ChannelConversions)
{
    struct {
        s32 ch;
        s32 linear_0_1000, linear_1000_0, centred_128, pulse;
        u8 signmag;
    } cases[] = {
        /* ch, 0..1000, 1000..0 (reversed), 128 + ch * 128 / 10000, 1500 + ch / 20, sign-magnitude */
        {-10000, 0, 1000, 0, 1000, 0xFF},      {-5000, 250, 750, 64, 1250, 0x80 | 63}, /* 63.5 truncated */
        {-1, 499, 501, 128, 1500, 0x80}, /* each quotient truncated toward zero; -0 keeps its sign bit */
        {0, 500, 500, 128, 1500, 0x00},        {1, 500, 500, 128, 1500, 0x00}, /* 500.05 -> 500; 1000 - 500.05 -> 500 */
        {7777, 888, 112, 227, 1888, 98},       {10000, 1000, 0, 256, 2000, 127},
        {15000, 1250, -250, 320, 2250, 127}, /* beyond full throw: no limit, but the magnitude stays 7 bits */
        {-20000, -500, 1500, -128, 500, 0xFF},
    };
    for (auto &c : cases) {
        EXPECT_EQ(c.linear_0_1000, PROTO_ScaleLinear(c.ch, 0, 1000)) << c.ch;
        EXPECT_EQ(c.linear_1000_0, PROTO_ScaleLinear(c.ch, 1000, 0)) << c.ch;
        EXPECT_EQ(c.centred_128, PROTO_ScaleCentred(c.ch, 128, 128)) << c.ch;
        EXPECT_EQ(c.pulse, PROTO_PulseWidth(c.ch)) << c.ch;
        EXPECT_EQ(c.signmag, PROTO_SignMagnitude(c.ch)) << c.ch;
    }
    /* no overflow for values far out of range */
    EXPECT_EQ(1500 + (s32)((s64)INT32_MAX * 500 / 10000), PROTO_PulseWidth(INT32_MAX));
    EXPECT_EQ((s32)(((s64)INT32_MIN + 10000) * 1000 / 20000), PROTO_ScaleLinear(INT32_MIN, 0, 1000));
    EXPECT_EQ(0xFF, PROTO_SignMagnitude(INT32_MIN));
    EXPECT_EQ(875, PROTO_Limit(-3, 875, 2125));
    EXPECT_EQ(2125, PROTO_Limit(99999, 875, 2125));
    EXPECT_EQ(1000, PROTO_Limit(1000, 875, 2125));
}

TEST_F(Family, SplitTenBitPacksTheHighBitsFourToAByte)
{
    const u16 v[6] = {0x3FF, 0x100, 0x201, 0x0AB, 0x3CD, 0x2EF};
    u8 out[8];
    memset(out, 0xEE, sizeof(out));
    ASSERT_EQ(8, PROTO_Split10Bit(v, 6, out));
    /* low bytes, then high bits: 3 | 1 << 2 | 2 << 4 | 0 << 6 = 0x27; then 3 | 2 << 2 = 0x0B */
    EXPECT_EQ(std::vector<u8>({0xFF, 0x00, 0x01, 0xAB, 0xCD, 0xEF, 0x27, 0x0B}), std::vector<u8>(out, out + 8));
}

TEST_F(Family, PowerChangedOnlyWhenTheModelsPowerMoves)
{
    Model.tx_power = TXPOWER_10mW;
    u8 applied = TXPOWER_10mW;
    EXPECT_EQ(0, PROTO_PowerChanged(&applied));
    Model.tx_power = TXPOWER_150mW;
    EXPECT_EQ(1, PROTO_PowerChanged(&applied));
    EXPECT_EQ(TXPOWER_150mW, applied);
    EXPECT_EQ(0, PROTO_PowerChanged(&applied));
}

TEST_F(Family, Sum8WrapsAtEightBits)
{
    const u8 bytes[] = {0xFF, 0x02, 0x80, 0x80, 0x10};
    EXPECT_EQ(0x11, PROTO_Sum8(bytes, 5));
    EXPECT_EQ(0x01, PROTO_Sum8(bytes, 2));
    EXPECT_EQ(0x00, PROTO_Sum8(bytes, 0));
}

TEST_F(Family, FixedIdFoldsIntoAByteStringId)
{
    struct {
        u32 fixed_id;
        u8 want[6];
    } cases[] = {
        {0, {0xD4, 0x62, 0xD6, 0xAD, 0xD3, 0xFF}}, /* no fixed id: the id as it is */
        {2, {0xD6, 0x62, 0xD6, 0xAD, 0xD3, 0xFF}},
        {0x12345678, {0xD4 ^ 0x78, 0x62 ^ 0x56, 0xD6 ^ 0x34, 0xAD ^ 0x12, 0xD3, 0xFF}}, /* low byte first */
    };
    for (auto &c : cases) {
        u8 id[6] = {0xD4, 0x62, 0xD6, 0xAD, 0xD3, 0xFF};
        Model.fixed_id = c.fixed_id;
        PROTO_FoldFixedId(id);
        EXPECT_EQ(0, memcmp(c.want, id, 6)) << std::hex << c.fixed_id;
    }
}
