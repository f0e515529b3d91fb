/* PPM output and USB joystick of the test host: recorded, never printed. */
#include "target.h"
#include "testoutputs.h"

std::vector<TestPpmFrame> test_ppm_frames;
int test_pwm_inits, test_pwm_stops;
std::vector<std::vector<s8>> test_hid_reports;
int test_hid_enables, test_hid_disables;
static int hold_hid;

void PWM_Initialize(void) { test_pwm_inits++; }
void PWM_Stop(void) { test_pwm_stops++; }
void PPM_Enable(unsigned low_time, volatile u16 *pulses)
{
    TestPpmFrame f{low_time, {}};
    // A 0 width ends the list and is not recorded: 300, 400, 0 is kept as {300, 400}. A list
    // without that 0 would be read past its end.
    for (int i = 0; pulses[i]; i++)
        f.pulses.push_back((u16)pulses[i]);
    test_ppm_frames.push_back(f);
}

void HID_Enable(void) { test_hid_enables++; }
void HID_Disable(void) { test_hid_disables++; }
void HID_Write(s8 *packet, u8 len)
{
    // The bytes are copied, so the caller may reuse its packet afterwards; an empty report still
    // adds an entry.
    test_hid_reports.emplace_back(packet, packet + len);
    // Only a held write touches the flag.
    if (hold_hid)
        PrevXferComplete = 0;
}
void TEST_HoldHidTransfers(int hold) { hold_hid = hold; }
void TEST_HidTransferDone(void) { PrevXferComplete = 1; }

void TEST_ResetOutputs(void)
{
    test_ppm_frames.clear();
    test_pwm_inits = test_pwm_stops = 0;
    test_hid_reports.clear();
    test_hid_enables = test_hid_disables = 0;
    hold_hid = 0;
}
