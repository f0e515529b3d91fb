#include "config/hardware.h"
#include "config/modelfile.h"
#include "misc.h"
#include "page_fixture.h"
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testradio.h"
#include "timer.h"
#include "trims.h"
#include <sys/stat.h>

/* Places layout element i (x, y, type, source, toggle icons). */
static void set_elem(int i, unsigned x, unsigned y, unsigned type, u8 src, u8 e0 = 0, u8 e1 = 0, u8 e2 = 0)
{
    u32 v = (x & 0x1ff) | ((y & 0x1ff) << 9) | ((type & 0xf) << 18);
    struct elem *e = &Model.pagecfg2.elem[i];
    e->blob[0] = v;
    e->blob[1] = v >> 8;
    e->blob[2] = v >> 16;
    e->src = src;
    e->extra[0] = e0;
    e->extra[1] = e1;
    e->extra[2] = e2;
}

#define ELEM(i) (gui_objs.u.mainpage.elem[i])

class MainPage : public PageTest
{
  protected:
    static volatile s32 *Raw() { return MIXER_GetInputs(); }
    static bool Used(int i) { return ELEM(i).box.header.flags & OBJ_USED; }
    static bool Hidden(int i) { return ELEM(i).box.header.flags & OBJ_HIDDEN; }
    static bool Dirty(int i) { return GUI_ObjectNeedsRedraw(&ELEM(i).box.header); }
    static std::string BoxText(int i)
    {
        guiLabel_t *l = &ELEM(i).box;
        return l->strCallback(&l->header, l->cb_data);
    }
    /* The page's update alone, without drawing, so that dirty bits can be read. */
    static void Update()
    {
        TEST_AdvanceMs(100);
        PAGE_MainEvent();
    }
    static void Refresh() { GUI_RefreshScreen(); }
};

TEST_F(MainPage, ElementSizesAndPlaces)
{
    struct {
        unsigned type;
        u16 w, h;
    } sizes[] = {{ELEM_SMALLBOX, 48, 10}, {ELEM_BIGBOX, 48, 14}, {ELEM_TOGGLE, 8, 11},    {ELEM_BAR, 4, 24},
                 {ELEM_VTRIM, 4, 49},     {ELEM_HTRIM, 49, 4},   {ELEM_MODELICO, 52, 36}, {ELEM_BATTERY, 26, 6},
                 {ELEM_TXPOWER, 26, 6},   {ELEM_LAST, 0, 0}};
    for (auto &c : sizes) {
        u16 w = 1, h = 1;
        GetElementSize(c.type, &w, &h);
        EXPECT_EQ(c.w, w) << c.type;
        EXPECT_EQ(c.h, h) << c.type;
    }
    u16 x, y, w, h;
    set_elem(0, 300, 200, ELEM_BAR, 1);
    ASSERT_EQ(1, GetWidgetLoc(&Model.pagecfg2.elem[0], &x, &y, &w, &h));
    EXPECT_EQ(300, x); /* 9-bit fields */
    EXPECT_EQ(200, y);
    set_elem(0, 0, 0, ELEM_BAR, 1);
    EXPECT_EQ(0, GetWidgetLoc(&Model.pagecfg2.elem[0], &x, &y, &w, &h));
    set_elem(0, 5, 5, 12, 1);
    EXPECT_EQ(0, GetWidgetLoc(&Model.pagecfg2.elem[0], &x, &y, &w, &h));
}

TEST_F(MainPage, ModelIconTakesItsFileSizeCutAtTheEdges)
{
    strcpy(Model.icon, "modelico/heli.bmp");
    u16 fw, fh;
    ASSERT_TRUE(LCD_ImageDimensions(CONFIG_GetCurrentIcon(), &fw, &fh));
    u16 x, y, w, h;
    set_elem(0, 10, 10, ELEM_MODELICO, 0);
    GetWidgetLoc(&Model.pagecfg2.elem[0], &x, &y, &w, &h);
    EXPECT_EQ(fw, w);
    EXPECT_EQ(fh, h);
    set_elem(0, 100, 50, ELEM_MODELICO, 0);
    GetWidgetLoc(&Model.pagecfg2.elem[0], &x, &y, &w, &h);
    EXPECT_EQ(fw > 28 ? 28 : fw, w);
    EXPECT_EQ(fh > 14 ? 14 : fh, h);
}

