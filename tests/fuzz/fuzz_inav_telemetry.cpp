/* The iNAV telemetry reader: any acknowledge payloads. Byte 0 bit 0 switches
 * the "Telemetry" option off (the payloads are then read and dropped); then
 * payloads, each a width byte (what the chip reports, up to 63: above 32 is a
 * corrupt frame) and up to that many bytes, one delivered with the
 * acknowledge of each packet. The stream of LTM frames may be cut anywhere. */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testhost.h"
#include "tx.h"
#include <stdlib.h>

static u8 chunk[64];
static size_t chunk_len;
static u8 width;
static bool have;

static u8 respond(u8 out, int module, int index)
{
    static u8 cmd;
    if (module != NRF24L01)
        return 0;
    /* every packet acknowledged; RX_DR and the pipe while a payload waits */
    u8 status = (u8)(0x20 | (have ? 0x40 : 0x0E));
    if (index == 0) {
        cmd = out;
        if (cmd == 0xE2)
            have = false; /* flushed */
        return status;
    }
    switch (cmd) {
    case 0x07: return status;
    case 0x60: return width;
    case 0x61: return (size_t)(index - 1) < chunk_len ? chunk[index - 1] : 0;
    case 0x27:
        if (out & 0x40)
            have = false; /* RX_DR cleared: read */
        return 0;
    default: return 0;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    TEST_Reset();
    memset(&Model, 0, sizeof(Model));
    memset(&Transmitter, 0, sizeof(Transmitter));
    memset(&Telemetry, 0, sizeof(Telemetry));
    Transmitter.module_enable[NRF24L01].port = 0xAAAAAAAAu;
    Model.protocol = PROTOCOL_INAV;
    Model.num_channels = 12;
    Model.proto_opts[0] = data[0] & 1; /* 0: telemetry on */
    have = false;
    TEST_SetBusResponder(respond);
    INAV_Cmds(PROTOCMD_INIT);
    timer_callback(); /* the first bind packet: payloads come with its acknowledge */
    for (size_t at = 1; at < size;) {
        width = data[at++] & 0x3F;
        chunk_len = size - at < width ? size - at : width;
        memcpy(chunk, data + at, chunk_len);
        at += chunk_len;
        have = true;
        if (timer_callback() != 4000)
            abort();
        if (Telemetry.gps.satcount > 63 || Telemetry.gps.heading >= 3600)
            abort();
    }
    CLOCK_StopTimer();
    TEST_Reset();
    return 0;
}
