/* Scrollable lists: rows built on demand, scrolling with the selection,
 * restoring positions, the scroll bar. */
#include "gui_fixture.h"

namespace {

/* A page of rows: each row one label (selectable or not), optionally two
 * units high; storage by window row, as the pages keep it. */
struct ListPage {
    guiScrollable_t scroll;
    guiLabel_t rows[8][2];
    char text[8][2][24];
    int cols;        /* selectable widgets per row (0 = read-only list) */
    int tall_row;    /* a row two units high, or -1 */
    std::vector<int> built;
};
ListPage page;

int row_cb(int absrow, int relrow, int y, void *data)
{
    ListPage *p = (ListPage *)data;
    p->built.push_back(absrow);
    LabelDesc d = Display.font[DEFAULT_FONT];
    d.style = LABEL_LEFT;
    guiPressCallback press = [](guiObject_t *, s8, const void *) {};
    int n = p->cols ? p->cols : 1;
    for (int c = 0; c < n; c++) {
        snprintf(p->text[relrow][c], 24, "Row %d.%d", absrow, c);
        GUI_CreateLabelBox(&p->rows[relrow][c], c * 50, y, 48, 9, &d, NULL, p->cols ? press : NULL,
                           p->text[relrow][c]);
    }
    return n;
}

guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    ListPage *p = (ListPage *)data;
    return (guiObject_t *)&p->rows[relrow][col];
}

int size_cb(int absrow, void *data)
{
    return absrow == ((ListPage *)data)->tall_row ? 2 : 1;
}

class GuiScroll : public GuiTest {
  protected:
    guiScrollable_t *Make(int items, int height, int cols = 1, int tall_row = -1)
    {
        page.cols = cols;
        page.tall_row = tall_row;
        page.built.clear();
        GUI_CreateScrollable(&page.scroll, 0, 0, 128, height, 10, items, row_cb, getobj_cb,
                             tall_row >= 0 ? size_cb : NULL, &page);
        return &page.scroll;
    }
    /* Absolute row of the selected label, from its text. */
    static int SelectedRow()
    {
        guiObject_t *o = GUI_GetSelected();
        if (!o || o->Type != Label)
            return -1;
        int r = -1, c = -1;
        sscanf((const char *)((guiLabel_t *)o)->cb_data, "Row %d.%d", &r, &c);
        return r * 10 + c;
    }
};

TEST_F(GuiScroll, ShortListBuildsEveryRowAndHidesTheBar)
{
    guiScrollable_t *s = Make(3, 50);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), page.built);
    EXPECT_EQ(3, GUI_ScrollableVisibleRows(s));
    EXPECT_TRUE(GUI_IsHidden((guiObject_t *)&s->scrollbar));
    EXPECT_EQ(124, s->header.box.width);
    EXPECT_EQ(124, s->scrollbar.header.box.x);
    /* row widgets live in the scrollable's own list */
    EXPECT_TRUE(page.rows[0][0].header.flags & OBJ_SCROLLABLE);
    EXPECT_TRUE(page.rows[0][0].header.flags & OBJ_SCROLLROW);
    EXPECT_EQ(s, GUI_FindScrollableParent((guiObject_t *)&page.rows[2][0]));
    EXPECT_EQ((guiObject_t *)&page.rows[1][0], GUI_GetScrollableObj(s, 1, 0));
    EXPECT_EQ(nullptr, GUI_GetScrollableObj(s, 3, 0));
}

TEST_F(GuiScroll, DownOnTheLastVisibleRowScrollsByOne)
{
    guiScrollable_t *s = Make(16, 60); /* six rows fit */
    EXPECT_EQ(6, GUI_ScrollableVisibleRows(s));
    EXPECT_FALSE(GUI_IsHidden((guiObject_t *)&s->scrollbar));
    EXPECT_EQ(0, s->scrollbar.cur_pos);
    for (int i = 0; i < 6; i++)
        Click(BUT_DOWN);
    EXPECT_EQ(50, SelectedRow());
    EXPECT_EQ(0, GUI_ScrollableCurrentRow(s));
    Click(BUT_DOWN);
    EXPECT_EQ(60, SelectedRow());
    EXPECT_EQ(1, GUI_ScrollableCurrentRow(s));
    EXPECT_EQ(1 + 6 / 2, s->scrollbar.cur_pos);
    /* the window move redraws the whole screen */
    EXPECT_EQ(REDRAW_EVERYTHING, GUI_GetFullRedraw());
}

