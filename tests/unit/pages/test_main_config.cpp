/* The main page configuration list: rows by element group, source selectors
 * by type, deleting, adding, quick pages, and the pages it opens. */
#include "layout_fixture.h"
#include "telemetry.h"

// Meaningful only while the configuration page is the one that is open.
#define CFG (&gui_objs.u.mainconfig)

// Sets up elements slot by slot in the model's layout, opens the list and works it by keys. The
// list is sorted by element group, so a row index is in general not the slot index. Each element
// takes one row. After them come the quick pages, then a row with the type selector and "Add",
// then a row with "Load".
class MainConfig : public LayoutTest
{
  protected:
    /* Selects the widget at (row, col) of the list, scrolling to it. */
    static void GoTo(int row, int col = 0)
    {
        guiObject_t *obj = GUI_ShowScrollableRowCol(&CFG->scrollable, row, col);
        // Ends just this helper when the widget does not exist. The calling test goes on with the
        // old selection, though it is marked as failed.
        ASSERT_TRUE(obj) << "row " << row << " col " << col;
        GUI_SetSelected(obj);
    }
    /* The texts met walking the list with DOWN from the top. */
    static std::vector<std::string> Walk(int steps)
    {
        std::vector<std::string> seen;
        for (int i = 0; i < steps; i++) {
            // The widget selected at the start is recorded without a key press, so n steps take n
            // - 1 presses.
            if (i)
                Press(BUT_DOWN);
            seen.push_back(Selected());
        }
        return seen;
    }
    /* The label beside the selected selector (first widget of its row). */
    static std::string RowLabel(int relrow) { return Text(&CFG->col1[relrow].label.header); }
};

TEST_F(MainConfig, RowsByGroupThenListOrder)
{
    // The slots are filled out of group order on purpose, so that a list that merely follows the
    // slots would fail.
    Place(0, ELEM_BAR, 60, 20, 3);
    Place(1, ELEM_SMALLBOX, 2, 20, 1);
    Place(2, ELEM_TOGGLE, 10, 40, INP_GEAR0, 1, 2);
    Place(3, ELEM_BIGBOX, 2, 40, 63);
    Place(4, ELEM_VTRIM, 120, 8, 2);
    Place(5, ELEM_BATTERY, 100, 1);
    Place(6, ELEM_MODELICO, 60, 20);
    Place(7, ELEM_HTRIM, 5, 58, 4);
    OpenConfig();
    ExpectFrame("maincfg_list");
    /* UP on the first widget wraps: start from the top with DOWN */
    std::vector<std::string> want = {"Timer1", "Ch1",  "Toggle1", "GEAR", "Ch3",  "Trim2",     "Trim4", "None",
                                     "None",   "None", "None",    "None", "None", "Small-box", "Add",   "Load"};
    // Boxes come first (slots 1 and 3), then the toggle with its button and its source, the bar
    // and the two trims. Six times "None" follows: the model icon, the battery and four empty
    // quick pages. The last three are the type selector, "Add" and "Load", which makes 16 widgets.
    EXPECT_EQ(want, Walk((int)want.size()));
    Redraw();
    ExpectFrame("maincfg_list_end");
    Press(BUT_DOWN); /* past the end: back to the top */
    EXPECT_EQ("Timer1", Selected());
}

