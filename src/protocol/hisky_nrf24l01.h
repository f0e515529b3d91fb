/* The air link of the HiSky family on the nRF24L01, shared by HiSky, H377
 * and BlueFly: a callback every 100 us in a cycle of a few calls, one data
 * packet per cycle on the next channel of a hop list from the id, and while
 * a bind lasts one bind packet per cycle on channel 81 to a fixed bind
 * address, each carrying the address and five of the hop channels.
 *
 * A cycle: call 0 sends the bind packet (while the bind lasts), call 2 puts
 * the own address back after it and sends the data packet; the other calls
 * only wait. */
#pragma once
#include "common.h"

#define HISKY_ADDR_LEN 4
#define HISKY_MAX_HOPS 20
#define HISKY_MAX_PACKET 12
#define HISKY_BIND_PACKETS 5
#define HISKY_BIND_STATE_MS 8000

/* What tells one member of the family from another. */
struct HiskyAir {
    u8 steps;      /* 100 us calls per packet */
    u8 hops;       /* hop channels, a multiple of five */
    u8 packet_len; /* bytes per packet, bind packets included */
    /* builds the data packet; `hop` is the index of the channel it goes out on */
    void (*build)(u8 *packet, int hop);
    /* fills the bytes after the first ten of every packet (a check), or null */
    void (*finish)(u8 *packet);
    /* with a format, the head of every packet's console line ("... chan
     * 0x%02x, bind %d, data %02x"); null: no line */
    const char *trace;
};

/* Starts the link: the state cleared, the chip set up, the id and hop list
 * from the model recipe, then (with `bind`) five bind packets under a bind
 * state of 8000 ms. */
void HISKY_Start(const struct HiskyAir *air, int bind);
/* The data packet of HiSky's "Default" format, which H377 sends too: eight
 * channels 500 + ch * 450 / 10000 held to 0-1000 (channel 3 reversed,
 * channel 7 as 0 or 3, 500 for channels the model leaves out), split 10-bit
 * into bytes 0-9. */
void HISKY_BuildDefault(u8 *packet, int hop);
/* Channel n as the family sends it: offset + ch * scale / 10000 held to
 * 0-1000, `missing` when n is beyond the model's channel count. */
u16 HISKY_Value(int n, s32 offset, s32 scale, u16 missing);
