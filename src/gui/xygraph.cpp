/* XY graphs: a function plotted over a range, with grid, axes and markers
 * (curves and mixer responses). */
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// Plots a callback's function across a box, mapping values to pixels linearly and turning y upside
// down because screen rows grow downward. Creation stores the ranges and callbacks; drawing asks
// CallBack for one value per pixel column and point_cb for the markers. The layers go on in a
// fixed order, background, grid, axes, curve, markers and outline, so later ones cover earlier
// ones.
guiObject_t *GUI_CreateXYGraph(guiXYGraph_t *graph, u16 x, u16 y, u16 width, u16 height,
                               s16 min_x, s16 min_y, s16 max_x, s16 max_y, u16 gridx, u16 gridy,
                               guiXYGraphCallback CallBack, guiXYGraphPointCallback point_cb,
                               guiXYGraphTouchCallback touch_cb, void *cb_data)
{
    guiObject_t *obj = (guiObject_t *)graph;
    memset(graph, 0, sizeof(*graph));
    obj->box.x = x;
    obj->box.y = y;
    obj->box.width = width;
    obj->box.height = height;
    obj->Type = XYGraph;
    graph->min_x = min_x;
    graph->min_y = min_y;
    graph->max_x = max_x;
    graph->max_y = max_y;
    graph->grid_x = gridx;
    graph->grid_y = gridy;
    graph->CallBack = CallBack;
    graph->point_cb = point_cb;
    graph->touch_cb = touch_cb;
    graph->cb_data = cb_data;
    GUI_AppendObject(obj);
    return obj;
}

// Takes 64-bit products so that value times pixels cannot overflow, and gives 0 for an empty range
// instead of dividing by zero.
static int div_or0(s64 num, s64 den) { return den ? (int)(num / den) : 0; }

static int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void GUI_DrawXYGraph(guiObject_t *obj)
{
    guiXYGraph_t *g = (guiXYGraph_t *)obj;
    const struct disp_xygraph *c = &Display.xygraph;
    int x = obj->box.x, y = obj->box.y, w = obj->box.width, h = obj->box.height;
    if (w == 0 || h == 0)
        return;
    // The extra 1 keeps the largest value inside the box: for -100 to 100 on 64 pixels, 200 * 64 /
    // 201 is 63, the last column.
    s64 span_x = (s64)g->max_x - g->min_x + 1, span_y = (s64)g->max_y - g->min_y + 1;
    LCD_FillRect(x, y, w, h, c->bg_color);
    if (g->grid_x) {
        for (s32 v = g->min_x + g->grid_x; v < g->max_x; v += g->grid_x)
            if (v != 0)
                LCD_DrawFastVLine(x + div_or0((s64)(v - g->min_x) * w, span_x), y, h, c->grid_color);
    }
    if (g->grid_y) {
        for (s32 v = g->min_y + g->grid_y; v < g->max_y; v += g->grid_y)
            if (v != 0)
                LCD_DrawFastHLine(x, y + h - div_or0((s64)(v - g->min_y) * h, span_y), w,
                                  c->grid_color);
    }
    if (g->min_x < 0 && g->max_x > 0)
        LCD_DrawFastVLine(x + div_or0((s64)w * -g->min_x, (s64)g->max_x - g->min_x), y, h,
                          c->axis_color);
    if (g->min_y < 0 && g->max_y > 0)
        LCD_DrawFastHLine(x, y + h - div_or0((s64)h * -g->min_y, (s64)g->max_y - g->min_y), w,
                          c->axis_color);
    if (g->CallBack) {
        /* Points beyond the range stay on the box's edge rather than
         * drawing over the neighbouring widgets. */
        int lastx = x, lasty = y + h - 1;
        for (int i = 0; i < w; i++) {
            s32 xval = g->min_x + div_or0(span_x * i, w);
            s32 yval = g->CallBack(xval, g->cb_data);
            // The final -1 puts min_y on the bottom pixel row, y + h - 1.
            int py = y + h - div_or0(((s64)yval - g->min_y) * h, span_y) - 1;
            py = clampi(py, y, y + h - 1);
            // The first column has no point before it, so it is a single pixel; later ones join to
            // the previous column and leave no gaps.
            if (i == 0)
                LCD_DrawPixelXY(x, py, c->fg_color);
            else
                LCD_DrawLine(lastx, lasty, x + i, py, c->fg_color);
            lastx = x + i;
            lasty = py;
        }
    }
    if (g->point_cb) {
        s16 px, py;
        // Point_cb ends the list by returning 0. The check for 255 stops the loop before pos wraps
        // to 0 and starts over.
        for (u8 pos = 0; g->point_cb(&px, &py, pos, g->cb_data); pos++) {
            int cx = x + div_or0(((s64)px - g->min_x) * w, span_x);
            int cy = y + h - div_or0(((s64)py - g->min_y) * h, span_y);
            // The marker is 5 pixels wide, cx - 2 to cx + 2, and is cut at the box. One wholly
            // outside ends up with no width or height and is not drawn.
            int x0 = clampi(cx - 2, x, x + w), x1 = clampi(cx + 3, x, x + w);
            int y0 = clampi(cy - 2, y, y + h), y1 = clampi(cy + 3, y, y + h);
            if (x1 > x0 && y1 > y0)
                LCD_FillRect(x0, y0, x1 - x0, y1 - y0, c->point_color);
            if (pos == 255)
                break;
        }
    }
    if (c->outline_color != c->bg_color)
        LCD_DrawRect(x, y, w, h, c->outline_color);
}