TEST_F(MainPage, FindNextElemGroupsBoxesAndTrims)
{
    set_elem(0, 1, 10, ELEM_SMALLBOX, 1);
    set_elem(1, 1, 20, ELEM_VTRIM, 1);
    set_elem(2, 1, 30, ELEM_BIGBOX, 2);
    set_elem(3, 1, 40, ELEM_HTRIM, 2);
    set_elem(4, 0, 0, ELEM_BAR, 1); /* the end */
    set_elem(5, 1, 50, ELEM_BAR, 1);
    struct {
        unsigned type;
        int from, found;
    } cases[] = {{ELEM_BIGBOX, 0, 0}, {ELEM_SMALLBOX, 1, 2}, {ELEM_HTRIM, 0, 1},    {ELEM_VTRIM, 2, 3},
                 {ELEM_BAR, 0, -1},   {ELEM_TOGGLE, 0, -1},  {ELEM_SMALLBOX, 3, -1}};
    for (auto &c : cases)
        EXPECT_EQ(c.found, MAINPAGE_FindNextElem(c.type, c.from)) << c.type << " from " << c.from;
}

TEST_F(MainPage, EmptyLayoutShowsOnlyTheName)
{
    set_elem(0, 0, 0, ELEM_BIGBOX, 1);
    set_elem(1, 10, 20, ELEM_BIGBOX, 1); /* after the end: ignored */
    Start();
    EXPECT_FALSE(Used(1));
    ExpectFrame("main_empty");
}

TEST_F(MainPage, FullLayoutFrame)
{
    strcpy(Model.name, "Trainer");
    strcpy(Model.icon, "modelico/plane.bmp");
    Model.tx_power = TXPOWER_10mW;
    Model.timer[0].type = TIMER_PERMANENT;
    Model.timer[0].val = 754000;
    TIMER_Init();
    Model.mixers[0].src = INP_THROTTLE;
    Model.mixers[0].dest = 2;
    Model.trims[0].src = INP_AILERON;
    *MIXER_GetTrim(0) = 20;
    gui.throttle = gui.elevator = 8;
    MIXER_CalcChannels();
    TEST_SetVoltage(7420);
    set_elem(0, 1, 12, ELEM_MODELICO, 0);
    set_elem(1, 60, 12, ELEM_BIGBOX, 1);        /* timer 1 */
    set_elem(2, 60, 28, ELEM_SMALLBOX, 63 + 2); /* Ch3 */
    set_elem(3, 60, 40, ELEM_BAR, 3);           /* Ch3 bar */
    set_elem(4, 70, 40, ELEM_HTRIM, 1);         /* trim 1 */
    set_elem(5, 110, 1, ELEM_BATTERY, 0);
    set_elem(6, 80, 1, ELEM_TXPOWER, 0);
    set_elem(7, 120, 40, ELEM_TOGGLE, INP_GEAR0, 1, 2);
    set_elem(8, 0, 0, 0, 0);
    Start();
    Tick();
    EXPECT_EQ("12:34", BoxText(1));
    EXPECT_EQ(" 60%", BoxText(2));
    ExpectFrame("main_full");
}

TEST_F(MainPage, ChannelBoxFollowsTheChannel)
{
    Model.mixers[0].src = INP_THROTTLE;
    Model.mixers[0].dest = 2;
    gui.throttle = gui.elevator = 10;
    MIXER_CalcChannels();
    set_elem(0, 60, 28, ELEM_SMALLBOX, 63 + 2);
    Start();
    EXPECT_EQ("100%", BoxText(0));
    Refresh();
    Update();
    EXPECT_FALSE(Dirty(0));
    gui.throttle = gui.elevator = 4;
    MIXER_CalcChannels();
    Update();
    EXPECT_TRUE(Dirty(0));
    EXPECT_EQ("-20%", BoxText(0));
}

