/* Reading model files: value syntaxes, every section, the line-level
 * messages and what a bad line leaves behind. */
#include <functional>
#include <gtest/gtest.h>

#include "model_fixture.h"

namespace
{

// The model text has no gui section, so the page elements come from layout/default.ini: Battery
// lands in element 0, Big-box in element 1 with Timer1 as source 1, and the unused element 2 ends
// the list. Values filled in this way must not mark the model as changed, which the last check
// holds.
TEST_F(ModelFile, MinimalFileGetsDefaultsLayoutAndProtocol)
{
    Write("layout/default.ini", "[gui-128x64]\nBattery=100,1\nBig-box=2,20,Timer1\n");
    Load("name=Heli 1\n[radio]\nprotocol=DEVO\n");
    EXPECT_STREQ("Heli 1", Model.name);
    EXPECT_EQ(PROTOCOL_DEVO, Model.protocol);
    EXPECT_EQ((u32)MIXER_ADVANCED, Model.mixer_mode);
    EXPECT_EQ(150, Model.limits[0].max);
    EXPECT_EQ(100, Model.limits[11].servoscale);
    EXPECT_EQ(60, Model.swashmix[2]);
    EXPECT_EQ(ELEM_BATTERY, (int)ELEM_TYPE(&Model.pagecfg2.elem[0]));
    EXPECT_EQ(ELEM_BIGBOX, (int)ELEM_TYPE(&Model.pagecfg2.elem[1]));
    EXPECT_EQ(1, Model.pagecfg2.elem[1].src);
    EXPECT_FALSE(ELEM_USED(&Model.pagecfg2.elem[2]));
    EXPECT_EQ("", TEST_Console());
    EXPECT_FALSE(CONFIG_IsModelChanged());
}

// Model 7 has no file here, so the reader reports the path it tried and carries on with defaults.
// The name is built from the number, the layout file is still applied, and 7 becomes the current
// model in spite of the failure.
TEST_F(ModelFile, MissingFileGivesNamedDefaults)
{
    Write("layout/default.ini", "[gui-128x64]\nBattery=100,1\n");
    TEST_ClearConsole();
    CONFIG_ReadModel(7);
    EXPECT_TRUE(Said("Failed to parse Model file: models/model7.ini\n"));
    EXPECT_STREQ("Model7", Model.name);
    EXPECT_EQ(7, CONFIG_GetCurrentModel());
    EXPECT_TRUE(ELEM_USED(&Model.pagecfg2.elem[0]));
    /* a nameless model counts as changed, so it is saved with its name */
    EXPECT_TRUE(CONFIG_IsModelChanged());
}

// The plain numbers show how the sources follow each other: Ch1 to Ch12 are 23 to 34, Virt1 to
// Virt10 are 35 to 44 and PPM1 to PPM8 are 45 to 52. The stick positions RIGHT_H, LEFT_V, RIGHT_V
// and LEFT_H stand for sources 1 to 4. Names without a number, such as GEAR and DR, must keep
// resolving to the switch positions listed here.
TEST_F(ModelFile, SourceNames)
{
    struct Case {
        const char *text;
        u8 src;
    } cases[] = {
        {"THR", INP_THROTTLE},
        {"!THR", INP_THROTTLE | SOURCE_INVERTED},
        {"thr", INP_THROTTLE},
        {"Thr", INP_THROTTLE},
        {"RUD_DR0", INP_RUD_DR0},
        {"rud dr1", INP_RUD_DR1},
        {"Ch1", 23},
        {"Virt10", 44},
        {"PPM8", 52},
        {"RIGHT_H", 1},
        {"LEFT_V", 2},
        {"right_v", 3},
        {"!LEFT_H", 4 | SOURCE_INVERTED},
        {"GEAR", INP_GEAR1},
        {"DR", INP_AIL_DR1},
        {"None", 0},
    };
    // The console is cleared before each name, so the second check proves that a name which
    // resolves does so without a message. This matters for None, whose result 0 is also what an
    // unreadable name returns: only the message tells the two apart.
    for (const Case &c : cases) {
        TEST_ClearConsole();
        EXPECT_EQ(c.src, CONFIG_ParseSource("mixer", c.text)) << c.text;
        EXPECT_EQ("", TEST_Console()) << c.text;
    }
    TEST_ClearConsole();
    EXPECT_EQ(0, CONFIG_ParseSource("mixer", "Throttle"));
    EXPECT_EQ("mixer: Could not parse Source Throttle\n", TEST_Console());
}

// Only equal or not equal is checked, not the sign of the result. A space and an underscore must
// match in either direction, because model files may use both spellings. Ab against Abc guards
// against stopping at the end of the shorter name.
TEST_F(ModelFile, NameComparison)
{
    struct Case {
        const char *a, *b;
        bool equal;
    } cases[] = {
        {"RUD DR0", "RUD_DR0", true},
        {"rud_dr0", "RUD DR0", true},
        {"Abc", "aBC", true},
        {"Abc", "Abd", false},
        {"Ab", "Abc", false},
        {"A_", "a ", true},
        {"[", "{", true}, /* 0x7B counts as the lower case of 0x5B */
        {"", "", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.equal, mapstrcasecmp(c.a, c.b) == 0) << c.a << " / " << c.b;
}

// A mixer starts at its src line, not at its section header, and later keys go to the mixer
// started last. That is why scalar goes from -50 to 42 here, and why the AIL mixer takes slot 1
// although its section is the third.
TEST_F(ModelFile, MixerSections)
{
    Load("[channel1]\ntemplate=complex\n"
         "[mixer]\nsrc=!THR\ndest=Ch1\nswitch=GEAR1\nscalar=-50\noffset=10\nusetrim=0\nmuxtype=add\n"
         "curvetype=5point\npoints=10,-20,30\nsmooth=1\n"
         "[mixer]\nsrc=None\nscalar=42\n"
         "[mixer]\nsrc=AIL\ndest=Ch1\ncurvetype=expo\npoints=10, 20\n");
    const struct Mixer *m = Model.mixers;
    EXPECT_EQ(INP_THROTTLE | SOURCE_INVERTED, m[0].src);
    EXPECT_EQ(0, m[0].dest);
    EXPECT_EQ(INP_GEAR1, m[0].sw);
    /* the None section started no mixer: its key went to the one before */
    EXPECT_EQ(42, m[0].scalar);
    EXPECT_EQ(10, m[0].offset);
    EXPECT_EQ(MUX_ADD, m[0].flags & MIXER_MUX_MASK);
    EXPECT_FALSE(m[0].flags & MIXER_USE_TRIM);
    EXPECT_EQ((u32)(CURVE_5POINT | CURVE_SMOOTH), m[0].curve.type);
    // Three points were given for a curve of five, so the remaining two must be zero. The save
    // further down writes all five, which makes the file text longer than what was read while the
    // curve stays the same.
    const s8 pts[5] = {10, -20, 30, 0, 0};
    EXPECT_EQ(0, memcmp(pts, m[0].curve.points, 5));
    EXPECT_EQ(INP_AILERON, m[1].src);
    EXPECT_EQ(10, m[1].curve.points[0]);
    EXPECT_EQ(0, m[1].curve.points[1]); /* the space ended the list */
    EXPECT_EQ(0, m[2].src);
    std::string f = Save();
    EXPECT_EQ("src=!THR\ndest=Ch1\nswitch=GEAR1\nscalar=42\noffset=10\nusetrim=0\nmuxtype=add\n"
              "curvetype=5point\npoints=10,-20,30,0,0\nsmooth=1\n",
              Section(f, "[mixer]"));
}

// Covers mixers that must not take a slot and mixers that stay in spite of a bad value. The first
// section has dest and scalar but no src, so it starts nothing. The ELE mixer keeps its place
// though its mux, its curve and one key are unknown.
TEST_F(ModelFile, MixerFaults)
{
    std::string text = "[channel1]\ntemplate=simple\n[mixer]\ndest=Ch2\nscalar=5\n";
    text += "[mixer]\nsrc=AIL\ndest=AIL\n"; /* impossible destination */
    text += "[mixer]\nsrc=ELE\ndest=Ch1\nmuxtype=sideways\ncurvetype=wobble\nbogus=1\n";
    // ELE holds one of the 88 slots, so 87 of these 90 mixers fit and the last three are refused.
    // The surplus must not overwrite the slots already filled.
    for (int i = 0; i < 90; i++)
        text += "[mixer]\nsrc=THR\ndest=Ch1\n";
    Load(text);
    EXPECT_TRUE(Said("mixer: Invalid destination 'AIL', mixer dropped\n"));
    EXPECT_TRUE(Said("mixer: Unknown Mux type: sideways\n"));
    EXPECT_TRUE(Said("mixer: Unknown Curve type: wobble\n"));
    EXPECT_TRUE(Said("mixer: Couldn't parse key: bogus\n"));
    EXPECT_TRUE(Said("mixer: Only 88 mixers are supported\n"));
    /* the first slot went to ELE: the dropped AIL mixer left no trace */
    EXPECT_EQ(INP_ELEVATOR, Model.mixers[0].src);
    // An unknown mux name leaves the mixer at the replace type.
    EXPECT_EQ(MUX_REPLACE, Model.mixers[0].flags & MIXER_MUX_MASK);
    int used = 0;
    for (int i = 0; i < MIXER_COUNT; i++)
        used += Model.mixers[i].src != 0;
    EXPECT_EQ(MIXER_COUNT, used);
    // Destination 0 is Ch1. The dest=Ch2 line that came before any src would show up here as a 1
    // if it had been written into a slot.
    for (int i = 0; i < MIXER_COUNT; i++)
        EXPECT_EQ(0, Model.mixers[i].dest) << i;
}

TEST_F(ModelFile, ErrorLinesAreReported)
{
    struct Case {
        const char *text;
        int error_line; /* 0 = the file parses clean */
        const char *message;
    } cases[] = {
        {"name=x\n[channel13]\nmax=100\n", 0, "channel13: Only 12 channels are supported\n"},
        {"[channel0]\nmax=100\n", 2, "Unknown Channel: channel0\n"},
        {"[channel]\nmax=100\n", 2, "Unknown Channel: channel\n"},
        {"[channel2]\nmaxx=100\n", 2, "channel2: Unknown key: maxx\n"},
        {"[channel2]\ntemplate=weird\n", 0, "channel2: Unknown template: weird\n"},
        {"[virtchan0]\nname=a\n", 2, "Unknown Virtual Channel: virtchan0\n"},
        {"[virtchan11]\nname=a\n", 0, "virtchan11: Only 10 virtual channels are supported\n"},
        {"[trim0]\nstep=2\n", 2, "Unknown Trim: trim0\n"},
        {"[trim11]\nstep=2\n", 0, "trim11: Only 10 trims are supported\n"},
        {"[trim1]\nstride=2\n", 2, "trim1: Unknown trim setting: stride\n"},
        {"[trim1]\npos=Nope\n", 0, "trim1: Could not parse Button Nope\n"},
        {"[timer0]\nsrc=THR\n", 2, "Unknown Timer: timer0\n"},
        {"[timer5]\nsrc=THR\n", 0, "timer5: Only 4 timers are supported\n"},
        {"[timer1]\ntype=egg\n", 0, "timer1: Unknown timer type: egg\n"},
        {"[timer1]\nlaps=3\n", 2, "Unknown Section: 'timer1'\n"},
        {"[telemalarm0]\nvalue=3\n", 2, "Unknown Telem-alarm: telemalarm0\n"},
        {"[telemalarm7]\nvalue=3\n", 0, "telemalarm7: Only 6 telemetry alarms are supported\n"},
        {"[telemalarm1]\nsource=Nothing\n", 2, "telemalarm1: Unknown telemetry src: Nothing\n"},
        {"[swash]\ntype=150\n", 0, "swash: Unknown swash_type: 150\n"},
        {"[swash]\ntilt=1\n", 2, "Unknown Section: 'swash'\n"},
        {"[radio]\nprotocol=Nonsense\n", 0, "Unknown protocol: Nonsense\n"},
        {"[radio]\ntx_power=1W\n", 0, "Unknown Tx power: 1W\n"},
        {"[radio]\nchannels=3\n", 2, "Unknown Radio Key: channels\n"},
        {"colour=red\n", 1, "Unknown Section: ''\n"},
        {"type=boat\n", 1, ""},
        {"[ppm-in]\nspeed=1\n", 2, "Unknown Section: 'ppm-in'\n"},
        {"[safety]\nAuto=sometimes\n", 2, "Unknown Section: 'safety'\n"},
        {"[weather]\nsun=1\n", 2, "Unknown Section: 'weather'\n"},
        {"[datalog]\nfoo=1\nsource=Nothing\n", 0, ""},
        {"[protocol_opts]\nTelemetry=On\n", 0, ""}, /* no options: accepted */
        {"[virtchan2]\ntemplate=weird\n", 0, "virtchan2: Unknown template: weird\n"},
        {"[virtchan2]\ncolour=red\n", 2, "virtchan2: Unknown key: colour\n"},
        {"[telemalarm1]\nbelow=1\n", 2, "Unknown Section: 'telemalarm1'\n"},
        {"[safety]\nNoSuchStick=max\n", 2, "Unknown Section: 'safety'\n"},
        {"[ppm-in]\nmap9=Ch1\n", 2, "Unknown Section: 'ppm-in'\n"},
        {"[mixer]\nsrc=AIL\nswitch=Nowhere\n", 0, "mixer: Could not parse Source Nowhere\n"},
        {"[trim1]\nneg=Sideways\n", 0, "trim1: Could not parse Button Sideways\n"},
        {"[gui-128x64]\nBig-box=x\n", 0, "Could not parse coordinates from Big-box=x\n"},
    };
    // The parser is called directly because the fixture's Load drops the line number that is being
    // tested.
    for (const Case &c : cases) {
        Write("models/model1.ini", c.text);
        TEST_ClearConsole();
        EXPECT_EQ(c.error_line, CONFIG_ParseModelFile("models/model1.ini", NULL)) << c.text;
        // A case with a message only needs that text to be somewhere in the console. An empty
        // message is the stricter check: nothing at all may have been printed, even where an error
        // line is returned.
        if (c.message[0])
            EXPECT_TRUE(Said(c.message)) << c.text << " said: " << TEST_Console();
        else
            EXPECT_EQ("", TEST_Console()) << c.text;
        // The parser writes into the shared Model, so it is cleared to keep one case's values from
        // reaching the next.
        MODEL_Clear(&Model, 1);
    }
}

// The keys of channel1 are listed in the order the writer uses, so the saved section can be
// compared with the text as it was read. A lower limit changes form on the way: min=-120 is held
// as 120 and gets its sign back when written.
TEST_F(ModelFile, ChannelLimitsAndTemplates)
{
    Load("[channel1]\nreverse=1\nsafetysw=GEAR1\nsafetyval=-30\nmax=120\nspeed=5\nscalar=90\nscalar-=80\n"
         "subtrim=-15\nfailsafe=-40\nmin=-120\n"
         "[channel2]\nfailsafe=12\nfailsafe=off\n"
         "[channel3]\ntemplate=cyclic2\n");
    const struct Limit *l = &Model.limits[0];
    EXPECT_EQ(CH_REVERSE | CH_FAILSAFE_EN, l->flags);
    EXPECT_EQ(INP_GEAR1, l->safetysw);
    EXPECT_EQ(-30, l->safetyval);
    EXPECT_EQ(120, l->max);
    EXPECT_EQ(120, l->min);
    EXPECT_EQ(5, l->speed);
    EXPECT_EQ(90, l->servoscale);
    EXPECT_EQ(80, l->servoscale_neg);
    EXPECT_EQ(-15, l->subtrim);
    EXPECT_EQ(-40, l->failsafe);
    // failsafe=off comes after failsafe=12 and clears the enable flag, so the last line wins. The
    // flag, not the stored number, decides whether the key is written on save.
    EXPECT_FALSE(Model.limits[1].flags & CH_FAILSAFE_EN);
    EXPECT_EQ(MIXERTEMPLATE_CYC2, Model.templates[2]);
    std::string f = Save();
    EXPECT_EQ("reverse=1\nsafetysw=GEAR1\nsafetyval=-30\nmax=120\nspeed=5\nscalar=90\nscalar-=80\n"
              "subtrim=-15\nfailsafe=-40\nmin=-120\n",
              Section(f, "[channel1]"));
    EXPECT_FALSE(Has(f, "failsafe=12")); /* switched off: not written */
    /* only the template changed: a section with just that */
    EXPECT_EQ("template=cyclic2\n", Section(f, "[channel3]"));
    // Channel 4 was left at its defaults, so the writer leaves out its whole section.
    EXPECT_EQ("<none>", Section(f, "[channel4]"));
}

// A map line is interpreted by the mode known at that moment. Ch3 is source 25 (23 + 2) while no
// mode has been read, and channel index 2 once mode=channel is set. AIL is no channel, so in that
// mode it gives -1.
TEST_F(ModelFile, PpmInOrderMatters)
{
    Load("[ppm-in]\nmap1=Ch3\nmode=channel\nmap2=Ch3\nmap3=AIL\nnum_channels=200\n");
    EXPECT_EQ(25, Model.ppm_map[0]); /* read before the mode: the source number */
    EXPECT_EQ(2, Model.ppm_map[1]);
    EXPECT_EQ(-1, Model.ppm_map[2]);
    // One byte holds the mode in its top two bits and the channel count in the lower six. 200 is
    // binary 11001000, so storing it without a limit would change the mode bits and leave a count
    // of 8. It is therefore cut to 63 first.
    EXPECT_EQ(PPM_IN_TRAIN1, Model.num_ppmin >> 6);
    EXPECT_EQ(PPMIN_COUNT_MASK, Model.num_ppmin & PPMIN_COUNT_MASK); /* limited to its 6 bits; the mode bits stay */
    EXPECT_TRUE(Said("ppm-in: num_channels=200 is out of range, 63 used\n"));
    // In stick mode the maps are sources, so AIL and Ch2 are both valid and come back by name. The
    // writer puts mode ahead of the map lines, which the order rule above requires, and adds the
    // pulse widths that the file did not give.
    Load("[ppm-in]\nmode=stick\nnum_channels=6\nswitch=GEAR1\nmap1=AIL\nmap2=Ch2\n");
    std::string f = Save();
    EXPECT_EQ("mode=stick\nnum_channels=6\nswitch=GEAR1\ncenterpw=1500\ndeltapw=400\nmap1=AIL\nmap2=Ch2\n",
              Section(f, "[ppm-in]"));
}

// One file fills several sections, then each is checked twice: in the Model fields and in the
// saved text. The saved text need not equal the input, because values are limited, names get their
// standard spelling and settings left at their default are omitted.
TEST_F(ModelFile, TrimsTimersSwashAlarmsSafety)
{
    Load("[trim1]\nsrc=LEFT_V\npos=TRIMLV+\nneg=TRIMLV-\nstep=4\nswitch=RUD DR\nvalue=200,-5,3\n"
         "[trim2]\nsrc=Ch1\nvalue=1\n"
         "[swash]\ntype=120X\nele_inv=1\ncol_inv=1\nail_inv=0\nail_mix=40\n"
         "[timer2]\ntype=cntdn-prop\nsrc=!THR\nresetsrc=GEAR1\ntime=90\n"
         "[timer3]\ntype=permanent\nval=123456\n"
         "[telemalarm2]\nsource=temp1\nabove=1\nvalue=50\n"
         "[telemalarm3]\nsource=RPM2\nvalue=9000\n"
         "[safety]\nAuto=min\nGEAR1=max\n!RUD=zero\n");
    const struct Trim *t = &Model.trims[0];
    EXPECT_EQ(2, t->src);
    EXPECT_EQ(BUT_TRIM_LV_POS, t->pos);
    EXPECT_EQ(BUT_TRIM_LV_NEG, t->neg);
    EXPECT_EQ(4, t->step);
    EXPECT_EQ(INP_RUD_DR0, t->sw);
    // 200 is beyond the signed byte of a trim value, so it is stored as 127, and the save writes
    // 127 as well.
    EXPECT_EQ(127, t->value[0]);
    EXPECT_EQ(-5, t->value[1]);
    EXPECT_EQ(23, Model.trims[1].src);
    EXPECT_EQ(SWASH_TYPE_120X, Model.swash_type);
    // Each inversion has its own bit. ele_inv and col_inv set the two bits of 0x05, and ail_inv=0
    // leaves its bit clear, so the save has no ail_inv line.
    EXPECT_EQ(0x05, Model.swash_invert);
    EXPECT_EQ(40, Model.swashmix[0]);
    EXPECT_EQ(TIMER_COUNTDOWN_PROP, Model.timer[1].type);
    EXPECT_EQ(INP_THROTTLE | SOURCE_INVERTED, Model.timer[1].src);
    EXPECT_EQ(90, Model.timer[1].timer);
    EXPECT_EQ(123456u, Model.timer[2].val);
    EXPECT_EQ(TELEM_DEVO_TEMP1, Model.telem_alarm[1]);
    // The above setting is one bit per alarm, counted from 0. Alarm 2 sets 1 << 1 = 0x02, and
    // alarm 3 has no above line, so its bit stays clear.
    EXPECT_EQ(0x02, Model.telem_flags);
    EXPECT_EQ(TELEM_DEVO_RPM2, Model.telem_alarm[2]);
    EXPECT_EQ(SAFE_MIN, Model.safety[0]);
    EXPECT_EQ(SAFE_MAX, Model.safety[INP_GEAR1]);
    EXPECT_EQ(SAFE_ZERO, Model.safety[INP_RUDDER]); /* the inversion is dropped */
    std::string f = Save();
    EXPECT_EQ("src=LEFT_V\npos=TRIMLV+\nneg=TRIMLV-\nstep=4\nswitch=RUD DR\nvalue=127,-5,3\n", Section(f, "[trim1]"));
    EXPECT_EQ("src=Ch1\nvalue=1,0,0\n", Section(f, "[trim2]"));
    EXPECT_EQ("type=120X\nele_inv=1\ncol_inv=1\nail_mix=40\n", Section(f, "[swash]"));
    EXPECT_EQ("type=cntdn-prop\nsrc=!THR\nresetsrc=GEAR1\ntime=90\n", Section(f, "[timer2]"));
    EXPECT_EQ("type=permanent\nval=123456\n", Section(f, "[timer3]"));
    EXPECT_EQ("source=Temp1\nabove=1\nvalue=50\n", Section(f, "[telemalarm2]"));
    EXPECT_EQ("source=RPM2\nvalue=9000\n", Section(f, "[telemalarm3]"));
    // Safety entries are written in source order, not in the order they were read, so RUD comes
    // before GEAR1. The inversion dropped on reading is not written either.
    EXPECT_EQ("Auto=min\nRUD=zero\nGEAR1=max\n", Section(f, "[safety]"));
}

/* A protocol with one numeric option, for the [protocol_opts] row below. */
const char *const numbers_opts[] = {"Freq-Fine", "-300", "300", NULL, NULL};
// The option list holds a name, its lowest and highest value, a NULL that ends the values and a
// NULL that ends the list. Results travel as uintptr_t whether they are pointers or numbers, hence
// the casts. Commands not handled here get 0.
uintptr_t numbers_cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_GETOPTIONS: return (uintptr_t)numbers_opts;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)(intptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}

TEST_F(ModelFile, NarrowNumbersAreLimitedToTheirField)
{
    // The WK2801 command function is shared by the whole test program. It is swapped when this
    // object is built and put back by its destructor, so a failed check or an early return cannot
    // leave the test function in place for later tests.
    struct Restore {
        ProtoCmdFunc old = PROTOCOL_SetCmds(PROTOCOL_WK2801, numbers_cmds);
        ~Restore() { PROTOCOL_SetCmds(PROTOCOL_WK2801, old); }
    } restore;
    Write("layout/default.ini", "[gui-128x64]\nBattery=100,1\n");
    /* Every numeric key of the model file whose field is narrower than the
     * numbers a file can hold: in range it is stored as written, silently;
     * beyond it the nearer end is stored, with one line naming key and value
     * (before, scalar=150 on a mixer was stored as -106). */
    const long long lo32 = -2147483648LL, hi32 = 4294967295LL;
    // The getters are called after each load, so they read the field as that load left it. lo and
    // hi are the limits of the field's type, not of sensible settings: Freq-Fine offers -300 to
    // 300, yet reading accepts -32768 to 32767. A new row must put into lines whatever the key
    // depends on, such as the src that starts a mixer.
    struct Case {
        const char *lines; /* section and what the key needs before it */
        const char *key;
        std::function<long long()> get;
        long long lo, hi;
        const char *section; /* as the message names it */
    } cases[] = {
        {"", "permanent_timer", [] { return (long long)Model.permanent_timer; }, lo32, hi32, ""},
        {"[radio]\n", "num_channels", [] { return (long long)Model.num_channels; }, 0, 255, "radio"},
        {"[radio]\n", "fixed_id", [] { return (long long)Model.fixed_id; }, lo32, hi32, "radio"},
        {"[radio]\nprotocol=WK2801\n[protocol_opts]\n", "Freq-Fine", [] { return (long long)Model.proto_opts[0]; },
         -32768, 32767, "protocol_opts"},
        {"[channel1]\n", "safetyval", [] { return (long long)Model.limits[0].safetyval; }, -32768, 32767, "channel1"},
        {"[channel2]\n", "max", [] { return (long long)Model.limits[1].max; }, 0, 255, "channel2"},
        {"[channel3]\n", "speed", [] { return (long long)Model.limits[2].speed; }, 0, 255, "channel3"},
        {"[channel4]\n", "scalar", [] { return (long long)Model.limits[3].servoscale; }, 0, 255, "channel4"},
        {"[channel5]\n", "scalar-", [] { return (long long)Model.limits[4].servoscale_neg; }, 0, 255, "channel5"},
        {"[channel6]\n", "subtrim", [] { return (long long)Model.limits[5].subtrim; }, -32768, 32767, "channel6"},
        {"[channel7]\n", "failsafe", [] { return (long long)Model.limits[6].failsafe; }, -128, 127, "channel7"},
        /* a lower limit is written as a negative number and kept as its size */
        {"[channel8]\n", "min", [] { return -(long long)Model.limits[7].min; }, -255, 0, "channel8"},
        {"[channel3]\ntemplate=complex\n[mixer]\nsrc=THR\ndest=Ch3\n", "scalar",
         [] { return (long long)Model.mixers[0].scalar; }, -128, 127, "mixer"},
        {"[channel3]\ntemplate=complex\n[mixer]\nsrc=THR\ndest=Ch3\n", "offset",
         [] { return (long long)Model.mixers[0].offset; }, -128, 127, "mixer"},
        {"[ppm-in]\n", "num_channels", [] { return (long long)(Model.num_ppmin & PPMIN_COUNT_MASK); }, 0, 63, "ppm-in"},
        {"[ppm-in]\n", "centerpw", [] { return (long long)Model.ppmin_centerpw; }, 0, 65535, "ppm-in"},
        {"[ppm-in]\n", "deltapw", [] { return (long long)Model.ppmin_deltapw; }, 0, 65535, "ppm-in"},
        {"[trim1]\n", "step", [] { return (long long)Model.trims[0].step; }, 0, 255, "trim1"},
        {"[swash]\n", "ail_mix", [] { return (long long)Model.swashmix[0]; }, 0, 255, "swash"},
        {"[swash]\n", "ele_mix", [] { return (long long)Model.swashmix[1]; }, 0, 255, "swash"},
        {"[swash]\n", "col_mix", [] { return (long long)Model.swashmix[2]; }, 0, 255, "swash"},
        {"[timer2]\n", "time", [] { return (long long)Model.timer[1].timer; }, 0, 65535, "timer2"},
        {"[timer2]\n", "val", [] { return (long long)Model.timer[1].val; }, lo32, hi32, "timer2"},
        {"[telemalarm1]\n", "value", [] { return (long long)Model.telem_alarm_val[0]; }, -2147483648LL, 2147483647,
         "telemalarm1"},
    };
    /* a u32 field keeps the 32 bits of either reading of the number */
    auto stored = [&](long long want, const Case &c) { return c.hi == hi32 && want < 0 ? want + 4294967296LL : want; };
    // Each row is tried with six values: both ends, one step beyond each end, and two numbers of
    // 23 digits that do not fit in 64 bits. The last two fail if the reader lets a number wrap
    // around before it is limited. For a signed byte, 127 is stored silently, while 128 is stored
    // as 127 with a message.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.key);
        struct {
            std::string value;
            long long want;
            bool message;
        } values[] = {
            {std::to_string(c.hi), c.hi, false},      {std::to_string(c.lo), c.lo, false},
            {std::to_string(c.hi + 1), c.hi, true},   {std::to_string(c.lo - 1), c.lo, true},
            {"99999999999999999999999", c.hi, true}, /* beyond any integer */
            {"-99999999999999999999999", c.lo, true},
        };
        for (auto &v : values) {
            SCOPED_TRACE(v.value);
            Load(std::string(c.lines) + c.key + "=" + v.value + "\n");
            // A 32-bit unsigned field accepts both signed and unsigned notation. -2147483648 is
            // therefore read back as 2147483648, which is the same 32 bits, while the message
            // still shows the negative number.
            EXPECT_EQ(stored(v.want, c), c.get());
            std::string msg;
            if (v.message) {
                char used[24];
                snprintf(used, sizeof(used), "%lld", v.want);
                msg = std::string(c.section) + (c.section[0] ? ": " : "") + c.key + "=" + v.value +
                      " is out of range, " + used + " used\n";
            }
            // The whole console is compared, so an in-range value must print nothing and an
            // out-of-range one exactly one line.
            EXPECT_EQ(msg, TEST_Console());
        }
    }
    /* the limited value is what the next save writes */
    Load("[channel3]\ntemplate=complex\n[mixer]\nsrc=THR\ndest=Ch3\nscalar=150\noffset=300\n[timer1]\ntype="
         "countdown\ntime=9999999\n");
    std::string f = Save();
    EXPECT_TRUE(Has(f, "scalar=127\noffset=127\n")) << f;
    EXPECT_TRUE(Has(f, "time=65535\n")) << f;
}

