/* The telemetry monitor and the telemetry alarm page: each family's
 * layouts (DEVO filled from scripted receiver replies, DSM and FrSky from
 * the store), stale and alarming values, screens, alarms edited. */
#include "../protocol/cyrf_fake.h"
#include "../protocol/devo_reports.h"
#include "music.h"
#include "page_fixture.h"
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testradio.h"

static const u8 MFG[6] = {0x12, 0xC6, 0x57, 0x78, 0x9A, 0xBC};

/* A protocol of another family whose telemetry is on (its own protocol
 * file fills the store; here the test does). */
static int fake_family;
static uintptr_t fake_cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_TELEMETRYSTATE: return PROTO_TELEM_ON;
    case PROTOCMD_TELEMETRYTYPE: return (uintptr_t)fake_family;
    default: return 0;
    }
}
static uintptr_t telemetry_off_cmds(enum ProtoCmds cmd) { return cmd == PROTOCMD_TELEMETRYSTATE ? PROTO_TELEM_OFF : 0; }

class TelemetryPages : public PageTest
{
  protected:
    FakeCyrf chip;
    ProtoCmdFunc saved_dsmx = nullptr, saved_frskyx = nullptr;
    void SetUp() override
    {
        PageTest::SetUp();
        TEST_SetEmulatedTelemetry(0);
        TELEMETRY_ResetState();
        saved_dsmx = PROTOCOL_CmdsOf(PROTOCOL_DSMX);
        saved_frskyx = PROTOCOL_CmdsOf(PROTOCOL_FRSKYX);
        for (int m = 0; m < TX_MODULE_LAST; m++)
            Transmitter.module_enable[m].port = 0xBBBBBBBBu;
        Transmitter.module_enable[CYRF6936].pin = 1 << 12;
        memcpy(chip.mfg, MFG, 6);
        chip.tx_irq = CYRF_TXC_IRQ;
        chip.attach();
    }
    void TearDown() override
    {
        PROTOCOL_DeInit();
        PROTOCOL_SetCmds(PROTOCOL_DSMX, saved_dsmx);
        PROTOCOL_SetCmds(PROTOCOL_FRSKYX, saved_frskyx);
        PROTO_Cmds = NULL;
        PageTest::TearDown();
    }
    /* DEVO with its telemetry on, running from the tick. */
    void StartDevo()
    {
        Model.protocol = PROTOCOL_DEVO;
        Model.fixed_id = 123456;
        Model.proto_opts[0] = 0;
        PROTOCOL_Init(1);
    }
    /* One receiver reply, heard in the next receive window. */
    void Deliver(std::vector<u8> r)
    {
        for (int i = 1; i < 16; i++)
            r[i] ^= MFG[(i - 1) % 4];
        memcpy(chip.rx, r.data(), 16);
        chip.rx_count = 16;
        chip.rx_irq = {CYRF_RXC_IRQ, 0x00};
        chip.rx_irq_pos = 0;
        TEST_RunTicks(2400 * 4);
    }
    void StartFamily(int protocol, int family)
    {
        fake_family = family;
        PROTOCOL_SetCmds(protocol, fake_cmds);
        Model.protocol = (u8)protocol;
        PROTOCOL_Load(1);
        ASSERT_EQ(family, TELEMETRY_Type());
    }
    static void Set(int id, s32 v)
    {
        Telemetry.value[id] = v;
        TELEMETRY_SetUpdated(id);
    }
    void OpenMonitor()
    {
        Start();
        PAGE_PushByID(PAGEID_MENU, 0);
        PAGE_PushByID(PAGEID_TXMENU, 0);
        PAGE_PushByID(PAGEID_TELEMMON, 0);
        Tick();
    }
    void OpenConfig()
    {
        Start();
        PAGE_PushByID(PAGEID_MENU, 0);
        PAGE_PushByID(PAGEID_MODELMNU, 0);
        PAGE_PushByID(PAGEID_TELEMCFG, 0);
        GUI_RefreshScreen();
    }
    /* A user-interface tick with the alarm watch, as the main loop runs it. */
    static void AlarmTick(int n = 1)
    {
        for (int i = 0; i < n; i++) {
            TEST_AdvanceMs(100);
            PAGE_Event();
            TELEMETRY_Alarm();
            GUI_RefreshScreen();
        }
    }
    static bool Inverted(int box)
    {
        return gui_objs.u.telemtest1.box[box].desc.style == Display.font[NORMALBOXNEG_FONT].style &&
               gui_objs.u.telemtest1.box[box].desc.fill_color == Display.font[NORMALBOXNEG_FONT].fill_color;
    }
};

