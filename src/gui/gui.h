/* The widget toolkit: a retained list of widgets in caller-owned memory,
 * redrawn by dirty flags and driven by the six navigation buttons.
 * Nothing here allocates: a creation call zeroes the caller's record, fills
 * it and links it into the current list; removal only unlinks it. */
#pragma once
#include "common.h"
#include "buttons.h"
#include "config/display.h"

/* ---- common header ---- */
struct guiBox {
    u16 x;
    u16 y;
    u16 width;
    u16 height;
};
typedef struct guiBox guiBox_t;

enum GUIType {
    UnknownGUI = 0,
    Button = 1,
    Label = 2,
    Image = 3,
    CheckBox = 4,
    Dropdown = 5,
    Dialog = 6,
    XYGraph = 7,
    BarGraph = 8,
    TextSelect = 9,
    Keyboard = 10,
    Scrollbar = 11,
    Scrollable = 12,
    Rect = 13,
};

/* Bits of guiHeader.flags. */
enum {
    OBJ_USED = 0x01,        /* linked into a list */
    OBJ_HIDDEN = 0x02,      /* not drawn, not selectable, no input */
    OBJ_MODAL = 0x04,       /* this object and all after it form the modal layer */
    OBJ_DIRTY = 0x08,       /* draw at the next refresh */
    OBJ_TRANSPARENT = 0x10, /* does not paint its whole box: clear it first */
    OBJ_SELECTABLE = 0x20,  /* can take the selection */
    OBJ_SCROLLABLE = 0x40,  /* belongs to the row list of a scrollable */
    OBJ_SCROLLROW = 0x80,   /* first object of a row of a scrollable */
};

struct guiHeader {
    guiBox_t box;
    struct guiHeader *next;
    enum GUIType Type;
    u8 flags;
};
typedef struct guiHeader guiObject_t;

enum FULL_REDRAW {
    REDRAW_ONLY_DIRTY = 0,
    REDRAW_IF_NOT_MODAL = 1,
    REDRAW_EVERYTHING = 2,
};

/* struct touch (a touch point) is a board type, in target.h; this display
 * has no touch panel, but the widgets' touch entry points take one so that
 * button presses can name a spot. */

/* ---- picture strips ---- */
struct ImageMap {
    const char *file;
    u16 width;
    u16 height;
    u16 x_off;
    u16 y_off;
};
enum ImageNames {
    DRAW_BTN32_15 = 0,
    FILE_BTN96_24,
    FILE_BTN48_24,
    FILE_BTN96_16,
    FILE_BTN64_16,
    FILE_BTN48_16,
    FILE_BTN32_16,
    FILE_SPIN192,
    FILE_SPIN96,
    FILE_SPIN64,
    FILE_SPIN32,
    FILE_SPINPRESS96,
    FILE_SPINPRESS64,
    FILE_SPINPRESS32,
    FILE_ARROW_16_UP,
    FILE_ARROW_16_DOWN,
    FILE_ARROW_16_RIGHT,
    FILE_ARROW_16_LEFT,
    IMAGE_MAP_END,
};
extern const struct ImageMap image_map[IMAGE_MAP_END];

/* ---- labels ---- */
typedef const char *(*guiStrCallback)(guiObject_t *obj, const void *data);
typedef void (*guiPressCallback)(guiObject_t *obj, s8 press_type, const void *data);

typedef struct guiLabel {
    struct guiHeader header;
    LabelDesc desc;
    guiStrCallback strCallback;
    guiPressCallback pressCallback;
    const void *cb_data;
} guiLabel_t;

/* ---- buttons ---- */
enum ButtonType {
    BUTTON_DEVO10 = 0,
    BUTTON_96,
    BUTTON_48,
    BUTTON_96x16,
    BUTTON_64x16,
    BUTTON_48x16,
    BUTTON_32x16,
    BUTTON_LAST,
};
enum {
    FLAG_ENABLE = 1,    /* draw the outline */
    FLAG_LONGPRESS = 2, /* a long press happened during the current press */
};
typedef void (*guiButtonCallback)(guiObject_t *obj, const void *data);

typedef struct guiButton {
    struct guiHeader header;
    LabelDesc desc;
    const struct ImageMap *image;
    guiStrCallback strCallback;
    guiButtonCallback CallBack;
    const void *cb_data;
    u16 fontColor;
    u8 flags;
} guiButton_t;

