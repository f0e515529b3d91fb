/* DSM telemetry reader: any sequence of receiver replies. Byte 0 chooses the
 * set-up (bit 0 "F.Log filter" on, bit 1 DSM2 instead of DSMX, bit 2 twelve
 * channels instead of seven); then records of 18 bytes, one per receive
 * window: the receive status the chip reports, the byte count, and the reply
 * as received (a last record cut short is padded with zeros). */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testhost.h"
#include "tx.h"
#include <stdlib.h>

#define RECORD 18

static const uint8_t *records;
static size_t record_count, window;
static u8 rx[RECORD];

static void next_window(void)
{
    memset(rx, 0, sizeof(rx));
    if (window < record_count) {
        memcpy(rx, records + window * RECORD, RECORD);
    }
    window++;
}

static u8 respond(u8 out, int module, int index)
{
    static u8 reg, write;
    (void)module;
    if (index == 0) {
        reg = out & 0x7F;
        write = out & 0x80;
        return 0;
    }
    if (write) {
        if (reg == 0x05 && (out & 0x80))
            next_window(); /* the receiver is started */
        return 0;
    }
    switch (reg) {
    case 0x07: return window <= record_count ? rx[0] : 0; /* receive status */
    case 0x09: return rx[1];                              /* byte count */
    case 0x21: return index <= 16 ? rx[1 + index] : 0;    /* receive buffer */
    default: return 0;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static uint8_t padded[RECORD * 64];
    size_t body = size - 1 < sizeof(padded) ? size - 1 : sizeof(padded);
    memset(padded, 0, sizeof(padded));
    memcpy(padded, data + 1, body);
    records = padded;
    record_count = (body + RECORD - 1) / RECORD;
    window = 0;
    memset(rx, 0, sizeof(rx));

    TEST_Reset();
    memset(&Model, 0, sizeof(Model));
    memset(&Transmitter, 0, sizeof(Transmitter));
    memset(&Telemetry, 0, sizeof(Telemetry));
    Telemetry.capabilities = 1;
    Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBBu;
    Model.protocol = data[0] & 2 ? PROTOCOL_DSM2 : PROTOCOL_DSMX;
    Model.num_channels = data[0] & 4 ? 12 : 7;
    Model.proto_opts[0] = 1; /* telemetry on */
    Model.proto_opts[3] = data[0] & 1;
    TEST_SetBusResponder(respond);
    DSM2_Cmds(PROTOCMD_INIT);
    /* until every record had its window (a frame of steps per two windows) */
    for (int i = 0; i < 4 + 6 * 64 && window <= record_count; i++)
        if (timer_callback() == 0)
            abort();
    /* nothing is marked beyond the ids there are (GPS heading, 65, is the last) */
    if (Telemetry.updated[TELEM_GPS_HEADING / 32] & ~((2u << (TELEM_GPS_HEADING % 32)) - 1))
        abort();
    CLOCK_StopTimer();
    TEST_Reset();
    return 0;
}
