/* The scenario parser of orvalinth-sim: good lines become the events the
 * runner acts on, bad lines are reported with their line and what is wrong. */
#include "pages/128x64x1/pages.h"
#include "target/common/emu/headless/scenario.h"
#include "telemetry.h"
#include <gtest/gtest.h>

// The return value of SCENARIO_Parse is dropped here, so a caller learns of bad lines only from
// errors. The default time limit is one hour, 3600000 ms.
static Scenario Parse(const std::string &text, std::vector<std::string> *errors, u32 max_ms = 3600000)
{
    Scenario sc;
    SCENARIO_Parse(text, "s.scn", max_ms, &sc, errors);
    return sc;
}

// A parse error is recorded as a failure with the text and the first message, but the scenario is
// still returned and the test goes on. A test that indexes events should therefore assert their
// count first.
static Scenario ParseGood(const std::string &text)
{
    std::vector<std::string> errors;
    Scenario sc = Parse(text, &errors);
    EXPECT_TRUE(errors.empty()) << text << "\n" << (errors.empty() ? "" : errors[0]);
    return sc;
}

TEST(Scenario, TimedStepsBecomeEvents)
{
    // The time is in ms whatever unit the line uses, so 1.5 s is 1500 and 2 min is 120000. An
    // analog value is stored as a hundred times the number written (37.25 becomes 3725) and a
    // battery voltage as a thousand times (7.4 becomes 7400). Words, units and names match in
    // either case, RUD DR and rud_dr are the same switch, and the V of a battery step may be left
    // out.
    struct {
        const char *line;
        u32 at;
        SimEventKind kind;
        // What the target means depends on the kind. A stick named by function gives its INP_
        // constant, while LEFT_V gives the bare stick index 2. A switch gives the input of its
        // position 0, with the wanted position in value, and a page gives its PAGEID_ constant.
        int target;
        s32 value;
    } cases[] = {
        {"at 500 ms: THR = -100", 500, SIM_ANALOG, INP_THROTTLE, -10000},
        {"at 1 s: AIL = 37.25", 1000, SIM_ANALOG, INP_AILERON, 3725},
        {"at 1.5 s: aux7 = +100", 1500, SIM_ANALOG, INP_AUX7, 10000},
        {"at 2 min: LEFT_V = 50", 120000, SIM_ANALOG, 2, 5000},
        {"at 250ms: GEAR = 1", 250, SIM_SWITCH, INP_GEAR0, 1},
        {"at 0 ms: RUD DR = 1", 0, SIM_SWITCH, INP_RUD_DR0, 1},
        {"at 0 ms: rud_dr=0", 0, SIM_SWITCH, INP_RUD_DR0, 0},
        {"AT 3 S: FMODE = 2", 3000, SIM_SWITCH, INP_FMOD0, 2},
        {"at 1 s: battery = 7.4 V", 1000, SIM_BATTERY, 0, 7400},
        {"at 1 s: battery 11.1", 1000, SIM_BATTERY, 0, 11100},
        {"at 1 s: page Mixer", 1000, SIM_PAGE, PAGEID_MIXER, 0},
        {"at 1 s: page channel monitor", 1000, SIM_PAGE, PAGEID_CHANMON, 0},
        {"at 1 s: page main", 1000, SIM_PAGE, PAGEID_MAIN, 0},
        {"at 1 s: page Main menu", 1000, SIM_PAGE, PAGEID_MENU, 0},
        {"at 1 s: page USB", 1000, SIM_PAGE, PAGEID_USB, 0},
        {"at 1 s: power off", 1000, SIM_POWER_OFF, 0, 0},
    };
    for (auto &c : cases) {
        Scenario sc = ParseGood(c.line);
        // The assertion ends the test before events[0] could be read from an empty vector.
        ASSERT_EQ(1u, sc.events.size()) << c.line;
        const SimEvent &e = sc.events[0];
        EXPECT_EQ(c.at, e.at) << c.line;
        EXPECT_EQ(c.kind, e.kind) << c.line;
        EXPECT_EQ(c.target, e.target) << c.line;
        EXPECT_EQ(c.value, e.value) << c.line;
        EXPECT_EQ(1, e.line);
    }
    /* a stick named by function goes through the stick mode, a physical one does not */
    EXPECT_EQ(1, ParseGood("at 1 s: THR = 0").events[0].logical);
    EXPECT_EQ(0, ParseGood("at 1 s: RIGHT_V = 0").events[0].logical);
}

