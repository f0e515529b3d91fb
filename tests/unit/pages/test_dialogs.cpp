/*
 * Opens the modal dialogs of the transmitter and checks their text, their frames and what their
 * buttons do. The protocol's command function is replaced by one that records each command, so a
 * test can tell whether the protocol was really started. Safety and binding dialogs are driven by
 * state: a test changes the stick, the bind time or the clock, and PROTOCOL_CheckDialogs then
 * opens, updates or closes the box. The other dialogs are opened directly by their PAGE_Show
 * functions or by the battery check. The last test runs the safety case through EventLoop instead.
 */
#include "battery.h"
#include "config/template.h"
#include "main.h"
#include "page_fixture.h"
#include "protocol/protocol.h"
#include "timer.h"
#include <vector>

static std::vector<int> proto_cmds;
// Takes the place of the PPM command function: it notes the command and answers 0 to whatever is
// asked.
static uintptr_t recording_cmds(enum ProtoCmds cmd)
{
    proto_cmds.push_back(cmd);
    return 0;
}
// Counts the starts of the protocol: 0 while a safety dialog holds it back, 1 once it has been let
// go.
static int inits(void)
{
    int n = 0;
    for (int c : proto_cmds)
        n += c == PROTOCMD_INIT;
    return n;
}

class Dialogs : public PageTest
{
  protected:
    // The command function that was installed before, put back by TearDown so that the recording
    // one does not outlive the test.
    ProtoCmdFunc saved_ = nullptr;
    void SetUp() override
    {
        PageTest::SetUp();
        proto_cmds.clear();
        saved_ = PROTOCOL_SetCmds(PROTOCOL_PPM, recording_cmds);
        Model.protocol = PROTOCOL_PPM;
        Transmitter.mode = MODE_2;
        /* Ch3 follows the throttle stick; its safety asks for the lowest value */
        Model.mixers[0].src = INP_THROTTLE;
        // Channels count from 0 here and from 1 in the dialog, so 2 appears as "Ch3".
        Model.mixers[0].dest = 2;
        Model.safety[0] = SAFE_MIN;
        proto_state = 0;
        // Comes last, so the page starts with the model and the protocol function already in
        // place.
        Start();
    }
    void TearDown() override
    {
        PROTOCOL_SetCmds(PROTOCOL_PPM, saved_);
        PROTO_Cmds = NULL;
        proto_state = 0;
        PageTest::TearDown();
    }
    // Moves the throttle and recalculates the channels at once, because the safety check compares
    // channel values and not stick positions. Position 10 gives 100%, 5 gives 0% and 0 gives
    // -100%.
    static void Throttle(int pos)
    {
        gui.throttle = gui.elevator = pos; /* 0..10: lowest to highest, either stick mode */
        MIXER_CalcChannels();
    }
    static guiDialog_t *Open() { return (guiDialog_t *)GUI_IsModal(); }
    static std::string Text()
    {
        guiDialog_t *d = Open();
        if (!d)
            return "<none>";
        // A dialog either builds its text in a callback or carries it as a plain string in cbData.
        // Calling the callback afresh is what lets a test see the text follow the stick or the
        // clock.
        return d->string_cb ? d->string_cb(&d->header, d->cbData) : (const char *)d->cbData;
    }
};

TEST_F(Dialogs, SafetyListsThrottleAndClosesWhenSafe)
{
    Throttle(10);
    // With the throttle at 100% this leaves the protocol waiting and sends no INIT. The dialog
    // itself opens at the next PROTOCOL_CheckDialogs.
    PROTOCOL_Init(0);
    EXPECT_EQ(0, inits());
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    PROTOCOL_CheckDialogs();
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ("Ch3 is 100%,\nsafe value = -100%", Text());
    GUI_RefreshScreen();
    ExpectFrame("dialog_safety");

    Throttle(5); /* still unsafe: the text follows the stick */
    PROTOCOL_CheckDialogs();
    EXPECT_EQ("Ch3 is 0%,\nsafe value = -100%", Text());
    EXPECT_EQ(0, inits());

    // -100% is the safe value, so the next check closes the box by itself and sends the INIT that
    // was held back.
    Throttle(0);
    PROTOCOL_CheckDialogs();
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(1, inits());
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    /* the page beneath is whole again */
    GUI_RefreshScreen();
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
}