/* ---- images ---- */
typedef struct guiImage {
    struct guiHeader header;
    const char *file;
    u16 x_off;
    u16 y_off;
    u32 crc;
    guiPressCallback callback;
    const void *cb_data;
} guiImage_t;

/* ---- rectangles ---- */
typedef struct guiRect {
    struct guiHeader header;
    LabelDesc desc;
    guiButtonCallback CallBack;
    const void *cbData;
} guiRect_t;

/* ---- text selectors ---- */
enum TextSelectType {
    TEXTSELECT_224 = 0,
    TEXTSELECT_128,
    TEXTSELECT_64,
    TEXTSELECT_96,
    TEXTSELECT_DEVO10,
};
typedef const char *(*guiTextSelectValueCB)(guiObject_t *obj, int dir, void *data);
typedef void (*guiTextSelectSelectCB)(guiObject_t *obj, void *data);
typedef const char *(*guiTextSelectInputCB)(guiObject_t *obj, int src, int value, void *data);

typedef struct guiTextSelect {
    struct guiHeader header;
    const struct ImageMap *button;
    u8 state; /* 0 idle, 1 LEFT, 2 RIGHT, 4 ENTER pressed; 0x80 once a long press stepped */
    enum TextSelectType type;
    u16 fontColor;
    guiTextSelectValueCB ValueCB;
    guiTextSelectSelectCB SelectCB;
    guiTextSelectInputCB InputValueCB;
    void *cb_data;
    LabelDesc desc;
    u8 enable; /* bit 0: value can change; bit 1: ENTER acts */
} guiTextSelect_t;

/* ---- scroll bars and scrollables ---- */
typedef int (*guiScrollbarCallback)(guiObject_t *parent, u8 pos, s8 dir, void *data);

typedef struct guiScrollbar {
    struct guiHeader header;
    u8 state;
    u8 num_items;
    u8 cur_pos;
    buttonAction_t action;
    guiObject_t *parent;
    guiScrollbarCallback callback;
    void *cb_data;
} guiScrollbar_t;

typedef int (*guiRowCallback)(int absrow, int relrow, int y, void *data);
typedef guiObject_t *(*guiGetObjCallback)(int relrow, int col, void *data);
typedef int (*guiRowSizeCallback)(int absrow, void *data);

typedef struct guiScrollable {
    struct guiHeader header;
    u8 item_count;
    u8 row_height;
    u8 selectable_rows;
    u8 cur_row;
    u8 visible_rows;
    u8 max_visible_rows;
    guiObject_t *head;
    guiScrollbar_t scrollbar;
    guiRowCallback row_cb;
    guiGetObjCallback getobj_cb;
    guiRowSizeCallback size_cb;
    void *cb_data;
} guiScrollable_t;

/* ---- graphs ---- */
enum BarGraphDirection {
    BAR_HORIZONTAL = 0,
    BAR_VERTICAL = 1,
    TRIM_HORIZONTAL = 2,
    TRIM_INVHORIZONTAL = 3,
    TRIM_VERTICAL = 4,
};
typedef s32 (*guiBarGraphCallback)(void *data);

typedef struct guiBarGraph {
    struct guiHeader header;
    s16 min;
    s16 max;
    u8 direction;
    guiBarGraphCallback CallBack;
    void *cb_data;
} guiBarGraph_t;

typedef s32 (*guiXYGraphCallback)(s32 xval, void *data);
typedef u8 (*guiXYGraphPointCallback)(s16 *x, s16 *y, u8 pos, void *data);
typedef u8 (*guiXYGraphTouchCallback)(s16 x, s16 y, void *data);

typedef struct guiXYGraph {
    struct guiHeader header;
    s16 min_x;
    s16 min_y;
    s16 max_x;
    s16 max_y;
    u16 grid_x;
    u16 grid_y;
    guiXYGraphCallback CallBack;
    guiXYGraphPointCallback point_cb;
    guiXYGraphTouchCallback touch_cb;
    void *cb_data;
} guiXYGraph_t;

/* ---- dialogs ---- */
enum DialogType {
    dtOk = 0,
    dtCancel = 1,
    dtOkCancel = 2,
    dtNone = 3,
};
typedef const char *(*guiDialogStrCallback)(guiObject_t *obj, void *data);
typedef void (*guiDialogCallback)(u8 state, void *data);

