/* The standard-mode pages with one row per channel: Reverse, Subtrim,
 * Travel adjust and Fail-safe; each edits the channels' limits. */
#include "std_pages_fixture.h"

// Drives the one-row-per-channel pages with simulated key presses, then checks both the text of
// the selected field and the value stored in Model.limits. A test opens its page first, because
// Channel() picks the list to search from the page that is current. Rows() and Name() read the
// list in stdchan, so they do not serve Travel adjust, which has its own. Limits are tested by
// stepping past them and expecting the end value.
class StdChannelPages : public StdPages
{
  protected:
    /* Selects channel ch's selector (col 1: the second, on Travel adjust). */
    static void Channel(int ch, int col = 0)
    {
        guiScrollable_t *s =
            PAGE_GetID() == PAGEID_TRAVELADJ ? &gui_objs.u.stdtravel.scrollable : &gui_objs.u.stdchan.scrollable;
        // The row may be scrolled out of view, so it is shown first; the call gives back the
        // object for that row and column, which is then selected.
        GUI_SetSelected(GUI_ShowScrollableRowCol(s, ch, col));
        Tick();
    }
    static int Rows() { return gui_objs.u.stdchan.scrollable.item_count; }
    static std::string Name(int ch)
    {
        guiScrollable_t *s = &gui_objs.u.stdchan.scrollable;
        GUI_ShowScrollableRowCol(s, ch, 0);
        // name[] is indexed by place on screen, not by channel: with row 4 at the top, channel 5
        // is name[1]. The row has to be shown before the top row is read.
        return LabelText(&gui_objs.u.stdchan.name[ch - GUI_ScrollableCurrentRow(s)]);
    }
};

TEST_F(StdChannelPages, ChannelNamesFollowTheProtocol)
{
    Model.num_channels = 12;
    Open(PAGEID_REVERSE);
    EXPECT_EQ("Reverse", Header());
    EXPECT_EQ(12, Rows()) << "one row per channel in use";
    const char *const devo[] = {"1-ELE",  "2-AIL",  "3-THR",  "4-RUD",   "5-GEAR",  "6-PIT",
                                "7-AUX2", "8-AUX3", "9-AUX4", "10-AUX5", "11-AUX6", "12-AUX7"};
    for (int ch = 0; ch < 12; ch++)
        EXPECT_EQ(devo[ch], Name(ch));
    // The protocol decides the order of the first channels: throttle is third for DEVO and FlySky
    // but first for DSMX, and PPM has plain numbers there.
    struct {
        int protocol;
        const char *first, *third;
    } orders[] = {{PROTOCOL_DSMX, "1-THR", "3-ELE"}, {PROTOCOL_FLYSKY, "1-AIL", "3-THR"}, {PROTOCOL_PPM, "Ch1", "Ch3"}};
    for (auto &o : orders) {
        Model.protocol = (u8)o.protocol;
        // Opens the page afresh so that the names are built for the protocol just set.
        PAGE_ChangeByID(PAGEID_REVERSE, 0);
        EXPECT_EQ(o.first, Name(0)) << ProtocolNames[o.protocol];
        EXPECT_EQ(o.third, Name(2)) << ProtocolNames[o.protocol];
        // The sixth name is the same for these protocols, even for PPM, whose first and third
        // channels have no function name.
        EXPECT_EQ("6-PIT", Name(5));
    }
}

TEST_F(StdChannelPages, Reverse)
{
    Open(PAGEID_REVERSE);
    EXPECT_EQ(8, Rows());
    ExpectFrame("std_reverse");
    EXPECT_EQ("Normal", SelectedText());
    Press(BUT_RIGHT);
    EXPECT_EQ("Reversed", SelectedText());
    EXPECT_TRUE(Model.limits[0].flags & CH_REVERSE);
    // A second RIGHT stays on Reversed: the choice does not wrap round to Normal.
    Press(BUT_RIGHT);
    EXPECT_TRUE(Model.limits[0].flags & CH_REVERSE);
    // Channel 7 is the last of the eight rows, so this also scrolls the list for the second frame.
    Channel(7);
    Press(BUT_RIGHT);
    EXPECT_TRUE(Model.limits[7].flags & CH_REVERSE);
    Press(BUT_LEFT);
    EXPECT_FALSE(Model.limits[7].flags & CH_REVERSE);
    EXPECT_EQ("Normal", SelectedText());
    Tick();
    ExpectFrame("std_reverse_scrolled");
}

TEST_F(StdChannelPages, Subtrim)
{
    // Subtrim is stored in tenths: -5 shows as -0.5 and 123 as 12.3.
    Model.limits[1].subtrim = -5;
    Model.limits[2].subtrim = 123;
    Open(PAGEID_SUBTRIM);
    EXPECT_EQ("0.0", SelectedText());
    Channel(1);
    EXPECT_EQ("-0.5", SelectedText());
    Channel(2);
    EXPECT_EQ("12.3", SelectedText());
    Step(BUT_RIGHT, 1, true);
    EXPECT_EQ(128, Model.limits[2].subtrim) << "a long press steps by 5";
    Press(BUT_RIGHT);
    EXPECT_EQ(129, Model.limits[2].subtrim);
    // 80 long steps of 5 from 129 would give 529; the value stops at 500.
    Step(BUT_RIGHT, 80, true);
    EXPECT_EQ(500, Model.limits[2].subtrim);
    EXPECT_EQ("50.0", SelectedText());
    Channel(3);
    // 110 long steps would reach -550, past the lower end of -500.
    Step(BUT_LEFT, 110, true);
    EXPECT_EQ(-500, Model.limits[3].subtrim);
    EXPECT_EQ("-50.0", SelectedText());
    Tick();
    ExpectFrame("std_subtrim");
}

