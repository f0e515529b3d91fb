/* The limits editor, reached from a channel's name in the mixer list. */
#include "mixer_fixture.h"

// Drives the channel limits page with simulated key presses and checks both the text a row shows
// and the field behind it. Edits go straight into Model.limits, with no working copy, so L() sees
// a press at once and the revert button has to put the old record back. OpenLimits() must run
// before a row is touched, and with channel 2, because L() is fixed to that index. The rows sit in
// a scrolling window, so Row() and RowText() first bring a row into view and may move the window
// as a side effect.
class LimitsEditor : public MixerPageTest
{
  protected:
    // These values are passed as row numbers to GUI_ShowScrollableRowCol(), so their order has to
    // match the rows on the page.
    enum { REVERSE, FAILSAFE, SAFETY, SAFEVAL, MINLIMIT, MAXLIMIT, SCALENEG, SCALEPOS, SUBTRIM, SPEED };
    static struct advlimit_obj *G() { return &gui_objs.u.advlimit; }
    void OpenLimits(int ch)
    {
        Start();
        // The mixer list goes underneath so that EXIT has a page to return to.
        PAGE_PushByID(PAGEID_MIXER, 0);
        PAGE_PushByID(PAGEID_EDITLIMIT, ch);
        GUI_RefreshScreen();
    }
    /* Selects the selector of row `row` (scrolling as DOWN would). */
    static void Row(int row) { GUI_SetSelected(GUI_ShowScrollableRowCol(&G()->scrollable, row, 0)); }
    static std::string RowText(int row) { return Text(GUI_ShowScrollableRowCol(&G()->scrollable, row, 0)); }
    static struct Limit &L() { return Model.limits[2]; }
};

TEST_F(LimitsEditor, FrameAndRows)
{
    OpenLimits(2);
    EXPECT_EQ(&G()->value[0], (guiTextSelect_t *)GUI_GetSelected());
    ExpectFrame("limits");
    EXPECT_EQ("Normal", RowText(REVERSE));
    EXPECT_EQ("Off", RowText(FAILSAFE));
    EXPECT_EQ("None", RowText(SAFETY));
    EXPECT_EQ("0", RowText(SAFEVAL));
    EXPECT_EQ("-150", RowText(MINLIMIT));
    EXPECT_EQ("150", RowText(MAXLIMIT));
    EXPECT_EQ("100", RowText(SCALENEG));
    EXPECT_EQ("100", RowText(SCALEPOS));
    EXPECT_EQ("0.0", RowText(SUBTRIM));
    EXPECT_EQ("0", RowText(SPEED));
    // Reading the SPEED row left the window scrolled down to it, and the second frame captures
    // that state.
    GUI_RefreshScreen();
    ExpectFrame("limits_scrolled");
}

TEST_F(LimitsEditor, ReverseMarksTheTitle)
{
    OpenLimits(2);
    Press(BUT_RIGHT);
    EXPECT_TRUE(L().flags & CH_REVERSE);
    EXPECT_EQ("!3-THR", Text((guiObject_t *)&G()->title));
    Press(BUT_RIGHT); /* already reversed */
    EXPECT_TRUE(L().flags & CH_REVERSE);
    Press(BUT_ENTER); /* toggles */
    EXPECT_FALSE(L().flags & CH_REVERSE);
    Press(BUT_ENTER);
    Press(BUT_LEFT);
    EXPECT_FALSE(L().flags & CH_REVERSE);
    EXPECT_EQ("Normal", SelectedText());
}

TEST_F(LimitsEditor, RangesOfTheNumberRows)
{
    // The cases share one record, so their order counts: SCALENEG runs after SCALEPOS was taken
    // down to 1, and the checks after the loop see the last value each row was left at.
    struct {
        int row;
        int presses; /* RIGHT (>0) or LEFT (<0): a press, then held for 25 s */
        std::string text;
    } cases[] = {
        {MINLIMIT, -1, "-250"}, {MINLIMIT, 1, "0"},  {MAXLIMIT, 1, "250"}, {MAXLIMIT, -1, "0"},
        {SCALEPOS, 1, "250"},   {SCALEPOS, -1, "1"}, {SUBTRIM, 1, "50.0"}, {SUBTRIM, -1, "-50.0"},
        {SPEED, 1, "250"},      {SPEED, -1, "0"},    {SCALENEG, -1, "1"},
    };
    OpenLimits(2);
    for (auto &c : cases) {
        Row(c.row);
        int b = c.presses > 0 ? BUT_RIGHT : BUT_LEFT;
        Press(b);
        HoldFor(b, 25000);
        EXPECT_EQ(c.text, SelectedText()) << "row " << c.row;
    }
    EXPECT_EQ(0, L().min);
    EXPECT_EQ(0, L().max);
    EXPECT_EQ(1, L().servoscale);
    // Stored in tenths: -500 is the "-50.0" shown.
    EXPECT_EQ(-500, L().subtrim);
    EXPECT_EQ(0, L().speed);
}

TEST_F(LimitsEditor, SubtrimShownInTenths)
{
    L().subtrim = -15;
    OpenLimits(2);
    EXPECT_EQ("-1.5", RowText(SUBTRIM));
    L().subtrim = 7;
    EXPECT_EQ("0.7", RowText(SUBTRIM));
    // Between 0 and -1 the sign needs care: -5 / 10 is 0 in integers, which alone would lose the
    // minus.
    L().subtrim = -5;
    EXPECT_EQ("-0.5", RowText(SUBTRIM));
}

