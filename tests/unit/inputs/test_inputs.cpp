/*
 * Pins down how input sources are named, stepped through and watched for movement, mostly with
 * tables of expected results. A source is a number whose 0x80 bit means inverted, and 0 stands for
 * none. The stick and switch tests set fields of the simulated gui, then call INPUT_CheckChanges,
 * which compares them with what it saw before, so the order of those calls matters. The last
 * fixture loads a made-up language file to check that translated names stay within their bound.
 */
#include "config/cfg_tempdir.h"
#include "config/language.h"
#include "inputs.h"
#include "mixer.h"
#include "model.h"
#include "testhost.h"
#include "tx.h"
#include <gtest/gtest.h>

// Gives each test a cleared model, default transmitter settings and a watcher with no memory,
// since all three are globals shared between tests.
class Inputs : public ::testing::Test {
  protected:
    void SetUp() override
    {
        TEST_Reset();
        MODEL_Clear(&Model, 1);
        TX_SetDefaults(&Transmitter);
        // Set after the defaults so that the tests start from a known stick mapping whatever the
        // defaults hold.
        Transmitter.mode = MODE_1;
        // Forgets earlier reports; without this the first pass in SwitchFlipsAreReportedOnce would
        // depend on the test that ran before.
        INPUT_ResetChanges();
    }
};

// The Real forms ignore the model's own name for a virtual channel, and the AbbrevSwitch forms
// drop the position digit: 16 is GEAR1 in full but GEAR when abbreviated. Inverting source 0 still
// gives a plain None.
TEST_F(Inputs, SourceNamesInEveryForm)
{
    strcpy(Model.virtname[0], "Pitch");
    struct {
        unsigned src;
        const char *name, *real, *abbrev, *abbrev_real;
    } cases[] = {
        {0, "None", "None", "None", "None"},
        {0x80, "None", "None", "None", "None"},
        {1, "AIL", "AIL", "AIL", "AIL"},
        {4 | 0x80, "!RUD", "!RUD", "!RUD", "!RUD"},
        {8, "AUX7", "AUX7", "AUX7", "AUX7"},
        {9, "RUD DR0", "RUD DR0", "RUD DR", "RUD DR"},
        {16 | 0x80, "!GEAR1", "!GEAR1", "!GEAR", "!GEAR"},
        {19, "MIX2", "MIX2", "MIX", "MIX"},
        {21, "FMODE1", "FMODE1", "FMODE", "FMODE"},
        {22, "FMODE2", "FMODE2", "FMODE", "FMODE"},
        {23, "Ch1", "Ch1", "Ch1", "Ch1"},
        {23 | 0x80, "!Ch1", "!Ch1", "!Ch1", "!Ch1"},
        {34, "Ch12", "Ch12", "Ch12", "Ch12"},
        {35, "Pitch", "Virt1", "Pitch", "Virt1"},
        {35 | 0x80, "!Pitch", "!Virt1", "!Pitch", "!Virt1"},
        {44, "Virt10", "Virt10", "Virt10", "Virt10"},
        {45, "PPM1", "PPM1", "PPM1", "PPM1"},
        {52, "PPM8", "PPM8", "PPM8", "PPM8"},
    };
    char buf[40];
    for (auto &c : cases) {
        EXPECT_STREQ(c.name, INPUT_SourceName(buf, c.src)) << c.src;
        EXPECT_STREQ(c.real, INPUT_SourceNameReal(buf, c.src)) << c.src;
        EXPECT_STREQ(c.abbrev, INPUT_SourceNameAbbrevSwitch(buf, c.src)) << c.src;
        EXPECT_STREQ(c.abbrev_real, INPUT_SourceNameAbbrevSwitchReal(buf, c.src)) << c.src;
    }
}

TEST_F(Inputs, FullLengthVirtualNameFromABadFileStaysBounded)
{
    // Source 37 is virtname[2], as 35 is virtname[0]. The reader has to stop at the field's length
    // because no zero byte ends it.
    memset(Model.virtname[2], 'Q', VIRT_NAME_LEN); /* no terminator */
    char buf[40];
    EXPECT_STREQ("QQQQQQQQQQ", INPUT_SourceName(buf, 37));
}

TEST_F(Inputs, ButtonNames)
{
    // Numbers without a button, such as 19 and 200, must give an empty string and not a null
    // pointer.
    struct {
        unsigned b;
        const char *name;
    } cases[] = {{BUT_NONE, "None"},        {BUT_TRIM_LV_NEG, "TRIMLV-"}, {BUT_TRIM_RH_POS, "TRIMRH+"},
                 {BUT_TRIM_L_NEG, "TRIM_L-"}, {BUT_TRIM_R_POS, "TRIM_R+"}, {BUT_LEFT, "Left"},
                 {BUT_UP, "Up"},            {BUT_ENTER, "Enter"},       {BUT_EXIT, "Exit"},
                 {19, ""},                  {200, ""}};
    for (auto &c : cases)
        EXPECT_STREQ(c.name, INPUT_ButtonName(c.b)) << c.b;
}

