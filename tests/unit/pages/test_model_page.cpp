/* The model setup page: its rows, each value's rules, the keyboards, the
 * protocol change with its restart, and the mixer mode switch. */
#include "config/template.h"
#include "model_pages_fixture.h"
#include "stdmixer.h"

// Row() and ProtocolRow() place the selection, then the tests act through key presses as a user
// would. Count() tells which commands reached the protocol, which is how a start, stop or bind is
// seen.
class ModelPage : public ModelPages
{
  protected:
    /* Selects row `item` (0 File ... 9 Mixer GUI) and its second widget. */
    static void Row(int item)
    {
        guiScrollable_t *s = &gui_objs.u.modelpage.scrollable;
        // Row 6 holds two widgets, and column 1 is its button (Re-Init or Bind). The protocol
        // selector in column 0 is reached with ProtocolRow().
        GUI_SetSelected(GUI_ShowScrollableRowCol(s, item, item == 6 ? 1 : 0));
        Tick();
    }
    static void ProtocolRow()
    {
        GUI_SetSelected(GUI_ShowScrollableRowCol(&gui_objs.u.modelpage.scrollable, 6, 0));
        Tick();
    }
};

// Walks the whole page with DOWN. Row 6 takes two stops, so the ten rows make eleven: 5 + 1 + 1 +
// 3 steps reach the last and one more wraps.
TEST_F(ModelPage, RowsAndScrolling)
{
    Open(PAGEID_MODEL);
    Row(0);
    ExpectFrame("model_setup");
    EXPECT_EQ("Load...", SelectedText());
    Next(5);
    EXPECT_EQ("None", SelectedText()); /* PPM In */
    ExpectFrame("model_setup_scrolled");
    Next(1);
    EXPECT_EQ("DEVO", SelectedText());
    Next(1);
    EXPECT_EQ("Re-Init", SelectedText()); /* DEVO without a fixed ID binds by itself */
    Next(3);
    EXPECT_EQ("Advanced", SelectedText());
    ExpectFrame("model_setup_end");
    Next(1);
    EXPECT_EQ("Load...", SelectedText()) << "DOWN from the last row wraps to the first";
}

TEST_F(ModelPage, StandardModeShowsItsName)
{
    CONFIG_ReadTemplate("heli_std.ini");
    // An ASSERT, because the checks below mean nothing if the template did not bring standard
    // mode.
    ASSERT_EQ((u32)MIXER_STANDARD, Model.mixer_mode);
    Open(PAGEID_MODEL);
    Row(9);
    EXPECT_EQ("Standard", SelectedText());
    ExpectFrame("model_setup_standard");
}

TEST_F(ModelPage, PositionKeptAcrossVisits)
{
    Open(PAGEID_MODEL);
    Row(0);
    Next(5);
    EXPECT_EQ("None", SelectedText()); /* PPM In */
    // EXIT leaves the page and ENTER opens it again from where it was entered, so the row has to
    // be remembered outside the page's widgets.
    Press(BUT_EXIT);
    Press(BUT_ENTER);
    ASSERT_EQ(PAGEID_MODEL, PAGE_GetID());
    EXPECT_EQ("None", SelectedText());
}

TEST_F(ModelPage, LongNameIsCutOnItsButton)
{
    strcpy(Model.name, "A very long model name");
    Open(PAGEID_MODEL);
    Row(1);
    // The first 12 characters, the space included, and two dots.
    EXPECT_EQ("A very long ..", SelectedText());
    // The page is not reopened: the button takes its text from Model whenever it is asked, so the
    // new name shows at once.
    strcpy(Model.name, "Heli");
    EXPECT_EQ("Heli", SelectedText());
}

