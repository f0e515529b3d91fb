/* Raw inputs and buttons of the Devo 12E from the emulated sticks and switches. */
#include "target/common/emu/emu.h"

int *EMU_AxisPosition(int input)
{
    switch (input) {
    case INP_AILERON: return &gui.aileron;
    case INP_ELEVATOR: return &gui.elevator;
    case INP_THROTTLE: return &gui.throttle;
    case INP_RUDDER: return &gui.rudder;
    case INP_AUX4: return &gui.aux4;
    case INP_AUX5: return &gui.aux5;
    case INP_AUX6: return &gui.aux6;
    case INP_AUX7: return &gui.aux7;
    default: return NULL;
    }
}

int *EMU_SwitchCounter(int input)
{
    if (input >= INP_RUD_DR0 && input <= INP_RUD_DR1)
        return &gui.rud_dr;
    if (input >= INP_ELE_DR0 && input <= INP_ELE_DR1)
        return &gui.ele_dr;
    if (input >= INP_AIL_DR0 && input <= INP_AIL_DR1)
        return &gui.ail_dr;
    if (input >= INP_GEAR0 && input <= INP_GEAR1)
        return &gui.gear;
    if (input >= INP_MIX0 && input <= INP_MIX2)
        return &gui.mix;
    if (input >= INP_FMOD0 && input <= INP_FMOD2)
        return &gui.fmod;
    return NULL;
}

/* Position 0 of the switch that `input` belongs to. */
static int first_position(int input)
{
    static const u8 first[] = {INP_RUD_DR0, INP_ELE_DR0, INP_AIL_DR0, INP_GEAR0, INP_MIX0, INP_FMOD0, INP_LAST};
    int f = INP_RUD_DR0;
    for (int i = 0; first[i] <= input; i++)
        f = first[i];
    return f;
}

s32 CHAN_ReadInput(int channel)
{
    if (channel >= INP_AILERON && channel <= INP_AUX7) {
        if (gui.exact_set & (1u << (channel - 1)))
            return gui.exact[channel - 1];
        return *EMU_AxisPosition(channel) * 2000 - 10000;
    }
    const int *counter = EMU_SwitchCounter(channel);
    if (!counter)
        return 0;
    int k = channel - first_position(channel);
    /* two positions toggle with each press, three step round; 6 presses return both */
    int positions = channel <= INP_GEAR1 ? 2 : 3;
    return (*counter % positions == k) ? 10000 : -10000;
}

s32 CHAN_ReadRawInput(int channel) { return CHAN_ReadInput(channel); }

u32 ScanButtons(void) { return gui.buttons; }

void CHAN_Init(void) {}
