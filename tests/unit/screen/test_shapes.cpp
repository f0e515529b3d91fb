/* Lines, rectangles, circles and triangles: exact cases, geometric
 * properties checked independently of the drawing code, and golden frames
 * of each primitive at the edges of the screen. */
#include "screen_fixture.h"
#include <math.h>
#include <set>

using Shapes = ScreenTest;

// Draws each primitive through the LCD_ calls and reads the frame back pixel by pixel. lit()
// collects the lit pixels as a set of x,y pairs, so two drawings compare with one equality and
// geometric rules can be tested per pixel. Area() gives a small window as text for exact pictures,
// while CountOn() counts the lit pixels and so exposes strays outside that window. Drawings add up
// in one frame, so the loops call LCD_Clear(0) before each new shape, while the golden tests pile
// several shapes up on purpose.
static std::set<std::pair<int, int>> lit(void)
{
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++)
            if (TEST_Pixel(x, y))
                s.insert({x, y});
    return s;
}

TEST_F(Shapes, DashedLinesStartWithAGap)
{
    // The pattern opens with a gap of space pixels, then dash and gap of that length alternate
    // until w is used up. With w 10 and space 3 that is 3 off, 3 on, 3 off and a last dash cut to
    // 1 pixel.
    struct {
        int w, space;
        const char *row;
    } cases[] = {
        {8, 2, "..##..##"}, {10, 3, "...###...#"}, {5, 1, ".#.#."},
        {4, 4, "...."},     {9, 4, "....####."},   {6, 0, ".#.#.#"}, /* no division by zero: a space of 1 */
    };
    for (auto &c : cases) {
        LCD_Clear(0);
        LCD_DrawDashedHLine(3, 5, (s16)c.w, (s16)c.space, 1);
        std::string row = Area(3, 5, c.w, 1);
        // Area ends every row with a newline, which the expected pattern does not have.
        row.pop_back();
        EXPECT_EQ(c.row, row) << "horizontal w=" << c.w << " space=" << c.space;
        // The total equals the count within the row only if nothing was lit outside the span.
        EXPECT_EQ((int)std::count(row.begin(), row.end(), '#'), CountOn());

        LCD_Clear(0);
        LCD_DrawDashedVLine(7, 2, (s16)c.w, (s16)c.space, 1);
        std::string col;
        // The column is gathered top to bottom into one string, so the vertical line is held to
        // the same pattern as the horizontal one.
        for (int i = 0; i < c.w; i++)
            col += TEST_Pixel(7, 2 + i) ? '#' : '.';
        EXPECT_EQ(c.row, col) << "vertical h=" << c.w << " space=" << c.space;
    }
}

TEST_F(Shapes, DashedLineGapsKeepTheScreen)
{
    LCD_FillRect(0, 0, 20, 1, 1);
    // The dashes at x 2-3 and 6-7 are drawn in colour 0 and go dark. The gaps at 0-1 and 4-5 must
    // keep the 1s from the fill, which fails if gaps are painted instead of skipped.
    LCD_DrawDashedHLine(0, 0, 8, 2, 0);
    EXPECT_EQ("##..##..############\n", Area(0, 0, 20, 1));
}

