/* Lines, dashed lines, rectangles, rounded rectangles, circles and triangles.
 * Solid runs go through one window and the advancing cursor (LCD_DrawPixels
 * writes a run as that many pixels); scattered points
 * are placed one by one. Pixels off the screen are dropped by the pixel layer,
 * so shapes may reach past the edges. */
#include "screen/128x64x1/lcd.h"

/* Midpoint circle stepper shared by circles, arcs and filled halves. */
struct circle {
    s32 f, ddF_x, ddF_y, x, y;
};

static void circle_start(struct circle *c, s32 r)
{
    c->f = 1 - r;
    c->ddF_x = 1;
    c->ddF_y = -2 * r;
    c->x = 0;
    c->y = r;
}

static void circle_step(struct circle *c)
{
    if (c->f >= 0) {
        c->y--;
        c->ddF_y += 2;
        c->f += c->ddF_y;
    }
    c->x++;
    c->ddF_x += 2;
    c->f += c->ddF_x;
}

static void point(s32 x, s32 y, u16 color)
{
    /* A negative coordinate wraps to a large unsigned one and is dropped. */
    LCD_DrawPixelXY((unsigned)x, (unsigned)y, color);
}

void LCD_DrawFastVLine(s16 x, s16 y, s16 h, u16 color)
{
    /* A column left of the screen shows nothing. Its window's left column
     * would wrap to the far right, and the cursor stepping past it lands on
     * column 0 without leaving the window: the column would be drawn as a
     * streak along its first row (the left half of a filled circle at the
     * left edge did that). */
    if (h <= 0 || x < 0)
        return;
    LCD_DrawStart((unsigned)x, (unsigned)y, (unsigned)x, (unsigned)(y + h - 1), DRAW_NWSE);
    LCD_DrawPixels(color, (u32)h);
    LCD_DrawStop();
}

void LCD_DrawFastHLine(u16 x, u16 y, u16 w, u16 color)
{
    if (w == 0)
        return;
    LCD_DrawStart(x, y, (unsigned)(x + w - 1), y, DRAW_NWSE);
    LCD_DrawPixels(color, w);
    LCD_DrawStop();
}

/* Pixel i of n is drawn when i / space is odd: a gap of space pixels comes
 * first. Gap pixels are left as they are. */
static void dashed(s32 x, s32 y, s32 n, s32 space, s32 dx, s32 dy, u16 color)
{
    if (space <= 0)
        space = 1; /* no division by zero; a space of 1 alternates */
    for (s32 i = 0; i < n; i++)
        if ((i / space) & 1)
            point(x + i * dx, y + i * dy, color);
    LCD_DrawStop();
}

void LCD_DrawDashedHLine(s16 x, s16 y, s16 w, s16 space, u16 color) { dashed(x, y, w, space, 1, 0, color); }

void LCD_DrawDashedVLine(s16 x, s16 y, s16 h, s16 space, u16 color) { dashed(x, y, h, space, 0, 1, color); }

void LCD_DrawLine(u16 x0, u16 y0, u16 x1, u16 y1, u16 color)
{
    s32 ax = x0, ay = y0, bx = x1, by = y1, t;
    s32 steep = (by > ay ? by - ay : ay - by) > (bx > ax ? bx - ax : ax - bx);
    if (steep) {
        t = ax, ax = ay, ay = t;
        t = bx, bx = by, by = t;
    }
    if (ax > bx) {
        t = ax, ax = bx, bx = t;
        t = ay, ay = by, by = t;
    }
    s32 dx = bx - ax, dy = by > ay ? by - ay : ay - by;
    s32 err = dx / 2, ystep = ay < by ? 1 : -1;
    for (s32 x = ax, y = ay; x <= bx; x++) {
        if (steep)
            point(y, x, color);
        else
            point(x, y, color);
        err -= dy;
        if (err < 0) {
            y += ystep;
            err += dx;
        }
    }
    LCD_DrawStop();
}

