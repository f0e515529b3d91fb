/* Writing models: save only when changed, crash-safe replacement, options
 * after the protocol, layout lines, templates and a random round trip. */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/template.h"
#include "misc.h"
#include "protocol/protocol.h"
#include "curves.h"
#include "datalog.h"
#include "model_fixture.h"
#include "pages/128x64x1/pages.h"
#include "stdmixer.h"
#include "timer.h"

namespace
{

// Each option is a name, its values and a closing NULL, and a NULL where the next name would stand
// ends the list. The position of an option is its index in proto_opts, so Telemetry is 0,
// Freq-Fine is 1 and Format is 2.
const char *const fake_options[] = {"Telemetry", "On", "Off",    NULL,      "Freq-Fine", "-127",
                                    "127",       NULL, "Format", "124 SSV", NULL,        NULL};

// Stands in for the DSM2 command function. The result type is an integer wide enough for a
// pointer, so the same callback can return the option table or a plain state number. Commands not
// listed here answer 0.
uintptr_t fake_cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_GETOPTIONS: return (uintptr_t)fake_options;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)(intptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}

// Puts fake_cmds behind DSM2 for the length of one test, so the protocol options seen by the
// parser and the writer are the three above and not those of the real driver.
class ModelSave : public ModelFile
{
  protected:
    ProtoCmdFunc saved_;
    void SetUp() override
    {
        ModelFile::SetUp();
        // The call hands back the function it replaces. TearDown needs that value, or later tests
        // in the same process would still get the fake options.
        saved_ = PROTOCOL_SetCmds(PROTOCOL_DSM2, fake_cmds);
    }
    void TearDown() override
    {
        PROTOCOL_SetCmds(PROTOCOL_DSM2, saved_);
        // Reading a model leaves PROTO_Cmds pointing at the command function of its protocol,
        // which can be fake_cmds here. Clearing it keeps the pointer from outliving the test.
        PROTO_Cmds = NULL;
        ModelFile::TearDown();
    }
};

TEST_F(ModelSave, UnchangedModelIsNotWritten)
{
    Load("name=Kept\n[radio]\nprotocol=None\n");
    // With the file gone, a needless write would show up as a new file. The return value cannot
    // tell the two cases apart, since it is 1 both for nothing to do and for a successful save.
    unlink("models/model1.ini");
    EXPECT_EQ(1, CONFIG_SaveModelIfNeeded());
    EXPECT_EQ("<missing>", Read("models/model1.ini"));
    // Array indices start at 0 and section names at 1, so limits[3] comes out as [channel4].
    Model.limits[3].max = 110;
    EXPECT_TRUE(CONFIG_IsModelChanged());
    EXPECT_EQ(1, CONFIG_SaveModelIfNeeded());
    EXPECT_TRUE(Has(Read("models/model1.ini"), "[channel4]\nmax=110\n"));
}

TEST_F(ModelSave, FailedSaveKeepsTheOldFile)
{
    Load("name=Old\n");
    const std::string before = Read("models/model1.ini");
    strcpy(Model.name, "New");
    /* the temporary file beside the model cannot be created */
    mkdir("models/.model1.ini.tmp", 0755);
    // The console collects text until it is cleared. Clearing it here ties the message checked
    // below to this write and not to the load above.
    TEST_ClearConsole();
    EXPECT_EQ(0, CONFIG_WriteModel(1));
    EXPECT_TRUE(Said("Couldn't open file: models/model1.ini\n"));
    EXPECT_EQ(before, Read("models/model1.ini"));
    // With the obstacle removed the same call succeeds, which also shows that the failed attempt
    // left the new name in memory.
    rmdir("models/.model1.ini.tmp");
    EXPECT_EQ(1, CONFIG_WriteModel(1));
    EXPECT_TRUE(Has(Read("models/model1.ini"), "name=New\n"));
}

TEST_F(ModelSave, UnwritableTargetReportsAndKeepsModel)
{
    /* a directory where the file should be: the rename must fail */
    mkdir("models/model2.ini", 0755);
    // The file inside serves two ends: a directory that is not empty cannot be replaced by a
    // rename, and its content shows afterwards that nothing was touched.
    Write("models/model2.ini/keep", "x");
    // The model is loaded as number 1 and written as number 2, so the blocked path is met only by
    // the write.
    Load("name=Two\n", 1);
    TEST_ClearConsole();
    EXPECT_EQ(0, CONFIG_WriteModel(2));
    EXPECT_TRUE(Said("models/model2.ini"));
    EXPECT_EQ("x", Read("models/model2.ini/keep"));
    EXPECT_STREQ("Two", Model.name);
}

