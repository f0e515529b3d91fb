/* Tone output. Placeholder: silent until the PortAudio output lands. */
#include "common.h"

void SOUND_Init(void) {}