TEST_F(ModelFile, TheNewModelTemplateIsNeverSavedOver)
{
    /* models/default.ini is what a new model starts from: loaded as the
     * current model (number 0) and changed, it is still not written */
    Write("layout/default.ini", "[gui-128x64]\nBattery=100,1\n");
    const std::string tmpl = "name=Template\n[radio]\nprotocol=DEVO\n";
    // Number 0 maps to models/default.ini, as the later Read confirms. The model must count as
    // changed before the save is tried, otherwise the refusal could be mistaken for having nothing
    // to save.
    Load(tmpl, 0);
    strcpy(Model.name, "Changed");
    ASSERT_TRUE(CONFIG_IsModelChanged());
    TEST_ClearConsole();
    // Both ways of saving are tried, the conditional one and the direct one. Each must return 0
    // and print its own line, and the file must still hold the text it was loaded from.
    EXPECT_EQ(0, CONFIG_SaveModelIfNeeded());
    EXPECT_EQ(0, CONFIG_WriteModel(0));
    EXPECT_EQ(tmpl, Read("models/default.ini"));
    EXPECT_EQ("Model 0 is no model file: not saved\nModel 0 is no model file: not saved\n", TEST_Console());
}

TEST_F(ModelFile, RepeatedMessagesOfOneFileArePrintedOnceWithACount)
{
    Write("layout/default.ini", "[gui-128x64]\nBattery=100,1\n");
    /* 300 mixers where 88 fit, each with a bad curve name, and one other fault */
    std::string f = "[channel3]\ntemplate=complex\n";
    // The first 88 mixers fit and each reports its curve, giving one line and 87 repeats. The
    // other 212 are refused, giving one line and 211 repeats. Keys of a refused mixer are not
    // examined, otherwise the curve count would be 299. The totals follow after the file has been
    // read, in the order the messages first appeared.
    for (int i = 0; i < 300; i++)
        f += "[mixer]\nsrc=THR\ndest=Ch3\ncurvetype=wiggly\n";
    f += "[radio]\ntx_power=lots\n";
    Load(f);
    EXPECT_EQ("mixer: Unknown Curve type: wiggly\n"
              "mixer: Only 88 mixers are supported\n"
              "Unknown Tx power: lots\n"
              "(repeated 87 more times) mixer: Unknown Curve type: wiggly\n"
              "(repeated 211 more times) mixer: Only 88 mixers are supported\n",
              TEST_Console());
    /* the next file starts counting afresh */
    Load("[radio]\ntx_power=lots\n");
    EXPECT_EQ("Unknown Tx power: lots\n", TEST_Console());
    /* more different messages than the table keeps before the flood: the
     * flood is still printed once (before, each of its 212 lines was) */
    f = "[radio]\n";
    // Twelve different power names make twelve different messages ahead of the flood. The flood
    // must still be recognised as repeating when it comes last.
    for (int i = 0; i < 12; i++)
        f += "tx_power=p" + std::to_string(i) + "\n";
    f += "[channel3]\ntemplate=complex\n";
    for (int i = 0; i < 300; i++)
        f += "[mixer]\nsrc=THR\ndest=Ch3\n";
    Load(f);
    std::string said = TEST_Console();
    size_t floods = 0;
    // The leading newline in the search text matters: it matches a message at the start of a line
    // but not the summary line, where the same words follow the repeat count. Moving at forward by
    // one keeps the search from finding the same place again.
    for (size_t at = 0; (at = said.find("\nmixer: Only 88 mixers are supported\n", at)) != std::string::npos; at++)
        floods++;
    EXPECT_EQ(1u, floods) << said;
    EXPECT_NE(std::string::npos, said.find("(repeated 211 more times) mixer: Only 88 mixers are supported\n")) << said;
    // The first and the last of the twelve are looked for, so making room for the flood must not
    // lose a message.
    EXPECT_NE(std::string::npos, said.find("Unknown Tx power: p0\n")) << said;
    EXPECT_NE(std::string::npos, said.find("Unknown Tx power: p11\n")) << said;
}

