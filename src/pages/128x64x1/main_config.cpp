/* Main page configuration: one row per layout element with its source, the
 * four quick pages, adding an element and loading a layout file. A long
 * ENTER opens the layout editor. Every change goes into the model at once. */
#include "config/layout.h"
#include "inputs.h"
#include "pages/128x64x1/pagemem.h"
#include "pages/128x64x1/toggle_icons.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "timer.h"

#define gui (&gui_objs.u.mainconfig)
#define lp (pagemem.u.layout_page)

#define HEADER_Y 10 /* new elements are centred below the title area */
#define ADD_LOAD 2  /* the rows after the quick pages */
#define DELETE_MARK 255

#define BOX_LAST_TIMER TIMER_COUNT                              /* 4 */
#define BOX_FIRST_CHAN 63                                       /* output channel 1 */
#define BOX_LAST_SRC (BOX_FIRST_CHAN + MIXED_CHANNEL_COUNT - 1) /* 84: virtual channel 10 */
#define BAR_LAST_SRC MIXED_CHANNEL_COUNT                        /* 22: channels, then virtual channels */

/* The list position, kept across visits of the page. */
static u16 current_selected;
/* Elements listed, before the quick-page rows. */
static int elem_count;
/* The layout before the file list opened: a loaded one is shown from the top. */
static struct PageCfg2 before_load;
static u8 loading;

/* The type groups in list order; the first four have a group word. */
static const u8 group_types[] = {ELEM_SMALLBOX, ELEM_TOGGLE,  ELEM_BAR,    ELEM_VTRIM,
                                 ELEM_MODELICO, ELEM_BATTERY, ELEM_TXPOWER};
static const char *const group_words[] = {"Box", "Toggle", "Bar", "Trimbar"};

static struct elem *elem_at(int idx) { return &Model.pagecfg2.elem[idx]; }

/* The group of an element type (an index of group_types). */
static int group_of(unsigned type)
{
    switch (type) {
    case ELEM_BIGBOX: return 0;
    case ELEM_HTRIM: return 3;
    default:
        for (unsigned g = 0; g < NUM_ELEMS(group_types); g++)
            if (group_types[g] == type)
                return (int)g;
        return -1;
    }
}

/* The element of list row `row`: groups in order, each in list order. */
static int row_elem(int row)
{
    for (unsigned g = 0; g < NUM_ELEMS(group_types); g++) {
        int n = elem_get_count(group_types[g]);
        if (row < n)
            return elem_rel_to_abs(group_types[g], row);
        row -= n;
    }
    return -1;
}

static int count_elems(void)
{
    int n = 0;
    for (unsigned g = 0; g < NUM_ELEMS(group_types); g++)
        n += elem_get_count(group_types[g]);
    return n;
}

/* ---- element rows ---- */
static const char *elem_name_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    static char str[24];
    int idx = (int)(uintptr_t)data;
    int group = group_of(ELEM_TYPE(elem_at(idx)));
    if (group < 0)
        return "";
    const char *word = group < (int)NUM_ELEMS(group_words) ? _tr(group_words[group]) : GetElemName(group_types[group]);
    tfp_snprintf(str, sizeof(str), "%s%d", word, elem_abs_to_rel(idx) + 1);
    return str;
}

static int adjust_src_for_telemetry(int src, int dir)
{
    if (src <= BOX_LAST_TIMER || src >= BOX_FIRST_CHAN)
        return src;
    if (PROTOCOL_GetTelemetryState() != PROTO_TELEM_ON)
        return dir > 0 ? BOX_FIRST_CHAN : BOX_LAST_TIMER;
    int last = TELEMETRY_GetNumTelemSrc() + BOX_LAST_TIMER;
    if (src <= last)
        return src;
    return dir > 0 ? BOX_FIRST_CHAN : last;
}