TEST_F(ModelPage, RenameWithTheKeyboard)
{
    Open(PAGEID_MODEL);
    Row(1);
    Press(BUT_ENTER);
    EXPECT_EQ(1, PAGE_GetModal());
    GUI_RefreshScreen();
    ExpectFrame("model_name_keyboard");
    // The keyboard opens with the present text, so it must be emptied or the new name would be
    // added to the old one.
    ClearText();
    Type("My Heli");
    Done();
    EXPECT_EQ(0, PAGE_GetModal());
    ASSERT_EQ(PAGEID_MODEL, PAGE_GetID());
    EXPECT_STREQ("My Heli", Model.name);
    EXPECT_EQ("My Heli", SelectedText()) << "back on the name button";
    // The name is on disk as soon as the keyboard is done, while the page is still open.
    EXPECT_TRUE(Has(File("models/model1.ini"), "name=My Heli\n"));
}

TEST_F(ModelPage, NameKeyboardLimitsAndCancel)
{
    Open(PAGEID_MODEL);
    Row(1);
    Press(BUT_ENTER);
    ClearText();
    Type("abcdefghijklmnopqrstuvwxyz");
    EXPECT_STREQ("abcdefghijklmnopqrst", Kb()->text) << "at most 20 letters";
    // EXIT closes the keyboard but not the page, and the name button stays selected. The next
    // ENTER relies on that to open the keyboard again.
    Press(BUT_EXIT);
    EXPECT_STREQ("Heli 120", Model.name) << "EXIT keeps the old name";
    EXPECT_EQ(PAGEID_MODEL, PAGE_GetID());
    EXPECT_EQ(0, PAGE_GetModal());
    /* an emptied name keeps the old one too */
    Press(BUT_ENTER);
    ClearText();
    Done();
    EXPECT_STREQ("Heli 120", Model.name);
}

TEST_F(ModelPage, FixedIdFromTheNumericKeyboard)
{
    Open(PAGEID_MODEL);
    Row(7);
    EXPECT_EQ("None", SelectedText());
    Press(BUT_ENTER);
    ASSERT_EQ(KEYBOARD_NUM, Kb()->type);
    ClearText();
    // A seventh digit would pass 999999, so it is refused and the six before it stay.
    Type("1234567");
    EXPECT_STREQ("123456", Kb()->text) << "999999 at most";
    Done();
    EXPECT_EQ(123456u, Model.fixed_id);
    EXPECT_EQ("123456", SelectedText());
    /* the protocol takes its id when it starts: it is started again */
    cmds_.clear();
    // The restart is delayed, not done by the keyboard itself; eleven ticks are enough for it to
    // happen.
    Tick(11);
    EXPECT_EQ(1, Count(PROTOCMD_INIT));
    /* the keyboard offers the fixed ID; 0 takes it away */
    Press(BUT_ENTER);
    EXPECT_STREQ("123456", Kb()->text);
    ClearText();
    Type("0");
    Done();
    EXPECT_EQ(0u, Model.fixed_id);
    EXPECT_EQ("None", SelectedText());
}