// Names of modes, protocols and powers are read in any case and saved in their standard spelling.
// The long name is cut to 22 characters, and fixed_id=-2 is held as 0xFFFFFFFE but written as -2
// again. The top-level template key is accepted without effect.
TEST_F(ModelFile, TopLevelAndRadio)
{
    Load("name=A name that is far too long for the field\npermanent_timer=77\nmixermode=standard\n"
         "icon=glider.bmp\ntype=MULTI\ntemplate=Ignored\n"
         "[radio]\nprotocol=dsmx\nnum_channels=9\nfixed_id=-2\ntx_power=10MW\n");
    EXPECT_STREQ("A name that is far too", Model.name);
    EXPECT_EQ(77u, Model.permanent_timer);
    EXPECT_EQ((u32)MIXER_STANDARD, Model.mixer_mode);
    EXPECT_STREQ("modelico/glider.bmp", Model.icon);
    EXPECT_EQ(MODELTYPE_MULTI, Model.type);
    EXPECT_EQ(PROTOCOL_DSMX, Model.protocol);
    EXPECT_EQ(9, Model.num_channels);
    EXPECT_EQ(0xFFFFFFFEu, Model.fixed_id);
    EXPECT_EQ(TXPOWER_10mW, Model.tx_power);
    std::string f = Save();
    // Requiring position 0 checks the beginning of the file exactly, including the order of the
    // keys, and leaves the sections after it open.
    EXPECT_EQ(0u, f.find("name=A name that is far too\npermanent_timer=77\nmixermode=Standard\nicon=glider.bmp\n"
                         "type=multi\n[radio]\nprotocol=DSMX\nnum_channels=9\nfixed_id=-2\ntx_power=10mW\n\n"));
    /* without an amplifier the power is forced */
    Transmitter.module_poweramp = 0;
    Load("[radio]\nprotocol=DSMX\ntx_power=10mW\n");
    EXPECT_EQ(TXPOWER_150mW, Model.tx_power);
}

