/* Receiver reports of the DEVO protocol as a test scripts them: a type
 * byte, 12 bytes of body, the 24-bit fixed id (unscrambled). */
#pragma once
#include "common.h"
#include <initializer_list>
#include <vector>

static inline std::vector<u8> report(u8 type, const char *text, u32 id = 123456)
{
    std::vector<u8> p(16, 0);
    p[0] = type;
    for (size_t i = 0; text[i] && i < 12; i++)
        p[1 + i] = (u8)text[i];
    p[13] = id & 0xff;
    p[14] = (id >> 8) & 0xff;
    p[15] = (id >> 16) & 0xff;
    return p;
}

static inline std::vector<u8> report_bytes(u8 type, std::initializer_list<u8> body, u32 id = 123456)
{
    std::vector<u8> p(16, 0);
    p[0] = type;
    size_t i = 1;
    for (u8 b : body)
        p[i++] = b;
    p[13] = id & 0xff;
    p[14] = (id >> 8) & 0xff;
    p[15] = (id >> 16) & 0xff;
    return p;
}