TEST_F(Inputs, SwitchPositions)
{
    // A position counts from the first source of its switch: 18 belongs to the switch starting at
    // 17, so it is position 18 - 17 = 1 of 3. Sticks, channels and source 0 give position -1 and a
    // count of 0.
    struct {
        unsigned src;
        int pos, num, first;
    } cases[] = {
        {1, -1, 0, 0},  {8, -1, 0, 0},  {9, 0, 2, 9},   {10, 1, 2, 9},   {14, 1, 2, 13},  {15, 0, 2, 15},
        {16, 1, 2, 15}, {17, 0, 3, 17}, {18, 1, 3, 17}, {19, 2, 3, 17},  {20, 0, 3, 20},  {22, 2, 3, 20},
        {23, -1, 0, 0}, {40, -1, 0, 0}, {0, -1, 0, 0},
    };
    for (auto &c : cases) {
        EXPECT_EQ(c.pos, INPUT_SwitchPos(c.src)) << c.src;
        EXPECT_EQ(c.num, INPUT_NumSwitchPos(c.src)) << c.src;
        // For sources that are no switch the first column is only a filler, so it is not compared.
        if (c.pos >= 0) {
            EXPECT_EQ(c.first, INPUT_GetFirstSwitch((int)c.src)) << c.src;
        }
    }
}

TEST_F(Inputs, AliasTable)
{
    // Several aliases may lead to one source: DR, AIL DR and DR1 all give 14, the second position
    // of the switch that starts at 13.
    const char *names[] = {"DR", "AIL DR", "RUD DR", "ELE DR", "GEAR", "DR0", "DR1"};
    unsigned vals[] = {14, 14, 10, 12, 16, 13, 14};
    for (unsigned i = 0; i < 7; i++) {
        unsigned v = 0;
        EXPECT_STREQ(names[i], INPUT_MapSourceName(i, &v));
        EXPECT_EQ(vals[i], v);
    }
    // An index past the table returns null and must leave the caller's value alone, which the
    // preset 99 shows.
    unsigned v = 99;
    EXPECT_EQ(nullptr, INPUT_MapSourceName(7, &v));
    EXPECT_EQ(99u, v);
}

TEST_F(Inputs, AbbrevSourceSnapsToFirstPosition)
{
    // Going up from inside a switch lands on the next switch, going down on the first position of
    // the same one. From 20 to 21 upwards becomes 20 + 3 = 23; from 22 to 21 downwards becomes 20.
    struct {
        unsigned orig, newval;
        int dir;
        unsigned want;
    } cases[] = {
        {20, 21, +1, 23}, /* past FMODE is past the inputs */
        {22, 21, -1, 20},
        {8, 9, +1, 9},    /* position 0 stays */
        {9, 10, +1, 11},  /* next switch */
        {11, 10, -1, 9},
        {16, 16, +1, 16}, /* unchanged value returned as is */
        {1, 0, -1, 0},
        {3, 4, +1, 4},
    };
    for (auto &c : cases)
        EXPECT_EQ(c.want, INPUT_GetAbbrevSource(c.orig, c.newval, c.dir)) << c.orig << "->" << c.newval;
}

TEST_F(Inputs, AbbrevStepVisitsEachSwitchOnce)
{
    std::vector<unsigned> seen;
    unsigned s = 0;
    for (int i = 0; i < 20; i++) {
        s = INPUT_SelectAbbrevSource(s, +1);
        seen.push_back(s);
    }
    // Two-position switches advance by 2 (9, 11, 13, 15) and three-position ones by 3 (17, 20,
    // 23); the other sources advance by 1.
    std::vector<unsigned> want = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 15, 17, 20, 23, 24, 25, 26, 27, 28};
    EXPECT_EQ(want, seen);
    std::vector<unsigned> back;
    s = 24;
    for (int i = 0; i < 4; i++) {
        s = INPUT_SelectAbbrevSource(s, -1);
        back.push_back(s);
    }
    EXPECT_EQ((std::vector<unsigned>{23, 20, 17, 15}), back);
}