TEST_F(Shapes, LinesAreOnePixelPerStepWithBothEnds)
{
    // The cases take in a single point, horizontal and vertical lines, shallow and steep ones, and
    // lines running right to left or bottom to top.
    struct {
        int x0, y0, x1, y1;
    } cases[] = {
        {5, 5, 5, 5},    {0, 0, 127, 63},  {127, 0, 0, 63},  {10, 40, 60, 2},  {3, 3, 3, 50},
        {2, 30, 90, 30}, {20, 10, 23, 60}, {60, 60, 10, 59}, {0, 63, 127, 63}, {100, 1, 101, 62},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        LCD_Clear(0);
        LCD_DrawLine((u16)c.x0, (u16)c.y0, (u16)c.x1, (u16)c.y1, 1);
        auto a = lit();
        int dx = abs(c.x1 - c.x0), dy = abs(c.y1 - c.y0);
        // One pixel per step along the longer axis plus the starting one: 10,40 to 60,2 has dx 50
        // and dy 38, so 51 pixels. A single point gives 0 + 1.
        EXPECT_EQ((size_t)std::max(dx, dy) + 1, a.size());
        EXPECT_TRUE(a.count({c.x0, c.y0}));
        EXPECT_TRUE(a.count({c.x1, c.y1}));
        /* every pixel lies within half a pixel of the ideal line, measured
         * along the minor axis */
        for (auto &p : a) {
            // The distance is taken along the shorter axis. For 20,10 to 23,60 the ideal x on row
            // 35 is 20 + 3 * 25 / 50 = 21.5, so pixel 21 and pixel 22 are both exactly half a
            // pixel off.
            double off;
            // In this branch dx is 0 only for a single point, which the inner test keeps from
            // dividing by zero. In the other branch dy is greater than dx and so never 0.
            if (dx >= dy)
                off = dx ? c.y0 + (double)(c.y1 - c.y0) * (p.first - c.x0) / (c.x1 - c.x0) - p.second : 0;
            else
                off = c.x0 + (double)(c.x1 - c.x0) * (p.second - c.y0) / (c.y1 - c.y0) - p.first;
            // Exact ties of 0.5 are allowed; the 1e-9 absorbs rounding in the double arithmetic.
            EXPECT_LE(fabs(off), 0.5 + 1e-9) << p.first << "," << p.second;
        }
        /* drawing it backwards lights the same pixels */
        LCD_Clear(0);
        LCD_DrawLine((u16)c.x1, (u16)c.y1, (u16)c.x0, (u16)c.y0, 1);
        // Set equality also requires ties to fall on the same side from either end.
        EXPECT_EQ(a, lit());
    }
}

TEST_F(Shapes, RectanglesCoverExactlyTheirArea)
{
    struct {
        int x, y, w, h;
    } cases[] = {{0, 0, 128, 64}, {10, 5, 1, 1}, {3, 4, 7, 2}, {120, 60, 8, 4}, {50, 20, 1, 9}};
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        LCD_Clear(0);
        LCD_FillRect((u16)c.x, (u16)c.y, (u16)c.w, (u16)c.h, 1);
        EXPECT_EQ(c.w * c.h, CountOn());
        // The count alone would accept a rectangle of the right size placed too far left or up;
        // the far corner at x + w - 1, y + h - 1 does not.
        EXPECT_EQ(1, TEST_Pixel(c.x + c.w - 1, c.y + c.h - 1));
        LCD_Clear(0);
        LCD_DrawRect((u16)c.x, (u16)c.y, (u16)c.w, (u16)c.h, 1);
        // Two rows and two columns count the four corners twice, hence the - 4: 7x2 gives 14 + 4 -
        // 4 = 14. A rectangle one pixel thick is all outline, and for 1x9 the formula would give
        // 16 instead of 9.
        int outline = (c.w == 1 || c.h == 1) ? c.w * c.h : 2 * c.w + 2 * c.h - 4;
        EXPECT_EQ(outline, CountOn());
        /* a round rectangle of radius 0 is the plain one */
        auto plain = lit();
        LCD_Clear(0);
        LCD_DrawRoundRect((u16)c.x, (u16)c.y, (u16)c.w, (u16)c.h, 0, 1);
        EXPECT_EQ(plain, lit());
        LCD_Clear(0);
        LCD_FillRoundRect((u16)c.x, (u16)c.y, (u16)c.w, (u16)c.h, 0, 1);
        EXPECT_EQ(c.w * c.h, CountOn());
    }
    /* an empty rectangle draws nothing */
    LCD_Clear(0);
    LCD_FillRect(5, 5, 0, 9, 1);
    LCD_FillRect(5, 5, 9, 0, 1);
    LCD_DrawFastHLine(5, 5, 0, 1);
    LCD_DrawFastVLine(5, 5, 0, 1);
    // A negative height is treated like an empty one, not as a line drawn upwards.
    LCD_DrawFastVLine(5, 5, -3, 1);
    EXPECT_EQ(0, CountOn());
}