TEST_F(ModelSave, OptionsFollowTheProtocol)
{
    // Option names and values are matched loosely: "off" finds "Off" and is stored as its index 1,
    // and "124_ssv" finds "124 SSV", with case ignored and the underscore taken as a space.
    // Freq-Fine is numeric and keeps -20 itself.
    Load("[radio]\nprotocol=DSM2\n[protocol_opts]\nTelemetry=off\nFreq-Fine=-20\nFormat=124_ssv\nColour=red\n");
    EXPECT_EQ(1, Model.proto_opts[0]);
    EXPECT_EQ(-20, Model.proto_opts[1]);
    EXPECT_EQ(0, Model.proto_opts[2]);
    std::string f = Save();
    // The writer uses the spelling of the option table, not that of the file, and the unknown
    // Colour line is gone. [radio] has to come first in the file because the reader needs the
    // protocol before it can look up an option.
    EXPECT_EQ("Telemetry=Off\nFreq-Fine=-20\nFormat=124 SSV\n", Section(f, "[protocol_opts]"));
    EXPECT_LT(f.find("[radio]"), f.find("[protocol_opts]"));

    /* options before [radio] belong to no protocol yet */
    Load("[protocol_opts]\nTelemetry=Off\n[radio]\nprotocol=DSM2\n");
    EXPECT_EQ(0, Model.proto_opts[0]);

    // Written and parsed directly instead of through Load, because the return value of the parser
    // is what matters here.
    Write("models/model1.ini", "[radio]\nprotocol=DSM2\n[protocol_opts]\nColour=red\nTelemetry=maybe\n");
    TEST_ClearConsole();
    EXPECT_EQ(4, CONFIG_ParseModelFile("models/model1.ini", NULL)); /* an unknown option is an error line */
    EXPECT_TRUE(Said("Unknown protocol option 'maybe' for 'Telemetry'\n"));
}

TEST_F(ModelSave, LayoutLines)
{
    // Nine good elements come first, then lines that must not take a slot: an unknown element type
    // and an H-trim with one coordinate. The quick pages at the end cover a good name, a number
    // above 4 and an unknown page.
    Load("[gui-128x64]\nBig-box=2,20,Timer1\nToggle=0,40,1,2,3,GEAR\nBargraph=60,10,Ch3\nBargraph=60,20,AIL\n"
         "V-trim=120,8,2\nSmall-box=5,5,TelemV2\nSmall-box=5,15,Virt2\nBattery=100,1,7\nModel=1,1\n"
         "Wobble=3,3\nH-trim=4\nquickpage2=Channel monitor\nquickpage5=Main page\nquickpage1=Nowhere\n");
    const struct elem *e = Model.pagecfg2.elem;
    // The meaning of src depends on the element type. A box counts Timer1 as 1, TelemV2 as 6 and
    // Virt2 as 76, while a bar holds the plain channel number, so Ch3 is 3. AIL is not accepted
    // for a bar and leaves 0.
    struct Row {
        int type, x, y, src;
    } rows[] = {{ELEM_BIGBOX, 2, 20, 1},    {ELEM_TOGGLE, 0, 40, INP_GEAR0}, {ELEM_BAR, 60, 10, 3},
                {ELEM_BAR, 60, 20, 0},      {ELEM_VTRIM, 120, 8, 2},         {ELEM_SMALLBOX, 5, 5, 6},
                {ELEM_SMALLBOX, 5, 15, 76}, {ELEM_BATTERY, 100, 1, 0},       {ELEM_MODELICO, 1, 1, 0}};
    for (int i = 0; i < NUM_ELEMS(rows); i++) {
        EXPECT_EQ(rows[i].type, (int)ELEM_TYPE(&e[i])) << i;
        EXPECT_EQ(rows[i].x, (int)ELEM_X(&e[i])) << i;
        EXPECT_EQ(rows[i].y, (int)ELEM_Y(&e[i])) << i;
        EXPECT_EQ(rows[i].src, e[i].src) << i;
    }
    // The numbers between the coordinates and the source name go to extra[] in file order, so the
    // toggle icons 1,2,3 fill extra[0] to extra[2].
    EXPECT_EQ(1, e[1].extra[0]);
    EXPECT_EQ(3, e[1].extra[2]);
    // The third number of a battery line is stored in extra[0] and not in src. The writer leaves
    // it out, so Battery=100,1,7 comes back as Battery=100,1.
    EXPECT_EQ(7, e[7].extra[0]);
    // The nine good lines fill slots 0 to 8, so slot 9 must be free if the two rejected lines
    // stored nothing.
    EXPECT_FALSE(ELEM_USED(&e[9]));
    EXPECT_TRUE(Said("Could not parse coordinates from H-trim=4\n"));
    EXPECT_TRUE(Said("gui-128x64: Only 4 quickpages are supported\n"));
    EXPECT_TRUE(Said("gui-128x64: Unknown page 'Nowhere' for quickpage1\n"));
    // quickpage2 is index 1. It is also the one quick page line in the saved text, because the
    // other two were refused.
    EXPECT_STREQ("Channel monitor", PAGE_GetName(Model.pagecfg2.quickpage[1]));
    std::string f = Save();
    /* the toggle's third icon is written as 0: GEAR has two positions */
    EXPECT_EQ("Big-box=2,20,Timer1\nToggle=0,40,1,2,0,GEAR\nBargraph=60,10,Ch3\nBargraph=60,20,FMODE2\n"
              "V-trim=120,8,2\nSmall-box=5,5,TelemV2\nSmall-box=5,15,Virt2\nBattery=100,1\nModel=1,1\n"
              "quickpage2=Channel monitor\n",
              Section(f, "[gui-128x64]"));
}

