/* The 5 ms mixer: sources through mixers and limits into Channels. */
#pragma once
#include "common.h"

#include "model.h"
extern volatile s32 Channels[OUTPUT_CHANNEL_COUNT];
void MIXER_Init(void);
void MIXER_CalcChannels(void);