typedef struct guiDialog {
    struct guiHeader header;
    guiBox_t txtbox;
    guiButton_t but1;
    guiButton_t but2;
    const char *title;
    guiDialogStrCallback string_cb;
    guiDialogCallback CallBack;
    void *cbData;
} guiDialog_t;

/* ---- on-screen keyboard ---- */
enum KeyboardType {
    KEYBOARD_ALPHA = 0,
    KEYBOARD_NUM = 1,
    KEYBOARD_SPECIAL = 2,
};
typedef void (*guiKeyboardCallback)(guiObject_t *obj, void *data);

typedef struct guiKeyboard {
    struct guiHeader header;
    u8 last_row;
    u8 last_col;
    u8 lastchar;
    char *text;
    s32 max_size;
    u8 flags; /* bit 0 capitals on, bit 1 button navigation active */
    enum KeyboardType type;
    buttonAction_t action;
    guiKeyboardCallback CallBack;
    int *cb_data;
} guiKeyboard_t;

/* ================= the object list, redraw, selection, input ================= */
void GUI_RemoveObj(guiObject_t *obj);
void GUI_RemoveAllObjects(void);
void GUI_RemoveHierObjects(guiObject_t *obj);
int GUI_IsEmpty(void);

void GUI_DrawObject(guiObject_t *obj);
void GUI_DrawObjects(void);
void GUI_DrawScreen(void);
void GUI_RefreshScreen(void);
void _GUI_Redraw(guiObject_t *obj);
#define GUI_Redraw(obj) _GUI_Redraw((guiObject_t *)(obj))
void GUI_RedrawAllObjects(void);
int GUI_ObjectNeedsRedraw(guiObject_t *obj);
void GUI_SetHidden(guiObject_t *obj, u8 state);
int GUI_IsHidden(guiObject_t *obj);
void GUI_DrawBackground(u16 x, u16 y, u16 w, u16 h);
guiObject_t *GUI_IsModal(void);
void GUI_GetSize(guiObject_t *obj, int *width, int *height);
void GUI_DrawImageHelper(u16 x, u16 y, const struct ImageMap *map, u8 idx);
/* The current FULL_REDRAW level (for widgets that draw more on a full redraw). */
enum FULL_REDRAW GUI_GetFullRedraw(void);

guiObject_t *GUI_GetSelected(void);
void GUI_SetSelected(guiObject_t *obj);
void GUI_SetSelectable(guiObject_t *obj, u8 selectable);
int GUI_IsSelectable(guiObject_t *obj);
void GUI_Select1stSelectableObj(void);
void GUI_SelectionNotify(void (*notify_cb)(guiObject_t *obj));
guiObject_t *GUI_GetNextSelectable(guiObject_t *obj);
guiObject_t *GUI_GetPrevSelectable(guiObject_t *obj);

void GUI_HandleButtons(u8 enable);
void GUI_HandleModalButtons(u8 enable);
void GUI_TouchRelease(void);
void GUI_HandleInput(int source, int value);
int GUI_ObjButton(guiObject_t *obj, u32 button, unsigned flags);
/* No touch panel on this transmitter: always 0 (nothing touched). */
u8 GUI_CheckTouch(struct touch *coords, u8 long_press);

/* Used by the widget sources: link a freshly filled object into the current list. */
void GUI_AppendObject(guiObject_t *obj);
/* Swap the current list (a scrollable works on its own row list); returns the old head. */
guiObject_t *GUI_SwapList(guiObject_t *head);
/* The open dialog, or none; the button EXIT fires while it is open. */
guiObject_t *GUI_GetDialog(void);
void GUI_SetDialog(guiObject_t *dialog, guiObject_t *modal_button);
/* Set the selection without notification or redraw of the old one. */
void GUI_SetSelectedRaw(guiObject_t *obj);
/* 1 when obj is linked into the page's list (not a row list). */
int GUI_InList(guiObject_t *obj);

/* ================= labels ================= */
guiObject_t *GUI_CreateLabelBox(guiLabel_t *label, u16 x, u16 y, u16 width, u16 height,
                                const LabelDesc *desc, guiStrCallback strCallback,
                                guiPressCallback pressCallback, const void *data);