// The icon is stored with its folder in front: 9 characters for modelico/ plus at most 14 for the
// name. A name of 15 is refused, not shortened. Names with a slash or backslash, or the name "..",
// are refused too, so a model file cannot point outside the folder. Refusal leaves the icon empty.
TEST_F(ModelFile, IconMustStayInModelico)
{
    struct Case {
        const char *value;
        const char *icon;
    } cases[] = {
        {"heli.bmp", "modelico/heli.bmp"},
        {"14charsname.bm", "modelico/14charsname.bm"},
        {"15charsname.bmp", ""},
        {"../tx.ini", ""},
        {"/etc/passwd", ""},
        {"sub/x.bmp", ""},
        {"a\\b.bmp", ""},
        {"..", ""},
    };
    for (const Case &c : cases) {
        Load(std::string("icon=") + c.value + "\n");
        EXPECT_STREQ(c.icon, Model.icon) << c.value;
        EXPECT_EQ(!c.icon[0], Said("Icon name refused")) << c.value;
    }
    // The icon file is looked for at each call, not at load time. The same model first gets the
    // fallback picture and then, once the file exists, its own, without being loaded again.
    Load("icon=x.bmp\n");
    EXPECT_STREQ("media/noicon.bmp", CONFIG_GetCurrentIcon());
    Write("modelico/x.bmp", "BM");
    EXPECT_STREQ("modelico/x.bmp", CONFIG_GetCurrentIcon());
    // This model names no icon, so the picture follows from its type. The x.bmp of the previous
    // load must not carry over.
    Load("type=plane\n");
    EXPECT_STREQ("modelico/plane.bmp", CONFIG_GetCurrentIcon());
    TEST_ClearConsole();
    EXPECT_EQ(0, CONFIG_ParseModelType("boat"));
    EXPECT_TRUE(Said("Unknown model type: boat\n"));
    EXPECT_EQ(MODELTYPE_PLANE, CONFIG_ParseModelType("Plane"));
}