TEST_F(Inputs, SelectSourceStepsClampsAndKeepsInversion)
{
    // A long step (+2 or -2) moves one source, just like a short one. The ends hold instead of
    // wrapping, and the inversion bit survives even on source 0.
    struct {
        unsigned src;
        int dir;
        unsigned want;
        u8 changed;
    } cases[] = {
        {5, +1, 6, 1}, {5 | 0x80, +1, 6 | 0x80, 1}, {5, -1, 4, 1}, {5, +2, 6, 1}, {5, -2, 4, 1},
        {52, +1, 52, 0}, {0, -1, 0, 0}, {0x80, -1, 0x80, 0}, {23 | 0x80, -1, 22 | 0x80, 1}, {7, 0, 7, 0},
    };
    for (auto &c : cases) {
        // Starts as neither 0 nor 1, so the test also fails if the flag is left unwritten when
        // nothing moves.
        u8 changed = 9;
        EXPECT_EQ(c.want, INPUT_SelectSource(c.src, c.dir, &changed)) << c.src << " " << c.dir;
        EXPECT_EQ(c.changed, changed) << c.src << " " << c.dir;
    }
}

TEST_F(Inputs, SteppingSkipsAbsentInputs)
{
    // Bit n hides source n, so stepping up from 4 passes 5 and 6 and lands on 7.
    Transmitter.ignore_src = (1u << 5) | (1u << 6) | (1u << 10);
    u8 changed;
    EXPECT_EQ(7u, INPUT_SelectSource(4, +1, &changed));
    EXPECT_EQ(4u, INPUT_SelectSource(7, -1, &changed));
    /* counting walks on from the position it reached: the absent ELE DR0 (11) is skipped, not 10 */
    EXPECT_EQ(2, INPUT_NumSwitchPos(9));
    EXPECT_EQ(11u, INPUT_SelectAbbrevSource(9, +1));
    EXPECT_EQ(7u, INPUT_SelectAbbrevSource(4, +1));
}

// The new input comes without the inversion bit and takes it over from the old source. The change
// flag is optional.
TEST_F(Inputs, SelectInputKeepsInversionAndReportsChange)
{
    u8 changed = 0;
    EXPECT_EQ(12u | 0x80, INPUT_SelectInput(3 | 0x80, 12, &changed));
    EXPECT_EQ(1, changed);
    EXPECT_EQ(3u, INPUT_SelectInput(3, 3, &changed));
    EXPECT_EQ(0, changed);
    EXPECT_EQ(9u, INPUT_SelectInput(1, 9, NULL));
}

// Stick positions run from 0 to 10 with 5 as the centre, so each unit is 20 % of the travel to one
// side. Switches are left as they are.
static void centre_sticks(void)
{
    gui.aileron = gui.elevator = gui.throttle = gui.rudder = 5;
    gui.aux4 = gui.aux5 = gui.aux6 = gui.aux7 = 5;
}

/* Runs the watcher until it stays quiet, so every switch bit reflects the state. */
static void settle(void)
{
    // Each pass reports a single change, so several are needed. The limit of 30 keeps a watcher
    // that never goes quiet from hanging the test.
    for (int i = 0; i < 30 && INPUT_CheckChanges(); i++) {
    }
}

// Only the position that becomes active is reported, not the one left: gear going to 1 gives 16,
// and going back gives 15.
TEST_F(Inputs, SwitchFlipsAreReportedOnce)
{
    centre_sticks();
    /* at start every active position is new: reported one per pass */
    EXPECT_EQ(9u, INPUT_CheckChanges());
    settle();
    EXPECT_EQ(0u, INPUT_CheckChanges());
    gui.gear = 1;
    EXPECT_EQ(16u, INPUT_CheckChanges());
    EXPECT_EQ(0u, INPUT_CheckChanges());
    gui.gear = 0;
    EXPECT_EQ(15u, INPUT_CheckChanges());
    gui.fmod = 2;
    EXPECT_EQ(22u, INPUT_CheckChanges());
    EXPECT_EQ(0u, INPUT_CheckChanges());
}

// Movement is measured from the last reported position, not from the centre or the previous pass.
// After the report at 60 %, moving to 100 % is only 40 % more, while returning to 0 % is 60 % and
// counts.
TEST_F(Inputs, StickMustMoveFarToBeReported)
{
    centre_sticks();
    settle();
    gui.aileron = 7; /* 40 % */
    EXPECT_EQ(0u, INPUT_CheckChanges());
    gui.aileron = 8; /* 60 % */
    EXPECT_EQ(1u, INPUT_CheckChanges());
    EXPECT_EQ(0u, INPUT_CheckChanges());
    gui.aileron = 10; /* 40 % further: not enough */
    EXPECT_EQ(0u, INPUT_CheckChanges());
    gui.aileron = 5; /* back to centre: 60 % from the last report */
    EXPECT_EQ(1u, INPUT_CheckChanges());
}