TEST_F(Dialogs, SafetyOkStartsProtocolAnyway)
{
    Throttle(10);
    PROTOCOL_Init(0);
    PROTOCOL_CheckDialogs();
    ASSERT_TRUE(PAGE_DialogVisible());
    Press(BUT_ENTER); /* Ok */
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(1, inits());
    /* the protocol runs: the next check opens nothing */
    PROTOCOL_CheckDialogs();
    EXPECT_FALSE(PAGE_DialogVisible());
}

TEST_F(Dialogs, SafetyOkAcknowledgesOneItemAtATime)
{
    /* the throttle channel and the raw throttle input both unsafe */
    Model.safety[INP_THROTTLE] = SAFE_MIN;
    Throttle(10);
    PROTOCOL_Init(0);
    PROTOCOL_CheckDialogs();
    EXPECT_EQ("Ch3 is 100%,\nsafe value = -100%", Text());
    Press(BUT_EXIT); /* EXIT fires the only button, Ok */
    // The raw throttle input is still unsafe, so acknowledging the channel alone must not start
    // the protocol.
    EXPECT_EQ(0, inits());
    PROTOCOL_CheckDialogs(); /* the next item */
    // Compares the beginning of the text only: a result of 0 means it starts with these two lines,
    // whatever follows.
    EXPECT_EQ(0, Text().find("THR is 100%,\nsafe value = -100%")) << Text();
    Press(BUT_ENTER);
    EXPECT_EQ(1, inits());
}

TEST_F(Dialogs, SafeValuesByKind)
{
    struct {
        u8 safety;
        int pos;
        const char *text;
    } cases[] = {
        {SAFE_ZERO, 10, "Ch3 is 100%,\nsafe value = 0%"},
        {SAFE_MAX, 0, "Ch3 is -100%,\nsafe value = 100%"},
    };
    // Each round starts the protocol anew, and ENTER closes its dialog so the next round can open
    // one.
    for (auto &c : cases) {
        Model.safety[0] = c.safety;
        Throttle(c.pos);
        PROTOCOL_Init(0);
        PROTOCOL_CheckDialogs();
        EXPECT_EQ(c.text, Text());
        Press(BUT_ENTER);
        EXPECT_FALSE(PAGE_DialogVisible());
    }
    const char *missing[] = {NULL, "A7105", "CC2500", NULL, NULL};
    PAGE_ShowModuleDialog(missing);
    GUI_RefreshScreen();
    ExpectFrame("dialog_modules");
}

TEST_F(Dialogs, BindingCountsDownAndClosesItself)
{
    // Thirteen characters, of which the dialog shows the first nine. The dots follow short names
    // too, as in "Model1...".
    strcpy(Model.name, "LongModelName");
    PROTOCOL_SetBindState(5000);
    PROTOCOL_CheckDialogs();
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ("Binding LongModel...\nPress ENT to stop\n5 seconds left", Text());
    GUI_RefreshScreen();
    ExpectFrame("dialog_binding");
    // The bind time is in milliseconds: 5000 less the 1000 that pass here leaves "4 seconds".
    TEST_AdvanceMs(1000);
    PROTOCOL_CheckDialogs();
    EXPECT_EQ("Binding LongModel...\nPress ENT to stop\n4 seconds left", Text());

    /* a low-battery warning while binding is not shown */
    PAGE_ShowLowBattDialog();
    EXPECT_EQ(0, Text().find("Binding"));

    PROTOCOL_SetBindState(0); /* the protocol ends the bind */
    PROTOCOL_CheckDialogs();
    EXPECT_FALSE(PAGE_DialogVisible());
}