TEST(Scenario, PressesFollowEachOtherAndHoldsKeepButtonsDown)
{
    // The buttons of a press come one after the other: button n, counted from 0, goes down 2 * n *
    // SIM_PRESS_MS after the step starts and up one SIM_PRESS_MS later. The buttons of a hold go
    // down together as one event, so UP and EXIT share a mask from 5000 to 6500.
    Scenario sc = ParseGood("at 1 s: press DOWN enter\nat 5 s: hold UP EXIT 1.5 s\nat 9 s: hold TRIMLV+ 20ms\n");
    struct {
        u32 at;
        // A release carries the same mask as its press; only value tells them apart, 1 for down
        // and 0 for up.
        u32 buttons;
        s32 down;
    } want[] = {
        {1000, CHAN_ButtonMask(BUT_DOWN), 1},
        {1000 + SIM_PRESS_MS, CHAN_ButtonMask(BUT_DOWN), 0},
        {1000 + 2 * SIM_PRESS_MS, CHAN_ButtonMask(BUT_ENTER), 1},
        {1000 + 3 * SIM_PRESS_MS, CHAN_ButtonMask(BUT_ENTER), 0},
        {5000, CHAN_ButtonMask(BUT_UP) | CHAN_ButtonMask(BUT_EXIT), 1},
        {6500, CHAN_ButtonMask(BUT_UP) | CHAN_ButtonMask(BUT_EXIT), 0},
        {9000, CHAN_ButtonMask(BUT_TRIM_LV_POS), 1},
        {9020, CHAN_ButtonMask(BUT_TRIM_LV_POS), 0},
    };
    // The count is asserted so that the loop below cannot index past the end of events.
    ASSERT_EQ(NUM_ELEMS(want), (int)sc.events.size());
    for (int i = 0; i < NUM_ELEMS(want); i++) {
        EXPECT_EQ(SIM_BUTTONS, sc.events[i].kind);
        EXPECT_EQ(want[i].at, sc.events[i].at) << i;
        EXPECT_EQ(want[i].buttons, sc.events[i].buttons) << i;
        EXPECT_EQ(want[i].down, sc.events[i].value) << i;
    }
    // The scenario ends with the last release, 9000 + 20, not with the start of the last step.
    EXPECT_EQ(9020u, sc.end);
}

TEST(Scenario, EventsRunInTimeOrderAndAfterIsRelative)
{
    /* the release of a long press sequence falls after a later step */
    Scenario sc = ParseGood("at 1 s: press UP UP\n"
                            "after 50 ms: expect Ch1 = 0\n"
                            "after 1 s: screen a.png # a comment\n"
                            "\n"
                            "# a line of its own\n"
                            "at 2050 ms: expect page = main\n");
    std::vector<std::pair<u32, SimEventKind>> got;
    for (const SimEvent &e : sc.events)
        got.push_back({e.at, e.kind});
    // The expect of the second line lands between the first press and its release. The two events
    // at 2050 keep the order of their lines, the screen before the expect.
    std::vector<std::pair<u32, SimEventKind>> want = {
        {1000, SIM_BUTTONS}, {1050, SIM_EXPECT}, {1100, SIM_BUTTONS}, {1200, SIM_BUTTONS},
        {1300, SIM_BUTTONS}, {2050, SIM_SCREEN}, {2050, SIM_EXPECT},
    };
    EXPECT_EQ(want, got);
    // The comment behind the file name and the space before it are not part of the text.
    EXPECT_EQ("a.png", sc.events[5].text);
    EXPECT_EQ(6, sc.events[6].line);
}

