/*
 * Synthesises tones by looping over a table that holds one sine period. TONE_SetFrequency fills
 * the table and TONE_Begin sets how long it plays; TONE_Fill steps phase through it and asks the
 * callback for the next length when a tone runs out. All three work on the one shared state.
 */
#include "target/common/emu/tone.h"
#include <math.h>

struct ToneState tone;

void TONE_SetFrequency(unsigned freq, unsigned volume)
{
    if (freq == 0) {
        tone.table_size = TONE_TABLE_MAX;
        volume = 0;
    } else {
        tone.table_size = TONE_SAMPLE_RATE / freq;
        /* the table holds 250 samples: lower tones (below 177 Hz) are cut short */
        if (tone.table_size > TONE_TABLE_MAX)
            tone.table_size = TONE_TABLE_MAX;
        // Above 44100 Hz the division gives 0; one sample keeps the divisor below nonzero.
        if (tone.table_size < 1)
            tone.table_size = 1;
    }
    for (int i = 0; i < tone.table_size; i++)
        tone.sine[i] = (float)(sin(2.0 * M_PI * i / tone.table_size) * volume / 100.0);
}

void TONE_Begin(unsigned msec, u16 (*next_note_cb)(void))
{
    tone.duration = (int)((u64)msec * TONE_SAMPLE_RATE / 1000);
    tone.next_note_cb = next_note_cb;
}

int TONE_Fill(float *out, unsigned long frames)
{
    for (unsigned long i = 0; i < frames; i++) {
        if (tone.duration <= 0) {
            /* a zero-length tone ends the tune; pad the rest of the buffer */
            out[2 * i] = out[2 * i + 1] = 0.0f;
            continue;
        }
        // A shorter table can leave phase past its end: 200 with 44 samples gives four silent
        // samples while the wrap below brings it to 28.
        float s = tone.phase < tone.table_size ? tone.sine[tone.phase] : 0.0f;
        out[2 * i] = out[2 * i + 1] = s;
        tone.phase++;
        if (--tone.duration == 0) {
            u16 d = tone.next_note_cb ? tone.next_note_cb() : 0;
            if (!d) {
                for (unsigned long j = i + 1; j < frames; j++)
                    out[2 * j] = out[2 * j + 1] = 0.0f;
                return 1;
            }
            tone.duration = (int)((u32)d * TONE_SAMPLE_RATE / 1000);
            tone.phase = 0;
        }
        if (tone.phase >= tone.table_size)
            tone.phase -= tone.table_size;
    }
    return tone.duration <= 0 ? 1 : 0;
}
