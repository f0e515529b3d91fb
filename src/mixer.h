/* The 5 ms mixer: sources through curves and mixers, swash outputs, the
 * limit chain of each output channel into Channels. */
#pragma once
#include "common.h"
#include "model.h"

#define CHAN_MAX_VALUE 10000
#define CHAN_MIN_VALUE (-10000)

/* Final outputs; the previous evaluation's values are the servo-speed reference. */
extern volatile s32 Channels[OUTPUT_CHANNEL_COUNT];

void MIXER_Init(void);
void MIXER_CalcChannels(void);
/* The input number feeding logical input `channel` in the current stick mode. */
unsigned MIXER_MapChannel(unsigned channel);

/* The steps of one evaluation, callable alone (the mixer editor draws a
 * channel's response with its own copy of the sources). */
void MIXER_UpdateRawInputs(void);
void MIXER_EvalMixers(volatile s32 *raw);
void MIXER_ApplyMixer(const struct Mixer *mixer, volatile s32 *raw, const s32 *orig_value);
s32 MIXER_CreateCyclicOutput(volatile s32 *raw, unsigned cycnum);
s32 MIXER_ApplyLimits(unsigned channel, const struct Limit *limit, volatile s32 *raw, volatile s32 *chans,
                      unsigned flags);

s32 MIXER_GetChannel(unsigned channel, unsigned flags);
/* raw, indexed by source number 0-52. */
volatile s32 *MIXER_GetInputs(void);
int MIXER_GetCachedInputs(s32 *cache, unsigned threshold);
s32 MIXER_GetSourceVal(unsigned idx, unsigned opts);
int MIXER_SourceAsBoolean(unsigned src);
/* A switch byte (source with inversion bit) read from raw: on when above 0. */
int MIXER_SwitchOn(volatile s32 *raw, unsigned sw);
