/* Push buttons: a drawn rounded plate with a text, acting on release. */
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

/* Only the drawn standard button has a size on this display. */
const struct ImageMap image_map[IMAGE_MAP_END] = {
    {NULL, 37, 15, 0, 0}, /* DRAW_BTN32_15; the rest stay empty */
};

// The null for other types also gives them zero width and height, which GUI_DrawButton replaces by
// the text's size.
static const struct ImageMap *image_of(enum ButtonType type)
{
    return type == BUTTON_DEVO10 ? &image_map[DRAW_BTN32_15] : NULL;
}

u16 GUI_ButtonWidth(enum ButtonType type)
{
    const struct ImageMap *map = image_of(type);
    return map ? map->width : 0;
}

u16 GUI_ButtonHeight(enum ButtonType type)
{
    const struct ImageMap *map = image_of(type);
    return map ? map->height : 0;
}

// Shared by the three creators below. The whole structure is cleared first, so every field must be
// set after that. A caller that needs something else overwrites it on return, as
// GUI_CreateButtonPlateText does with the label description. Buttons start enabled.
static guiObject_t *create_button(guiButton_t *button, u16 x, u16 y, u16 w, u16 h,
                                  const struct ImageMap *image, guiStrCallback strCallback,
                                  u16 fontColor, guiButtonCallback CallBack, const void *cb_data)
{
    guiObject_t *obj = (guiObject_t *)button;
    memset(button, 0, sizeof(*button));
    obj->box.x = x;
    obj->box.y = y;
    obj->box.width = w;
    obj->box.height = h;
    obj->Type = Button;
    obj->flags |= OBJ_TRANSPARENT | OBJ_SELECTABLE;
    button->desc.font = Display.font[DEFAULT_FONT].font;
    button->image = image;
    button->strCallback = strCallback;
    button->CallBack = CallBack;
    button->cb_data = cb_data;
    button->fontColor = fontColor;
    button->flags = FLAG_ENABLE;
    GUI_AppendObject(obj);
    return obj;
}

guiObject_t *GUI_CreateButton(guiButton_t *button, u16 x, u16 y, enum ButtonType type,
                              guiStrCallback strCallback, u16 fontColor,
                              guiButtonCallback CallBack, const void *cb_data)
{
    return create_button(button, x, y, GUI_ButtonWidth(type), GUI_ButtonHeight(type),
                         image_of(type), strCallback, fontColor, CallBack, cb_data);
}

guiObject_t *GUI_CreateButtonPlateText(guiButton_t *button, u16 x, u16 y, u16 width, u16 height,
                                       const LabelDesc *desc, guiStrCallback strCallback,
                                       u16 fontColor, guiButtonCallback CallBack,
                                       const void *cb_data)
{
    guiObject_t *obj = create_button(button, x, y, width, height, image_of(BUTTON_DEVO10),
                                     strCallback, fontColor, CallBack, cb_data);
    button->desc = *desc;
    // Copying the description replaced the default font set by create_button, so a null font is
    // filled in again.
    if (!button->desc.font)
        button->desc.font = Display.font[DEFAULT_FONT].font;
    return obj;
}

// The image is read at once and its pointer kept for drawing, so it must not be null and must
// outlive the button. It must not be the DRAW_BTN32_15 entry either, since GUI_DrawButton would
// then take cb_data for the text.
guiObject_t *GUI_CreateIcon(guiButton_t *button, u16 x, u16 y, const struct ImageMap *image,
                            guiButtonCallback CallBack, const void *cb_data)
{
    return create_button(button, x, y, image->width, image->height, image, NULL, 0, CallBack,
                         cb_data);
}

void GUI_DrawButton(guiObject_t *obj)
{
    guiButton_t *button = (guiButton_t *)obj;
    int selected = obj == GUI_GetSelected();
    // The comparison is by address: only the standard entry or a null image leads on to the text
    // plate.
    if (button->image && button->image != &image_map[DRAW_BTN32_15]) {
        /* An icon: a picture strip and no text. */
        if (button->image->file)
            GUI_DrawImageHelper(obj->box.x, obj->box.y, button->image, selected ? 1 : 0);
        return;
    }
    LCD_SetFont(button->desc.font ? button->desc.font : Display.font[DEFAULT_FONT].font);
    // Without strCallback, cb_data is itself the string, and the same pointer is handed to
    // CallBack on release.
    const char *str = button->strCallback ? button->strCallback(obj, button->cb_data)
                                          : (const char *)button->cb_data;
    if (!str)
        str = "";
    u16 text_w, text_h;
    LCD_GetStringDimensions((const u8 *)str, &text_w, &text_h);
    u16 w = obj->box.width ? obj->box.width : text_w;
    u16 h = obj->box.height ? obj->box.height : text_h;
    u16 x = obj->box.x, y = obj->box.y;
    if (selected) {
        LCD_FillRoundRect(x, y, w, h, 3, 1);
        LCD_SetFontColor(0);
    } else {
        // Filling with 0 wipes the plate left from being selected. A disabled button then shows
        // its text without an outline.
        LCD_FillRoundRect(x, y, w, h, 3, 0);
        if (button->flags & FLAG_ENABLE)
            LCD_DrawRoundRect(x, y, w, h, 3, 1);
        LCD_SetFontColor(0xFFFF);
    }
    // Shorter text is centred: 20 pixels in a 37-pixel button start at x + 17 / 2 + 1 = x + 9.
    // Longer text starts at x + 1 and loses its right end to the clip.
    u16 tx = text_w < obj->box.width ? x + (obj->box.width - text_w) / 2 + 1 : x + 1;
    u16 ty = text_h < obj->box.height ? y + (obj->box.height - text_h) / 2 + 1 : y;
    LCD_SetTextClip(x, 0, w, 0xFFFF); /* cut at the sides, as a label's text */
    LCD_PrintStringXY(tx, ty, str);
    LCD_ClearTextClip();
}

void GUI_ButtonEnable(guiObject_t *obj, u8 enable)
{
    guiButton_t *button = (guiButton_t *)obj;
    u8 was = button->flags & FLAG_ENABLE;
    if (enable)
        button->flags |= FLAG_ENABLE;
    else
        button->flags &= ~FLAG_ENABLE;
    // Redraws only on a real change, so callers may repeat the same setting at no drawing cost.
    if (was != (button->flags & FLAG_ENABLE))
        GUI_Redraw(obj);
}

u8 GUI_IsButtonEnabled(guiObject_t *obj) { return (((guiButton_t *)obj)->flags & FLAG_ENABLE) ? 1 : 0; }
u8 GUI_IsButtonLongPress(guiObject_t *obj) { return (((guiButton_t *)obj)->flags & FLAG_LONGPRESS) ? 1 : 0; }

// A press_type of 0 is the press, 1 a long press, and other values the release, where CallBack
// runs. The long-press flag stays set until the next press, so CallBack can ask
// GUI_IsButtonLongPress which kind it was.
u8 GUI_TouchButton(guiObject_t *obj, int press_type)
{
    guiButton_t *button = (guiButton_t *)obj;
    if (press_type == 0) {
        button->flags &= ~FLAG_LONGPRESS;
        GUI_Redraw(obj);
        return 1;
    }
    if (press_type == 1) {
        /* Not taken, so that other handlers may act on the long press too. */
        button->flags |= FLAG_LONGPRESS;
        return 0;
    }
    // The redraw is requested before CallBack runs, and obj is not used here afterwards.
    GUI_Redraw(obj);
    if (button->CallBack)
        button->CallBack(obj, button->cb_data);
    return 1;
}
