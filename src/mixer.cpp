/* The mixer: one evaluation every 5 ms on the tick. Integer arithmetic only,
 * every division truncating toward zero; no stdio, no heap, no files. */
#include "mixer.h"
#include "curves.h"
#include "inputs.h"
#include "trims.h"
#include "tx.h"

// Turns sticks, switches and trainer inputs into the output channels. MIXER_CalcChannels runs the
// chain: inputs are read into raw, the mixers combine them into the channel slots of raw, swash
// outputs replace their channels, and the limit chain writes Channels. Both arrays survive between
// evaluations: raw gives the delay mixer its starting point, Channels the servo-speed step. Values
// use 10000 for 100 %. Some steps also accept a source array of the caller's own.
volatile s32 Channels[OUTPUT_CHANNEL_COUNT];
static volatile s32 raw[NUM_SOURCES + 1];

#define RAW_CHANNEL(ch) (SRC_CH1 + (ch))

/* A source number from a damaged record can reach 127: read such sources as 0. */
static inline s32 source_value(volatile s32 *r, unsigned n) { return n <= NUM_SOURCES ? r[n] : 0; }

static inline s32 clamp16(s64 v)
{
    if (v > 32767)
        return 32767;
    if (v < -32768)
        return -32768;
    return (s32)v;
}

/* During one evaluation every mixer asks for its source's trim; the answers
 * are worked out once. They hold for the whole evaluation unless a trim's
 * value switch is a mixed channel, which changes while the mixers run. */
static s32 trim_offsets[NUM_SOURCES + 1];
static u8 trims_loaded;

static void load_trims(void)
{
    trims_loaded = 0;
    for (int i = 0; i < TRIM_COUNT; i++) {
        u8 sw = Model.trims[i].sw;
        // The test starts two sources below Ch1: switch numbers 21 to 44 leave the cache off, and
        // trim_of then asks get_trim at each use.
        if (sw && sw + 2 >= SRC_CH1 && sw < SRC_PPM1)
            return;
    }
    memset(trim_offsets, 0, sizeof(trim_offsets));
    /* backwards, so that the first trim of a source is the one kept */
    for (int i = TRIM_COUNT - 1; i >= 0; i--) {
        unsigned src = MIXER_MapChannel(Model.trims[i].src);
        if (src <= NUM_SOURCES)
            trim_offsets[src] = MIXER_GetTrimValue((unsigned)i);
    }
    trims_loaded = 1;
}

static inline s32 trim_of(unsigned src)
{
    // Outside MIXER_CalcChannels the cache is off, so an editor drawing a response gets the trims
    // as they stand at that moment.
    if (trims_loaded)
        return src <= NUM_SOURCES ? trim_offsets[src] : 0;
    return get_trim(src);
}

void MIXER_Init(void)
{
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = 0;
    for (int i = 0; i <= NUM_SOURCES; i++)
        raw[i] = 0;
}

volatile s32 *MIXER_GetInputs(void) { return raw; }

// Mode 2 swaps elevator and throttle, mode 3 aileron and rudder, mode 4 both; other numbers pass
// through. Each swap undoes itself, so the mapping works in both directions.
unsigned MIXER_MapChannel(unsigned channel)
{
    unsigned mode = Transmitter.mode;
    if (mode == MODE_2 || mode == MODE_4) {
        if (channel == INP_ELEVATOR)
            return INP_THROTTLE;
        if (channel == INP_THROTTLE)
            return INP_ELEVATOR;
    }
    if (mode == MODE_3 || mode == MODE_4) {
        if (channel == INP_AILERON)
            return INP_RUDDER;
        if (channel == INP_RUDDER)
            return INP_AILERON;
    }
    return channel;
}

int MIXER_SwitchOn(volatile s32 *r, unsigned sw)
{
    s32 v = source_value(r, sw & SOURCE_MASK);
    if (sw & SOURCE_INVERTED)
        v = -v;
    return v > 0;
}

static int trainer_on(void) { return Model.train_sw != 0 && MIXER_SwitchOn(raw, Model.train_sw); }

/* The lowest PPM input mapped onto `target`, or -1. */
static int ppm_input_for(int target)
{
    for (int j = 0; j < PPM_INPUT_COUNT; j++)
        if (Model.ppm_map[j] == target)
            return j;
    return -1;
}

void MIXER_UpdateRawInputs(void)
{
    unsigned mode = Model.num_ppmin >> 6;
    unsigned count = Model.num_ppmin & PPMIN_COUNT_MASK;
    for (unsigned i = 1; i <= INPUT_COUNT; i++) {
        /* the switch is read as it stands at this input: inputs before it are already new */
        int j = (mode == PPM_IN_TRAIN2 && trainer_on()) ? ppm_input_for((int)i) : -1;
        if (j >= 0) {
            // Without sync the slot keeps its last value instead of jumping back to the stick.
            if (ppmSync)
                raw[i] = ppmChannels[j];
        } else {
            raw[i] = CHAN_ReadInput((int)MIXER_MapChannel(i));
        }
    }
    if (mode == PPM_IN_SOURCE && ppmSync) {
        if (count > PPM_INPUT_COUNT)
            count = PPM_INPUT_COUNT;
        for (unsigned j = 0; j < count; j++)
            raw[SRC_PPM1 + j] = ppmChannels[j];
    }
}