TEST_F(Shapes, RoundRectanglesStayInsideTheirBox)
{
    // The 12x8 box asks for radius 20, more than half of either side, so the drawing has to limit
    // the radius to stay inside the box.
    struct {
        int x, y, w, h, r;
    } cases[] = {{10, 10, 30, 20, 3}, {50, 5, 20, 40, 9}, {5, 40, 12, 8, 20}, {80, 20, 40, 30, 0}, {70, 2, 7, 7, 3}};
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " r" << c.r);
        // The outline and the filled form must pass the same checks.
        for (int fill = 0; fill < 2; fill++) {
            LCD_Clear(0);
            if (fill)
                LCD_FillRoundRect((u16)c.x, (u16)c.y, (u16)c.w, (u16)c.h, (u16)c.r, 1);
            else
                LCD_DrawRoundRect((u16)c.x, (u16)c.y, (u16)c.w, (u16)c.h, (u16)c.r, 1);
            auto a = lit();
            // Without pixels the loop below would pass without checking anything.
            ASSERT_FALSE(a.empty());
            for (auto &p : a) {
                EXPECT_GE(p.first, c.x);
                EXPECT_LT(p.first, c.x + c.w);
                EXPECT_GE(p.second, c.y);
                EXPECT_LT(p.second, c.y + c.h);
            }
            /* the middle of every edge is lit, the corners are not (r > 0) */
            EXPECT_TRUE(a.count({c.x + c.w / 2, c.y}));
            EXPECT_TRUE(a.count({c.x, c.y + c.h / 2}));
            EXPECT_TRUE(a.count({c.x + c.w - 1, c.y + c.h / 2}));
            EXPECT_TRUE(a.count({c.x + c.w / 2, c.y + c.h - 1}));
            // The top left corner stands for the rounding; radius 0 is left out because its
            // corners stay square.
            if (c.r > 1) {
                EXPECT_FALSE(a.count({c.x, c.y}));
            }
        }
    }
}

TEST_F(Shapes, CirclesLieOnTheirRadius)
{
    const int radii[] = {0, 1, 2, 5, 9, 20, 31};
    for (int r : radii) {
        SCOPED_TRACE(testing::Message() << "r=" << r);
        // Around this centre the largest radius, 31, spans rows 1 to 63, so no circle is cut and
        // the symmetry checks hold for each of them.
        const int cx = 64, cy = 32;
        LCD_Clear(0);
        LCD_DrawCircle(cx, cy, (u16)r, 1);
        auto outline = lit();
        // Rounding to whole pixels may move a point off the true circle, but by less than one
        // pixel.
        for (auto &p : outline)
            EXPECT_LT(fabs(hypot(p.first - cx, p.second - cy) - r), 1.0) << p.first << "," << p.second;
        /* eight-fold symmetry */
        for (auto &p : outline) {
            // Two reflections are enough, since every pixel is put through both: negating dx and
            // swapping dx with dy combine into all eight images. From 3,1 they lead to -3,1 and
            // 1,3, from there to 1,-3, and so on.
            int dx = p.first - cx, dy = p.second - cy;
            EXPECT_TRUE(outline.count({cx - dx, cy + dy}));
            EXPECT_TRUE(outline.count({cx + dy, cy + dx}));
        }
        // The rightmost and topmost points are fixed here; symmetry then gives the leftmost and
        // lowest.
        EXPECT_TRUE(outline.count({cx + r, cy}));
        EXPECT_TRUE(outline.count({cx, cy - r}));

        LCD_Clear(0);
        LCD_FillCircle(cx, cy, (u16)r, 1);
        auto disc = lit();
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 128; x++) {
                // Pixels at least one inside the radius must be lit and those at least one outside
                // must be dark. The ring between is left open, because rounding decides there.
                double d = hypot(x - cx, y - cy);
                if (d <= r - 1) {
                    EXPECT_TRUE(disc.count({x, y})) << x << "," << y;
                }
                if (d >= r + 1) {
                    EXPECT_FALSE(disc.count({x, y})) << x << "," << y;
                }
            }
        /* the filled disc covers its own outline */
        for (auto &p : outline)
            EXPECT_TRUE(disc.count(p)) << p.first << "," << p.second;
    }
}

/* A circle cut by the screen's edges shows exactly the on-screen part of the
 * same circle drawn in the middle. */
