/* The desktop has no radio module: protocols make up their receivers' reports. */
#include "common.h"

int PROTO_EmulatedTelemetry(void) { return 1; }
