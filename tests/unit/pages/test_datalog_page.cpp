/* The data logger page: its rows for the family, the free space, the
 * switch, rate and item selection, and the selection locked while logging. */
#include "datalog.h"
#include "inputs.h"
#include "page_fixture.h"
#include "pages/128x64x1/pagemem.h"
#include "telemetry.h"
#include <fstream>

#define dl (&gui_objs.u.datalog)

class DatalogPage : public PageTest
{
  protected:
    void SetUp() override
    {
        PageTest::SetUp();
        memset(&Telemetry, 0, sizeof(Telemetry));
        TELEMETRY_SetType(TELEM_DEVO);
        for (int i = 0; i <= NUM_SOURCES; i++)
            MIXER_GetInputs()[i] = 0;
        Log(0);
        WriteLog(std::string(4096, '\0'));
    }
    void TearDown() override
    {
        DATALOG_Close();
        unlink(DATALOG_FILE);
        PageTest::TearDown();
    }
    static void WriteLog(const std::string &bytes)
    {
        std::ofstream(DATALOG_FILE, std::ios::binary | std::ios::trunc) << bytes;
    }
    void Open()
    {
        DATALOG_Init();
        Start();
        PAGE_PushByID(PAGEID_MENU, 0);
        PAGE_PushByID(PAGEID_MODELMNU, 0);
        PAGE_PushByID(PAGEID_DATALOG, 0);
        GUI_RefreshScreen();
    }
    static std::string Title()
    {
        guiLabel_t *l = &dl->title;
        return l->strCallback((guiObject_t *)l, l->cb_data);
    }
    /* The name shown in list row `row` and its control, if on screen. */
    static std::string RowName(int row)
    {
        for (int r = 0; r < PAGE_MAX_ROWS; r++) {
            guiLabel_t *l = &dl->name[r];
            if ((l->header.flags & OBJ_USED) && l->strCallback && (int)(uintptr_t)l->cb_data == row)
                return l->strCallback((guiObject_t *)l, l->cb_data);
        }
        return "(not shown)";
    }
    static guiObject_t *Control(int relrow) { return (guiObject_t *)&dl->col[relrow]; }
    static std::string ButtonText(int relrow)
    {
        guiButton_t *b = &dl->col[relrow].but;
        return b->strCallback((guiObject_t *)b, b->cb_data);
    }
    static void Log(int on) { MIXER_GetInputs()[INP_GEAR1] = on ? CHAN_MAX_VALUE : CHAN_MIN_VALUE; }
};

TEST_F(DatalogPage, FrameAndRowsOfTheDevoFamily)
{
    Model.datalog.enable = INP_GEAR1;
    DATALOG_ApplyMask(DLOG_TIMERS, 1);
    Open();
    EXPECT_EQ("4096 bytes left", Title());
    ExpectFrame("datalog");
    guiScrollable_t *s = &dl->scrollable;
    EXPECT_EQ(9 + 64, s->item_count);
    /* the rows after the settings: four timers, nine telemetry values, then the inputs */
    GUI_SetSelected(GUI_ShowScrollableRowCol(s, 16, 0));
    EXPECT_EQ("TelemRPM2", RowName(16));
    GUI_SetSelected(GUI_ShowScrollableRowCol(s, 17, 0));
    EXPECT_EQ("AIL", RowName(17));
    GUI_SetSelected(GUI_ShowScrollableRowCol(s, 9 + 63, 0));
    EXPECT_EQ("GPS Time", RowName(9 + 63));
    GUI_RefreshScreen();
    ExpectFrame("datalog_end");
}

TEST_F(DatalogPage, DsmListsAllItsValues)
{
    TELEMETRY_SetType(TELEM_DSM);
    Open();
    guiScrollable_t *s = &dl->scrollable;
    EXPECT_EQ(58 + 64, s->item_count);
    GUI_SetSelected(GUI_ShowScrollableRowCol(s, 8 + 57, 0));
    EXPECT_EQ("ESC.PWR", RowName(8 + 57));
    GUI_SetSelected(GUI_ShowScrollableRowCol(s, 8 + 58, 0));
    EXPECT_EQ("AIL", RowName(8 + 58));
}

TEST_F(DatalogPage, ItemButtonsAndSelectAllOrNone)
{
    Open();
    /* down to the first item, Timer1: ENTER selects it */
    for (int i = 0; i < 4; i++)
        Press(BUT_DOWN);
    guiObject_t *sel = GUI_GetSelected();
    ASSERT_EQ(sel, Control(4));
    EXPECT_EQ("Off", ButtonText(4));
    Press(BUT_ENTER);
    EXPECT_TRUE(DATALOG_IsSelected(DLOG_TIMERS));
    EXPECT_EQ("On", ButtonText(4));
    Press(BUT_ENTER);
    EXPECT_FALSE(DATALOG_IsSelected(DLOG_TIMERS));
    /* "All" with ENTER sets every bit, the items this family does not list too */
    for (int i = 0; i < 1; i++)
        Press(BUT_UP);
    ASSERT_EQ(GUI_GetSelected(), Control(3));
    Press(BUT_RIGHT);
    Press(BUT_ENTER);
    for (int i = 0; i < DATALOG_SOURCE_BYTES; i++)
        EXPECT_EQ(0xFF, Model.datalog.source[i]) << i;
    GUI_RefreshScreen();
    EXPECT_EQ("On", ButtonText(4));
    Press(BUT_LEFT); /* "None" */
    Press(BUT_ENTER);
    for (int i = 0; i < DATALOG_SOURCE_BYTES; i++)
        EXPECT_EQ(0, Model.datalog.source[i]) << i;
    EXPECT_EQ("Off", ButtonText(4));
}