TEST_F(StdChannelPages, TravelAdjust)
{
    Open(PAGEID_TRAVELADJ);
    ExpectFrame("std_traveladj");
    EXPECT_EQ("-100", SelectedText()) << "Down shows the one scale while there is no second";
    /* Up to 160: the end point follows above 150 */
    Channel(0, 1);
    EXPECT_EQ("+100", SelectedText());
    // 12 long steps of 5 take Up from 100 to 160. Once the two sides differ, Down needs its own
    // scale, so servoscale_neg now holds the 100 that both had shared.
    Step(BUT_RIGHT, 12, true);
    EXPECT_EQ(160, Model.limits[0].servoscale);
    EXPECT_EQ(160, Model.limits[0].max);
    EXPECT_EQ(100, Model.limits[0].servoscale_neg) << "the down side keeps its travel";
    // 160 - 8 * 5 = 120. The scale shrinks freely, while the end point in max comes back no
    // further than 150.
    Step(BUT_LEFT, 8, true);
    EXPECT_EQ(120, Model.limits[0].servoscale);
    EXPECT_EQ(150, Model.limits[0].max) << "never below 150";
    // 120 + 20 * 5 would be 220; the scale ends at 175.
    Step(BUT_RIGHT, 20, true);
    EXPECT_EQ(175, Model.limits[0].servoscale);
    /* Down to the same magnitude as Up: one scale again */
    Channel(0, 0);
    EXPECT_EQ("-100", SelectedText());
    // The Down side shows a negative number but is stored as a magnitude, in min as well. LEFT
    // makes it larger: 100 + 100 is cut to 175, which equals Up, and a servoscale_neg of 0 stands
    // for one shared scale.
    Step(BUT_LEFT, 20, true);
    EXPECT_EQ(175, Model.limits[0].min);
    EXPECT_EQ(0, Model.limits[0].servoscale_neg) << "equal to Up: cleared";
    EXPECT_EQ("-175", SelectedText());
    // RIGHT moves towards zero: 175 - 5 * 5 = 150. This differs from Up again, so the second scale
    // returns.
    Step(BUT_RIGHT, 5, true);
    EXPECT_EQ(150, Model.limits[0].servoscale_neg);
    EXPECT_EQ(150, Model.limits[0].min);
    // Stops at 1, not 0, since a stored 0 would mean that Down uses the scale of Up.
    Step(BUT_RIGHT, 40, true);
    EXPECT_EQ(1, Model.limits[0].servoscale_neg);
    EXPECT_EQ("-1", SelectedText());
    /* Up stays at 1 at least */
    Channel(1, 1);
    Step(BUT_LEFT, 30, true);
    EXPECT_EQ(1, Model.limits[1].servoscale);
    EXPECT_EQ("+1", SelectedText());
}

TEST_F(StdChannelPages, FailSafe)
{
    Open(PAGEID_FAILSAFE);
    EXPECT_EQ("Off", SelectedText());
    // RIGHT must leave the stored value alone as well as the text, hence the check of failsafe
    // below.
    Press(BUT_RIGHT);
    EXPECT_EQ("Off", SelectedText()) << "no value while off";
    EXPECT_EQ(0, Model.limits[0].failsafe);
    Press(BUT_ENTER);
    EXPECT_TRUE(Model.limits[0].flags & CH_FAILSAFE_EN);
    EXPECT_EQ("0", SelectedText());
    // 30 long steps of 5 would be 150; the value stops at 125. The 60 steps back would pass -125
    // in the same way.
    Step(BUT_RIGHT, 30, true);
    EXPECT_EQ(125, Model.limits[0].failsafe);
    Step(BUT_LEFT, 60, true);
    EXPECT_EQ(-125, Model.limits[0].failsafe);
    Tick();
    ExpectFrame("std_failsafe");
    Press(BUT_ENTER);
    EXPECT_FALSE(Model.limits[0].flags & CH_FAILSAFE_EN);
    EXPECT_EQ("Off", SelectedText());
    EXPECT_EQ(-125, Model.limits[0].failsafe) << "the value is kept for next time";
}

TEST_F(StdChannelPages, ModelMenuOpensTheStandardPages)
{
    Start();
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    // Listed in the order of the menu entries, because the loop moves down one entry per page.
    const int pages[] = {PAGEID_REVERSE,    PAGEID_DREXP,     PAGEID_SUBTRIM,     PAGEID_TRAVELADJ,
                         PAGEID_THROCURVES, PAGEID_PITCURVES, PAGEID_THROHOLD,    PAGEID_GYROSENSE,
                         PAGEID_SWASH,      PAGEID_FAILSAFE,  PAGEID_SWITCHASSIGN};
    Press(BUT_DOWN); /* past Model setup */
    for (int id : pages) {
        Press(BUT_ENTER);
        EXPECT_EQ(id, PAGE_GetID());
        Press(BUT_EXIT);
        // An assertion, because the next keys make sense only in the menu. The menu must also come
        // back with the same entry selected, or the single DOWN would land on the wrong page.
        ASSERT_EQ(PAGEID_MODELMNU, PAGE_GetID());
        Press(BUT_DOWN);
    }
}