/* Box numbers of the DEVO basic layout: index, TEMP, VOLT, RPM per row. */
enum { DEVO_TEMP1 = 1, DEVO_VOLT1 = 2, DEVO_RPM1 = 3, DEVO_VOLT2 = 6 };

TEST_F(TelemetryPages, DevoBasicScreenFromReceiverReplies)
{
    StartDevo();
    Deliver(report_bytes(0x30, {123, 9, 0, 9, 75, 9, 10, 9, 0}));
    Deliver(report_bytes(0x31, {45, 30, 0xFF, 21}));
    ASSERT_EQ(123, Telemetry.value[TELEM_DEVO_VOLT1]);
    OpenMonitor();
    Tick();
    /* values never received (VOLT2, RPM2, TEMP3) show inverted */
    EXPECT_FALSE(Inverted(DEVO_TEMP1));
    EXPECT_FALSE(Inverted(DEVO_VOLT1));
    EXPECT_TRUE(Inverted(DEVO_VOLT2));
    ExpectFrame("telemtest_devo");
}

TEST_F(TelemetryPages, GpsScreenAndSwitchingScreens)
{
    StartDevo();
    Deliver(report(0x33, "4507.1234S"));
    Deliver(report(0x32, "01234.5678E"));
    Deliver(report(0x34, "512.5"));
    Deliver(report(0x35, "XXXXXX3.25"));
    Deliver(report(0x36, "123456241225"));
    OpenMonitor();
    std::string basic = TEST_FramePBM();
    Press(BUT_LEFT); /* the basic screen already: nothing, and not the toolkit's */
    Tick();
    EXPECT_EQ(basic, TEST_FramePBM());
    Press(BUT_RIGHT);
    Tick();
    ExpectFrame("telemtest_gps");
    Press(BUT_RIGHT);
    Tick();
    ExpectFrame("telemtest_gps");
    /* one tall row on screen: DOWN shows the next */
    Press(BUT_DOWN);
    Tick();
    ExpectFrame("telemtest_gps_alt");
    /* the screen is kept across visits */
    Press(BUT_EXIT);
    PAGE_PushByID(PAGEID_TELEMMON, 0);
    Tick();
    ExpectFrame("telemtest_gps");
    Press(BUT_LEFT);
    Tick();
    EXPECT_EQ(basic, TEST_FramePBM());
}

TEST_F(TelemetryPages, DsmBasicScreen)
{
    StartFamily(PROTOCOL_DSMX, TELEM_DSM);
    Set(TELEM_DSM_FLOG_FADESA, 3);
    Set(TELEM_DSM_FLOG_FADESB, 12);
    Set(TELEM_DSM_FLOG_FADESL, 0);
    Set(TELEM_DSM_FLOG_FADESR, 999);
    Set(TELEM_DSM_FLOG_FRAMELOSS, 27);
    Set(TELEM_DSM_FLOG_HOLDS, 1);
    Set(TELEM_DSM_FLOG_TEMP1, 41);
    Set(TELEM_DSM_FLOG_VOLT1, 512);  /* 5.12V */
    Set(TELEM_DSM_FLOG_VOLT2, 1110); /* 11.1V */
    /* RPM not received: inverted */
    OpenMonitor();
    Tick();
    ExpectFrame("telemtest_dsm");
}

