/* Test-host control of the made-up receiver reports (off unless a test asks). */
#pragma once

void TEST_SetEmulatedTelemetry(int on);
