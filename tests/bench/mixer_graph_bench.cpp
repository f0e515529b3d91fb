/* The mixer editor's live graph while a stick moves: one user-interface tick
 * in which the input moved past the cache threshold, so the page marks the
 * graph dirty and the screen refresh draws it again (the curve evaluated for
 * each of its 48 columns, the marker, and the selector rows left alone).
 *   expo     a Simple mixer of ELE through EXPO 40
 *   smooth   the same through a smooth 13-point curve
 *   complex  a Complex channel of 10 mixers on a model of 88 (the channel
 *            bar too: every model mixer applied to the cached inputs)
 *   mixer_graph_bench                       Google Benchmark timing
 *   mixer_graph_bench --redraws N CASE      just N redraws (for callgrind:
 *     valgrind --tool=callgrind '--toggle-collect=*one_redraw*' build/mixer_graph_bench --redraws 1000 expo) */
#include "bench_data.h"
#include "buttons.h"
#include "config/display.h"
#include "gui/gui.h"
#include "mixer.h"
#include "mixer_list.h"
#include "pages/128x64x1/pagemem.h"
#include "pages/128x64x1/pages.h"
#include "screen/128x64x1/lcd.h"
#include "testhost.h"
#include "tx.h"
#include <stdio.h>
#include <string.h>
#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>
#define HAVE_GBENCH 1
#endif

volatile u8 priority_ready;
void medium_priority_cb(void) {}

enum Case { EXPO, SMOOTH, COMPLEX };

static struct Mixer mixer(int ch, u8 src, unsigned curve)
{
    struct Mixer m;
    memset(&m, 0, sizeof(m));
    MIXER_InitMixer(&m, ch);
    m.src = src;
    m.curve.type = curve;
    return m;
}

/* The model of the case, the mixer list, then ENTER on channel 1's template. */
static void open_editor(enum Case c)
{
    TEST_Reset();
    BUTTON_Reset();
    FONT_Reset();
    TX_SetDefaults(&Transmitter);
    Transmitter.splash_delay = 0;
    CONFIG_ReadDisplay();
    MODEL_Clear(&Model, 1);
    Model.num_channels = 8;
    if (c == COMPLEX) {
        /* channels 2-12 and the virtual channels: 78 mixers; channel 1: 10 */
        for (int ch = 1; ch < MIXED_CHANNEL_COUNT; ch++) {
            Model.templates[ch] = MIXERTEMPLATE_COMPLEX;
            struct Mixer m[4];
            int n = ch < 13 ? 4 : 3;
            for (int i = 0; i < n; i++)
                m[i] = mixer(ch, 1 + (ch + i) % 4, CURVE_EXPO);
            MIXER_SetMixers(m, n);
        }
        struct Mixer m[10];
        for (int i = 0; i < 10; i++) {
            m[i] = mixer(0, INP_ELEVATOR, i == 0 ? CURVE_7POINT | CURVE_SMOOTH : CURVE_EXPO);
            m[i].flags = i ? MUX_ADD : MUX_REPLACE;
        }
        Model.templates[0] = MIXERTEMPLATE_COMPLEX;
        MIXER_SetMixers(m, 10);
    } else {
        struct Mixer m = mixer(0, INP_ELEVATOR, c == EXPO ? CURVE_EXPO : CURVE_13POINT | CURVE_SMOOTH);
        for (int i = 0; i < 13; i++)
            m.curve.points[i] = (s8)(-100 + i * 200 / 12);
        m.curve.points[0] = m.curve.points[1] = 40;
        Model.templates[0] = MIXERTEMPLATE_SIMPLE;
        MIXER_SetMixers(&m, 1);
    }
    MIXER_CalcChannels();
    GUI_RemoveAllObjects();
    GUI_HandleButtons(1);
    PAGE_Init();
    PAGE_PushByID(PAGEID_MIXER, 0);
    guiObject_t *tmpl = GUI_ShowScrollableRowCol(&gui_objs.u.advmixer.scrollable, 0, 1);
    GUI_TouchButton(tmpl, -1);
    if (PAGE_GetID() != PAGEID_MIXTEMPL)
        abort();
    GUI_RefreshScreen();
}

static s32 stick = 1000;

/* The stick moved by 3 % since the last tick; the page's tick and the refresh. */
__attribute__((noinline)) void one_redraw(void)
{
    stick = -stick;
    MIXER_GetInputs()[INP_ELEVATOR] = stick;
    PAGE_Event();
    GUI_RefreshScreen();
}

#ifdef HAVE_GBENCH
static void BM_GraphRedraw(benchmark::State &state)
{
    open_editor((enum Case)state.range(0));
    for (auto _ : state)
        one_redraw();
    benchmark::DoNotOptimize(gui.image[0]);
}
BENCHMARK(BM_GraphRedraw)->Arg(EXPO)->Arg(SMOOTH)->Arg(COMPLEX)->ArgName("case");
#endif

int main(int argc, char **argv)
{
    BENCH_EnterScratch(true);
    if (argc == 4 && strcmp(argv[1], "--redraws") == 0) {
        enum Case c = strcmp(argv[3], "complex") == 0 ? COMPLEX : strcmp(argv[3], "smooth") == 0 ? SMOOTH : EXPO;
        open_editor(c);
        long n = atol(argv[2]);
        for (long i = 0; i < n; i++)
            one_redraw();
        return 0;
    }
#ifdef HAVE_GBENCH
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#else
    printf("built without Google Benchmark: use --redraws N CASE under callgrind\n");
#endif
    return 0;
}
