/* The trainer port's PPM output and the USB joystick of the desktop: neither
 * device exists, so a PPM frame is printed on the console and a joystick
 * report goes nowhere (its transfer is complete at once). */
#include "common.h"
#include "target/common/emu/emu.h"

void PWM_Initialize(void) {}
void PWM_Stop(void) {}
void PPM_Enable(unsigned low_time, volatile u16 *pulses) { EMU_PrintPPM(low_time, pulses); }

void HID_Enable(void) {}
void HID_Disable(void) {}
void HID_Write(s8 *packet, u8 len)
{
    (void)packet;
    (void)len;
}
