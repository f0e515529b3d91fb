/* Toggle icons: numbering over the strip files, and the page that picks the
 * icon of each switch position. */
#include "../screen/screen_fixture.h"
#include "layout_fixture.h"
#include "pages/128x64x1/toggle_icons.h"

#define TGL (&gui_objs.u.toggleselect)

// The tests run on real strip files in media/, either the bundled ones or those written by Strips.
// An element has to be placed before OpenFor is called, and the helpers then read the page's state
// back from its widgets.
class ToggleSelect : public LayoutTest
{
  protected:
    // The strips are files and outlive the test that replaced them. The target path is relative,
    // so the tests have to run in a directory that contains media/.
    void TearDown() override
    {
        /* put the bundled strips back for the tests after this one */
        for (int i = 0; i < TGLICO_FILES; i++) {
            std::string cmd = std::string("cp ") + ORV_SOURCE_DIR + "/filesystem/devo12e/media/toggle" +
                              std::to_string(i) + ".bmp media/";
            EXPECT_EQ(0, system(cmd.c_str()));
        }
        // The count has to be dropped after the files are back, or the next test would work with
        // the number of icons from this one.
        TGLICO_ResetCount();
        LayoutTest::TearDown();
    }
    /* Replaces the strips: widths in pixels, 0 for a missing file. */
    static void Strips(std::vector<int> widths)
    {
        // The vector is indexed up to TGLICO_FILES, so a caller must give a width for each file, 0
        // included.
        for (int i = 0; i < TGLICO_FILES; i++) {
            std::string path = "media/toggle" + std::to_string(i) + ".bmp";
            // The old strip goes first in any case, so that a width of 0 really leaves no file
            // behind.
            remove(path.c_str());
            if (!widths[i])
                continue;
            // Icons are 8 pixels wide in a strip 11 pixels high: a width of 40 gives five of them.
            std::string bmp = MakeBmp(widths[i], 11, std::vector<u16>(widths[i] * 11, 0xffff), BMP_565);
            FILE *fh = fopen(path.c_str(), "wb");
            // A failed assertion returns from this helper only; the test that called it goes on.
            ASSERT_TRUE(fh);
            fwrite(bmp.data(), 1, bmp.size(), fh);
            fclose(fh);
        }
        TGLICO_ResetCount();
    }
    void OpenFor(int idx)
    {
        OpenConfig();
        // The element index travels in the callback's data pointer, and no widget is needed to
        // call it.
        TGLICO_Select(NULL, (void *)(uintptr_t)idx);
        Redraw();
    }
    // The position being edited is known only by its inverted label; -1 means that none is marked.
    static int Editing()
    {
        for (int i = 0; i < 3; i++)
            if (TGL->togglelabel[i].desc.style == LABEL_INVERTED)
                return i;
        return -1;
    }
    static int Positions()
    {
        // Counts the labels in use from the front and stops at the first unused one.
        int n = 0;
        while (n < 3 && (TGL->togglelabel[n].header.flags & OBJ_USED))
            n++;
        return n;
    }
    /* The icon number of the selected list icon, -1 for another widget. */
    static int SelectedIcon()
    {
        // The list icons lie in one array, so the address tells whether the selection is one of
        // them. The icon number itself is kept in the widget's data.
        guiImage_t *img = (guiImage_t *)GUI_GetSelected();
        if (img < TGL->symbolicon || img >= TGL->symbolicon + TGLICO_LIST_ICONS)
            return -1;
        return (int)(uintptr_t)img->cb_data;
    }
};

