/* The standard mixer mode engine. The mixer list stays the only truth: the
 * map names where each function lives, the switch assignment is read back
 * from the mixers, and a new assignment rewrites them. */
#include "stdmixer.h"
#include "inputs.h"
#include "mixer_list.h"
#include "model.h"
#include "protocol/protocol.h"
#include "timer.h"

struct MappedSimpleChannels mapped_std_channels;

#define VIRT(n) (OUTPUT_CHANNEL_COUNT + (n)-1) /* mixed-channel index of virtual channel n */
#define CH_SCRATCH VIRT(10)                    /* never a standard function channel */
#define MAX_POS_MIXERS 4                       /* three switch positions and the hold mixer */

static const u8 preset_switches[SWITCHFUNC_LAST] = {
    INP_FMOD0,   /* flight mode */
    INP_GEAR0,   /* throttle hold */
    INP_MIX0,    /* gyro sense */
    INP_AIL_DR0, /* D/R aileron */
    INP_ELE_DR0, /* D/R elevator */
    INP_FMOD0,   /* D/R rudder */
};

static const u8 *protocol_order(void)
{
    const u8 *order = Model.protocol < PROTOCOL_COUNT ? ProtocolChannelMap[Model.protocol] : NULL;
    return order ? order : EATRG;
}

/* The first of output channels 0-2 carrying `input` in the protocol's order. */
static u8 order_channel(u8 input, u8 fallback)
{
    const u8 *order = protocol_order();
    for (u8 i = 0; i < 3; i++)
        if (order[i] == input)
            return i;
    return fallback;
}

static void preset_map(struct MappedSimpleChannels *m)
{
    m->aile = VIRT(1);
    m->elev = VIRT(2);
    m->pitch = VIRT(3);
    m->throttle = order_channel(INP_THROTTLE, 2);
    m->rudd = 3;
    m->gear = GYROOUTPUT_GEAR;
    m->aux2 = GYROOUTPUT_AUX2;
    m->actual_aile = order_channel(INP_AILERON, 1);
    m->actual_elev = order_channel(INP_ELEVATOR, 0);
}

static int used(const struct Mixer *mx) { return (mx->src & SOURCE_MASK) != 0; }
static int replace_mixer(const struct Mixer *mx) { return used(mx) && (mx->flags & MIXER_MUX_MASK) == MUX_REPLACE; }

/* A source that names a switch position (the only kind a function can use). */
static int is_switch(unsigned src) { return INPUT_NumSwitchPos(src & SOURCE_MASK) > 0; }

void STDMIXER_Preset(void)
{
    if (Model.mixer_mode != MIXER_STANDARD)
        return;
    preset_map(&mapped_std_channels);
    memcpy(mapped_std_channels.switches, preset_switches, sizeof(preset_switches));
    STDMIXER_InitSwitches();
    STDMIXER_SaveSwitches();
}

void STDMIXER_InitSwitches(void)
{
    struct MappedSimpleChannels *m = &mapped_std_channels;
    u8 hold = m->throttle < OUTPUT_CHANNEL_COUNT ? Model.limits[m->throttle].safetysw : 0;
    if (hold && is_switch(hold))
        m->switches[SWITCHFUNC_HOLD] = hold & SOURCE_MASK;

    /* Functions in the order a mixer is matched against them. */
    static const u8 order[] = {SWITCHFUNC_GYROSENSE, SWITCHFUNC_DREXP_RUD, SWITCHFUNC_DREXP_AIL, SWITCHFUNC_DREXP_ELE,
                               SWITCHFUNC_FLYMODE};
    unsigned found = 0, all = 0;
    for (unsigned k = 0; k < sizeof(order); k++)
        all |= 1u << order[k];
    for (int i = 0; i < MIXER_COUNT && found != all; i++) {
        const struct Mixer *mx = &Model.mixers[i];
        /* the hold mixer's switch is inverted; position mixers never are */
        if (!replace_mixer(mx) || !mx->sw || (mx->sw & SOURCE_INVERTED) || !is_switch(mx->sw))
            continue;
        for (unsigned k = 0; k < sizeof(order); k++) {
            u8 f = order[k];
            if (found & (1u << f))
                continue;
            int match;
            switch (f) {
            case SWITCHFUNC_GYROSENSE: match = mx->dest == m->gear || mx->dest == m->aux2; break;
            case SWITCHFUNC_DREXP_RUD: match = mx->dest == m->rudd; break;
            case SWITCHFUNC_DREXP_AIL: match = mx->dest == m->aile; break;
            case SWITCHFUNC_DREXP_ELE: match = mx->dest == m->elev; break;
            default: match = mx->dest == m->pitch; break;
            }
            if (match) {
                m->switches[f] = mx->sw;
                found |= 1u << f;
                break;
            }
        }
    }
}

/* Gives channel dest one mixer per position of the function's switch: the
 * first without a switch, position i on the switch's first position + i,
 * copying the previous mixer where one is missing. With hold, the pitch
 * channel's hold mixer (last, on an inverted switch) is kept apart and put
 * back last on hold_sw (0: its switch stays). */