TEST(Scenario, Expectations)
{
    // Names count from 1 and targets from 0: Ch3 is 2, Virt10 is 9, Timer1 is 0. Unlike the value
    // of a timed step, the number is kept as written, so -100 stays -100. A timer is compared in
    // seconds: 6:55 is 6 * 60 + 55 = 415, and -0:05 keeps its sign although its minutes are 0. The
    // tolerance follows +- or the UTF-8 plus-minus sign and is 0 when not given.
    struct {
        const char *line;
        SimQuantity what;
        int target;
        SimOp op;
        double number, tol;
    } cases[] = {
        {"at 5 s: expect Ch3 = -100 +- 1", SIMQ_CHANNEL, 2, SIMOP_EQ, -100, 1},
        {"at 5 s: expect ch12 != 0 \xC2\xB1 0.5", SIMQ_CHANNEL, 11, SIMOP_NE, 0, 0.5},
        {"at 5 s: expect Virt10 >= 12.5", SIMQ_VIRTUAL, 9, SIMOP_GE, 12.5, 0},
        {"at 5 s: expect THR < 0", SIMQ_ANALOG, INP_THROTTLE, SIMOP_LT, 0, 0},
        {"at 5 s: expect RIGHT_H > -3", SIMQ_PHYSICAL, 1, SIMOP_GT, -3, 0},
        {"at 5 s: expect MIX = 2", SIMQ_SWITCH, INP_MIX0, SIMOP_EQ, 2, 0},
        {"at 5 s: expect Timer1 = 6:55 +- 1 s", SIMQ_TIMER, 0, SIMOP_EQ, 415, 1},
        {"at 5 s: expect Timer4 <= -0:05", SIMQ_TIMER, 3, SIMOP_LE, -5, 0},
        {"at 5 s: expect Timer2 = 4.5 s", SIMQ_TIMER, 1, SIMOP_EQ, 4.5, 0},
        {"at 5 s: expect page = Mixer", SIMQ_PAGE, PAGEID_MIXER, SIMOP_EQ, 0, 0},
        {"at 5 s: expect page != mixtempl", SIMQ_PAGE, PAGEID_MIXTEMPL, SIMOP_NE, 0, 0},
        {"at 5 s: expect telemetry VOLT1 = 11.1 +- 0.1", SIMQ_TELEMETRY, 0, SIMOP_EQ, 11.1, 0.1},
    };
    for (auto &c : cases) {
        Scenario sc = ParseGood(c.line);
        ASSERT_EQ(1u, sc.events.size()) << c.line;
        const SimEvent &e = sc.events[0];
        EXPECT_EQ(SIM_EXPECT, e.kind) << c.line;
        EXPECT_EQ(c.what, e.what) << c.line;
        EXPECT_EQ(c.target, e.target) << c.line;
        EXPECT_EQ(c.op, e.op) << c.line;
        EXPECT_DOUBLE_EQ(c.number, e.number) << c.line;
        EXPECT_DOUBLE_EQ(c.tol, e.tol) << c.line;
    }
}

TEST(Scenario, TelemetryNamesOfEveryFamily)
{
    /* a name is found in each family that has it, by its short or long name */
    Scenario sc =
        ParseGood("at 1 s: telemetry VOLT1 = 11.1\nat 1 s: telemetry TelemRSSI = 80\nat 1 s: telemetry fadesa = 3\n");
    ASSERT_EQ(3u, sc.events.size());
    // Searches the whole list, so the order in which the families were looked up does not matter.
    auto has = [](const SimEvent &e, int family, int id) {
        for (const SimTelemRef &r : e.telem)
            if (r.family == family && r.id == id)
                return true;
        return false;
    };
    // VOLT1 exists in both the Devo and the FrSky family, so this one step must refer to both.
    EXPECT_TRUE(has(sc.events[0], TELEM_DEVO, TELEM_DEVO_VOLT1));
    EXPECT_TRUE(has(sc.events[0], TELEM_FRSKY, TELEM_FRSKY_VOLT1));
    EXPECT_DOUBLE_EQ(11.1, sc.events[0].number);
    EXPECT_TRUE(has(sc.events[1], TELEM_FRSKY, TELEM_FRSKY_RSSI));
    // The long name TelemRSSI belongs to one family only, so a second reference would be a wrong
    // match.
    EXPECT_EQ(1u, sc.events[1].telem.size());
    EXPECT_TRUE(has(sc.events[2], TELEM_DSM, TELEM_DSM_FLOG_FADESA));
    /* the lookup leaves the store's family as it was */
    EXPECT_EQ(TELEM_DEVO, TELEMETRY_Type());
}