static const char *src_value_cb(guiObject_t *obj, int dir, void *data)
{
    static char str[40];
    struct elem *e = elem_at((int)(uintptr_t)data);
    guiTextSelect_t *sel = (guiTextSelect_t *)obj;
    int type = (int)ELEM_TYPE(e);
    if (dir < 0 && e->src == 0) {
        e->src = DELETE_MARK;
    } else if (dir > 0 && e->src >= 128) {
        e->src = 0;
        dir = 0;
    }
    if (e->src >= 128) {
        GUI_TextSelectEnablePress(sel, 1);
        return _tr("Delete");
    }
    GUI_TextSelectEnablePress(sel, 0);
    /* only a step changes the source: showing it leaves even a stray value alone */
    if (dir) {
        switch (type) {
        case ELEM_TOGGLE: e->src = (u8)INPUT_SelectAbbrevSource(e->src, dir); break;
        case ELEM_BAR: e->src = (u8)GUI_TextSelectHelper(e->src, 0, BAR_LAST_SRC, (s8)dir, 1, 1, NULL); break;
        case ELEM_VTRIM:
        case ELEM_HTRIM: e->src = (u8)GUI_TextSelectHelper(e->src, 0, TRIM_COUNT, (s8)dir, 1, 1, NULL); break;
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX: {
            u8 changed = 0;
            int src = GUI_TextSelectHelper(e->src, 0, BOX_LAST_SRC, (s8)dir, 1, 1, &changed);
            e->src = (u8)(changed ? adjust_src_for_telemetry(src, dir) : src);
            break;
        }
        default: break; /* model icon, battery and radio power have no source */
        }
    }
    switch (type) {
    case ELEM_TOGGLE: return INPUT_SourceNameAbbrevSwitch(str, e->src);
    case ELEM_BAR: return INPUT_SourceName(str, e->src ? e->src + INPUT_COUNT : 0);
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        if (e->src == 0)
            return _tr("None");
        tfp_snprintf(str, sizeof(str), "%s%d", _tr("Trim"), e->src);
        return str;
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX: return GetBoxSource(str, e->src);
    default: return _tr("None");
    }
}

static void delete_elem_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    int idx = (int)(uintptr_t)data;
    if (elem_at(idx)->src < 128)
        return;
    for (int i = idx; i < LAYOUT_ELEM_COUNT - 1; i++)
        *elem_at(i) = *elem_at(i + 1);
    ELEM_SET_XY(elem_at(LAYOUT_ELEM_COUNT - 1), 0, 0);
    PAGE_ChangeByID(PAGEID_MAINCFG, 0);
}

static void toggle_cb(guiObject_t *obj, const void *data)
{
    PAGE_SaveCurrentPos();
    TGLICO_Select(obj, data);
}

/* ---- quick-page rows ---- */
static const char *menu_label_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    static char str[24];
    tfp_snprintf(str, sizeof(str), "%s %d", _tr("Menu"), (int)(uintptr_t)data + 1);
    return str;
}

static const char *quickpage_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    u8 *slot = &Model.pagecfg2.quickpage[(uintptr_t)data];
    int start = PAGE_GetStartPage(), num = PAGE_GetNumPages();
    u8 changed = 0;
    int page = GUI_TextSelectHelper(*slot, start, num - 1, (s8)dir, 1, 1, &changed);
    if (changed) {
        int step = dir > 0 ? 1 : -1;
        while (page >= start && page < num && !PAGE_IsValidQuickPage(page))
            page += step;
        if (page >= start && page < num)
            *slot = (u8)page;
    }
    /* an empty slot (ids below 2) names no page */
    return *slot < 2 || *slot >= num ? _tr("None") : PAGE_GetName(*slot);
}

/* ---- add and load ---- */
static const char *newelem_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    lp.newelem = (u8)GUI_TextSelectHelper(lp.newelem, 0, ELEM_LAST - 1, (s8)dir, 1, 1, NULL);
    return GetElemName(lp.newelem);
}

/* Back to the top of a rebuilt list: the page change would save the
 * position shown first, so the scrollable is forgotten before it. */
static void rebuild_from_top(void)
{
    PAGE_SetScrollable(NULL, NULL);
    current_selected = 0;
    PAGE_ChangeByID(PAGEID_MAINCFG, 0);
}

