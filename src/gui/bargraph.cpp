/* Bar graphs: a value as a filled bar (channel outputs) or as a marker on a
 * scale (trims). The value comes from a callback at draw time. */
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// Shows a value as a filled bar or as a trim marker inside an outlined box. GUI_CreateBarGraph
// only stores the range, direction and callback and appends the object. Each GUI_DrawBarGraph call
// then fetches the value afresh, taking 0 without a callback, clamps it to the range and has scale
// turn it into pixels. Bars are painted there directly, while trims go through draw_trim, which
// works from the whole box, outline included.
guiObject_t *GUI_CreateBarGraph(guiBarGraph_t *graph, u16 x, u16 y, u16 width, u16 height,
                                s16 min, s16 max, u8 direction, guiBarGraphCallback CallBack,
                                void *cb_data)
{
    guiObject_t *obj = (guiObject_t *)graph;
    memset(graph, 0, sizeof(*graph));
    obj->box.x = x;
    obj->box.y = y;
    obj->box.width = width;
    obj->box.height = height;
    obj->Type = BarGraph;
    graph->min = min;
    graph->max = max;
    graph->direction = direction;
    graph->CallBack = CallBack;
    graph->cb_data = cb_data;
    GUI_AppendObject(obj);
    return obj;
}

/* span * (value - min) / (max - min), 0 for an empty range. */
static int scale(int span, s32 value, int min, int max)
{
    if (max <= min)
        return 0;
    // The 64-bit product keeps wide ranges from overflowing. The result is truncated: 30 in a
    // range of 0 to 100 over 51 pixels gives 15.
    return (int)((s64)span * (value - min) / (max - min));
}

static void unfilled(int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    if (Display.flags & BAR_TRANSPARENT)
        GUI_DrawBackground(x, y, w, h);
    else
        LCD_FillRect(x, y, w, h, Display.bargraph.bg_color);
}

/* A pair of 2-pixel ticks across the scale at position p. */
static void ticks(int horizontal, int x, int y, int w, int h, int p)
{
    if (horizontal) {
        LCD_DrawFastVLine(p, y - 1, 2, 1);
        LCD_DrawFastVLine(p, y + h - 1, 2, 1);
    } else {
        // At the left screen edge the tick shrinks to one pixel, so that it does not start at a
        // negative x.
        LCD_DrawFastHLine(x - 1 < 0 ? 0 : x - 1, p, x - 1 < 0 ? 1 : 2, 1);
        LCD_DrawFastHLine(x + w - 1, p, 2, 1);
    }
}

static void draw_trim(guiBarGraph_t *graph, s32 value)
{
    guiBox_t *b = &graph->header.box;
    int x = b->x, y = b->y, w = b->width, h = b->height;
    int min = graph->min, max = graph->max;
    int mirrored = graph->direction == TRIM_INVHORIZONTAL;
    // Symmetric ranges above 100 and up to 200 get extra ticks at 100 and -100: from -150 to 150
    // with w = 61 they fall at offsets 50 and 10.
    int extended = max > 100 && max <= 200 && -min == max;
    // Wipes the old marker inside the outline, so the ticks and the new marker must be drawn after
    // it.
    GUI_DrawBackground(x + 1, y + 1, w - 2, h - 2);
    int centre = value == (max + min) / 2;
    if (graph->direction != TRIM_VERTICAL) {
        ticks(1, x, y, w, h, x + (w - 1) / 2);
        if (extended) {
            int a = scale(w - 1, 100, min, max), c = scale(w - 1, -100, min, max);
            ticks(1, x, y, w, h, mirrored ? x + w - 1 - a : x + a);
            ticks(1, x, y, w, h, mirrored ? x + w - 1 - c : x + c);
        }
        int p = scale(w - 1, value, min, max);
        // With w = 61, a range of -100 to 100 and value 50, p is 45, which becomes offset 15 when
        // mirrored.
        int px = mirrored ? x + w - p - 1 : x + p;
        if (centre)
            LCD_FillRect(px - 1, y, 3, h, 1);
        else
            LCD_DrawFastVLine(px, y, h, 1);
    } else {
        ticks(0, x, y, w, h, y + (h - 1) / 2);
        if (extended) {
            ticks(0, x, y, w, h, y + h - 1 - scale(h - 1, 100, min, max));
            ticks(0, x, y, w, h, y + h - 1 - scale(h - 1, -100, min, max));
        }
        // pos lies one row below the marker's centre, hence pos - 1 for the single line and pos -
        // 2 for the three-row block.
        int pos = y + h - scale(h - 1, value, min, max);
        if (centre)
            LCD_FillRect(x, pos - 2, w, 3, 1);
        else
            LCD_DrawFastHLine(x, pos - 1, w, 1);
    }
}

void GUI_DrawBarGraph(guiObject_t *obj)
{
    guiBarGraph_t *graph = (guiBarGraph_t *)obj;
    guiBox_t *b = &obj->box;
    int is_bar = graph->direction == BAR_HORIZONTAL || graph->direction == BAR_VERTICAL;
    LCD_DrawRect(b->x, b->y, b->width, b->height,
                 is_bar ? Display.bargraph.outline_color : Display.trim.outline_color);
    s32 value = graph->CallBack ? graph->CallBack(graph->cb_data) : 0;
    if (value > graph->max)
        value = graph->max;
    if (value < graph->min)
        value = graph->min;
    // In a smaller box the interior sizes computed next would be negative.
    if (b->width < 2 || b->height < 2)
        return;
    int x = b->x + 1, y = b->y + 1, w = b->width - 2, h = b->height - 2;
    switch (graph->direction) {
    case BAR_HORIZONTAL: {
        int fill = scale(w, value, graph->min, graph->max);
        if (fill > 0)
            LCD_FillRect(x, y, fill, h, 1);
        // Repaints what the bar leaves free, so a falling value leaves no trace of the longer bar.
        unfilled(x + fill, y, w - fill, h);
        break;
    }
    case BAR_VERTICAL: {
        int fill = scale(h, value, graph->min, graph->max);
        if (fill > 0)
            LCD_FillRect(x, y + h - fill, w, fill, 1);
        unfilled(x, y, w, h - fill);
        break;
    }
    case TRIM_HORIZONTAL:
    case TRIM_INVHORIZONTAL:
    case TRIM_VERTICAL:
        draw_trim(graph, value);
        break;
    default:
        break;
    }
}