TEST_F(Shapes, CirclesAtTheEdgesAreCutNotBent)
{
    struct {
        int cx, cy, r;
    } cases[] = {{0, 63, 7}, {0, 0, 20}, {2, 32, 9}, {127, 0, 9}, {127, 63, 12}, {5, 60, 6}, {0, 30, 1}};
    for (int filled = 0; filled < 2; filled++) {
        for (auto &c : cases) {
            SCOPED_TRACE(testing::Message() << (filled ? "filled " : "outline ") << c.cx << "," << c.cy << " r=" << c.r);
            LCD_Clear(0);
            if (filled)
                LCD_FillCircle(64, 32, (u16)c.r, 1);
            else
                LCD_DrawCircle(64, 32, (u16)c.r, 1);
            // The expected pixels come from the uncut circle, moved by the difference of the
            // centres and clipped to the screen. For centre 0,63 and r 7, pixel 71,32 becomes 7,63
            // and stays, while 64,39 becomes 0,70 and is dropped.
            std::set<std::pair<int, int>> want;
            for (auto &p : lit()) {
                int x = p.first - 64 + c.cx, y = p.second - 32 + c.cy;
                if (x >= 0 && x < 128 && y >= 0 && y < 64)
                    want.insert({x, y});
            }
            LCD_Clear(0);
            if (filled)
                LCD_FillCircle((u16)c.cx, (u16)c.cy, (u16)c.r, 1);
            else
                LCD_DrawCircle((u16)c.cx, (u16)c.cy, (u16)c.r, 1);
            EXPECT_EQ(want, lit());
        }
    }
    /* columns left of the screen draw nothing; those reaching above it keep
     * their on-screen part */
    LCD_Clear(0);
    LCD_DrawFastVLine(-1, 10, 20, 1);
    LCD_DrawFastVLine(-30, 0, 64, 1);
    EXPECT_EQ(0, CountOn());
    // Rows -5 to 2 are asked for and rows 0 to 2 are on screen, so 3 pixels remain.
    LCD_DrawFastVLine(4, -5, 8, 1);
    EXPECT_EQ(3, CountOn());
    EXPECT_EQ("#\n#\n#\n.\n", Area(4, 0, 1, 4));
}

TEST_F(Shapes, FilledTriangles)
{
    /* all corners on one row: a single row from the smallest to the largest x */
    LCD_FillTriangle(30, 10, 5, 10, 18, 10, 1);
    // Both ends count: 30 - 5 + 1 = 26. The corner at x 18 lies between them and adds nothing.
    EXPECT_EQ(26, CountOn());
    EXPECT_EQ(1, TEST_Pixel(5, 10));
    EXPECT_EQ(1, TEST_Pixel(30, 10));

    // Included are a middle corner to the right and one to the left, a flat top, a flat bottom, a
    // vertical side and a very narrow triangle.
    struct {
        int x0, y0, x1, y1, x2, y2;
    } cases[] = {
        {10, 5, 40, 30, 2, 50}, {60, 10, 100, 10, 80, 40}, {60, 40, 100, 40, 80, 5},
        {5, 5, 5, 40, 30, 20},  {120, 0, 127, 63, 90, 30}, {50, 50, 52, 20, 54, 50},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " " << c.x2 << ","
                                        << c.y2);
        /* the corner order does not matter */
        LCD_Clear(0);
        LCD_FillTriangle((u16)c.x0, (u16)c.y0, (u16)c.x1, (u16)c.y1, (u16)c.x2, (u16)c.y2, 1);
        auto a = lit();
        LCD_Clear(0);
        // The corners are passed rotated, the third one first.
        LCD_FillTriangle((u16)c.x2, (u16)c.y2, (u16)c.x0, (u16)c.y0, (u16)c.x1, (u16)c.y1, 1);
        EXPECT_EQ(a, lit());
        EXPECT_TRUE(a.count({c.x0, c.y0}));
        EXPECT_TRUE(a.count({c.x2, c.y2}));
        /* rows are solid and within the triangle's bounding box */
        int minx = std::min({c.x0, c.x1, c.x2}), maxx = std::max({c.x0, c.x1, c.x2});
        int miny = std::min({c.y0, c.y1, c.y2}), maxy = std::max({c.y0, c.y1, c.y2});
        for (int y = 0; y < 64; y++) {
            // first and last stay -1 while the row has no lit pixel; n counts the lit ones.
            int first = -1, last = -1, n = 0;
            for (int x = 0; x < 128; x++)
                if (a.count({x, y})) {
                    if (first < 0)
                        first = x;
                    last = x;
                    n++;
                }
            if (y < miny || y > maxy) {
                EXPECT_EQ(0, n) << "row " << y;
                // In an empty row first and last are still -1, and the bounds checks below would
                // fail on them.
                continue;
            }
            EXPECT_GT(n, 0) << "row " << y;
            // A hole makes the span longer than the count: pixels 4, 5 and 7 span 4 but number 3.
            EXPECT_EQ(last - first + 1, n) << "row " << y;
            EXPECT_GE(first, minx);
            EXPECT_LE(last, maxx);
        }
        /* the outline lies on the filled area */
        LCD_Clear(0);
        LCD_DrawTriangle((u16)c.x0, (u16)c.y0, (u16)c.x1, (u16)c.y1, (u16)c.x2, (u16)c.y2, 1);
        int outside = 0;
        for (auto &p : lit())
            outside += !a.count(p);
        // The outline follows the line stepping and the fill divides per row, so their edges may
        // round differently. The allowance is 1.5 pixels per row: rows 5 to 50 are 46 rows and
        // permit 69 pixels outside.
        EXPECT_LE(outside, 3 * (maxy - miny + 1) / 2);
    }
}

