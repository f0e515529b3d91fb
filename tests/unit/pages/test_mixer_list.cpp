/* The mixer list: rows, names, opening the editor and the limits, renaming a
 * virtual channel, reordering the channels. */
#include "config/modelfile.h"
#include "mixer_fixture.h"

class MixerListPage : public MixerPageTest
{
  protected:
    static guiScrollable_t *List() { return &gui_objs.u.advmixer.scrollable; }
    /* The sample model of the list's frames: a simple, an Expo&DR, a complex
     * and a fixed-value channel, channel 1 reversed. */
    static void SampleModel()
    {
        SetChannel(0, MIXERTEMPLATE_SIMPLE, {Mix(0, INP_ELEVATOR)});
        SetChannel(2, MIXERTEMPLATE_EXPO_DR, {Mix(2, INP_THROTTLE), Mix(2, INP_THROTTLE, CURVE_EXPO, 50, INP_GEAR1)});
        SetChannel(4, MIXERTEMPLATE_COMPLEX, {Mix(4, INP_GEAR1), Mix(4, INP_AUX4)});
        SetChannel(5, MIXERTEMPLATE_SIMPLE, {Mix(5, 0, CURVE_FIXED, 50)});
        Model.limits[0].flags |= CH_REVERSE;
    }
};

TEST_F(MixerListPage, ListsOutputsThenVirtualChannels)
{
    OpenList();
    EXPECT_EQ(18, List()->item_count); /* 8 outputs and 10 virtual channels */
    Model.num_channels = 12;
    PAGE_ChangeByID(PAGEID_MIXER, 0);
    EXPECT_EQ(22, List()->item_count);
}

TEST_F(MixerListPage, FramesTopAndScrolled)
{
    SampleModel();
    OpenList();
    ExpectFrame("mixer_list");
    /* down past the outputs: the virtual channels are rename buttons */
    PressN(BUT_DOWN, 2 * 9);
    GUI_RefreshScreen();
    ExpectFrame("mixer_list_scrolled");
}

TEST_F(MixerListPage, ChannelNames)
{
    SampleModel();
    auto name = [](int ch) { return std::string(MIXPAGE_ChanNameProtoCB(NULL, (const void *)(uintptr_t)ch)); };
    EXPECT_EQ("!1-ELE", name(0)); /* DEVO's order: ELE AIL THR RUD GEAR */
    EXPECT_EQ("2-AIL", name(1));
    EXPECT_EQ("5-GEAR", name(4));
    EXPECT_EQ("Ch6", name(5));
    EXPECT_EQ("Virt1", name(12));
    strcpy(Model.virtname[1], "Flaps");
    EXPECT_EQ("Flaps", name(13));
    Model.protocol = PROTOCOL_NONE; /* no channel order: plain names */
    EXPECT_EQ("!Ch1", name(0));
    /* a helicopter with a swash output takes virtual channels 1-3 as cyclic inputs */
    Model.type = MODELTYPE_HELI;
    EXPECT_EQ("Virt1", name(12));
    Model.templates[1] = MIXERTEMPLATE_CYC2;
    EXPECT_EQ("CYC-AIL", name(12));
    EXPECT_EQ("CYC-ELE", name(13));
    EXPECT_EQ("CYC-COL", name(14));
    EXPECT_EQ("Virt4", name(15));
    Model.templates[1] = MIXERTEMPLATE_NONE;
    Model.templates[9] = MIXERTEMPLATE_CYC1; /* beyond num_channels: not counted */
    EXPECT_EQ("Virt1", name(12));
}