static inline void apply_mixer(const struct Mixer *m, volatile s32 *r, const s32 *orig)
{
    unsigned src = m->src & SOURCE_MASK;
    if (src == 0 || m->dest >= MIXED_CHANNEL_COUNT)
        return;
    if (m->sw && !MIXER_SwitchOn(r, m->sw))
        return;
    s32 v = source_value(r, src);
    if (m->src & SOURCE_INVERTED)
        v = -v;
    v = CURVE_Evaluate(v, &m->curve);
    // With a curve result of 5000, scalar 50 and offset 10 this gives 2500 + 1000 = 3500.
    v = v * m->scalar / 100 + m->offset * 100;

    s32 d = r[RAW_CHANNEL(m->dest)];
    s64 out = v;
    switch (m->flags & MIXER_MUX_MASK) {
    case MUX_MULTIPLY: out = (s64)d * v / 10000; break;
    case MUX_ADD: out = (s64)v + d; break;
    case MUX_MAX: out = d > v ? d : v; break;
    case MUX_MIN: out = d < v ? d : v; break;
    // Here v sets a speed, not a value: it limits how far the result of the mixers before it may
    // move from the previous evaluation. v = 10000 gives p = 100 and a step of 50000 / 5000 = 10;
    // v = 1000 gives a step of 100. Below 100 in magnitude, p is 0 and nothing is limited.
    case MUX_DELAY: {
        s32 p = v / 100;
        if (p < 0)
            p = -p;
        out = d;
        if (p != 0 && orig) {
            s32 step = 50000 / (p * 50);
            if (d - *orig > step)
                out = *orig + step;
            else if (d - *orig < -step)
                out = *orig - step;
        }
        break;
    }
    default: break; /* MUX_REPLACE */
    }
    // Trim is added after the combining, so a multiply or a delay in the same mixer does not scale
    // or slow it.
    if (m->flags & MIXER_USE_TRIM) {
        s32 t = trim_of(src);
        out += (m->src & SOURCE_INVERTED) ? -t : t;
    }
    r[RAW_CHANNEL(m->dest)] = clamp16(out);
}

void MIXER_ApplyMixer(const struct Mixer *m, volatile s32 *r, const s32 *orig) { apply_mixer(m, r, orig); }

void MIXER_EvalMixers(volatile s32 *r)
{
    s32 orig[MIXED_CHANNEL_COUNT];
    // Taken before the mixers run, while the channel slots still hold the last evaluation's
    // results.
    for (int ch = 0; ch < MIXED_CHANNEL_COUNT; ch++)
        orig[ch] = r[RAW_CHANNEL(ch)];
    for (int k = 0; k < MIXER_COUNT; k++) {
        const struct Mixer *m = &Model.mixers[k];
        // The first unused slot ends the list, so the mixers must stay packed. They run in list
        // order: one that reads a channel mixed later sees its previous value.
        if ((m->src & SOURCE_MASK) == 0)
            break;
        if (m->dest < MIXED_CHANNEL_COUNT)
            apply_mixer(m, r, &orig[m->dest]);
    }
}

// Takes aileron, elevator and collective from the first three virtual channels and gives the value
// for servo cycnum, 1 to 3. Type 120 with swashmix 60, elevator 10000, collective 5000 and aileron
// 0 scales to 6000 and 3000, so the servos get -3000, 6000 and 6000.
s32 MIXER_CreateCyclicOutput(volatile s32 *r, unsigned cycnum)
{
    if (cycnum < 1 || cycnum > 3)
        return 0;
    s32 ail = r[SRC_VIRT1];
    s32 ele = r[SRC_VIRT1 + 1];
    s32 col = r[SRC_VIRT1 + 2];
    if (Model.swash_type == SWASH_TYPE_NONE)
        return r[SRC_VIRT1 - 1 + cycnum];
    if (Model.swash_invert & 0x01)
        ele = -ele;
    if (Model.swash_invert & 0x02)
        ail = -ail;
    if (Model.swash_invert & 0x04)
        col = -col;
    ail = Model.swashmix[0] * ail / 100;
    ele = Model.swashmix[1] * ele / 100;
    col = Model.swashmix[2] * col / 100;
    s32 out[3];
    switch (Model.swash_type) {
    case SWASH_TYPE_120:
        out[0] = col - ele;
        out[1] = col + ele / 2 + ail;
        out[2] = col + ele / 2 - ail;
        break;
    case SWASH_TYPE_120X:
        out[0] = col - ail;
        out[1] = col + ail / 2 + ele;
        out[2] = col + ail / 2 - ele;
        break;
    case SWASH_TYPE_140:
        out[0] = col - ele;
        out[1] = col + ele + ail;
        out[2] = col + ele - ail;
        break;
    case SWASH_TYPE_90:
        out[0] = col - ele;
        out[1] = col + ail;
        out[2] = col - ail;
        break;
    default:
        /* an unknown type from a damaged file mixes nothing */
        return r[SRC_VIRT1 - 1 + cycnum];
    }
    return out[cycnum - 1];
}

