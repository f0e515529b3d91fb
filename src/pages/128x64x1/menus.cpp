/* The main, model and transmitter menus: lists of the pages whose menu code
 * names the menu and the model's mixer mode. */
#include "pages/128x64x1/pagemem.h"

#define mp (pagemem.u.menu_page)
#define gui (&gui_objs.u.menu)

/* One saved position per menu; outlives page changes. */
static u16 current_selected[3];

void PAGE_MenuResetPositions(void) { memset(current_selected, 0, sizeof(current_selected)); }

static u8 menu_lists(int page)
{
    return (pages[page].menu & MENU_MASK) == mp.menu_id &&
           (pages[page].menu & Model.mixer_mode & MENU_MODE_MASK) == Model.mixer_mode;
}

/* The page id of entry `entry` of the current menu, or -1. */
static int entry_page(int entry)
{
    for (int i = 0; i < PAGEID_LAST; i++)
        if (menu_lists(i) && entry-- == 0)
            return i;
    return -1;
}

static int entry_count(void)
{
    int n = 0;
    for (int i = 0; i < PAGEID_LAST; i++)
        n += menu_lists(i);
    return n;
}

static void menu_press_cb(guiObject_t *obj, s8 press_type, const void *data)
{
    (void)obj;
    if (press_type == -1)
        PAGE_PushByID((enum PageID)(uintptr_t)data, 0);
}

static const char *idx_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    /* not tempstring: a dialog over the menu keeps its text there */
    static char num[8];
    tfp_snprintf(num, sizeof(num), "%d.", (int)(uintptr_t)data + 1);
    return num;
}

static const char *title_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return PAGE_GetName((int)(uintptr_t)data);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    int id = entry_page(absrow);
    if (relrow >= PAGE_MAX_ROWS || id < 0)
        return 0;
    GUI_CreateLabelBox(&gui->idx[relrow], 0, y, 16, LINE_HEIGHT, DEFAULT_DESC, idx_cb, NULL,
                       (const void *)(uintptr_t)absrow);
    GUI_CreateLabelBox(&gui->name[relrow], 17, y, 0, LINE_HEIGHT, &labelDesc, title_cb, menu_press_cb,
                       (const void *)(uintptr_t)id);
    return 1;
}

static void menu_init(u8 menu_id, enum PageID title, int slot)
{
    mp.menu_id = menu_id;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(title));
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, LINE_SPACE, entry_count(),
                         row_cb, NULL, NULL, NULL);
    PAGE_SetScrollable(&gui->scrollable, &current_selected[slot]);
}

void PAGE_MenuInit(int page)
{
    (void)page;
    menu_init(MENU_MAIN, PAGEID_MENU, 0);
}

void PAGE_ModelMenuInit(int page)
{
    (void)page;
    menu_init(MENU_MODEL, PAGEID_MODELMNU, 1);
}

void PAGE_TxMenuInit(int page)
{
    (void)page;
    menu_init(MENU_TX, PAGEID_TXMENU, 2);
}