TEST_F(Dialogs, CriticalBatteryDuringAnotherDialogIsShownWhenThatCloses)
{
    /* the binding box of a DEVO model is up when the battery turns critical:
     * the warning waits for it, on the battery watch's ticks, and is shown
     * as soon as the binding box closes, once */
    Transmitter.batt_alarm = 7000;
    // The critical level lies above the alarm level, so 7900 is critical without having reached
    // the alarm.
    Transmitter.batt_critical = 8000;
    BATTERY_Init();
    PROTOCOL_SetBindState(3000);
    PROTOCOL_CheckDialogs();
    ASSERT_EQ(0, Text().find("Binding"));
    TEST_SetVoltage(7900);
    // Five rounds take 500 ms of the 3000 ms bind, so the binding box cannot have run out by
    // itself.
    for (int i = 0; i < 5; i++) {
        BATTERY_Check();
        TEST_AdvanceMs(100);
        PROTOCOL_CheckDialogs();
    }
    EXPECT_EQ(0, Text().find("Binding")) << "the open dialog stays";
    PROTOCOL_SetBindState(0);
    PROTOCOL_CheckDialogs();
    EXPECT_FALSE(PAGE_DialogVisible());
    // A single check after the box has closed is enough to bring up the waiting warning.
    BATTERY_Check();
    EXPECT_EQ("Battery too low,\ncan't save!", Text());
    Press(BUT_ENTER);
    for (int i = 0; i < 5; i++)
        BATTERY_Check();
    EXPECT_FALSE(PAGE_DialogVisible()) << "shown once per critical state";
    // Above both levels, so the last check ends the critical state before the test is over.
    TEST_SetVoltage(8300);
    BATTERY_Check();
}

TEST_F(Dialogs, BindingWithoutEndAndStoppedByEnter)
{
    // This value stands for a bind without a time limit, so the text has no line with seconds.
    PROTOCOL_SetBindState(0xFFFFFFFF);
    PROTOCOL_CheckDialogs();
    EXPECT_EQ("Binding Model1...\nPress ENT to stop", Text());
    Press(BUT_ENTER);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(0u, PROTOCOL_Binding());
}

TEST_F(Dialogs, BindingUpdateWithoutDialogDoesNothing)
{
    PROTOCOL_SetBindState(3000);
    // Argument 1 refreshes a binding box that is already open, and 0 opens one. A refresh must not
    // bring up a box by itself.
    PAGE_ShowBindingDialog(1);
    EXPECT_FALSE(PAGE_DialogVisible());
    PAGE_ShowBindingDialog(0);
    EXPECT_TRUE(PAGE_DialogVisible());
}

TEST_F(Dialogs, WarningsOneAtATime)
{
    PAGE_ShowLowBattDialog();
    EXPECT_EQ("Battery too low,\ncan't save!", Text());
    GUI_RefreshScreen();
    ExpectFrame("dialog_lowbatt");
    PAGE_ShowInvalidModule(); /* refused while one is open */
    EXPECT_EQ("Battery too low,\ncan't save!", Text());
    Press(BUT_ENTER);
    EXPECT_FALSE(PAGE_DialogVisible());
    PAGE_ShowInvalidModule();
    EXPECT_EQ("Bad/missing\nprotocol modules!", Text());
    GUI_RefreshScreen();
    ExpectFrame("dialog_badmodule");
    Press(BUT_EXIT);
    EXPECT_FALSE(PAGE_DialogVisible());
}

TEST_F(Dialogs, MissingModulesText)
{
    // The list has one place per module, NULL where nothing is missing. The first name found is
    // shown, with " ..." if more follow. A name in the last place is shown instead of the others
    // and without the leading space, so "CYRF6936" together with "MultiMod" gives just "MultiMod".
    struct {
        std::vector<const char *> missing;
        const char *text;
    } cases[] = {
        {{"CYRF6936", NULL, NULL, NULL, NULL}, "Missing Modules:\n CYRF6936"},
        {{NULL, "A7105", "CC2500", NULL, NULL}, "Missing Modules:\n A7105 ..."},
        {{"CYRF6936", NULL, NULL, NULL, "MultiMod"}, "Missing Modules:\nMultiMod"},
        {{NULL, NULL, NULL, NULL, NULL}, "Missing Modules:\n"},
    };
    for (auto &c : cases) {
        PAGE_ShowModuleDialog(c.missing.data());
        EXPECT_EQ(c.text, Text());
        Press(BUT_ENTER);
        EXPECT_FALSE(PAGE_DialogVisible());
    }
    const char *missing[] = {NULL, "A7105", "CC2500", NULL, NULL};
    PAGE_ShowModuleDialog(missing);
    GUI_RefreshScreen();
    ExpectFrame("dialog_modules");
}

