/*
 * Checks the page table and the functions that read it, without the page fixture: titles, the menu
 * each page belongs to, the pages allowed as quick pages, and the step from one quick slot to the
 * next. Most checks are tables of inputs and expected results, with the failing input printed.
 * Only the quick page check changes shared state, Model.mixer_mode, and it sets the advanced mode
 * again at the end.
 */
#include "pages/128x64x1/pages.h"
#include "testhost.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(PageTable, TitlesAndCount)
{
    EXPECT_EQ(44, PAGE_GetNumPages());
    EXPECT_EQ(1, PAGE_GetStartPage());
    struct {
        int id;
        const char *name;
    } cases[] = {
        {PAGEID_MAIN, "Main page"},
        {PAGEID_MENU, "Main menu"},
        {PAGEID_SETTIMER, "Set permanent timer"},
        {PAGEID_ABOUT, "About Orvalinth"},
        {PAGEID_DREXP, "D/R & Exp"},
        {PAGEID_SWITCHASSIGN, "Switch assignment"},
        {PAGEID_RANGE, "Range Test"},
        {PAGEID_SPLASH, "Welcome"},
        {PAGEID_EDITLIMIT, ""},
        {PAGEID_LAYOUT, ""},
        {-1, ""},
        {PAGEID_LAST, ""},
    };
    // IDs outside the table, -1 and PAGEID_LAST, must give an empty string and not a null pointer,
    // which EXPECT_STREQ would report as different.
    for (auto &c : cases)
        EXPECT_STREQ(c.name, PAGE_GetName(c.id)) << c.id;
}

TEST(PageTable, MenuCodes)
{
    /* Pages listed in each menu for each mixer mode, in id order */
    auto listed = [](u8 menu, u8 mode) {
        std::vector<int> ids;
        // The menu code must match exactly, while the mode is tested as bits, so a page with both
        // mode bits is listed for both modes.
        for (int i = 0; i < PAGEID_LAST; i++)
            if ((pages[i].menu & MENU_MASK) == menu && (pages[i].menu & mode) == mode)
                ids.push_back(i);
        return ids;
    };
    EXPECT_EQ((std::vector<int>{PAGEID_MODELMNU, PAGEID_TXMENU, PAGEID_USB, PAGEID_DEBUGLOG, PAGEID_ABOUT}),
              listed(MENU_MAIN, 1));
    EXPECT_EQ((std::vector<int>{PAGEID_MODEL, PAGEID_MIXER, PAGEID_TIMER, PAGEID_TELEMCFG, PAGEID_TRIM, PAGEID_DATALOG,
                                PAGEID_MAINCFG}),
              listed(MENU_MODEL, 1));
    auto std_model = listed(MENU_MODEL, 2);
    EXPECT_EQ(16u, std_model.size());
    // Relies on these IDs being consecutive: the eleven pages from Reverse to Switch assignment
    // must all be in the standard menu.
    for (int id = PAGEID_REVERSE; id <= PAGEID_SWITCHASSIGN; id++)
        EXPECT_NE(std_model.end(), std::find(std_model.begin(), std_model.end(), id)) << id;
    EXPECT_EQ((std::vector<int>{PAGEID_TXCFG, PAGEID_CHANMON, PAGEID_TELEMMON, PAGEID_RANGE}), listed(MENU_TX, 2));
}

TEST(PageTable, ValidQuickPages)
{
    struct {
        u32 mode;
        int page;
        int valid;
    } cases[] = {
        {MIXER_ADVANCED, PAGEID_MIXER, 1},     {MIXER_STANDARD, PAGEID_MIXER, 0}, {MIXER_STANDARD, PAGEID_REVERSE, 1},
        {MIXER_ADVANCED, PAGEID_REVERSE, 0},   {MIXER_ADVANCED, PAGEID_TIMER, 1}, {MIXER_STANDARD, PAGEID_CHANMON, 1},
        {MIXER_ADVANCED, PAGEID_MAIN, 0},      {MIXER_ADVANCED, PAGEID_MENU, 0},  {MIXER_ADVANCED, PAGEID_SPLASH, 0},
        {MIXER_ADVANCED, PAGEID_EDITCURVE, 0}, {MIXER_ADVANCED, PAGEID_LAST, 0},  {MIXER_ADVANCED, -3, 0},
    };
    for (auto &c : cases) {
        // The answer depends on the current mixer mode: the mixer page is valid only in advanced
        // mode, Reverse only in standard mode.
        Model.mixer_mode = c.mode;
        // The double negation turns any nonzero answer into 1, so it can be compared with the
        // table.
        EXPECT_EQ(c.valid, !!PAGE_IsValidQuickPage(c.page)) << c.page << " mode " << c.mode;
    }
    Model.mixer_mode = MIXER_ADVANCED;
}

TEST(PageTable, QuickPagePositions)
{
    /* Slots [Timers, empty, Channel monitor, empty] */
    const u8 slots[4] = {PAGEID_TIMER, 0, PAGEID_CHANMON, 1};
    struct {
        int cur, dir, next;
    } cases[] = {
        {0, 1, 1},  {1, 1, 3},  {3, 1, 0},  /* forward: Timers, Channel monitor, main */
        {0, -1, 3}, {3, -1, 1}, {1, -1, 0}, /* backward */
        {0, 2, 1},  {0, 0, 3},              /* dir >= 1 forward, anything else back */
    };
    // Position 0 is the main page and position n is slot n - 1. Forward from 1, slots[1] holds 0
    // and is passed over, giving 3. Forward from 3, slots[3] holds 1 and is passed over too,
    // giving 0.
    for (auto &c : cases)
        EXPECT_EQ(c.next, PAGE_NextQuickPos(slots, c.cur, c.dir)) << c.cur << " " << c.dir;
    // With no usable slot the search must end at the main page in both directions instead of going
    // round for ever.
    const u8 none[4] = {0, 1, 0, 0};
    EXPECT_EQ(0, PAGE_NextQuickPos(none, 0, 1));
    EXPECT_EQ(0, PAGE_NextQuickPos(none, 0, -1));
}