TEST_F(MainConfig, LeftColumnNamesEachElementWithinItsGroup)
{
    Place(0, ELEM_HTRIM, 5, 58, 1);
    Place(1, ELEM_BIGBOX, 2, 40, 2);
    Place(2, ELEM_VTRIM, 120, 8, 2);
    Place(3, ELEM_SMALLBOX, 2, 20, 3);
    Place(4, ELEM_TXPOWER, 80, 1);
    OpenConfig();
    /* rows: Box1 (slot 1), Box2 (slot 3), Trimbar1 (slot 0), Trimbar2 (slot 2), TxPower1 */
    const char *want[] = {"Box1", "Box2", "Trimbar1", "Trimbar2", "TxPower1"};
    for (int r = 0; r < 5; r++) {
        // Scrolling may change the first visible row, so the position on screen is worked out anew
        // for each row.
        GoTo(r);
        int rel = r - GUI_ScrollableCurrentRow(&CFG->scrollable);
        EXPECT_EQ(want[r], RowLabel(rel)) << r;
    }
    // Pairs a slot with its place in its group, counted from 0. Slot 2 is the second trim after
    // slot 0, which gives 1, and the label adds one to make "Trimbar2".
    struct {
        int idx, rel;
    } numbers[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 0}};
    for (auto &c : numbers)
        EXPECT_EQ(c.rel, elem_abs_to_rel(c.idx)) << c.idx;
    // Small and big boxes count as one group, and so do horizontal and vertical trims. Asking for
    // one type also counts the other.
    EXPECT_EQ(2, elem_get_count(ELEM_SMALLBOX));
    EXPECT_EQ(2, elem_get_count(ELEM_HTRIM));
    EXPECT_EQ(0, elem_get_count(ELEM_TOGGLE));
    EXPECT_EQ(2, elem_rel_to_abs(ELEM_VTRIM, 1));
    // There are two trims, at 0 and 1, so place 2 has no slot and gives -1.
    EXPECT_EQ(-1, elem_rel_to_abs(ELEM_VTRIM, 2));
    EXPECT_STREQ("H-trim", GetElemName(ELEM_HTRIM));
    EXPECT_STREQ("", GetElemName(ELEM_LAST));
}

TEST_F(MainConfig, SourceSelectorStepsByType)
{
    // Each case starts from one source and lists the source and text after the presses. Sources
    // stop at their last value: a bar at 22 stays at 22. Boxes and bars number the same channel
    // differently: "Virt1" is 13 for a bar and 75 for a box, because "Ch1" is 1 for the one and 63
    // for the other. The value 255 is the mark for deletion, and further LEFT presses leave it
    // there.
    struct Case {
        int type, src, presses; /* presses: RIGHT (> 0) or LEFT (< 0) */
        int want;
        const char *text;
    } cases[] = {
        {ELEM_TOGGLE, 0, 1, INP_AILERON, "AIL"},
        {ELEM_TOGGLE, INP_RUD_DR0, 1, INP_ELE_DR0, "ELE DR"}, /* a whole switch at a time */
        {ELEM_TOGGLE, INP_FMOD0, 1, SRC_CH1, "Ch1"},
        {ELEM_BAR, 0, 1, 1, "Ch1"},
        {ELEM_BAR, 12, 1, 13, "Virt1"},
        {ELEM_BAR, 22, 1, 22, "Virt10"},
        {ELEM_BAR, 1, -1, 0, "None"},
        {ELEM_VTRIM, 0, 1, 1, "Trim1"},
        {ELEM_HTRIM, 10, 1, 10, "Trim10"},
        {ELEM_HTRIM, 1, -1, 0, "None"},
        {ELEM_MODELICO, 0, 3, 0, "None"},
        {ELEM_BATTERY, 0, 1, 0, "None"},
        {ELEM_SMALLBOX, 0, 2, 2, "Timer2"},
        {ELEM_BIGBOX, 84, 1, 84, "Virt10"},
        {ELEM_SMALLBOX, 63, 12, 75, "Virt1"},
        /* LEFT from no source marks the element for deletion, RIGHT takes it back */
        {ELEM_TOGGLE, 0, -1, 255, "Delete"},
        {ELEM_TXPOWER, 0, -1, 255, "Delete"},
        {ELEM_BAR, 0, -3, 255, "Delete"},
    };
    for (const Case &c : cases) {
        // Clears what the previous case left, so that slot 0 is the sole element and its row is
        // row 0.
        memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
        Place(0, c.type, 10, 20, c.src);
        OpenConfig();
        // A toggle's row starts with the button for its icons, so its source selector is in column
        // 1. Other elements have the selector in column 0.
        GoTo(0, c.type == ELEM_TOGGLE ? 1 : 0);
        for (int i = 0; i < abs(c.presses); i++)
            Press(c.presses > 0 ? BUT_RIGHT : BUT_LEFT);
        EXPECT_EQ(c.want, E(0)->src) << c.type << " from " << c.src;
        EXPECT_EQ(c.text, Selected()) << c.type << " from " << c.src;
        // Bit 2 of enable lets ENTER act on the selector. It may be set on "Delete" alone, or
        // ENTER would remove an element by accident.
        EXPECT_EQ(c.want == 255, (bool)(((guiTextSelect_t *)GUI_GetSelected())->enable & 2)) << "ENTER enabled";
        Press(BUT_RIGHT);
        if (c.want == 255) {
            EXPECT_EQ(0, E(0)->src) << "RIGHT from Delete: no source, without a further step";
            EXPECT_EQ("None", Selected());
        }
    }
}

