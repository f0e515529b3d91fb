/* Mixer list editing. After every change the used slots come first, grouped
 * by destination channel, each channel's mixers in their entered order. */
#include "mixer_list.h"

// Edits the model's mixer list so that the evaluation can walk it from the start and stop at the
// first empty slot. A slot counts as used when its source, without the inversion bit, is not 0.
// MIXER_SetMixers frees the old slots of a channel, packs what remains, appends the new mixers and
// regroups the list by destination; with count 0 it just packs and regroups. The name functions
// turn template and swash numbers into display text.
static int used(const struct Mixer *m) { return (m->src & SOURCE_MASK) != 0; }

/* Channels without mixers: template none, or a swash output. A template
 * value no file gives keeps its mixers rather than losing them. */
static int template_has_mixers(unsigned dest)
{
    if (dest >= MIXED_CHANNEL_COUNT)
        return 0;
    u8 t = Model.templates[dest];
    return t != MIXERTEMPLATE_NONE && t != MIXERTEMPLATE_CYC1 && t != MIXERTEMPLATE_CYC2 && t != MIXERTEMPLATE_CYC3;
}

// Returns how many were copied, at most count; further mixers of the channel are left out.
unsigned MIXER_GetMixers(int ch, struct Mixer *mixers, unsigned count)
{
    unsigned n = 0;
    for (int i = 0; i < MIXER_COUNT && n < count; i++) {
        const struct Mixer *m = &Model.mixers[i];
        if (used(m) && m->dest == ch)
            mixers[n++] = *m;
    }
    return n;
}

/* Drops unused slots and mixers that may not exist (their channel has no
 * mixers, or a destination outside the mixed channels), packing the rest. */
static unsigned compact_mixers(void)
{
    int end = MIXER_COUNT;
    int i = 0;
    while (i < end) {
        const struct Mixer *m = &Model.mixers[i];
        if (!used(m) || !template_has_mixers(m->dest)) {
            // The next mixer slides into slot i, so i stays where it is.
            memmove(&Model.mixers[i], &Model.mixers[i + 1], (size_t)(end - i - 1) * sizeof(struct Mixer));
            end--;
        } else {
            i++;
        }
    }
    memset(&Model.mixers[end], 0, (size_t)(MIXER_COUNT - end) * sizeof(struct Mixer));
    return (unsigned)end;
}

// Collects the mixers channel by channel into scratch, which keeps their order within a channel.
// Mixers with a destination outside the mixed channels are not collected and so disappear.
static void fix_mixer_dependencies(unsigned count)
{
    static struct Mixer scratch[MIXER_COUNT];
    memset(scratch, 0, sizeof(scratch));
    unsigned placed = 0;
    for (int ch = 0; ch < MIXED_CHANNEL_COUNT && placed < count; ch++)
        placed += MIXER_GetMixers(ch, &scratch[placed], MIXER_COUNT - placed);
    memcpy(Model.mixers, scratch, sizeof(scratch));
}

// The argument must be a copy, not a pointer into Model.mixers, whose entries are cleared and
// moved before it is read.
int MIXER_SetMixers(const struct Mixer *mixers, unsigned count)
{
    if (count > 0) {
        unsigned d = mixers[0].dest;
        // The channel's own slots will be freed, so just the other channels' mixers count against
        // the space; a refusal leaves the list unchanged.
        unsigned others = 0;
        for (int i = 0; i < MIXER_COUNT; i++)
            if (used(&Model.mixers[i]) && Model.mixers[i].dest != d)
                others++;
        if (count + others > MIXER_COUNT) {
            tfp_printf("Need %d free mixers, but only %d are available\n", count, MIXER_COUNT - others);
            return 0;
        }
        for (int i = 0; i < MIXER_COUNT; i++)
            if (used(&Model.mixers[i]) && Model.mixers[i].dest == d)
                Model.mixers[i].src = 0;
    }
    unsigned pos = compact_mixers();
    for (unsigned k = 0; k < count; k++) {
        struct Mixer m = mixers[k];
        // Source 0 would mark the slot as unused and drop the mixer, so a fixed curve gets source
        // 1.
        if ((m.src & SOURCE_MASK) == 0 && (m.curve.type & CURVE_TYPE_MASK) == CURVE_FIXED)
            m.src = 1;
        if ((m.src & SOURCE_MASK) == 0)
            continue;
        if (pos >= MIXER_COUNT)
            break;
        // Trim can be left off in the Complex template; other destinations have it forced on.
        if (m.dest >= MIXED_CHANNEL_COUNT || Model.templates[m.dest] != MIXERTEMPLATE_COMPLEX)
            m.flags |= MIXER_USE_TRIM;
        Model.mixers[pos++] = m;
    }
    fix_mixer_dependencies(pos);
    return 1;
}

const char *MIXER_TemplateName(unsigned tmpl)
{
    switch (tmpl) {
    case MIXERTEMPLATE_NONE: return _tr("None");
    case MIXERTEMPLATE_SIMPLE: return _tr("Simple");
    case MIXERTEMPLATE_EXPO_DR: return _tr("Expo&DR");
    case MIXERTEMPLATE_COMPLEX: return _tr("Complex");
    case MIXERTEMPLATE_CYC1: return _tr("Cyclic1");
    case MIXERTEMPLATE_CYC2: return _tr("Cyclic2");
    case MIXERTEMPLATE_CYC3: return _tr("Cyclic3");
    default: return _tr("Unknown");
    }
}

const char *MIXER_SwashType(unsigned type)
{
    switch (type) {
    case SWASH_TYPE_NONE: return _tr("None");
    case SWASH_TYPE_120: return "120";
    case SWASH_TYPE_120X: return "120X";
    case SWASH_TYPE_140: return "140";
    case SWASH_TYPE_90: return "90";
    default: return "";
    }
}
