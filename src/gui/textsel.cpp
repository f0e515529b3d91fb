/* Text selectors: the value editor of every settings page. The page's
 * callback owns the value; the selector only steps it and shows its text. */
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// Edits a value through callbacks: ValueCB is called with 0 to get the text and with a signed step
// to change the value. Keys are turned into touch positions, so GUI_TouchTextSelect handles both
// kinds of input. A press is remembered in state and acts on release, while a held press steps at
// once and marks state so that the release does nothing more. In enable, bit 1 allows stepping and
// bit 2 allows pressing.
#define ZONE 4 /* width of the LEFT/RIGHT zones at the edges */

// Steps value by shortstep for dir 1 or -1 and by longstep for 2 or -2, then limits it and snaps
// it to multiples of shortstep. With dir 0 it just limits and snaps.
s32 GUI_TextSelectHelper(s32 value, s32 min, s32 max, s8 dir, u32 shortstep, u32 longstep,
                         u8 *changed)
{
    s32 old = value;
    if (dir > 0 && value < max)
        value += (dir >= 2) ? (s32)longstep : (s32)shortstep;
    else if (dir < 0 && value > min)
        value -= (dir <= -2) ? (s32)longstep : (s32)shortstep;
    if (value > max) {
        // A bound that was passed is returned as it is, without snapping: 98 plus 5 with max 102
        // gives 102, not 100.
        value = max;
    } else if (value < min) {
        value = min;
    } else if (shortstep > 1) {
        /* Round half away from zero, so negative values land on the same
         * grid as their positive mirror images. */
        s32 step = (s32)shortstep;
        // With step 5, 12 becomes 10 and 13 becomes 15; -13 becomes -15. The negative case works
        // on the positive mirror because integer division cuts toward zero.
        if (value >= 0)
            value = step * ((value + step / 2) / step);
        else
            value = -step * ((-value + step / 2) / step);
        /* a bound that is no multiple of the step: rounding may pass it */
        if (value > max)
            value = max;
        else if (value < min)
            value = min;
    }
    // Compares with the value passed in, so limiting or snapping counts as a change even with dir
    // 0. The pointer may be null.
    if (changed)
        *changed = value != old;
    return value;
}

static void init_plate(guiTextSelect_t *select, u16 x, u16 y, u16 width, u16 height,
                       const LabelDesc *desc, guiTextSelectSelectCB select_cb,
                       guiTextSelectValueCB value_cb, guiTextSelectInputCB input_value_cb,
                       void *cb_data)
{
    guiObject_t *obj = (guiObject_t *)select;
    // Clears state, button and the rest first; the press setup below relies on button being null.
    memset(select, 0, sizeof(*select));
    obj->box.x = x;
    obj->box.y = y;
    obj->box.width = width;
    obj->box.height = height;
    obj->Type = TextSelect;
    obj->flags |= OBJ_SELECTABLE;
    select->type = TEXTSELECT_DEVO10;
    select->fontColor = 0xFFFF;
    // Copies the description, so the caller's may be a local variable, as in create_image_form.
    select->desc = *desc;
    select->ValueCB = value_cb;
    select->SelectCB = select_cb;
    select->InputValueCB = input_value_cb;
    select->cb_data = cb_data;
    select->enable = 1;
    // Needs type and button already settled, because they decide whether the label style is set
    // here. It replaces the style from desc with a box if there is a select callback, or centered
    // text if not.
    GUI_TextSelectEnablePress(select, select_cb != NULL);
    // Comes after the press setup, which would otherwise overwrite the no-box style.
    if ((width == 0 || height == 0) && select->desc.style != LABEL_UNDERLINE)
        select->desc.style = LABEL_NO_BOX;
    GUI_AppendObject(obj);
}

guiObject_t *GUI_CreateTextSelectPlate(guiTextSelect_t *select, u16 x, u16 y, u16 width,
                                       u16 height, const LabelDesc *desc,
                                       guiTextSelectSelectCB select_cb,
                                       guiTextSelectValueCB value_cb, void *cb_data)
{
    init_plate(select, x, y, width, height, desc, select_cb, value_cb, NULL, cb_data);
    return (guiObject_t *)select;
}