TEST_F(GuiScroll, WalkingPastBothEnds)
{
    static guiLabel_t after;
    guiScrollable_t *s = Make(10, 40); /* four rows fit */
    LabelDesc d = Desc(LABEL_LEFT);
    auto press = [](guiObject_t *, s8, const void *) {};
    GUI_CreateLabelBox(&after, 0, 54, 40, 9, &d, NULL, press, "After");
    /* down through every row, then out to the label after the list */
    for (int r = 0; r < 10; r++) {
        Click(BUT_DOWN);
        EXPECT_EQ(r * 10, SelectedRow());
    }
    EXPECT_EQ(6, GUI_ScrollableCurrentRow(s));
    EXPECT_EQ(9, s->scrollbar.cur_pos); /* the window reaches the end */
    Click(BUT_DOWN);
    EXPECT_EQ((guiObject_t *)&after, GUI_GetSelected());
    /* and wraps back into the list at its first row */
    Click(BUT_DOWN);
    EXPECT_EQ(0, SelectedRow());
    EXPECT_EQ(0, GUI_ScrollableCurrentRow(s));
    /* UP on the first row leaves the list backwards: wraps to the label */
    Click(BUT_UP);
    EXPECT_EQ((guiObject_t *)&after, GUI_GetSelected());
    /* UP from the label enters at the last row */
    Click(BUT_UP);
    EXPECT_EQ(90, SelectedRow());
    EXPECT_EQ(6, GUI_ScrollableCurrentRow(s));
    Click(BUT_UP);
    Click(BUT_UP);
    Click(BUT_UP);
    Click(BUT_UP);
    EXPECT_EQ(50, SelectedRow());
    EXPECT_EQ(5, GUI_ScrollableCurrentRow(s)); /* scrolling up puts the row on top */
}

TEST_F(GuiScroll, ColumnsAreWalkedRowByRow)
{
    Make(5, 50, 2);
    int want[] = {0, 1, 10, 11, 20, 21};
    for (int w : want) {
        Click(BUT_DOWN);
        EXPECT_EQ(w, SelectedRow());
    }
    Click(BUT_UP);
    EXPECT_EQ(20, SelectedRow());
    Click(BUT_UP);
    EXPECT_EQ(11, SelectedRow());
}

TEST_F(GuiScroll, RestoringASavedPosition)
{
    guiScrollable_t *s = Make(16, 60, 2);
    guiObject_t *o = GUI_ShowScrollableRowOffset(s, 0x0302);
    EXPECT_EQ(3, GUI_ScrollableCurrentRow(s));
    ASSERT_TRUE(o);
    GUI_SetSelected(o);
    EXPECT_EQ(40, SelectedRow()); /* third selectable widget: row 4, column 0 */
    EXPECT_EQ(0x0302, GUI_ScrollableGetObjRowOffset(s, o));
    /* an index beyond the window gives the last selectable widget */
    o = GUI_ShowScrollableRowOffset(s, 0x03FF);
    GUI_SetSelected(o);
    EXPECT_EQ(81, SelectedRow());
    /* the first row is taken exactly, even near the end */
    GUI_ShowScrollableRowOffset(s, 0x0E00);
    EXPECT_EQ(14, GUI_ScrollableCurrentRow(s));
    EXPECT_EQ(2, GUI_ScrollableVisibleRows(s));
}

TEST_F(GuiScroll, ShowRowColScrollsToIt)
{
    guiScrollable_t *s = Make(16, 60);
    guiObject_t *o = GUI_ShowScrollableRowCol(s, 12, 0);
    ASSERT_TRUE(o);
    GUI_SetSelected(o);
    EXPECT_EQ(120, SelectedRow());
    EXPECT_EQ(7, GUI_ScrollableCurrentRow(s)); /* the row at the bottom of the window */
}

