/* Trims: the trim buttons move a small offset per source, with a beep whose
 * pitch tells direction and position. */
#include "trims.h"
#include "buttons.h"
#include "inputs.h"
#include "mixer.h"
#include "tx.h"

// Turns trim button events into changes of the values stored in Model.trims and reads them back as
// offsets per source. Registration hooks MIXER_UpdateTrim to the buttons the model assigns; both
// it and the value readers go through MIXER_GetTrim, so a press edits the same switch-selected
// value that is in effect.
#define TRIM_CENTRE_FREQ 3951
#define TRIM_BEEP_MS 100
#define TRIM_BEEP_GAP_MS 150

static buttonAction_t button_action;
static u32 last_trim_music_time;

// An unassigned (0) or out-of-range button gives an empty mask, so it never matches a press.
static u32 button_bit(u8 b) { return (b && b < BUT_LAST) ? CHAN_ButtonMask(b) : 0; }

void MIXER_RegisterTrimButtons(void)
{
    // The single static action is reused, so it is taken out before being registered with a new
    // mask.
    BUTTON_UnregisterCallback(&button_action);
    u32 mask = 0;
    for (int i = 0; i < TRIM_COUNT; i++)
        mask |= button_bit(Model.trims[i].pos) | button_bit(Model.trims[i].neg);
    BUTTON_RegisterCallback(&button_action, mask, BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS,
                            MIXER_UpdateTrim, NULL);
}

// Returns a pointer into Model, so writing through it changes the model. The first of three
// consecutive sources from sw that reads above 0 picks the value; otherwise value[0] serves.
s8 *MIXER_GetTrim(unsigned i)
{
    struct Trim *t = &Model.trims[i];
    if (t->sw) {
        volatile s32 *raw = MIXER_GetInputs();
        for (unsigned j = 0; j < 3; j++) {
            unsigned src = t->sw + j;
            /* a switch near the end of the sources has fewer positions */
            if (src <= NUM_SOURCES && raw[src] > 0)
                return &t->value[j];
        }
    }
    return &t->value[0];
}

s32 MIXER_GetTrimValue(unsigned i)
{
    s32 v = *MIXER_GetTrim(i);
    u8 step = Model.trims[i].step;
    // Steps up to 9 scale the result in tenths: step 5 with value 20 gives 1000, where step 10
    // gives 2000.
    if (step <= 9)
        return (step * v * 100) / 10;
    return v * 100;
}

static int trim_for(unsigned src)
{
    for (int i = 0; i < TRIM_COUNT; i++)
        if (MIXER_MapChannel(Model.trims[i].src) == src)
            return i;
    return -1;
}

s32 get_trim(unsigned src)
{
    int i = trim_for(src);
    return i < 0 ? 0 : MIXER_GetTrimValue((unsigned)i);
}

int MIXER_SourceHasTrim(unsigned src) { return trim_for(src) >= 0; }

static void switch_trim(struct Trim *t, s8 *p, int isneg, unsigned flags)
{
    // Only the momentary type also acts on release; long presses change nothing here.
    if (!(flags & BUTTON_PRESS) && !(t->step == TRIM_MOMENTARY && (flags & BUTTON_RELEASE)))
        return;
    switch (t->step) {
    case TRIM_MOMENTARY: *p = (flags & BUTTON_PRESS) ? 100 : -100; break;
    case TRIM_ONOFF: *p = isneg ? -100 : 100; break;
    case TRIM_TOGGLE: *p = (*p == -100) ? 100 : -100; break;
    default: break;
    }
}

static void beep(unsigned freq, unsigned vol)
{
    SOUND_SetFrequency(freq, vol);
    SOUND_StartWithoutVibrating(TRIM_BEEP_MS, NULL);
}

unsigned MIXER_UpdateTrim(u32 buttons, unsigned flags, void *data)
{
    (void)data;
    int s = (flags & BUTTON_LONGPRESS) ? 9 : 1;
    unsigned vol = Transmitter.volume * 10u;
    for (unsigned i = 0; i < TRIM_COUNT; i++) {
        struct Trim *t = &Model.trims[i];
        int isneg = (button_bit(t->neg) & buttons) != 0;
        int ispos = (button_bit(t->pos) & buttons) != 0;
        if (!isneg && !ispos)
            continue;
        if (t->step > 190) {
            switch_trim(t, MIXER_GetTrim(i), isneg, flags);
            continue;
        }
        if (flags & BUTTON_RELEASE)
            continue;
        int d = s;
        // Step 120 moves 30 on either press; step 25 moves 2, or 22 on a long press.
        if (t->step >= 100)
            d = t->step - 90;
        else if (t->step >= 11)
            d = t->step * s / 10;
        if (isneg)
            d = -d;
        s8 *p = MIXER_GetTrim(i);
        int nv = *p + d;
        int changed = 0;
        // Stops at centre instead of crossing it: 3 with d = -9 becomes 0, and a held button is
        // interrupted there.
        if ((*p > 0 && nv <= 0) || (*p < 0 && nv >= 0)) {
            *p = 0;
            changed = 1;
        } else if (nv > 100) {
            *p = 100;
            changed = 1;
        } else if (nv < -100) {
            *p = -100;
            changed = 1;
        } else {
            *p = (s8)nv;
        }
        if (changed && (flags & BUTTON_LONGPRESS))
            BUTTON_InterruptLongPress();
        if (*p == 0) {
            beep(TRIM_CENTRE_FREQ, vol);
        } else {
            u32 now = CLOCK_getms();
            // Unsigned subtraction keeps the gap right when the clock wraps.
            if (now - last_trim_music_time > TRIM_BEEP_GAP_MS) {
                last_trim_music_time = now;
                int ad = d < 0 ? -d : d;
                int ap = *p < 0 ? -*p : *p;
                unsigned freq;
                // Large moves sound the position (40 gives 1400); small ones give 1300 away from
                // centre, 1000 towards it.
                if (ad > 8)
                    freq = (unsigned)(ap * 10 + 1000);
                else
                    freq = ((d > 0) == (*p > 0)) ? 1300 : 1000;
                beep(freq, vol);
            }
        }
    }
    return 1;
}
