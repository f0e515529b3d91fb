/* Pictures from BMP files, optionally pressable. */
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// Shows pictures named by file, each cut to a window that starts at an offset inside the picture.
// Creation and change_image store the pointer to the name, not a copy, so the string must stay
// valid as long as the image uses it. Beside it they keep a CRC of the name's characters, not of
// the picture, so that change_image can notice a new name written into the same buffer. A change
// that alters nothing returns before any drawing.
static u32 name_crc(const char *file)
{
    return file ? Crc(file, strlen(file)) : 0;
}

guiObject_t *GUI_CreateImageOffset(guiImage_t *image, u16 x, u16 y, u16 width, u16 height,
                                   u16 x_off, u16 y_off, const char *file,
                                   guiPressCallback CallBack, const void *cb_data)
{
    guiObject_t *obj = (guiObject_t *)image;
    memset(image, 0, sizeof(*image));
    obj->box.x = x;
    obj->box.y = y;
    obj->box.width = width;
    obj->box.height = height;
    obj->Type = Image;
    if (file && LCD_ImageIsTransparent(file))
        obj->flags |= OBJ_TRANSPARENT;
    if (CallBack)
        obj->flags |= OBJ_SELECTABLE;
    image->file = file;
    image->x_off = x_off;
    image->y_off = y_off;
    image->crc = name_crc(file);
    image->callback = CallBack;
    image->cb_data = cb_data;
    GUI_AppendObject(obj);
    return obj;
}

void GUI_DrawImage(guiObject_t *obj)
{
    guiImage_t *image = (guiImage_t *)obj;
    /* One pixel of margin for the selection frame, kept on the screen. */
    int x = obj->box.x - 1, y = obj->box.y - 1;
    int w = obj->box.width + 2, h = obj->box.height + 2;
    // With box x 0 and width 10, x starts at -1 and w at 12. Moving x to 0 takes one off w, so the
    // right edge stays at column 10.
    if (x < 0) {
        x = 0;
        w--;
    }
    if (y < 0) {
        y = 0;
        h--;
    }
    // Clearing the margin as well wipes the frame left over from when the image was selected.
    GUI_DrawBackground(x, y, w, h);
    if (image->file)
        LCD_DrawWindowedImageFromFile(obj->box.x, obj->box.y, image->file, obj->box.width,
                                      obj->box.height, image->x_off, image->y_off);
    if (obj == GUI_GetSelected())
        LCD_DrawRect(obj->box.x - 1, obj->box.y - 1, obj->box.width + 2, obj->box.height + 2, 1);
}

u8 GUI_TouchImage(guiObject_t *obj, struct touch *coords, s8 press_type)
{
    (void)coords;
    guiImage_t *image = (guiImage_t *)obj;
    if (image->callback)
        image->callback(obj, press_type, image->cb_data);
    return 1;
}

static void change_image(guiImage_t *image, const char *file, u16 x_off, u16 y_off, int resize)
{
    guiObject_t *obj = (guiObject_t *)image;
    u32 crc = name_crc(file);
    if (image->file == file && image->crc == crc && image->x_off == x_off && image->y_off == y_off)
        return;
    // The strips must be cleared while the box still holds the old size. Going from 32x32 to 20x24
    // clears 32x8 at the bottom, then 12x24 at the right. If the dimensions can't be read, the box
    // keeps its size.
    if (resize) {
        u16 w = 0, h = 0;
        if (file && LCD_ImageDimensions(file, &w, &h)) {
            if (h < obj->box.height)
                GUI_DrawBackground(obj->box.x, obj->box.y + h, obj->box.width, obj->box.height - h);
            if (w < obj->box.width)
                GUI_DrawBackground(obj->box.x + w, obj->box.y, obj->box.width - w,
                                   h < obj->box.height ? h : obj->box.height);
            obj->box.width = w;
            obj->box.height = h;
        }
    }
    image->file = file;
    image->crc = crc;
    image->x_off = x_off;
    image->y_off = y_off;
    // The flag must be cleared as well as set, because the previous picture may have left it on.
    if (file && LCD_ImageIsTransparent(file))
        obj->flags |= OBJ_TRANSPARENT;
    else
        obj->flags &= ~OBJ_TRANSPARENT;
    GUI_Redraw(obj);
}

void GUI_ChangeImage(guiImage_t *image, const char *file, u16 x_off, u16 y_off)
{
    change_image(image, file, x_off, y_off, 0);
}

void GUI_ReplaceImage(guiImage_t *image, const char *file, u16 x_off, u16 y_off)
{
    change_image(image, file, x_off, y_off, 1);
}