TEST_F(Dialogs, DialogBlocksPageChangesAndButtons)
{
    PAGE_ShowLowBattDialog();
    Press(BUT_DOWN); /* stays inside the dialog */
    // Ignored while the dialog is open: the page stays the same and nothing goes on the page
    // stack.
    PAGE_PushByID(PAGEID_MENU, 0);
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
    EXPECT_EQ(0, PAGE_StackDepth());
    Press(BUT_ENTER); /* Ok, not the main menu */
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
}

TEST_F(Dialogs, PermanentTimerReset)
{
    // Timer index 1 is the one the dialog calls "timer 2".
    Model.timer[1].type = TIMER_PERMANENT;
    Model.timer[1].val = 3600000;
    PAGE_ShowResetPermTimerDialog(NULL, 1);
    EXPECT_EQ("Do you really want\nto reset the\n permanent timer 2?", Text());
    GUI_RefreshScreen();
    ExpectFrame("dialog_permtimer");
    Press(BUT_ENTER); /* Cancel is selected first */
    EXPECT_EQ(3600000u, Model.timer[1].val);
    PAGE_ShowResetPermTimerDialog(NULL, 1);
    // Moves from Cancel to Ok. The dialog starts on Cancel, so a hasty ENTER resets nothing.
    Press(BUT_UP);
    Press(BUT_ENTER); /* Ok */
    EXPECT_EQ(0u, Model.timer[1].val);
}

TEST_F(Dialogs, StandardMixerResetCancelKeepsModel)
{
    // This mixer and the limit of 50 below are marks that tell a kept model from a reset one.
    Model.mixers[5].src = INP_AILERON;
    Model.mixers[5].dest = 0;
    Model.limits[0].max = 50;
    PAGE_ShowInvalidStandardMixerDialog(NULL);
    EXPECT_EQ("Model needs reset\nfor standard mixer", Text());
    GUI_RefreshScreen();
    ExpectFrame("dialog_stdmixer");
    Press(BUT_ENTER); /* Cancel */
    EXPECT_EQ(INP_AILERON, Model.mixers[5].src);
    EXPECT_EQ(50, Model.limits[0].max);
    PAGE_ShowInvalidStandardMixerDialog(NULL);
    Press(BUT_UP);
    Press(BUT_ENTER); /* Ok: mixers cleared, limits to defaults, template read */
    // The template may use slot 5 for something of its own, so the check fails only if both the
    // old source and the old destination are still there.
    EXPECT_EQ(0, Model.mixers[5].src == INP_AILERON && Model.mixers[5].dest == 0);
    struct Limit def;
    MIXER_SetDefaultLimit(&def);
    EXPECT_EQ(def.max, Model.limits[0].max);
}

/* The same through the main loop's user-interface tick, as on the transmitter. */
TEST_F(Dialogs, SafetyThroughTheMainLoop)
{
    // One user-interface tick: the clock moves on 100 ms, the low-priority work is flagged as due,
    // and a single pass of the main loop handles it.
    auto ui_tick = []() {
        TEST_AdvanceMs(100);
        priority_ready |= 1 << LOW_PRIORITY;
        EventLoop();
    };
    Throttle(10);
    PROTOCOL_Init(0);
    ui_tick();
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ("Ch3 is 100%,\nsafe value = -100%", Text());
    ExpectFrame("dialog_safety"); /* drawn by the loop's refresh */
    Throttle(0);
    ui_tick();
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(1, inits());
    // One more pass after the one that closed the dialog, so that the frame compared is drawn with
    // the dialog gone.
    ui_tick();
    ExpectFrame("main_empty"); /* the page beneath is whole again */
}
