/* Fuzz entry point of the advanced mixer pages (the list, the mixer editor,
 * the curve and limits editors, the reorder list): the input is mixed into a
 * new model's type, channel count, protocol, templates, limits, mixers and
 * virtual channel names (as a damaged model file may leave them), then
 * drives the pages with a script of buttons and moved inputs. Whatever the
 * model holds, nothing reads or writes outside its tables, the mixer list
 * stays packed and grouped, and a value the pages change is in its range. */
#include "config/modelfile.h"
#include "fuzz_pages.h"
#include "inputs.h"
#include "mixer.h"
#include "mixer_list.h"
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"
#include "target/common/emu/emu.h"

#define MP (pagemem.u.mixer_page)

static int in(s32 v, s32 lo, s32 hi) { return v >= lo && v <= hi; }

/* A limit field the editor changed is within what it allows, unless "Revert"
 * brought back what the model held on entry. */
static void check_limit(const struct Limit *was, const struct Limit *now, const struct Limit *origin)
{
#define CHECK(f, lo, hi)                                                                                               \
    if ((now->f) != (was->f) && (now->f) != (origin->f) && !in((now->f), lo, hi))                                      \
        abort();
    CHECK(min, 0, 250)
    CHECK(max, 0, 250)
    CHECK(servoscale, 1, 250)
    CHECK(servoscale_neg, 0, 250)
    CHECK(subtrim, -500, 500)
    CHECK(safetyval, -150, 150)
    CHECK(failsafe, -125, 125)
    CHECK(speed, 0, 250)
    CHECK(safetysw & SOURCE_MASK, 0, NUM_SOURCES)
#undef CHECK
}

/* A working mixer field the editor changed is within its range, or a value
 * one of the working mixers already held (the editor copies between them). */
static void check_mixers(const struct Mixer *was, const struct Mixer *now)
{
    for (int m = 0; m < MIXPAGE_NUM_MIXERS; m++) {
#define CHECK(f, lo, hi)                                                                                               \
    if ((now[m].f) != (was[m].f) && !in((now[m].f), lo, hi)) {                                                         \
        int seen = 0;                                                                                                  \
        for (int k = 0; k < MIXPAGE_NUM_MIXERS; k++)                                                                   \
            seen |= (was[k].f) == (now[m].f);                                                                          \
        if (!seen)                                                                                                     \
            abort();                                                                                                   \
    }
        CHECK(scalar, -125, 125)
        CHECK(offset, -125, 125)
        CHECK(src & SOURCE_MASK, 0, NUM_SOURCES)
        CHECK(sw & SOURCE_MASK, 0, NUM_SOURCES)
        CHECK(curve.type & CURVE_TYPE_MASK, 0, CURVE_LAST - 1)
        CHECK(flags & MIXER_MUX_MASK, 0, MUX_LAST - 1)
#undef CHECK
    }
}

/* After any save: used slots first, grouped by destination, every destination a channel. */
static void check_mixer_list(void)
{
    int end = 0;
    while (end < MIXER_COUNT && (Model.mixers[end].src & SOURCE_MASK))
        end++;
    for (int i = end; i < MIXER_COUNT; i++)
        if (Model.mixers[i].src & SOURCE_MASK)
            abort();
    for (int i = 0; i < end; i++) {
        if (Model.mixers[i].dest >= MIXED_CHANNEL_COUNT)
            abort();
        if (i && Model.mixers[i].dest < Model.mixers[i - 1].dest)
            abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_new_model();
    Model.type = MODELTYPE_PLANE;
    Model.protocol = 1; /* DEVO */
    Model.num_channels = 8;
    for (int ch = 0; ch < 5; ch++) {
        Model.templates[ch] = MIXERTEMPLATE_SIMPLE;
        MIXER_InitMixer(&Model.mixers[ch], ch);
    }
    fuzz_mix_in(&Model.type, 1, &data, &size);
    fuzz_mix_in(&Model.num_channels, 1, &data, &size);
    fuzz_mix_in(&Model.protocol, 1, &data, &size);
    fuzz_mix_in(Model.templates, sizeof(Model.templates), &data, &size);
    fuzz_mix_in(Model.limits, sizeof(Model.limits), &data, &size);
    fuzz_mix_in(Model.virtname, sizeof(Model.virtname), &data, &size);
    /* the mixers in their own length, so that a short input still gets a script */
    size_t n = size ? data[0] : 0;
    if (size) {
        data++;
        size--;
    }
    fuzz_mix_in(Model.mixers, n < size ? n : size, &data, &size);
    if (Model.protocol >= PROTOCOL_COUNT)
        Model.protocol = 0;
    MIXER_SetMixers(NULL, 0); /* as the model reader leaves them */
    gui.aileron = gui.elevator = gui.throttle = gui.rudder = 5;
    MIXER_CalcChannels();

    fuzz_start_pages();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    PAGE_PushByID(PAGEID_MIXER, 0);
    GUI_DrawScreen();
    /* each byte: a button (bits 0-2; 6 and 7 flip a switch or move a stick by
     * bits 5-7), held for a long press (bit 3), a user-interface tick (bit 4) */
    for (size_t i = 0; i < size && i < 600; i++) {
        u8 b = data[i];
        int before = PAGE_GetID();
        struct Limit limits[OUTPUT_CHANNEL_COUNT];
        struct Mixer working[MIXPAGE_NUM_MIXERS];
        memcpy(limits, Model.limits, sizeof(limits));
        memcpy(working, MP.mixer, sizeof(working));
        fuzz_user_action(b, 1);
        if (b & 16) {
            TEST_AdvanceMs(100);
            MIXER_CalcChannels();
            PAGE_Event();
        }
        GUI_RefreshScreen();
        int id = PAGE_GetID();
        if (before == PAGEID_EDITLIMIT && id == PAGEID_EDITLIMIT)
            for (int ch = 0; ch < OUTPUT_CHANNEL_COUNT; ch++)
                check_limit(&limits[ch], &Model.limits[ch], ch == MP.channel ? &MP.origin_limit : &limits[ch]);
        if (before == PAGEID_MIXTEMPL && id == PAGEID_MIXTEMPL)
            check_mixers(working, MP.mixer);
        if (id != PAGEID_MIXER && id != PAGEID_MIXTEMPL && id != PAGEID_EDITCURVE && id != PAGEID_EDITLIMIT &&
            id != PAGEID_REORDER)
            break; /* left for pages of their own */
    }
    check_mixer_list();
    while (GUI_IsModal() && GUI_GetSelected())
        fuzz_scan(CHAN_ButtonMask(BUT_EXIT)), fuzz_scan(0);
    PAGE_SetModal(0);
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    GUI_RemoveAllObjects();
    return 0;
}
