/* An XN297 receiver for the tests, written apart from the emulation: it takes
 * the bytes the nRF24L01 sent, undoes the scrambling and bit order, and checks
 * the CRC. It also builds what the nRF24L01 receives from an XN297 sender, for
 * scripted replies. Tables of the XN297 chip, transcribed again here. */
#pragma once
#include "nrf24_fake.h"

static const u8 XN_SCRAMBLE[35] = {
    0xE3, 0xB1, 0x4B, 0xEA, 0x85, 0xBC, 0xE5, 0x66, 0x0D, 0xAE, 0x8C, 0x88, 0x12, 0x69, 0xEE, 0x1F, 0xC7, 0x62,
    0x97, 0xD5, 0x0B, 0x79, 0xCA, 0xCC, 0x1B, 0x5D, 0x19, 0x10, 0x24, 0xD3, 0xDC, 0x3F, 0x8E, 0xC5, 0x2F,
};
static const u16 XN_XOROUT_SCRAMBLED[28] = {
    0x0000, 0x3448, 0x9BA7, 0x8BBB, 0x85E1, 0x3E8C, 0x451E, 0x18E6, 0x6B24, 0xE7AB, 0x3828, 0x814B, 0xD461, 0xF494,
    0x2503, 0x691D, 0xFE8B, 0x9BA7, 0x8B17, 0x2920, 0x8B5F, 0x61B1, 0xD391, 0x7401, 0x2138, 0x129F, 0xB3A0, 0x2988,
};
static const u16 XN_XOROUT_PLAIN[28] = {
    0x0000, 0x3D5F, 0xA6F1, 0x3A23, 0xAA16, 0x1CAF, 0x62B2, 0xE0EB, 0x0821, 0xBE07, 0x5F1A, 0xAF15, 0x4F0A, 0xAD24,
    0x5E48, 0xED34, 0x068C, 0xF2C9, 0x1852, 0xDF36, 0x129D, 0xB17C, 0xD5F5, 0x70D7, 0xB798, 0x5133, 0x67DB, 0xD94E,
};

/* Bit 7 becomes bit 0 and so on, one bit at a time. */
static inline u8 xn_reverse(u8 b)
{
    u8 r = 0;
    for (int i = 0; i < 8; i++)
        if (b & (1 << i))
            r |= (u8)(0x80 >> i);
    return r;
}

/* CRC-16, polynomial 0x1021, MSB first, from 0xB5D2, one bit at a time. */
static inline u16 xn_crc(const u8 *data, size_t n)
{
    u16 crc = 0xB5D2;
    for (size_t i = 0; i < n; i++)
        for (int bit = 7; bit >= 0; bit--) {
            bool in = (data[i] >> bit) & 1;
            bool top = crc & 0x8000;
            crc = (u16)(crc << 1);
            if (in != top)
                crc ^= 0x1021;
        }
    return crc;
}

struct XnFrame {
    bool preamble_ok = false; /* the nRF address matches the XN297 preamble */
    bool length_ok = false;   /* the frame has exactly the expected length */
    bool crc_ok = false;
    NrfBytes address; /* the XN297 address as the sender gave it (first byte first) */
    NrfBytes payload;
};

/* Decodes a frame sent behind the preamble-match address: `addr_len` 3-5 and
 * `payload_len` are what the receiver expects. */
static inline XnFrame xn297_decode(const NrfPacket &p, int addr_len, int payload_len, bool scrambled, bool with_crc)
{
    XnFrame f;
    /* the chip's address width follows the XN297 address length */
    NrfBytes expect = addr_len == 3 ? NrfBytes{0x0F, 0x71, 0x0C} : NrfBytes{0x55, 0x0F, 0x71, 0x0C, 0x00};
    expect.resize((size_t)addr_len);
    f.preamble_ok = p.address == expect;
    NrfBytes fr = p.payload;
    size_t at = 0;
    if (addr_len == 3) {
        if (fr.empty() || fr[0] != 0x55)
            return f;
        at = 1;
    }
    size_t total = at + addr_len + payload_len + (with_crc ? 2 : 0);
    f.length_ok = fr.size() == total;
    if (fr.size() < total)
        return f;
    auto scr = [&](int i) -> u8 { return scrambled ? XN_SCRAMBLE[i] : 0; };
    f.address.resize(addr_len);
    for (int i = 0; i < addr_len; i++)
        f.address[addr_len - 1 - i] = fr[at + i] ^ scr(i);
    for (int i = 0; i < payload_len; i++)
        f.payload.push_back(xn_reverse(fr[at + addr_len + i] ^ scr(addr_len + i)));
    if (with_crc) {
        u16 crc = xn_crc(fr.data() + at, addr_len + payload_len);
        crc ^= (scrambled ? XN_XOROUT_SCRAMBLED : XN_XOROUT_PLAIN)[addr_len - 3 + payload_len];
        size_t c = at + addr_len + payload_len;
        f.crc_ok = fr[c] == (crc >> 8) && fr[c + 1] == (crc & 0xFF);
    }
    return f;
}

/* What the nRF24L01 reads from its FIFO when an XN297 sends `msg` to an
 * address of `addr_len` bytes (the address itself is matched by the chip). */
static inline NrfBytes xn297_encode_reply(const NrfBytes &msg, int addr_len, bool scrambled)
{
    NrfBytes raw;
    for (size_t i = 0; i < msg.size(); i++)
        raw.push_back(xn_reverse(msg[i]) ^ (scrambled ? XN_SCRAMBLE[addr_len + i] : 0));
    return raw;
}
