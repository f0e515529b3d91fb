/* Bar graphs, trims and XY graphs. */
#include "gui_fixture.h"

namespace {
s32 value_cb(void *data);
s32 bar_value;

class GuiGraphs : public GuiTest {
  protected:
    /* A trim scale alone (no outline) showing value. */
    static void DrawTrim(int x, int y, int w, int h, s16 min, s16 max, u8 dir, s32 value)
    {
        static guiBarGraph_t g;
        GUI_RemoveAllObjects();
        LCD_Clear(0);
        bar_value = value;
        Display.trim.outline_color = 0;
        GUI_CreateBarGraph(&g, x, y, w, h, min, max, dir, value_cb, NULL);
        GUI_RefreshScreen();
    }
};

s32 value_cb(void *data)
{
    (void)data;
    return bar_value;
}



/* Lit rows of one column inside a box. */
static int LitRows(int x, int y, int h)
{
    int n = 0;
    for (int j = y; j < y + h; j++)
        n += TEST_Pixel(x, j);
    return n;
}

TEST_F(GuiGraphs, VerticalBarFillsFromTheBottom)
{
    static guiBarGraph_t g;
    struct {
        s32 value;
        int filled; /* rows of the 22-row inner area */
    } cases[] = {
        {0, 11}, {-10000, 0}, {10000, 22}, {5000, 16}, {20000, 22} /* beyond max draws as max */,
        {-20000, 0},
    };
    for (auto &c : cases) {
        GUI_RemoveAllObjects();
        LCD_Clear(0);
        bar_value = c.value;
        GUI_CreateBarGraph(&g, 10, 10, 8, 24, -10000, 10000, BAR_VERTICAL, value_cb, NULL);
        GUI_RefreshScreen();
        EXPECT_EQ(c.filled, LitRows(13, 11, 22)) << c.value;
        /* the filled rows are the bottom ones */
        if (c.filled) {
            EXPECT_EQ(1, TEST_Pixel(13, 32)) << c.value;
        }
        EXPECT_EQ(8, CountOn(10, 10, 8, 1)); /* outline */
    }
    EXPECT_FALSE(g.header.flags & OBJ_SELECTABLE);
    EXPECT_FALSE(g.header.flags & OBJ_TRANSPARENT);
}

TEST_F(GuiGraphs, HorizontalBarFillsFromTheLeft)
{
    static guiBarGraph_t g;
    bar_value = 50;
    GUI_CreateBarGraph(&g, 0, 0, 42, 6, 0, 100, BAR_HORIZONTAL, value_cb, NULL);
    GUI_RefreshScreen();
    EXPECT_EQ(20, CountOn(1, 2, 40, 1));
    EXPECT_EQ(std::string(21, '#') + std::string(20, '.') + "#.\n", Area(0, 2, 43, 1));
}

TEST_F(GuiGraphs, UnfilledPartIsBackgroundOrClearedWhenTransparent)
{
    static guiBarGraph_t g;
    bar_value = 0;
    Display.bargraph.bg_color = 0xFFFF; /* a lit background, to tell the two apart */
    GUI_CreateBarGraph(&g, 0, 0, 12, 12, 0, 100, BAR_HORIZONTAL, value_cb, NULL);
    GUI_RefreshScreen();
    EXPECT_EQ(100, CountOn(1, 1, 10, 10));
    Display.flags |= BAR_TRANSPARENT;
    GUI_Redraw(&g);
    GUI_RefreshScreen();
    EXPECT_EQ(0, CountOn(1, 1, 10, 10));
}

TEST_F(GuiGraphs, NoCallbackMeansZero)
{
    static guiBarGraph_t g;
    GUI_CreateBarGraph(&g, 0, 0, 12, 12, -100, 100, BAR_VERTICAL, NULL, NULL);
    GUI_RefreshScreen();
    EXPECT_EQ(5, LitRows(5, 1, 10));
}

TEST_F(GuiGraphs, TrimMarkerAtCentreIsThreeWideElseOneLine)
{
    struct {
        u8 dir;
        s32 value;
        int x0, y0, w, h; /* area that should hold the marker */
        int lit;
    } cases[] = {
        /* horizontal 51 wide, 5 high at (10, 20): centre column 10 + 25 */
        {TRIM_HORIZONTAL, 0, 34, 20, 3, 5, 15},
        {TRIM_HORIZONTAL, 10, 37, 20, 1, 5, 5}, /* 50 * 110 / 200 = 27 */
        {TRIM_HORIZONTAL, 100, 60, 20, 1, 5, 5},
        {TRIM_INVHORIZONTAL, 100, 10, 20, 1, 5, 5},
    };
    for (auto &c : cases) {
        DrawTrim(10, 20, 51, 5, -100, 100, c.dir, c.value);
        EXPECT_EQ(c.lit, CountOn(c.x0, c.y0, c.w, c.h)) << (int)c.dir << " " << c.value;
        /* and nothing else inside the box but the centre ticks */
        int ticks = TEST_Pixel(35, 20) + TEST_Pixel(35, 24);
        int inside = CountOn(10, 20, 51, 5);
        EXPECT_EQ(c.lit + (c.value == 0 ? 0 : ticks), inside) << (int)c.dir << " " << c.value;
    }
}

TEST_F(GuiGraphs, TrimTicksStickOutOfTheBox)
{
    DrawTrim(10, 20, 51, 5, -100, 100, TRIM_HORIZONTAL, 50);
    /* centre ticks: rows 19-20 and 24-25 at column 35 */
    EXPECT_EQ(1, TEST_Pixel(35, 19));
    EXPECT_EQ(1, TEST_Pixel(35, 25));
    EXPECT_EQ(1, CountOn(0, 19, 128, 1)); /* only the tick above the box */
    EXPECT_EQ(0, TEST_Pixel(35, 22));
}

TEST_F(GuiGraphs, ExtendedTrimRangeMarksPlusMinusHundred)
{
    DrawTrim(0, 10, 101, 5, -200, 200, TRIM_HORIZONTAL, 0);
    /* ticks one row above the box at the centre and at +-100 */
    EXPECT_EQ(3, CountOn(0, 9, 128, 1));
    EXPECT_EQ(1, TEST_Pixel(50, 9));
    EXPECT_EQ(1, TEST_Pixel(25, 9));
    EXPECT_EQ(1, TEST_Pixel(75, 9));
}

TEST_F(GuiGraphs, VerticalTrim)
{
    DrawTrim(20, 0, 5, 51, -100, 100, TRIM_VERTICAL, 0);
    /* centre: 3 rows from position - 2, position = 0 + 51 - 25 = 26 */
    EXPECT_EQ(15, CountOn(20, 24, 5, 3));
    EXPECT_EQ(0, CountOn(20, 0, 5, 24));
    DrawTrim(20, 0, 5, 51, -100, 100, TRIM_VERTICAL, 100);
    EXPECT_EQ(5, CountOn(20, 0, 5, 1)); /* a line at the top row (51 - 50 - 1 = 0) */
    EXPECT_EQ(0, CountOn(20, 1, 5, 24));
}

/* ---- XY graphs ---- */

s32 line_cb(s32 x, void *data)
{
    (void)data;
    return x;
}
s32 flat_cb(s32 x, void *data)
{
    (void)data;
    (void)x;
    return -10000;
}
u8 corner_point(s16 *x, s16 *y, u8 pos, void *data)
{
    (void)data;
    if (pos > 0)
        return 0;
    *x = 10000;
    *y = 10000;
    return 1;
}

u8 two_points(s16 *x, s16 *y, u8 pos, void *data)
{
    (void)data;
    static const s16 px[] = {-50, 50}, py[] = {-50, 50};
    if (pos >= 2)
        return 0;
    *x = px[pos];
    *y = py[pos];
    return 1;
}

TEST_F(GuiGraphs, XYAxesThroughTheCentreAndNoGrid)
{
    static guiXYGraph_t g;
    Display.xygraph.outline_color = 0; /* equal to the background: no outline */
    GUI_CreateXYGraph(&g, 0, 0, 64, 64, -10000, -10000, 10000, 10000, 0, 0, flat_cb, NULL, NULL,
                      NULL);
    EXPECT_FALSE(g.header.flags & OBJ_SELECTABLE);
    GUI_RefreshScreen();
    /* vertical axis at 64 * 10000 / 20000 = 32, horizontal at 64 - 32 = 32 */
    EXPECT_EQ(64, CountOn(32, 0, 1, 64));
    EXPECT_EQ(64, CountOn(0, 32, 64, 1));
    /* the flat curve runs along the bottom row; nothing else is drawn */
    EXPECT_EQ(64, CountOn(0, 63, 64, 1));
    EXPECT_EQ(64 + 64 + 64 - 2, CountOn(0, 0, 64, 64));
}

TEST_F(GuiGraphs, XYGridLines)
{
    static guiXYGraph_t g;
    Display.xygraph.axis_color = 0;
    Display.xygraph.outline_color = 0;
    GUI_CreateXYGraph(&g, 0, 0, 40, 40, 0, 0, 100, 100, 25, 50, NULL, NULL, NULL, NULL);
    GUI_RefreshScreen();
    /* x grid at 25, 50, 75: columns 25*40/101 = 9, 19, 29; y grid at 50: row 40 - 19 = 21 */
    EXPECT_EQ(40, CountOn(9, 0, 1, 40));
    EXPECT_EQ(40, CountOn(19, 0, 1, 40));
    EXPECT_EQ(40, CountOn(29, 0, 1, 40));
    EXPECT_EQ(40, CountOn(0, 21, 40, 1));
    EXPECT_EQ(4 * 40 - 3, CountOn(0, 0, 40, 40));
}

TEST_F(GuiGraphs, XYMarkerAtACornerIsClippedToTheBox)
{
    static guiXYGraph_t g;
    Display.xygraph.axis_color = 0;
    Display.xygraph.outline_color = 0;
    GUI_CreateXYGraph(&g, 10, 10, 40, 30, -10000, -10000, 10000, 10000, 0, 0, NULL, corner_point,
                      NULL, NULL);
    GUI_RefreshScreen();
    /* centred on (10 + 40*20000/20001, 10 + 30 - 30*20000/20001) = (49, 11): the 5x5
     * square keeps columns 47-49 and rows 10-13 */
    EXPECT_EQ(0, CountOn(50, 0, 78, 64));
    EXPECT_EQ(0, CountOn(0, 0, 128, 10));
    EXPECT_EQ(12, CountOn(10, 10, 40, 30));
    EXPECT_EQ(12, CountOn(47, 10, 3, 4));
}

TEST_F(GuiGraphs, GoldenGraphs)
{
    static guiBarGraph_t b[4];
    static guiXYGraph_t xy;
    static s32 vals[4] = {-5000, 7000, 30, 0};
    auto cb = [](void *data) -> s32 { return *(s32 *)data; };
    GUI_CreateBarGraph(&b[0], 2, 2, 8, 40, -10000, 10000, BAR_VERTICAL, cb, &vals[0]);
    GUI_CreateBarGraph(&b[1], 14, 2, 40, 8, -10000, 10000, BAR_HORIZONTAL, cb, &vals[1]);
    GUI_CreateBarGraph(&b[2], 14, 20, 40, 5, -100, 100, TRIM_HORIZONTAL, cb, &vals[2]);
    GUI_CreateBarGraph(&b[3], 14, 32, 5, 30, -100, 100, TRIM_VERTICAL, cb, &vals[3]);
    GUI_CreateXYGraph(&xy, 62, 2, 64, 60, -100, -100, 100, 100, 50, 50, line_cb, two_points, NULL,
                      NULL);
    GUI_DrawScreen();
    ExpectGolden("gui_graphs");
}

} // namespace
