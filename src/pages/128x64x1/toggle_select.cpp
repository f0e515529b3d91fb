/* The toggle icon page: the picture a toggle element of the main page shows
 * in each position of its switch, picked from the icons of the strip files.
 * UP/DOWN choose the position, LEFT/RIGHT walk Revert and the icons, ENTER
 * assigns (into the model at once) or reverts to the icons the page opened with. */
#include "inputs.h"
#include "pages/128x64x1/pagemem.h"
#include "pages/128x64x1/toggle_icons.h"

#define gui (&gui_objs.u.toggleselect)
#define tp (pagemem.u.toggle_select_page)

#define ICONS_PER_ROW 8
#define ICON_W 8
#define ICON_H 11
#define ICON_PITCH 12
#define LIST_X 22

static const char *const position_captions[3] = {"0:", "1:", "2:"};

/* The position being edited. */
static s8 current_toggleicon;
/* What was selected before the page was built again: Revert, an icon or nothing. */
static enum { KEEP_NONE, KEEP_REVERT, KEEP_ICON } keep;
static int keep_icon;

static struct elem *toggle_elem(void) { return &Model.pagecfg2.elem[tp.tglidx]; }

static int num_positions(void)
{
    int n = INPUT_NumSwitchPos(toggle_elem()->src & SOURCE_MASK);
    return n < 2 ? 2 : n;
}

static int has_source(const struct elem *e)
{
    unsigned src = e->src & SOURCE_MASK;
    return src >= 1 && src <= NUM_SOURCES;
}

/* The icon at place k of the strip order, -1 past the last. */
static int icon_at(int k)
{
    int icon = get_next_icon(-1);
    while (icon >= 0 && k-- > 0)
        icon = get_next_icon(icon);
    return icon;
}

static int place_of(int icon)
{
    int k = 0;
    for (int i = get_next_icon(-1); i >= 0; i = get_next_icon(i), k++)
        if (i == icon)
            return k;
    return -1;
}

static void show_iconsel_page(int pos);
static void save_selection(void);

static void icon_press_cb(guiObject_t *obj, s8 press_type, const void *data)
{
    (void)obj;
    if (press_type != -1)
        return;
    toggle_elem()->extra[current_toggleicon] = (u8)(uintptr_t)data;
    save_selection();
    show_iconsel_page(current_toggleicon);
}

static void revert_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    memcpy(toggle_elem()->extra, tp.tglicons, sizeof(tp.tglicons));
    PAGE_ChangeByID(PAGEID_TGLEDIT, tp.tglidx);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    int icon = icon_at(absrow * ICONS_PER_ROW);
    for (int j = 0; j < ICONS_PER_ROW && icon >= 0; j++, icon = get_next_icon(icon)) {
        int slot = relrow * ICONS_PER_ROW + j;
        if (slot >= TGLICO_LIST_ICONS)
            break;
        struct ImageMap map = TGLICO_GetImage(icon);
        GUI_CreateImageOffset(&gui->symbolicon[slot], LIST_X + ICON_PITCH * j, y, ICON_W, ICON_H, map.x_off, map.y_off,
                              map.file, icon_press_cb, (void *)(uintptr_t)icon);
    }
    return 1;
}

/* Remembers the selection, so that a rebuilt page keeps it. */
static void save_selection(void)
{
    guiObject_t *sel = GUI_GetSelected();
    keep = KEEP_NONE;
    if (!sel)
        return;
    if (sel == &gui->revert.header) {
        keep = KEEP_REVERT;
        return;
    }
    guiImage_t *img = (guiImage_t *)sel;
    if (img >= gui->symbolicon && img < gui->symbolicon + TGLICO_LIST_ICONS) {
        keep = KEEP_ICON;
        keep_icon = (int)(uintptr_t)img->cb_data;
    }
}

static void restore_selection(void)
{
    if (keep == KEEP_REVERT) {
        GUI_SetSelected(&gui->revert.header);
    } else if (keep == KEEP_ICON) {
        int k = place_of(keep_icon);
        if (k >= 0)
            GUI_SetSelected(GUI_ShowScrollableRowCol(&gui->scrollable, k / ICONS_PER_ROW, k % ICONS_PER_ROW));
    }
    keep = KEEP_NONE;
}

