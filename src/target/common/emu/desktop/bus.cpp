/* The radio-module bus of the desktop: no module is present. */
#include "common.h"

u8 PROTOSPI_xfer(u8 byte) { return byte; }
u8 PROTOSPI_read3wire(void) { return 0; }
void PROTOSPI_select(int module, int selected)
{
    (void)module;
    (void)selected;
}
unsigned PWR_ReadVoltage(void) { return 9000; }