TEST_F(MainConfig, BoxSourcesSkipTelemetryThatIsNotThere)
{
    Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBBu;
    // Box sources run from timers 1-4 through telemetry 5-13 to the channels from 63 on. With
    // telemetry, 4 steps to 5 and 13 to 63. Without it, 4 goes straight to 63 and 63 back to 4. A
    // source inside the gap, such as 62, steps down to 13.
    struct Case {
        int telemetry; /* -1 no protocol, 0 DEVO with telemetry off, 1 on */
        int src, dir, want;
    } cases[] = {
        {-1, 4, 1, 63}, {-1, 63, -1, 4}, {0, 4, 1, 63},  {0, 63, -1, 4},  {1, 4, 1, 5},
        {1, 13, 1, 63}, {1, 63, -1, 13}, {1, 12, 1, 13}, {1, 62, -1, 13}, {-1, 3, 1, 4},
    };
    for (const Case &c : cases) {
        Model.protocol = c.telemetry < 0 ? PROTOCOL_NONE : PROTOCOL_DEVO;
        Model.proto_opts[0] = c.telemetry == 1 ? 0 : 1; /* DEVO's "Telemetry": 0 on, 1 off */
        // Loads the protocol once its number and options are set, since the telemetry sources on
        // offer depend on both.
        PROTOCOL_Load(0);
        memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
        Place(0, ELEM_SMALLBOX, 10, 20, c.src);
        OpenConfig();
        Press(c.dir > 0 ? BUT_RIGHT : BUT_LEFT);
        EXPECT_EQ(c.want, E(0)->src) << "telemetry " << c.telemetry << " from " << c.src << " dir " << c.dir;
    }
    // Nine sources after the four timers end at 4 + 9 = 13. Should this number change, the cases
    // above have to change with it.
    EXPECT_EQ(9, TELEMETRY_GetNumTelemSrc()); /* DEVO: the figures above */
}

TEST_F(MainConfig, DeletingTheSecondOfThreeBoxesMovesTheThirdUp)
{
    Place(0, ELEM_SMALLBOX, 2, 12, 1);
    Place(1, ELEM_SMALLBOX, 2, 24, 2);
    Place(2, ELEM_SMALLBOX, 2, 36, 3);
    Place(3, ELEM_BATTERY, 100, 1);
    OpenConfig();
    GoTo(1);
    Press(BUT_ENTER); /* not "Delete": ENTER does nothing */
    EXPECT_EQ(4, Count());
    // The second box shows timer 2, so two presses reach "None" and the third reaches "Delete".
    Press(BUT_LEFT);
    Press(BUT_LEFT);
    EXPECT_EQ("None", Selected());
    Press(BUT_LEFT);
    EXPECT_EQ("Delete", Selected());
    Press(BUT_ENTER);
    ASSERT_EQ(PAGEID_MAINCFG, PAGE_GetID());
    EXPECT_EQ(3, Count());
    // The third box has moved from slot 2 to slot 1 with its source and position, and the battery
    // from slot 3 to slot 2. Slot 3 becomes the free slot that ends the layout.
    EXPECT_EQ(3, E(1)->src);
    EXPECT_EQ(36u, ELEM_Y(E(1)));
    EXPECT_EQ((unsigned)ELEM_BATTERY, ELEM_TYPE(E(2)));
    EXPECT_FALSE(ELEM_USED(E(3)));
    EXPECT_EQ("Timer3", Selected()) << "the list stays where it was";
    EXPECT_EQ("Box2", RowLabel(1));
}

