/* Drawing costs on the 128 x 64 frame: a line of text in the normal and the
 * big font (glyphs are read from the font file on every draw), a model icon
 * streamed from its BMP, a full-screen fill and a filled circle.
 *   draw_bench      Google Benchmark timing; reads the bundled data directory
 *                   beside the build directory (build/../filesystem/devo12e) */
#include "screen/128x64x1/lcd.h"
#include "bench_data.h"
#include "testhost.h"
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#if __has_include(<benchmark/benchmark.h>) /* C++17 */
#include <benchmark/benchmark.h>
#define HAVE_GBENCH 1
#endif

volatile u8 priority_ready;
void medium_priority_cb(void) {}

#ifdef HAVE_GBENCH
static void text(benchmark::State &state, const char *font)
{
    FONT_Reset();
    LCD_SetFont(FONT_GetFromString(font));
    for (auto _ : state) {
        LCD_PrintStringXY(0, 10, "Model setup: 100%");
        benchmark::DoNotOptimize(gui.image[0]);
    }
    if (TEST_Console().size())
        state.SkipWithError(TEST_Console().c_str());
}
static void BM_TextLineNormal(benchmark::State &state) { text(state, "normal"); }
static void BM_TextLineBig(benchmark::State &state) { text(state, "big"); }

static void BM_ModelIcon(benchmark::State &state)
{
    for (auto _ : state) {
        LCD_DrawImageFromFile(0, 10, "modelico/heli.bmp");
        benchmark::DoNotOptimize(gui.image[0]);
    }
    if (TEST_Console().size())
        state.SkipWithError(TEST_Console().c_str());
}

static void BM_FillScreen(benchmark::State &state)
{
    for (auto _ : state) {
        LCD_FillRect(0, 0, 128, 64, 1);
        benchmark::DoNotOptimize(gui.image[0]);
    }
}

static void BM_FillCircle(benchmark::State &state)
{
    for (auto _ : state) {
        LCD_FillCircle(64, 32, 30, 1);
        benchmark::DoNotOptimize(gui.image[0]);
    }
}
BENCHMARK(BM_TextLineNormal);
BENCHMARK(BM_TextLineBig);
BENCHMARK(BM_ModelIcon);
BENCHMARK(BM_FillScreen);
BENCHMARK(BM_FillCircle);
#endif

int main(int argc, char **argv)
{
    BENCH_EnterScratch(true);
    TEST_Reset();
    LCD_Clear(0);
#ifdef HAVE_GBENCH
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#else
    fprintf(stderr, "built without Google Benchmark\n");
#endif
    return 0;
}