TEST_F(MainPage, BoxWithoutOrBeyondSourceGetsNoWidget)
{
    set_elem(0, 10, 10, ELEM_SMALLBOX, 0);
    set_elem(1, 10, 30, ELEM_BIGBOX, 63 + 22); /* past the last virtual channel */
    set_elem(2, 10, 50, ELEM_BAR, 0);
    Start();
    EXPECT_FALSE(Used(0));
    EXPECT_FALSE(Used(1));
    EXPECT_FALSE(Used(2));
}

TEST_F(MainPage, TimerBoxSwitchesStyleAtZeroAndRedrawsPerSecond)
{
    Model.timer[0].type = TIMER_PERMANENT;
    Model.timer[0].val = 1500;
    TIMER_Init();
    set_elem(0, 60, 12, ELEM_BIGBOX, 1);
    Start();
    Refresh();
    EXPECT_EQ(Display.font[BIGBOX_FONT].style, ELEM(0).box.desc.style);
    struct {
        s32 value;
        bool dirty;
        int style;
    } steps[] = {
        {1400, false, BIGBOX_FONT},                                  /* same second */
        {900, true, BIGBOX_FONT},                                    /* next second */
        {100, false, BIGBOX_FONT},     {-100, true, BIGBOXNEG_FONT}, /* sign change */
        {-900, false, BIGBOXNEG_FONT}, {-1000, true, BIGBOXNEG_FONT}, {0, true, BIGBOX_FONT},
    };
    for (auto &s : steps) {
        TIMER_SetValue(0, s.value);
        Update();
        EXPECT_EQ(s.dirty, Dirty(0)) << s.value;
        EXPECT_EQ(0, memcmp(&Display.font[s.style], &ELEM(0).box.desc, sizeof(LabelDesc))) << s.value;
        Refresh();
    }
}

TEST_F(MainPage, NegativeTimerStartsInNegativeStyle)
{
    Model.timer[1].type = TIMER_PERMANENT;
    TIMER_Init();
    TIMER_SetValue(1, -5000);
    set_elem(0, 60, 12, ELEM_SMALLBOX, 2);
    Start();
    EXPECT_EQ(0, memcmp(&Display.font[SMALLBOXNEG_FONT], &ELEM(0).box.desc, sizeof(LabelDesc)));
    EXPECT_EQ("-00:05", BoxText(0));
}

TEST_F(MainPage, TogglesFollowSwitchPositions)
{
    set_elem(0, 10, 20, ELEM_TOGGLE, INP_FMOD0, 1, 0, 3); /* no icon for position 1 */
    set_elem(1, 20, 20, ELEM_TOGGLE, 0, 1, 2, 3);         /* no source */
    set_elem(2, 30, 20, ELEM_TOGGLE, INP_AUX4, 1, 2);     /* a knob: off below the middle */
    set_elem(3, 40, 20, ELEM_TOGGLE, 127, 1, 2, 3);       /* beyond every source */
    for (int p = 0; p < 3; p++)
        Raw()[INP_FMOD0 + p] = p == 1 ? 10000 : -10000;
    Start();
    EXPECT_TRUE(Hidden(0)); /* right from the start, before the first tick */
    EXPECT_TRUE(Hidden(1));
    struct {
        int fmod;
        s32 aux4;
        bool hidden0;
        u16 xoff0;
        u16 xoff2;
    } cases[] = {
        {0, -5000, false, 8, 8},
        {1, 5000, true, 8, 16},
        {2, -1, false, 24, 8},
    };
    for (auto &c : cases) {
        for (int p = 0; p < 3; p++)
            Raw()[INP_FMOD0 + p] = p == c.fmod ? 10000 : -10000;
        Raw()[INP_AUX4] = c.aux4;
        Update();
        EXPECT_EQ(c.hidden0, Hidden(0)) << c.fmod;
        if (!c.hidden0) {
            EXPECT_EQ(c.xoff0, ELEM(0).img.x_off) << c.fmod;
        }
        EXPECT_TRUE(Hidden(1));
        EXPECT_TRUE(Hidden(3));
        EXPECT_EQ(c.xoff2, ELEM(2).img.x_off) << c.fmod;
        Refresh();
    }
}

