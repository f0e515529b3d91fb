/* Trims: button-driven offsets of sources and channels, three values by switch. */
#pragma once
#include "common.h"
#include "model.h"

void MIXER_RegisterTrimButtons(void);
unsigned MIXER_UpdateTrim(u32 buttons, unsigned flags, void *data);
s8 *MIXER_GetTrim(unsigned i);
s32 MIXER_GetTrimValue(unsigned i);
/* Offset for source number src (0 when no trim applies). */
s32 get_trim(unsigned src);
int MIXER_SourceHasTrim(unsigned src);