static void show_iconsel_page(int pos)
{
    static char title[INPUT_NAME_MAX];
    PAGE_RemoveAllObjects();
    memset(gui, 0, sizeof(*gui));
    current_toggleicon = (s8)pos;
    struct elem *e = toggle_elem();
    PAGE_ShowHeader(INPUT_SourceNameAbbrevSwitch(title, e->src & SOURCE_MASK));

    /* a copy of the shared descriptor: the pages after this one expect it as it was */
    LabelDesc desc = labelDesc;
    desc.style = LABEL_CENTER;
    GUI_CreateButtonPlateText(&gui->revert, 78, 0, 50, HEADER_WIDGET_HEIGHT, &desc, NULL, 0xffff, revert_cb,
                              _tr("Revert"));
    GUI_CreateRect(&gui->separator, 20, HEADER_WIDGET_HEIGHT, 1, 64 - HEADER_HEIGHT, &desc);

    desc.style = LABEL_INVERTED;
    int n = num_positions();
    for (int i = 0; i < n; i++) {
        int y = HEADER_HEIGHT + 5 + 13 * i;
        GUI_CreateLabelBox(&gui->togglelabel[i], 0, y, 9, ICON_H, i == pos ? &desc : DEFAULT_DESC, NULL, NULL,
                           position_captions[i]);
        struct ImageMap map = TGLICO_GetImage(e->extra[i]);
        GUI_CreateImageOffset(&gui->toggleicon[i], 10, y, ICON_W, ICON_H, map.x_off, map.y_off, map.file, NULL, NULL);
    }

    int rows = (get_toggle_icon_count() + ICONS_PER_ROW - 1) / ICONS_PER_ROW;
    GUI_CreateScrollable(&gui->scrollable, LIST_X, HEADER_HEIGHT + 1, 128 - LIST_X,
                         ((62 - HEADER_HEIGHT) / ICON_PITCH) * ICON_PITCH, ICON_PITCH, rows, row_cb, NULL, NULL, NULL);
    restore_selection();
}

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    (void)data;
    if (button & CHAN_ButtonMask(BUT_ENTER))
        return 0; /* to the selected icon or Revert */
    if (!(flags & BUTTON_RELEASE))
        return 1;
    if (button & CHAN_ButtonMask(BUT_EXIT)) {
        PAGE_Pop();
    } else if (button & (CHAN_ButtonMask(BUT_UP) | CHAN_ButtonMask(BUT_DOWN))) {
        int n = num_positions();
        int pos = current_toggleicon + ((button & CHAN_ButtonMask(BUT_DOWN)) ? 1 : n - 1);
        save_selection();
        show_iconsel_page(pos % n);
    } else if (button & CHAN_ButtonMask(BUT_LEFT)) {
        guiObject_t *obj = GUI_GetPrevSelectable(GUI_GetSelected());
        if (obj)
            GUI_SetSelected(obj);
    } else if (button & CHAN_ButtonMask(BUT_RIGHT)) {
        guiObject_t *obj = GUI_GetNextSelectable(GUI_GetSelected());
        if (obj)
            GUI_SetSelected(obj);
    }
    return 1;
}

void TGLICO_Select(guiObject_t *obj, const void *data)
{
    (void)obj;
    int idx = (int)(uintptr_t)data;
    if (idx >= 0 && idx < LAYOUT_ELEM_COUNT && has_source(&Model.pagecfg2.elem[idx]))
        PAGE_PushByID(PAGEID_TGLEDIT, idx);
}

void PAGE_ToggleEditInit(int page)
{
    PAGE_SetModal(0);
    if (page < 0 || page >= LAYOUT_ELEM_COUNT)
        page = 0;
    tp.tglidx = (u8)page;
    memcpy(tp.tglicons, toggle_elem()->extra, sizeof(tp.tglicons));
    PAGE_SetActionCB(action_cb);
    keep = KEEP_NONE;
    show_iconsel_page(0);
}
