/* Made-up receiver reports of the test host: off by default, so scripted bus
 * replies alone fill the telemetry store. */
#include "common.h"
#include "testradio.h"

static int emulated;

void TEST_SetEmulatedTelemetry(int on) { emulated = on; }
int PROTO_EmulatedTelemetry(void) { return emulated; }
