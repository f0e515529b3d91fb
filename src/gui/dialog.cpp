/* Dialogs: a framed message with up to two buttons, modal over the page. */
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

#define BTN_W 37
#define BTN_H 15

// One slot serves every dialog: GUI_CreateDialog fills it and DialogClose uses and clears it.
static guiObject_t *previous_selected_obj;

static const char *ok_text(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return _tr("Ok");
}

static const char *cancel_text(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return _tr("Cancel");
}

// The button was created with the dialog as its callback data, so data, not obj, is what gets
// closed.
static void ok_pressed(guiObject_t *obj, const void *data)
{
    (void)obj;
    DialogClose((guiObject_t *)data, 1);
}

static void cancel_pressed(guiObject_t *obj, const void *data)
{
    (void)obj;
    DialogClose((guiObject_t *)data, 0);
}

guiObject_t *GUI_CreateDialog(guiDialog_t *dialog, u16 x, u16 y, u16 width, u16 height,
                              const char *title, guiDialogStrCallback string_cb,
                              guiDialogCallback CallBack, enum DialogType dgType, void *data)
{
    guiObject_t *obj = (guiObject_t *)dialog;
    // Zeroing also leaves txtbox.width at 0, which GUI_DrawDialog takes as the sign of a first
    // draw.
    memset(dialog, 0, sizeof(*dialog));
    obj->box.x = x;
    obj->box.y = y;
    obj->box.width = width;
    obj->box.height = height;
    obj->Type = Dialog;
    obj->flags |= OBJ_MODAL;
    // The dialog must be linked before its buttons: the modal layer runs from the dialog to the
    // end of the list, and GUI_RemoveObj removes whatever follows it.
    GUI_AppendObject(obj);
    dialog->title = title;
    dialog->string_cb = string_cb;
    dialog->CallBack = CallBack;
    dialog->cbData = data;
    dialog->txtbox.x = x + 10;

    // With y 10 and height 40 this gives 32: 15 button rows end at 46, and row 47 stays free above
    // the double frame at 48 and 49.
    u16 by = y + height - BTN_H - 3;
    guiObject_t *last = NULL;
    switch (dgType) {
    case dtOk:
        last = GUI_CreateButton(&dialog->but1, x + (width - BTN_W) / 2, by, BUTTON_DEVO10, ok_text,
                                0, ok_pressed, obj);
        break;
    case dtCancel:
        last = GUI_CreateButton(&dialog->but1, x + (width - BTN_W) / 2, by, BUTTON_DEVO10,
                                cancel_text, 0, cancel_pressed, obj);
        break;
    case dtOkCancel:
        // With x 4 and width 120 the buttons start at 26 and 65, so they are two pixels apart and
        // 22 from either edge.
        GUI_CreateButton(&dialog->but1, x + (width - 2 * BTN_W) / 2 - 1, by, BUTTON_DEVO10, ok_text,
                         0, ok_pressed, obj);
        // Cancel is the one kept in last, so it starts selected and is also the button that EXIT
        // fires.
        last = GUI_CreateButton(&dialog->but2, x + width / 2 + 1, by, BUTTON_DEVO10, cancel_text, 0,
                                cancel_pressed, obj);
        break;
    case dtNone:
    default:
        break;
    }
    GUI_SetDialog(obj, last);
    GUI_HandleModalButtons(1);
    previous_selected_obj = GUI_GetSelected();
    /* Without buttons nothing may stay selected, or ENTER would reach the
     * page beneath; the selection comes back when the dialog closes. */
    GUI_SetSelectedRaw(last);
    return obj;
}

void GUI_DialogDrawBackground(u16 x, u16 y, u16 w, u16 h)
{
    LCD_FillRect(x, y, w, h, 0);
}

void GUI_DrawDialog(guiObject_t *obj)
{
    guiDialog_t *dialog = (guiDialog_t *)obj;
    guiBox_t *b = &obj->box;
    /* The frame is drawn on the first draw and on every full redraw, when the
     * page beneath has just been painted over it. */
    if (dialog->txtbox.width == 0 || dialog->txtbox.height == 0 ||
        GUI_GetFullRedraw() != REDRAW_ONLY_DIRTY) {
        GUI_DialogDrawBackground(b->x, b->y, b->width, b->height);
        LCD_DrawRoundRect(b->x, b->y, b->width, b->height, 3, 1);
        if (b->width > 2 && b->height > 2)
            LCD_DrawRoundRect(b->x + 1, b->y + 1, b->width - 2, b->height - 2, 3, 1);
    } else {
        // This erases the box of the previous text, so it has to run before txtbox is computed
        // anew below.
        GUI_DialogDrawBackground(dialog->txtbox.x, dialog->txtbox.y, dialog->txtbox.width,
                                 dialog->txtbox.height);
    }
    // Without string_cb, cbData is itself the message text.
    const char *str = dialog->string_cb ? dialog->string_cb(obj, dialog->cbData)
                                        : (const char *)dialog->cbData;
    if (!str)
        str = "";
    const LabelDesc *body = &Display.font[DIALOGBODY_FONT];
    LCD_SetFont(body->font ? body->font : Display.font[DEFAULT_FONT].font);
    LCD_SetFontColor(body->font_color);
    u16 w, h;
    LCD_GetStringDimensions((const u8 *)str, &w, &h);
    // Signed arithmetic lets a tall text go negative: y 2, height 60 and h 60 give 2 - 7 = -5,
    // which is stored as 0.
    int ty = b->y + ((int)b->height - (int)h - BTN_H) / 2;
    dialog->txtbox.x = b->x + 10;
    dialog->txtbox.y = ty < 0 ? 0 : ty;
    /* the text stays inside the double frame: a long line is cut there */
    int inner_w = (int)b->x + (int)b->width - 2 - dialog->txtbox.x;
    int inner_h = (int)b->y + (int)b->height - 2 - dialog->txtbox.y;
    // A dialog 120 wide has inner_w 108, so a text 150 wide is stored as 108. A width of 12 or
    // less gives 0 instead of a wrapped u16.
    dialog->txtbox.width = (u16)(w < inner_w ? w : inner_w > 0 ? inner_w : 0);
    dialog->txtbox.height = (u16)(h < inner_h ? h : inner_h > 0 ? inner_h : 0);
    LCD_SetTextClip(dialog->txtbox.x, dialog->txtbox.y, dialog->txtbox.width, dialog->txtbox.height);
    LCD_PrintStringXY(dialog->txtbox.x, dialog->txtbox.y, str);
    LCD_ClearTextClip();
}

// Unlinks the dialog first, then tells the owner, then restores the selection. Row objects of a
// scrollable are not in the page list, so they are looked up through GUI_FindScrollableParent
// instead.
void DialogClose(guiObject_t *obj, u8 state)
{
    guiDialog_t *dialog = (guiDialog_t *)obj;
    guiDialogCallback cb = dialog->CallBack;
    // When cbData was only the message text, the callback gets NULL.
    void *data = dialog->string_cb ? dialog->cbData : NULL;
    GUI_RemoveObj(obj);
    if (cb)
        cb(state, data);
    /* The owner's callback may have changed the page; only a widget that is
     * still on it gets the selection back. */
    if (previous_selected_obj && GUI_InList(previous_selected_obj))
        GUI_SetSelected(previous_selected_obj);
    else if (previous_selected_obj && (previous_selected_obj->flags & OBJ_SCROLLABLE) &&
             GUI_FindScrollableParent(previous_selected_obj))
        GUI_SetSelected(previous_selected_obj);
    previous_selected_obj = NULL;
}
