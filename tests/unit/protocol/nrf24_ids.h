/* The id recipes of the nRF24L01 protocols, written again apart from the
 * firmware for their tests: the generator (a 32-bit LFSR, feedback 0x80200003,
 * the fed bit entering inverted at bit 31, eight steps per byte), the model
 * recipe (0xB2C54A2F, the fixed id fed low byte first when it is nonzero,
 * four zero bytes), id bytes four per state with four zero bytes between, and
 * hop lists of distinct channels drawn from the id bytes. */
#pragma once
#include "nrf24_fake.h"

static inline void ids_feed(u32 &s, u8 b)
{
    for (int i = 0; i < 8; i++, b >>= 1) {
        u32 fb = (s & 1) ? 0x80200003u : 0;
        s = (s >> 1) ^ fb ^ ~((u32)(b & 1) << 31);
    }
}

static inline u32 ids_model_state(u32 fixed_id)
{
    u32 s = 0xB2C54A2Fu;
    if (fixed_id)
        for (int i = 0; i < 4; i++)
            ids_feed(s, (u8)(fixed_id >> (8 * i)));
    for (int i = 0; i < 4; i++)
        ids_feed(s, 0);
    return s;
}

static inline NrfBytes ids_bytes(u32 fixed_id, int n)
{
    u32 s = ids_model_state(fixed_id);
    NrfBytes v;
    for (int i = 0; i < n; i++) {
        if (i && i % 4 == 0)
            for (int k = 0; k < 4; k++)
                ids_feed(s, 0);
        v.push_back((u8)(s >> (8 * (i % 4))));
    }
    return v;
}

static inline NrfBytes ids_hops(const NrfBytes &id, int count, int low, int high)
{
    u32 s = 0xB2C54A2Fu;
    for (u8 b : id)
        ids_feed(s, b);
    NrfBytes list;
    int span = high - low + 1;
    auto taken = [&](int c) {
        for (u8 x : list)
            if (x == c)
                return true;
        return false;
    };
    for (int k = 0; k < count && k < span; k++) {
        int c = 0;
        bool t = true;
        for (int tries = 0; tries < 64 && t; tries++) {
            ids_feed(s, 0);
            c = low + (int)(s % (u32)span);
            t = taken(c);
        }
        while (t) {
            c = c == high ? low : c + 1;
            t = taken(c);
        }
        list.push_back((u8)c);
    }
    return list;
}

/* The 0-255 byte of the family: (ch * 255 / 10000 + 256) / 2 of the channel
 * held to full throw, truncating. */
static inline int ids_byte255(s32 ch)
{
    s32 c = ch < -10000 ? -10000 : ch > 10000 ? 10000 : ch;
    return (c * 255 / 10000 + 256) / 2;
}
