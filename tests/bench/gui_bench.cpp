/* Screen refresh of a busy page: 12 channel bars, 12 value labels, a title,
 * 4 text selectors and an XY graph.
 *   gui_bench                                  Google Benchmark timing of a
 *                                              full redraw and of a refresh
 *                                              with two dirty labels
 *   gui_bench --refreshes N full|dirty         just N refreshes (for callgrind:
 *     valgrind --tool=callgrind '--toggle-collect=*GUI_RefreshScreen*' build/gui_bench --refreshes 100 full) */
#include "gui/gui.h"
#include "bench_data.h"
#include "screen/128x64x1/lcd.h"
#include "testhost.h"
#include <stdlib.h>
#include <string>
#include <unistd.h>
#ifdef __has_include
#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>
#define HAVE_GBENCH 1
#endif
#endif

volatile u8 priority_ready;
void medium_priority_cb(void) {}

static guiBarGraph_t bars[12];
static guiLabel_t values[12];
static guiLabel_t title;
static guiTextSelect_t selectors[4];
static guiXYGraph_t graph;
static s32 channel[12];
// Each label has its own buffer because value_cb returns a pointer into it; with one shared
// buffer, the next label's text would overwrite it.
static char value_text[12][16];

static s32 bar_cb(void *data) { return *(s32 *)data; }
// data holds the label's index itself, cast to a pointer, not an address. The division drops the
// last two digits, so a channel at -9000 shows "-90".
static const char *value_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    int i = (int)(intptr_t)data;
    snprintf(value_text[i], sizeof(value_text[i]), "%d", (int)(channel[i] / 100));
    return value_text[i];
}
static const char *select_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)dir;
    (void)data;
    return "Value";
}
// A parabola that stays inside the graph's -100 to 100: x = 0 gives -50, and x = 100 or -100 gives
// 50.
static s32 curve_cb(s32 x, void *data)
{
    (void)data;
    return x * x / 100 - 50;
}

static void make_page(void)
{
    // Google Benchmark may call a benchmark function several times while it picks an iteration
    // count, and both benchmarks use the same static objects, so the page is built only once.
    static int made;
    if (made)
        return;
    made = 1;
    BENCH_EnterScratch(true);
    TEST_Reset();
    FONT_Reset();
    memset(&Display, 0, sizeof(Display));
    for (int i = 0; i < LAST_FONT; i++) {
        Display.font[i].font = FONT_GetFromString("normal");
        Display.font[i].font_color = 0xFFFF;
    }
    // Must follow the loop, which gives every font slot the normal font, this one included.
    Display.font[SMALL_FONT].font = FONT_GetFromString("small");
    Display.bargraph.outline_color = 0xFFFF;
    Display.xygraph.fg_color = Display.xygraph.axis_color = 0xFFFF;

    // A copy, so that the style set here stays out of the shared Display settings.
    LabelDesc d = Display.font[DEFAULT_FONT];
    d.style = LABEL_CENTER;
    GUI_CreateLabelBox(&title, 0, 0, 128, 9, &d, NULL, NULL, "Channel monitor");
    LabelDesc small = Display.font[SMALL_FONT];
    small.style = LABEL_RIGHT;
    for (int i = 0; i < 12; i++) {
        channel[i] = (i - 6) * 1500;
        // Two rows of six. Bar 7 lands at x = 11, y = 37; its 20 rows and the 6 of its label end
        // at 63, just inside the 64-row screen. The last column ends at 66, left of the selectors
        // at 68.
        int x = (i % 6) * 11, y = 10 + (i / 6) * 27;
        GUI_CreateBarGraph(&bars[i], x, y, 9, 20, -10000, 10000, BAR_VERTICAL, bar_cb, &channel[i]);
        // Passes the index by value, as value_cb expects, whereas the bar above gets the address
        // of its channel.
        GUI_CreateLabelBox(&values[i], x, y + 20, 11, 6, &small, value_cb, NULL, (void *)(intptr_t)i);
    }
    LabelDesc box = Display.font[DEFAULT_FONT];
    box.style = LABEL_BOX;
    for (int i = 0; i < 4; i++)
        GUI_CreateTextSelectPlate(&selectors[i], 68, 10 + i * 11, 60, 10, &box, NULL, select_cb, NULL);
    GUI_CreateXYGraph(&graph, 100, 54, 28, 10, -100, -100, 100, 100, 0, 0, curve_cb, NULL, NULL, NULL);
    GUI_SetSelected((guiObject_t *)&selectors[1]);
    GUI_DrawScreen();
}

static void full_refresh(void)
{
    GUI_RedrawAllObjects();
    GUI_RefreshScreen();
}

// Touches one bar and label in the upper row (3) and one in the lower (8). They are marked by
// hand, since a step of 1 often leaves the printed hundredths unchanged: 2999 and 2998 both print
// 29.
static void dirty_refresh(void)
{
    channel[3] += 1;
    channel[8] -= 1;
    GUI_Redraw(&values[3]);
    GUI_Redraw(&bars[3]);
    GUI_Redraw(&values[8]);
    GUI_Redraw(&bars[8]);
    GUI_RefreshScreen();
}

#ifdef HAVE_GBENCH
static void BM_FullRedraw(benchmark::State &state)
{
    make_page();
    for (auto _ : state)
        full_refresh();
}
BENCHMARK(BM_FullRedraw);

static void BM_DirtyRefresh(benchmark::State &state)
{
    make_page();
    for (auto _ : state)
        dirty_refresh();
}
BENCHMARK(BM_DirtyRefresh);
#endif

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "--refreshes") == 0) {
        make_page();
        int n = atoi(argv[2]);
        // Every word other than "full" selects the dirty refresh.
        int full = strcmp(argv[3], "full") == 0;
        for (int i = 0; i < n; i++) {
            if (full)
                full_refresh();
            else
                dirty_refresh();
        }
        return 0;
    }
#ifdef HAVE_GBENCH
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
#else
    printf("built without Google Benchmark: use --refreshes N full|dirty under callgrind\n");
    return 0;
#endif
}
