/* Page memory: the widgets and the state of the page shown, in two unions,
 * so that no page allocates. Only the pages include this. */
#pragma once
#include "config/display.h"
#include "gui/gui.h"
#include "pages/128x64x1/pages.h"

/* Rows a list page can show at once; row callbacks ignore rows beyond it. */
#define PAGE_MAX_ROWS 10

struct dialog_obj {
    guiDialog_t dialog;
};

struct about_obj {
    guiLabel_t label[3];
};

struct splash_obj {
    guiImage_t image;
    guiLabel_t version;
};

union mainpage_elem {
    guiLabel_t box;
    guiBarGraph_t bar;
    guiImage_t img;
};
struct mainpage_obj {
    guiLabel_t name;
    union mainpage_elem elem[LAYOUT_ELEM_COUNT];
};

struct menu_obj {
    guiScrollable_t scrollable;
    guiLabel_t idx[PAGE_MAX_ROWS];
    guiLabel_t name[PAGE_MAX_ROWS];
};

struct usb_obj {
    guiLabel_t label;
};

struct debuglog_obj {
    guiScrollable_t scrollable;
    guiLabel_t line[PAGE_MAX_ROWS];
};

struct unavailable_obj {
    guiLabel_t label;
};

/* Rows of the main page configuration list built at once. */
#define MAINCFG_ROWS 7
struct mainconfig_obj {
    guiScrollable_t scrollable;
    union {
        guiLabel_t label;
        guiButton_t button;
    } col1[MAINCFG_ROWS];
    guiTextSelect_t value[MAINCFG_ROWS];
};

struct mainlayout_obj {
    LabelDesc desc[5];
    guiRect_t editelem; /* the move mark */
    guiLabel_t xlbl;
    guiLabel_t ylbl;
    guiLabel_t x;
    guiLabel_t y;
    guiLabel_t elem[LAYOUT_ELEM_COUNT];
};

/* Icons of the toggle icon list built at once: eight per row, as many rows
 * as the tallest list window holds. */
#define TGLICO_LIST_ICONS 40
struct toggleselect_obj {
    guiButton_t revert;
    guiLabel_t togglelabel[3];
    guiRect_t separator;
    guiImage_t toggleicon[3];
    guiScrollable_t scrollable;
    guiImage_t symbolicon[TGLICO_LIST_ICONS];
};

struct gui_objs {
    struct dialog_obj dialog;
    union {
        struct about_obj about;
        struct splash_obj splash;
        struct mainpage_obj mainpage;
        struct menu_obj menu;
        struct usb_obj usb;
        struct debuglog_obj debuglog;
        struct unavailable_obj unavailable;
        struct mainconfig_obj mainconfig;
        struct mainlayout_obj mainlayout;
        struct toggleselect_obj toggleselect;
    } u;
};
extern struct gui_objs gui_objs;

struct main_page {
    s16 battery;                 /* last shown voltage, mV */
    s32 elem[LAYOUT_ELEM_COUNT]; /* last shown value of each element */
};
struct usb_page {
    buttonAction_t action;
};
struct menu_page {
    u8 menu_id;
};
/* Shared by the main page configuration list and its layout editor. */
struct layout_page {
    u8 newelem;    /* type chosen for "Add" */
    u8 long_press; /* a long ENTER on an element label: ignored until released */
    u16 selected_x;
    u16 selected_y;
    u16 selected_w;
    u16 selected_h;
    int selected_for_move; /* element being moved, -1 none */
};
struct toggle_select_page {
    u8 tglicons[3]; /* the element's icons when the page was opened */
    u8 tglidx;      /* the element */
};
struct pagemem {
    union {
        struct main_page main_page;
        struct usb_page usb_page;
        struct menu_page menu_page;
        struct layout_page layout_page;
        struct toggle_select_page toggle_select_page;
    } u;
    u8 modal_page;
};
extern struct pagemem pagemem;

/* The header label and the shared left-aligned descriptor pages adjust. */
extern guiLabel_t headerLabel;
extern LabelDesc labelDesc;

/* The display metrics the page layouts follow; a theme without them (a
 * missing media/config.ini) gets those of the bundled theme. */
#define METRIC(m, def) (Display.metrics.m ? Display.metrics.m : (def))
#define HEADER_HEIGHT METRIC(header_height, 11)
#define HEADER_WIDGET_HEIGHT METRIC(header_widget_height, 10)
#define LINE_HEIGHT METRIC(line_height, 9)
#define LINE_SPACE METRIC(line_space, 10)

/* The style descriptors of the display settings, by name. */
#define DEFAULT_DESC (&Display.font[DEFAULT_FONT])

void PAGE_ShowHeader(const char *title);
void PAGE_ShowHeaderWithHeight(const char *title, u8 font, u8 width, u8 height);
void PAGE_ShowHeader_SetLabel(const char *(*label_cb)(guiObject_t *obj, const void *data), void *data);
void PAGE_RemoveHeader(void);
void PAGE_RemoveAllObjects(void);
void PAGE_SetScrollable(guiScrollable_t *scroll, u16 *selected);
void PAGE_SaveCurrentPos(void);
/* Start-up: every menu opens on its first entry. */
void PAGE_MenuResetPositions(void);
/* Start-up: the main page configuration list opens at its top. */
void PAGE_MainLayoutResetPosition(void);
