/* The buzzer's sine generator, apart from the audio library so that both
 * hosts and the tests share it. 44100 Hz, one period in a table. */
#pragma once
#include "common.h"

#define TONE_SAMPLE_RATE 44100
#define TONE_TABLE_MAX 250

struct ToneState {
    float sine[TONE_TABLE_MAX];
    int table_size;
    int phase;
    int duration; /* samples left in the current tone */
    u16 (*next_note_cb)(void);
};
extern struct ToneState tone;

/* One period of freq Hz at volume percent; freq 0 is a rest of 250 samples. */
void TONE_SetFrequency(unsigned freq, unsigned volume);
/* Resets the generator for a tone of msec (phase kept, as the device does). */
void TONE_Begin(unsigned msec, u16 (*next_note_cb)(void));
/* Fills frames stereo frames; returns 0 while the tune goes on, 1 when it is complete. */
int TONE_Fill(float *out, unsigned long frames);