guiObject_t *GUI_CreateTextSourcePlate(guiTextSelect_t *select, u16 x, u16 y, u16 width,
                                       u16 height, const LabelDesc *desc,
                                       guiTextSelectSelectCB select_cb,
                                       guiTextSelectValueCB value_cb,
                                       guiTextSelectInputCB input_value_cb, void *cb_data)
{
    init_plate(select, x, y, width, height, desc, select_cb, value_cb, input_value_cb, cb_data);
    return (guiObject_t *)select;
}

/* The image form: sized by its button picture plus the arrows. The pictures
 * are empty on this display, so it draws like a plate of that size. */
static guiObject_t *create_image_form(guiTextSelect_t *select, u16 x, u16 y,
                                      enum TextSelectType type, guiTextSelectSelectCB select_cb,
                                      guiTextSelectValueCB value_cb,
                                      guiTextSelectInputCB input_value_cb, void *cb_data)
{
    static const u8 map_of[] = {FILE_SPIN192, FILE_SPIN96, FILE_SPIN64, FILE_SPIN96, FILE_SPIN32};
    // The type is an index into map_of; one beyond TEXTSELECT_DEVO10 falls back to the first
    // picture.
    const struct ImageMap *map = &image_map[map_of[type <= TEXTSELECT_DEVO10 ? type : 0]];
    LabelDesc desc = Display.font[TEXTSEL_FONT];
    init_plate(select, x, y, map->width + 8, map->height, &desc, select_cb, value_cb,
               input_value_cb, cb_data);
    // Type and button must follow init_plate, which clears the structure and sets the plate type.
    // With button set, later calls to GUI_TextSelectEnablePress leave the label style alone.
    select->type = type;
    select->button = map;
    select->header.flags |= OBJ_TRANSPARENT;
    return (guiObject_t *)select;
}

guiObject_t *GUI_CreateTextSelect(guiTextSelect_t *select, u16 x, u16 y,
                                  enum TextSelectType type, guiTextSelectSelectCB select_cb,
                                  guiTextSelectValueCB value_cb, void *cb_data)
{
    return create_image_form(select, x, y, type, select_cb, value_cb, NULL, cb_data);
}

guiObject_t *GUI_CreateTextSource(guiTextSelect_t *select, u16 x, u16 y,
                                  enum TextSelectType type, guiTextSelectSelectCB select_cb,
                                  guiTextSelectValueCB value_cb,
                                  guiTextSelectInputCB input_value_cb, void *cb_data)
{
    return create_image_form(select, x, y, type, select_cb, value_cb, input_value_cb, cb_data);
}

void GUI_DrawTextSelect(guiObject_t *obj)
{
    guiTextSelect_t *select = (guiTextSelect_t *)obj;
    guiBox_t *b = &obj->box;
    // A step of 0 asks for the text without changing the value.
    const char *str = select->ValueCB ? select->ValueCB(obj, 0, select->cb_data) : "";
    GUI_DrawBackground(b->x, b->y, b->width, b->height);
    // A copy, so the styles chosen below last for this drawing and do not alter the selector.
    LabelDesc desc = select->desc;
    // Stepping allowed, with or without pressing, shows the arrows. Press alone (2) shows a box,
    // and neither (0) centered text.
    if (select->enable & 1) {
        u16 yc = b->y + b->height / 2;
        LCD_DrawLine(b->x, yc, b->x + 2, yc - 2, 0xFFFF);
        LCD_DrawLine(b->x, yc, b->x + 2, yc + 2, 0xFFFF);
        LCD_DrawLine(b->x + b->width - 3, yc - 2, b->x + b->width - 1, yc, 0xFFFF);
        LCD_DrawLine(b->x + b->width - 3, yc + 2, b->x + b->width - 1, yc, 0xFFFF);
    } else if (select->enable == 2) {
        desc.style = LABEL_BOX;
    } else if (select->enable == 0) {
        desc.style = LABEL_CENTER;
    }
    // Leaves 3 pixels on each side for the arrows; a box of 6 pixels or less gets a text width of
    // 0 instead of wrapping around.
    u16 w = b->width > 6 ? b->width - 6 : 0;
    GUI_DrawLabelHelper(b->x + 3, b->y, w, b->height, str, &desc, obj == GUI_GetSelected());
}

