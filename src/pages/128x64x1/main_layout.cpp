/* The layout editor: every main-page element as a numbered box at its place.
 * UP/DOWN choose an element, ENTER picks it up, the four arrows then move it
 * (one pixel a press, ten a repeat of a held button) and EXIT puts it down;
 * EXIT again leaves. Every move goes into the model at once. */
#include "config/layout.h"
#include "config/modelfile.h"
#include "pages/128x64x1/pagemem.h"
#include "screen/128x64x1/lcd.h"

#define gui (&gui_objs.u.mainlayout)
#define lp (pagemem.u.layout_page)

#define HEADER_Y 1 /* y = 0 would turn an element at x = 0 into the end of the list */
#define SHORT_STEP 1
#define LONG_STEP 10

/* The move mark: a four-way arrow, one byte per column, bit 0 the top row. */
#define MARK_X 41
#define MARK_Y 1
static const u8 move_mark[9] = {4, 14, 0, 10, 27, 10, 0, 14, 4};

static struct elem *elem_at(int idx) { return &Model.pagecfg2.elem[idx]; }

static int elem_index(guiObject_t *obj)
{
    guiLabel_t *l = (guiLabel_t *)obj;
    if (!obj || l < gui->elem || l >= gui->elem + LAYOUT_ELEM_COUNT)
        return -1;
    return (int)(l - gui->elem);
}

static void draw_move_mark(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    for (int col = 0; col < (int)sizeof(move_mark); col++)
        for (int row = 0; row < 5; row++)
            if (move_mark[col] & (1 << row))
                LCD_DrawFastHLine(MARK_X + col, MARK_Y + row, 1, 0xffff);
}

/* Place and full size of element idx (a model icon as large as its file). */
static void load_selected(int idx)
{
    struct elem *e = elem_at(idx);
    unsigned type = ELEM_TYPE(e);
    lp.selected_x = (u16)ELEM_X(e);
    lp.selected_y = (u16)ELEM_Y(e);
    GetElementSize(type, &lp.selected_w, &lp.selected_h);
    u16 w, h;
    if (type == ELEM_MODELICO && Model.icon[0] && LCD_ImageDimensions(CONFIG_GetCurrentIcon(), &w, &h)) {
        lp.selected_w = w;
        lp.selected_h = h;
    }
    GUI_Redraw(&gui->x);
    GUI_Redraw(&gui->y);
}

static void notify_cb(guiObject_t *obj)
{
    int idx = elem_index(obj);
    if (idx >= 0)
        load_selected(idx);
}

static void select_for_move(guiLabel_t *label)
{
    int idx = elem_index(&label->header);
    if (idx < 0)
        return;
    GUI_SetSelected(&label->header);
    load_selected(idx);
    if (lp.selected_for_move >= 0 && lp.selected_for_move != idx)
        GUI_Redraw(&gui->elem[lp.selected_for_move]);
    lp.selected_for_move = idx;
    GUI_SetHidden(&gui->editelem.header, 0);
}

static void stop_moving(void)
{
    lp.selected_for_move = -1;
    GUI_SetHidden(&gui->editelem.header, 1);
}

static const char *elem_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    static char str[20];
    int idx = (int)(uintptr_t)data;
    int n = elem_abs_to_rel(idx) + 1;
    switch (ELEM_TYPE(elem_at(idx))) {
    case ELEM_MODELICO: return _tr("Model");
    case ELEM_BATTERY: tfp_snprintf(str, sizeof(str), "B: %d", n); break;
    case ELEM_TXPOWER: tfp_snprintf(str, sizeof(str), "P: %d", n); break;
    default: tfp_snprintf(str, sizeof(str), "%d", n); break;
    }
    return str;
}

static void elem_press_cb(guiObject_t *obj, s8 press_type, const void *data)
{
    (void)data;
    if (press_type == 1) {
        /* the first repeat of a held ENTER: ignore the rest of the press */
        lp.long_press = 1;
    } else if (press_type == -1) {
        lp.long_press = 0;
    } else if (!lp.long_press) {
        select_for_move((guiLabel_t *)obj);
    }
}

static const LabelDesc *elem_desc(unsigned type)
{
    switch (type) {
    case ELEM_TOGGLE: return &gui->desc[4];
    case ELEM_BAR: return &gui->desc[3];
    case ELEM_VTRIM:
    case ELEM_HTRIM: return &gui->desc[1];
    case ELEM_MODELICO: return &gui->desc[0];
    default: return &gui->desc[2]; /* boxes, battery, radio power */
    }
}

