/* Raw inputs and buttons of the Devo 12E from the emulated sticks and switches. */
#include "target/common/emu/emu.h"
#include "target/common/emu/keys.h"

// Turns the emulator's shared gui state into the input values the mixer and input check read.
// EMU_SwitchCounter maps each position id of a switch to the one press counter behind it, and
// CHAN_ReadInput derives the position values from those same counters. For a counter that is not
// negative, exactly one position of a switch reads 10000 and its others read -10000.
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

// The input id must be at least 1, because input - 1 is both the bit number in exact_set and the
// index into exact.
static s32 prop(int input, int pos)
{
    if (gui.exact_set & (1u << (input - 1)))
        return gui.exact[input - 1];
    // Steps of 2000 centred on position 5: 0 gives -10000, 5 gives 0 and 10 gives 10000.
    return pos * 2000 - 10000;
}
/* Two positions toggle with each press, three step round; six presses bring both back. */
static s32 two_pos(int counter, int k) { return ((counter & 1) == k) ? 10000 : -10000; }
// With a counter of 4, 4 % 3 is 1, so position 1 reads 10000 and positions 0 and 2 read -10000.
static s32 three_pos(int counter, int k) { return (counter % 3 == k) ? 10000 : -10000; }

/* Read by the mixer and the input check many times a millisecond: one switch. */
s32 CHAN_ReadInput(int channel)
{
    switch (channel) {
    case INP_AILERON: return prop(channel, gui.aileron);
    case INP_ELEVATOR: return prop(channel, gui.elevator);
    case INP_THROTTLE: return prop(channel, gui.throttle);
    case INP_RUDDER: return prop(channel, gui.rudder);
    case INP_AUX4: return prop(channel, gui.aux4);
    case INP_AUX5: return prop(channel, gui.aux5);
    case INP_AUX6: return prop(channel, gui.aux6);
    case INP_AUX7: return prop(channel, gui.aux7);
    case INP_RUD_DR0: return two_pos(gui.rud_dr, 0);
    case INP_RUD_DR1: return two_pos(gui.rud_dr, 1);
    case INP_ELE_DR0: return two_pos(gui.ele_dr, 0);
    case INP_ELE_DR1: return two_pos(gui.ele_dr, 1);
    case INP_AIL_DR0: return two_pos(gui.ail_dr, 0);
    case INP_AIL_DR1: return two_pos(gui.ail_dr, 1);
    case INP_GEAR0: return two_pos(gui.gear, 0);
    case INP_GEAR1: return two_pos(gui.gear, 1);
    case INP_MIX0: return three_pos(gui.mix, 0);
    case INP_MIX1: return three_pos(gui.mix, 1);
    case INP_MIX2: return three_pos(gui.mix, 2);
    case INP_FMOD0: return three_pos(gui.fmod, 0);
    case INP_FMOD1: return three_pos(gui.fmod, 1);
    case INP_FMOD2: return three_pos(gui.fmod, 2);
    default: return 0;
    }
}

s32 CHAN_ReadRawInput(int channel) { return CHAN_ReadInput(channel); }

u32 ScanButtons(void) { return EMU_ScanButtons(); }

void CHAN_Init(void) {}
