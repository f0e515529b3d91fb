/* The channel monitor: which entries each view lists, their values in
 * percent and bars, switching views, scrolling and updates on the tick. */
#include "inputs.h"
#include "page_fixture.h"
#include "pages/128x64x1/pagemem.h"

class Chantest : public PageTest
{
  protected:
    void SetUp() override
    {
        PageTest::SetUp();
        for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
            Channels[i] = 0;
        for (int i = 0; i <= NUM_SOURCES; i++)
            MIXER_GetInputs()[i] = 0;
    }
    void Open()
    {
        Start();
        PAGE_PushByID(PAGEID_MENU, 0);
        PAGE_PushByID(PAGEID_TXMENU, 0);
        PAGE_PushByID(PAGEID_CHANMON, 0);
        Tick();
    }
    /* The source numbers of the listed entries. */
    static std::vector<int> Entries()
    {
        std::vector<int> v;
        for (int i = 0; i < pagemem.u.chantest_page.num_bars; i++)
            v.push_back(pagemem.u.chantest_page.ch[i] + 1);
        return v;
    }
    static std::string Value(int w)
    {
        guiLabel_t *l = &gui_objs.u.chantest.value[w];
        return l->strCallback((guiObject_t *)l, l->cb_data);
    }
};

TEST_F(Chantest, MixerOutputsOfTheChannelsWithTemplates)
{
    for (int i = 0; i < 8; i++)
        Model.templates[i] = MIXERTEMPLATE_SIMPLE;
    const s32 out[8] = {10049, -10049, 5000, -2599, 99, -99, 12500, 0};
    for (int i = 0; i < 8; i++)
        Channels[i] = out[i];
    Open();
    EXPECT_EQ((std::vector<int>{23, 24, 25, 26, 27, 28, 29, 30}), Entries());
    /* rounded toward zero, in percent; the bars' markers at the +100 and -100 ticks */
    const char *want[8] = {"100", "-100", "50", "-25", "0", "0", "125", "0"};
    for (int w = 0; w < 8; w++)
        EXPECT_EQ(want[w], Value(w)) << w;
    /* 8 entries in 4 rows: all on screen, no scroll bar */
    ExpectFrame("chantest_mixer");
}

TEST_F(Chantest, VirtualChannelsAreListedAfterTheOutputs)
{
    Model.templates[2] = MIXERTEMPLATE_SIMPLE;
    Model.templates[OUTPUT_CHANNEL_COUNT + 1] = MIXERTEMPLATE_SIMPLE; /* Virt2 */
    MIXER_GetInputs()[SRC_VIRT1 + 1] = -7777;
    Open();
    EXPECT_EQ((std::vector<int>{SRC_CH1 + 2, SRC_VIRT1 + 1}), Entries());
    EXPECT_EQ("-77", Value(1));
}

TEST_F(Chantest, NoMixersNoEntries)
{
    Open();
    EXPECT_TRUE(Entries().empty());
    ExpectFrame("chantest_empty");
    Press(BUT_DOWN); /* an empty list takes no navigation */
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_TXMENU, PAGE_GetID());
}

TEST_F(Chantest, StickInputsAndSwitchingViews)
{
    Model.templates[0] = MIXERTEMPLATE_SIMPLE;
    Open();
    std::string mixer = TEST_FramePBM();
    Press(BUT_LEFT); /* already the mixer outputs: nothing changes */
    Tick();
    EXPECT_EQ(mixer, TEST_FramePBM());
    volatile s32 *raw = MIXER_GetInputs();
    raw[INP_AILERON] = 10000;
    raw[INP_ELEVATOR] = -5000;
    raw[INP_THROTTLE] = -10000;
    raw[INP_RUDDER] = 2500;
    raw[INP_AUX4] = 9999;
    raw[INP_RUD_DR1] = 10000;
    Press(BUT_RIGHT);
    Tick();
    std::vector<int> all;
    for (int i = 1; i <= INPUT_COUNT; i++)
        all.push_back(i);
    EXPECT_EQ(all, Entries());
    EXPECT_EQ("100", Value(0));
    EXPECT_EQ("-50", Value(1));
    ExpectFrame("chantest_stick");
    Press(BUT_RIGHT); /* already the stick inputs */
    Tick();
    ExpectFrame("chantest_stick");
    Press(BUT_LEFT);
    Tick();
    EXPECT_EQ(mixer, TEST_FramePBM());
}

