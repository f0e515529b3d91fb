/* MIXER_CalcChannels on a full model: 88 mixers over all 22 channels with
 * every curve type (splines included), a 120-degree swash, all 12 limits with
 * servo speed and sub-trim, trims on the sticks.
 *   mixer_bench                       Google Benchmark timing
 *   mixer_bench --evals N             just N evaluations (for callgrind:
 *     valgrind --tool=callgrind --toggle-collect=MIXER_CalcChannels build/mixer_bench --evals 1000) */
#include "mixer.h"
#include "model.h"
#include "testhost.h"
#include "tx.h"
#include <stdlib.h>
#include <string.h>
#ifdef __has_include
#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>
#define HAVE_GBENCH 1
#endif
#endif

volatile u8 priority_ready;
void medium_priority_cb(void) { MIXER_CalcChannels(); }

static void build_full_model(void)
{
    MODEL_Clear(&Model, 1);
    TX_SetDefaults(&Transmitter);
    Model.swash_type = SWASH_TYPE_120;
    Model.swash_invert = 2;
    for (int ch = 0; ch < MIXED_CHANNEL_COUNT; ch++)
        Model.templates[ch] = MIXERTEMPLATE_COMPLEX;
    // Overwrites the first three entries set by the loop above, so the order of the two loops
    // matters.
    for (int ch = 0; ch < 3; ch++)
        Model.templates[ch] = (u8)(MIXERTEMPLATE_CYC1 + ch);
    // k counts mixers across all channels, four to each, so 22 channels fill 88 entries in
    // ascending order of destination.
    int k = 0;
    for (int ch = 0; ch < MIXED_CHANNEL_COUNT; ch++) {
        for (int j = 0; j < 4; j++, k++) {
            struct Mixer *m = &Model.mixers[k];
            m->dest = (u8)ch;
            /* sticks, knobs, switches and earlier channels as sources */
            m->src = (u8)(1 + (k * 7) % 22);
            // Every fifth mixer reads the channel before its own instead: k = 9 belongs to channel
            // 2 and gets 23 + 1 = 24.
            if (k % 5 == 4 && ch > 0)
                m->src = (u8)(23 + (ch - 1));
            // Comes after both source choices because a later plain assignment would erase the
            // flag. k = 14 takes both branches: source 25, inverted.
            if (k % 11 == 3)
                m->src |= SOURCE_INVERTED;
            unsigned type = (unsigned)(k % CURVE_LAST);
            // Curve types cycle with k; from CURVE_3POINT upwards they are smooth on every other
            // pass through the list, so both forms get evaluated.
            if (type >= CURVE_3POINT && (k / CURVE_LAST) % 2 == 0)
                type |= CURVE_SMOOTH;
            m->curve.type = type;
            // A ramp from about -100 to 100 with a ripple of -5, 0 or 5 that shifts with k. For p
            // = 6 the ramp is at 0, so k = 0 gives -5 and k = 1 gives 0.
            for (int p = 0; p < CURVE_POINT_COUNT; p++)
                m->curve.points[p] = (s8)(-100 + (p * 200) / 12 + ((k + p) % 3) * 5 - 5);
            // Replaces the first two ramp points, which would otherwise lie near -100 and -84, so
            // this has to follow the loop.
            if ((type & CURVE_TYPE_MASK) == CURVE_EXPO) {
                m->curve.points[0] = 40;
                m->curve.points[1] = -30;
            }
            if ((type & CURVE_TYPE_MASK) == CURVE_DEADBAND) {
                m->curve.points[0] = 50;
                m->curve.points[1] = 80;
            }
            m->scalar = (s8)(60 + k % 40);
            m->offset = (s8)(k % 7 - 3);
            // The first of a channel's four mixers carries the trim flag alone; the others add a
            // value from 1 to 5, such as 2 for k = 6.
            m->flags = (u8)((j == 0 ? 0u : (unsigned)(1 + (k % 5))) | MIXER_USE_TRIM);
            // Ten of the 88 mixers (k = 5, 14, up to 86) hang on the gear switch, which
            // move_sticks flips every 50 evaluations.
            if (k % 9 == 5)
                m->sw = INP_GEAR0;
        }
    }
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++) {
        struct Limit *l = &Model.limits[i];
        l->speed = (u8)(10 + i * 5);
        l->subtrim = (s16)(i * 13 - 60);
        l->servoscale = (u8)(80 + i);
        l->servoscale_neg = (u8)(i % 2 ? 90 : 0);
        l->flags = (u8)(i % 3 == 0 ? CH_REVERSE : 0);
        l->safetysw = (u8)(i == 2 ? INP_MIX2 : 0);
        l->max = 120;
        l->min = 110;
    }
    for (int i = 0; i < 4; i++) {
        Model.trims[i].src = (u8)(i + 1);
        Model.trims[i].step = 5;
        Model.trims[i].value[0] = (s8)(i * 7 - 10);
    }
    // Trims a mixed channel rather than a stick: by the numbering used for the mixer sources, this
    // is channel index 4.
    Model.trims[4].src = 23 + 4;
    Model.trims[4].step = 10;
    Model.trims[4].value[0] = 3;
    MIXER_Init();
}

/* Moves the sticks a step each evaluation so no value settles. */
static void move_sticks(unsigned i)
{
    // Each control runs through 0 to 10 at its own pace, so their combination keeps changing. At i
    // = 21 aileron is 10, elevator 7, throttle 3, rudder 4 and aux4 10.
    gui.aileron = (int)(i % 11);
    gui.elevator = (int)((i / 3) % 11);
    gui.throttle = (int)((i / 7) % 11);
    gui.rudder = (int)((i / 5) % 11);
    gui.aux4 = (int)((i / 2) % 11);
    gui.gear = (int)((i / 50) & 1);
}

#ifdef HAVE_GBENCH
static void BM_MixerCalcChannels(benchmark::State &state)
{
    build_full_model();
    unsigned i = 0;
    for (auto _ : state) {
        move_sticks(i++);
        MIXER_CalcChannels();
        // Makes the compiler treat the result as used.
        benchmark::DoNotOptimize(Channels[0]);
    }
}
BENCHMARK(BM_MixerCalcChannels);
#endif

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "--evals") == 0) {
        build_full_model();
        unsigned n = (unsigned)strtoul(argv[2], NULL, 10);
        // The stick path depends only on i, so runs with the same N get the same inputs and their
        // checksums can be compared. The sum takes a different output in turn on each evaluation.
        s64 sum = 0;
        for (unsigned i = 0; i < n; i++) {
            move_sticks(i);
            MIXER_CalcChannels();
            sum += Channels[i % OUTPUT_CHANNEL_COUNT];
        }
        printf("%u evaluations, checksum %lld\n", n, (long long)sum);
        return 0;
    }
#ifdef HAVE_GBENCH
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#else
    printf("built without Google Benchmark: use --evals N under callgrind\n");
#endif
    return 0;
}
