/* The desktop has no radio module: protocols make up their receivers' reports.
 * Nor a serial port: what protocols send there (the FrSky X S.Port echo) goes
 * nowhere. */
#include "common.h"

void UART_SetDataRate(u32 rate) { (void)rate; }
u8 UART_Send(u8 *data, u16 len)
{
    (void)data;
    (void)len;
    return 0;
}

int PROTO_EmulatedTelemetry(void) { return 1; }
