/* The start of every protocol test: fresh test-host state (clock at 1000 ms,
 * no made-up receiver reports), zeroed records and telemetry store, one radio
 * module fitted (its enable pin), every output channel at 0, and no protocol
 * loaded in the manager (a protocol an earlier test left loaded would be sent
 * PROTOCMD_DEINIT by this test's first PROTOCOL_Init, on its own chip). */
#pragma once
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testhost.h"
#include "testradio.h"
#include "tx.h"

static inline void PROTO_TestReset(int module, u32 port, u16 pin)
{
    TEST_Reset();
    TEST_SetEmulatedTelemetry(0);
    TEST_SetMs(1000);
    memset(&Model, 0, sizeof(Model));
    memset(&Transmitter, 0, sizeof(Transmitter));
    memset(&Telemetry, 0, sizeof(Telemetry));
    Transmitter.module_enable[module].port = port;
    Transmitter.module_enable[module].pin = pin;
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = 0;
    PROTO_Cmds = NULL;
    proto_state = 0;
}
