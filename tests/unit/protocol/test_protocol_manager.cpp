/* The protocol manager: table, defaults without a protocol, safe start,
 * binding state, option tables, module probe and the dialogs. */
#include <gtest/gtest.h>
#include <vector>

#include "clock.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "model.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testhost.h"
#include "tx.h"
#include "../music/tune_dir.h"

namespace
{

/* A scriptable protocol: records the commands and answers from a table. */
std::vector<int> cmds_seen;
// Indexed by command value, so PROTOCMD_RESET has to be the highest command that reaches
// fake_cmds; a higher one would read past the end. Entries start at 0 in each test.
uintptr_t answers[PROTOCMD_RESET + 1];
// Model.protocol as it stood during the latest fake call. The probe changes the model only for the
// length of a call, so a look afterwards would miss it.
u8 model_protocol_at_call;

// One function stands in for each protocol it is installed on and gives them the same answers, so
// the log tells which command came but not for which protocol.
uintptr_t fake_cmds(enum ProtoCmds cmd)
{
    cmds_seen.push_back(cmd);
    model_protocol_at_call = Model.protocol;
    return answers[cmd];
}

class ProtocolManager : public ::testing::Test
{
  protected:
    // The command table is global to the test program, so its entries are kept here while a test
    // swaps in fakes.
    ProtoCmdFunc saved_[PROTOCOL_COUNT];
    // Also called by hand inside a test loop, so it must run only while the table holds the real
    // functions; otherwise saved_ would keep a fake and TearDown would put that back.
    void SetUp() override
    {
        TEST_Reset();
        MODEL_Clear(&Model, 1);
        TX_SetDefaults(&Transmitter);
        Transmitter.mode = MODE_2;
        // With all ports cleared and only CYRF6936 given one, protocols on other radio modules
        // count as missing. MissingModuleLoadsNothing depends on this.
        memset(Transmitter.module_enable, 0, sizeof(Transmitter.module_enable));
        Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBBu;
        for (int p = 0; p < PROTOCOL_COUNT; p++)
            saved_[p] = PROTOCOL_CmdsOf(p);
        cmds_seen.clear();
        memset(answers, 0, sizeof(answers));
        proto_state = 0;
        PROTO_Cmds = NULL;
        // One entry more than NUM_SOURCES, since entry i belongs to source i and entry 0 is there
        // too. The cast drops volatile for memset. Zero is stick centre, which SAFE_MIN does not
        // accept.
        memset((void *)MIXER_GetInputs(), 0, sizeof(s32) * (NUM_SOURCES + 1));
    }
    // Running this twice does no harm, because it writes the same saved pointers again; a test
    // that calls it by hand still gets the framework's own call.
    void TearDown() override
    {
        for (int p = 1; p < PROTOCOL_COUNT; p++)
            PROTOCOL_SetCmds(p, saved_[p]);
        PROTO_Cmds = NULL;
        proto_state = 0;
    }
    // Changes the table and the model but not PROTO_Cmds. The fake gets commands through
    // PROTO_Cmds only once PROTOCOL_Load or PROTOCOL_Init has picked it up.
    void UseFake(int protocol)
    {
        PROTOCOL_SetCmds(protocol, fake_cmds);
        Model.protocol = (u8)protocol;
    }
    // Looks at everything logged since cmds_seen was last cleared and ignores order and repeats;
    // clear the log first when only later commands should count.
    static bool Seen(int cmd)
    {
        for (int c : cmds_seen)
            if (c == cmd)
                return true;
        return false;
    }
};

// Pins sample rows across three tables indexed by protocol id, so an entry inserted in one table
// but not the others shows up as a shifted name, module or channel order.
TEST_F(ProtocolManager, TableNamesModulesAndOrders)
{
    struct Row {
        int id;
        const char *name;
        int module;
        const u8 *map;
    } rows[] = {
        {PROTOCOL_NONE, "None", TX_MODULE_LAST, NULL},     {PROTOCOL_DEVO, "DEVO", CYRF6936, EATRG},
        {PROTOCOL_WK2401, "WK2401", CYRF6936, EATRG},      {PROTOCOL_DSM2, "DSM2", CYRF6936, TAERG},
        {PROTOCOL_DSMX, "DSMX", CYRF6936, TAERG},          {PROTOCOL_J6PRO, "J6Pro", CYRF6936, AETRG},
        {PROTOCOL_FLYSKY, "Flysky", A7105, AETRG},         {PROTOCOL_JOYSWAY, "Joysway", A7105, AETRG},
        {PROTOCOL_FRSKY2WAY, "Frsky", CC2500, AETRG},      {PROTOCOL_SFHSS, "S-FHSS", CC2500, AETRG},
        {PROTOCOL_V202, "V202", NRF24L01, AETRG},          {PROTOCOL_HM830, "HM830", NRF24L01, TAERG},
        {PROTOCOL_ESKY150, "ESky150", NRF24L01, TAERG},    {PROTOCOL_INAV, "iNAV", NRF24L01, AETRG},
        {PROTOCOL_Q303, "Q303", NRF24L01, AETRG},          {PROTOCOL_PPM, "PPM", TX_MODULE_LAST, NULL},
        {PROTOCOL_USBHID, "USBHID", TX_MODULE_LAST, NULL}, {PROTOCOL_TESTRF, "TESTRF", TX_MODULE_LAST, NULL},
    };
    // Adding or removing a protocol changes this count and must be matched here.
    EXPECT_EQ(44, PROTOCOL_COUNT);
    for (const Row &r : rows) {
        EXPECT_STREQ(r.name, ProtocolNames[r.id]) << r.id;
        EXPECT_EQ(r.module, PROTOCOL_GetModule(r.id)) << r.name;
        // Compares pointers, not contents: the entry must be the shared EATRG, TAERG or AETRG
        // array itself, and NULL where the protocol has no fixed order.
        EXPECT_EQ(r.map, ProtocolChannelMap[r.id]) << r.name;
    }
    // Ids outside the table, above or below, must answer like a protocol without a radio module
    // instead of indexing the table.
    EXPECT_EQ(TX_MODULE_LAST, PROTOCOL_GetModule(200));
    EXPECT_EQ(TX_MODULE_LAST, PROTOCOL_GetModule(-1));
    const u8 eatrg[5] = {INP_ELEVATOR, INP_AILERON, INP_THROTTLE, INP_RUDDER, INP_GEAR1};
    EXPECT_EQ(0, memcmp(eatrg, EATRG, 5));
    EXPECT_STREQ("NRF24l01", MODULE_NAME[NRF24L01]);
    EXPECT_STREQ("MultiMod", MODULE_NAME[MULTIMOD]);
}

// With no command function loaded, each query has to answer by itself: 12 channels, no options, no
// telemetry, auto-bind on and id 0.
TEST_F(ProtocolManager, NoProtocolGivesDefaults)
{
    Model.protocol = PROTOCOL_NONE;
    PROTOCOL_Load(0);
    EXPECT_EQ(NULL, PROTO_Cmds);
    EXPECT_EQ(12, PROTOCOL_NumChannels());
    EXPECT_EQ(12, PROTOCOL_DefaultNumChannels());
    EXPECT_EQ(NULL, PROTOCOL_GetOptions());
    EXPECT_EQ(PROTO_TELEM_UNSUPPORTED, PROTOCOL_GetTelemetryState());
    EXPECT_EQ(TELEM_DEVO, PROTOCOL_GetTelemetryType());
    EXPECT_EQ(1, PROTOCOL_AutoBindEnabled());
    EXPECT_EQ(0u, PROTOCOL_CurrentID());
    PROTOCOL_Init(0);
    // An exact comparison, so no dialog or waiting bit may be set along with these two. The start
    // completes although there is no protocol to send an init to.
    EXPECT_EQ(PROTO_INIT | PROTO_READY, proto_state);
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
}

// The model still names FLYSKY, but a failed load leaves PROTO_Cmds NULL, and from there on the
// manager behaves as if no protocol were chosen.
TEST_F(ProtocolManager, MissingModuleLoadsNothing)
{
    UseFake(PROTOCOL_FLYSKY); /* A7105 is not fitted */
    TEST_ClearConsole();
    PROTOCOL_Load(0);
    EXPECT_EQ(NULL, PROTO_Cmds);
    EXPECT_NE(std::string::npos, TEST_Console().find("Module is not defined!\n"));
    PROTOCOL_Init(0);
    // The fake sits in the table ready to log, so an empty log shows that the init was withheld
    // and not merely unanswered.
    EXPECT_FALSE(Seen(PROTOCMD_INIT));
    EXPECT_EQ(12, PROTOCOL_NumChannels());
    EXPECT_FALSE(PROTOCOL_HasModule(PROTOCOL_FLYSKY));
    // PPM needs no radio module and therefore always has what it needs; DSMX shares the fitted
    // CYRF6936.
    EXPECT_TRUE(PROTOCOL_HasModule(PROTOCOL_PPM));
    EXPECT_TRUE(PROTOCOL_HasModule(PROTOCOL_DSMX));
}

TEST_F(ProtocolManager, AnswersAreCappedAndForwarded)
{
    UseFake(PROTOCOL_DSM2);
    // More than the 12 output channels, so the manager must cut it to 12; the default of 7 below
    // is under the limit and passes unchanged.
    answers[PROTOCMD_NUMCHAN] = 16;
    answers[PROTOCMD_DEFAULT_NUMCHAN] = 7;
    answers[PROTOCMD_CURRENT_ID] = 0x12345678;
    // Going through intptr_t keeps the sign of a state that is negative, so it reads back as the
    // same value after its trip through the unsigned answer.
    answers[PROTOCMD_TELEMETRYSTATE] = (uintptr_t)(intptr_t)PROTO_TELEM_ON;
    answers[PROTOCMD_TELEMETRYTYPE] = TELEM_DSM;
    answers[PROTOCMD_CHECK_AUTOBIND] = 0x100; /* only the low byte counts */
    // A marker planted before the load: it becomes 0 if the load clears the telemetry store and
    // stays 99 if the load leaves it alone.
    Telemetry.value[3] = 99;
    PROTOCOL_Load(0);
    EXPECT_EQ(12, PROTOCOL_NumChannels());
    EXPECT_EQ(7, PROTOCOL_DefaultNumChannels());
    EXPECT_EQ(0x12345678u, PROTOCOL_CurrentID());
    EXPECT_EQ(PROTO_TELEM_ON, PROTOCOL_GetTelemetryState());
    EXPECT_EQ(0, PROTOCOL_AutoBindEnabled());
    /* a protocol with telemetry clears and types the store */
    EXPECT_EQ(0, Telemetry.value[3]);
    EXPECT_EQ(TELEM_DSM, TELEMETRY_Type());
    answers[PROTOCMD_TELEMETRYSTATE] = (uintptr_t)(intptr_t)PROTO_TELEM_UNSUPPORTED;
    Telemetry.value[3] = 99;
    PROTOCOL_Load(0);
    EXPECT_EQ(99, Telemetry.value[3]);
}

// Walks each limit from both sides. The expected results fit whole percents cut towards zero:
// -9900 is -99 and passes SAFE_MIN, -9899 is -98 and fails; -199 is -1 and passes SAFE_ZERO, -200
// is -2 and fails.
TEST_F(ProtocolManager, SafetyBoundaries)
{
    struct Case {
        u8 how;
        s32 raw; /* full throw 10000 */
        bool unsafe;
    } cases[] = {
        {SAFE_MIN, -9900, false}, {SAFE_MIN, -9899, true}, {SAFE_MIN, -9800, true}, {SAFE_MIN, -10000, false},
        {SAFE_ZERO, -199, false}, {SAFE_ZERO, -200, true}, {SAFE_ZERO, 199, false}, {SAFE_ZERO, 200, true},
        {SAFE_ZERO, 0, false},    {SAFE_MAX, 9900, false}, {SAFE_MAX, 9899, true},  {SAFE_MAX, 10000, false},
        {SAFE_NONE, 0, false},
    };
    volatile s32 *raw = MIXER_GetInputs();
    for (const Case &c : cases) {
        // Turns off the check for every other source, so the mask can hold at most the rudder bit.
        memset(Model.safety, 0, sizeof(Model.safety));
        Model.safety[INP_RUDDER] = c.how; /* entry i = source i: raw[i] */
        raw[INP_RUDDER] = c.raw;
        u64 mask = PROTOCOL_CheckSafe();
        // Compares the whole mask, one bit per source. The cast to u64 comes before the shift, so
        // a source number above 31 would not overflow an int.
        EXPECT_EQ(c.unsafe ? (u64)1 << INP_RUDDER : 0, mask) << (int)c.how << " at " << c.raw;
    }
}

// The result is 22 plus the position of the input in the protocol's channel order, or the caller's
// default when there is no position. Throttle is first in TAERG, giving 22, and third in EATRG and
// AETRG, giving 24.
TEST_F(ProtocolManager, AutoSafetyFollowsChannelOrder)
{
    struct Case {
        int protocol;
        // For PPM, which has no order, the 24 is the default handed back and not a looked-up
        // position.
        int ch;
    } cases[] = {{PROTOCOL_DSM2, 22}, {PROTOCOL_DEVO, 24}, {PROTOCOL_FLYSKY, 24}, {PROTOCOL_PPM, 24}};
    for (const Case &c : cases) {
        Model.protocol = (u8)c.protocol;
        EXPECT_EQ(c.ch, PROTOCOL_MapChannel(INP_THROTTLE, 24)) << ProtocolNames[c.protocol];
    }
    Model.protocol = PROTOCOL_DEVO;
    EXPECT_EQ(22, PROTOCOL_MapChannel(INP_ELEVATOR, 99));
    EXPECT_EQ(26, PROTOCOL_MapChannel(INP_GEAR1, 99));
    // AUX4 is not among the five mapped inputs, so the default 99 comes back; gear is the fifth
    // and gives 26 above.
    EXPECT_EQ(99, PROTOCOL_MapChannel(INP_AUX4, 99));
    // An id past the table must also fall back to the default, not read a map from beyond it.
    Model.protocol = 250;
    EXPECT_EQ(99, PROTOCOL_MapChannel(INP_THROTTLE, 99));
}

// Follows a start refused for an unsafe throttle: nothing reaches the protocol until Init(1) skips
// the check, although the throttle input never changes.
TEST_F(ProtocolManager, UnsafeStartWaitsThenForcedStart)
{
    UseFake(PROTOCOL_DEVO);
    Model.safety[INP_THROTTLE] = SAFE_MIN;
    MIXER_GetInputs()[INP_THROTTLE] = 0;
    PROTOCOL_Init(0);
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    EXPECT_FALSE(Seen(PROTOCMD_INIT));
    /* the bind button re-inits and still finds it unsafe: no bind sent */
    PROTOCOL_Bind();
    EXPECT_FALSE(Seen(PROTOCMD_BIND));
    /* the user confirms the safety dialog */
    PROTOCOL_Init(1);
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_TRUE(Seen(PROTOCMD_INIT));
    // Empties the log so that the bind found next comes from the call below and not from the
    // forced start.
    cmds_seen.clear();
    PROTOCOL_Bind();
    EXPECT_TRUE(Seen(PROTOCMD_BIND));
    PROTOCOL_DeInit();
    EXPECT_TRUE(Seen(PROTOCMD_DEINIT));
    EXPECT_EQ(0, proto_state);
}

// PROTOCOL_CheckDialogs looks at the inputs again on each call and starts the protocol itself once
// they pass; the test makes no second call to PROTOCOL_Init.
TEST_F(ProtocolManager, SafetyDialogStartsOnceSafe)
{
    UseFake(PROTOCOL_DEVO);
    Model.safety[INP_THROTTLE] = SAFE_MIN;
    volatile s32 *raw = MIXER_GetInputs();
    raw[INP_THROTTLE] = 0;
    PROTOCOL_Init(0);
    PROTOCOL_CheckDialogs();
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    raw[INP_THROTTLE] = -10000;
    PROTOCOL_CheckDialogs();
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_TRUE(Seen(PROTOCMD_INIT));
}

// The time left is the end time minus the clock: 5000 set at 1000 ends at 6000, so at 5000 there
// are 1000 left. Zero is kept for not binding, which is why an expired countdown reports 1 until
// the state is set to 0.
TEST_F(ProtocolManager, BindCountdown)
{
    TEST_SetMs(1000);
    PROTOCOL_SetBindState(5000);
    EXPECT_EQ(5000u, PROTOCOL_Binding());
    TEST_AdvanceMs(4000);
    EXPECT_EQ(1000u, PROTOCOL_Binding());
    TEST_AdvanceMs(1000);
    EXPECT_EQ(1u, PROTOCOL_Binding()); /* run out, not yet ended by the protocol */
    TEST_AdvanceMs(60000);
    EXPECT_EQ(1u, PROTOCOL_Binding());
    PROTOCOL_SetBindState(0);
    EXPECT_EQ(0u, PROTOCOL_Binding());

    // This value means a bind without a time limit: it reads back unchanged however far the clock
    // moves, until the state is set to 0.
    PROTOCOL_SetBindState(0xFFFFFFFF);
    TEST_AdvanceMs(100000);
    EXPECT_EQ(0xFFFFFFFFu, PROTOCOL_Binding());
    PROTOCOL_SetBindState(0);
    EXPECT_EQ(0u, PROTOCOL_Binding());
}

// SticksMoved(1) stores the present positions as the reference; SticksMoved(0) adds up the
// distances from it. One display step is 2000, so a single step is not enough and two are.
TEST_F(ProtocolManager, SticksMovedEndsBind)
{
    Transmitter.mode = MODE_1;
    gui.aileron = gui.elevator = gui.throttle = 5; /* centre */
    PROTOCOL_SetBindState(10000);
    EXPECT_EQ(0, PROTOCOL_SticksMoved(0));
    gui.elevator = 6; /* 2000 of 20000 */
    EXPECT_EQ(0, PROTOCOL_SticksMoved(0));
    // One stick went up and the other down, so the distances must be added without their signs;
    // otherwise they would cancel to 0.
    gui.aileron = 4; /* 2000 + 2000 */
    EXPECT_EQ(1, PROTOCOL_SticksMoved(0));
    PROTOCOL_SticksMoved(1);
    EXPECT_EQ(0, PROTOCOL_SticksMoved(0));
    /* in mode 2 the elevator is the stick the host calls throttle */
    Transmitter.mode = MODE_2;
    gui.aileron = 5;
    PROTOCOL_SticksMoved(1);
    // Six steps away from the reference, yet not counted, because the throttle is left out of the
    // sum.
    gui.elevator = 0;
    EXPECT_EQ(0, PROTOCOL_SticksMoved(0));
    // Two steps, or 4000, on the stick that acts as elevator in this mode: the same distance that
    // ended the bind above.
    gui.throttle = 7;
    EXPECT_EQ(1, PROTOCOL_SticksMoved(0));
}

// The dialog follows the bind state only through PROTOCOL_CheckDialogs: one call opens it, later
// calls leave it open, and the first call after the state becomes 0 closes it without stopping the
// protocol.
TEST_F(ProtocolManager, BindingDialogLifecycle)
{
    UseFake(PROTOCOL_DEVO);
    PROTOCOL_Init(0);
    PROTOCOL_SetBindState(3000);
    PROTOCOL_CheckDialogs();
    EXPECT_TRUE(proto_state & PROTO_BINDDLG);
    PROTOCOL_CheckDialogs();
    EXPECT_TRUE(proto_state & PROTO_BINDDLG);
    PROTOCOL_SetBindState(0);
    PROTOCOL_CheckDialogs();
    EXPECT_FALSE(proto_state & PROTO_BINDDLG);
    EXPECT_TRUE(proto_state & PROTO_READY);
}

TEST_F(ProtocolManager, EndOfBindClosesTheDialogWithItsTune)
{
    TuneDir dir;
    // Makes the notes played tell which music event was asked for, so that Events() can turn the
    // recorded tones back into events.
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    UseFake(PROTOCOL_DEVO);
    PROTOCOL_Init(0);
    PROTOCOL_SetBindState(3000);
    PROTOCOL_CheckDialogs();
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(0u, test_tones.size()); /* binding: no tune yet */
    PROTOCOL_SetBindState(0);
    PROTOCOL_CheckDialogs();
    EXPECT_EQ((std::vector<int>{MUSIC_DONE_BINDING}), TuneDir::Events());
    test_tones.clear();
    PROTOCOL_CheckDialogs(); /* the dialog is gone: the tune is not repeated */
    EXPECT_EQ(0u, test_tones.size());
}

// A list is numeric when it has two values, or three with a step, and the second value, like any
// third, does not parse to 0. The third packs both steps: 3276810 is 50 * 65536 + 10, a step of 10
// and a long step of 50.
TEST_F(ProtocolManager, OptionParsing)
{
    struct Case {
        std::vector<const char *> values;
        bool numeric;
        int step, long_step;
    } cases[] = {
        {{"-127", "127"}, true, 1, 1},
        {{"On", "Off"}, false, 1, 1},
        {{"124 SSV"}, false, 1, 1},
        {{"0", "0"}, false, 1, 1},
        {{"0", "100"}, true, 1, 1},
        {{"0", "100", "655361"}, true, 1, 10},
        {{"0", "1000", "3276810"}, true, 10, 50},
        {{"0", "2000", "32768100"}, true, 100, 500},
        {{"0", "100", "0"}, false, 1, 1},
        {{"0", "100", "5", "6"}, false, 1, 1},
        {{"1x", "100"}, true, 1, 1}, /* "1x" counts as 0, 100 is not */
        {{"a", "b", "c"}, false, 1, 1},
    };
    for (const Case &c : cases) {
        std::vector<const char *> v = c.values;
        // Value lists end at a NULL pointer; without it the parser would run off the end of the
        // vector.
        v.push_back(NULL);
        EXPECT_EQ(c.numeric, (bool)PROTOCOL_OptionIsNumeric(v.data())) << v[0];
        if (c.numeric) {
            EXPECT_EQ(c.step, PROTOCOL_OptionStep(v.data(), 0)) << v[0];
            EXPECT_EQ(c.long_step, PROTOCOL_OptionStep(v.data(), 1)) << v[0];
        }
    }
    // Each option is its name, its values and a NULL; one more NULL where the next name would be
    // ends the table.
    const char *const table[] = {"Telemetry", "On", "Off",    NULL,      "Freq-Fine", "-127",
                                 "127",       NULL, "Format", "124 SSV", NULL,        NULL};
    ASSERT_TRUE(PROTOCOL_OptionValues(table, 0));
    EXPECT_STREQ("On", PROTOCOL_OptionValues(table, 0)[0]);
    EXPECT_STREQ("-127", PROTOCOL_OptionValues(table, 1)[0]);
    // The returned pointer points into the table itself, just after the name, so the entry before
    // it is the option's name.
    EXPECT_STREQ("Format", PROTOCOL_OptionValues(table, 2)[-1]);
    EXPECT_EQ(1, PROTOCOL_OptionValueCount(PROTOCOL_OptionValues(table, 2)));
    EXPECT_EQ(NULL, PROTOCOL_OptionValues(table, 3));
    EXPECT_EQ(NULL, PROTOCOL_OptionValues(NULL, 0));
}

// One answer settles the whole module: DEVO and DSM2 both carry the fake, but only one reset may
// be logged. The model's own protocol must be back in place afterwards.
TEST_F(ProtocolManager, ProbeStopsAtFirstAnswer)
{
    /* DEVO answers, so no other CYRF6936 protocol is asked */
    PROTOCOL_SetCmds(PROTOCOL_DEVO, fake_cmds);
    PROTOCOL_SetCmds(PROTOCOL_DSM2, fake_cmds);
    answers[PROTOCMD_RESET] = 1;
    Model.protocol = PROTOCOL_NONE;
    PROTOCOL_InitModules();
    int resets = 0;
    for (int c : cmds_seen)
        resets += c == PROTOCMD_RESET;
    EXPECT_EQ(1, resets);
    EXPECT_EQ(PROTOCOL_NONE, Model.protocol);
    EXPECT_FALSE(proto_state & PROTO_MODULEDLG);
    EXPECT_TRUE(proto_state & PROTO_READY);
}

// The probe puts each protocol it asks into Model.protocol for the call and then restores the
// model's own. A reset answer of -1 means failure: it opens the warning and, unless extra_hardware
// says otherwise, clears the module's port.
TEST_F(ProtocolManager, ProbeSkipsUnhandledResetAndDisablesFailedModule)
{
    struct Case {
        u8 extra;
        u32 port_after;
    } cases[] = {{0, 0}, {0x02, 0xBBBBBBBBu}};
    for (const Case &c : cases) {
        // Each case needs the port, the table and proto_state fresh, since the case before may
        // have zeroed the port.
        SetUp();
        PROTOCOL_SetCmds(PROTOCOL_DEVO, NULL); /* the probe must pass over a protocol without one */
        PROTOCOL_SetCmds(PROTOCOL_WK2801, fake_cmds);
        answers[PROTOCMD_RESET] = (uintptr_t)(intptr_t)-1;
        Transmitter.extra_hardware = c.extra;
        Model.protocol = PROTOCOL_DEVO;
        TEST_ClearConsole();
        PROTOCOL_InitModules();
        EXPECT_EQ(PROTOCOL_WK2801, model_protocol_at_call);
        EXPECT_EQ(c.port_after, Transmitter.module_enable[CYRF6936].port);
        EXPECT_EQ(PROTOCOL_DEVO, Model.protocol);
        EXPECT_TRUE(proto_state & PROTO_MODULEDLG);
        EXPECT_NE(std::string::npos, TEST_Console().find("CYRF6936"));
        /* the module dialog holds the start until it is closed */
        PROTOCOL_Init(0);
        EXPECT_FALSE(proto_state & PROTO_READY);
        PROTOCOL_CheckDialogs();
        EXPECT_TRUE(proto_state & PROTO_MODULEDLG); /* the warning is still open */
        // Stops here if no dialog is open, because the next line closes whatever GUI_IsModal()
        // returns.
        ASSERT_TRUE(PAGE_DialogVisible());
        DialogClose(GUI_IsModal(), 1); /* the user presses Ok */
        // Closing the dialog only takes effect at this call, which clears the bit and then carries
        // out the start that was held back.
        PROTOCOL_CheckDialogs();
        EXPECT_FALSE(proto_state & PROTO_MODULEDLG);
        EXPECT_TRUE(proto_state & PROTO_INIT);
        // Restores the real table entries before the next pass runs SetUp, which would otherwise
        // save the fakes.
        TearDown();
    }
}

// Options and power belong to the old protocol, so a change discards both: the option returns to
// 0, the power rises to 150 mW where no amplifier is fitted, and the channel count comes from the
// new protocol's default of 6.
TEST_F(ProtocolManager, ChangeProtocolResetsOptionsAndPower)
{
    UseFake(PROTOCOL_DEVO);
    PROTOCOL_SetCmds(PROTOCOL_DSMX, fake_cmds);
    answers[PROTOCMD_DEFAULT_NUMCHAN] = 6;
    Model.proto_opts[0] = 3;
    Model.tx_power = TXPOWER_10mW;
    Transmitter.module_poweramp = 0;
    PROTOCOL_Init(0);
    PROTOCOL_ChangeProtocol(PROTOCOL_DSMX);
    EXPECT_EQ(PROTOCOL_DSMX, Model.protocol);
    EXPECT_EQ(6, Model.num_channels);
    EXPECT_EQ(TXPOWER_150mW, Model.tx_power);
    EXPECT_EQ(0, Model.proto_opts[0]);
    // The old protocol must be shut down before the new one takes over the radio. Both share the
    // fake, so the log proves a deinit but not its receiver.
    EXPECT_TRUE(Seen(PROTOCMD_DEINIT));
}

// Bytes count for a chip only between select and deselect, so the log must show exactly these
// three events in this order.
TEST_F(ProtocolManager, ChipSelectFramesOnTheBus)
{
    test_bus.clear();
    PROTO_CS_LO(CYRF6936);
    PROTOSPI_xfer(0x55);
    PROTO_CS_HI(CYRF6936);
    ASSERT_EQ(3u, test_bus.size());
    EXPECT_EQ(BUS_SELECT, test_bus[0].kind);
    EXPECT_EQ(CYRF6936, test_bus[0].module);
    EXPECT_EQ(BUS_XFER, test_bus[1].kind);
    EXPECT_EQ(BUS_DESELECT, test_bus[2].kind);
}

} // namespace