TEST_F(DatalogPage, SelectionIsLockedWhileLogging)
{
    Model.datalog.enable = INP_GEAR1;
    DATALOG_ApplyMask(DLOG_INPUTS, 1);
    Log(1);
    Open();
    u8 before[DATALOG_SOURCE_BYTES];
    memcpy(before, Model.datalog.source, sizeof(before));
    for (int i = 0; i < 3; i++)
        Press(BUT_DOWN);
    Press(BUT_RIGHT); /* "All" */
    Press(BUT_ENTER);
    Press(BUT_DOWN);
    Press(BUT_ENTER); /* Timer1 */
    EXPECT_EQ(0, memcmp(before, Model.datalog.source, sizeof(before)));
    /* switched off, the same presses work */
    Log(0);
    Press(BUT_ENTER);
    EXPECT_TRUE(DATALOG_IsSelected(DLOG_TIMERS));
}

TEST_F(DatalogPage, SwitchAndRate)
{
    Open();
    ASSERT_EQ(GUI_GetSelected(), Control(0));
    Press(BUT_RIGHT);
    EXPECT_EQ(INP_AILERON, Model.datalog.enable);
    /* moving a physical input picks it */
    GUI_HandleInput(INP_GEAR1, CHAN_MAX_VALUE);
    EXPECT_EQ(INP_GEAR1, Model.datalog.enable);
    /* ENTER inverts it */
    Press(BUT_ENTER);
    EXPECT_EQ(INP_GEAR1 | SOURCE_INVERTED, Model.datalog.enable);
    GUI_RefreshScreen();
    char name[INPUT_NAME_MAX];
    guiTextSelect_t *ts = &dl->col[0].ts;
    EXPECT_STREQ(INPUT_SourceName(name, INP_GEAR1 | SOURCE_INVERTED), ts->ValueCB((guiObject_t *)ts, 0, ts->cb_data));
    Press(BUT_DOWN);
    Press(BUT_DOWN);
    ts = &dl->col[2].ts;
    ASSERT_EQ(GUI_GetSelected(), (guiObject_t *)ts);
    const char *rates[] = {"1 sec", "5 sec", "10 sec", "30 sec", "60 sec", "60 sec"};
    for (int i = 0; i < 6; i++) {
        EXPECT_STREQ(rates[i], ts->ValueCB((guiObject_t *)ts, 0, ts->cb_data));
        Press(BUT_RIGHT);
    }
    EXPECT_EQ(4, Model.datalog.rate);
}

TEST_F(DatalogPage, ChangesReachTheLogger)
{
    Model.datalog.enable = INP_GEAR1;
    Open();
    for (int i = 0; i < 4; i++)
        Press(BUT_DOWN);
    Press(BUT_ENTER); /* Timer1 on */
    Log(1);
    /* the first record no earlier than 4 s after the change, with its header */
    for (int i = 0; i < 39; i++) {
        TEST_AdvanceMs(100);
        DATALOG_Update();
    }
    EXPECT_EQ(4096, DATALOG_Remaining());
    TEST_AdvanceMs(100);
    DATALOG_Update();
    EXPECT_EQ(4096 - 18 - 3, DATALOG_Remaining());
}

TEST_F(DatalogPage, FreeSpaceRefreshAndReset)
{
    Model.datalog.enable = INP_GEAR1;
    DATALOG_ApplyMask(DLOG_TIMERS, 1);
    Open();
    Log(1);
    DATALOG_Update(); /* a header and a record */
    Log(0);
    EXPECT_EQ("4096 bytes left", Title());
    /* the free space is read once the second has passed, then at most every 5 s */
    Tick(9);
    EXPECT_EQ("4096 bytes left", Title());
    Tick();
    EXPECT_EQ("4075 bytes left", Title());
    Log(1);
    DATALOG_Update(); /* one more record */
    Log(0);
    ASSERT_EQ(4072, DATALOG_Remaining());
    Tick(59);
    EXPECT_EQ("4075 bytes left", Title()) << "not refreshed within 5 s";
    Tick();
    EXPECT_EQ("4072 bytes left", Title());
    /* the Reset row empties the log; the title shows the whole file */
    Log(0);
    Press(BUT_DOWN);
    ASSERT_EQ(GUI_GetSelected(), Control(1));
    Press(BUT_ENTER);
    EXPECT_EQ("4096 bytes left", Title());
    std::ifstream f(DATALOG_FILE, std::ios::binary);
    EXPECT_EQ(std::string(4096, '\0'), std::string(std::istreambuf_iterator<char>(f), {}));
}

TEST_F(DatalogPage, WithoutALogFile)
{
    unlink(DATALOG_FILE);
    Open();
    EXPECT_EQ("0 bytes left", Title());
    Press(BUT_DOWN);
    Press(BUT_ENTER); /* Reset: nothing to empty, nothing created */
    EXPECT_EQ("0 bytes left", Title());
    EXPECT_NE(0, access(DATALOG_FILE, F_OK));
}