s32 MIXER_ApplyLimits(unsigned channel, const struct Limit *limit, volatile s32 *r, volatile s32 *chans,
                      unsigned flags)
{
    if (channel >= MIXED_CHANNEL_COUNT)
        return 0;
    s32 v = r[RAW_CHANNEL(channel)] + trim_of(RAW_CHANNEL(channel));
    // Virtual channels get their trim and nothing else; limit is not read for them.
    if (channel >= OUTPUT_CHANNEL_COUNT)
        return v;
    int safety = 0;
    // The safety value enters before scaling and reversing, so those steps still apply to it; the
    // speed step is skipped so that it acts at once.
    if ((flags & APPLY_SAFETY) && (limit->safetysw & SOURCE_MASK) && MIXER_SwitchOn(r, limit->safetysw)) {
        v = 100 * Model.limits[channel].safetyval;
        safety = 1;
    }
    if (flags & APPLY_SCALAR) {
        // A negative-side scale of 0 means servoscale serves both directions.
        if (v < 0 && limit->servoscale_neg)
            v = v * limit->servoscale_neg / 100;
        else
            v = v * limit->servoscale / 100;
    }
    if ((flags & APPLY_REVERSE) && (limit->flags & CH_REVERSE))
        v = -v;
    if (flags & APPLY_SUBTRIM)
        v += limit->subtrim * 10;
    if ((flags & APPLY_SPEED) && !safety && chans && limit->speed) {
        // Largest move per 5 ms evaluation: speed 60 gives 10000 * 5 / 100 = 500, so going from 0
        // to 10000 takes 20 evaluations.
        s32 step = ((10000 * limit->speed) / 60 * 5) / 100;
        s32 prev = chans[channel];
        if (v - prev > step)
            v = prev + step;
        else if (v - prev < -step)
            v = prev - step;
    }
    if (flags & APPLY_LIMITS) {
        // min is stored as a positive number: 150 gives a floor of -15000.
        if (v > limit->max * 100)
            v = limit->max * 100;
        else if (v < -limit->min * 100)
            v = -limit->min * 100;
    } else {
        v = clamp16(v);
    }
    return v;
}

s32 MIXER_GetChannel(unsigned channel, unsigned flags)
{
    if (channel >= MIXED_CHANNEL_COUNT)
        return 0;
    if ((Model.num_ppmin >> 6) == PPM_IN_TRAIN1 && trainer_on()) {
        int j = ppm_input_for((int)channel);
        // A channel taken over by the trainer bypasses the whole limit chain; without sync its
        // last value is held.
        if (j >= 0) {
            if (ppmSync)
                return ppmChannels[j];
            return channel < OUTPUT_CHANNEL_COUNT ? Channels[channel] : raw[RAW_CHANNEL(channel)];
        }
    }
    const struct Limit *limit = channel < OUTPUT_CHANNEL_COUNT ? &Model.limits[channel] : &Model.limits[0];
    return MIXER_ApplyLimits(channel, limit, raw, Channels, flags);
}

void MIXER_CalcChannels(void)
{
    MIXER_UpdateRawInputs();
    load_trims();
    MIXER_EvalMixers(raw);
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++) {
        u8 t = Model.templates[i];
        // Runs after the mixers, since the swash reads the virtual channels they produce.
        // Subtracting 3 relies on the cyclic templates being numbered 4 to 6.
        if (t == MIXERTEMPLATE_CYC1 || t == MIXERTEMPLATE_CYC2 || t == MIXERTEMPLATE_CYC3)
            raw[RAW_CHANNEL(i)] = MIXER_CreateCyclicOutput(raw, t - 3u);
    }
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        Channels[i] = MIXER_GetChannel((unsigned)i, APPLY_ALL);
    trims_loaded = 0;
}

int MIXER_GetCachedInputs(s32 *cache, unsigned threshold)
{
    int changed = 0;
    for (int i = 1; i <= INPUT_COUNT; i++) {
        s32 d = raw[i] - cache[i];
        if (d < 0)
            d = -d;
        // The cache moves only on a reported change, so slow drift adds up until it passes the
        // threshold. It is indexed by source number and needs INPUT_COUNT + 1 entries.
        if ((u32)d > threshold) {
            cache[i] = raw[i];
            changed = 1;
        }
    }
    return changed;
}

s32 MIXER_GetSourceVal(unsigned idx, unsigned opts)
{
    if (idx > NUM_SOURCES)
        return 0;
    if (idx >= SRC_CH1 && idx < SRC_PPM1)
        return MIXER_GetChannel(idx - SRC_CH1, opts);
    return raw[idx];
}

int MIXER_SourceAsBoolean(unsigned src)
{
    if (src == 0)
        return 0;
    s32 v = MIXER_GetSourceVal(src & SOURCE_MASK, APPLY_SAFETY);
    if (src & SOURCE_INVERTED)
        v = -v;
    // On above -9000: a source at -10000 is off and one at centre is on, unlike MIXER_SwitchOn,
    // which needs more than 0.
    return v + 10000 > 1000;
}
