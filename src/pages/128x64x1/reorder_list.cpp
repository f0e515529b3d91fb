/* The reorder list: a caller's list of up to 22 entries, moved, copied and
 * (where the caller allows it) inserted and removed, handed back on "Save". */
#include "pages/128x64x1/pagemem.h"

// Edits an order in the caller's own byte array and reports it through a callback.
// PAGE_ShowReorderList stores the array and callbacks in rl and pushes the page; PAGE_ReorderInit
// then fills the array with the numbers 1 to count, so a value tells where an entry stood at the
// start. The buttons rearrange those numbers in place, and the caller's text callback turns a
// number into a name. Save hands the array to return_page, where 0 marks an unused slot and
// REORDER_NEW_ENTRY an inserted one.
#define gui (&gui_objs.u.reorder)

#define MAX_ENTRIES MIXED_CHANNEL_COUNT
#define LEFT_W 55
#define HALF_W 27
#define LIST_X 59
#define LIST_W 65

// Passed as callback data to the buttons; in button_text_cb and press_cb, SAVE is what falls
// through to the default case.
enum { MOVE_UP = 0, MOVE_DOWN, APPLY, INSERT, REMOVE, SAVE };

/* Outside page memory: the caller's page state (which holds the list) must
 * survive while this page is shown. */
static struct {
    void (*return_page)(u8 *list);
    const char *(*text_cb)(u8 idx);
    // Owned by the caller and edited in place; it needs room for max entries, or for count if that
    // is larger.
    u8 *list;
    u8 count;
    // Position in the list, not the number stored there, so it has to follow an entry that moves.
    u8 selected;
    u8 max;
    // Also a position: moving or inserting entries leaves it where it is, and removal only pulls
    // it back inside the list.
    u8 copyto;
    u8 can_insert;
} rl;

// The contents of list don't matter on entry, because the page overwrites them. A max_allowed of 0
// gives a list of fixed length without the insert and remove buttons.
void PAGE_ShowReorderList(u8 *list, u8 count, u8 selected, u8 max_allowed, const char *(*text_cb)(u8 idx),
                          void (*return_page)(u8 *list))
{
    if (!list || !text_cb || !return_page)
        return;
    rl.list = list;
    // The cap keeps count within the rows the page handles, and within u8 arithmetic.
    rl.count = count > MAX_ENTRIES ? MAX_ENTRIES : count;
    rl.selected = selected;
    rl.copyto = selected;
    rl.max = max_allowed > MAX_ENTRIES ? MAX_ENTRIES : max_allowed;
    rl.text_cb = text_cb;
    rl.return_page = return_page;
    PAGE_PushByID(PAGEID_REORDER, 0);
}

// Positions from count up to max hold 0, so text_cb must accept 0 as well as entry numbers and
// REORDER_NEW_ENTRY. A null text becomes an empty string.
static const char *entry_text(u8 pos)
{
    const char *s = pos < rl.max ? rl.text_cb(rl.list[pos]) : "";
    return s ? s : "";
}

static const char *row_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return entry_text((u8)(uintptr_t)data);
}

static const char *button_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    switch ((uintptr_t)data) {
    case MOVE_UP: return _tr("Up");
    case MOVE_DOWN: return _tr("Dn");
    case APPLY: return _tr("Copy To");
    case INSERT: return "+";
    case REMOVE: return "-";
    default: return _tr("Save");
    }
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= PAGE_MAX_ROWS)
        return 0;
    /* the entry being moved is marked, since the selection stays on the left */
    LabelDesc desc = labelDesc;
    // The style is fixed when the row is created, so a changed selection shows only after
    // show_selected has rebuilt the rows.
    if (absrow == rl.selected)
        desc.style = LABEL_UNDERLINE;
    GUI_CreateLabelBox(&gui->name[relrow], LIST_X, y, LIST_W, LINE_HEIGHT, &desc, row_text_cb, NULL,
                       (const void *)(uintptr_t)absrow);
    return 1;
}

/* Scrolls the list as little as needed to show the entry being moved. */
static void show_selected(void)
{
    // Example with four whole rows and first at 2: selecting 6 gives 6 >= 2 + 4, so first becomes
    // 6 - 4 + 1 = 3 and rows 3 to 6 show.
    guiScrollable_t *s = &gui->scrollable;
    int first = GUI_ScrollableCurrentRow(s);
    int rows = s->header.box.height / LINE_SPACE; /* rows shown whole */
    if (rl.selected < first)
        first = rl.selected;
    else if (rows > 0 && rl.selected >= first + rows)
        first = rl.selected - rows + 1;
    GUI_RemoveScrollableObjs((guiObject_t *)s);
    // The offset carries the row number in its high byte, hence the shift by 8.
    GUI_ShowScrollableRowOffset(s, (u16)(first << 8));
}

static void redraw(void)
{
    show_selected();
    GUI_Redraw(&gui->value);
    GUI_Redraw(&gui->copy);
    GUI_Redraw(&gui->scrollable);
}

static const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    u8 changed = 0;
    // An empty list gives the range 0 to 0 instead of an upper bound of -1.
    int last = rl.count ? rl.count - 1 : 0;
    rl.selected = (u8)GUI_TextSelectHelper(rl.selected, 0, last, (s8)dir, 1, 5, &changed);
    if (changed)
        redraw();
    return entry_text(rl.selected);
}