static void save_switch(u8 dest, int function, int with_hold, u8 hold_sw)
{
    u8 sw = mapped_std_channels.switches[function] & SOURCE_MASK;
    int positions = INPUT_NumSwitchPos(sw);
    if (positions <= 0)
        return; /* not a switch: leave the channel as it is */
    u8 first = (u8)INPUT_GetFirstSwitch(sw);
    struct Mixer mixers[MAX_POS_MIXERS + 1];
    int n = (int)MIXER_GetMixers(dest, mixers, MAX_POS_MIXERS);
    if (n == 0)
        return;
    struct Mixer hold;
    int has_hold = with_hold && n > 2 && mixers[1].sw != mixers[n - 1].sw && (mixers[n - 1].sw & SOURCE_INVERTED);
    if (has_hold) {
        hold = mixers[n - 1];
        n--; /* the flight-mode mixers are the ones before it */
    }
    if (positions > MAX_POS_MIXERS)
        positions = MAX_POS_MIXERS;
    mixers[0].sw = 0;
    for (int i = 1; i < positions; i++) {
        if (i >= n)
            mixers[i] = mixers[i - 1];
        mixers[i].sw = (u8)(first + i);
    }
    int count = positions;
    if (has_hold) {
        if (hold_sw)
            hold.sw = hold_sw | SOURCE_INVERTED;
        mixers[count++] = hold;
    }
    MIXER_SetMixers(mixers, (unsigned)count);
}

void STDMIXER_SaveSwitches(void)
{
    const struct MappedSimpleChannels *m = &mapped_std_channels;
    save_switch(m->gear, SWITCHFUNC_GYROSENSE, 0, 0);
    save_switch(m->aux2, SWITCHFUNC_GYROSENSE, 0, 0);
    save_switch(m->aile, SWITCHFUNC_DREXP_AIL, 0, 0);
    save_switch(m->elev, SWITCHFUNC_DREXP_ELE, 0, 0);
    save_switch(m->rudd, SWITCHFUNC_DREXP_RUD, 0, 0);
    save_switch(m->throttle, SWITCHFUNC_FLYMODE, 0, 0);
    u8 hold = m->switches[SWITCHFUNC_HOLD] & SOURCE_MASK;
    save_switch(m->pitch, SWITCHFUNC_FLYMODE, 1, is_switch(hold) ? (u8)INPUT_GetFirstSwitch(hold) : 0);
}

void STDMIXER_SetChannelOrderByProtocol(void)
{
    struct MappedSimpleChannels *m = &mapped_std_channels;
    const u8 *order = protocol_order();
    u8 safetysw = 0;
    s16 safetyval = 0;
    for (int i = 0; i < 3; i++) {
        if (Model.limits[i].safetysw) {
            safetysw = Model.limits[i].safetysw;
            safetyval = Model.limits[i].safetyval;
        }
    }
    for (u8 i = 0; i < 3; i++) {
        switch (order[i]) {
        case INP_THROTTLE: m->throttle = i; break;
        case INP_AILERON: m->aile = m->actual_aile = i; break;
        case INP_ELEVATOR: m->elev = m->actual_elev = i; break;
        default: break;
        }
    }
    Model.limits[m->throttle].safetysw = safetysw;
    Model.limits[m->throttle].safetyval = safetyval;
    Model.limits[m->aile].safetysw = 0;
    Model.limits[m->aile].safetyval = 0;
    Model.limits[m->elev].safetysw = 0;
    Model.limits[m->elev].safetyval = 0;
    Model.templates[m->throttle] = MIXERTEMPLATE_COMPLEX;
    Model.templates[m->aile] = MIXERTEMPLATE_CYC1;
    Model.templates[m->elev] = MIXERTEMPLATE_CYC2;
    for (int i = 0; i < MIXER_COUNT; i++) {
        struct Mixer *mx = &Model.mixers[i];
        if (!used(mx))
            continue;
        if (mx->dest == CH_SCRATCH)
            mx->src = 0;
        else if ((mx->flags & MIXER_MUX_MASK) == MUX_REPLACE && mx->src == INP_THROTTLE &&
                 mx->dest < OUTPUT_CHANNEL_COUNT)
            mx->dest = m->throttle;
    }
    Model.templates[CH_SCRATCH] = MIXERTEMPLATE_NONE;
    m->aile = VIRT(1);
    m->elev = VIRT(2);
    /* the moved and dropped mixers: packed and grouped again */
    MIXER_SetMixers(NULL, 0);
    for (unsigned t = 0; t < TIMER_COUNT; t++) {
        if (!Model.timer[t].src)
            continue;
        Model.timer[t].src = (u8)(SRC_CH1 + m->throttle);
        TIMER_Reset(t);
    }
}

int STDMIXER_ValidateTraditionModel(void)
{
    struct MappedSimpleChannels m;
    preset_map(&m);
    int count[MIXED_CHANNEL_COUNT] = {0};
    for (int i = 0; i < MIXER_COUNT; i++) {
        const struct Mixer *mx = &Model.mixers[i];
        if (!replace_mixer(mx) || mx->dest >= MIXED_CHANNEL_COUNT)
            continue;
        if (mx->dest == CH_SCRATCH)
            return 0;
        count[mx->dest]++;
    }
    int cyclic = 0;
    for (int ch = 0; ch < OUTPUT_CHANNEL_COUNT; ch++) {
        u8 t = Model.templates[ch];
        cyclic += t == MIXERTEMPLATE_CYC1 || t == MIXERTEMPLATE_CYC2 || t == MIXERTEMPLATE_CYC3;
    }
    int pitch = count[m.pitch];
    return count[m.throttle] == 3 && (pitch == 3 || pitch == 4) && count[m.gear] + count[m.aux2] >= 3 &&
           count[m.aile] + count[m.elev] + count[m.rudd] == 9 && cyclic == 3;
}

const char *STDMIXER_ModeName(int mode) { return mode == MIXER_ADVANCED ? _tr("Advanced") : _tr("Standard"); }