TEST(Scenario, ModelLine)
{
    Scenario a = ParseGood("model 4\nat 1 s: power off\n");
    // A number fills model and a path fills model_file, leaving model at 0. The two cannot be
    // confused, because 0 is refused as a model number.
    EXPECT_EQ(4, a.model);
    EXPECT_EQ(1, a.model_line);
    Scenario b = ParseGood("# heli\nmodel ../models/heli.ini\n");
    EXPECT_EQ(0, b.model);
    EXPECT_EQ("../models/heli.ini", b.model_file);
    EXPECT_EQ(2, b.model_line);
}

TEST(Scenario, BadLinesSayWhereAndWhat)
{
    // Each text has exactly one bad line, and says is only a part of the message expected for it.
    // Some cases sit just past a limit: 1.0005 s is 1000.5 ms, 9.99999999999999 min falls a
    // fraction short of 600000 ms and must not be rounded up to it, and a hold of 2 s from 3599 s
    // would end at 3601 s, past the hour.
    struct {
        const char *text;
        int line;
        const char *says;
    } cases[] = {
        {"at 1 s: FOO = 3", 1, "unknown input 'FOO'"},
        {"wait 1 s", 1, "unknown word 'wait'"},
        {"at 1 s: jump", 1, "unknown command 'jump'"},
        {"at 1 x: THR = 0", 1, "unknown time unit 'x'"},
        {"at 1: THR = 0", 1, "needs its unit"},
        {"at -1 s: THR = 0", 1, "cannot be negative"},
        {"at 1.0005 s: THR = 0", 1, "not a whole number of milliseconds"},
        {"at five s: THR = 0", 1, "is no time"},
        {"at 1 s THR = 0", 1, "at TIME: COMMAND"},
        {"at 1 s:", 1, "needs a command"},
        {"at 2 s: THR = 0\nat 1 s: THR = 10", 2, "time goes backwards"},
        {"at 1 s: THR = 101", 1, "-100 to 100"},
        {"at 1 s: THR = 1.234", 1, "at most two decimals"},
        {"at 1 s: GEAR = 2", 1, "positions 0 to 1"},
        {"at 1 s: FMODE = -1", 1, "positions 0 to 2"},
        {"at 1 s: press", 1, "which button"},
        {"at 1 s: press ENTRE", 1, "unknown button 'ENTRE'"},
        {"at 1 s: hold UP", 1, "hold needs buttons and a time"},
        {"at 1 s: hold UP 0 ms", 1, "presses nothing"},
        {"at 1 s: telemetry VOLT9 = 1", 1, "unknown telemetry value 'VOLT9'"},
        {"at 1 s: telemetry VOLT1 11", 1, "needs a value"},
        {"at 1 s: telemetry VOLT1 = 1,5", 1, "no number"},
        {"at 1 s: battery = 30 V", 1, "0 to 20 V"},
        {"at 1 s: screen ../x.png", 1, "one file name"},
        {"at 1 s: screen shot.jpg", 1, "ending in .png or .pbm"},
        {"at 1 s: page Nowhere", 1, "unknown page 'Nowhere'"},
        {"at 1 s: page editcurve", 1, "opens from another page"},
        {"at 1 s: page Set permanent timer", 1, "opens from another page"},
        {"at 1 s: page splash", 1, "opens from another page"},
        {"at 1 s: expect Ch13 = 0", 1, "no channel 'Ch13'"},
        {"at 1 s: expect Virt11 = 0", 1, "no virtual channel"},
        {"at 1 s: expect Timer5 = 0", 1, "no timer"},
        {"at 1 s: expect Chx = 0", 1, "unknown input or channel 'Chx'"},
        {"at 1 s: expect Ch1 0", 1, "needs a comparison"},
        {"at 1 s: expect Ch1 < 0 +- 1", 1, "tolerance goes with = or !="},
        {"at 1 s: expect Ch1 = 0 +- x", 1, "no tolerance"},
        {"at 1 s: expect Ch1 = abc", 1, "no number"},
        {"at 1 s: expect page < main", 1, "compared with = or !="},
        {"at 1 s: expect page = nowhere", 1, "unknown page"},
        {"at 1 s: expect GEAR = 3", 1, "no position"},
        {"at 1 s: expect Timer1 = 1:75", 1, "no time of the timer"},
        {"at 1 s: power on", 1, "followed by 'off'"},
        {"at 1 s: power off\nat 2 s: THR = 0", 2, "after the power-off of line 1"},
        {"model 1\nmodel 2", 2, "second model line"},
        {"model 0", 1, "from 1 to 255"},
        {"model", 1, "needs a number or a file"},
        {"at 2 h: THR = 0", 1, "unknown time unit 'h'"},
        {"at 3601 s: THR = 0", 1, "after the time limit"},
        /* 307445734561826 min is 2^64 + 8384 ms: it must not wrap into 8.384 s */
        {"at 307445734561826 min: THR = 0", 1, "is too long"},
        {"at 9.99999999999999 min: THR = 0", 1, "not a whole number of milliseconds"},
        {"at 3599 s: hold UP 2 s", 1, "lasts past the time limit"},
    };
    for (auto &c : cases) {
        std::vector<std::string> errors;
        Scenario sc;
        // Any bad line makes the parser return 0.
        EXPECT_EQ(0, SCENARIO_Parse(c.text, "s.scn", 3600000, &sc, &errors)) << c.text;
        // One mistake gives one message, with no follow-up errors, and errors[0] can then be read.
        ASSERT_EQ(1u, errors.size()) << c.text;
        std::string want = "s.scn:" + std::to_string(c.line) + ": ";
        EXPECT_EQ(want, errors[0].substr(0, want.size())) << errors[0];
        EXPECT_NE(std::string::npos, errors[0].find(c.says)) << c.text << " gave: " << errors[0];
    }
}