TEST_F(MainPage, BatteryText)
{
    struct {
        unsigned mv;
        const char *text;
    } cases[] = {{0, "-.--V"}, {1000, "-.--V"}, {1010, " 1.01V"}, {7420, " 7.42V"}, {12345, "12.34V"}};
    set_elem(0, 100, 1, ELEM_BATTERY, 0);
    for (auto &c : cases) {
        TEST_SetVoltage(c.mv);
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        if (!Used(0))
            Start();
        EXPECT_EQ(c.text, BoxText(0)) << c.mv;
    }
}

TEST_F(MainPage, BatteryIgnoresOneStepRiseAndMarksAlarm)
{
    Transmitter.batt_alarm = 4000;
    TEST_SetVoltage(7420);
    set_elem(0, 100, 1, ELEM_BATTERY, 0);
    Start();
    struct {
        unsigned mv;
        const char *text;
    } steps[] = {
        {7430, " 7.42V"}, /* one step up: ignored */
        {7440, " 7.44V"}, /* two steps up */
        {7430, " 7.43V"}, /* one step down */
        {7438, " 7.43V"}, /* same step */
        {3900, " 3.90V"}, /* below the alarm */
    };
    for (auto &s : steps) {
        TEST_SetVoltage(s.mv);
        for (int t = 0; t < 20; t++) /* one reading per 2 s */
            Update();
        EXPECT_EQ(s.text, BoxText(0)) << s.mv;
    }
    EXPECT_EQ(LABEL_INVERTED, ELEM(0).box.desc.style);
    TEST_SetVoltage(7000);
    for (int t = 0; t < 20; t++)
        Update();
    EXPECT_EQ(LABEL_INVERTED, ELEM(0).box.desc.style); /* until the page is built again */
}

TEST_F(MainPage, RadioPowerNames)
{
    const char *names[] = {"100uW", "300uW", "1mW", "3mW", "10mW", "30mW", "100mW", "150mW", ""};
    set_elem(0, 80, 1, ELEM_TXPOWER, 0);
    Start();
    for (int p = 0; p <= TXPOWER_LAST; p++) {
        Model.tx_power = p;
        EXPECT_EQ(names[p], BoxText(0)) << p;
    }
}

TEST_F(MainPage, LongModelNameStopsBeforeTheReadOutsOnItsRow)
{
    /* the radio power at x 74 on the name's row, a value box below it */
    set_elem(0, 74, 1, ELEM_TXPOWER, 0);
    set_elem(1, 30, 34, ELEM_SMALLBOX, 63 + 2);
    Start();
    strcpy(Model.name, "MMMMMMMMMMMMMMMMMMMM"); /* some 120 pixels in the small font */
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    GUI_RefreshScreen();
    EXPECT_EQ(73, gui_objs.u.mainpage.name.header.box.width);
    std::string power = Area(73, 0, 55, 9);
    EXPECT_GT(CountOn(0, 0, 73, 9), 100) << "the name fills its box";
    /* the power read-out alone, with a short name */
    strcpy(Model.name, "M");
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    GUI_RefreshScreen();
    EXPECT_EQ(power, Area(73, 0, 55, 9));
    EXPECT_EQ(0, CountOn(73, 0, 1, 9)) << "a free column before the read-out";

    /* nothing on the name's row: the name may use the whole width */
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    set_elem(0, 30, 34, ELEM_SMALLBOX, 63 + 2);
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    EXPECT_EQ(128, gui_objs.u.mainpage.name.header.box.width);
}

