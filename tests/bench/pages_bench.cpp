/* Costs of the pages on the 128 x 64 frame, with the bundled theme and the
 * bundled example model 1 (Heli 120):
 *   - one user-interface tick of the main page when nothing changed
 *     (PAGE_Event and the screen refresh, as the main loop runs them);
 *   - the same tick when the timer box shows a new second;
 *   - building and drawing the main page; opening and drawing the main menu;
 *   - opening and drawing the main page configuration list;
 *   - one pixel step of an element in the layout editor (its labels rebuilt,
 *     the whole screen drawn again).
 *   pages_bench     Google Benchmark timing; reads the bundled data directory
 *                   beside the build directory (build/../filesystem/devo12e)
 *   pages_bench --ticks N idle|second   just N main-page ticks (for callgrind:
 *     valgrind --tool=callgrind '--toggle-collect=*one_ui_tick*' build/pages_bench --ticks 1000 idle) */
#include "buttons.h"
#include "bench_data.h"
#include "config/display.h"
#include "config/layout.h"
#include "config/modelfile.h"
#include "gui/gui.h"
#include "mixer.h"
#include "pages/128x64x1/pages.h"
#include "screen/128x64x1/lcd.h"
#include "testhost.h"
#include "timer.h"
#include "tx.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#if __has_include(<benchmark/benchmark.h>) /* C++17 */
#include <benchmark/benchmark.h>
#define HAVE_GBENCH 1
#endif

volatile u8 priority_ready;
void medium_priority_cb(void) {}

static void start_main_page(void)
{
    TEST_Reset();
    BUTTON_Reset();
    FONT_Reset();
    TX_SetDefaults(&Transmitter);
    Transmitter.splash_delay = 0;
    CONFIG_ReadDisplay();
    CONFIG_ReadModel(1);
    MIXER_CalcChannels();
    GUI_RemoveAllObjects();
    GUI_HandleButtons(1);
    PAGE_Init();
    GUI_DrawScreen();
}

/* One user-interface tick of the main page as the main loop runs it; with
 * `new_second` the first timer shows the next second first. */
static s32 timer_value;
__attribute__((noinline)) static void one_ui_tick(bool new_second)
{
    if (new_second) {
        timer_value += 1000;
        TIMER_SetValue(0, timer_value);
    }
    PAGE_Event();
    GUI_RefreshScreen();
}

#ifdef HAVE_GBENCH
static void BM_MainPageTickIdle(benchmark::State &state)
{
    start_main_page();
    for (auto _ : state)
        one_ui_tick(false);
    benchmark::DoNotOptimize(gui.image[0]);
}

static void BM_MainPageTickNewSecond(benchmark::State &state)
{
    start_main_page();
    Model.timer[0].type = TIMER_PERMANENT;
    for (auto _ : state)
        one_ui_tick(true);
    benchmark::DoNotOptimize(gui.image[0]);
}

static void BM_MainPageBuild(benchmark::State &state)
{
    start_main_page();
    for (auto _ : state) {
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        GUI_RefreshScreen();
    }
    benchmark::DoNotOptimize(gui.image[0]);
}

static void BM_MainMenuOpen(benchmark::State &state)
{
    start_main_page();
    for (auto _ : state) {
        PAGE_ChangeByID(PAGEID_MENU, 0);
        GUI_RefreshScreen();
    }
    benchmark::DoNotOptimize(gui.image[0]);
}
static void BM_MainConfigOpen(benchmark::State &state)
{
    start_main_page();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    PAGE_PushByID(PAGEID_MAINCFG, 0);
    for (auto _ : state) {
        PAGE_ChangeByID(PAGEID_MAINCFG, 0);
        GUI_RefreshScreen();
    }
    benchmark::DoNotOptimize(gui.image[0]);
}

/* A press and release of one button through the button handler. */
static void click(int b)
{
    gui.buttons |= CHAN_ButtonMask(b);
    BUTTON_Handler();
    TEST_AdvanceMs(5);
    gui.buttons &= ~CHAN_ButtonMask(b);
    BUTTON_Handler();
    TEST_AdvanceMs(5);
}

static void BM_LayoutEditorMoveStep(benchmark::State &state)
{
    start_main_page();
    PAGE_PushByID(PAGEID_MAINCFG, 0);
    PAGE_PushByID(PAGEID_LAYOUT, 0);
    GUI_RefreshScreen();
    click(BUT_ENTER); /* pick up the first element */
    unsigned x = ELEM_X(&Model.pagecfg2.elem[0]);
    click(BUT_LEFT);
    if (PAGE_GetID() != PAGEID_LAYOUT || ELEM_X(&Model.pagecfg2.elem[0]) != x - 1)
        state.SkipWithError("the element does not move");
    int n = 0;
    for (auto _ : state) {
        click((n++ & 1) ? BUT_LEFT : BUT_RIGHT);
        GUI_RefreshScreen();
    }
    benchmark::DoNotOptimize(gui.image[0]);
}

BENCHMARK(BM_MainPageTickIdle);
BENCHMARK(BM_MainPageTickNewSecond);
BENCHMARK(BM_MainPageBuild);
BENCHMARK(BM_MainMenuOpen);
BENCHMARK(BM_MainConfigOpen);
BENCHMARK(BM_LayoutEditorMoveStep);
#endif

int main(int argc, char **argv)
{
    BENCH_EnterScratch(true);
    if (argc == 4 && strcmp(argv[1], "--ticks") == 0) {
        bool second = strcmp(argv[3], "second") == 0;
        start_main_page();
        if (second)
            Model.timer[0].type = TIMER_PERMANENT;
        for (int i = atoi(argv[2]); i > 0; i--)
            one_ui_tick(second);
        return 0;
    }
#ifdef HAVE_GBENCH
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#else
    start_main_page();
    fprintf(stderr, "built without Google Benchmark\n");
#endif
    return 0;
}
