/* The scroll bar at the right edge of a scrollable: shows the position. */
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// Draws a thumb whose place stands for one item out of num_items. Setting a position stores it and
// requests a redraw; the pixel position is worked out when drawing.
#define THUMB_H 6

guiObject_t *GUI_CreateScrollbar(guiScrollbar_t *scrollbar, u16 x, u16 y, u16 height,
                                 u8 num_items, guiObject_t *parent,
                                 guiScrollbarCallback press_cb, void *data)
{
    guiObject_t *obj = (guiObject_t *)scrollbar;
    memset(scrollbar, 0, sizeof(*scrollbar));
    obj->box.x = x;
    obj->box.y = y;
    obj->box.width = 4;
    obj->box.height = height;
    obj->Type = Scrollbar;
    scrollbar->state = 10;
    scrollbar->num_items = num_items;
    scrollbar->parent = parent;
    scrollbar->callback = press_cb;
    scrollbar->cb_data = data;
    GUI_AppendObject(obj);
    return obj;
}

void GUI_SetScrollbar(guiScrollbar_t *scrollbar, u8 pos)
{
    // An unchanged position costs no redraw.
    if (scrollbar->cur_pos == pos)
        return;
    scrollbar->cur_pos = pos;
    GUI_Redraw(scrollbar);
}

u8 GUI_GetScrollbarNumItems(guiScrollbar_t *scrollbar) { return scrollbar->num_items; }

void GUI_DrawScrollbar(guiObject_t *obj)
{
    guiScrollbar_t *scrollbar = (guiScrollbar_t *)obj;
    guiBox_t *b = &obj->box;
    // One item leaves nothing to scroll, and the division by num_items - 1 below needs at least
    // two.
    if (scrollbar->num_items < 2)
        return;
    GUI_DrawBackground(b->x, b->y, b->width, b->height);
    LCD_DrawRect(b->x, b->y, b->width, b->height, 0xFFFF);
    u8 pos = scrollbar->cur_pos < scrollbar->num_items ? scrollbar->cur_pos : scrollbar->num_items - 1;
    int travel = b->height > THUMB_H ? b->height - THUMB_H : 0;
    // The last item puts the thumb at the end of its travel. Height 46 leaves 40 pixels, so
    // position 2 of 5 items lies at 2 * 40 / 4 = 20.
    LCD_FillRect(b->x, b->y + pos * travel / (scrollbar->num_items - 1), b->width, THUMB_H, 0xFFFF);
}