TEST_F(MainPage, BarsAndTrimsRedrawOnChange)
{
    Model.mixers[0].src = INP_AILERON;
    Model.mixers[0].dest = 0;
    Model.trims[1].src = INP_ELEVATOR;
    set_elem(0, 60, 30, ELEM_BAR, 1);
    set_elem(1, 70, 30, ELEM_VTRIM, 2);
    Start();
    Refresh();
    Update();
    EXPECT_FALSE(Dirty(0));
    EXPECT_FALSE(Dirty(1));
    gui.aileron = 9;
    MIXER_CalcChannels();
    Update();
    EXPECT_TRUE(Dirty(0));
    EXPECT_FALSE(Dirty(1));
    Refresh();
    *MIXER_GetTrim(1) = 5;
    Update();
    EXPECT_FALSE(Dirty(0));
    EXPECT_TRUE(Dirty(1));
}

TEST_F(MainPage, LeftResetsTimersEnterOpensMenu)
{
    Model.timer[0].type = TIMER_PERMANENT;
    Model.timer[0].val = 5000;
    Model.timer[3].type = TIMER_COUNTDOWN;
    Model.timer[3].timer = 60;
    TIMER_Init();
    TIMER_SetValue(0, 9000);
    Start();
    Press(BUT_LEFT);
    EXPECT_EQ(5000, TIMER_GetValue(0));
    EXPECT_EQ(60000, TIMER_GetValue(3));
    Press(BUT_ENTER);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());
}

TEST_F(MainPage, RightStartsAndStopsTimersOncePerPress)
{
    Model.timer[0].type = TIMER_STOPWATCH;
    Model.timer[2].type = TIMER_COUNTDOWN;
    Model.timer[2].timer = 60;
    TIMER_Init();
    Start();
    auto run = [](int ms) {
        for (int t = 0; t < ms; t += 100) {
            TEST_AdvanceMs(100);
            TIMER_Update();
        }
    };
    run(1000);
    EXPECT_EQ(0, TIMER_GetValue(0)); /* not started */
    Hold(BUT_RIGHT);                 /* held past a long press: still one start */
    s32 t0 = TIMER_GetValue(0);
    run(2000);
    EXPECT_GE(TIMER_GetValue(0) - t0, 2000);
    EXPECT_LE(TIMER_GetValue(2), 60000 - 2000);
    Press(BUT_RIGHT); /* stop */
    s32 stopped = TIMER_GetValue(0);
    run(2000);
    EXPECT_EQ(stopped, TIMER_GetValue(0));
}

TEST_F(MainPage, TelemetryBoxMarksStaleValues)
{
    TELEMETRY_SetType(TELEM_DEVO);
    TELEMETRY_ResetState();
    memset(&Telemetry, 0, sizeof(Telemetry));
    set_elem(0, 60, 28, ELEM_SMALLBOX, 4 + TELEM_DEVO_VOLT1);
    Start();
    Refresh();
    Update(); /* nothing received yet */
    EXPECT_EQ(0, memcmp(&Display.font[SMALLBOXNEG_FONT], &ELEM(0).box.desc, sizeof(LabelDesc)));
    Refresh();

    Telemetry.value[TELEM_DEVO_VOLT1] = 115;
    TELEMETRY_SetUpdated(TELEM_DEVO_VOLT1);
    Update(); /* a fresh, new value: normal style, redrawn */
    EXPECT_EQ(0, memcmp(&Display.font[SMALLBOX_FONT], &ELEM(0).box.desc, sizeof(LabelDesc)));
    EXPECT_TRUE(Dirty(0));
    std::string text = BoxText(0);
    char want[32];
    EXPECT_EQ(std::string(TELEMETRY_GetValueStr(want, TELEM_DEVO_VOLT1)), text);
    Refresh();
    Update(); /* the same value: nothing to draw */
    EXPECT_FALSE(Dirty(0));

    for (int t = 0; t < 120; t++) { /* no more packets: the value goes stale */
        TELEMETRY_Alarm();          /* the main loop's freshness watch */
        Update();
    }
    EXPECT_FALSE(TELEMETRY_IsUpdated(0xff));
    EXPECT_EQ(0, memcmp(&Display.font[SMALLBOXNEG_FONT], &ELEM(0).box.desc, sizeof(LabelDesc)));
}

