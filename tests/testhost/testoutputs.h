/* The test host's PPM output and USB joystick: they record what the firmware
 * hands them (all cleared by TEST_Reset). */
#pragma once
#include "common.h"
#include <vector>

struct TestPpmFrame {
    unsigned low_time;
    std::vector<u16> pulses; /* the widths before the 0 that ends the list */
};
extern std::vector<TestPpmFrame> test_ppm_frames;
/* Calls of PWM_Initialize and PWM_Stop. */
extern int test_pwm_inits, test_pwm_stops;

extern std::vector<std::vector<s8>> test_hid_reports;
/* Calls of HID_Enable and HID_Disable. */
extern int test_hid_enables, test_hid_disables;
/* While held, a report written stays on its way (PrevXferComplete 0) until
 * TEST_HidTransferDone; otherwise its transfer is complete at once. */
void TEST_HoldHidTransfers(int hold);
void TEST_HidTransferDone(void);

void TEST_ResetOutputs(void);
