/* The A7105 protocols' readers of receiver replies: AFHDS-2A sensor records
 * and bind answers, Hubsan battery reports and handshake answers.
 *
 * Byte 0 picks the case (low two bits): 0 AFHDS-2A data phase, 1 AFHDS-2A
 * binding, 2 Hubsan H301 data phase with telemetry, 3 Hubsan H107 handshake.
 * Byte 1 is what the chip's mode register reads (its reception flags), the
 * rest the receive FIFO's content, read from its start after each rewind. */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testhost.h"
#include "tx.h"
#include <stdlib.h>

#define FIFO_SIZE 64

static u8 fifo[FIFO_SIZE];
static size_t fifo_len, rd;
static u8 mode;

static u8 respond(u8 out, int module, int index)
{
    static int reg;
    static bool command, reading;
    if (module != A7105)
        return 0;
    if (index == 0)
        command = true;
    if (command) {
        if (out & 0x80) {
            if (out == 0xF0) /* rewind the read pointer */
                rd = 0;
            return 0;
        }
        reg = out & 0x3F;
        reading = out & 0x40;
        command = false;
        return 0;
    }
    if (!reading)
        return 0;
    switch (reg) {
    case 0x00: return mode;
    case 0x05: return rd < fifo_len ? fifo[rd++] : 0;
    default: return 0; /* calibrations finish at once */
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
    Transmitter.module_enable[A7105].port = 0xAAAAAAAAu;
    Model.num_channels = 8;
    mode = data[1];
    fifo_len = size - 2 < FIFO_SIZE ? size - 2 : FIFO_SIZE;
    memcpy(fifo, data + 2, fifo_len);
    rd = 0;
    TEST_SetBusResponder(respond);
    int calls;
    switch (data[0] & 3) {
    case 0:
    case 1:
        Model.protocol = PROTOCOL_AFHDS2A;
        AFHDS2A_Cmds((data[0] & 3) ? PROTOCMD_BIND : PROTOCMD_INIT);
        calls = 24;
        break;
    case 2:
        Model.protocol = PROTOCOL_HUBSAN;
        Model.proto_opts[0] = 1; /* H301: straight to the data phase */
        HUBSAN_Cmds(PROTOCMD_INIT);
        calls = 24;
        break;
    default:
        Model.protocol = PROTOCOL_HUBSAN;
        HUBSAN_Cmds(PROTOCMD_BIND);
        calls = 40;
        break;
    }
    for (int i = 0; i < calls; i++)
        if (timer_callback() == 0)
            abort();
    CLOCK_StopTimer();
    TEST_Reset();
    return 0;
}
