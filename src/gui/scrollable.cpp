/* Scrollable lists: a window onto a list of rows whose widgets the page
 * builds on demand. The row widgets live in a list of their own; the window
 * is rebuilt whenever it moves. */
#include "gui/gui.h"

// Shows a slice of a long list by building widgets for just the rows near the window. Requests to
// move go through create_scrollable_objs, which drops the old widgets, lets row_cb build the new
// rows into a temporarily swapped-in object list, and keeps that list in head. The lookups walk
// head and count OBJ_SCROLLROW marks to turn a widget into a window row and column, and cur_row
// turns that into an absolute row. A move replaces the widgets, so pointers to them must be
// fetched again afterwards.
#define SCROLLBAR_W 4
#define COL_LAST 0x7FFF /* "the last selectable widget of the row" */

static int can_select(guiObject_t *o)
{
    // Comparing both bits at once demands that the widget is selectable and not hidden.
    return (o->flags & (OBJ_HIDDEN | OBJ_SELECTABLE)) == OBJ_SELECTABLE;
}

static int row_units(guiScrollable_t *s, int absrow)
{
    // A row's height is counted in units of row_height; without a size callback a row is one unit.
    return s->size_cb ? s->size_cb(absrow, s->cb_data) : 1;
}

/* The first row that shows target fully, moving the window as little as possible. */
static int adjust_row(guiScrollable_t *s, int target)
{
    // The order of the two clamps matters: in an empty list the first gives -1, which the second
    // turns into 0.
    if (target >= s->item_count)
        target = s->item_count - 1;
    if (target < 0)
        target = 0;
    if (s->cur_row >= target)
        return target;
    // Tries later and later top rows until target fits. With a 40 pixel box, 10 pixel rows,
    // cur_row 0 and target 5, tops 0 and 1 reach rows 3 and 4, and top 2 reaches row 5, so 2 is
    // returned.
    for (int first = s->cur_row; first <= target; first++) {
        int h = 0, last = -1;
        for (int r = first; r < s->item_count; r++) {
            h += s->row_height * row_units(s, r);
            if (h > s->header.box.height)
                break;
            last = r;
        }
        if (last >= target)
            return first;
    }
    // Target alone is taller than the box, so it goes to the top and is cut off below.
    return target;
}

// A negative row asks for exactly -row as the top row; otherwise row just has to come into view
// and adjust_row picks the top.
static void create_scrollable_objs(guiScrollable_t *s, int row)
{
    int first = row < 0 ? -row : adjust_row(s, row);
    // Keeps the widgets, and pointers to them, when the window would not move. An empty head
    // forces a build.
    if (s->head && first == s->cur_row)
        return;
    GUI_RemoveScrollableObjs((guiObject_t *)s);
    s->cur_row = first;

    // With an empty list swapped in, the widgets made by row_cb do not mix with those of the page.
    guiObject_t *saved = GUI_SwapList(NULL);
    int y = s->header.box.y;
    int bottom = s->header.box.y + s->header.box.height;
    int count = 0, built = 0;
    guiObject_t *tail = NULL; /* last widget of the rows built so far */
    for (int absrow = first; y < bottom && absrow < s->item_count && built < s->max_visible_rows;
         absrow++) {
        s->row_cb(absrow, built, y, s->cb_data);
        // Swapping the list out and straight back is how its head is read; it is needed until some
        // row has produced a widget.
        guiObject_t *head = GUI_SwapList(NULL);
        GUI_SwapList(head);
        // The first widget added by this row: the one after the old tail, or the head if there was
        // none. Its mark is what later tells the rows apart.
        guiObject_t *made = tail ? tail->next : head;
        if (made) {
            made->flags |= OBJ_SCROLLROW;
            for (tail = made; tail->next; tail = tail->next) {
            }
        }
        built++;
        y += s->row_height * row_units(s, absrow);
        // For a box from 0 to 40 and 10 pixel units, a three-unit row starting at 30 ends at 60,
        // past 40 + 10 - 4 = 46. Its widgets stay in the list, but it is left out of visible_rows.
        if (y > bottom + s->row_height - 4)
            break; /* built, but too far below the window to count as shown */
        count++;
    }
    s->visible_rows = s->selectable_rows = count;
    // One swap puts the page's list back and hands over the finished rows.
    s->head = GUI_SwapList(saved);
    for (guiObject_t *o = s->head; o; o = o->next)
        o->flags |= OBJ_SCROLLABLE;

    guiScrollbar_t *sb = &s->scrollbar;
    if (count >= s->item_count) {
        GUI_SetHidden((guiObject_t *)sb, 1);
    } else {
        GUI_SetHidden((guiObject_t *)sb, 0);
        // The ends are set exactly so the thumb reaches them; in between it follows the middle
        // row, so cur_row 5 with 4 rows shown gives 7.
        if (s->cur_row == 0)
            GUI_SetScrollbar(sb, 0);
        else if (s->cur_row + count >= s->item_count)
            GUI_SetScrollbar(sb, s->item_count - 1);
        else
            GUI_SetScrollbar(sb, s->cur_row + count / 2);
    }
}

