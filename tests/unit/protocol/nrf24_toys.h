/* What the tests of the nRF24L01 toy protocols share: the protocol fixture
 * with a record of the callbacks' delays, and the payloads as the receiver
 * hears them (through the tests' own XN297 receiver for XN297 links). */
#pragma once
#include "../music/tune_dir.h"
#include "nrf24_protocol_test.h"
#include "xn297_decode.h"
#include <algorithm>
#include <random>

/* The payload of a packet as its receiver reads it. An XN297 frame must match
 * the preamble, have the expected length and a good CRC; its address is
 * returned in `addr` when given. */
static inline NrfBytes heard(const NrfPacket &p, bool xn297, int payload_len, NrfBytes *addr = nullptr)
{
    if (!xn297) {
        EXPECT_EQ((size_t)payload_len, p.payload.size());
        if (addr)
            *addr = p.address;
        return p.payload;
    }
    XnFrame f = xn297_decode(p, 5, payload_len, true, true);
    EXPECT_TRUE(f.preamble_ok && f.length_ok && f.crc_ok) << "an XN297 frame of " << payload_len << " bytes";
    if (addr)
        *addr = f.address;
    return f.payload;
}

static inline u8 sum_of(const NrfBytes &p, size_t from, size_t to)
{
    u8 s = 0;
    for (size_t i = from; i < to; i++)
        s = (u8)(s + p[i]);
    return s;
}

/* CRC-16, polynomial 0x1021 from 0xFFFF, most significant bit first, one bit
 * at a time. */
static inline u16 crc16_ccitt(const NrfBytes &p, size_t n)
{
    u16 crc = 0xFFFF;
    for (size_t i = 0; i < n; i++)
        for (int bit = 7; bit >= 0; bit--) {
            bool in = (p[i] >> bit) & 1, top = crc & 0x8000;
            crc = (u16)(crc << 1);
            if (in != top)
                crc ^= 0x1021;
        }
    return crc;
}

/* A channel value as the receiver expects it: held to full throw, then onto
 * low .. high (the division truncating towards zero). */
static inline int scaled(s32 ch, int low, int high)
{
    s64 c = std::max<s64>(-10000, std::min<s64>(10000, ch)) + 10000;
    return (int)(low + c * (high - low) / 20000);
}

class NrfToyTest : public NrfProtocolTest
{
  protected:
    std::vector<u16> delays;
    std::vector<size_t> sent_at; /* the call (from 0) after which each packet had gone out */
    int calls = 0;

    u16 call()
    {
        size_t before = chip.sent.size();
        u16 d = step();
        delays.push_back(d);
        for (size_t i = before; i < chip.sent.size(); i++)
            sent_at.push_back((size_t)calls);
        calls++;
        return d;
    }
    /* Calls until `n` more packets have gone out (at most `max_calls`). */
    void until_sent(size_t n, int max_calls = 20000)
    {
        size_t want = chip.sent.size() + n;
        for (int i = 0; i < max_calls && chip.sent.size() < want; i++)
            call();
        ASSERT_GE(chip.sent.size(), want) << "packets did not come";
    }
    /* Calls until the bind is over (at most `max_calls`); returns how many. */
    int until_bound(int max_calls = 2000)
    {
        int n = 0;
        while (PROTOCOL_Binding() && n < max_calls) {
            call();
            n++;
        }
        EXPECT_EQ(0u, PROTOCOL_Binding()) << "still binding after " << n << " calls";
        return n;
    }
    /* Channels from 1 on; the rest 0. */
    void set_channels(std::initializer_list<s32> values)
    {
        for (int k = 0; k < OUTPUT_CHANNEL_COUNT; k++)
            Channels[k] = 0;
        int i = 0;
        for (s32 v : values)
            Channels[i++] = v;
    }
    void random_channels(std::mt19937 &rng, int n = OUTPUT_CHANNEL_COUNT)
    {
        for (int i = 0; i < n; i++)
            Channels[i] = (s32)(rng() % 36001) - 18000;
    }
};