TEST_F(MainConfig, DeletingTheLastSlotLeavesTheEndMarker)
{
    // Fills all the slots with elements whose x is the slot number plus one, which makes a shift
    // visible. Slot 0 is then replaced by the box to be deleted.
    for (int i = 0; i < LAYOUT_ELEM_COUNT; i++)
        Place(i, ELEM_BATTERY, i + 1, 1);
    Place(0, ELEM_SMALLBOX, 1, 1, 0);
    OpenConfig();
    GoTo(0);
    Press(BUT_LEFT);
    Press(BUT_ENTER);
    EXPECT_EQ(LAYOUT_ELEM_COUNT - 1, Count());
    // The battery with x = 27 came from the last slot, 26. That slot has nothing behind it to move
    // in and must be cleared, or the layout would show the last element twice.
    EXPECT_EQ(27u, ELEM_X(E(25)));
    EXPECT_FALSE(ELEM_USED(E(26)));
}

TEST_F(MainConfig, AddPlacesTheNewElementCentredBelowTheTitle)
{
    struct {
        int steps; /* RIGHT presses on the type selector */
        const char *name;
        int type, x, y;
    } cases[] = {
        {0, "Small-box", ELEM_SMALLBOX, 40, 32}, {6, "Model", ELEM_MODELICO, 38, 19},
        {2, "Toggle", ELEM_TOGGLE, 60, 31},      {4, "V-trim", ELEM_VTRIM, 62, 12},
        {8, "TxPower", ELEM_TXPOWER, 51, 34},    {12, "TxPower", ELEM_TXPOWER, 51, 34},
    };
    for (auto &c : cases) {
        memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
        Place(0, ELEM_BATTERY, 100, 1);
        OpenConfig();
        // Row 5: one element and four quick pages lie above the type selector.
        GoTo(1 + QUICKPAGE_COUNT);
        EXPECT_EQ("Small-box", Selected()) << "a new page starts at the first type";
        // Twelve presses give the same type as eight, since the selector stops at its last entry.
        for (int i = 0; i < c.steps; i++)
            Press(BUT_RIGHT);
        EXPECT_EQ(c.name, Selected());
        Press(BUT_DOWN);
        ASSERT_EQ("Add", Selected());
        Press(BUT_ENTER);
        ASSERT_EQ(2, Count()) << c.name;
        EXPECT_EQ((unsigned)c.type, ELEM_TYPE(E(1))) << c.name;
        EXPECT_EQ((unsigned)c.x, ELEM_X(E(1))) << c.name;
        EXPECT_EQ((unsigned)c.y, ELEM_Y(E(1))) << c.name;
        // The new element must start without a source and with its extra bytes cleared, whatever
        // the slot held before.
        EXPECT_EQ(0, E(1)->src);
        EXPECT_EQ(0, E(1)->extra[0] | E(1)->extra[1] | E(1)->extra[2]);
        EXPECT_EQ(0, GUI_ScrollableCurrentRow(&CFG->scrollable)) << "back at the top";
    }
}