TEST_F(MainPage, ModalFlagStopsUpdates)
{
    Model.mixers[0].src = INP_AILERON;
    Model.mixers[0].dest = 0;
    set_elem(0, 60, 30, ELEM_BAR, 1);
    Start();
    Refresh();
    PAGE_SetModal(1);
    gui.aileron = 9;
    MIXER_CalcChannels();
    Update();
    EXPECT_FALSE(Dirty(0));
    PAGE_SetModal(0);
    Update();
    EXPECT_TRUE(Dirty(0));
}

/* The model the end-to-end test starts with: its main page is the frame the
 * emulator must show. */
TEST_F(MainPage, EndToEndModelFrame)
{
    LoadEndToEndModel("pages_model1.ini");
    EXPECT_STREQ("Trainer", Model.name);
    EXPECT_EQ(PAGEID_TIMER, Model.pagecfg2.quickpage[0]);
    EXPECT_EQ(PAGEID_CHANMON, Model.pagecfg2.quickpage[2]);
    Start();
    Tick();
    ExpectFrame("main_e2e");
}

/* The Hubsan model of the end-to-end test binds at start: the binding box
 * shows without a countdown until ENT stops it, then the main page. */
TEST_F(MainPage, EndToEndHubsanBindFrames)
{
    mkdir("models", 0755);
    std::string cmd = std::string("cp ") + ORV_SOURCE_DIR + "/tests/e2e/data/hubsan_model.ini models/model9.ini";
    ASSERT_EQ(0, system(cmd.c_str()));
    Transmitter.module_enable[A7105].port = 0xAAAAAAAAu; /* as the bundled hardware.ini */
    ASSERT_TRUE(CONFIG_ReadModel(9));
    unlink("models/model9.ini");
    EXPECT_EQ(PROTOCOL_HUBSAN, Model.protocol);
    TEST_SetVoltage(9000);
    MIXER_CalcChannels();
    Start();
    proto_state = 0;
    PROTOCOL_Init(0);
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    Tick();
    PROTOCOL_CheckDialogs();
    GUI_RefreshScreen();
    ASSERT_TRUE(PAGE_DialogVisible());
    ExpectFrame("dialog_binding_hubsan");
    Tick(30);
    PROTOCOL_CheckDialogs();
    GUI_RefreshScreen();
    ExpectFrame("dialog_binding_hubsan"); /* no countdown to change */
    Press(BUT_ENTER);
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "ENT ends the bind";
    PROTOCOL_CheckDialogs();
    Tick();
    EXPECT_FALSE(PAGE_DialogVisible());
    ExpectFrame("main_hubsan");
    PROTOCOL_DeInit();
}

/* On the desktop the AFHDS-2A example shows the receiver's made-up reports:
 * the first packet 50000 protocol units after the start, a report after
 * each packet. */
TEST_F(MainPage, AfhdsExampleShowsTheReceiversReports)
{
    Transmitter.module_enable[A7105].port = 0xAAAAAAAAu;
    ASSERT_TRUE(CONFIG_ReadModel(5));
    TEST_SetEmulatedTelemetry(1);
    MIXER_CalcChannels();
    Start();
    proto_state = 0;
    PROTOCOL_Init(0);
    Tick();
    EXPECT_EQ("0V", BoxText(1)) << "nothing received yet";
    TEST_RunTicks(50000 + 3850 * 2);
    TELEMETRY_Alarm();
    Tick();
    std::string volt = BoxText(1), rssi = BoxText(2);
    EXPECT_EQ(5u, volt.size()) << volt;
    EXPECT_TRUE(volt[0] == '4' || volt[0] == '5') << volt;
    EXPECT_EQ('V', volt.back()) << volt;
    EXPECT_EQ('-', rssi[0]) << rssi;
    PROTOCOL_DeInit();
    TEST_SetEmulatedTelemetry(0);
    TELEMETRY_ResetState(); /* the other frames show no fresh values */
}