void LCD_DrawRect(u16 x, u16 y, u16 w, u16 h, u16 color)
{
    LCD_DrawFastHLine(x, y, w, color);
    LCD_DrawFastHLine(x, (u16)(y + h - 1), w, color);
    LCD_DrawFastVLine((s16)x, (s16)y, (s16)h, color);
    LCD_DrawFastVLine((s16)(x + w - 1), (s16)y, (s16)h, color);
}

void LCD_FillRect(u16 x, u16 y, u16 w, u16 h, u16 color)
{
    if (w == 0 || h == 0)
        return;
    LCD_DrawStart(x, y, (unsigned)(x + w - 1), (unsigned)(y + h - 1), DRAW_NWSE);
    LCD_DrawPixels(color, (u32)w * h);
    LCD_DrawStop();
}

void LCD_DrawCircle(u16 x0, u16 y0, u16 r, u16 color)
{
    struct circle c;
    circle_start(&c, r);
    point(x0, y0 + r, color);
    point(x0, y0 - r, color);
    point(x0 + r, y0, color);
    point(x0 - r, y0, color);
    while (c.x < c.y) {
        circle_step(&c);
        point(x0 + c.x, y0 + c.y, color);
        point(x0 - c.x, y0 + c.y, color);
        point(x0 + c.x, y0 - c.y, color);
        point(x0 - c.x, y0 - c.y, color);
        point(x0 + c.y, y0 + c.x, color);
        point(x0 - c.y, y0 + c.x, color);
        point(x0 + c.y, y0 - c.x, color);
        point(x0 - c.y, y0 - c.x, color);
    }
    LCD_DrawStop();
}

/* Quarter arcs about (x0, y0) for the corners chosen by mask
 * (1 top-left, 2 top-right, 4 bottom-right, 8 bottom-left). */
static void draw_corners(s32 x0, s32 y0, s32 r, u8 mask, u16 color)
{
    struct circle c;
    circle_start(&c, r);
    while (c.x < c.y) {
        circle_step(&c);
        if (mask & 1) {
            point(x0 - c.y, y0 - c.x, color);
            point(x0 - c.x, y0 - c.y, color);
        }
        if (mask & 2) {
            point(x0 + c.x, y0 - c.y, color);
            point(x0 + c.y, y0 - c.x, color);
        }
        if (mask & 4) {
            point(x0 + c.x, y0 + c.y, color);
            point(x0 + c.y, y0 + c.x, color);
        }
        if (mask & 8) {
            point(x0 - c.y, y0 + c.x, color);
            point(x0 - c.x, y0 + c.y, color);
        }
    }
    LCD_DrawStop();
}

/* Filled halves about (x0, y0): mask 1 the right half, 2 the left; each
 * column stretched delta pixels downwards. */
static void fill_halves(s32 x0, s32 y0, s32 r, u8 mask, s32 delta, u16 color)
{
    struct circle c;
    circle_start(&c, r);
    while (c.x < c.y) {
        circle_step(&c);
        if (mask & 1) {
            LCD_DrawFastVLine((s16)(x0 + c.x), (s16)(y0 - c.y), (s16)(2 * c.y + 1 + delta), color);
            LCD_DrawFastVLine((s16)(x0 + c.y), (s16)(y0 - c.x), (s16)(2 * c.x + 1 + delta), color);
        }
        if (mask & 2) {
            LCD_DrawFastVLine((s16)(x0 - c.x), (s16)(y0 - c.y), (s16)(2 * c.y + 1 + delta), color);
            LCD_DrawFastVLine((s16)(x0 - c.y), (s16)(y0 - c.x), (s16)(2 * c.x + 1 + delta), color);
        }
    }
}

void LCD_FillCircle(u16 x0, u16 y0, u16 r, u16 color)
{
    LCD_DrawFastVLine((s16)x0, (s16)(y0 - r), (s16)(2 * r + 1), color);
    fill_halves(x0, y0, r, 3, 0, color);
}

/* A radius beyond half the box would give edges of negative length; the
 * corners then meet and the radius is cut to fit. */
