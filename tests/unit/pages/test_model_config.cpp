/* The model setup's sub-pages: helicopter swash, protocol options (any
 * protocol's option table) and trainer / PPM input. */
#include "inputs.h"
#include "model_pages_fixture.h"

// The helpers read the widgets straight out of gui_objs.u.modelcfg, so they hold only while a page
// that fills that part is open. The tests press buttons, then compare both the field in Model and
// the text on the selected widget.
class ModelConfig : public ModelPages
{
  protected:
    // The widget array is indexed from the first row on screen, not from the first of the list:
    // with the list scrolled to row 2, row 6 is value[4]. Nothing checks the index, so the row
    // must be visible.
    static guiTextSelect_t *Value(int row)
    {
        int rel = row - GUI_ScrollableCurrentRow(&gui_objs.u.modelcfg.scrollable);
        return &gui_objs.u.modelcfg.value[rel];
    }
    /* Selects row `row` of the list. */
    static void Row(int row)
    {
        // The call scrolls the row into view and returns its widget, which is what makes the row
        // selectable at all when it was off the screen.
        GUI_SetSelected(GUI_ShowScrollableRowCol(&gui_objs.u.modelcfg.scrollable, row, 0));
        Tick();
    }
    // Runs the label's own callback, so the test compares the text the page would draw. As with
    // Value(), the row must be on screen.
    static std::string Label(int row)
    {
        int rel = row - GUI_ScrollableCurrentRow(&gui_objs.u.modelcfg.scrollable);
        guiLabel_t *l = &gui_objs.u.modelcfg.label[rel];
        return l->strCallback(&l->header, l->cb_data);
    }
    // Counts the whole list, including rows scrolled out of view.
    static int Rows() { return gui_objs.u.modelcfg.scrollable.item_count; }
    static bool HasList() { return gui_objs.u.modelcfg.scrollable.header.flags & OBJ_USED; }
    static std::string Header() { return (const char *)headerLabel.cb_data; }
    /* A long press of RIGHT or LEFT: one long step. */
    static void Long(int b) { Hold(b); }
};

/* ---- swash ---- */
TEST_F(ModelConfig, SwashRowsAndValues)
{
    Open(PAGEID_TYPECFG);
    EXPECT_EQ("Helicopter", Header());
    EXPECT_EQ(7, Rows());
    ExpectFrame("model_swash");
    EXPECT_EQ("120", SelectedText());
    Press(BUT_RIGHT);
    EXPECT_EQ(SWASH_TYPE_120X, Model.swash_type);
    for (int i = 0; i < 5; i++)
        Press(BUT_RIGHT);
    EXPECT_EQ("90", SelectedText()) << "the last type";
    Next(1); /* ELE Inv */
    EXPECT_EQ("Normal", SelectedText());
    Press(BUT_ENTER);
    EXPECT_EQ("Inverted", SelectedText());
    // swash_invert is a bit mask: ELE is 0x01 and AIL adds 0x02, giving 0x03 below. ENTER and
    // RIGHT both set a bit.
    EXPECT_EQ(0x01, Model.swash_invert);
    Next(1); /* AIL Inv */
    Press(BUT_RIGHT);
    EXPECT_EQ(0x03, Model.swash_invert);
    Next(1); /* COL Inv */
    // Two presses set the COL bit and clear it again, so the mask must come back to 0x03 with the
    // other two bits untouched.
    Press(BUT_ENTER);
    Press(BUT_ENTER);
    EXPECT_EQ(0x03, Model.swash_invert);
    Next(1); /* ELE Mix */
    EXPECT_EQ("60", SelectedText());
    // A long step is 5 and a short one 1: 60 goes to 65, then 66. The ELE row comes first on the
    // page, but its value is swashmix[1]; AIL is swashmix[0].
    Long(BUT_RIGHT);
    EXPECT_EQ(65, Model.swashmix[1]);
    Press(BUT_RIGHT);
    EXPECT_EQ(66, Model.swashmix[1]);
    // Ten long steps from 66 would reach 116; the value stops at 100.
    for (int i = 0; i < 10; i++)
        Long(BUT_RIGHT);
    EXPECT_EQ(100, Model.swashmix[1]);
    Next(1); /* AIL Mix */
    // Fifteen long steps are 75 down, and the value must stop at 0 instead of going negative.
    for (int i = 0; i < 15; i++)
        Long(BUT_LEFT);
    EXPECT_EQ(0, Model.swashmix[0]);
    EXPECT_EQ("0", SelectedText());
    Next(1);
    EXPECT_EQ("60", SelectedText()); /* COL Mix */
    ExpectFrame("model_swash_end");
    EXPECT_EQ("COL Mix", Label(6));
}