TEST_F(ModelPage, ProtocolChangeRemapsAndRestarts)
{
    Model.proto_opts[0] = 1;
    Model.tx_power = TXPOWER_10mW;
    Open(PAGEID_MODEL);
    // The protocol has to be running, or there would be nothing for the first step to stop. The
    // list of commands is then cleared so that the later counts start from 0.
    PROTOCOL_Init(0);
    ASSERT_EQ(1, Count(PROTOCMD_INIT));
    cmds_.clear();
    ProtocolRow();
    EXPECT_EQ("DEVO", SelectedText());
    /* four steps on: DSM2, whose order puts the throttle first */
    for (int i = 0; i < 4; i++)
        Press(BUT_RIGHT);
    EXPECT_EQ(PROTOCOL_DSM2, Model.protocol);
    EXPECT_EQ("DSM2", SelectedText());
    EXPECT_EQ(1, Count(PROTOCMD_DEINIT)) << "the old protocol is stopped at the first step";
    // DEVO has CYC1, CYC2 and the throttle on channels 1 to 3. DSM2 wants the throttle first, so
    // the templates at index 0 and 2 change places and index 1 stays.
    EXPECT_EQ(MIXERTEMPLATE_COMPLEX, Model.templates[0]) << "the throttle moved to channel 1";
    EXPECT_EQ(MIXERTEMPLATE_CYC2, Model.templates[1]) << "the aileron stays on channel 2";
    EXPECT_EQ(MIXERTEMPLATE_CYC1, Model.templates[2]) << "the elevator's servo to channel 3";
    // An option's number means something only to the protocol it was set for, so the change clears
    // it.
    EXPECT_EQ(0, Model.proto_opts[0]);
    EXPECT_EQ(7, Model.num_channels) << "the protocol's default count";
    EXPECT_EQ(TXPOWER_10mW, Model.tx_power) << "the amplifier's power is kept";
    /* back to DEVO: it starts again once the selector is left alone */
    for (int i = 0; i < 4; i++)
        Press(BUT_LEFT);
    EXPECT_EQ(PROTOCOL_DEVO, Model.protocol);
    EXPECT_EQ(8, Model.num_channels);
    // Stepping back applies the same remapping the other way, so the mixers end where they began.
    EXPECT_EQ(MIXERTEMPLATE_CYC1, Model.templates[0]);
    EXPECT_EQ(MIXERTEMPLATE_COMPLEX, Model.templates[2]);
    // Brackets the delay: nothing has started after 9 ticks, and the protocol has after 11.
    Tick(9);
    EXPECT_EQ(0, Count(PROTOCMD_INIT)) << "not yet: stepping on would start each protocol passed";
    Tick(2);
    EXPECT_EQ(1, Count(PROTOCMD_INIT));
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
}

TEST_F(ModelPage, LeavingThePageStartsTheNewProtocol)
{
    Open(PAGEID_MODEL);
    ProtocolRow();
    // Right and left again end on DEVO, but the protocol was stopped on the way and now waits to
    // be started.
    Press(BUT_RIGHT);
    Press(BUT_LEFT);
    EXPECT_EQ(0, Count(PROTOCMD_INIT));
    // Leaving starts it at once, without waiting for the delay. The 20 ticks below outlast that
    // delay, so a start still pending would show up as a second INIT.
    Press(BUT_EXIT);
    EXPECT_EQ(1, Count(PROTOCMD_INIT));
    Tick(20);
    EXPECT_EQ(1, Count(PROTOCMD_INIT)) << "started once";
}

TEST_F(ModelPage, RestartWithUnsafeThrottleShowsTheSafetyDialog)
{
    Open(PAGEID_MODEL);
    ProtocolRow();
    Press(BUT_RIGHT);
    Press(BUT_LEFT);
    // The sticks move while the restart is pending, and the mixer is run by hand so that its
    // outputs follow them before the delay ends.
    gui.throttle = gui.elevator = 10;
    MIXER_CalcChannels();
    Tick(11);
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    EXPECT_EQ(0, Count(PROTOCMD_INIT));
    // The first call shows the dialog. Once the throttle is low and the mixer has run again, the
    // second call closes it and starts the protocol that was held back.
    PROTOCOL_CheckDialogs();
    EXPECT_TRUE(PAGE_DialogVisible());
    gui.throttle = gui.elevator = 0;
    MIXER_CalcChannels();
    PROTOCOL_CheckDialogs();
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(1, Count(PROTOCMD_INIT));
}