TEST_F(MainConfig, FullLayoutAddsNothingAndSaysSo)
{
    for (int i = 0; i < LAYOUT_ELEM_COUNT; i++)
        Place(i, ELEM_TOGGLE, 4 * i + 1, 40);
    struct elem before[LAYOUT_ELEM_COUNT];
    // Kept to show that "Add" on a full layout changes none of the 27 slots.
    memcpy(before, Model.pagecfg2.elem, sizeof(before));
    OpenConfig();
    // "Add" is the second widget of the row that holds the type selector, hence column 1.
    GoTo(LAYOUT_ELEM_COUNT + QUICKPAGE_COUNT, 1);
    ASSERT_EQ("Add", Selected());
    Press(BUT_ENTER);
    EXPECT_EQ(0, memcmp(before, Model.pagecfg2.elem, sizeof(before)));
    EXPECT_TRUE(GUI_IsModal());
    EXPECT_NE(std::string::npos, TEST_Console().find("Layout is full\n(27 elements)"));
    Redraw();
    ExpectFrame("maincfg_full");
    Press(BUT_ENTER); /* Ok */
    EXPECT_FALSE(GUI_IsModal());
    // The list goes back to its top after "Add" even though nothing was added.
    EXPECT_EQ(0, GUI_ScrollableCurrentRow(&CFG->scrollable));
    EXPECT_EQ("Toggle1", Selected());
}

// Steps quick page 3 from a given page and checks where it lands. A page that does not suit the
// mixer mode is passed over, and when no page is left in that direction the old one is kept.
TEST_F(MainConfig, QuickPagesSkipPagesThatCannotBeQuickPages)
{
    struct Case {
        int mode, from, dir, want;
    } cases[] = {
        {MIXER_ADVANCED, 0, 1, PAGEID_MODELMNU}, /* empty: the first page that can be one */
        {MIXER_ADVANCED, 0, -1, 0},              /* nothing below: stays empty */
        {MIXER_ADVANCED, PAGEID_MODELMNU, -1, PAGEID_MODELMNU},
        {MIXER_ADVANCED, PAGEID_MIXER, 1, PAGEID_TIMER}, /* the standard-mode pages are skipped */
        {MIXER_ADVANCED, PAGEID_TIMER, -1, PAGEID_MIXER},
        {MIXER_STANDARD, PAGEID_MODEL, 1, PAGEID_REVERSE},
        {MIXER_STANDARD, PAGEID_TELEMCFG, 1, PAGEID_DATALOG}, /* Trims is advanced only */
        {MIXER_ADVANCED, PAGEID_RANGE, 1, PAGEID_RANGE},      /* nothing above: keeps its page */
        {MIXER_ADVANCED, PAGEID_ABOUT, 2, PAGEID_MODEL},
    };
    for (const Case &c : cases) {
        Model.mixer_mode = c.mode;
        Model.pagecfg2.quickpage[2] = c.from;
        OpenConfig();
        GoTo(2); /* no elements: rows 0-3 are the quick pages */
        guiTextSelect_t *sel = (guiTextSelect_t *)GUI_GetSelected();
        // Calls the selector's callback directly, because one of the cases needs a step of 2.
        sel->ValueCB(&sel->header, c.dir, sel->cb_data);
        EXPECT_EQ(c.want, Model.pagecfg2.quickpage[2]) << "from " << c.from << " dir " << c.dir;
        // Numbers below 2 cannot be quick pages and read "None". The others show the name of the
        // page.
        EXPECT_EQ(c.want < 2 ? std::string("None") : PAGE_GetName(c.want), Selected());
    }
    Model.mixer_mode = MIXER_ADVANCED;
    EXPECT_EQ("Menu 3", Text(&CFG->col1[2 - GUI_ScrollableCurrentRow(&CFG->scrollable)].label.header));
}

TEST_F(MainConfig, LongEnterOpensTheLayoutEditor)
{
    Place(0, ELEM_SMALLBOX, 2, 20, 1);
    OpenConfig();
    // The box's source selector has the focus here, so a long press must be taken by the page
    // before the selector can act on it.
    Hold(BUT_ENTER);
    EXPECT_EQ(PAGEID_LAYOUT, PAGE_GetID());
    EXPECT_EQ(1, E(0)->src) << "the selector under ENTER did nothing";
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_MAINCFG, PAGE_GetID());
    Press(BUT_EXIT); /* the default handling: back to the model menu */
    EXPECT_EQ(PAGEID_MODELMNU, PAGE_GetID());
}

