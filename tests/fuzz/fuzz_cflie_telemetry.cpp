/* The CFlie reader of the Crazyflie's packets, which come back in
 * acknowledge payloads: byte 0 bit 0 switches the "Telemetry" option off
 * (the payloads are then read and dropped); then payloads, each a width byte
 * (what the chip reports, up to 63: above 32 is a corrupt frame) and up to
 * that many bytes, one delivered with the acknowledge of each command packet.
 * A seed walks the whole log port (contents, reset, block, start) and then
 * sends battery records; damage may come anywhere. */
#include "clock.h"
#include "fuzz_nrf24.h"
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz_nrf24_start(PROTOCOL_CFlie, 5);
    Model.fixed_id = 42; /* channel 42 at 250 kbit/s: no search */
    Model.proto_opts[0] = (data[0] & 1) ? 0 : 1;
    fuzz_ack.have = false;
    TEST_SetBusResponder(fuzz_ack_respond);
    CFlie_Cmds(PROTOCMD_INIT);
    for (size_t at = 1; at < size;) {
        if (timer_callback() != 500) /* a packet out */
            abort();
        fuzz_ack_next(data, size, &at);
        if (timer_callback() != 10000) /* its acknowledge, with the payload */
            abort();
    }
    CLOCK_StopTimer();
    TEST_Reset();
    return 0;
}