static const char *copy_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    int last = rl.count ? rl.count - 1 : 0;
    rl.copyto = (u8)GUI_TextSelectHelper(rl.copyto, 0, last, (s8)dir, 1, 5, NULL);
    return entry_text(rl.copyto);
}

static void swap(int a, int b)
{
    u8 t = rl.list[a];
    rl.list[a] = rl.list[b];
    rl.list[b] = t;
}

static void press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    switch ((uintptr_t)data) {
    case MOVE_UP:
        // The second test matters for an empty list, where selected is 0 but no entry exists.
        if (rl.selected == 0 || rl.selected >= rl.count)
            return;
        swap(rl.selected, rl.selected - 1);
        // The selection goes along with the entry, so pressing again moves the same entry further.
        rl.selected--;
        break;
    case MOVE_DOWN:
        if (rl.selected + 1 >= rl.count)
            return;
        swap(rl.selected, rl.selected + 1);
        rl.selected++;
        break;
    case APPLY:
        if (rl.copyto == rl.selected || rl.selected >= rl.count || rl.copyto >= rl.count)
            return;
        // Overwrites the target: with {1,2,3}, selected 0 and copyto 2, the result is {1,2,1} and
        // entry 3 is gone from the list.
        rl.list[rl.copyto] = rl.list[rl.selected];
        break;
    case INSERT:
        if (rl.count >= rl.max)
            return;
        if (rl.selected > rl.count)
            rl.selected = rl.count;
        // Runs from the end so that no entry is overwritten before it has been moved. With {1,2,3}
        // and selected 1, the new entry lands between 1 and 2.
        for (int i = rl.count; i > rl.selected; i--)
            rl.list[i] = rl.list[i - 1];
        rl.list[rl.selected] = REORDER_NEW_ENTRY;
        rl.count++;
        break;
    case REMOVE:
        // The last entry can't be removed, which keeps count - 1 valid in the lines below.
        if (rl.count <= 1)
            return;
        for (int i = rl.selected; i < rl.count - 1; i++)
            rl.list[i] = rl.list[i + 1];
        // The freed slot goes back to 0, the mark of an unused one.
        rl.list[rl.count - 1] = 0;
        rl.count--;
        if (rl.selected >= rl.count)
            rl.selected = rl.count - 1;
        if (rl.copyto >= rl.count)
            rl.copyto = rl.count - 1;
        break;
    default:
        // The callback runs while this page is still the current one; the page is popped
        // afterwards.
        rl.return_page(rl.list);
        PAGE_Pop();
        return;
    }
    redraw();
}

void PAGE_ReorderInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    if (!rl.list)
        return; /* never shown through PAGE_ShowReorderList */
    // Has to be read before max is raised to count below, since that hides a max of 0.
    rl.can_insert = rl.max != 0;
    if (rl.max < rl.count)
        rl.max = rl.count;
    // Starts from the unchanged order: count 3 and max 5 give {1,2,3,0,0}.
    for (int i = 0; i < rl.max; i++)
        rl.list[i] = i < rl.count ? i + 1 : 0;
    if (rl.selected >= rl.count)
        rl.selected = rl.count ? rl.count - 1 : 0;
    if (rl.copyto >= rl.count)
        rl.copyto = rl.selected;

    u16 lh = LINE_HEIGHT;
    const LabelDesc *desc = DEFAULT_DESC;
    GUI_CreateButtonPlateText(&gui->up, 0, 0, HALF_W, lh, desc, button_text_cb, 0xffff, press_cb,
                              (const void *)MOVE_UP);
    GUI_CreateButtonPlateText(&gui->down, HALF_W + 1, 0, HALF_W, lh, desc, button_text_cb, 0xffff, press_cb,
                              (const void *)MOVE_DOWN);
    GUI_CreateTextSelectPlate(&gui->value, 0, lh, LEFT_W, lh, desc, NULL, value_cb, NULL);
    GUI_CreateButtonPlateText(&gui->apply, 0, 2 * lh, LEFT_W, lh, desc, button_text_cb, 0xffff, press_cb,
                              (const void *)APPLY);
    GUI_CreateTextSelectPlate(&gui->copy, 0, 3 * lh, LEFT_W, lh, desc, NULL, copy_cb, NULL);
    if (rl.can_insert) {
        GUI_CreateButtonPlateText(&gui->insert, 0, 4 * lh, HALF_W, lh, desc, button_text_cb, 0xffff, press_cb,
                                  (const void *)INSERT);
        GUI_CreateButtonPlateText(&gui->remove, HALF_W + 1, 4 * lh, HALF_W, lh, desc, button_text_cb, 0xffff, press_cb,
                                  (const void *)REMOVE);
    }
    GUI_CreateButtonPlateText(&gui->save, LIST_X, 0, LIST_W, lh, desc, button_text_cb, 0xffff, press_cb,
                              (const void *)SAVE);
    GUI_CreateScrollable(&gui->scrollable, LIST_X, lh, 128 - LIST_X, 64 - lh, LINE_SPACE, rl.max, row_cb, NULL, NULL,
                         NULL);
    GUI_SetSelectable((guiObject_t *)&gui->scrollable, 0);
    show_selected();
    GUI_SetSelected((guiObject_t *)&gui->up);
}