void GUI_DrawLabel(guiObject_t *obj);
void GUI_DrawLabelHelper(u16 obj_x, u16 obj_y, u16 obj_w, u16 obj_h, const char *str,
                         const LabelDesc *desc, u8 is_selected);
u8 GUI_TouchLabel(guiObject_t *obj, struct touch *coords, s8 press_type);
void GUI_SetLabelDesc(guiLabel_t *label, const LabelDesc *desc);

/* ================= buttons ================= */
guiObject_t *GUI_CreateButton(guiButton_t *button, u16 x, u16 y, enum ButtonType type,
                              guiStrCallback strCallback, u16 fontColor,
                              guiButtonCallback CallBack, const void *cb_data);
guiObject_t *GUI_CreateButtonPlateText(guiButton_t *button, u16 x, u16 y, u16 width, u16 height,
                                       const LabelDesc *desc, guiStrCallback strCallback,
                                       u16 fontColor, guiButtonCallback CallBack,
                                       const void *cb_data);
guiObject_t *GUI_CreateIcon(guiButton_t *button, u16 x, u16 y, const struct ImageMap *image,
                            guiButtonCallback CallBack, const void *cb_data);
u16 GUI_ButtonWidth(enum ButtonType type);
u16 GUI_ButtonHeight(enum ButtonType type);
void GUI_ButtonEnable(guiObject_t *obj, u8 enable);
u8 GUI_IsButtonEnabled(guiObject_t *obj);
u8 GUI_IsButtonLongPress(guiObject_t *obj);
u8 GUI_TouchButton(guiObject_t *obj, int press_type);
void GUI_DrawButton(guiObject_t *obj);

/* ================= images ================= */
guiObject_t *GUI_CreateImageOffset(guiImage_t *image, u16 x, u16 y, u16 width, u16 height,
                                   u16 x_off, u16 y_off, const char *file,
                                   guiPressCallback CallBack, const void *cb_data);
#define GUI_CreateImage(image, x, y, w, h, file) \
    GUI_CreateImageOffset(image, x, y, w, h, 0, 0, file, NULL, NULL)
void GUI_DrawImage(guiObject_t *obj);
u8 GUI_TouchImage(guiObject_t *obj, struct touch *coords, s8 press_type);
void GUI_ChangeImage(guiImage_t *image, const char *file, u16 x_off, u16 y_off);
void GUI_ReplaceImage(guiImage_t *image, const char *file, u16 x_off, u16 y_off);

/* ================= rectangles ================= */
guiObject_t *GUI_CreateRect(guiRect_t *rect, u16 x, u16 y, u16 width, u16 height,
                            const LabelDesc *desc);
guiObject_t *GUI_CreateRectCB(guiRect_t *rect, u16 x, u16 y, u16 width, u16 height,
                              const LabelDesc *desc, guiButtonCallback CallBack,
                              const void *cbData);
void GUI_DrawRect(guiObject_t *obj);

/* ================= text selectors ================= */
guiObject_t *GUI_CreateTextSelectPlate(guiTextSelect_t *select, u16 x, u16 y, u16 width,
                                       u16 height, const LabelDesc *desc,
                                       guiTextSelectSelectCB select_cb,
                                       guiTextSelectValueCB value_cb, void *cb_data);
guiObject_t *GUI_CreateTextSourcePlate(guiTextSelect_t *select, u16 x, u16 y, u16 width,
                                       u16 height, const LabelDesc *desc,
                                       guiTextSelectSelectCB select_cb,
                                       guiTextSelectValueCB value_cb,
                                       guiTextSelectInputCB input_value_cb, void *cb_data);
guiObject_t *GUI_CreateTextSelect(guiTextSelect_t *select, u16 x, u16 y,
                                  enum TextSelectType type, guiTextSelectSelectCB select_cb,
                                  guiTextSelectValueCB value_cb, void *cb_data);
guiObject_t *GUI_CreateTextSource(guiTextSelect_t *select, u16 x, u16 y,
                                  enum TextSelectType type, guiTextSelectSelectCB select_cb,
                                  guiTextSelectValueCB value_cb,
                                  guiTextSelectInputCB input_value_cb, void *cb_data);
