/* Telemetry store. Placeholder: no alarms. */
#include "telemetry.h"

void TELEMETRY_Alarm(void) {}