TEST_F(MixerListPage, RowColumns)
{
    SampleModel();
    OpenList();
    struct advmixer_obj *g = &gui_objs.u.advmixer;
    /* row 0: channel 1, Simple, source ELE */
    EXPECT_EQ("!1-ELE", Text((guiObject_t *)&g->limit[0]));
    EXPECT_EQ("Simple", Text((guiObject_t *)&g->tmpl[0]));
    EXPECT_EQ("ELE", Text((guiObject_t *)&g->src[0]));
    /* channel 2 has no mixer: no source label */
    EXPECT_EQ("None", Text((guiObject_t *)&g->tmpl[1]));
    EXPECT_FALSE(g->src[1].header.flags & OBJ_USED);
    EXPECT_EQ("Expo&DR", Text((guiObject_t *)&g->tmpl[2]));
    EXPECT_EQ("Complex", Text((guiObject_t *)&g->tmpl[4]));
    /* a fixed value reads no source: nothing in column 3 */
    GUI_ShowScrollableRowCol(List(), 5, 0);
    int rel = 5 - GUI_ScrollableCurrentRow(List());
    EXPECT_EQ("Simple", Text((guiObject_t *)&g->tmpl[rel]));
    EXPECT_FALSE(g->src[rel].header.flags & OBJ_USED);
}

TEST_F(MixerListPage, LimitButtonOpensLimitsOfItsChannel)
{
    OpenList();
    PressN(BUT_DOWN, 4); /* row 2, its limits button */
    EXPECT_EQ("3-THR", SelectedText());
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_EDITLIMIT, PAGE_GetID());
    EXPECT_EQ(&Model.limits[2], MP.limit);
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_MIXER, PAGE_GetID());
    EXPECT_EQ("3-THR", SelectedText()); /* the list kept its place */
}

TEST_F(MixerListPage, RenameVirtualChannel)
{
    OpenList();
    SelectText("Virt1");
    Press(BUT_ENTER);
    EXPECT_TRUE(PAGE_GetModal());
    EXPECT_EQ("Virt1", std::string(MP.virtname));
    /* DEL once, then a: "Virta" */
    PressN(BUT_DOWN, 2);
    PressN(BUT_RIGHT, 8); /* row 2: CAPS z x c v b n m DEL */
    Press(BUT_ENTER);
    PressN(BUT_UP, 1);
    PressN(BUT_LEFT, 20); /* row 1 wraps: back on A */
    for (int i = 0; GUI_IsModal() && i < 20 && ((guiKeyboard_t *)GUI_IsModal())->lastchar != 'A'; i++)
        Press(BUT_RIGHT);
    Press(BUT_ENTER);
    EXPECT_EQ("Virta", std::string(MP.virtname));
    /* page changes are refused while the keyboard is open */
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    EXPECT_EQ(PAGEID_MIXER, PAGE_GetID());
    /* DONE: bottom row, last key */
    PressN(BUT_DOWN, 2);
    PressN(BUT_LEFT, 1);
    Press(BUT_ENTER);
    EXPECT_FALSE(GUI_IsModal());
    EXPECT_FALSE(PAGE_GetModal());
    EXPECT_STREQ("Virta", Model.virtname[0]);
    GUI_RefreshScreen();
    EXPECT_EQ("Virta", SelectedText());
}

TEST_F(MixerListPage, RenameCancelledKeepsName)
{
    strcpy(Model.virtname[0], "Flaps");
    OpenList();
    SelectText("Flaps");
    Press(BUT_ENTER);
    EXPECT_EQ("Flaps", std::string(MP.virtname));
    Press(BUT_ENTER); /* Q */
    Press(BUT_EXIT);
    EXPECT_FALSE(PAGE_GetModal());
    EXPECT_STREQ("Flaps", Model.virtname[0]);
    EXPECT_EQ(PAGEID_MIXER, PAGE_GetID()); /* EXIT closed the keyboard, not the page */
}

TEST_F(MixerListPage, CyclicInputsAreLabels)
{
    Model.type = MODELTYPE_HELI;
    SetChannel(12, MIXERTEMPLATE_SIMPLE, {Mix(12, INP_AILERON)});
    Model.templates[0] = MIXERTEMPLATE_CYC1;
    OpenList();
    GUI_ShowScrollableRowCol(List(), 8, 0);
    int rel = 8 - GUI_ScrollableCurrentRow(List());
    struct advmixer_obj *g = &gui_objs.u.advmixer;
    EXPECT_TRUE(g->name[rel].header.flags & OBJ_USED);
    EXPECT_EQ("CYC-AIL", Text((guiObject_t *)&g->name[rel]));
    EXPECT_FALSE(g->limit[rel].header.flags & OBJ_USED);
}