TEST_F(TelemetryPages, FrskyBasicScreenScrolls)
{
    StartFamily(PROTOCOL_FRSKYX, TELEM_FRSKY);
    Set(TELEM_FRSKY_RSSI, 87);
    Set(TELEM_FRSKY_VOLT1, 510);
    Set(TELEM_FRSKY_VOLT2, 1184);
    Set(TELEM_FRSKY_TEMP1, 36);
    Set(TELEM_FRSKY_CELL1, 395);
    Set(TELEM_FRSKY_CELL2, 396);
    Set(TELEM_FRSKY_CELL3, 393);
    Set(TELEM_FRSKY_MIN_CELL, 393);
    Set(TELEM_FRSKY_LQI, 100);
    Set(TELEM_FRSKY_LRSSI, 90);
    OpenMonitor();
    Tick();
    ExpectFrame("telemtest_frsky");
    for (int i = 0; i < 3; i++)
        Press(BUT_DOWN);
    Tick();
    ExpectFrame("telemtest_frsky_end");
}

TEST_F(TelemetryPages, StaleValueInvertsAndRecovers)
{
    StartDevo();
    Deliver(report_bytes(0x31, {45, 30, 40, 21}));
    OpenMonitor();
    AlarmTick();
    EXPECT_FALSE(Inverted(DEVO_TEMP1));
    /* nothing heard for more than 10 s: stale */
    int ticks = 0;
    while (!Inverted(DEVO_TEMP1) && ticks < 120) {
        AlarmTick();
        ticks++;
    }
    EXPECT_TRUE(Inverted(DEVO_TEMP1));
    EXPECT_GE(ticks, 45);
    EXPECT_LE(ticks, 101);
    std::string stale = TEST_FramePBM();
    /* heard again: normal at the next tick */
    Deliver(report_bytes(0x31, {46, 30, 40, 21}));
    AlarmTick();
    EXPECT_FALSE(Inverted(DEVO_TEMP1));
    EXPECT_NE(stale, TEST_FramePBM());
}

TEST_F(TelemetryPages, AlarmingValueFlickersAndEnterMutes)
{
    StartDevo();
    Model.telem_alarm[0] = TELEM_DEVO_TEMP1;
    Model.telem_alarm_val[0] = 30;                      /* above 30 */
    Deliver(report_bytes(0x31, {45 + 20, 30, 40, 21})); /* 45 C (the store keeps raw + 20) */
    OpenMonitor();
    for (int i = 0; i < 10 && !TELEMETRY_HasAlarm(TELEM_DEVO_TEMP1); i++)
        AlarmTick();
    ASSERT_TRUE(TELEMETRY_HasAlarm(TELEM_DEVO_TEMP1));
    std::vector<bool> seen;
    for (int i = 0; i < 8; i++) {
        AlarmTick();
        seen.push_back(Inverted(DEVO_TEMP1));
    }
    EXPECT_EQ(2, std::count(seen.begin(), seen.end(), true)) << "one tick in four";
    for (int i = 0; i + 4 < 8; i++)
        EXPECT_EQ(seen[i], seen[i + 4]) << i;
    /* ENTER mutes the alarm: no more flicker */
    Press(BUT_ENTER);
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DEVO_TEMP1));
    for (int i = 0; i < 8; i++) {
        AlarmTick();
        EXPECT_FALSE(Inverted(DEVO_TEMP1)) << i;
    }
}