// Changes the stepping bit alone, so whether the selector can be pressed is kept.
void GUI_TextSelectEnable(guiTextSelect_t *select, u8 enable)
{
    u8 was = select->enable;
    if (enable)
        select->enable |= 1;
    else
        select->enable &= ~1;
    if (was != select->enable)
        GUI_Redraw(select);
}

u8 GUI_IsTextSelectEnabled(guiObject_t *obj) { return ((guiTextSelect_t *)obj)->enable & 1; }

void GUI_TextSelectEnablePress(guiTextSelect_t *select, u8 enable)
{
    u8 was = select->enable;
    if (enable)
        select->enable |= 2;
    else
        select->enable &= ~2;
    // A plate shows whether it can be pressed by its label style, which the drawing code reads.
    if (select->type == TEXTSELECT_DEVO10 && !select->button)
        select->desc.style = enable ? LABEL_BOX : LABEL_CENTER;
    else if (was != select->enable)
        GUI_Redraw(select);
}

// Picks a point inside the zone that the key stands for. With x 10 and width 60, Right gives 67
// (zone 66 to 69), Left gives 11 (zone 10 to 13) and Enter gives 40, in the middle. Other keys
// return 0.
u8 GUI_PressTextSelect(guiObject_t *obj, u32 button, u8 press_type)
{
    struct touch coords = {0, 0, 0, 0};
    guiBox_t *b = &obj->box;
    coords.y = b->y + 1;
    if (button & CHAN_ButtonMask(BUT_RIGHT))
        coords.x = b->x + b->width - 3;
    else if (button & CHAN_ButtonMask(BUT_LEFT))
        coords.x = b->x + 1;
    else if (button & CHAN_ButtonMask(BUT_ENTER))
        coords.x = b->x + b->width / 2;
    else
        return 0;
    // The cast turns a press_type of 255 into -1, the value for a release.
    return GUI_TouchTextSelect(obj, &coords, (s8)press_type);
}

// Press_type is 0 for a press, -1 for a release and another value while held. State is 0 when
// idle, 1 for left, 2 for right, 4 for select, with 0x80 added once a held press has stepped. The
// result is 1 when the input was used.
u8 GUI_TouchTextSelect(guiObject_t *obj, struct touch *coords, s8 press_type)
{
    guiTextSelect_t *select = (guiTextSelect_t *)obj;
    guiBox_t *b = &obj->box;
    if (press_type == -1) {
        u8 state = select->state;
        if (state == 0)
            return 0;
        // The held press has already changed the value, so the release just ends it without
        // another step.
        if (state & 0x80) {
            select->state = 0;
            GUI_Redraw(obj);
            return 1;
        }
        // Cleared before the callbacks run, so a state set by a callback is not overwritten.
        select->state = 0;
        GUI_Redraw(obj);
        switch (state) {
        case 1:
            if (select->ValueCB)
                select->ValueCB(obj, -1, select->cb_data);
            return 1;
        case 2:
            if (select->ValueCB)
                select->ValueCB(obj, 1, select->cb_data);
            return 1;
        case 4:
            if (select->SelectCB)
                select->SelectCB(obj, select->cb_data);
            return 1;
        default:
            tfp_printf("Error: Should not get here\n");
            return 0;
        }
    }
    // A release is decided by state alone and may come without coordinates; from here on they are
    // needed.
    if (!coords)
        return 0;
    int in_left = coords->x >= b->x && coords->x < b->x + ZONE;
    int in_right = coords->x + ZONE >= b->x + b->width && coords->x < b->x + b->width;
    if ((select->enable & 1) && (in_left || in_right)) {
        // If the box is so narrow that the zones overlap, left wins.
        u8 pressed = in_left ? 1 : 2;
        if (press_type == 0) {
            if (select->state == 0) {
                select->state = pressed;
                GUI_Redraw(obj);
            }
        } else if (select->ValueCB) {
            GUI_Redraw(obj);
            // Runs again on each further held event, so the value keeps moving in long steps.
            select->ValueCB(obj, in_left ? -2 : 2, select->cb_data);
            select->state |= 0x80;
        }
        return 1;
    }
    // Reached from the middle, and from the edge zones too when stepping is disabled. A held press
    // here returns 0 but leaves state at 4, so SelectCB still runs on release.
    if (press_type == 0 && select->state == 0 && select->SelectCB && (select->enable & 2)) {
        select->state = 4;
        GUI_Redraw(obj);
        return 1;
    }
    return 0;
}
