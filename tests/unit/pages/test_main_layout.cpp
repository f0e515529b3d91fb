/* The layout editor: numbered boxes at the elements' places, choosing one,
 * moving it within the screen, and leaving. */
#include "config/modelfile.h"
#include "layout_fixture.h"

#define LAY (&gui_objs.u.mainlayout)
#define LP (pagemem.u.layout_page)

// Each test places its elements before OpenEditor, drives the editor by buttons alone, then
// compares the model's elements with the widgets and page state.
class LayoutEditor : public LayoutTest
{
  protected:
    // A failed ASSERT here returns from this helper only; the calling test still runs on.
    void OpenEditor()
    {
        OpenConfig();
        Hold(BUT_ENTER);
        ASSERT_EQ(PAGEID_LAYOUT, PAGE_GetID());
        Redraw();
    }
    // Matches by address, so -1 means either no selection or a selected object that is not an
    // element box.
    static int SelectedElem()
    {
        guiObject_t *sel = GUI_GetSelected();
        for (int i = 0; i < LAYOUT_ELEM_COUNT; i++)
            if (sel == &LAY->elem[i].header)
                return i;
        return -1;
    }
    static std::string XY() { return Text(&LAY->x.header) + "," + Text(&LAY->y.header); }
    // Index 0 is a valid element to move, so only a negative value means none.
    static bool Moving() { return LP.selected_for_move >= 0; }
    static bool MarkShown() { return !(LAY->editelem.header.flags & OBJ_HIDDEN); }
    /* Held until n long-press repeats went out (the first 500 ms on, then every 100 ms). */
    static void HoldFor(int b, int repeats)
    {
        Down(b);
        // Three repeats hold for 720 ms: they fall at 500, 600 and 700, and the extra 20 ms stays
        // clear of the one at 800. Needs repeats of at least 1.
        GuiTest::Hold(500 + 100 * (repeats - 1) + 20);
        Up(b);
        TEST_AdvanceMs(5);
        Scan();
    }
};

TEST_F(LayoutEditor, EveryElementIsANumberedBoxAtItsPlace)
{
    Place(0, ELEM_SMALLBOX, 2, 12, 1);
    Place(1, ELEM_BIGBOX, 2, 26, 2);
    Place(2, ELEM_TOGGLE, 56, 12, INP_GEAR0);
    Place(3, ELEM_TOGGLE, 66, 12, INP_MIX0);
    Place(4, ELEM_BAR, 80, 14, 1);
    Place(5, ELEM_VTRIM, 122, 8, 1);
    Place(6, ELEM_HTRIM, 5, 58, 2);
    Place(7, ELEM_MODELICO, 60, 26);
    Place(8, ELEM_BATTERY, 94, 1);
    Place(9, ELEM_TXPOWER, 2, 44);
    OpenEditor();
    // Numbers run on within a group: the small and big box read 1 and 2, and so do the two toggles
    // and the two trims.
    const char *texts[] = {"1", "2", "1", "2", "1", "1", "2", "Model", "B: 1", "P: 1"};
    for (int i = 0; i < 10; i++) {
        u16 x, y, w, h;
        GetWidgetLoc(E(i), &x, &y, &w, &h);
        guiBox_t *b = &LAY->elem[i].header.box;
        EXPECT_EQ(x, b->x) << i;
        EXPECT_EQ(y, b->y) << i;
        EXPECT_EQ(w, b->width) << i;
        EXPECT_EQ(h, b->height) << i;
        EXPECT_EQ(texts[i], Text(&LAY->elem[i].header)) << i;
    }
    // Ten elements were placed, so the next slot must have no widget.
    EXPECT_FALSE(LAY->elem[10].header.flags & OBJ_USED);
    EXPECT_EQ(0, SelectedElem()) << "the first element starts selected";
    EXPECT_EQ("2,12", XY());
    EXPECT_FALSE(MarkShown());
    Press(BUT_DOWN);
    Press(BUT_DOWN);
    EXPECT_EQ(2, SelectedElem());
    EXPECT_EQ("56,12", XY());
    Press(BUT_ENTER);
    EXPECT_TRUE(Moving());
    EXPECT_TRUE(MarkShown());
    Redraw();
    ExpectFrame("layout_edit");
}