TEST_F(ToggleSelect, IconsAreNumberedByFileAndPosition)
{
    // 40 / 8 = 5 icons in the first file and 16 / 8 = 2 in the second, seven in all. A number is
    // 64 times the file plus the position, so the second file starts at 64 however few icons the
    // first one has.
    Strips({40, 16, 0, 0});
    EXPECT_EQ(7, get_toggle_icon_count());
    std::vector<int> order;
    for (int i = get_next_icon(-1); i >= 0; i = get_next_icon(i))
        order.push_back(i);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 64, 65}), order);
    EXPECT_EQ(64, get_next_icon(4));
    EXPECT_EQ(-1, get_next_icon(65));
    // 65 is file 1, position 1, which lies at x = 8. The last three do not exist: 70 is position 6
    // of a strip with two icons, 5 is one past the first strip, and 130 belongs to a missing file.
    // They fall back to icon 0.
    struct {
        int icon;
        int file;
        u16 x_off;
    } images[] = {{0, 0, 0}, {4, 0, 32}, {65, 1, 8}, {70, 0, 0}, {5, 0, 0}, {130, 0, 0}};
    for (auto &c : images) {
        struct ImageMap map = TGLICO_GetImage(c.icon);
        EXPECT_EQ("media/toggle" + std::to_string(c.file) + ".bmp", map.file) << c.icon;
        EXPECT_EQ(c.x_off, map.x_off) << c.icon;
        EXPECT_EQ(0, map.y_off);
    }
    Place(0, ELEM_TOGGLE, 10, 40, INP_GEAR0);
    OpenFor(0);
    EXPECT_EQ(1, TGL->scrollable.item_count) << "seven icons: one row";
}

TEST_F(ToggleSelect, MissingFirstStripStartsAtTheNextOne)
{
    // 16 / 8 + 24 / 8 = 5 icons, in files 1 and 3.
    Strips({0, 16, 0, 24});
    EXPECT_EQ(5, get_toggle_icon_count());
    EXPECT_EQ(64, get_next_icon(-1));
    // File 2 is missing as well, so the search goes on to 3 * 64 = 192.
    EXPECT_EQ(192, get_next_icon(65));
    Strips({0, 0, 0, 0});
    EXPECT_EQ(0, get_toggle_icon_count());
    EXPECT_EQ(-1, get_next_icon(-1));
    // Without a single icon the page must still open and offer Revert.
    Place(0, ELEM_TOGGLE, 10, 40, INP_GEAR0);
    OpenFor(0);
    EXPECT_EQ(PAGEID_TGLEDIT, PAGE_GetID());
    Press(BUT_RIGHT);
    EXPECT_EQ(&TGL->revert.header, GUI_GetSelected()) << "only Revert to choose";
}

TEST_F(ToggleSelect, PageShowsTheSwitchPositionsAndTheIcons)
{
    // Another element takes index 0, so the page has to work with the index it is given.
    Place(0, ELEM_SMALLBOX, 2, 20, 1);
    // 66 is 64 + 2 and 130 is 2 * 64 + 2, so the three icons come from three different files.
    Place(1, ELEM_TOGGLE, 10, 40, INP_MIX0, 1, 66, 130);
    OpenFor(1);
    ASSERT_EQ(PAGEID_TGLEDIT, PAGE_GetID());
    EXPECT_STREQ("MIX", (const char *)headerLabel.cb_data);
    EXPECT_EQ(3, Positions());
    EXPECT_EQ(0, Editing());
    EXPECT_EQ(1 * 8, TGL->toggleicon[0].x_off);
    EXPECT_EQ(2 * 8, TGL->toggleicon[1].x_off);
    EXPECT_STREQ("media/toggle1.bmp", TGL->toggleicon[1].file);
    EXPECT_STREQ("media/toggle2.bmp", TGL->toggleicon[2].file);
    ExpectFrame("tgledit");
}

TEST_F(ToggleSelect, UpAndDownWrapOverThePositions)
{
    // A three-position switch gets three icons; the two-position switch, the stick and the channel
    // get two each.
    struct {
        int src, positions;
    } switches[] = {{INP_MIX0, 3}, {INP_GEAR0, 2}, {INP_AILERON, 2}, {SRC_CH1, 2}};
    for (auto &c : switches) {
        // Clears the layout of the previous case before the next element is placed.
        memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
        Place(0, ELEM_TOGGLE, 10, 40, c.src);
        OpenFor(0);
        ASSERT_EQ(PAGEID_TGLEDIT, PAGE_GetID());
        EXPECT_EQ(c.positions, Positions()) << c.src;
        std::vector<int> seen;
        // One press more than there are positions, so that DOWN wraps: 1, 2, 0, 1 for three. The
        // two UP presses then give 0 and, wrapping the other way, 2.
        for (int i = 0; i < c.positions + 1; i++) {
            Press(BUT_DOWN);
            seen.push_back(Editing());
        }
        Press(BUT_UP);
        seen.push_back(Editing());
        Press(BUT_UP);
        seen.push_back(Editing());
        std::vector<int> want = c.positions == 3 ? std::vector<int>{1, 2, 0, 1, 0, 2} : std::vector<int>{1, 0, 1, 0, 1};
        EXPECT_EQ(want, seen) << c.src;
    }
}