TEST_F(Chantest, StickInputsScrollAndIgnoredInputsAreLeftOut)
{
    Transmitter.ignore_src = 1u << INP_AUX5 | 1u << INP_AUX6;
    Open();
    Press(BUT_RIGHT);
    Tick();
    std::vector<int> want;
    for (int i = 1; i <= INPUT_COUNT; i++)
        if (i != INP_AUX5 && i != INP_AUX6)
            want.push_back(i);
    EXPECT_EQ(want, Entries());
    /* 20 entries in 10 rows, 4 on screen (the last one cut): DOWN scrolls to the end */
    guiScrollable_t *s = &gui_objs.u.chantest.scrollable;
    EXPECT_EQ(4, GUI_ScrollableVisibleRows(s));
    for (int i = 0; i < 6; i++)
        Press(BUT_DOWN);
    GUI_RefreshScreen();
    EXPECT_EQ(7, GUI_ScrollableCurrentRow(s));
    ExpectFrame("chantest_stick_end");
    Press(BUT_DOWN);
    EXPECT_EQ(7, GUI_ScrollableCurrentRow(s));
    Press(BUT_UP);
    EXPECT_LT(GUI_ScrollableCurrentRow(s), 7);
}

TEST_F(Chantest, PpmInputsAsSourcesComeFirst)
{
    Model.num_ppmin = (u8)(PPM_IN_SOURCE << 6 | 4);
    MIXER_GetInputs()[SRC_PPM1 + 1] = 3000;
    Open();
    Press(BUT_RIGHT);
    Tick();
    std::vector<int> want = {SRC_PPM1, SRC_PPM1 + 1, SRC_PPM1 + 2, SRC_PPM1 + 3};
    for (int i = 1; i <= INPUT_COUNT; i++)
        want.push_back(i);
    EXPECT_EQ(want, Entries());
    EXPECT_EQ("30", Value(1));
    /* every PPM input with all 22 inputs: 30 entries, each stored */
    Model.num_ppmin = (u8)(PPM_IN_SOURCE << 6 | 8);
    MIXER_GetInputs()[INP_FMOD2] = -10000;
    PAGE_ChangeByID(PAGEID_CHANMON, 0);
    Tick();
    ASSERT_EQ(30u, Entries().size());
    EXPECT_EQ(-100, pagemem.u.chantest_page.pctvalue[29]);
    /* PPM inputs used by the trainer are not sources */
    Model.num_ppmin = (u8)(PPM_IN_TRAIN1 << 6 | 4);
    PAGE_ChangeByID(PAGEID_CHANMON, 0);
    EXPECT_EQ(22u, Entries().size());
}

static std::vector<int> pixels(void)
{
    std::vector<int> v;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++)
            v.push_back(TEST_Pixel(x, y));
    return v;
}

TEST_F(Chantest, TickRedrawsOnlyWhatChanged)
{
    for (int i = 0; i < 12; i++)
        Model.templates[i] = MIXERTEMPLATE_SIMPLE;
    Open();
    std::vector<int> before = pixels();
    Channels[1] = 100;   /* 1 %: the right half of the first row */
    Channels[11] = 5000; /* row 5, off screen */
    Tick();
    EXPECT_EQ("1", Value(1));
    EXPECT_EQ(50, pagemem.u.chantest_page.pctvalue[11]);
    std::vector<int> after = pixels();
    int changed = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++) {
            if (before[y * 128 + x] == after[y * 128 + x])
                continue;
            changed++;
            EXPECT_TRUE(x >= 63 && y >= HEADER_HEIGHT && y < HEADER_HEIGHT + 13) << x << "," << y;
        }
    EXPECT_GT(changed, 0);
    /* scrolled down, the value that changed off screen shows as it is now */
    Press(BUT_DOWN);
    Press(BUT_DOWN);
    GUI_RefreshScreen();
    int first = GUI_ScrollableCurrentRow(&gui_objs.u.chantest.scrollable);
    ASSERT_GE(first, 2);
    EXPECT_EQ("50", Value(2 * (5 - first) + 1));
}

TEST_F(Chantest, ViewIsKeptAcrossVisits)
{
    Open();
    Press(BUT_RIGHT);
    Press(BUT_EXIT);
    ASSERT_EQ(PAGEID_TXMENU, PAGE_GetID());
    PAGE_PushByID(PAGEID_CHANMON, 0);
    EXPECT_EQ(1, pagemem.u.chantest_page.type);
    /* a new start begins with the mixer outputs */
    Start();
    PAGE_ChangeByID(PAGEID_CHANMON, 0);
    EXPECT_EQ(0, pagemem.u.chantest_page.type);
}