TEST_F(ModelSave, LayoutNumbersEndAtTheFirstOtherCharacter)
{
    /* a name glued to the last number ends the list and drops that number */
    struct Case {
        const char *line;
        int type; /* -1: no element stored */
        int x, y, src;
        // Compared with the whole console text, so an empty string demands that the line is read
        // without a message, and two expected messages must come in this order.
        const char *message;
    } cases[] = {
        {"Big-box=2,20,Timer1", ELEM_BIGBOX, 2, 20, 1, ""},
        {"Big-box=2,20Timer1", -1, 0, 0, 0, "Could not parse coordinates from Big-box=2,20Timer1\n"},
        {"Toggle=0,40,1,2,0,GEAR", ELEM_TOGGLE, 0, 40, INP_GEAR0, ""},
        {"Toggle=0,40,1,2,0GEAR", -1, 0, 0, 0, ""}, /* four numbers: not a toggle */
        {"Bargraph=60,10Ch3", -1, 0, 0, 0, "Could not parse coordinates from Bargraph=60,10Ch3\n"},
        {"V-trim=120,8,2", ELEM_VTRIM, 120, 8, 2, ""},
        {"V-trim=120,8,2x", ELEM_VTRIM, 120, 8, 0, ""},
        {"Battery=100,1", ELEM_BATTERY, 100, 1, 0, ""},
        /* numbers beyond their field are limited, not wrapped (600 became 88) */
        {"Battery=600,1", ELEM_BATTERY, 511, 1, 0, "gui-128x64: Battery=600,1: 600 is out of range, 511 used\n"},
        {"Battery=-5,70000", ELEM_BATTERY, 0, 511, 0,
         "gui-128x64: Battery=-5,70000: -5 is out of range, 0 used\n"
         "gui-128x64: Battery=-5,70000: 70000 is out of range, 511 used\n"},
        {"V-trim=120,8,300", ELEM_VTRIM, 120, 8, 255, "gui-128x64: V-trim=120,8,300: 300 is out of range, 255 used\n"},
    };
    // Reading a layout file replaces the whole layout, so slot 0 holds the element of this case or
    // nothing. For "V-trim=120,8,2x" the list ends at the x and loses the 2; the coordinates 120,8
    // are enough for an element, and src stays 0.
    for (const Case &c : cases) {
        Write("layout/probe.ini", std::string("[gui-128x64]\n") + c.line + "\n");
        TEST_ClearConsole();
        // A line that yields no element does not make the file fail: the result is 1 for the
        // rejected cases too. A return of 0 is kept for files that are missing or do not parse.
        EXPECT_EQ(1, CONFIG_ReadLayout("layout/probe.ini")) << c.line;
        const struct elem *e = &Model.pagecfg2.elem[0];
        if (c.type < 0) {
            EXPECT_FALSE(ELEM_USED(e)) << c.line;
        } else {
            EXPECT_EQ(c.type, (int)ELEM_TYPE(e)) << c.line;
            EXPECT_EQ(c.x, (int)ELEM_X(e)) << c.line;
            EXPECT_EQ(c.y, (int)ELEM_Y(e)) << c.line;
            EXPECT_EQ(c.src, e->src) << c.line;
        }
        EXPECT_EQ(c.message, TEST_Console()) << c.line;
    }
}

TEST_F(ModelSave, ElementAtOriginEndsTheList)
{
    // Position 0,0 is how an unused slot looks, so the first battery leaves slot 0 free and
    // TxPower takes it. The second battery then lands in slot 1.
    Load("[gui-128x64]\nBattery=0,0\nTxPower=10,1\nBattery=20,1\n");
    EXPECT_EQ(ELEM_TXPOWER, (int)ELEM_TYPE(&Model.pagecfg2.elem[0]));
    EXPECT_EQ(ELEM_BATTERY, (int)ELEM_TYPE(&Model.pagecfg2.elem[1]));
    // Moving the first element to the origin turns its slot into the end mark. The battery in slot
    // 1 is still in memory, but the writer does not reach it.
    ELEM_SET_XY(&Model.pagecfg2.elem[0], 0, 0);
    std::string f = Save();
    EXPECT_EQ("\n", Section(f, "[gui-128x64]")); /* the writer stops at the empty slot */
}

TEST_F(ModelSave, TwentyEighthElementIsDropped)
{
    // The x coordinate numbers the elements from 1. Slot 26 must therefore hold x = 27, which
    // shows that the surplus element was dropped and did not overwrite the last one.
    std::string text = "[gui-128x64]\n";
    for (int i = 1; i <= 28; i++)
        text += "Battery=" + std::to_string(i) + ",1\n";
    Load(text);
    EXPECT_TRUE(Said("No free element available (max = 27)\n"));
    EXPECT_EQ(27u, ELEM_X(&Model.pagecfg2.elem[26]));
}

TEST_F(ModelSave, OwnLayoutReplacesTheDefault)
{
    // The default has two elements and the model one. A free slot 1 proves that the model's own
    // section starts from an empty layout and is not merged into the default.
    Write("layout/default.ini", "[gui-128x64]\nBattery=100,1\nTxPower=80,1\n");
    Load("[gui-128x64]\nH-trim=5,58,4\n");
    EXPECT_EQ(ELEM_HTRIM, (int)ELEM_TYPE(&Model.pagecfg2.elem[0]));
    EXPECT_FALSE(ELEM_USED(&Model.pagecfg2.elem[1]));
    TEST_ClearConsole();
    EXPECT_EQ(0, CONFIG_ReadLayout("layout/missing.ini"));
    EXPECT_TRUE(Said("Failed to parse Layout file: layout/missing.ini\n"));
}

