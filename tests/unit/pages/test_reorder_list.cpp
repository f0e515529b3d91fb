/* The reorder list as any page uses it: a caller's list, names by value, the
 * new order handed back on "Save" and nothing on EXIT. */
#include "page_fixture.h"
#include "pages/128x64x1/pagemem.h"
#include <string>
#include <vector>

static u8 caller_list[MIXED_CHANNEL_COUNT];
static std::vector<u8> saved;
static int saves;

static const char *name_cb(u8 idx)
{
    static char s[16];
    if (idx == 0)
        return "";
    if (idx == REORDER_NEW_ENTRY)
        return "New";
    snprintf(s, sizeof(s), "Item %d", idx);
    return s;
}

static void save_cb(u8 *list)
{
    saves++;
    saved.assign(list, list + MIXED_CHANNEL_COUNT);
}

class ReorderList : public PageTest
{
  protected:
    void SetUp() override
    {
        PageTest::SetUp();
        saves = 0;
        saved.clear();
        memset(caller_list, 0xaa, sizeof(caller_list));
        Start();
        PAGE_PushByID(PAGEID_ABOUT, 0); /* the page the list returns to */
    }
    static struct reorder_obj *G() { return &gui_objs.u.reorder; }
    void Show(u8 count, u8 selected, u8 max)
    {
        PAGE_ShowReorderList(caller_list, count, selected, max, name_cb, save_cb);
        ASSERT_EQ(PAGEID_REORDER, PAGE_GetID());
        GUI_RefreshScreen();
    }
    void Act(guiButton_t *b)
    {
        GUI_SetSelected((guiObject_t *)b);
        Press(BUT_ENTER);
    }
    static std::vector<int> List(int n) { return std::vector<int>(caller_list, caller_list + n); }
    static std::string Selected()
    {
        guiTextSelect_t *s = &G()->value;
        return s->ValueCB((guiObject_t *)s, 0, s->cb_data);
    }
    void SelectEntry(int steps)
    {
        GUI_SetSelected((guiObject_t *)&G()->value);
        for (int i = 0; i < steps; i++)
            Press(BUT_RIGHT);
    }
};

TEST_F(ReorderList, StartsWithTheEntriesInOrder)
{
    Show(4, 1, 0);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), List(4));
    EXPECT_EQ(&G()->up, (guiButton_t *)GUI_GetSelected());
    EXPECT_EQ("Item 2", Selected());
    EXPECT_FALSE(G()->insert.header.flags & OBJ_USED); /* moving and copying only */
    EXPECT_FALSE(G()->remove.header.flags & OBJ_USED);
    EXPECT_EQ(4, G()->scrollable.item_count);
    EXPECT_FALSE(GUI_IsSelectable((guiObject_t *)&G()->scrollable));
}

TEST_F(ReorderList, MoveUpTwiceAndSave)
{
    Show(6, 0, 0);
    SelectEntry(2);
    EXPECT_EQ("Item 3", Selected());
    Act(&G()->up);
    Act(&G()->up);
    Act(&G()->up); /* at the top: nothing more */
    EXPECT_EQ((std::vector<int>{3, 1, 2, 4, 5, 6}), List(6));
    EXPECT_EQ("Item 3", Selected()); /* the selection follows the entry */
    Act(&G()->down);
    EXPECT_EQ((std::vector<int>{1, 3, 2, 4, 5, 6}), List(6));
    Act(&G()->save);
    EXPECT_EQ(1, saves);
    EXPECT_EQ((std::vector<u8>{1, 3, 2, 4, 5, 6}), std::vector<u8>(saved.begin(), saved.begin() + 6));
    EXPECT_EQ(PAGEID_ABOUT, PAGE_GetID());
}

TEST_F(ReorderList, DownStopsAtTheLastEntry)
{
    Show(3, 2, 0);
    Act(&G()->down);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), List(3));
}

TEST_F(ReorderList, CopyToOverwritesTheTarget)
{
    Show(5, 0, 0);
    GUI_SetSelected((guiObject_t *)&G()->copy);
    for (int i = 0; i < 3; i++)
        Press(BUT_RIGHT);
    Act(&G()->apply);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 1, 5}), List(5));
    /* onto itself: nothing */
    GUI_SetSelected((guiObject_t *)&G()->copy);
    Press(BUT_LEFT);
    Press(BUT_LEFT);
    Press(BUT_LEFT);
    Act(&G()->apply);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 1, 5}), List(5));
}

TEST_F(ReorderList, InsertAndRemoveWithinTheLimits)
{
    Show(2, 1, 3);
    EXPECT_TRUE(G()->insert.header.flags & OBJ_USED);
    EXPECT_EQ(3, G()->scrollable.item_count); /* rows for the capacity */
    EXPECT_EQ((std::vector<int>{1, 2, 0}), List(3));
    Act(&G()->insert);
    EXPECT_EQ((std::vector<int>{1, 255, 2}), List(3));
    EXPECT_EQ("New", Selected());
    Act(&G()->insert); /* full */
    EXPECT_EQ((std::vector<int>{1, 255, 2}), List(3));
    /* removing the last entry moves the selection to the new last one */
    SelectEntry(1);
    EXPECT_EQ("Item 2", Selected());
    Act(&G()->remove);
    EXPECT_EQ((std::vector<int>{1, 255, 0}), List(3));
    EXPECT_EQ("New", Selected());
    Act(&G()->remove);
    EXPECT_EQ((std::vector<int>{1, 0, 0}), List(3));
    Act(&G()->remove); /* one entry is left: nothing */
    EXPECT_EQ((std::vector<int>{1, 0, 0}), List(3));
    /* the copy target stays among the entries */
    guiTextSelect_t *c = &G()->copy;
    EXPECT_EQ("Item 1", std::string(c->ValueCB((guiObject_t *)c, 0, c->cb_data)));
}

TEST_F(ReorderList, ExitHandsNothingBack)
{
    Show(4, 3, 0);
    Act(&G()->up);
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_ABOUT, PAGE_GetID());
    EXPECT_EQ(0, saves);
}

TEST_F(ReorderList, SelectorsStayInRangeAndTheListFollows)
{
    Show(22, 0, 0);
    SelectEntry(30);
    EXPECT_EQ("Item 22", Selected());
    /* the list scrolled to show the entry */
    guiScrollable_t *s = &G()->scrollable;
    EXPECT_GE(21, GUI_ScrollableCurrentRow(s));
    EXPECT_LT(21, GUI_ScrollableCurrentRow(s) + GUI_ScrollableVisibleRows(s));
    GUI_RefreshScreen();
    ExpectFrame("reorder_scrolled");
    /* long presses step by 5 */
    Down(BUT_LEFT);
    GuiTest::Hold(520);
    Up(BUT_LEFT);
    TEST_AdvanceMs(5);
    Scan();
    EXPECT_EQ("Item 17", Selected());
}

TEST_F(ReorderList, NothingHappensWithoutACaller)
{
    /* a page change to the list without PAGE_ShowReorderList (never done by
     * the pages) shows an empty page rather than reading a stale list */
    PAGE_ShowReorderList(NULL, 3, 0, 0, name_cb, save_cb);
    EXPECT_EQ(PAGEID_ABOUT, PAGE_GetID());
}