/* Rows and columns are resolved as in navigation: a negative column is the
 * last widget of the row before, a column past the row's widgets the first
 * of the next row. */
TEST_F(GuiScroll, ShowRowColResolvesColumnsLikeNavigation)
{
    struct {
        int row, col;
        int want;     /* row * 10 + column of the answer, -1 for none */
        int cur_row;  /* first row shown afterwards */
    } cases[] = {
        {12, 1, 121, 7},
        {12, -1, 111, 6}, /* the last widget of row 11 */
        {0, -1, -1, 0},   /* nothing before the first row */
        {3, 2, 40, 0},    /* past the row's two widgets: row 4, column 0 */
        {15, 2, -1, 0},   /* past the last row's widgets: none */
        {16, 0, -1, 0},   /* past the end */
    };
    for (auto &c : cases) {
        GUI_RemoveAllObjects();
        guiScrollable_t *s = Make(16, 60, 2);
        guiObject_t *o = GUI_ShowScrollableRowCol(s, c.row, c.col);
        if (c.want < 0) {
            EXPECT_EQ(nullptr, o) << c.row << "," << c.col;
            continue;
        }
        ASSERT_TRUE(o) << c.row << "," << c.col;
        GUI_SetSelected(o);
        EXPECT_EQ(c.want, SelectedRow()) << c.row << "," << c.col;
        EXPECT_EQ(c.cur_row, GUI_ScrollableCurrentRow(s)) << c.row << "," << c.col;
    }
}

TEST_F(GuiScroll, TallRowBelowTheWindowIsBuiltButNotCounted)
{
    /* rows 0-3 one unit, row 4 two units: 40 + 20 = 60 > 45 + 10 - 4 */
    guiScrollable_t *s = Make(8, 45, 1, 4);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), page.built);
    EXPECT_EQ(4, GUI_ScrollableVisibleRows(s));
    for (int i = 0; i < 4; i++)
        Click(BUT_DOWN);
    EXPECT_EQ(0, GUI_ScrollableCurrentRow(s));
    Click(BUT_DOWN); /* onto the tall row: the window moves to show it fully */
    EXPECT_EQ(40, SelectedRow());
    EXPECT_GT(GUI_ScrollableCurrentRow(s), 0);
    int first = GUI_ScrollableCurrentRow(s);
    int h = 0;
    for (int r = first; r <= 4; r++)
        h += r == 4 ? 20 : 10;
    EXPECT_LE(h, 45);
}

TEST_F(GuiScroll, ReadOnlyListScrollsWhileTheSelectionStaysOnIt)
{
    guiScrollable_t *s = Make(10, 40, 0);
    EXPECT_EQ((guiObject_t *)s, GUI_GetSelected());
    Click(BUT_DOWN);
    EXPECT_EQ((guiObject_t *)s, GUI_GetSelected());
    EXPECT_EQ(1, GUI_ScrollableCurrentRow(s));
    Click(BUT_DOWN);
    EXPECT_EQ(2, GUI_ScrollableCurrentRow(s));
    Click(BUT_UP);
    EXPECT_EQ(1, GUI_ScrollableCurrentRow(s));
    for (int i = 0; i < 20; i++)
        Click(BUT_DOWN);
    EXPECT_EQ(6, GUI_ScrollableCurrentRow(s)); /* stops with the last row at the bottom */
    for (int i = 0; i < 20; i++)
        Click(BUT_UP);
    EXPECT_EQ(0, GUI_ScrollableCurrentRow(s));
    EXPECT_EQ((guiObject_t *)s, GUI_GetSelected());
}

