/* Tone output through PortAudio: one stereo float stream at 44100 Hz, fed by
 * the shared sine generator; the next-note request runs on the audio thread. */
#include "target/common/emu/desktop/tick.h"
#include "target/common/emu/tone.h"
#include <portaudio.h>

// SOUND_Init sets enable once the library is up and an output device is found; while it is 0,
// SOUND_Start and SOUND_Shutdown do nothing. Each tune gets its own stream, and stream stays
// non-NULL after a tune has run out, until SOUND_Stop closes it.
static struct {
    PaStreamParameters outputParameters;
    PaStream *stream;
    int enable;
} paData;

// Runs on the audio thread. A nonzero result from TONE_Fill ends playback, but the stream still
// has to be closed from outside the callback.
static int paCallback(const void *input, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *time,
                      PaStreamCallbackFlags flags, void *user)
{
    (void)input;
    (void)time;
    (void)flags;
    (void)user;
    return TONE_Fill((float *)output, frames) ? paComplete : paContinue;
}

// Kept outside paData, whose clearing in SOUND_Init would lose it; it is read only there, so a
// later SOUND_Mute has no effect.
static int muted;
void SOUND_Mute(void) { muted = 1; }

void SOUND_Init(void)
{
    memset(&paData, 0, sizeof(paData));
    memset(&tone, 0, sizeof(tone));
    if (muted) {
        tfp_printf("Sound off (--mute)\n");
        return;
    }
    if (Pa_Initialize() != paNoError) {
        tfp_printf("Sound initialization failed.  Disabling sound\n");
        Pa_Terminate();
        return;
    }
    PaDeviceIndex dev = Pa_GetDefaultOutputDevice();
    if (dev == paNoDevice) {
        tfp_printf("Error: No default output device.\n");
        Pa_Terminate();
        return;
    }
    paData.outputParameters.device = dev;
    paData.outputParameters.channelCount = 2;
    paData.outputParameters.sampleFormat = paFloat32;
    paData.outputParameters.suggestedLatency = Pa_GetDeviceInfo(dev)->defaultLowOutputLatency;
    paData.outputParameters.hostApiSpecificStreamInfo = NULL;
    paData.enable = 1;
}

void SOUND_SetFrequency(unsigned freq, unsigned volume) { TONE_SetFrequency(freq, volume); }

void SOUND_Stop(void)
{
    if (paData.stream) {
        /* closed rather than only stopped, so streams never pile up */
        Pa_AbortStream(paData.stream);
        Pa_CloseStream(paData.stream);
        paData.stream = NULL;
    }
}

void SOUND_Start(unsigned msec, u16 (*next_note_cb)(void))
{
    if (!paData.enable)
        return;
    // The old stream goes first, so paCallback no longer runs while TONE_Begin sets up the next
    // tune.
    SOUND_Stop();
    TONE_Begin(msec, next_note_cb);
    if (tone.duration <= 0)
        return; /* a tune whose first tone is empty plays nothing */
    // Buffers of 64 frames at 44100 Hz mean a callback about every 1.5 ms.
    PaError err = Pa_OpenStream(&paData.stream, NULL, &paData.outputParameters, TONE_SAMPLE_RATE, 64, paClipOff,
                                paCallback, NULL);
    if (err == paNoError)
        err = Pa_StartStream(paData.stream);
    if (err != paNoError) {
        tfp_printf("Sound Failed.  Disabling\n");
        if (paData.stream)
            Pa_CloseStream(paData.stream);
        paData.stream = NULL;
        // One failure turns sound off for good: later starts return at once, and SOUND_Shutdown
        // does not terminate the library a second time.
        paData.enable = 0;
        Pa_Terminate();
    }
}

void SOUND_StartWithoutVibrating(unsigned msec, u16 (*next_note_cb)(void)) { SOUND_Start(msec, next_note_cb); }

void SOUND_Shutdown(void)
{
    if (!paData.enable)
        return;
    SOUND_Stop();
    Pa_Terminate();
    paData.enable = 0;
}