TEST_F(ModelPage, ProtocolNamesPowerAndBindButton)
{
    // Marks the A7105 as not fitted and takes the amplifier bit from the nRF24L01, the two
    // conditions the Flysky and Bayang cases depend on.
    Transmitter.module_enable[A7105].port = 0;
    Transmitter.module_poweramp &= ~(1 << NRF24L01);
    Open(PAGEID_MODEL);
    ProtocolRow();
    struct {
        int protocol;
        const char *name, *power;
    } cases[] = {
        {PROTOCOL_NONE, "None", "Default"},     {PROTOCOL_DEVO, "DEVO", "1mW"},
        {PROTOCOL_FLYSKY, "*Flysky", "1mW"},    /* no A7105 fitted, though its amplifier is named */
        {PROTOCOL_BAYANG, "Bayang", "Default"}, /* nRF24L01 without an amplifier */
        {PROTOCOL_TESTRF, "TESTRF", "Default"},
    };
    for (auto &c : cases) {
        PROTOCOL_ChangeProtocol(c.protocol);
        Tick();
        // The widgets are numbered from the first row on screen, so the scroll position is taken
        // off: row 6 is the protocol, and row 4, below, the power.
        guiTextSelect_t *proto =
            &gui_objs.u.modelpage.col1[6 - GUI_ScrollableCurrentRow(&gui_objs.u.modelpage.scrollable)].select;
        EXPECT_STREQ(c.name, proto->ValueCB(&proto->header, 0, NULL)) << c.name;
        // The same power is stored for every case, so where "Default" appears it comes from the
        // protocol and its module, not from the setting.
        Model.tx_power = TXPOWER_1mW;
        guiTextSelect_t *power =
            &gui_objs.u.modelpage.col2[4 - GUI_ScrollableCurrentRow(&gui_objs.u.modelpage.scrollable)].select;
        EXPECT_STREQ(c.power, power->ValueCB(&power->header, 0, NULL)) << c.name;
    }
    /* a fixed ID makes DEVO bind on request */
    PROTOCOL_ChangeProtocol(PROTOCOL_DEVO);
    Model.fixed_id = 4711;
    Tick();
    // Moves from the selector to the button on the same row, which reads "Bind" now that a fixed
    // ID is set.
    Press(BUT_DOWN);
    EXPECT_EQ("Bind", SelectedText());
    Press(BUT_ENTER);
    // Bind sends INIT as well as BIND, whereas Re-Init sends INIT alone.
    EXPECT_EQ(1, Count(PROTOCMD_INIT));
    EXPECT_EQ(1, Count(PROTOCMD_BIND));
    EXPECT_NE(0u, PROTOCOL_Binding());
}

TEST_F(ModelPage, ReInitStartsTheProtocol)
{
    Open(PAGEID_MODEL);
    Row(6);
    EXPECT_EQ("Re-Init", SelectedText());
    Press(BUT_ENTER);
    EXPECT_EQ(1, Count(PROTOCMD_INIT));
    EXPECT_EQ(0, Count(PROTOCMD_BIND));
}

TEST_F(ModelPage, OptionsPageOpensFromTheProtocol)
{
    Open(PAGEID_MODEL);
    ProtocolRow();
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_PROTOCFG, PAGE_GetID());
    Press(BUT_EXIT);
    /* a protocol without options opens nothing */
    ProtocolRow();
    // One step left of DEVO is None, the protocol without options.
    Press(BUT_LEFT);
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_MODEL, PAGE_GetID());
}

TEST_F(ModelPage, TypeOtherThanHeliLeavesStandardMode)
{
    CONFIG_ReadTemplate("heli_std.ini");
    Open(PAGEID_MODEL);
    Row(3);
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_TYPECFG, PAGE_GetID()) << "a helicopter opens its swash page";
    Press(BUT_EXIT);
    Row(3);
    // Standard mode belongs to helicopters, so changing the type must also switch the mixer to
    // advanced.
    Press(BUT_RIGHT);
    EXPECT_EQ(MODELTYPE_PLANE, Model.type);
    EXPECT_EQ((u32)MIXER_ADVANCED, Model.mixer_mode);
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_MODEL, PAGE_GetID()) << "only helicopters have a swash page";
    /* and a plane cannot be made standard */
    Row(9);
    // The key is ignored outright for a plane; no dialog offers the template, as it would for a
    // helicopter with unsuitable mixers.
    Press(BUT_RIGHT);
    EXPECT_EQ((u32)MIXER_ADVANCED, Model.mixer_mode);
    EXPECT_FALSE(PAGE_DialogVisible());
}

