/* What the tests of HiSky, H377 and BlueFly share: the family's bind address
 * and channel, a reader of split 10-bit values, and the fixture's runs
 * through the 100 us cycle. */
#pragma once
#include "nrf24_ids.h"
#include "nrf24_protocol_test.h"
#include <algorithm>

static const NrfBytes HISKY_BIND_ADDR = {0x3C, 0x96, 0x5A, 0xA5};
static const u8 HISKY_BIND_CHANNEL = 81;

/* `count` 10-bit values: the low bytes first, then the high bits four to a
 * byte, the first value in the lowest two. */
static inline std::vector<int> split10_decode(const NrfBytes &p, int count)
{
    std::vector<int> v;
    for (int k = 0; k < count; k++)
        v.push_back(p[k] | (((p[count + k / 4] >> (2 * (k % 4))) & 3) << 8));
    return v;
}

/* offset + ch * scale / 10000 held to 0-1000 */
static inline int hisky_expect(s32 ch, int offset, int scale)
{
    return std::max(0, std::min(1000, (int)(offset + (s64)ch * scale / 10000)));
}

class HiskyFamilyTest : public NrfProtocolTest
{
  protected:
    /* Calls until `packets` more have been sent, each returning 100 us; the
     * calls it took. */
    int run_packets(size_t packets)
    {
        size_t want = chip.sent.size() + packets;
        int calls = 0;
        while (chip.sent.size() < want && calls < 10000) {
            EXPECT_EQ(100, step());
            calls++;
        }
        return calls;
    }
    /* The bind packet k the family sends for an address and hop list. */
    static NrfBytes bind_packet(const NrfBytes &addr, const NrfBytes &hops, int k, size_t len)
    {
        NrfBytes p = addr;
        p.push_back((u8)k);
        p.insert(p.end(), hops.begin() + 5 * k, hops.begin() + 5 * k + 5);
        p.resize(len);
        return p;
    }
};
