/* What the fuzz targets of the nRF24L01 protocols share: the fresh records
 * of a protocol start, and a bus that acknowledges every packet and hands
 * out acknowledge payloads taken from the fuzz input. */
#pragma once
#include "model.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testhost.h"
#include "tx.h"
#include <string.h>

/* Test host, records and the module as a protocol start wants them. */
static inline void fuzz_nrf24_start(int protocol, int num_channels)
{
    TEST_Reset();
    memset(&Model, 0, sizeof(Model));
    memset(&Transmitter, 0, sizeof(Transmitter));
    memset(&Telemetry, 0, sizeof(Telemetry));
    Transmitter.module_enable[NRF24L01].port = 0xAAAAAAAAu;
    Model.protocol = (u8)protocol;
    Model.num_channels = (u8)num_channels;
}

/* The payload waiting with the next acknowledge. */
static struct {
    u8 chunk[64];
    size_t len;
    u8 width; /* what the chip reports: above 32 is a corrupt frame */
    bool have;
} fuzz_ack;

/* Every packet acknowledged; RX_DR and the pipe while a payload waits; the
 * payload read by R_RX_PAYLOAD, gone with a receive flush or RX_DR cleared. */
static inline u8 fuzz_ack_respond(u8 out, int module, int index)
{
    static u8 cmd;
    if (module != NRF24L01)
        return 0;
    u8 status = (u8)(0x20 | (fuzz_ack.have ? 0x40 : 0x0E));
    if (index == 0) {
        cmd = out;
        if (cmd == 0xE2)
            fuzz_ack.have = false;
        return status;
    }
    switch (cmd) {
    case 0x07: return status;
    case 0x60: return fuzz_ack.width;
    case 0x61: return (size_t)(index - 1) < fuzz_ack.len ? fuzz_ack.chunk[index - 1] : 0;
    case 0x27:
        if (out & 0x40)
            fuzz_ack.have = false;
        return 0;
    default: return 0;
    }
}

/* The next payload of the input at `*at`: a width byte (up to 63) and up to
 * that many bytes; it waits from now on. */
static inline void fuzz_ack_next(const uint8_t *data, size_t size, size_t *at)
{
    fuzz_ack.width = data[(*at)++] & 0x3F;
    fuzz_ack.len = size - *at < fuzz_ack.width ? size - *at : fuzz_ack.width;
    memcpy(fuzz_ack.chunk, data + *at, fuzz_ack.len);
    *at += fuzz_ack.len;
    fuzz_ack.have = true;
}
