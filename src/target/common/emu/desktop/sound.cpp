/* Tone output. Placeholder: silent until the PortAudio output lands. */
#include "common.h"

void SOUND_Init(void) {}
void SOUND_SetFrequency(unsigned freq, unsigned volume)
{
    (void)freq;
    (void)volume;
}
void SOUND_Start(unsigned msec, u16 (*next_note_cb)(void))
{
    (void)msec;
    (void)next_note_cb;
}
void SOUND_StartWithoutVibrating(unsigned msec, u16 (*next_note_cb)(void)) { SOUND_Start(msec, next_note_cb); }
void SOUND_Stop(void) {}