namespace
{

// The amplifier bit is numbered by the protocol's module, so a bit for another module does not
// count. FLYSKY reports its amplifier even though no A7105 is fitted here, and protocols without a
// module have none even with all bits set.
TEST_F(ProtocolManager, PowerAmpAndSwitch)
{
    struct Case {
        int protocol;
        u8 poweramp;
        bool amp;
    } cases[] = {{PROTOCOL_DEVO, 1 << CYRF6936, true}, {PROTOCOL_DEVO, 1 << A7105, false},
                 {PROTOCOL_FLYSKY, 1 << A7105, true},  {PROTOCOL_PPM, 0xFF, false},
                 {PROTOCOL_NONE, 0xFF, false},         {PROTOCOL_V202, 1 << NRF24L01, true}};
    for (const Case &c : cases) {
        Transmitter.module_poweramp = c.poweramp;
        EXPECT_EQ(c.amp, (bool)PROTOCOL_HasPowerAmp(c.protocol)) << ProtocolNames[c.protocol];
    }
    /* without the multi-module board there is nothing to switch */
    EXPECT_EQ(0, PROTOCOL_SetSwitch(CYRF6936));
    Transmitter.module_enable[MULTIMOD].port = 0xBBBBBBBBu;
    EXPECT_NE(0, PROTOCOL_SetSwitch(CYRF6936));
    /* a module behind the switch still frames its transfers */
    Transmitter.module_enable[A7105].port = 0xFFFFFFFFu;
    test_bus.clear();
    PROTO_CS_LO(A7105);
    PROTO_CS_HI(A7105);
    ASSERT_EQ(2u, test_bus.size());
    // The log must name the module itself and not the MULTIMOD board in front of it.
    EXPECT_EQ(A7105, test_bus[0].module);
}

} // namespace