guiObject_t *GUI_CreateScrollable(guiScrollable_t *scrollable, u16 x, u16 y, u16 width,
                                  u16 height, u8 row_height, u8 item_count, guiRowCallback row_cb,
                                  guiGetObjCallback getobj_cb, guiRowSizeCallback size_cb,
                                  void *data)
{
    guiObject_t *obj = (guiObject_t *)scrollable;
    memset(scrollable, 0, sizeof(*scrollable));
    // Row_height is a divisor below, so it must not be zero.
    if (row_height == 0)
        row_height = 1;
    obj->box.x = x;
    obj->box.y = y;
    obj->box.width = width > SCROLLBAR_W ? width - SCROLLBAR_W : 0;
    obj->box.height = height;
    obj->Type = Scrollable;
    obj->flags |= OBJ_SELECTABLE;
    scrollable->item_count = item_count;
    scrollable->row_height = row_height;
    // Rounds to the nearest row: with 10 pixel rows a height of 45 gives 5 and 44 gives 4.
    int maxrows = (height + row_height / 2) / row_height;
    scrollable->max_visible_rows = maxrows < item_count ? maxrows : item_count;
    scrollable->row_cb = row_cb;
    scrollable->getobj_cb = getobj_cb;
    scrollable->size_cb = size_cb;
    scrollable->cb_data = data;
    GUI_AppendObject(obj);
    GUI_CreateScrollbar(&scrollable->scrollbar, x + width - SCROLLBAR_W, y, height, item_count, obj,
                        NULL, NULL);
    if (row_cb)
        create_scrollable_objs(scrollable, 0);
    int any = 0;
    for (guiObject_t *o = scrollable->head; o; o = o->next)
        if (can_select(o))
            any = 1;
    // When no built row widget can take the selection, the list itself does.
    if (!any)
        GUI_SetSelectedRaw(obj);
    return obj;
}

// GUI_DrawObjects works on the current list, so the rows are swapped in for the call and the
// page's list is put back after it.
void GUI_DrawScrollable(guiObject_t *obj)
{
    guiScrollable_t *s = (guiScrollable_t *)obj;
    guiObject_t *saved = GUI_SwapList(s->head);
    GUI_DrawObjects();
    GUI_SwapList(saved);
}

void GUI_RemoveScrollableObjs(guiObject_t *obj)
{
    guiScrollable_t *s = (guiScrollable_t *)obj;
    if (!s->head)
        return;
    guiObject_t *saved = GUI_SwapList(s->head);
    GUI_RemoveAllObjects();
    GUI_SwapList(saved);
    // A null head makes the next create_scrollable_objs rebuild even if the top row is the same.
    s->head = NULL;
}

// Compares addresses without reading obj, so null or a widget from elsewhere simply gives 0.
int GUI_ScrollableHolds(guiScrollable_t *s, guiObject_t *obj)
{
    for (guiObject_t *o = s->head; o; o = o->next)
        if (o == obj)
            return 1;
    return 0;
}

// Searches the current object list, so the page's list must be the one swapped in.
guiScrollable_t *GUI_FindScrollableParent(guiObject_t *obj)
{
    guiObject_t *head = GUI_SwapList(NULL);
    GUI_SwapList(head);
    for (guiObject_t *o = head; o; o = o->next)
        if (o->Type == Scrollable && GUI_ScrollableHolds((guiScrollable_t *)o, obj))
            return (guiScrollable_t *)o;
    return NULL;
}

/* Window row and column (among the row's visible selectable widgets) of obj. */
static int position_of(guiScrollable_t *s, guiObject_t *obj, int *relrow, int *col)
{
    // Starts at -1 because the mark on the first row's first widget raises it to 0.
    int r = -1, c = 0;
    for (guiObject_t *o = s->head; o; o = o->next) {
        if (o->flags & OBJ_SCROLLROW) {
            r++;
            c = 0;
        }
        if (o == obj) {
            *relrow = r < 0 ? 0 : r;
            *col = c;
            return 1;
        }
        // Counted after the comparison, so col is the number of selectable widgets before obj in
        // its row.
        if (can_select(o))
            c++;
    }
    return 0;
}

/* The col-th visible selectable widget of window row relrow (COL_LAST: the last one). */
static guiObject_t *widget_at(guiScrollable_t *s, int relrow, int col)
{
    int r = -1, c = 0;
    guiObject_t *last = NULL;
    for (guiObject_t *o = s->head; o; o = o->next) {
        if (o->flags & OBJ_SCROLLROW) {
            if (r == relrow)
                break;
            r++;
        }
        if (r != relrow || !can_select(o))
            continue;
        if (c == col)
            return o;
        last = o;
        c++;
    }
    return col == COL_LAST ? last : NULL;
}

static int window_has_selectable(guiScrollable_t *s)
{
    for (int r = 0; r < s->visible_rows; r++)
        if (widget_at(s, r, COL_LAST))
            return 1;
    return 0;
}

/* The widget at absolute (row, col), scrolling it into view. A missing
 * widget moves on to the next row going down, or to the row before going up
 * (col < 0), so rows without selectable widgets are stepped over. */
