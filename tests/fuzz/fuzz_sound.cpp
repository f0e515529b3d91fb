/* Fuzz target of the tune reader: any media/sound.ini must give every event
 * a tune of at most 100 notes, each a known pitch at a loudness of 0-100. */
#include "music.h"
#include "testhost.h"
#include "tx.h"
#include "fuzz_scratch.h"

static int known_pitch(unsigned f)
{
    for (int i = 0; i < NUM_NOTES; i++)
        if (MUSIC_NoteMap()[i].note == f)
            return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_scratch();
    fuzz_write_file("media/sound.ini", data, size);
    TEST_Reset();
    TX_SetDefaults(&Transmitter);
    Transmitter.volume = size ? data[0] % 12 : 10;
    for (int e = 0; e < MUSIC_TOTAL; e++) {
        test_tones.clear();
        MUSIC_Play((enum Music)e);
        TEST_PlayWholeTune();
        if (test_tones.size() > MAX_MUSIC_NOTES)
            abort();
        for (auto &t : test_tones)
            if (t.volume > 100 || !known_pitch(t.freq) || t.msec > 2550)
                abort();
    }
    SOUND_Stop();
    return 0;
}
