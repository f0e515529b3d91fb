/* Test-host control of the made-up receiver reports (off unless a test asks). */
#pragma once
#include "common.h"
#include <vector>

void TEST_SetEmulatedTelemetry(int on);

/* The serial port: the data rate set last and every UART_Send, in order
 * (both cleared by TEST_Reset). */
extern u32 test_uart_rate;
extern std::vector<std::vector<u8>> test_uart_sent;
void TEST_ResetRadio(void);
