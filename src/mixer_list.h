/* Editing of the model's mixer list: a channel's mixers out and back in,
 * compacting and grouping by destination; template and swash names. */
#pragma once
#include "common.h"
#include "model.h"

unsigned MIXER_GetMixers(int ch, struct Mixer *mixers, unsigned count);
/* Replaces the mixers of channel mixers[0].dest; count 0 only normalises. 0 when they do not fit. */
int MIXER_SetMixers(const struct Mixer *mixers, unsigned count);
const char *MIXER_TemplateName(unsigned tmpl);
const char *MIXER_SwashType(unsigned type);