static void draw_elements(void)
{
    stop_moving();
    if (gui->elem[0].header.flags & OBJ_USED)
        GUI_RemoveHierObjects(&gui->elem[0].header);
    for (int i = 0; i < LAYOUT_ELEM_COUNT; i++) {
        u16 x, y, w, h;
        if (!GetWidgetLoc(elem_at(i), &x, &y, &w, &h))
            break;
        GUI_CreateLabelBox(&gui->elem[i], x, y, w, h, elem_desc(ELEM_TYPE(elem_at(i))), elem_text_cb, elem_press_cb,
                           (void *)(uintptr_t)i);
    }
    if (gui->elem[0].header.flags & OBJ_USED)
        GUI_SetSelected(&gui->elem[0].header);
}

/* Moves the element by one button event; 1 when it moved. An element
 * that lay partly off the screen (from a file) comes wholly onto it. */
static int move_selected(u32 button, unsigned flags)
{
    s8 step = (flags & BUTTON_LONGPRESS) ? 2 : 1;
    int max_x = 128 - lp.selected_w, max_y = 64 - lp.selected_h;
    if (max_x < 0)
        max_x = 0;
    if (max_y < HEADER_Y)
        max_y = HEADER_Y;
    int x = lp.selected_x, y = lp.selected_y;
    if (button & CHAN_ButtonMask(BUT_LEFT))
        x = GUI_TextSelectHelper(x, 0, max_x, -step, SHORT_STEP, LONG_STEP, NULL);
    else if (button & CHAN_ButtonMask(BUT_RIGHT))
        x = GUI_TextSelectHelper(x, 0, max_x, step, SHORT_STEP, LONG_STEP, NULL);
    else if (button & CHAN_ButtonMask(BUT_UP))
        y = GUI_TextSelectHelper(y, HEADER_Y, max_y, -step, SHORT_STEP, LONG_STEP, NULL);
    else if (button & CHAN_ButtonMask(BUT_DOWN))
        y = GUI_TextSelectHelper(y, HEADER_Y, max_y, step, SHORT_STEP, LONG_STEP, NULL);
    x = x > max_x ? max_x : x;
    y = y > max_y ? max_y : y < HEADER_Y ? HEADER_Y : y;
    if (x == lp.selected_x && y == lp.selected_y)
        return 0;
    lp.selected_x = (u16)x;
    lp.selected_y = (u16)y;
    return 1;
}

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    (void)data;
    if (button & CHAN_ButtonMask(BUT_EXIT)) {
        if (flags & BUTTON_RELEASE) {
            if (lp.selected_for_move >= 0)
                stop_moving();
            else
                PAGE_Pop();
        }
        return 1;
    }
    if ((flags & BUTTON_RELEASE) || !GUI_GetSelected())
        return 0;
    if (lp.selected_for_move < 0) {
        if (button & CHAN_ButtonMask(BUT_ENTER)) {
            select_for_move((guiLabel_t *)GUI_GetSelected());
            return 1;
        }
        return 0; /* UP and DOWN choose another element */
    }
    if (button & CHAN_ButtonMask(BUT_ENTER))
        return 0;
    int idx = lp.selected_for_move;
    if (move_selected(button, flags)) {
        ELEM_SET_XY(elem_at(idx), lp.selected_x, lp.selected_y);
        draw_elements();
        select_for_move(&gui->elem[idx]);
    }
    return 1;
}

/* data: the coordinate shown (selected_x or selected_y) */
static const char *pos_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    static char str[2][8];
    int which = data == &lp.selected_y;
    tfp_snprintf(str[which], sizeof(str[which]), "%d", *(const u16 *)data);
    return str[which];
}

void PAGE_LayoutEditInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(action_cb);
    lp.selected_x = lp.selected_y = 0;
    lp.long_press = 0;
    lp.selected_for_move = -1;

    for (int i = 0; i < 5; i++) {
        gui->desc[i].font = Display.font[MICRO_FONT].font;
        gui->desc[i].style = LABEL_SQUAREBOX;
        gui->desc[i].font_color = 0xffff;
        gui->desc[i].fill_color = 0;
        gui->desc[i].outline_color = 0xffff;
    }
    gui->desc[1].style = LABEL_BRACKET;
    LabelDesc clear = {0, LABEL_FILL, 0, 0, 0};
    LabelDesc micro = Display.font[MICRO_FONT];
    micro.style = LABEL_LEFT;

    GUI_CreateRectCB(&gui->editelem, MARK_X, MARK_Y, 9, 5, &clear, draw_move_mark, NULL);
    GUI_CreateLabelBox(&gui->xlbl, 0, 1, 0, 0, &micro, NULL, NULL, _tr("X:"));
    GUI_CreateLabelBox(&gui->ylbl, 22, 1, 0, 0, &micro, NULL, NULL, _tr("Y:"));
    GUI_CreateLabelBox(&gui->x, 8, 1, 13, 6, &micro, pos_cb, NULL, &lp.selected_x);
    GUI_CreateLabelBox(&gui->y, 30, 1, 9, 6, &micro, pos_cb, NULL, &lp.selected_y);
    GUI_SelectionNotify(notify_cb);
    draw_elements();
}
