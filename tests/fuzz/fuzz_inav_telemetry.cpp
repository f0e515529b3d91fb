/* The iNAV telemetry reader: any acknowledge payloads. Byte 0 bit 0 switches
 * the "Telemetry" option off (the payloads are then read and dropped); then
 * payloads, each a width byte (what the chip reports, up to 63: above 32 is a
 * corrupt frame) and up to that many bytes, one delivered with the
 * acknowledge of each packet. The stream of LTM frames may be cut anywhere. */
#include "clock.h"
#include "fuzz_nrf24.h"
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz_nrf24_start(PROTOCOL_INAV, 12);
    Model.proto_opts[0] = data[0] & 1; /* 0: telemetry on */
    fuzz_ack.have = false;
    TEST_SetBusResponder(fuzz_ack_respond);
    INAV_Cmds(PROTOCMD_INIT);
    timer_callback(); /* the first bind packet: payloads come with its acknowledge */
    for (size_t at = 1; at < size;) {
        fuzz_ack_next(data, size, &at);
        if (timer_callback() != 4000)
            abort();
        if (Telemetry.gps.satcount > 63 || Telemetry.gps.heading >= 3600)
            abort();
    }
    CLOCK_StopTimer();
    TEST_Reset();
    return 0;
}