TEST_F(ModelSave, LayoutFileThatDoesNotParseKeepsTheLayout)
{
    Load("[gui-128x64]\nH-trim=5,58,4\nBig-box=2,20,Timer1\nquickpage1=Timers\n");
    // A copy of the whole structure, elements and quick pages, so the byte comparisons below catch
    // a partial change anywhere in it.
    struct PageCfg2 before = Model.pagecfg2;
    // In the first text a valid battery line stands before the bad line. A reader that stored
    // elements as it went would have changed the layout by the time it failed. The second text
    // fails at its section header, which is not closed.
    const char *broken[] = {
        "[gui-128x64]\nBattery=100,1\nthis line has no separator\nTxPower=80,1\n",
        "[gui-128x64\nBattery=100,1\n",
    };
    for (const char *text : broken) {
        Write("layout/broken.ini", text);
        TEST_ClearConsole();
        EXPECT_EQ(0, CONFIG_ReadLayout("layout/broken.ini")) << text;
        EXPECT_TRUE(Said("Failed to parse Layout file: layout/broken.ini\n"));
        EXPECT_EQ(0, memcmp(&before, &Model.pagecfg2, sizeof(before))) << text;
    }
    EXPECT_EQ(0, CONFIG_ReadLayout("layout/missing.ini"));
    EXPECT_EQ(0, memcmp(&before, &Model.pagecfg2, sizeof(before)));
    Write("layout/good.ini", "[gui-128x64]\nBattery=100,1\n");
    EXPECT_EQ(1, CONFIG_ReadLayout("layout/good.ini"));
    EXPECT_EQ(ELEM_BATTERY, (int)ELEM_TYPE(&Model.pagecfg2.elem[0]));
    EXPECT_FALSE(ELEM_USED(&Model.pagecfg2.elem[1]));
    // The model had set quickpage1 to Timers and good.ini names no quick page, so 0 here means the
    // old choice was cleared.
    EXPECT_EQ(0, Model.pagecfg2.quickpage[0]) << "a layout file replaces the quick pages too";
}

TEST_F(ModelSave, ElementsMarkedForDeletionSurviveASave)
{
    /* the configuration page marks an element to delete with source 255; left
     * so, the element must still be there after the model is written and read */
    const int types[] = {ELEM_SMALLBOX, ELEM_BIGBOX, ELEM_TOGGLE, ELEM_BAR, ELEM_VTRIM, ELEM_HTRIM};
    Load("name=Marks\n");
    // Starts from an empty layout, so that the elements created below fill slots 0 to 5 without a
    // gap and nothing else gets in among them.
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    for (int i = 0; i < (int)(sizeof(types) / sizeof(types[0])); i++) {
        // The array holds x, y, three extra values and the source, in that order. x runs from 10
        // to 15 and serves as a label, so a lost or shifted element is noticed after reading.
        s16 data[6] = {(s16)(10 + i), 20, 0, 0, 0, 255};
        create_element(&Model.pagecfg2.elem[i], types[i], data);
    }
    Save();
    // Reads the file back over the model in memory; without this the loop below would look at the
    // elements it has just created. The source is not compared, as the elements need to survive
    // but not to keep 255.
    CONFIG_ReadModel(1);
    for (int i = 0; i < (int)(sizeof(types) / sizeof(types[0])); i++) {
        const struct elem *e = &Model.pagecfg2.elem[i];
        EXPECT_EQ(types[i], (int)ELEM_TYPE(e)) << i;
        EXPECT_EQ(10u + i, ELEM_X(e)) << i;
    }
}

TEST_F(ModelSave, ResetTakesDefaultIni)
{
    Write("models/default.ini", "name=Template\n[radio]\nprotocol=PPM\n[channel2]\nmax=99\n");
    Load("name=Mine\n", 4);
    // The settings come from default.ini but the name is built from the model number, so
    // "Template" does not appear. The result differs from what was last loaded or saved, hence the
    // model counts as changed.
    CONFIG_ResetModel();
    EXPECT_EQ(4, CONFIG_GetCurrentModel());
    EXPECT_STREQ("Model4", Model.name);
    EXPECT_EQ(PROTOCOL_PPM, Model.protocol);
    EXPECT_EQ(99, Model.limits[1].max);
    EXPECT_TRUE(CONFIG_IsModelChanged());
}