TEST(Scenario, EveryBadLineIsReported)
{
    std::vector<std::string> errors;
    Parse("at 1 s: FOO = 1\nat 2 s: THR = 0\nat 3 s: press NOPE\nbogus\n", &errors);
    ASSERT_EQ(3u, errors.size());
    // A find result of 0 means that the message starts with this text.
    EXPECT_EQ(0u, errors[0].find("s.scn:1:"));
    EXPECT_EQ(0u, errors[1].find("s.scn:3:"));
    EXPECT_EQ(0u, errors[2].find("s.scn:4:"));
}

TEST(Scenario, PageNames)
{
    /* short names and titles name the same page; every short name is found */
    EXPECT_EQ(PAGEID_TXCFG, SCENARIO_PageByName("Transmitter config"));
    EXPECT_EQ(PAGEID_TXCFG, SCENARIO_PageByName("TXCFG"));
    // The round trip works only while each short name is unique; if two pages shared one, the
    // lookup could return just one of their ids.
    for (int i = 0; i < PAGEID_LAST; i++)
        EXPECT_EQ(i, SCENARIO_PageByName(SCENARIO_PageName(i))) << i;
    // Page ids start at 0, so -1 cannot be mistaken for a page.
    EXPECT_EQ(-1, SCENARIO_PageByName("nothing"));
}