TEST_F(ModelPage, StandardModeForAValidModel)
{
    CONFIG_ReadTemplate("heli_std.ini");
    // Only the mode is changed, and the mixers stay those of the standard template. The switch
    // back thus finds a valid model and needs no dialog.
    Model.mixer_mode = MIXER_ADVANCED;
    Open(PAGEID_MODEL);
    Row(9);
    Press(BUT_RIGHT);
    EXPECT_EQ((u32)MIXER_STANDARD, Model.mixer_mode);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ("Standard", SelectedText());
    // Changing the mode also fills in the channel mapping; the throttle's index 2 is the third
    // channel.
    EXPECT_EQ(2, mapped_std_channels.throttle);
    Press(BUT_LEFT);
    EXPECT_EQ((u32)MIXER_ADVANCED, Model.mixer_mode);
}

TEST_F(ModelPage, StandardModeForAnInvalidModelOffersTheTemplate)
{
    static struct Model before;
    // A copy of the whole model, compared byte by byte below: neither the refused switch nor
    // Cancel may leave a trace in any field.
    before = Model;
    Open(PAGEID_MODEL);
    Row(9);
    Press(BUT_RIGHT);
    EXPECT_EQ((u32)MIXER_ADVANCED, Model.mixer_mode) << "never half converted";
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(0, memcmp(&before, &Model, sizeof(Model)));
    Press(BUT_ENTER); /* Cancel */
    EXPECT_EQ(0, memcmp(&before, &Model, sizeof(Model)));
    Press(BUT_RIGHT);
    // The dialog opens with Cancel selected, so UP is needed to reach Ok; ENTER alone would
    // cancel.
    Press(BUT_UP);
    Press(BUT_ENTER); /* Ok: the standard template */
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ((u32)MIXER_STANDARD, Model.mixer_mode);
    EXPECT_EQ(1, STDMIXER_ValidateTraditionModel());
    EXPECT_STREQ("Heli 120", Model.name) << "the name and the protocol stay";
    EXPECT_EQ(PROTOCOL_DEVO, Model.protocol);
    Tick();
    EXPECT_EQ("Standard", SelectedText());
}

TEST_F(ModelPage, PpmInputModesSetTheMap)
{
    // More channels than the map has entries, so the loop below shows that the map is filled to
    // its end with 0 to 7.
    Model.num_channels = 12;
    Open(PAGEID_MODEL);
    Row(5);
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_MODEL, PAGE_GetID()) << "no trainer page while PPM input is off";
    Press(BUT_RIGHT);
    EXPECT_EQ("Channel", SelectedText());
    EXPECT_EQ(PPM_IN_TRAIN1, Model.num_ppmin >> 6);
    for (int i = 0; i < PPM_INPUT_COUNT; i++)
        EXPECT_EQ(i, Model.ppm_map[i]) << "channel i to input i, the 8 of the map";
    Press(BUT_RIGHT);
    EXPECT_EQ("Stick", SelectedText());
    // Stick mode stores input numbers where channel mode stores channel indexes: inputs 1 to 4,
    // then none.
    const s8 stick[PPM_INPUT_COUNT] = {1, 2, 3, 4, -1, -1, -1, -1};
    EXPECT_EQ(0, memcmp(stick, Model.ppm_map, sizeof(stick)));
    Press(BUT_RIGHT);
    EXPECT_EQ("Extend", SelectedText());
    EXPECT_EQ(0, memcmp(stick, Model.ppm_map, sizeof(stick))) << "extend keeps the map";
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_TRAINCFG, PAGE_GetID());
    Press(BUT_EXIT);
    /* a model of three channels maps three */
    Model.num_channels = 3;
    Row(5);
    // Two steps back from Extend pass Stick and reach Channel, which builds the map anew: 0, 1, 2
    // and -1 for the five entries without a channel.
    Press(BUT_LEFT);
    Press(BUT_LEFT);
    const s8 three[PPM_INPUT_COUNT] = {0, 1, 2, -1, -1, -1, -1, -1};
    EXPECT_EQ(0, memcmp(three, Model.ppm_map, sizeof(three)));
    Press(BUT_LEFT);
    EXPECT_EQ(PPM_IN_OFF, Model.num_ppmin >> 6);
}

