/* The mixer. Placeholder: every channel stays 0. */
#include "mixer.h"

volatile s32 Channels[OUTPUT_CHANNEL_COUNT];

void MIXER_Init(void) {}
void MIXER_CalcChannels(void) {}