/* Small shapes worked out by hand from the stepping rules: where a line
 * steps (error starting at dx / 2), which octant points a circle reaches,
 * and how the filled triangle splits its rows at the middle corner. */
TEST_F(Shapes, StepRulesPixelForPixel)
{
    // The shallow line shows the stepping: dx 4 and dy 2 start the error at 2, and each x takes
    // off 2. It falls below 0 after x 1 and x 3, where y moves on and 4 is added back, so the rows
    // hold 2, 2 and 1 pixels.
    struct {
        const char *what;
        // The lambdas must not capture anything, or they no longer convert to a plain function
        // pointer.
        void (*draw)(void);
        int x, y, w, h;
        // The triangle with divisions toward zero runs from 4,0 by way of 0,3 to 3,5. On row 1 the
        // short edge is 4 + (-4 / 3) = 3 and the long one 4 + (-1 / 5) = 4, which lights x 3 and
        // 4. Rounding down would start the row at 2.
        const char *pic;
    } cases[] = {
        {"shallow line", [] { LCD_DrawLine(0, 0, 4, 2, 1); }, 0, 0, 5, 3, "##...\n..##.\n....#\n"},
        {"steep line", [] { LCD_DrawLine(0, 0, 1, 3, 1); }, 0, 0, 2, 4, "#.\n#.\n.#\n.#\n"},
        {"steep line backwards", [] { LCD_DrawLine(1, 3, 0, 0, 1); }, 0, 0, 2, 4, "#.\n#.\n.#\n.#\n"},
        {"circle r 3", [] { LCD_DrawCircle(10, 10, 3, 1); }, 7, 7, 7, 7,
         "..###..\n.#...#.\n#.....#\n#.....#\n#.....#\n.#...#.\n..###..\n"},
        {"filled circle r 2", [] { LCD_FillCircle(10, 10, 2, 1); }, 8, 8, 5, 5,
         ".###.\n#####\n#####\n#####\n.###.\n"},
        {"filled triangle, middle corner to the right", [] { LCD_FillTriangle(0, 4, 4, 2, 0, 0, 1); }, 0, 0, 5, 5,
         "#....\n###..\n#####\n###..\n#....\n"},
        {"filled triangle, divisions toward zero", [] { LCD_FillTriangle(3, 5, 4, 0, 0, 3, 1); }, 0, 0, 5, 6,
         "....#\n...##\n..###\n#####\n.####\n...#.\n"},
        {"round rectangle r 2", [] { LCD_DrawRoundRect(0, 0, 9, 7, 2, 1); }, 0, 0, 9, 7,
         ".#######.\n#.......#\n#.......#\n#.......#\n#.......#\n#.......#\n.#######.\n"},
        {"filled round rectangle r 2", [] { LCD_FillRoundRect(0, 0, 9, 7, 2, 1); }, 0, 0, 9, 7,
         ".#######.\n#########\n#########\n#########\n#########\n#########\n.#######.\n"},
    };
    for (auto &c : cases) {
        LCD_Clear(0);
        c.draw();
        std::string pic = c.pic;
        EXPECT_EQ(pic, Area(c.x, c.y, c.w, c.h)) << c.what;
        // The picture covers just its window; equal totals show that nothing was lit elsewhere.
        EXPECT_EQ((int)std::count(pic.begin(), pic.end(), '#'), CountOn()) << c.what;
    }
}