TEST_F(Inputs, MovedStickIsReportedByItsFunctionInTheStickMode)
{
    Transmitter.mode = MODE_2;
    centre_sticks();
    settle();
    gui.elevator = 10; /* physical axis 2 is throttle in mode 2 */
    EXPECT_EQ((unsigned)INP_THROTTLE, INPUT_CheckChanges());
    gui.aileron = 0;
    // The mode is read when the check runs, so the moved axis is named by the mode in force at
    // that moment, not the one used while settling.
    Transmitter.mode = MODE_4;
    EXPECT_EQ((unsigned)INP_RUDDER, INPUT_CheckChanges());
}

// A stick change that loses out stays pending, because its reference moves only when it is
// reported: the rudder (4) comes first, AUX5 (6) on the next pass.
TEST_F(Inputs, OnlyTheFirstChangeOfAPassIsReported)
{
    centre_sticks();
    settle();
    gui.rudder = 0;
    gui.aux5 = 0;
    gui.mix = 1;
    EXPECT_EQ(4u, INPUT_CheckChanges());
    EXPECT_EQ(6u, INPUT_CheckChanges());
    /* the switch was seen on the first pass already: it is not new any more */
    EXPECT_EQ(0u, INPUT_CheckChanges());
}

// Adds a scratch configuration directory to the set-up, so a test can write its own language file
// and load it.
class InputNamesLang : public CfgDir {
  protected:
    void SetUp() override
    {
        CfgDir::SetUp();
        TEST_Reset();
        MODEL_Clear(&Model, 1);
    }
    void TearDown() override
    {
        // Goes back to language 0 before the directory is torn down, so the translated names do
        // not leak into later tests.
        CONFIG_ReadLang(0);
        CfgDir::TearDown();
    }
};

/* A language file may translate a source name to anything up to a whole line,
 * or to nothing: the name stays within its bound, cut between characters. */
TEST_F(InputNamesLang, TranslatedNamesStayBounded)
{
    const std::string a200(200, 'A');
    std::string e100;
    for (int i = 0; i < 100; i++)
        e100 += "\xC3\xA9"; /* e acute, two bytes */
    // After the language's name, each line with a colon holds the original text and the line below
    // it the translation. The blank lines after RUD and MIX are empty translations, which is why
    // MIX1 shrinks to its index.
    std::string lang = "Testisch\n:AIL\n" + a200 + "\n:GEAR\n" + e100 + "\n:Ch\n" + a200 + "\n:Virt\n" + e100 +
                       "\n:PPM\n" + a200 + "\n:None\n" + a200 + "\n:RUD\n\n:MIX\n\n";
    Write("language/lang1.tst", lang);
    ASSERT_EQ(1, CONFIG_ReadLang(1));
    // One byte of the bound is kept for the terminating zero.
    std::string a_cut(INPUT_NAME_MAX - 1, 'A');
    std::string e_cut;
    while (e_cut.size() + 2 <= INPUT_NAME_MAX - 1)
        e_cut += "\xC3\xA9";
    // The exclamation mark takes one byte, which shifts where the two-byte characters fall. In a
    // room of 7 bytes, three characters leave one byte unused, but with the mark they fill it.
    std::string e_cut_bang = "!";
    while (e_cut_bang.size() + 2 <= INPUT_NAME_MAX - 1)
        e_cut_bang += "\xC3\xA9";
    struct {
        unsigned src;
        std::string want;
    } cases[] = {
        {INP_AILERON, a_cut},
        {INP_AILERON | SOURCE_INVERTED, "!" + a_cut.substr(1)},
        {INP_GEAR1, e_cut},                          /* half a character at the cut goes, the index too */
        {INP_GEAR0 | SOURCE_INVERTED, e_cut_bang},   /* whole characters fill the room exactly */
        {SRC_CH1, a_cut},
        {SRC_VIRT1 + 9, e_cut},
        {SRC_PPM1, a_cut},
        {0, a_cut},
        {INP_RUDDER, ""},                            /* empty translation: an empty name */
        {INP_MIX1, "1"},
    };
    for (auto &c : cases) {
        char buf[256];
        // The buffer is larger than the longest translation, so an overlong write would show up as
        // a changed filler byte instead of damaging the stack.
        memset(buf, 'Z', sizeof(buf));
        INPUT_SourceName(buf, c.src);
        EXPECT_EQ(c.want, std::string(buf)) << c.src;
        for (size_t i = INPUT_NAME_MAX; i < sizeof(buf); i++)
            ASSERT_EQ('Z', buf[i]) << "written past the bound for source " << c.src;
    }
}