TEST_F(MainConfig, ToggleButtonOpensTheIconPageOnlyWithASource)
{
    Place(0, ELEM_SMALLBOX, 2, 20, 1);
    Place(1, ELEM_TOGGLE, 10, 40, 0);
    Place(2, ELEM_TOGGLE, 20, 40, INP_MIX0);
    OpenConfig();
    GoTo(1);
    ASSERT_EQ("Toggle1", Selected());
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_MAINCFG, PAGE_GetID()) << "no source: nothing to choose icons for";
    GoTo(2);
    ASSERT_EQ("Toggle2", Selected());
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_TGLEDIT, PAGE_GetID());
    // The icon page is given the slot in the layout, 2, and not the toggle's place among the
    // toggles.
    EXPECT_EQ(2, pagemem.u.toggle_select_page.tglidx);
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_MAINCFG, PAGE_GetID());
    EXPECT_EQ("Toggle2", Selected()) << "back at the row it came from";
}

TEST_F(MainConfig, LoadOpensTheLayoutFileList)
{
    OpenConfig();
    // With no elements the quick pages are rows 0-3, the type selector is row 4 and "Load" is row
    // 5.
    GoTo(QUICKPAGE_COUNT + 1);
    ASSERT_EQ("Load", Selected());
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_LOADSAVE, PAGE_GetID());
    EXPECT_EQ(PAGEID_LOADSAVE, PAGE_GetCurrentID());
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_MAINCFG, PAGE_GetID());
}

TEST_F(MainConfig, LoadedLayoutFileReplacesTheListOrLeavesItWhenBroken)
{
    // The second file begins with a valid toggle line before the broken one, so it also shows that
    // a layout that fails halfway is not taken over in part.
    struct {
        const char *text;
        bool loads;
    } files[] = {
        {"[gui-128x64]\nToggle=0,40,1,2,0,GEAR\nV-trim=120,8,2\nquickpage1=Timers\n", true},
        {"[gui-128x64]\nToggle=0,40,1,2,0,GEAR\nnot a layout line\n", false},
    };
    for (auto &f : files) {
        memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
        Place(0, ELEM_SMALLBOX, 2, 20, 1);
        FILE *fh = fopen("layout/aaa.ini", "w"); /* sorted before default.ini */
        ASSERT_TRUE(fh);
        fputs(f.text, fh);
        fclose(fh);
        OpenConfig();
        // Row 6: one box, four quick pages and the "Add" row come before "Load".
        GoTo(1 + QUICKPAGE_COUNT + 1);
        ASSERT_EQ("Load", Selected());
        Press(BUT_ENTER);
        ASSERT_EQ(PAGEID_LOADSAVE, PAGE_GetID());
        Press(BUT_UP); /* from default.ini to aaa.ini */
        Press(BUT_ENTER);
        ASSERT_EQ(PAGEID_MAINCFG, PAGE_GetID()) << "back on the list";
        if (f.loads) {
            EXPECT_EQ(2, Count());
            EXPECT_EQ((unsigned)ELEM_TOGGLE, ELEM_TYPE(E(0)));
            // The file counts quick pages from 1 and the array from 0, so "quickpage1" ends up at
            // index 0.
            EXPECT_EQ(PAGEID_TIMER, Model.pagecfg2.quickpage[0]);
            EXPECT_EQ("Toggle1", Selected()) << "the new layout from the top";
        } else {
            EXPECT_EQ(1, Count());
            EXPECT_EQ((unsigned)ELEM_SMALLBOX, ELEM_TYPE(E(0)));
            EXPECT_EQ("Load", Selected()) << "the list stays where it was";
        }
    }
    unlink("layout/aaa.ini");
}

/* The story of the end-to-end test, key for key on the test host: a channel
 * box and a toggle added, the toggle's icons chosen, the box moved, back to
 * the main page. Its frames are the ones the emulator must show. */