/* ---- golden frames: each primitive at the edges of the screen ---- */

TEST_F(Shapes, GoldenLines)
{
    LCD_DrawLine(0, 0, 127, 63, 1);
    LCD_DrawLine(127, 0, 0, 63, 1);
    LCD_DrawLine(0, 32, 127, 20, 1);
    LCD_DrawLine(64, 0, 70, 63, 1);
    LCD_DrawLine(100, 10, 140, 70, 1); /* reaches past the right and bottom edges */
    LCD_DrawFastVLine(0, 0, 64, 1);
    // Rows -5 to 74 are requested, so the line is cut at both ends and fills the whole column.
    LCD_DrawFastVLine(127, -5, 80, 1);
    LCD_DrawFastHLine(0, 63, 200, 1);
    LCD_DrawFastHLine(120, 0, 20, 1);
    LCD_DrawDashedHLine(2, 2, 60, 3, 1);
    LCD_DrawDashedVLine(125, 0, 64, 2, 1);
    // The pattern begins 4 pixels left of the screen.
    LCD_DrawDashedHLine(-4, 60, 20, 1, 1);
    ExpectGolden("screen_lines");
}

TEST_F(Shapes, GoldenRectangles)
{
    LCD_DrawRect(0, 0, 128, 64, 1);
    // Only the 8x8 part up to 127,63 fits on the screen.
    LCD_FillRect(120, 56, 20, 20, 1);
    LCD_DrawRect(3, 3, 30, 20, 1);
    LCD_FillRect(5, 5, 26, 16, 1);
    // This has to follow the fill above: colour 0 cuts a hole in it and leaves a frame 3 pixels
    // wide on each side.
    LCD_FillRect(8, 8, 20, 10, 0);
    LCD_DrawRoundRect(40, 3, 40, 24, 5, 1);
    LCD_FillRoundRect(84, 3, 40, 24, 3, 1);
    LCD_DrawRoundRect(3, 30, 20, 30, 30, 1); /* radius cut to half the width */
    LCD_FillRoundRect(30, 30, 48, 14, 1, 1);
    LCD_FillRoundRect(30, 47, 48, 14, 6, 1);
    LCD_DrawRoundRect(84, 32, 40, 40, 8, 1); /* past the bottom edge */
    ExpectGolden("screen_rects");
}

TEST_F(Shapes, GoldenCircles)
{
    LCD_DrawCircle(0, 0, 20, 1);
    LCD_DrawCircle(127, 63, 12, 1);
    LCD_FillCircle(127, 0, 9, 1);
    LCD_FillCircle(0, 63, 7, 1);
    LCD_DrawCircle(40, 32, 1, 1);
    LCD_DrawCircle(40, 32, 4, 1);
    LCD_DrawCircle(40, 32, 8, 1);
    LCD_FillCircle(80, 32, 14, 1);
    // Drawn after the larger disc, this clears its middle and leaves a ring.
    LCD_FillCircle(80, 32, 6, 0);
    // It spans x 79 to 141 and y -1 to 61, so it is cut at the right and at the top. Its left side
    // passes through the hole cleared just before, so it must be drawn after it.
    LCD_DrawCircle(110, 30, 31, 1);
    ExpectGolden("screen_circles");
}

TEST_F(Shapes, GoldenTriangles)
{
    LCD_DrawTriangle(0, 0, 40, 0, 0, 40, 1);
    LCD_FillTriangle(127, 0, 127, 40, 90, 0, 1);
    LCD_FillTriangle(20, 63, 60, 63, 40, 30, 1);
    LCD_DrawTriangle(64, 10, 100, 50, 50, 58, 1);
    LCD_FillTriangle(70, 20, 80, 45, 62, 52, 1);
    LCD_FillTriangle(110, 50, 140, 60, 100, 70, 1); /* past the corner */
    // All corners on one row: a flat triangle that covers x 5 to 15.
    LCD_FillTriangle(5, 50, 15, 50, 10, 50, 1);
    ExpectGolden("screen_triangles");
}
