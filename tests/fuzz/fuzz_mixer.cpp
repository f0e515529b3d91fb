/* The mixer, curves, trims and mixer-list normalisation on any model record:
 * the model reader may hand over values no editor would produce. Nothing may
 * read or write outside its slots, and normalising must leave the list packed
 * and grouped by destination. */
#include "buttons.h"
#include "curves.h"
#include "inputs.h"
#include "mixer.h"
#include "mixer_list.h"
#include "model.h"
#include "testhost.h"
#include "trims.h"
#include "tx.h"
#include <stdlib.h>

// Lays the input over the raw bytes of Model, takes what is left for the stick mode and PPM state,
// and derives the simulated stick and switch positions from the input's length. The mixer, the
// source lookups, the curves and the trim buttons then run on that state, and abort() reports a
// broken rule. MIXER_SetMixers comes only after them; its result is checked slot by slot, and one
// last mix runs over the list it leaves.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TEST_Reset();
    BUTTON_Reset();
    memset(&Model, 0, sizeof(Model));
    // A short input fills only the front of the record; the rest stays zero from the memset.
    memcpy(&Model, data, size < sizeof(Model) ? size : sizeof(Model));
    const uint8_t *extra = size > sizeof(Model) ? data + sizeof(Model) : NULL;
    size_t nextra = extra ? size - sizeof(Model) : 0;
    TX_SetDefaults(&Transmitter);
    Transmitter.mode = (u8)(nextra > 0 ? extra[0] % 6 : MODE_2);
    ppmSync = nextra > 1 ? extra[1] & 1 : 0;
    // The byte is signed, so 0x80 gives -38400 and 0x7F gives 38100; a channel with no byte left
    // stays 0.
    for (int i = 0; i < 8; i++)
        ppmChannels[i] = nextra > 2 + (size_t)i ? (s32)((s8)extra[2 + i]) * 300 : 0;
    gui.aileron = (int)(size % 11);
    gui.gear = (int)(size % 2);
    gui.fmod = (int)(size % 3);

    MIXER_Init();
    for (int i = 0; i < 3; i++)
        MIXER_CalcChannels();
    // The last two numbers lie past the end of the channels on purpose.
    for (unsigned ch = 0; ch < MIXED_CHANNEL_COUNT + 2; ch++)
        (void)MIXER_GetChannel(ch, APPLY_SAFETY | APPLY_SCALAR);
    for (unsigned src = 0; src < 256; src++) {
        char buf[64];
        INPUT_SourceName(buf, src);
        if (strlen(buf) >= sizeof(buf) - 1)
            abort();
        (void)MIXER_SourceAsBoolean(src);
        (void)MIXER_SourceHasTrim(src);
        u8 changed;
        if ((INPUT_SelectSource(src, 1, &changed) & SOURCE_MASK) > NUM_SOURCES)
            abort();
    }
    for (int i = 0; i < MIXER_COUNT; i++) {
        char buf[40];
        CURVE_GetName(buf, &Model.mixers[i].curve);
        for (s32 x = -12000; x <= 12000; x += 4000)
            (void)CURVE_Evaluate(x, &Model.mixers[i].curve);
    }
    /* trims that start inside their range stay inside it whatever the buttons do */
    for (unsigned i = 0; i < TRIM_COUNT; i++)
        for (int j = 0; j < 3; j++)
            if (Model.trims[i].value[j] > 100 || Model.trims[i].value[j] < -100)
                Model.trims[i].value[j] = 0;
    // Bits 0 to 11 are each sent twice. As 12 is even, a bit gets the same kind of press both
    // times: b = 1 and b = 13 both send bit 1 as a long press.
    for (unsigned b = 0; b < 24; b++)
        MIXER_UpdateTrim(1u << (b % 12), (b & 1) ? BUTTON_LONGPRESS : BUTTON_PRESS, NULL);
    for (unsigned i = 0; i < TRIM_COUNT; i++)
        for (int j = 0; j < 3; j++)
            if (Model.trims[i].value[j] > 100 || Model.trims[i].value[j] < -100)
                abort();
    MIXER_RegisterTrimButtons();

    MIXER_SetMixers(NULL, 0);
    int seen_unused = 0, last_dest = -1;
    for (int i = 0; i < MIXER_COUNT; i++) {
        const struct Mixer *m = &Model.mixers[i];
        if ((m->src & SOURCE_MASK) == 0) {
            seen_unused = 1;
            continue;
        }
        // Destinations 0, 0, 2 pass and 0, 2, 1 abort, as does any used slot after an unused one.
        if (seen_unused || m->dest >= MIXED_CHANNEL_COUNT || (int)m->dest < last_dest)
            abort();
        last_dest = m->dest;
    }
    MIXER_CalcChannels();
    BUTTON_Reset();
    return 0;
}