void GUI_DrawTextSelect(guiObject_t *obj);
void GUI_TextSelectEnable(guiTextSelect_t *select, u8 enable);
u8 GUI_IsTextSelectEnabled(guiObject_t *obj);
void GUI_TextSelectEnablePress(guiTextSelect_t *select, u8 enable);
u8 GUI_PressTextSelect(guiObject_t *obj, u32 button, u8 press_type);
u8 GUI_TouchTextSelect(guiObject_t *obj, struct touch *coords, s8 press_type);
/* The stepping rule of every value callback: dir -2..2 (0 asks only), a short
 * and a long step, the result limited to min..max; *changed (if given) says
 * whether the value moved. */
s32 GUI_TextSelectHelper(s32 value, s32 min, s32 max, s8 dir, u32 shortstep, u32 longstep,
                         u8 *changed);

/* ================= scrollables and scroll bars ================= */
guiObject_t *GUI_CreateScrollable(guiScrollable_t *scrollable, u16 x, u16 y, u16 width,
                                  u16 height, u8 row_height, u8 item_count, guiRowCallback row_cb,
                                  guiGetObjCallback getobj_cb, guiRowSizeCallback size_cb,
                                  void *data);
void GUI_DrawScrollable(guiObject_t *obj);
void GUI_RemoveScrollableObjs(guiObject_t *obj);
guiObject_t *GUI_ScrollableGetNextSelectable(guiScrollable_t *scrollable, guiObject_t *obj);
guiObject_t *GUI_ScrollableGetPrevSelectable(guiScrollable_t *scrollable, guiObject_t *obj);
guiObject_t *GUI_GetScrollableObj(guiScrollable_t *scrollable, int row, int col);
guiObject_t *GUI_ShowScrollableRowCol(guiScrollable_t *scrollable, int absrow, int col);
guiObject_t *GUI_ShowScrollableRowOffset(guiScrollable_t *scrollable, u16 position);
int GUI_ScrollableGetObjRowOffset(guiScrollable_t *scrollable, guiObject_t *obj);
int GUI_ScrollableCurrentRow(guiScrollable_t *scrollable);
int GUI_ScrollableVisibleRows(guiScrollable_t *scrollable);
guiScrollable_t *GUI_FindScrollableParent(guiObject_t *obj);
/* The row list of a scrollable holds obj. */
int GUI_ScrollableHolds(guiScrollable_t *scrollable, guiObject_t *obj);

guiObject_t *GUI_CreateScrollbar(guiScrollbar_t *scrollbar, u16 x, u16 y, u16 height,
                                 u8 num_items, guiObject_t *parent,
                                 guiScrollbarCallback press_cb, void *data);
void GUI_SetScrollbar(guiScrollbar_t *scrollbar, u8 pos);
u8 GUI_GetScrollbarNumItems(guiScrollbar_t *scrollbar);
void GUI_DrawScrollbar(guiObject_t *obj);

/* ================= graphs ================= */
guiObject_t *GUI_CreateBarGraph(guiBarGraph_t *graph, u16 x, u16 y, u16 width, u16 height,
                                s16 min, s16 max, u8 direction, guiBarGraphCallback CallBack,
                                void *cb_data);
void GUI_DrawBarGraph(guiObject_t *obj);
guiObject_t *GUI_CreateXYGraph(guiXYGraph_t *graph, u16 x, u16 y, u16 width, u16 height,
                               s16 min_x, s16 min_y, s16 max_x, s16 max_y, u16 gridx, u16 gridy,
                               guiXYGraphCallback CallBack, guiXYGraphPointCallback point_cb,
                               guiXYGraphTouchCallback touch_cb, void *cb_data);
void GUI_DrawXYGraph(guiObject_t *obj);

/* ================= dialogs and keyboard ================= */
guiObject_t *GUI_CreateDialog(guiDialog_t *dialog, u16 x, u16 y, u16 width, u16 height,
                              const char *title, guiDialogStrCallback string_cb,
                              guiDialogCallback CallBack, enum DialogType dgType, void *data);
void GUI_DrawDialog(guiObject_t *obj);
void GUI_DialogDrawBackground(u16 x, u16 y, u16 w, u16 h);
void DialogClose(guiObject_t *obj, u8 state);

guiObject_t *GUI_CreateKeyboard(guiKeyboard_t *keyboard, enum KeyboardType type, char *text,
                                s32 max_size, guiKeyboardCallback CallBack, void *cb_data);
void GUI_DrawKeyboard(guiObject_t *obj);