TEST_F(ModelPage, ChannelCountWithinTheProtocol)
{
    Open(PAGEID_MODEL);
    Row(8);
    // The count stops at 12 for DEVO. Fifteen steps down from there would be -3, and it stops at
    // 1.
    for (int i = 0; i < 10; i++)
        Press(BUT_RIGHT);
    EXPECT_EQ(12, Model.num_channels);
    for (int i = 0; i < 15; i++)
        Press(BUT_LEFT);
    EXPECT_EQ(1, Model.num_channels);
    EXPECT_EQ("1", SelectedText());
}

TEST_F(ModelPage, ResetGivesTheDefaultModel)
{
    Open(PAGEID_MODEL);
    Row(0);
    // This start is the first of the two INITs counted below; the reset must bring the second.
    PROTOCOL_Init(0);
    for (int i = 0; i < 4; i++)
        Press(BUT_RIGHT); /* File: the last operation, Reset */
    EXPECT_EQ("Reset", SelectedText());
    Press(BUT_ENTER);
    EXPECT_STREQ("Model1", Model.name);
    EXPECT_EQ(MODELTYPE_PLANE, Model.type); /* as models/default.ini */
    std::string file = File("models/model1.ini");
    EXPECT_TRUE(Has(file, "name=Model1\n")) << file;
    EXPECT_TRUE(Has(file, "type=plane\n"));
    EXPECT_EQ(2, Count(PROTOCMD_INIT)) << "the protocol runs again";
    EXPECT_EQ(PAGEID_MODEL, PAGE_GetID());
    EXPECT_EQ("Load...", SelectedText()) << "the page is drawn anew, the file operation back to Load";
}

TEST_F(ModelPage, RestartOfABindingProtocolShowsTheBindingDialog)
{
    Open(PAGEID_MODEL);
    ProtocolRow();
    // Passing through None stops DEVO, and coming back leaves it waiting to start, so the eleven
    // ticks below make it start and bind.
    Press(BUT_LEFT);  /* None */
    Press(BUT_RIGHT); /* DEVO again, without a fixed ID: it binds by itself */
    Tick(11);
    EXPECT_EQ(1, Count(PROTOCMD_INIT));
    EXPECT_NE(0u, PROTOCOL_Binding());
    PROTOCOL_CheckDialogs();
    EXPECT_TRUE(PAGE_DialogVisible());
    // The dialog's button ends the binding itself, not just the dialog: PROTOCOL_Binding() falls
    // to 0.
    Press(BUT_ENTER); /* stop binding */
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(0u, PROTOCOL_Binding());
}

/* The emulator test's path to a standard model (a fixed ID, as it has). */
TEST_F(ModelPage, StandardModeThroughTheResetDialog)
{
    Model.fixed_id = 123456;
    Open(PAGEID_MODEL);
    Row(0);
    // Ten steps, not nine, lead from row 0 to row 9, because the protocol row has two stops.
    Next(10);
    EXPECT_EQ("Advanced", SelectedText());
    Press(BUT_RIGHT);
    ASSERT_TRUE(PAGE_DialogVisible());
    GUI_RefreshScreen();
    ExpectFrame("dialog_stdmixer_setup");
    Press(BUT_UP);
    Press(BUT_ENTER);
    EXPECT_EQ((u32)MIXER_STANDARD, Model.mixer_mode);
    // The page needs a tick to show the new mode before the frame is compared.
    Tick();
    ExpectFrame("model_setup_standard_fixedid");
}
