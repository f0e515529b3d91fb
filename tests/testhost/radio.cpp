/* Made-up receiver reports of the test host: off by default, so scripted bus
 * replies alone fill the telemetry store. The serial port records what is
 * sent on it. */
#include "common.h"
#include "testradio.h"

u32 test_uart_rate;
std::vector<std::vector<u8>> test_uart_sent;

void UART_SetDataRate(u32 rate) { test_uart_rate = rate; }
u8 UART_Send(u8 *data, u16 len)
{
    if (data)
        test_uart_sent.emplace_back(data, data + len);
    return 0; /* as the desktop's: nothing reported sent */
}

void TEST_ResetRadio(void)
{
    test_uart_rate = 0;
    test_uart_sent.clear();
}

static int emulated;

void TEST_SetEmulatedTelemetry(int on) { emulated = on; }
int PROTO_EmulatedTelemetry(void) { return emulated; }