TEST_F(MainConfig, EndToEndStory)
{
    LoadEndToEndModel("layout_model1.ini");
    Start();
    Tick();
    ExpectFrame("main_layout_e2e_start");
    auto keys = [](int b, int n) {
        for (int i = 0; i < n; i++)
            Press(b);
    };
    keys(BUT_ENTER, 2); /* main menu, model menu */
    Press(BUT_UP);      /* its last entry */
    Press(BUT_ENTER);
    ASSERT_EQ(PAGEID_MAINCFG, PAGE_GetID());
    keys(BUT_DOWN, 6); /* past the battery and the quick pages to "Add" */
    Press(BUT_ENTER);
    // After "Add" the selection is at the top, and the new box is there because boxes are listed
    // before the battery.
    keys(BUT_RIGHT, 5); /* the new box: timers 1-4, then Ch1 (no telemetry) */
    EXPECT_EQ("Ch1", Selected());
    // Six steps down from the box: the battery, four quick pages, then the type selector.
    keys(BUT_DOWN, 6); /* the type selector */
    keys(BUT_RIGHT, 2);
    EXPECT_EQ("Toggle", Selected());
    Press(BUT_DOWN);
    Press(BUT_ENTER);
    // The toggle is listed after the box: one step to its button, a second to its source.
    keys(BUT_DOWN, 2); /* the toggle's source */
    keys(BUT_RIGHT, 12);
    EXPECT_EQ("GEAR", Selected());
    Redraw();
    ExpectFrame("maincfg_e2e_added");
    Press(BUT_UP);
    Press(BUT_ENTER);
    ASSERT_EQ(PAGEID_TGLEDIT, PAGE_GetID());
    keys(BUT_RIGHT, 3); /* Revert, icon 0, icon 1 */
    Press(BUT_ENTER);
    Press(BUT_DOWN);
    // Five icons on from icon 1 is icon 6. These two choices are the 1 and 6 expected in the
    // toggle's extra bytes at the end.
    keys(BUT_RIGHT, 5);
    Press(BUT_ENTER);
    Redraw();
    ExpectFrame("tgledit_e2e");
    Press(BUT_EXIT);
    Hold(BUT_ENTER);
    ASSERT_EQ(PAGEID_LAYOUT, PAGE_GetID());
    Press(BUT_DOWN); /* the box, after the battery */
    Press(BUT_ENTER);
    // A new box starts at x = 40, y = 32. Ten steps right and two up take it to 50 and 30, the
    // values checked below.
    keys(BUT_RIGHT, 10); /* its value clear of the toggle */
    keys(BUT_UP, 2);
    Redraw();
    ExpectFrame("layout_e2e_moved");
    // The first EXIT lets go of the box that ENTER took hold of, and the second leaves the editor.
    keys(BUT_EXIT, 2);
    ASSERT_EQ(PAGEID_MAINCFG, PAGE_GetID());
    Hold(BUT_EXIT);
    ASSERT_EQ(PAGEID_MAIN, PAGE_GetID());

    // The slots keep the order of adding: the battery from the model file, then the box, then the
    // toggle.
    ASSERT_EQ(3, Count());
    EXPECT_EQ((unsigned)ELEM_SMALLBOX, ELEM_TYPE(E(1)));
    EXPECT_EQ(50u, ELEM_X(E(1)));
    EXPECT_EQ(30u, ELEM_Y(E(1)));
    EXPECT_EQ(63, E(1)->src);
    EXPECT_EQ((unsigned)ELEM_TOGGLE, ELEM_TYPE(E(2)));
    EXPECT_EQ(INP_GEAR0, E(2)->src);
    EXPECT_EQ((std::vector<u8>{1, 6, 0}), std::vector<u8>(E(2)->extra, E(2)->extra + 3));
    volatile s32 *raw = MIXER_GetInputs();
    // Both switch positions are set against each other, as on a real switch where one is on at a
    // time. Swapping them below must change the toggle's icon in the frame.
    raw[INP_GEAR0] = 10000;
    raw[INP_GEAR1] = -10000;
    Tick();
    ExpectFrame("main_layout_e2e");
    raw[INP_GEAR0] = -10000;
    raw[INP_GEAR1] = 10000;
    Tick();
    ExpectFrame("main_layout_e2e_gear1");
}