TEST_F(ToggleSelect, AssignsIconsAndRevertsThem)
{
    Place(0, ELEM_TOGGLE, 10, 40, INP_MIX0, 3, 4, 5);
    OpenFor(0);
    EXPECT_EQ(nullptr, GUI_GetSelected());
    Press(BUT_RIGHT);
    EXPECT_EQ(&TGL->revert.header, GUI_GetSelected());
    // Two more steps from Revert pass icon 0 and reach icon 1.
    Press(BUT_RIGHT);
    Press(BUT_RIGHT);
    EXPECT_EQ(1, SelectedIcon());
    Press(BUT_ENTER);
    EXPECT_EQ(1, E(0)->extra[0]);
    EXPECT_EQ(1, SelectedIcon()) << "the chosen icon stays selected";
    // DOWN changes the position being edited but not the selected icon, so the walk below starts
    // at icon 1.
    Press(BUT_DOWN);
    EXPECT_EQ(1, Editing());
    for (int i = 0; i < 8; i++) /* down the list: the second row starts with the next strip */
        Press(BUT_RIGHT);
    EXPECT_EQ(65, SelectedIcon());
    Press(BUT_ENTER);
    EXPECT_EQ(65, E(0)->extra[1]);
    EXPECT_EQ(8, TGL->toggleicon[1].x_off);
    EXPECT_STREQ("media/toggle1.bmp", TGL->toggleicon[1].file);
    Press(BUT_DOWN);
    // One step back from 65 gives 64 for the third position.
    Press(BUT_LEFT);
    Press(BUT_ENTER);
    EXPECT_EQ(64, E(0)->extra[2]);
    EXPECT_EQ((std::vector<u8>{1, 65, 64}), std::vector<u8>(E(0)->extra, E(0)->extra + 3));
    // Revert restores all three icons to what they were when the page opened, goes back to the
    // first position and keeps the page open.
    GUI_SetSelected(&TGL->revert.header);
    Press(BUT_ENTER);
    EXPECT_EQ((std::vector<u8>{3, 4, 5}), std::vector<u8>(E(0)->extra, E(0)->extra + 3));
    EXPECT_EQ(PAGEID_TGLEDIT, PAGE_GetID());
    EXPECT_EQ(0, Editing());
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_MAINCFG, PAGE_GetID());
}

TEST_F(ToggleSelect, LeftFromNothingSelectedTakesTheLastIcon)
{
    Place(0, ELEM_TOGGLE, 10, 40, INP_GEAR0);
    OpenFor(0);
    Press(BUT_LEFT);
    // The last icon is the sixth one of the fourth strip, 3 * 64 + 5 = 197.
    EXPECT_EQ(get_toggle_icon_count() > 0 ? 3 * 64 + 5 : -1, SelectedIcon());
    Press(BUT_RIGHT);
    EXPECT_EQ(&TGL->revert.header, GUI_GetSelected()) << "wraps to the top";
}

TEST_F(ToggleSelect, OnlyAnElementWithASourceOpensThePage)
{
    // Inverting a source does not matter for opening the page, but no source, or a number such as
    // 127 or 255, keeps it closed.
    struct {
        int src;
        bool opens;
    } cases[] = {{0, false}, {255, false}, {127, false}, {INP_GEAR0, true}, {INP_GEAR0 | SOURCE_INVERTED, true}};
    for (auto &c : cases) {
        memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
        Place(0, ELEM_TOGGLE, 10, 40, c.src);
        OpenFor(0);
        EXPECT_EQ(c.opens, PAGE_GetID() == PAGEID_TGLEDIT) << c.src;
    }
    // This index is one past the last element. The last case above left the page open, and it must
    // stay as it is.
    TGLICO_Select(NULL, (void *)(uintptr_t)LAYOUT_ELEM_COUNT);
    EXPECT_EQ(PAGEID_TGLEDIT, PAGE_GetID()) << "beyond the elements: nothing happens";
}