static void add_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    int slot = 0;
    while (slot < LAYOUT_ELEM_COUNT && ELEM_USED(elem_at(slot)))
        slot++;
    if (slot < LAYOUT_ELEM_COUNT) {
        u16 w, h;
        GetElementSize(lp.newelem, &w, &h);
        s16 place[6] = {(s16)((128 - w) / 2), (s16)((64 - HEADER_Y - h) / 2 + HEADER_Y), 0, 0, 0, 0};
        memset(elem_at(slot), 0, sizeof(struct elem));
        create_element(elem_at(slot), lp.newelem, place);
    }
    rebuild_from_top();
    if (slot == LAYOUT_ELEM_COUNT)
        PAGE_ShowWarning(NULL, _tr("Layout is full\n(27 elements)"));
}

static void load_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    before_load = Model.pagecfg2;
    loading = 1;
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_LAYOUT);
}

/* ---- the list ---- */
static int size_cb(int absrow, void *data)
{
    (void)data;
    return absrow >= elem_count && absrow < elem_count + QUICKPAGE_COUNT ? 2 : 1;
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= MAINCFG_ROWS)
        return 0;
    if (absrow < elem_count) {
        int idx = row_elem(absrow);
        if (idx < 0)
            return 0;
        void *elem = (void *)(uintptr_t)idx;
        if (ELEM_TYPE(elem_at(idx)) == ELEM_TOGGLE)
            GUI_CreateButtonPlateText(&gui->col1[relrow].button, 0, y, 55, LINE_HEIGHT, DEFAULT_DESC, elem_name_cb,
                                      0xffff, toggle_cb, elem);
        else
            GUI_CreateLabelBox(&gui->col1[relrow].label, 0, y, 56, LINE_HEIGHT, DEFAULT_DESC, elem_name_cb, NULL, elem);
        GUI_CreateTextSelectPlate(&gui->value[relrow], 56, y, 67, LINE_HEIGHT, DEFAULT_DESC, delete_elem_cb,
                                  src_value_cb, elem);
        GUI_TextSelectEnablePress(&gui->value[relrow], elem_at(idx)->src >= 128);
        return 2;
    }
    int n = absrow - elem_count;
    if (n < QUICKPAGE_COUNT) {
        GUI_CreateLabelBox(&gui->col1[relrow].label, 0, y, 56, LINE_HEIGHT, DEFAULT_DESC, menu_label_cb, NULL,
                           (void *)(uintptr_t)n);
        GUI_CreateTextSelectPlate(&gui->value[relrow], 0, y + LINE_HEIGHT, 123, LINE_HEIGHT, DEFAULT_DESC, NULL,
                                  quickpage_cb, (void *)(uintptr_t)n);
        return 1;
    }
    if (n == QUICKPAGE_COUNT) {
        GUI_CreateTextSelectPlate(&gui->value[relrow], 0, y, 68, LINE_HEIGHT, DEFAULT_DESC, NULL, newelem_cb, NULL);
        GUI_CreateButtonPlateText(&gui->col1[relrow].button, 69, y, 54, LINE_HEIGHT, DEFAULT_DESC, NULL, 0xffff, add_cb,
                                  _tr("Add"));
        return 2;
    }
    GUI_CreateButtonPlateText(&gui->col1[relrow].button, 0, y, 123, LINE_HEIGHT, DEFAULT_DESC, NULL, 0xffff, load_cb,
                              _tr("Load"));
    return 1;
}

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    if ((flags & BUTTON_LONGPRESS) && (button & CHAN_ButtonMask(BUT_ENTER))) {
        PAGE_PushByID(PAGEID_LAYOUT, 0);
        return 1;
    }
    return default_button_action_cb(button, flags, data);
}

void PAGE_MainLayoutResetPosition(void)
{
    current_selected = 0;
    loading = 0;
}

static void show_config(void)
{
    elem_count = count_elems();
    int rows = elem_count + QUICKPAGE_COUNT + ADD_LOAD;
    if (loading && memcmp(&before_load, &Model.pagecfg2, sizeof(before_load)))
        current_selected = 0;
    loading = 0;
    /* a position kept from a longer list (another model) would show no rows */
    if ((current_selected >> 8) >= rows)
        current_selected = 0;
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, LINE_SPACE, rows, row_cb, NULL,
                         size_cb, NULL);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

void PAGE_MainLayoutInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("Layout: Long-Press ENT"));
    PAGE_SetActionCB(action_cb);
    memset(gui, 0, sizeof(*gui));
    memset(&lp, 0, sizeof(lp));
    show_config();
}