TEST_F(ModelSave, TemplatesApplyOverTheModel)
{
    Write("template/b.ini", "template=Second\n[channel1]\ntemplate=simple\n[mixer]\nsrc=ELE\ndest=Ch1\n");
    // The upper case extension is deliberate input: the search by index below has to count this
    // file as well. Its channels are in EATRG order, and automap=1 asks for the move to the order
    // of the model's protocol.
    Write("template/a.INI", "template=First\nautomap=1\n[channel1]\ntemplate=simple\n[mixer]\nsrc=ELE\ndest=Ch1\n"
                            "[channel2]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch2\n");
    Write("template/notes.txt", "x");
    mkdir("template/dir.ini", 0755);
    // Gives the model something of each kind the template treats differently: the name and limits
    // must stay, while mixers, trims and swash must go.
    Load("name=Keep\n[radio]\nprotocol=FrskyX\n[channel2]\nsubtrim=7\n[channel5]\ntemplate=simple\n"
         "[mixer]\nsrc=GEAR1\ndest=Ch5\n[trim1]\nsrc=AIL\n[swash]\ntype=120\n");
    /* AETRG: the ELE mixer of channel 1 lands on channel 2 */
    ASSERT_EQ(1, CONFIG_ReadTemplate("a.INI"));
    EXPECT_STREQ("Keep", Model.name);
    // The subtrim was set on channel 2, which is the aileron in the template's EATRG order. In
    // AETRG the aileron is channel 1, so the 7 is found at index 0.
    EXPECT_EQ(7, Model.limits[0].subtrim); /* limits stay, but move with their channel */
    EXPECT_EQ(0, Model.limits[1].subtrim);
    EXPECT_EQ(0, Model.trims[0].src);
    EXPECT_EQ(SWASH_TYPE_NONE, Model.swash_type);
    EXPECT_EQ(INP_AILERON, Model.mixers[0].src);
    EXPECT_EQ(0, Model.mixers[0].dest);
    EXPECT_EQ(INP_ELEVATOR, Model.mixers[1].src);
    EXPECT_EQ(1, Model.mixers[1].dest);
    EXPECT_EQ(0, Model.mixers[2].src); /* the model's own GEAR mixer is gone */

    /* counted in directory order, .ini files only, directories skipped */
    int count = 0, ok = 1;
    // Directory order is not fixed, so the loop does not ask which template came first. With two
    // matching files the first two calls succeed and the third fails, giving a count of 2 and the
    // message for #3.
    for (int n = 1; n <= 3 && ok; n++) {
        TEST_ClearConsole();
        ok = CONFIG_ReadTemplateByIndex(n);
        count += ok;
    }
    EXPECT_EQ(2, count);
    EXPECT_TRUE(Said("Failed to find template #3\n"));
    /* a bad line is reported, and the rest of the template is still applied
     * whole: before, the automap step was skipped and the elevator mixer
     * stayed on channel 1 of this AETRG model */
    Write("template/bad.ini",
          "automap=1\n[channel1]\ntemplate=simple\n[mixer]\nsrc=ELE\ndest=Ch1\nbogus=1\n"
          "[channel2]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch2\n[trim1]\nsrc=AIL\npos=TRIMLV+\n");
    TEST_ClearConsole();
    // A result of 0 means that some line was bad, not that the model is untouched. The mixer
    // checks below show the template in place and already in AETRG order.
    EXPECT_EQ(0, CONFIG_ReadTemplate("bad.ini"));
    EXPECT_TRUE(Said("Failed to parse Model file: template/bad.ini\n"));
    EXPECT_EQ(INP_AILERON, Model.mixers[0].src);
    EXPECT_EQ(0, Model.mixers[0].dest);
    EXPECT_EQ(INP_ELEVATOR, Model.mixers[1].src);
    EXPECT_EQ(1, Model.mixers[1].dest);
    remove("template/bad.ini");
    TEST_ClearConsole();
    EXPECT_EQ(0, CONFIG_ReadTemplate("none.ini"));
    EXPECT_TRUE(Said("Failed to parse Model file: template/none.ini\n"));
    system("rm -rf template");
    TEST_ClearConsole();
    EXPECT_EQ(0, CONFIG_ReadTemplateByIndex(1));
    EXPECT_TRUE(Said("Failed to read dir 'template'\n"));
}

/* ---- random round trip ---- */

u32 seed = 12345;
// Gives 0 to n - 1, so n must not be 0. All random values draw on the one seed, which starts at a
// fixed value: the sequence repeats from run to run, and adding or removing a draw changes the
// models that follow.
u32 rnd(u32 n) { return rand32_r(&seed, 0) % n; }
// Both ends are included: for -127 to 127 the width is 255, rnd gives 0 to 254, and adding lo
// gives the range asked for.
int rnd_range(int lo, int hi) { return lo + (int)rnd((u32)(hi - lo + 1)); }

/* Sources that are the first with their abbreviated switch name (what the
 * trim and toggle lines can name). */
std::vector<u8> first_abbrev_sources()
{
    std::vector<u8> v;
    char a[40], b[40];
    // Compares each source with those before it and keeps it if no earlier one has the same short
    // name. A name in a file is resolved to its first match, so a later source with that name
    // could not come back as itself.
    for (unsigned s = 1; s <= NUM_SOURCES; s++) {
        bool first = true;
        for (unsigned t = 1; t < s && first; t++)
            if (!strcmp(INPUT_SourceNameAbbrevSwitchReal(a, s), INPUT_SourceNameAbbrevSwitchReal(b, t)))
                first = false;
        if (first)
            v.push_back((u8)s);
    }
    return v;
}

void random_text(char *dst, int maxlen)
{
    // The set has no spaces, commas, equals signs or brackets, which could be taken for syntax or
    // trimmed on reading. dst needs room for maxlen + 1 characters, and the text has at least one.
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-+.";
    int n = rnd_range(1, maxlen);
    for (int i = 0; i < n; i++)
        dst[i] = chars[rnd(sizeof(chars) - 1)];
    dst[n] = 0;
}

/* A source byte; "None" cannot be inverted. */
u8 rnd_src()
{
    // 0 means None and is returned as it is. Other sources get the inverted flag in about one case
    // out of four.
    u8 s = (u8)rnd_range(0, NUM_SOURCES);
    return (u8)(s && rnd(4) == 0 ? s | SOURCE_INVERTED : s);
}

