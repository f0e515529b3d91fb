/* Text labels (also pressable menu entries) and the text-box drawing that
 * text selectors share. */
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// Draws a text in a box whose style decides frame, fill and alignment. A label keeps its own copy
// of the LabelDesc but not of its text, which label_text fetches anew at each draw. GUI_DrawLabel
// passes both to GUI_DrawLabelHelper, which takes plain values instead of an object, so it also
// works for callers that have no label. A font of 0 means the default font and is resolved again
// when drawing, as a descriptor may reach the helper without passing through creation.
static u8 font_of(const LabelDesc *desc)
{
    return desc->font ? desc->font : Display.font[DEFAULT_FONT].font;
}

guiObject_t *GUI_CreateLabelBox(guiLabel_t *label, u16 x, u16 y, u16 width, u16 height,
                                const LabelDesc *desc, guiStrCallback strCallback,
                                guiPressCallback pressCallback, const void *data)
{
    guiObject_t *obj = (guiObject_t *)label;
    memset(label, 0, sizeof(*label));
    obj->box.x = x;
    obj->box.y = y;
    obj->box.width = width;
    obj->box.height = height;
    obj->Type = Label;
    if (pressCallback)
        obj->flags |= OBJ_SELECTABLE;
    label->desc = *desc;
    // A box without a fixed size has no frame to draw, so only the underline style survives. The
    // change is made to the label's copy, not the caller's descriptor.
    if ((width == 0 || height == 0) && label->desc.style != LABEL_UNDERLINE)
        label->desc.style = LABEL_NO_BOX;
    if (label->desc.font == 0)
        label->desc.font = Display.font[DEFAULT_FONT].font;
    label->strCallback = strCallback;
    label->pressCallback = pressCallback;
    label->cb_data = data;
    GUI_AppendObject(obj);
    return obj;
}

// Without a strCallback, cb_data is itself the string and must stay valid while the label is
// shown. The press callback gets the same pointer. A null text is drawn as empty.
static const char *label_text(guiLabel_t *label)
{
    const char *str;
    if (label->strCallback)
        str = label->strCallback((guiObject_t *)label, label->cb_data);
    else
        str = (const char *)label->cb_data;
    return str ? str : "";
}

void GUI_DrawLabel(guiObject_t *obj)
{
    guiLabel_t *label = (guiLabel_t *)obj;
    LCD_SetFont(font_of(&label->desc));
    const char *str = label_text(label);
    GUI_DrawLabelHelper(obj->box.x, obj->box.y, obj->box.width, obj->box.height, str,
                        &label->desc, obj == GUI_GetSelected());
}

static void draw_brackets(int x, int y, int w, int h)
{
    static const s8 tall[6][4] = {
        {0, 2, 2, 0}, {2, 0, -3, 0}, {-3, 0, -1, 2}, {0, -3, 2, -1}, {2, -1, -3, -1}, {-3, -1, -1, -3},
    };
    static const s8 wide[6][4] = {
        {2, 0, 0, 2}, {0, 2, 0, -3}, {0, -3, 2, -1}, {-3, 0, -1, 2}, {-1, 2, -1, -3}, {-1, -3, -3, -1},
    };
    /* Negative numbers count from the far edge: -1 is the last pixel. */
    const s8(*lines)[4] = (h > 2 * w) ? tall : wide;
    for (int i = 0; i < 6; i++) {
        int x0 = lines[i][0] < 0 ? w + lines[i][0] : lines[i][0];
        int y0 = lines[i][1] < 0 ? h + lines[i][1] : lines[i][1];
        int x1 = lines[i][2] < 0 ? w + lines[i][2] : lines[i][2];
        int y1 = lines[i][3] < 0 ? h + lines[i][3] : lines[i][3];
        LCD_DrawLine(x + x0, y + y0, x + x1, y + y1, 1);
    }
}