static guiObject_t *resolve(guiScrollable_t *s, int row, int col)
{
    // The search keeps one direction, so it ends at a hit or past either end of the list. Going up
    // from row 3, col -1 becomes the last widget of row 2, then of row 1, and so on. The window
    // may have scrolled even when the result is NULL.
    for (;;) {
        if (col < 0) {
            row--;
            col = COL_LAST;
        }
        if (row < 0 || row >= s->item_count)
            return NULL;
        if (row < s->cur_row || row >= s->cur_row + s->visible_rows)
            create_scrollable_objs(s, row);
        guiObject_t *obj = NULL;
        // Checked again because a rebuilt row can still be too tall to count as visible.
        if (row >= s->cur_row && row < s->cur_row + s->visible_rows)
            obj = widget_at(s, row - s->cur_row, col);
        if (obj)
            return obj;
        if (col == COL_LAST) {
            col = -1; /* going up: try the row before */
        } else {
            row++;
            col = 0;
        }
    }
}

guiObject_t *GUI_ScrollableGetNextSelectable(guiScrollable_t *s, guiObject_t *obj)
{
    int relrow, col;
    if (s->item_count == 0)
        return NULL;
    // The position is made absolute before resolve runs, since resolve may move the window and
    // replace obj.
    if (obj && position_of(s, obj, &relrow, &col))
        return resolve(s, s->cur_row + relrow, col + 1);
    // With nothing to select in view, the call scrolls instead: the row below the window is
    // brought in and NULL is returned.
    if (!window_has_selectable(s)) {
        int target = s->cur_row + s->visible_rows;
        if (target > s->item_count - 1)
            target = s->item_count - 1;
        create_scrollable_objs(s, target);
        return NULL;
    }
    // Without a current widget in this list, the search starts at the very first row, not at the
    // top of the window.
    return resolve(s, 0, 0);
}

guiObject_t *GUI_ScrollableGetPrevSelectable(guiScrollable_t *s, guiObject_t *obj)
{
    int relrow, col;
    if (s->item_count == 0)
        return NULL;
    if (obj && position_of(s, obj, &relrow, &col))
        return resolve(s, s->cur_row + relrow, col - 1);
    if (!window_has_selectable(s)) {
        create_scrollable_objs(s, s->cur_row > 0 ? s->cur_row - 1 : 0);
        return NULL;
    }
    return resolve(s, s->item_count - 1, COL_LAST);
}

guiObject_t *GUI_GetScrollableObj(guiScrollable_t *s, int row, int col)
{
    // Does not scroll: rows outside the window give NULL, and the callback gets a row relative to
    // the window.
    if (!s->getobj_cb || row < s->cur_row || row >= s->cur_row + s->visible_rows)
        return NULL;
    return s->getobj_cb(row - s->cur_row, col, s->cb_data);
}

guiObject_t *GUI_ShowScrollableRowCol(guiScrollable_t *s, int absrow, int col)
{
    return resolve(s, absrow, col);
}

/* The idx-th visible selectable widget of the counted rows (the last one if fewer). */
static guiObject_t *nth_selectable(guiScrollable_t *s, int idx)
{
    int r = -1, n = 0;
    guiObject_t *last = NULL;
    for (guiObject_t *o = s->head; o; o = o->next) {
        // The mark is tested first, so r advances once per marked row and the walk stops before a
        // built but uncounted one.
        if ((o->flags & OBJ_SCROLLROW) && ++r >= s->selectable_rows)
            break;
        if (!can_select(o))
            continue;
        if (n == idx)
            return o;
        last = o;
        n++;
    }
    return last;
}

// Restores a place saved by GUI_ScrollableGetObjRowOffset: the high byte is the top row and the
// low byte the index among the selectable widgets. 0x0302 means top row 3, index 2.
guiObject_t *GUI_ShowScrollableRowOffset(guiScrollable_t *s, u16 position)
{
    int row = position >> 8;
    if (row >= s->item_count)
        row = s->item_count ? s->item_count - 1 : 0;
    // The minus sign asks for this exact top row; row 0 needs none, as adjust_row returns 0 for
    // it.
    if (row != s->cur_row || !s->head)
        create_scrollable_objs(s, row ? -row : 0);
    return nth_selectable(s, position & 0xFF);
}

int GUI_ScrollableGetObjRowOffset(guiScrollable_t *s, guiObject_t *obj)
{
    int r = -1, n = 0;
    for (guiObject_t *o = s->head; o; o = o->next) {
        if ((o->flags & OBJ_SCROLLROW) && ++r >= s->selectable_rows)
            break;
        if (!can_select(o))
            continue;
        if (o == obj)
            return s->cur_row * 256 + n;
        n++;
    }
    // A widget that is not found is stored as index 0 of the current top row.
    return s->cur_row * 256;
}

int GUI_ScrollableCurrentRow(guiScrollable_t *s) { return s->cur_row; }
int GUI_ScrollableVisibleRows(guiScrollable_t *s) { return s->visible_rows; }