static u16 fit_radius(u16 w, u16 h, u16 r)
{
    u16 m = (u16)((w < h ? w : h) / 2);
    return r > m ? m : r;
}

void LCD_DrawRoundRect(u16 x, u16 y, u16 w, u16 h, u16 r, u16 color)
{
    r = fit_radius(w, h, r);
    LCD_DrawFastHLine((u16)(x + r), y, (u16)(w - 2 * r), color);
    LCD_DrawFastHLine((u16)(x + r), (u16)(y + h - 1), (u16)(w - 2 * r), color);
    LCD_DrawFastVLine((s16)x, (s16)(y + r), (s16)(h - 2 * r), color);
    LCD_DrawFastVLine((s16)(x + w - 1), (s16)(y + r), (s16)(h - 2 * r), color);
    draw_corners(x + r, y + r, r, 1, color);
    draw_corners(x + w - r - 1, y + r, r, 2, color);
    draw_corners(x + w - r - 1, y + h - r - 1, r, 4, color);
    draw_corners(x + r, y + h - r - 1, r, 8, color);
}

void LCD_FillRoundRect(u16 x, u16 y, u16 w, u16 h, u16 r, u16 color)
{
    r = fit_radius(w, h, r);
    LCD_FillRect((u16)(x + r), y, (u16)(w - 2 * r), h, color);
    fill_halves(x + w - r - 1, y + r, r, 1, h - 2 * r - 1, color);
    fill_halves(x + r, y + r, r, 2, h - 2 * r - 1, color);
}

void LCD_DrawTriangle(u16 x0, u16 y0, u16 x1, u16 y1, u16 x2, u16 y2, u16 color)
{
    LCD_DrawLine(x0, y0, x1, y1, color);
    LCD_DrawLine(x1, y1, x2, y2, color);
    LCD_DrawLine(x2, y2, x0, y0, color);
}

static void span(s32 a, s32 b, s32 y, u16 color)
{
    if (a > b) {
        s32 t = a;
        a = b;
        b = t;
    }
    LCD_DrawFastHLine((u16)a, (u16)y, (u16)(b - a + 1), color);
}

void LCD_FillTriangle(u16 x0, u16 y0, u16 x1, u16 y1, u16 x2, u16 y2, u16 color)
{
    s32 px[3] = {x0, x1, x2}, py[3] = {y0, y1, y2};
    const int order[3][2] = {{0, 1}, {1, 2}, {0, 1}};
    for (const auto &o : order) {
        if (py[o[0]] > py[o[1]]) {
            s32 t = py[o[0]];
            py[o[0]] = py[o[1]];
            py[o[1]] = t;
            t = px[o[0]];
            px[o[0]] = px[o[1]];
            px[o[1]] = t;
        }
    }
    s32 ax = px[0], ay = py[0], bx = px[1], by = py[1], cx = px[2], cy = py[2];
    if (ay == cy) {
        s32 lo = ax < bx ? ax : bx, hi = ax > bx ? ax : bx;
        span(cx < lo ? cx : lo, cx > hi ? cx : hi, ay, color);
        return;
    }
    s32 dx01 = bx - ax, dy01 = by - ay, dx02 = cx - ax, dy02 = cy - ay, dx12 = cx - bx, dy12 = cy - by;
    s32 sa = 0, sb = 0, y;
    s32 last = by == cy ? by : by - 1;
    /* dy01 is 0 only when the top edge is flat; then last = y0 - 1 and the
     * upper part has no rows, so no division by it happens. */
    for (y = ay; y <= last; y++) {
        s32 a = ax + sa / dy01, b = ax + sb / dy02;
        sa += dx01;
        sb += dx02;
        span(a, b, y, color);
    }
    sa = dx12 * (y - by);
    sb = dx02 * (y - ay);
    for (; y <= cy; y++) {
        s32 a = bx + sa / dy12, b = ax + sb / dy02;
        sa += dx12;
        sb += dx02;
        span(a, b, y, color);
    }
}