/* On the desktop the FrSky X example plays the stored telemetry packets: after
 * one pass through them (19 frames of 90) its boxes show altitude above the
 * first reading, current, the lowest cell and the receiver's RSSI. */
TEST_F(MainPage, FrskyxExampleShowsTheEmulatedTelemetry)
{
    Transmitter.module_enable[CC2500].port = 0xAAAAAAAAu;
    ASSERT_TRUE(CONFIG_ReadModel(6));
    EXPECT_EQ(PROTOCOL_FRSKYX, Model.protocol);
    TEST_SetEmulatedTelemetry(1);
    MIXER_CalcChannels();
    Start();
    proto_state = 0;
    PROTOCOL_Init(0);
    EXPECT_EQ(0u, PROTOCOL_Binding()) << "no bind at start";
    Tick();
    EXPECT_EQ("0m", BoxText(1)) << "nothing received yet";
    TEST_RunTicks(100 + 19 * 90);
    TELEMETRY_Alarm();
    Tick();
    EXPECT_EQ("5.20m", BoxText(1));
    EXPECT_EQ("12.5A", BoxText(2));
    EXPECT_EQ("4.05V", BoxText(3));
    EXPECT_EQ("38d", BoxText(4));
    ExpectFrame("main_model6_telemetry");
    PROTOCOL_DeInit();
    TEST_SetEmulatedTelemetry(0);
    TELEMETRY_ResetState(); /* the other frames show no fresh values */
}

/* Binding the FrSky X example from the model page: the binding box has no
 * countdown and closes by itself after the 50 bind packets. */
TEST_F(MainPage, FrskyxBindFrames)
{
    Transmitter.module_enable[CC2500].port = 0xAAAAAAAAu;
    ASSERT_TRUE(CONFIG_ReadModel(6));
    MIXER_CalcChannels();
    Start();
    proto_state = 0;
    PROTOCOL_Init(0);
    PROTOCOL_Bind();
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    Tick();
    PROTOCOL_CheckDialogs();
    GUI_RefreshScreen();
    ASSERT_TRUE(PAGE_DialogVisible());
    ExpectFrame("dialog_binding_frskyx");
    TEST_RunTicks(49 * 90); /* Tick() moved the clock by the first call's 100 */
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding()) << "the last bind packet is out, the bind-done step is next";
    TEST_RunTicks(90);
    EXPECT_EQ(0u, PROTOCOL_Binding());
    PROTOCOL_CheckDialogs();
    Tick();
    EXPECT_FALSE(PAGE_DialogVisible());
    ExpectFrame("main_model6_bound"); /* the lowest cell at its highest value until a reading */
    PROTOCOL_DeInit();
}

/* The main page of every bundled example model, with its sticks at rest. */
TEST_F(MainPage, BundledModelFrames)
{
    CONFIG_LoadHardware(); /* every radio module fitted, as the emulator has them */
    int models = 0;
    for (int n = 1; n <= 9; n++) {
        char path[32];
        snprintf(path, sizeof(path), "models/model%d.ini", n);
        if (!fexists(path))
            continue;
        models++;
        TEST_SetVoltage(9000); /* what the desktop reports */
        ASSERT_TRUE(CONFIG_ReadModel(n)) << n;
        EXPECT_NE(nullptr, PROTO_Cmds) << "model " << n << ": its protocol is built and its module fitted";
        MIXER_CalcChannels();
        Start();
        Tick();
        ExpectFrame("main_model" + std::to_string(n));
        GUI_RemoveAllObjects();
    }
    EXPECT_GE(models, 5);
}