TEST_F(TelemetryPages, TelemetryOffOrUnsupported)
{
    struct {
        const char *what;
        ProtoCmdFunc cmds;
        const char *text;
        const char *golden;
    } cases[] = {
        {"turned off", telemetry_off_cmds, "Telemetry\nis turned off", "telemtest_off"},
        {"no protocol", nullptr, "Telemetry\nis not supported", "telemtest_unsupported"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        PROTOCOL_SetCmds(PROTOCOL_DSMX, c.cmds);
        Model.protocol = c.cmds ? PROTOCOL_DSMX : PROTOCOL_NONE;
        PROTOCOL_Load(1);
        OpenMonitor();
        EXPECT_EQ(c.text, std::string((const char *)gui_objs.u.telemtest1.msg.cb_data));
        ExpectFrame(c.golden);
        std::string before = TEST_FramePBM();
        Press(BUT_RIGHT);
        Tick();
        EXPECT_EQ(before, TEST_FramePBM());
        Press(BUT_EXIT);
        EXPECT_EQ(PAGEID_TXMENU, PAGE_GetID());
        /* the alarm page shows the same */
        PAGE_ChangeByID(PAGEID_TELEMCFG, 0);
        GUI_RefreshScreen();
        ExpectFrame(c.golden);
    }
}

/* ---- the alarm page ---- */

static const char *Text(guiTextSelect_t *t) { return t->ValueCB((guiObject_t *)t, 0, t->cb_data); }
static const char *Step(guiTextSelect_t *t, int dir) { return t->ValueCB((guiObject_t *)t, dir, t->cb_data); }
#define cfg (&gui_objs.u.telemcfg)

TEST_F(TelemetryPages, AlarmPageFrame)
{
    StartDevo();
    Model.telem_alarm[0] = TELEM_DEVO_VOLT1;
    Model.telem_alarm_val[0] = 108;
    Model.telem_flags = 1;
    Model.telem_alarm[1] = TELEM_DEVO_TEMP2;
    Model.telem_alarm_val[1] = 70;
    Model.telem_alarm[4] = TELEM_DEVO_RPM1;
    Model.telem_alarm_val[4] = 2500;
    OpenConfig();
    EXPECT_STREQ("<=", Text(&cfg->gtlt[0]));
    EXPECT_STREQ(">", Text(&cfg->gtlt[1]));
    EXPECT_STREQ("----", Text(&cfg->value[2]));
    ExpectFrame("telemcfg");
    /* six alarms, five on screen: the list scrolls to the last, and the
     * place is kept across visits */
    for (int i = 0; i < 5 * 3; i++)
        Press(BUT_DOWN);
    GUI_RefreshScreen();
    ExpectFrame("telemcfg_last");
    Press(BUT_EXIT);
    PAGE_PushByID(PAGEID_TELEMCFG, 0);
    GUI_RefreshScreen();
    ExpectFrame("telemcfg_last");
}

TEST_F(TelemetryPages, AlarmSourceStepsOverValuesWithoutRange)
{
    StartFamily(PROTOCOL_DSMX, TELEM_DSM);
    OpenConfig();
    guiTextSelect_t *src = &cfg->name[0];
    EXPECT_STREQ("None", Text(src));
    Model.telem_alarm[0] = TELEM_DSM_GFORCE_ZMIN;
    EXPECT_STREQ("Jc.THR", Step(src, 1)); /* the JetCat status has no range */
    EXPECT_EQ(TELEM_DSM_JETCAT_THROTTLE, Model.telem_alarm[0]);
    Step(src, -1);
    EXPECT_EQ(TELEM_DSM_GFORCE_ZMIN, Model.telem_alarm[0]);
    Model.telem_alarm[0] = TELEM_DSM_JETCAT_TEMPEGT;
    Step(src, 1);
    EXPECT_EQ(TELEM_DSM_RXPCAP_AMPS, Model.telem_alarm[0]) << "over the off condition";
    /* the top stays the top; the bottom is None */
    Model.telem_alarm[0] = TELEM_DSM_LAST - 1;
    Step(src, 2);
    EXPECT_EQ(TELEM_DSM_LAST - 1, Model.telem_alarm[0]);
    Model.telem_alarm[0] = 1;
    Step(src, -1);
    EXPECT_EQ(0, Model.telem_alarm[0]);
    EXPECT_STREQ("None", Text(src));
    /* stepped with the buttons, the threshold beside it is redrawn with the new source */
    GUI_SetSelected((guiObject_t *)src);
    GUI_RefreshScreen();
    Press(BUT_RIGHT);
    EXPECT_EQ(TELEM_DSM_FLOG_FADESA, Model.telem_alarm[0]);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw((guiObject_t *)&cfg->value[0]));
    EXPECT_STREQ("0", Text(&cfg->value[0]));
}