TEST_F(ModelConfig, SwashPageOfAPlaneHasNoList)
{
    Model.type = MODELTYPE_PLANE;
    Open(PAGEID_TYPECFG);
    EXPECT_EQ("Airplane", Header());
    EXPECT_FALSE(HasList());
    ExpectFrame("model_typecfg_plane");
    Model.type = MODELTYPE_MULTI;
    // The page is entered a second time because the type changed behind its back; the header is
    // checked after a fresh build.
    PAGE_ChangeByID(PAGEID_TYPECFG, 0);
    EXPECT_EQ("Multirotor", Header());
}

/* ---- protocol options ---- */
static const char *const options[] = {
    "Freq-Fine", "-127",    "127",  NULL,            /* numeric, step 1 */
    "Format",    "124 SSV", NULL,                    /* one choice: a list */
    "Power",     "0",       "1000", "3276810", NULL, /* numeric, steps 10 and 50 */
    "Telemetry", "On",      "Off",  NULL,            /* a list */
    "Fifth",     "a",       "b",    NULL,            /* beyond the four the model holds */
    NULL,
};
// Counts PROTOCMD_SETOPTIONS calls. It outlives a single test, so each test that reads it sets it
// to 0 before opening the page.
static int setoptions;
// Takes the place of a protocol's command function: it hands out the table above, counts option
// changes, reports telemetry as unsupported and answers 0 to other commands.
static uintptr_t options_cmds(enum ProtoCmds cmd)
{
    // Each option in the table is a name and its values up to a NULL, and one more NULL ends the
    // table. Power's last string carries both steps in one number: 3276810 is 50 * 65536 + 10.
    if (cmd == PROTOCMD_GETOPTIONS)
        return (uintptr_t)options;
    if (cmd == PROTOCMD_SETOPTIONS)
        setoptions++;
    if (cmd == PROTOCMD_TELEMETRYSTATE)
        return (uintptr_t)(intptr_t)PROTO_TELEM_UNSUPPORTED;
    return 0;
}

TEST_F(ModelConfig, OptionsFromTheTable)
{
    // The replaced function is kept and put back on the last line, since the change outlives this
    // test. The EXPECT checks in between carry on after a failure, so that line is still reached.
    ProtoCmdFunc old = PROTOCOL_SetCmds(PROTOCOL_WK2801, options_cmds);
    Model.protocol = PROTOCOL_WK2801;
    PROTOCOL_Load(1);
    // All zeros means 0 for the numeric options and the first name for the lists, the start the
    // steps below count from.
    memset(Model.proto_opts, 0, sizeof(Model.proto_opts));
    setoptions = 0;
    Open(PAGEID_PROTOCFG);
    EXPECT_EQ("WK2801", Header());
    EXPECT_EQ(4, Rows()) << "four options at most";
    EXPECT_EQ("Freq-Fine", Label(0));
    EXPECT_EQ("Telemetry", Label(3));
    ExpectFrame("model_protocfg");
    /* Freq-Fine: -127 ... 127 by one, a long press steps by one too */
    EXPECT_EQ("0", SelectedText());
    Press(BUT_LEFT);
    EXPECT_EQ(-1, Model.proto_opts[0]);
    EXPECT_EQ(1, setoptions) << "every change is passed on";
    // From -1, 140 steps down would reach -141; the value stops at the table's lower limit.
    for (int i = 0; i < 140; i++)
        Press(BUT_LEFT);
    EXPECT_EQ(-127, Model.proto_opts[0]);
    /* Format: one choice only */
    Next(1);
    EXPECT_EQ("124 SSV", SelectedText());
    Press(BUT_RIGHT);
    EXPECT_EQ(0, Model.proto_opts[1]);
    /* Power: steps 10, long 50 */
    Next(1);
    Press(BUT_RIGHT);
    EXPECT_EQ(10, Model.proto_opts[2]);
    Long(BUT_RIGHT);
    EXPECT_EQ(60, Model.proto_opts[2]);
    // Thirty long steps from 60 would reach 1560; the table's maximum holds it at 1000.
    for (int i = 0; i < 30; i++)
        Long(BUT_RIGHT);
    EXPECT_EQ(1000, Model.proto_opts[2]);
    EXPECT_EQ("1000", SelectedText());
    /* Telemetry: the value names */
    Next(1);
    EXPECT_EQ("On", SelectedText());
    Press(BUT_RIGHT);
    // A list option stores the index of the name, not a number read from it: "On" is 0 and "Off"
    // is 1.
    EXPECT_EQ(1, Model.proto_opts[3]);
    EXPECT_EQ("Off", SelectedText());
    Press(BUT_RIGHT);
    EXPECT_EQ("Off", SelectedText()) << "the last name";
    PROTOCOL_SetCmds(PROTOCOL_WK2801, old);
}

