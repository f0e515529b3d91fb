/* Filled or outlined rectangles. */
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// Draws a rectangle from its own copy of the descriptor, either filled or showing the background
// inside an outline. The callback belongs to drawing, not to pressing: GUI_DrawRect calls it at
// the end of each draw.
guiObject_t *GUI_CreateRectCB(guiRect_t *rect, u16 x, u16 y, u16 width, u16 height,
                              const LabelDesc *desc, guiButtonCallback CallBack, const void *cbData)
{
    guiObject_t *obj = (guiObject_t *)rect;
    memset(rect, 0, sizeof(*rect));
    obj->box.x = x;
    obj->box.y = y;
    obj->box.width = width;
    obj->box.height = height;
    obj->Type = Rect;
    rect->desc = *desc;
    rect->CallBack = CallBack;
    rect->cbData = cbData;
    GUI_AppendObject(obj);
    return obj;
}

guiObject_t *GUI_CreateRect(guiRect_t *rect, u16 x, u16 y, u16 width, u16 height,
                            const LabelDesc *desc)
{
    return GUI_CreateRectCB(rect, x, y, width, height, desc, NULL, NULL);
}

void GUI_DrawRect(guiObject_t *obj)
{
    guiRect_t *rect = (guiRect_t *)obj;
    guiBox_t *b = &obj->box;
    if (rect->desc.style == LABEL_TRANSPARENT)
        GUI_DrawBackground(b->x, b->y, b->width, b->height);
    else
        LCD_FillRect(b->x, b->y, b->width, b->height, rect->desc.fill_color);
    // An outline in the fill colour wouldn't show, so it is skipped. A transparent rectangle
    // paints no fill, so it gets its outline even when both colours match.
    if (rect->desc.style == LABEL_TRANSPARENT || rect->desc.fill_color != rect->desc.outline_color)
        LCD_DrawRect(b->x, b->y, b->width, b->height, rect->desc.outline_color);
    // Running last lets the callback draw on top of the finished rectangle.
    if (rect->CallBack)
        rect->CallBack(obj, rect->cbData);
}