TEST_F(TelemetryPages, ThresholdStepsFollowTheValuesRange)
{
    StartFamily(PROTOCOL_DSMX, TELEM_DSM);
    OpenConfig();
    guiTextSelect_t *val = &cfg->value[0];
    struct {
        int id;
        s32 from;
        int dir;
        s32 to;
    } cases[] = {
        /* minimum below 50, maximum 10000 or more (capacity 0..32766) */
        {TELEM_DSM_PBOX_CAPACITY1, 1000, 1, 1010},
        {TELEM_DSM_PBOX_CAPACITY1, 1000, -1, 999},
        {TELEM_DSM_PBOX_CAPACITY1, 10000, 1, 10100},
        {TELEM_DSM_PBOX_CAPACITY1, 10000, -1, 9990},
        {TELEM_DSM_PBOX_CAPACITY1, 500, 2, 510},
        {TELEM_DSM_PBOX_CAPACITY1, 32766, 2, 32766},
        /* maximum 1000 to 9999: steps of 10 (the battery, 0..6000) */
        {TELEM_DSM_FLOG_VOLT2, 500, 1, 510},
        {TELEM_DSM_FLOG_VOLT2, 500, -2, 400},
        {TELEM_DSM_FLOG_VOLT2, 0, -1, 0},
        /* maximum below 1000: steps of 1 */
        {TELEM_DSM_FLOG_VOLT1, 500, 1, 501},
        {TELEM_DSM_FLOG_VOLT1, 800, 1, 800},
        /* minimum 50 or more: steps of 50, on the grid of 50 */
        {TELEM_DSM_FLOG_RPM1, 1000, 1, 1050},
        {TELEM_DSM_FLOG_RPM1, 1012, 1, 1050},
        {TELEM_DSM_FLOG_RPM1, 1000, 2, 1500},
        {TELEM_DSM_FLOG_RPM1, 200, -1, 200},
        /* negative ranges */
        {TELEM_DSM_FLOG_TEMP1, -40, -1, -40},
        {TELEM_DSM_FLOG_TEMP1, -39, -1, -40},
    };
    for (auto &c : cases) {
        Model.telem_alarm[0] = (u8)c.id;
        Model.telem_alarm_val[0] = c.from;
        Step(val, c.dir);
        EXPECT_EQ(c.to, Model.telem_alarm_val[0]) << c.id << " from " << c.from << " dir " << c.dir;
    }
    /* shown in the value's own format */
    Model.telem_alarm[0] = TELEM_DSM_FLOG_VOLT2;
    Model.telem_alarm_val[0] = 1110;
    EXPECT_STREQ("11.1V", Text(val));
}

TEST_F(TelemetryPages, DirectionResetsItsAlarmAndEnterPlaysItsTune)
{
    StartDevo();
    Model.telem_alarm[3] = TELEM_DEVO_TEMP1;
    Model.telem_alarm_val[3] = 30;
    Deliver(report_bytes(0x31, {65, 30, 40, 21}));
    for (int i = 0; i < 12 && !TELEMETRY_HasAlarm(TELEM_DEVO_TEMP1); i++) {
        TEST_AdvanceMs(100);
        TELEMETRY_Alarm();
    }
    ASSERT_TRUE(TELEMETRY_HasAlarm(TELEM_DEVO_TEMP1));
    OpenConfig();
    guiTextSelect_t *dir = &cfg->gtlt[3];
    EXPECT_STREQ(">", Step(dir, 1)) << "RIGHT towards >: no change";
    EXPECT_TRUE(TELEMETRY_HasAlarm(TELEM_DEVO_TEMP1));
    EXPECT_STREQ("<=", Step(dir, -1));
    EXPECT_EQ(1 << 3, Model.telem_flags);
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DEVO_TEMP1)) << "the slot's alarm was reset";
    EXPECT_STREQ("<=", Step(dir, -1));
    EXPECT_STREQ(">", Step(dir, 1));
    EXPECT_EQ(0, Model.telem_flags);
    /* ENTER on the direction plays the slot's alarm tune */
    TEST_PlayWholeTune(); /* the alarm's own tune from the watch above */
    test_tones.clear();
    MUSIC_Play(MUSIC_TELEMALARM4);
    TEST_PlayWholeTune();
    std::vector<TestTone> want = test_tones;
    test_tones.clear();
    GUI_SetSelected((guiObject_t *)dir);
    Press(BUT_ENTER);
    TEST_PlayWholeTune();
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(want.size(), test_tones.size());
    for (size_t i = 0; i < want.size() && i < test_tones.size(); i++)
        EXPECT_EQ(want[i].freq, test_tones[i].freq) << i;
}