void GUI_DrawLabelHelper(u16 obj_x, u16 obj_y, u16 obj_w, u16 obj_h, const char *str,
                         const LabelDesc *desc, u8 is_selected)
{
    u16 txt_w, txt_h;
    if (!str)
        str = "";
    LCD_SetFont(font_of(desc));
    LCD_GetStringDimensions((const u8 *)str, &txt_w, &txt_h);
    // The extra column makes up for text starting one pixel inside the box. A 20-pixel text in a
    // box sized to fit gets 21 columns, so the clip below doesn't cut its last one.
    txt_w++;
    if (obj_w == 0)
        obj_w = txt_w;
    if (obj_h == 0)
        obj_h = txt_h;
    GUI_DrawBackground(obj_x, obj_y, obj_w, obj_h);

    enum LabelType style = desc->style;
    if (style == LABEL_BOX || style == LABEL_SQUAREBOX || style == LABEL_BRACKET) {
        if (is_selected) {
            // A box of 4 pixels or less is too narrow for corners of radius 3.
            if (style == LABEL_SQUAREBOX || obj_w <= 4)
                LCD_FillRect(obj_x, obj_y, obj_w, obj_h, 1);
            else
                LCD_FillRoundRect(obj_x, obj_y, obj_w, obj_h, 3, 1);
        } else if (style == LABEL_SQUAREBOX) {
            if (desc->fill_color)
                LCD_FillRect(obj_x, obj_y, obj_w, obj_h, desc->fill_color);
            else
                LCD_DrawRect(obj_x, obj_y, obj_w, obj_h, 1);
        } else if (style == LABEL_BRACKET) {
            draw_brackets(obj_x, obj_y, obj_w, obj_h);
        } else {
            LCD_DrawRoundRect(obj_x, obj_y, obj_w, obj_h, 3, 1);
        }
    } else if (style == LABEL_INVERTED || is_selected) {
        LCD_FillRect(obj_x, obj_y, obj_w, obj_h, 0xFFFF);
    } else if (style == LABEL_FILL) {
        LCD_FillRect(obj_x, obj_y, obj_w, obj_h, desc->fill_color);
    }

    int tx;
    // For x 10, width 40 and a 19-pixel text, txt_w is 20: right-aligned text starts at 30,
    // centred text at 10 + 21 / 2 + 1 = 21. Text too wide to centre starts at the left, so its
    // beginning stays visible.
    if (style == LABEL_RIGHT)
        tx = obj_x + obj_w - txt_w;
    else if (txt_w < obj_w && style != LABEL_LEFT && style != LABEL_NO_BOX && style != LABEL_UNDERLINE)
        tx = obj_x + (obj_w - txt_w + 1) / 2 + 1;
    else
        tx = obj_x + 1;
    int ty = obj_y + ((int)obj_h - (int)txt_h + 1) / 2;
    if (style == LABEL_UNDERLINE) {
        // Taking back the one-pixel inset lines the text up with the start of its underline.
        tx--;
        LCD_DrawFastHLine(tx < 0 ? 0 : tx, ty + txt_h - 1, obj_w, 1);
    }
    // Selected and inverted text stands on a filled box, so its colour is flipped: 0xFFFF becomes
    // 0. The cast drops the upper bits that ~ sets after promotion to int.
    u16 color = (style == LABEL_INVERTED || is_selected) ? (u16)~desc->font_color : desc->font_color;
    LCD_SetFontColor(color);
    /* Cut at the box's sides, so a long text never runs over its neighbours;
     * a box lower than its font (a trim's number in the layout editor) shows
     * the text whole, centred on it as before. */
    LCD_SetTextClip(obj_x, 0, obj_w, 0xFFFF);
    LCD_PrintStringXY(tx < 0 ? 0 : tx, ty < 0 ? 0 : ty, str);
    // The clip is LCD state and would otherwise cut texts drawn later.
    LCD_ClearTextClip();
}

u8 GUI_TouchLabel(guiObject_t *obj, struct touch *coords, s8 press_type)
{
    (void)coords;
    guiLabel_t *label = (guiLabel_t *)obj;
    if (label->pressCallback)
        label->pressCallback(obj, press_type, label->cb_data);
    return 1;
}

void GUI_SetLabelDesc(guiLabel_t *label, const LabelDesc *desc)
{
    LabelDesc *d = &label->desc;
    // A field added to LabelDesc must be compared here too, or a change to it alone would be
    // ignored.
    if (d->font == desc->font && d->style == desc->style && d->font_color == desc->font_color &&
        d->fill_color == desc->fill_color && d->outline_color == desc->outline_color)
        return;
    *d = *desc;
    GUI_Redraw(label);
}