void random_model(struct Model *m)
{
    // Built once, as the search compares sources pairwise and the list stays the same for all
    // rounds.
    static const std::vector<u8> abbrev = first_abbrev_sources();
    MODEL_Clear(m, 1);
    random_text(m->name, 22);
    m->permanent_timer = rnd(3) ? 0 : rand32_r(&seed, 0);
    m->mixer_mode = rnd(2) ? MIXER_ADVANCED : MIXER_STANDARD;
    if (rnd(2))
        strcpy(m->icon, "modelico/ic.bmp");
    m->type = (u8)rnd(MODELTYPE_LAST);
    static const u8 protocols[] = {PROTOCOL_NONE, PROTOCOL_DSMX, PROTOCOL_WK2801};
    m->protocol = protocols[rnd(3)];
    if (m->protocol == PROTOCOL_WK2801) {
        // These ranges follow roundtrip_opts by position: a number from -127 to 127, an index into
        // a list of two, and a multiple of 10 from 0 to 1000.
        m->proto_opts[0] = (s16)rnd_range(-127, 127);
        m->proto_opts[1] = (s16)rnd(2);
        m->proto_opts[2] = (s16)(rnd_range(0, 100) * 10);
    }
    m->num_channels = (u8)rnd(13);
    m->fixed_id = rnd(2) ? rand32_r(&seed, 0) : 0;
    m->tx_power = m->protocol == PROTOCOL_DSMX ? (u8)rnd(TXPOWER_LAST) : (u8)TXPOWER_150mW;
    for (int ch = 0; ch < OUTPUT_CHANNEL_COUNT; ch++) {
        struct Limit *l = &m->limits[ch];
        // About half the channels keep the values from MODEL_Clear, so the test covers defaults as
        // well as sections full of settings.
        if (rnd(2))
            continue;
        l->flags = (u8)rnd(4);
        l->safetysw = rnd_src();
        l->safetyval = (s16)rnd_range(-32768, 32767);
        l->max = (u8)rnd(256);
        l->min = (u8)rnd(256);
        l->servoscale = (u8)rnd(256);
        l->servoscale_neg = (u8)rnd(256);
        // The value is random only where the failsafe flag is set; elsewhere it stays 0, so a
        // value without its flag is not part of what must round trip.
        l->failsafe = (l->flags & CH_FAILSAFE_EN) ? (s8)rnd_range(-128, 127) : 0;
        l->speed = (u8)rnd(256);
        l->subtrim = (s16)rnd_range(-32768, 32767);
    }
    for (int i = 0; i < MIXED_CHANNEL_COUNT; i++)
        m->templates[i] = (u8)rnd(7);
    for (int i = 0; i < VIRTUAL_CHANNEL_COUNT; i++)
        if (rnd(3) == 0)
            random_text(m->virtname[i], 9);
    /* mixers grouped by destination, only where the template has mixers */
    memset(m->mixers, 0, sizeof(m->mixers));
    // Counts across all channels, so the used mixers are contiguous and their destinations ascend.
    // The inner loop stops when the table is full, whatever n was drawn.
    int slot = 0;
    for (int ch = 0; ch < MIXED_CHANNEL_COUNT; ch++) {
        u8 t = m->templates[ch];
        if (t != MIXERTEMPLATE_SIMPLE && t != MIXERTEMPLATE_EXPO_DR && t != MIXERTEMPLATE_COMPLEX)
            continue;
        int n = rnd_range(0, 4);
        for (int k = 0; k < n && slot < MIXER_COUNT; k++) {
            struct Mixer *x = &m->mixers[slot++];
            // Starts at 1 because a mixer with source 0 marks the end of the list and would hide
            // those after it.
            x->src = (u8)(rnd_range(1, NUM_SOURCES) | (rnd(4) ? 0 : SOURCE_INVERTED));
            x->dest = (u8)ch;
            x->sw = rnd(2) ? rnd_src() : 0;
            x->scalar = (s8)rnd_range(-128, 127);
            x->offset = (s8)rnd_range(-128, 127);
            // Only a complex template may lack the trim flag; simple and expo mixers have it set
            // in each case.
            x->flags = (u8)(rnd(MUX_LAST) | (t == MIXERTEMPLATE_COMPLEX && rnd(2) ? 0 : MIXER_USE_TRIM));
            u32 ct = rnd(CURVE_LAST);
            // The smooth flag is added only to a nonzero curve type. The type must be set before
            // the next line, since CURVE_NumPoints works from it, and points beyond that number
            // stay 0.
            x->curve.type = ct | (ct && rnd(2) ? CURVE_SMOOTH : 0);
            unsigned np = CURVE_NumPoints(&x->curve);
            for (unsigned p = 0; p < np && p < CURVE_POINT_COUNT; p++)
                x->curve.points[p] = (s8)rnd_range(-127, 127);
        }
    }
    int ppm_mode = (int)rnd(4);
    if (ppm_mode != PPM_IN_OFF) {
        // Mode and channel count share one byte, the mode in the top two bits. Mode 2 with 5
        // channels gives 2 << 6 | 5 = 133.
        m->num_ppmin = (u8)(ppm_mode << 6 | rnd(64));
        m->ppmin_centerpw = (u16)rnd_range(1, 65535);
        m->ppmin_deltapw = (u16)rnd_range(1, 65535);
        if (ppm_mode == PPM_IN_TRAIN1 || ppm_mode == PPM_IN_TRAIN2)
            m->train_sw = rnd_src();
        for (int i = 0; i < PPM_INPUT_COUNT; i++) {
            if (ppm_mode == PPM_IN_TRAIN1) /* channel indices */
                m->ppm_map[i] = (s8)(rnd(3) ? rnd_range(0, OUTPUT_CHANNEL_COUNT - 1) : -1);
            else if (ppm_mode == PPM_IN_TRAIN2) /* input sources */
                m->ppm_map[i] = (s8)(rnd(3) ? rnd_range(0, NUM_SOURCES) : -1);
        }
    }
    for (int i = 0; i < TRIM_COUNT; i++) {
        struct Trim *t = &m->trims[i];
        if (rnd(2))
            continue;
        t->src = (u8)(rnd_range(1, NUM_SOURCES) | (rnd(4) ? 0 : SOURCE_INVERTED));
        t->pos = (u8)rnd(BUT_LAST);
        t->neg = (u8)rnd(BUT_LAST);
        t->step = (u8)rnd(256);
        // Trim switches are stored by abbreviated name, so they are drawn from the sources that
        // such a name leads back to.
        t->sw = rnd(2) ? abbrev[rnd((u32)abbrev.size())] : 0;
        for (int v = 0; v < 3; v++)
            t->value[v] = (s8)rnd_range(-127, 127);
    }
    if (rnd(2)) {
        m->swash_type = (u8)rnd_range(1, SWASH_TYPE_LAST - 1);
        m->swash_invert = (u8)rnd(8);
        for (int i = 0; i < 3; i++)
            m->swashmix[i] = (u8)rnd(256);
    }
    for (int i = 0; i < TIMER_COUNT; i++) {
        struct Timer *t = &m->timer[i];
        t->type = (u8)rnd(TIMER_LAST);
        t->src = rnd(2) ? rnd_src() : 0;
        t->resetsrc = rnd(2) ? rnd_src() : 0;
        // The start value is filled in for the countdown types and the running value for the
        // permanent type. Other timers leave both at 0.
        if (t->type == TIMER_COUNTDOWN || t->type == TIMER_COUNTDOWN_PROP)
            t->timer = (u16)rnd(65536);
        if (t->type == TIMER_PERMANENT)
            t->val = rand32_r(&seed, 0);
    }
    for (int i = 0; i < TELEM_ALARM_COUNT; i++) {
        if (rnd(2))
            continue;
        m->telem_alarm[i] = (u8)rnd_range(1, TELEM_DEVO_LAST - 1);
        m->telem_alarm_val[i] = (s32)rand32_r(&seed, 0);
        m->telem_flags |= (u8)(rnd(2) << i);
    }
    m->datalog.enable = rnd_src();
    m->datalog.rate = (u8)rnd(5);
    for (int i = 0; i < DLOG_LAST; i++) {
        /* DEVO names only the first nine telemetry values */
        bool nameless = i >= DLOG_TELEMETRY + TELEM_DEVO_LAST - 1 && i < DLOG_INPUTS;
        // One bit for each item, eight to a byte: item 10 is bit 2 of byte 1.
        if (!nameless && rnd(3) == 0)
            m->datalog.source[i / 8] |= (u8)(1 << (i % 8));
    }
    for (int i = 0; i <= NUM_SOURCES; i++)
        m->safety[i] = rnd(3) ? 0 : (u8)rnd(4);
    int nelem = rnd_range(1, LAYOUT_ELEM_COUNT);
    for (int i = 0; i < nelem; i++) {
        // x starts at 1, so no element sits at 0,0, where it would count as an unused slot and cut
        // the list short. 511 is the largest coordinate that is stored unchanged.
        s16 d[6] = {(s16)rnd_range(1, 511), (s16)rnd_range(0, 511), 0, 0, 0, 0};
        int type = (int)rnd(ELEM_LAST);
        switch (type) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX: {
            int kind = (int)rnd(3);
            // The three kinds are timers, telemetry values and channels. Channel sources for a box
            // start at 63, so 63 to 92 are the 30 channels a bar numbers 1 to 30.
            d[5] = (s16)(kind == 0   ? rnd_range(1, 4)
                         : kind == 1 ? rnd_range(5, 5 + TELEM_DEVO_LAST - 2)
                                     : rnd_range(63, 92));
            break;
        }
        case ELEM_TOGGLE:
            d[5] = abbrev[rnd((u32)abbrev.size())];
            d[2] = (s16)rnd(256);
            d[3] = (s16)rnd(256);
            // The third icon of a two-position switch is written as 0, so another value here could
            // not come back.
            d[4] = INPUT_NumSwitchPos((unsigned)d[5]) == 2 ? 0 : (s16)rnd(256);
            break;
        case ELEM_BAR: d[5] = (s16)rnd_range(1, 30); break;
        case ELEM_VTRIM:
        case ELEM_HTRIM: d[5] = (s16)rnd_range(1, 10); break;
        default: break;
        }
        create_element(&m->pagecfg2.elem[i], type, d);
    }
    for (int i = 0; i < QUICKPAGE_COUNT; i++) {
        int p = (int)rnd(PAGE_GetNumPages());
        const char *name = PAGE_GetName(p);
        // Quick pages are saved by page name. A page without a name, or with the name of an
        // earlier page, would not be found again under its own number, so 0 is stored instead.
        bool first = name[0] != 0;
        for (int q = 0; q < p && first; q++)
            if (!strcmp(PAGE_GetName(q), name))
                first = false;
        m->pagecfg2.quickpage[i] = first ? (u8)p : 0;
    }
}