TEST_F(MixerListPage, OpeningTheEditorLoadsWorkingCopies)
{
    Mixer high = Mix(2, INP_THROTTLE), mid = Mix(2, INP_THROTTLE, CURVE_EXPO, 50, INP_GEAR1);
    mid.curve.points[0] = 40;
    SetChannel(2, MIXERTEMPLATE_EXPO_DR, {high, mid});
    OpenEditor(2);
    EXPECT_EQ(MIXERTEMPLATE_EXPO_DR, MP.cur_template);
    EXPECT_EQ(2, MP.channel);
    EXPECT_EQ(&Model.limits[2], MP.limit);
    EXPECT_EQ(2, MP.num_complex_mixers);
    EXPECT_EQ(INP_THROTTLE, MP.mixer[0].src);
    EXPECT_EQ(INP_GEAR1, MP.mixer[1].sw);
    EXPECT_EQ(0xfe, MP.link_curves); /* the mid rate has its own curve; the low rate (none) is linked */
    for (int i = 2; i < MIXPAGE_NUM_MIXERS; i++) {
        EXPECT_EQ(0, MP.mixer[i].src) << i;
        EXPECT_EQ(2, MP.mixer[i].dest) << i;
        EXPECT_EQ(100, MP.mixer[i].scalar) << i;
        EXPECT_EQ(CURVE_EXPO, MP.mixer[i].curve.type) << i;
    }
}

TEST_F(MixerListPage, LongRightReordersChannels)
{
    SampleModel();
    Model.limits[2].subtrim = 25;
    OpenList();
    Hold(BUT_RIGHT);
    ASSERT_EQ(PAGEID_REORDER, PAGE_GetID());
    GUI_RefreshScreen();
    ExpectFrame("reorder_channels");
    /* no insertion or removal for channels */
    EXPECT_FALSE(gui_objs.u.reorder.insert.header.flags & OBJ_USED);
    /* entry 3 (Ch3) up twice: 3, 1, 2, 4, ... */
    Press(BUT_DOWN); /* Dn */
    Press(BUT_DOWN); /* the entry selector */
    PressN(BUT_RIGHT, 2);
    EXPECT_EQ("3-THR", SelectedText());
    Press(BUT_UP);
    Press(BUT_UP); /* Up */
    Press(BUT_ENTER);
    Press(BUT_ENTER);
    EXPECT_EQ(3, MP.list[0]);
    EXPECT_EQ(1, MP.list[1]);
    EXPECT_EQ(2, MP.list[2]);
    EXPECT_EQ(4, MP.list[3]);
    /* Save */
    PressN(BUT_UP, 1);
    EXPECT_EQ("Save", SelectedText());
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_MIXER, PAGE_GetID());
    /* old channel 3 is now channel 1 with its mixers, template and limits */
    auto ch0 = Mixers(0);
    ASSERT_EQ(2u, ch0.size());
    EXPECT_EQ(INP_THROTTLE, ch0[0].src);
    EXPECT_EQ(MIXERTEMPLATE_EXPO_DR, Model.templates[0]);
    EXPECT_EQ(25, Model.limits[0].subtrim);
    auto ch1 = Mixers(1);
    ASSERT_EQ(1u, ch1.size());
    EXPECT_EQ(INP_ELEVATOR, ch1[0].src);
    EXPECT_TRUE(Model.limits[1].flags & CH_REVERSE);
    EXPECT_EQ(0u, Mixers(2).size());
    EXPECT_EQ(MIXERTEMPLATE_NONE, Model.templates[2]);
    EXPECT_EQ(2u, Mixers(4).size()); /* untouched channels stay */
    /* the list stays grouped by channel */
    for (int i = 1; i < MIXER_COUNT && Model.mixers[i].src; i++)
        EXPECT_LE(Model.mixers[i - 1].dest, Model.mixers[i].dest) << i;
}