// A model may hold values its protocol's table doesn't allow, here 300 for a limit of 127 and
// index 7 in a list of two. Opening the page must not alter them; only a key press may.
TEST_F(ModelConfig, OptionOutOfRangeIsShownNearestAndKept)
{
    ProtoCmdFunc old = PROTOCOL_SetCmds(PROTOCOL_WK2801, options_cmds);
    Model.protocol = PROTOCOL_WK2801;
    PROTOCOL_Load(1);
    Model.proto_opts[0] = 300;
    Model.proto_opts[3] = 7;
    setoptions = 0;
    Open(PAGEID_PROTOCFG);
    EXPECT_EQ("127", SelectedText());
    // A direction of 0 asks the callback for its text without stepping, and the row is read
    // without being selected.
    EXPECT_EQ("Off", std::string(Value(3)->ValueCB(&Value(3)->header, 0, Value(3)->cb_data)));
    EXPECT_EQ(300, Model.proto_opts[0]) << "drawing changes nothing";
    EXPECT_EQ(0, setoptions);
    // Stepping from the stored 300 would give 299, still out of range, and stepping from the shown
    // 127 would give 126. The value is brought to the limit instead.
    Press(BUT_LEFT);
    EXPECT_EQ(127, Model.proto_opts[0]) << "the first step lands in the range";
    EXPECT_EQ(1, setoptions);
    PROTOCOL_SetCmds(PROTOCOL_WK2801, old);
}

TEST_F(ModelConfig, DevoTelemetryOption)
{
    Open(PAGEID_PROTOCFG);
    EXPECT_EQ("DEVO", Header());
    EXPECT_EQ(1, Rows());
    EXPECT_EQ("Telemetry", Label(0));
    EXPECT_EQ("On", SelectedText());
    Press(BUT_RIGHT);
    EXPECT_EQ(1, Model.proto_opts[0]);
    EXPECT_EQ(1, Count(PROTOCMD_SETOPTIONS));
}

/* ---- trainer ---- */
TEST_F(ModelConfig, TrainerChannelMode)
{
    // num_ppmin packs two values: the mode from bit 6 up and a channel count in the low six bits,
    // which stay 0 here.
    Model.num_ppmin = PPM_IN_TRAIN1 << 6;
    Model.num_channels = 6;
    for (int i = 0; i < PPM_INPUT_COUNT; i++)
        Model.ppm_map[i] = (s8)(i < 6 ? i : -1);
    Model.ppm_map[6] = 9; /* beyond the model's channels: none */
    Open(PAGEID_TRAINCFG);
    // The baseline is taken before the gear switch moves, so the later check sees that flip as the
    // change.
    INPUT_ResetChanges();
    for (int i = 0; i < INPUT_COUNT; i++)
        INPUT_CheckChanges(); /* the watcher knows where everything stands */
    EXPECT_EQ("Trainer Cfg (Channel)", Header());
    // Three rows of settings, then one for each of the 8 map entries. PPM1 is therefore row 3.
    EXPECT_EQ(11, Rows());
    ExpectFrame("model_trainer_channel");
    EXPECT_EQ("1500", SelectedText());
    Long(BUT_RIGHT);
    EXPECT_EQ(1550, Model.ppmin_centerpw);
    // 1550 plus ten steps of 50 would be 2050; the centre stops at 1800.
    for (int i = 0; i < 10; i++)
        Long(BUT_RIGHT);
    EXPECT_EQ(1800, Model.ppmin_centerpw);
    Next(1);
    for (int i = 0; i < 40; i++)
        Press(BUT_LEFT);
    EXPECT_EQ(100, Model.ppmin_deltapw);
    Next(1); /* Trainer Sw */
    EXPECT_EQ("None", SelectedText());
    Press(BUT_RIGHT);
    EXPECT_EQ(INP_AILERON, Model.train_sw);
    Press(BUT_ENTER);
    EXPECT_EQ(SOURCE_INVERTED | INP_AILERON, Model.train_sw);
    EXPECT_EQ("!AIL", SelectedText());
    /* a flipped switch is picked while the selector is selected */
    gui.gear = 1;
    INPUT_CheckChanges();
    // Picking by flipping replaces the input but keeps the inversion that ENTER set on the
    // aileron.
    EXPECT_EQ(SOURCE_INVERTED | INP_GEAR1, Model.train_sw);
    gui.gear = 0;
    Next(1); /* PPM1 */
    EXPECT_EQ("PPM1", Label(3));
    EXPECT_EQ("Ch1", SelectedText());
    // The map counts channels from 0, so "Ch1" is 0 and one step below it is -1, "None", where
    // further steps stay.
    Press(BUT_LEFT);
    EXPECT_EQ(-1, Model.ppm_map[0]);
    EXPECT_EQ("None", SelectedText());
    Press(BUT_LEFT);
    EXPECT_EQ(-1, Model.ppm_map[0]);
    Next(6); /* PPM7: beyond the channels */
    EXPECT_EQ("None", SelectedText());
    // The stored 9 counts as none, so the first step gives channel 0 and not a neighbour of 9.
    Press(BUT_RIGHT);
    EXPECT_EQ(0, Model.ppm_map[6]);
    for (int i = 0; i < 10; i++)
        Press(BUT_RIGHT);
    EXPECT_EQ(5, Model.ppm_map[6]) << "the model's last channel";
    EXPECT_EQ("Ch6", SelectedText());
}