/* A protocol with a numeric option, a list option and a stepped numeric one. */
const char *const roundtrip_opts[] = {"Freq-Fine", "-127", "127", NULL, "Telemetry", "On", "Off", NULL,
                                      "Power",     "0",    "1000", "3276810", NULL, NULL};
uintptr_t roundtrip_cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_GETOPTIONS: return (uintptr_t)roundtrip_opts;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)(intptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}

TEST_F(ModelSave, RandomModelsRoundTrip)
{
    static struct Model expect;
    // The destructor puts the old function back even when an ASSERT fails, since that returns from
    // the test body at once and would skip a plain call at the end.
    struct Restore {
        ProtoCmdFunc old = PROTOCOL_SetCmds(PROTOCOL_WK2801, roundtrip_cmds);
        ~Restore() { PROTOCOL_SetCmds(PROTOCOL_WK2801, old); }
    } restore;
    for (int round = 0; round < 150; round++) {
        random_model(&expect);
        Model = expect;
        Model.protocol = expect.protocol;
        PROTOCOL_Load(1);
        /* a standard-mode model is rewritten into its engine's shape as it
         * loads; a random one may take a second load to settle (a function
         * found through a mixer the rewrite then leaves unrecognised) */
        int passes = 0;
        // Repeats the preset until one run changes nothing. At most four runs are allowed, the
        // last of which must be the one without a change.
        for (;; passes++) {
            ASSERT_LT(passes, 4) << "round " << round << ": the standard engine does not settle";
            static struct Model before;
            before = Model;
            STDMIXER_Preset();
            if (!memcmp(&before, &Model, sizeof(Model)))
                break;
        }
        // The settled model is the reference, not the random one, so changes made by the standard
        // engine do not count as losses of the file.
        expect = Model;
        std::string first = Save();
        CONFIG_ReadModel(1);
        const u8 *a = (const u8 *)&expect, *b = (const u8 *)&Model;
        size_t diff = 0;
        // Finds the first differing byte instead of using memcmp, so a failure can name its
        // offset. If all bytes match, diff equals the size; the message that indexes with it is
        // built only on failure, when it is in range.
        while (diff < sizeof(Model) && a[diff] == b[diff])
            diff++;
        ASSERT_EQ(sizeof(Model), diff) << "round " << round << " first difference at byte " << diff << ": "
                                       << (int)a[diff] << " vs " << (int)b[diff] << "\n"
                                       << first;
        EXPECT_FALSE(CONFIG_IsModelChanged());
        // Saving the model just read must give the same text, so the writer adds and loses nothing
        // on a second trip.
        ASSERT_EQ(first, Save()) << "round " << round;
    }
}