TEST_F(MixerListPage, ChannelReorderToOutputFromVirtualGivesDefaultLimits)
{
    SetChannel(12, MIXERTEMPLATE_SIMPLE, {Mix(12, INP_AUX4)});
    Model.limits[0].max = 80;
    strcpy(Model.virtname[0], "Mine");
    OpenList();
    /* Virt1 (entry 13) moved up to the top */
    auto virt1_to_top = [this]() {
        Hold(BUT_RIGHT);
        Press(BUT_DOWN);
        Press(BUT_DOWN);
        PressN(BUT_RIGHT, 12);
        Press(BUT_UP);
        Press(BUT_UP);
        PressN(BUT_ENTER, 12);
        EXPECT_EQ(13, MP.list[0]);
    };
    virt1_to_top();
    Press(BUT_EXIT); /* nothing changes */
    EXPECT_EQ(PAGEID_MIXER, PAGE_GetID());
    EXPECT_EQ(80, Model.limits[0].max);
    EXPECT_EQ(1u, Mixers(12).size());
    virt1_to_top();
    Press(BUT_UP);
    Press(BUT_ENTER); /* Save */
    auto ch0 = Mixers(0);
    ASSERT_EQ(1u, ch0.size());
    EXPECT_EQ(INP_AUX4, ch0[0].src);
    EXPECT_EQ(150, Model.limits[0].max); /* a virtual channel had no limits: defaults */
    EXPECT_EQ(100, Model.limits[0].servoscale);
    EXPECT_EQ(MIXERTEMPLATE_SIMPLE, Model.templates[0]);
    EXPECT_STREQ("Mine", Model.virtname[0]); /* names stay where they are */
    /* old channel 1 moved down one place to channel 2 */
    EXPECT_EQ(80, Model.limits[1].max);
}

TEST_F(MixerListPage, ChannelCopiesThatDoNotFitChangeNothing)
{
    /* 80 mixers on channel 1 and 8 on channel 2: copying channel 1 over
     * channel 3 would need 160 */
    std::vector<struct Mixer> many(80, Mix(0, INP_AILERON));
    SetChannel(0, MIXERTEMPLATE_COMPLEX, many);
    SetChannel(1, MIXERTEMPLATE_COMPLEX, std::vector<struct Mixer>(8, Mix(1, INP_ELEVATOR)));
    struct Model before = Model;
    OpenList();
    Hold(BUT_RIGHT);
    Press(BUT_DOWN);
    Press(BUT_DOWN);
    Press(BUT_DOWN); /* Copy To */
    Press(BUT_DOWN); /* its target */
    PressN(BUT_RIGHT, 2);
    Press(BUT_UP);
    Press(BUT_ENTER); /* entry 1 over entry 3 */
    EXPECT_EQ(1, MP.list[2]);
    SelectText("Save");
    Press(BUT_ENTER);
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(0, memcmp(&before, &Model, sizeof(Model)));
    EXPECT_NE(std::string::npos, TEST_Console().find("Need more than 88 mixers"));
    Press(BUT_ENTER); /* Ok */
    EXPECT_EQ(PAGEID_REORDER, PAGE_GetID());
}

/* The frames the end-to-end test compares on a fresh model (models/default.ini). */
TEST_F(MixerListPage, FreshModelFrames)
{
    CONFIG_ReadModel(0);
    MIXER_CalcChannels();
    OpenList();
    ExpectFrame("mixer_list_fresh");
    guiButton_t *ch5 = TemplateButtonOf(4);
    EXPECT_EQ("Simple", Text((guiObject_t *)ch5));
    Press(BUT_ENTER);
    GUI_RefreshScreen();
    ExpectFrame("mixer_simple_fresh");
}