TEST_F(GuiScroll, EmptyListBuildsNothingAndIgnoresNavigation)
{
    guiScrollable_t *s = Make(0, 40);
    EXPECT_TRUE(page.built.empty());
    EXPECT_EQ(0, GUI_ScrollableVisibleRows(s));
    EXPECT_TRUE(GUI_IsHidden((guiObject_t *)&s->scrollbar));
    EXPECT_EQ((guiObject_t *)s, GUI_GetSelected());
    for (int b : {BUT_DOWN, BUT_UP, BUT_DOWN}) {
        Click(b);
        EXPECT_EQ(0, GUI_ScrollableCurrentRow(s));
        EXPECT_EQ((guiObject_t *)s, GUI_GetSelected());
    }
    EXPECT_EQ(nullptr, GUI_ShowScrollableRowCol(s, 3, 0));
    EXPECT_EQ(nullptr, GUI_ShowScrollableRowOffset(s, 0x0201));
    EXPECT_TRUE(page.built.empty());
}

TEST_F(GuiScroll, RemovingTheScrollableRemovesRowsAndBar)
{
    guiScrollable_t *s = Make(10, 40);
    Click(BUT_DOWN);
    GUI_RemoveObj((guiObject_t *)s);
    EXPECT_TRUE(GUI_IsEmpty());
    EXPECT_EQ(nullptr, GUI_GetSelected());
    EXPECT_FALSE(page.rows[0][0].header.flags & OBJ_USED);
    EXPECT_FALSE(s->scrollbar.header.flags & OBJ_USED);
}

TEST_F(GuiScroll, RefreshRedrawsDirtyRowWidgets)
{
    guiScrollable_t *s = Make(10, 40);
    GUI_RefreshScreen();
    std::string before = Area(0, 10, 48, 9);
    EXPECT_GT(CountOn(0, 10, 48, 9), 0);
    strcpy(page.text[1][0], "Changed");
    GUI_Redraw(&page.rows[1][0]);
    GUI_RefreshScreen();
    EXPECT_NE(before, Area(0, 10, 48, 9));
    EXPECT_FALSE(GUI_ObjectNeedsRedraw((guiObject_t *)&page.rows[1][0]));
    (void)s;
}

TEST_F(GuiScroll, ScrollBarThumb)
{
    static guiScrollbar_t sb;
    GUI_CreateScrollbar(&sb, 124, 0, 40, 5, NULL, NULL, NULL);
    EXPECT_EQ(5, GUI_GetScrollbarNumItems(&sb));
    GUI_RefreshScreen();
    /* outline plus a 6-pixel thumb at the top */
    EXPECT_EQ(4 * 6, CountOn(124, 0, 4, 6));
    GUI_SetScrollbar(&sb, 4);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw((guiObject_t *)&sb));
    GUI_RefreshScreen();
    EXPECT_EQ(4 * 6, CountOn(124, 34, 4, 6)); /* 4 * (40 - 6) / 4 = 34 */
    EXPECT_EQ(2, CountOn(124, 10, 4, 1));      /* only the outline's sides in between */
    GUI_SetScrollbar(&sb, 4);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw((guiObject_t *)&sb));
    /* fewer than two items: nothing drawn */
    static guiScrollbar_t one;
    GUI_CreateScrollbar(&one, 100, 0, 40, 1, NULL, NULL, NULL);
    GUI_RefreshScreen();
    EXPECT_EQ(0, CountOn(100, 0, 4, 40));
}

TEST_F(GuiScroll, GoldenScrolledPastTheEndBothWays)
{
    guiScrollable_t *s = Make(12, 50);
    for (int i = 0; i < 12; i++)
        Click(BUT_DOWN); /* to the last row */
    Click(BUT_DOWN);     /* past the end: wraps to the top */
    Click(BUT_UP);       /* past the top: back to the last row */
    EXPECT_EQ(110, SelectedRow());
    EXPECT_EQ(7, GUI_ScrollableCurrentRow(s));
    GUI_RefreshScreen();
    ExpectGolden("gui_scrollable_end");
    Click(BUT_DOWN); /* wraps to the top again */
    EXPECT_EQ(0, SelectedRow());
    GUI_RefreshScreen();
    ExpectGolden("gui_scrollable_top");
}

} // namespace