// Sources are kept as a set, so the save lists them in a fixed order whatever order the file had:
// TelemV1 was read last but is written second. The rate is held as an index, 2 for 10 sec, and the
// underscore in the file is read as a space.
TEST_F(ModelFile, DatalogSection)
{
    Load("[datalog]\nswitch=GEAR1\nrate=10_sec\nsource=Timer2\nsource=Ch3\nsource=gps alt.\nsource=TelemV1\n");
    EXPECT_EQ(INP_GEAR1, Model.datalog.enable);
    EXPECT_EQ(2, Model.datalog.rate);
    std::string f = Save();
    EXPECT_EQ("switch=GEAR1\nrate=10 sec\nsource=Timer2\nsource=TelemV1\nsource=Ch3\nsource=GPS Alt.\n",
              Section(f, "[datalog]"));
}

// These numbers exceed 32 bits, and some exceed 64, so they must be limited before they are
// narrowed. Trim values stop at 127 and -127, not at -128.
TEST_F(ModelFile, HugeNumbersStayInTheirFields)
{
    Load("permanent_timer=99999999999999999999\n[channel1]\nmax=99999999999\nsubtrim=-99999999999999\n"
         "[trim1]\nsrc=AIL\nvalue=99999999999,-99999999999\n[telemalarm1]\nsource=Volt1\nvalue=99999999999\n"
         "[timer1]\ntype=countdown\ntime=-99999999999\n[ppm-in]\nmode=channel\nmap99999999999=Ch1\n");
    EXPECT_EQ(127, Model.trims[0].value[0]);
    EXPECT_EQ(-127, Model.trims[0].value[1]);
    EXPECT_EQ(2147483647, Model.telem_alarm_val[0]);
    EXPECT_EQ(-1, Model.ppm_map[0]);
    // The key map99999999999 carries the huge number in its index. It must not select a slot, so
    // all eight one-byte entries still hold -1, which is 0xff.
    EXPECT_EQ(0, memcmp(Model.ppm_map, "\xff\xff\xff\xff\xff\xff\xff\xff", 8));
}

} // namespace
