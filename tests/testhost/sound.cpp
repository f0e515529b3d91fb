/* Test host tone output: records what the firmware asked for. */
#include "testhost.h"

std::vector<TestTone> test_tones;
// Null while no tune is waiting for its next note.
static u16 (*next_cb)(void);
static unsigned cur_freq, cur_volume;

void SOUND_Init(void) {}
void SOUND_SetFrequency(unsigned freq, unsigned volume)
{
    cur_freq = freq;
    cur_volume = volume;
}
void SOUND_Start(unsigned msec, u16 (*next_note_cb)(void))
{
    next_cb = next_note_cb;
    test_tones.push_back({cur_freq, cur_volume, msec});
}
void SOUND_StartWithoutVibrating(unsigned msec, u16 (*next_note_cb)(void)) { SOUND_Start(msec, next_note_cb); }
void SOUND_Stop(void) { next_cb = nullptr; }

int TEST_PlayNextNote(void)
{
    if (!next_cb)
        return 0;
    u16 d = next_cb();
    // A length of 0 ends the tune: no tone is recorded, and later calls return 0 without asking
    // again.
    if (!d) {
        next_cb = nullptr;
        return 0;
    }
    // Read after the callback, which may have set a new frequency and volume.
    test_tones.push_back({cur_freq, cur_volume, d});
    return 1;
}

void TEST_PlayWholeTune(void)
{
    while (TEST_PlayNextNote()) {
    }
}