TEST_F(LayoutEditor, MovesByOnePixelAPressAndTenARepeatWithinTheScreen)
{
    Place(0, ELEM_SMALLBOX, 50, 5, 1);
    Place(1, ELEM_BATTERY, 100, 1);
    OpenEditor();
    Press(BUT_ENTER);
    ASSERT_TRUE(Moving());
    // Each step starts where the last one ended, so the order matters. Two repeats from x = 62
    // would give 62 + 1 + 20 = 83, cut to 80; nine to the left give 80 - 91, cut to 0.
    struct Step {
        int button, repeats; /* 0: one short press; else held for that many repeats */
        unsigned x, y;
    } steps[] = {
        {BUT_RIGHT, 0, 51, 5}, {BUT_RIGHT, 1, 62, 5}, /* the press 1, the repeat 10 */
        {BUT_RIGHT, 2, 80, 5}, {BUT_RIGHT, 0, 80, 5}, /* 128 - 48: a small box stops at x = 80 */
        {BUT_UP, 0, 80, 4},    {BUT_UP, 2, 80, 1},    /* never y = 0 */
        {BUT_DOWN, 3, 80, 32}, {BUT_DOWN, 3, 80, 54}, /* 64 - 10 */
        {BUT_LEFT, 9, 0, 54},  {BUT_LEFT, 0, 0, 54},
    };
    for (const Step &s : steps) {
        if (s.repeats)
            HoldFor(s.button, s.repeats);
        else
            Press(s.button);
        EXPECT_EQ(s.x, ELEM_X(E(0))) << s.button << " x" << s.repeats;
        EXPECT_EQ(s.y, ELEM_Y(E(0))) << s.button << " x" << s.repeats;
        EXPECT_EQ(std::to_string(s.x) + "," + std::to_string(s.y), XY());
        EXPECT_EQ(0, SelectedElem()) << "the moved element stays chosen";
        EXPECT_TRUE(Moving());
    }
    // The type is packed into the same bytes as x and y, so storing a new place must leave its
    // bits alone.
    EXPECT_EQ((unsigned)ELEM_SMALLBOX, ELEM_TYPE(E(0)));
    EXPECT_EQ(1, E(0)->src);
    EXPECT_EQ(100u, ELEM_X(E(1))) << "the other element stays";
    // The widget has to follow as well, not just the model's coordinates.
    guiBox_t *b = &LAY->elem[0].header.box;
    EXPECT_EQ(0, b->x);
    EXPECT_EQ(54, b->y);
}

TEST_F(LayoutEditor, ModelIconKeepsItsFileSizeInside)
{
    strcpy(Model.icon, "modelico/heli.bmp");
    u16 w, h;
    ASSERT_TRUE(LCD_ImageDimensions(CONFIG_GetCurrentIcon(), &w, &h));
    Place(0, ELEM_MODELICO, 60, 20);
    OpenEditor();
    Press(BUT_ENTER);
    // Ten repeats ask for 101 pixels, enough to run into the right and bottom limits from 60,20.
    HoldFor(BUT_RIGHT, 10);
    HoldFor(BUT_DOWN, 10);
    EXPECT_EQ(128u - w, ELEM_X(E(0)));
    EXPECT_EQ(64u - h, ELEM_Y(E(0)));
    EXPECT_EQ(w, LP.selected_w);
}

TEST_F(LayoutEditor, AnElementOffTheScreenComesOnToItWhenMoved)
{
    Place(0, ELEM_SMALLBOX, 300, 100, 1); /* as a file may place it */
    OpenEditor();
    Press(BUT_ENTER);
    // One press up corrects both axes: x drops from 300 to 80, and y = 99 after the step is cut to
    // 54. The next press is then an ordinary step to 53.
    Press(BUT_UP);
    EXPECT_EQ(80u, ELEM_X(E(0)));
    EXPECT_EQ(54u, ELEM_Y(E(0)));
    Press(BUT_UP);
    EXPECT_EQ(53u, ELEM_Y(E(0)));
}

TEST_F(LayoutEditor, ExitPutsTheElementDownThenLeaves)
{
    Place(0, ELEM_SMALLBOX, 2, 12, 1);
    Place(1, ELEM_BIGBOX, 2, 30, 2);
    OpenEditor();
    Press(BUT_DOWN);
    Press(BUT_ENTER);
    ASSERT_TRUE(Moving());
    Press(BUT_DOWN);
    EXPECT_EQ(31u, ELEM_Y(E(1)));
    // The first EXIT only ends the move and keeps the new place; the second one, below, leaves the
    // page.
    Press(BUT_EXIT);
    EXPECT_FALSE(Moving());
    EXPECT_FALSE(MarkShown());
    EXPECT_EQ(PAGEID_LAYOUT, PAGE_GetID());
    Press(BUT_UP); /* choosing again, not moving */
    EXPECT_EQ(0, SelectedElem());
    EXPECT_EQ(31u, ELEM_Y(E(1)));
    EXPECT_EQ(12u, ELEM_Y(E(0)));
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_MAINCFG, PAGE_GetID());
    EXPECT_EQ(31u, ELEM_Y(E(1))) << "kept in the model";
}

TEST_F(LayoutEditor, HeldEnterOnTheMovedElementIsIgnored)
{
    Place(0, ELEM_SMALLBOX, 2, 12, 1);
    Place(1, ELEM_BIGBOX, 2, 30, 2);
    OpenEditor();
    Press(BUT_ENTER);
    HoldFor(BUT_ENTER, 3);
    EXPECT_TRUE(Moving());
    EXPECT_EQ(0, LP.long_press) << "cleared by the release";
    EXPECT_EQ(0, SelectedElem());
    EXPECT_EQ(PAGEID_LAYOUT, PAGE_GetID());
    // One pixel, 2 to 3, shows that the move goes on and that the hold left no ten-pixel step
    // behind.
    Press(BUT_RIGHT);
    EXPECT_EQ(3u, ELEM_X(E(0)));
}

TEST_F(LayoutEditor, EmptyLayoutHasNothingToMove)
{
    OpenEditor();
    EXPECT_EQ(nullptr, GUI_GetSelected());
    Press(BUT_ENTER);
    Press(BUT_RIGHT);
    EXPECT_FALSE(Moving());
    EXPECT_EQ("0,0", XY());
    // With no move to end, a single EXIT leaves the page.
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_MAINCFG, PAGE_GetID());
}
