/* DEVO telemetry reader: any receiver reply. Byte 0 is the receive status the
 * chip reports, byte 1 the byte count, the rest the reply as received; when
 * bit 7 of byte 0 is set the reply is given the model's id, so the fuzzer
 * reaches every report type. The bus without a chip reads a manufacturer id of
 * zeros, so replies need no scrambling. */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testhost.h"
#include "tx.h"
#include <stdlib.h>

static u8 reply[16];
static u8 rx_status, rx_count;

static u8 respond(u8 out, int module, int index)
{
    static u8 reg;
    (void)module;
    if (index == 0) {
        reg = out;
        return 0;
    }
    switch (reg) {
    case 0x07: return rx_status;                          /* receive status */
    case 0x09: return rx_count;                           /* byte count */
    case 0x21: return index <= 16 ? reply[index - 1] : 0; /* receive buffer */
    default: return 0;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    TEST_Reset();
    memset(&Model, 0, sizeof(Model));
    memset(&Transmitter, 0, sizeof(Transmitter));
    memset(&Telemetry, 0, sizeof(Telemetry));
    Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBBu;
    Model.protocol = PROTOCOL_DEVO;
    Model.num_channels = 8;
    Model.fixed_id = 123456;
    Model.proto_opts[0] = 0; /* telemetry on */
    rx_status = data[0] & 0x7F;
    rx_count = data[1];
    memset(reply, 0, sizeof(reply));
    memcpy(reply, data + 2, size - 2 < 16 ? size - 2 : 16);
    if (data[0] & 0x80) {
        reply[13] = 123456 & 0xff;
        reply[14] = (123456 >> 8) & 0xff;
        reply[15] = (123456 >> 16) & 0xff;
    }
    TEST_SetBusResponder(respond);
    DEVO_Cmds(PROTOCMD_INIT);
    /* one packet and its receive window */
    for (int i = 0; i < 3; i++)
        if (timer_callback() == 0)
            abort();
    CLOCK_StopTimer();
    TEST_Reset();
    return 0;
}