TEST_F(LimitsEditor, NegativeScaleFollowsThePositiveOne)
{
    OpenLimits(2);
    Row(SCALENEG);
    Press(BUT_LEFT);
    EXPECT_EQ(99, L().servoscale_neg);
    Press(BUT_RIGHT); /* back to the positive scale: stored as 0 */
    EXPECT_EQ(0, L().servoscale_neg);
    Row(SCALEPOS);
    PressN(BUT_RIGHT, 3);
    EXPECT_EQ(103, L().servoscale);
    EXPECT_EQ("103", RowText(SCALENEG));
    // A stored 0 means "same as the positive scale", so the row reads 103 while the field itself
    // stays unchanged.
    EXPECT_EQ(0, L().servoscale_neg);
}

TEST_F(LimitsEditor, FailsafeOnlyWhenEnabled)
{
    OpenLimits(2);
    Row(FAILSAFE);
    // The value and its enable flag are separate: 20 is stored here, yet the row reads "Off" until
    // the flag is set.
    L().failsafe = 20;
    EXPECT_EQ("Off", SelectedText());
    EXPECT_FALSE(GUI_IsTextSelectEnabled(GUI_GetSelected())); /* no value to step while off */
    Press(BUT_ENTER);
    EXPECT_TRUE(L().flags & CH_FAILSAFE_EN);
    EXPECT_EQ("20", SelectedText());
    PressN(BUT_LEFT, 3);
    EXPECT_EQ(17, L().failsafe);
    HoldFor(BUT_LEFT, 5000);
    EXPECT_EQ(-125, L().failsafe);
    Press(BUT_ENTER);
    EXPECT_EQ("Off", SelectedText());
    EXPECT_FALSE(L().flags & CH_FAILSAFE_EN);
    /* with the value disabled an arrow acts like ENTER: on again, the value kept */
    Press(BUT_RIGHT);
    EXPECT_TRUE(L().flags & CH_FAILSAFE_EN);
    EXPECT_EQ(-125, L().failsafe);
}

TEST_F(LimitsEditor, SafetySwitchAndValue)
{
    OpenLimits(2);
    Row(SAFEVAL);
    Press(BUT_RIGHT);
    EXPECT_EQ(0, L().safetyval); /* no switch: no value */
    Row(SAFETY);
    EXPECT_FALSE(((guiTextSelect_t *)GUI_GetSelected())->enable & 2); /* nothing to invert */
    /* flipping a switch while the selector is selected picks it */
    gui.gear = 1;
    // Hands the input change straight to the selected selector, so the SAFETY row has to be
    // selected first.
    GUI_HandleInput(INP_GEAR1, 10000);
    EXPECT_EQ(INP_GEAR1, L().safetysw);
    Press(BUT_ENTER);
    EXPECT_EQ(INP_GEAR1 | SOURCE_INVERTED, L().safetysw);
    EXPECT_EQ("!GEAR1", SelectedText());
    Row(SAFEVAL);
    EXPECT_TRUE(GUI_IsTextSelectEnabled(GUI_GetSelected()));
    HoldFor(BUT_RIGHT, 5000);
    EXPECT_EQ(150, L().safetyval);
    /* clearing the switch resets the value and disables it */
    Row(SAFETY);
    PressN(BUT_LEFT, 30);
    // Masked so that only the source counts, whatever the inversion bit set earlier holds.
    EXPECT_EQ(0, L().safetysw & SOURCE_MASK);
    EXPECT_EQ(0, L().safetyval);
    EXPECT_EQ("0", RowText(SAFEVAL));
    EXPECT_FALSE(GUI_IsTextSelectEnabled(GUI_ShowScrollableRowCol(&G()->scrollable, SAFEVAL, 0)));
}

TEST_F(LimitsEditor, ChangesActAtOnceRevertUndoesThem)
{
    SetChannel(2, MIXERTEMPLATE_SIMPLE, {Mix(2, INP_AILERON)});
    gui.aileron = 8; /* +60 % */
    MIXER_CalcChannels();
    EXPECT_EQ(6000, Channels[2]);
    struct Limit before = L();
    OpenLimits(2);
    Press(BUT_RIGHT); /* reverse */
    Row(MAXLIMIT);
    HoldFor(BUT_LEFT, 2000); /* max 150 % down to 50 % */
    // The hold only gets near the target, so single presses cover the rest; the count of 60 keeps
    // a stuck value from looping forever.
    for (int i = 0; i < 60 && L().max != 50; i++)
        Press(L().max < 50 ? BUT_RIGHT : BUT_LEFT);
    EXPECT_EQ(50, L().max);
    Row(SUBTRIM);
    PressN(BUT_RIGHT, 3);
    MIXER_CalcChannels();
    // 100 % is 10000 here, so three sub-trim steps of 0.1 % add 30: -6000 + 30 = -5970.
    EXPECT_EQ(-6000 + 30, Channels[2]); /* reversed, sub-trim; the end point is on the other side */
    Row(MINLIMIT);
    HoldFor(BUT_RIGHT, 2500); /* min -150 % up to -30 % */
    // min holds the size of the limit without its sign, 30 for -30 %, so RIGHT, which raises the
    // shown limit towards 0, makes the field smaller.
    for (int i = 0; i < 60 && L().min != 30; i++)
        Press(L().min > 30 ? BUT_RIGHT : BUT_LEFT);
    MIXER_CalcChannels();
    // The -5970 from before is now cut off at the limit.
    EXPECT_EQ(-3000, Channels[2]); /* min limit now -30 % */
    GUI_SetSelected((guiObject_t *)&G()->revert);
    Press(BUT_ENTER);
    // Compares the whole record, so the reverse flag, both end points and the sub-trim must all be
    // back.
    EXPECT_EQ(0, memcmp(&before, &L(), sizeof(before)));
    MIXER_CalcChannels();
    EXPECT_EQ(6000, Channels[2]);
    EXPECT_EQ("Normal", RowText(REVERSE));
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_MIXER, PAGE_GetID());
}