TEST_F(ModelSave, BundledFilesLoadClean)
{
    const std::string src = std::string(ORV_SOURCE_DIR) + "/filesystem/devo12e/";
    // Copies the files into the working directory, because the loader uses paths relative to it
    // and must not work on the source tree.
    ASSERT_EQ(0, system(("cp -r " + src + "models " + src + "layout " + src + "template .").c_str()));
    /* every radio module fitted, as the bundled hardware.ini has them */
    for (int m = CYRF6936; m <= NRF24L01; m++)
        Transmitter.module_enable[m].port = m == CYRF6936 ? 0xBBBBBBBBu : 0xAAAAAAAAu;
    Transmitter.module_poweramp = 0x0F;
    int models = 0;
    for (int n = 0; n <= 9; n++) {
        char path[32];
        CONFIG_ModelPath(path, sizeof(path), n);
        if (!fexists(path))
            continue;
        models++;
        // Cleared for each model, so that any text at all counts against the model being read.
        TEST_ClearConsole();
        CONFIG_ReadModel(n);
        EXPECT_EQ("", TEST_Console()) << "model " << n;
        EXPECT_TRUE(ELEM_USED(&Model.pagecfg2.elem[0])) << n;
        if (n) {
            EXPECT_NE(nullptr, PROTOCOL_CmdsOf(Model.protocol)) << "model " << n << ": a protocol that is built";
            EXPECT_EQ(PROTOCOL_CmdsOf(Model.protocol), PROTO_Cmds) << n;
        }
        EXPECT_NE(0, Model.mixers[0].src) << n;
    }
    // Missing numbers are skipped in the loop, so without this check a failed copy or a wrong path
    // would pass with nothing tested.
    EXPECT_GE(models, 5) << "default.ini and the example models";
    for (int n = 1; n <= 3; n++) {
        // Reloads model 1 each time, so a template is judged on the same starting model and not on
        // the result of the one before.
        CONFIG_ReadModel(1);
        TEST_ClearConsole();
        EXPECT_EQ(1, CONFIG_ReadTemplateByIndex(n)) << n;
        EXPECT_EQ("", TEST_Console()) << "template " << n;
        EXPECT_NE(0, Model.mixers[0].src) << n;
    }
}

} // namespace

namespace
{

TEST_F(ModelSave, AutomapMovesAFileToTheProtocolOrder)
{
    /* written in EATRG order, loaded for a TAERG protocol */
    Load("name=Mapped\nautomap=1\n[radio]\nprotocol=DSM2\n[channel1]\ntemplate=simple\n[mixer]\nsrc=ELE\ndest=Ch1\n"
         "[channel3]\ntemplate=simple\nsubtrim=5\n[mixer]\nsrc=THR\ndest=Ch3\n");
    EXPECT_EQ(INP_THROTTLE, Model.mixers[0].src);
    EXPECT_EQ(0, Model.mixers[0].dest);
    // The subtrim was written for channel 3 and moves with the throttle to index 0. The elevator
    // goes from channel 1 to channel 3, and the mixers are sorted again by destination, which puts
    // the throttle first.
    EXPECT_EQ(5, Model.limits[0].subtrim);
    EXPECT_EQ(INP_ELEVATOR, Model.mixers[1].src);
    EXPECT_EQ(2, Model.mixers[1].dest);
    /* the remapped model is what was loaded: nothing to save yet */
    EXPECT_FALSE(CONFIG_IsModelChanged());
    /* without the flag the file is taken as it stands */
    Load("[radio]\nprotocol=DSM2\n[channel1]\ntemplate=simple\n[mixer]\nsrc=ELE\ndest=Ch1\n");
    EXPECT_EQ(0, Model.mixers[0].dest);
}

} // namespace
