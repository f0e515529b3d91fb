/* Channel remapping between protocol channel orders. */
#include "mixer_map.h"
#include "config/layout.h"
#include "datalog.h"
#include "mixer_list.h"
#include "model.h"
#include "protocol/protocol.h"

// Moves the first five channels of the model to the places the new protocol gives their functions.
// RemapChannelsForProtocol derives one permutation from the two orders, then applies it to mixer
// destinations, per-channel settings, trims, timers and page elements, and finally regroups the
// mixer list. If no permutation results, the model is left as it was.
#define MAPPED 5
#define SRC_FIRST_CH (INPUT_COUNT + 1) /* source number of Ch1 */
#define BOX_FIRST_CH (SRC_FIRST_CH + 40)

int MIXER_MapPermutation(const u8 *oldmap, const u8 *newmap, u8 perm[MAPPED])
{
    if (!oldmap || !newmap || !memcmp(oldmap, newmap, MAPPED))
        return 0;
    u8 taken = 0;
    for (int i = 0; i < MAPPED; i++) {
        int j = 0;
        // Old order 1 2 3 4 5 and new order 2 1 3 4 5 give perm 1 0 2 3 4. The taken bits refuse
        // an order that names a function twice.
        while (j < MAPPED && newmap[j] != oldmap[i])
            j++;
        if (j == MAPPED || (taken & (1 << j)))
            return 0;
        taken |= (u8)(1 << j);
        perm[i] = (u8)j;
    }
    return 1;
}

/* A source byte naming Ch1-Ch5 moves with its channel; the inversion bit stays. */
static u8 move_src(u8 src, const u8 *perm)
{
    // With perm[0] = 1, an inverted Ch1 becomes an inverted Ch2.
    unsigned s = src & SOURCE_MASK;
    if (s >= SRC_FIRST_CH && s < SRC_FIRST_CH + MAPPED)
        return (u8)((src & SOURCE_INVERTED) | (SRC_FIRST_CH + perm[s - SRC_FIRST_CH]));
    return src;
}

static int datalog_bit(int idx) { return (Model.datalog.source[idx / 8] >> (idx % 8)) & 1; }

void RemapChannelsForProtocol(const u8 *oldmap)
{
    const u8 *newmap = Model.protocol < PROTOCOL_COUNT ? ProtocolChannelMap[Model.protocol] : NULL;
    u8 perm[MAPPED];
    if (!MIXER_MapPermutation(oldmap, newmap, perm))
        return;

    for (int i = 0; i < MIXER_COUNT && Model.mixers[i].src; i++)
        if (Model.mixers[i].dest < MAPPED)
            Model.mixers[i].dest = perm[Model.mixers[i].dest];

    // Everything is copied first, since writing in place would overwrite a channel that has yet to
    // move.
    u8 templates[MAPPED], safety[MAPPED], dlog[MAPPED];
    struct Limit limits[MAPPED];
    for (int i = 0; i < MAPPED; i++) {
        templates[i] = Model.templates[i];
        limits[i] = Model.limits[i];
        safety[i] = Model.safety[SRC_FIRST_CH + i];
        dlog[i] = (u8)datalog_bit(DLOG_CHANNELS + i);
    }
    for (int i = 0; i < MAPPED; i++) {
        int j = perm[i];
        Model.templates[j] = templates[i];
        Model.limits[j] = limits[i];
        Model.safety[SRC_FIRST_CH + j] = safety[i];
        DATALOG_ApplyMask(DLOG_CHANNELS + j, dlog[i]);
    }

    for (int i = 0; i < TRIM_COUNT; i++) {
        Model.trims[i].src = move_src(Model.trims[i].src, perm);
        Model.trims[i].sw = move_src(Model.trims[i].sw, perm);
    }
    for (int i = 0; i < TIMER_COUNT; i++) {
        Model.timer[i].src = move_src(Model.timer[i].src, perm);
        Model.timer[i].resetsrc = move_src(Model.timer[i].resetsrc, perm);
    }
    for (int i = 0; i < LAYOUT_ELEM_COUNT; i++) {
        struct elem *e = &Model.pagecfg2.elem[i];
        if (!ELEM_USED(e))
            break;
        switch (ELEM_TYPE(e)) {
        case ELEM_TOGGLE: e->src = move_src(e->src, perm); break;
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX:
            // Boxes number the channels from BOX_FIRST_CH and bars from 1, unlike the source
            // numbers move_src handles.
            if (e->src >= BOX_FIRST_CH && e->src < BOX_FIRST_CH + MAPPED)
                e->src = (u8)(BOX_FIRST_CH + perm[e->src - BOX_FIRST_CH]);
            break;
        case ELEM_BAR:
            if (e->src >= 1 && e->src <= MAPPED)
                e->src = (u8)(1 + perm[e->src - 1]);
            break;
        default: break;
        }
    }
    // Has to follow the template move: packing drops mixers whose destination has a template
    // without mixers, and would otherwise test the wrong channel's template.
    MIXER_SetMixers(NULL, 0);
}