TEST_F(ModelConfig, TrainerStickMode)
{
    Model.num_ppmin = PPM_IN_TRAIN2 << 6;
    const s8 stick[PPM_INPUT_COUNT] = {1, 2, 3, 4, -1, -1, -1, -1};
    memcpy(Model.ppm_map, stick, sizeof(stick));
    Open(PAGEID_TRAINCFG);
    EXPECT_EQ("Trainer Cfg (Stick)", Header());
    Row(3);
    EXPECT_EQ("AIL", SelectedText());
    // Row 7 is PPM5, three rows of settings plus map index 4, the first entry left at -1.
    Row(7);
    EXPECT_EQ("None", SelectedText());
    /* inputs by their short names: switches once each */
    const char *const walk[] = {"AIL", "ELE", "THR", "RUD", "AUX4", "AUX5", "AUX6", "AUX7", "RUD DR", "ELE DR"};
    for (const char *name : walk) {
        Press(BUT_RIGHT);
        EXPECT_EQ(name, SelectedText());
    }
    // A switch with several positions takes one step in the walk, and its position 0 is what gets
    // stored.
    EXPECT_EQ(INP_ELE_DR0, Model.ppm_map[4]);
    for (int i = 0; i < 20; i++)
        Press(BUT_RIGHT);
    EXPECT_EQ(INP_FMOD0, Model.ppm_map[4]) << "inputs only: no channels";
    // Thirty steps undo the 10 and 20 taken to the right, so they are enough to reach "None" from
    // wherever those ended.
    for (int i = 0; i < 30; i++)
        Press(BUT_LEFT);
    EXPECT_EQ(-1, Model.ppm_map[4]);
    ExpectFrame("model_trainer_stick");
}

TEST_F(ModelConfig, PpmExtendMode)
{
    Model.num_ppmin = (PPM_IN_SOURCE << 6) | 4;
    Open(PAGEID_TRAINCFG);
    EXPECT_EQ("PPMIn Cfg (Extend)", Header());
    EXPECT_EQ(3, Rows());
    EXPECT_EQ("Num Channels", Label(2));
    ExpectFrame("model_ppmin_extend");
    Row(2);
    EXPECT_EQ("4", SelectedText());
    for (int i = 0; i < 10; i++)
        Press(BUT_RIGHT);
    // 4 plus ten steps would be 14; the count stops at 8, and at 1 on the way down. Comparing the
    // whole field also proves that the mode bits above it survive.
    EXPECT_EQ((PPM_IN_SOURCE << 6) | 8, Model.num_ppmin);
    for (int i = 0; i < 10; i++)
        Press(BUT_LEFT);
    EXPECT_EQ((PPM_IN_SOURCE << 6) | 1, Model.num_ppmin);
    Press(BUT_ENTER);
    EXPECT_EQ((PPM_IN_SOURCE << 6) | 1, Model.num_ppmin) << "ENTER inverts only the trainer switch";
}
