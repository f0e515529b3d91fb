/* The standard-mode pages of one function each: Throttle hold, Gyro sense,
 * Swash and Switch assignment. */
#include "mixer.h"
#include "std_pages_fixture.h"

// Checks the pages that each set up one function of a standard model, by pressing keys and then
// reading back the limits, mixers, templates and swash settings they write. Throttle hold, Gyro
// sense and Swash change the model at each step, whereas Switch assignment collects its choices in
// pagemem and writes them on ENTER. Several tests go on to run the mixer or reopen the page, which
// shows that the stored result works and can be read back. The class adds nothing to its base and
// gives these tests a suite of their own.
class StdFunctionPages : public StdPages
{
};

/* ---- throttle hold ---- */
TEST_F(StdFunctionPages, ThrottleHold)
{
    Open(PAGEID_THROHOLD);
    EXPECT_EQ("Throttle hold", Header());
    ExpectFrame("std_throhold");
    // Index 2 is channel 3, the throttle in this model. Its safetysw is the source that triggers
    // the hold, with 0 for no hold, and safetyval is the position held.
    struct Limit *thr = &Model.limits[2];
    EXPECT_EQ("On", SelectedText()) << "the template holds the throttle on GEAR";
    Press(BUT_LEFT);
    EXPECT_EQ(0, thr->safetysw);
    EXPECT_EQ("Off", SelectedText());
    Select(&gui_objs.u.stdthold.value[1]);
    EXPECT_EQ("Off", SelectedText()) << "no position without hold";
    Press(BUT_RIGHT);
    EXPECT_EQ(-100, thr->safetyval) << "not changed while off";
    /* on again: the hold switch, inverted; a zero position becomes -110 */
    thr->safetyval = 0;
    Select(&gui_objs.u.stdthold.value[0]);
    Press(BUT_RIGHT);
    EXPECT_EQ(SOURCE_INVERTED | INP_GEAR0, thr->safetysw);
    EXPECT_EQ(-110, thr->safetyval);
    Select(&gui_objs.u.stdthold.value[1]);
    EXPECT_EQ("-110", SelectedText());
    // More steps than the range needs, to show that the value stops at -200, and at 200 on the way
    // back.
    Step(BUT_LEFT, 30, true);
    EXPECT_EQ(-200, thr->safetyval);
    Step(BUT_RIGHT, 90, true);
    EXPECT_EQ(200, thr->safetyval);
    /* the hold follows the switch on the channel */
    thr->safetyval = -100;
    // The hold source is the inverse of GEAR position 0, so leaving that position makes it active.
    // The channel then takes safetyval, -100 percent, which is -10000 in mixer units.
    gui.gear = 1;
    MIXER_CalcChannels();
    MIXER_CalcChannels();
    EXPECT_EQ(-10000, Channels[2]);
    gui.gear = 0;
}

TEST_F(StdFunctionPages, ThrottleHoldWithoutAHoldSwitch)
{
    // With no switch assigned to hold there is no source to put into safetysw, so turning the hold
    // on has to leave it off.
    mapped_std_channels.switches[SWITCHFUNC_HOLD] = 0;
    Model.limits[2].safetysw = 0;
    Open(PAGEID_THROHOLD);
    Press(BUT_RIGHT);
    EXPECT_EQ(0, Model.limits[2].safetysw);
    EXPECT_EQ("Off", SelectedText());
}

/* ---- gyro ---- */
TEST_F(StdFunctionPages, GyroSense)
{
    Open(PAGEID_GYROSENSE);
    EXPECT_EQ("Gyro sense", Header());
    ExpectFrame("std_gyro");
    EXPECT_EQ("GEAR/Ch5", SelectedText());
    // value[0] is the gyro channel and value[1] to value[3] are the gains for the switch
    // positions. The labels count positions from 0, so the last one reads Value 2.
    auto *v = gui_objs.u.stdgyro.value;
    // A scalar of -100 to 100 is shown as 0 to 100 percent by (scalar + 100) / 2, so 0 gives 50%
    // and 20 gives 60%.
    EXPECT_EQ("50%", Text(&v[1])) << "scalar 0";
    EXPECT_EQ("60%", Text(&v[2]));
    EXPECT_EQ("70%", Text(&v[3]));
    EXPECT_EQ("Value 2", LabelText(&gui_objs.u.stdgyro.label[3]));
    Select(&v[1]);
    // 12 long steps of 2 take 50% to 74%, a scalar of 48; the short press after it adds 1%.
    Step(BUT_RIGHT, 12, true);
    EXPECT_EQ(74, (Mixers(4)[0].scalar + 100) / 2) << "long steps of 2";
    Press(BUT_RIGHT);
    EXPECT_EQ(50, Mixers(4)[0].scalar) << "75 % is scalar 50";
    // 75 - 60 * 2 is below zero, so it stops at 0%, which is scalar -100.
    Step(BUT_LEFT, 60, true);
    EXPECT_EQ(-100, Mixers(4)[0].scalar);
    EXPECT_EQ("0%", SelectedText());
    /* to channel 7: the mixers move, the templates follow */
    Select(&v[0]);
    // Channels count from 0 in the model, so the move from Ch5 to Ch7 is from index 4 to index 6.
    // The gains and switch sources must arrive unchanged, and the old channel must be left with
    // neither mixers nor a template.
    Press(BUT_RIGHT);
    EXPECT_EQ("AUX2/Ch7", SelectedText());
    EXPECT_TRUE(Mixers(4).empty());
    ASSERT_EQ(3u, Mixers(6).size());
    EXPECT_EQ(-100, Mixers(6)[0].scalar);
    EXPECT_EQ((std::vector<u8>{0, INP_MIX1, INP_MIX2}), Switches(6));
    EXPECT_EQ(MIXERTEMPLATE_EXPO_DR, Model.templates[6]);
    EXPECT_EQ(MIXERTEMPLATE_NONE, Model.templates[4]);
    EXPECT_EQ(1, STDMIXER_ValidateTraditionModel());
    /* and the page opens on channel 7 next time */
    PAGE_ChangeByID(PAGEID_GYROSENSE, 0);
    EXPECT_EQ("AUX2/Ch7", SelectedText());
    Press(BUT_LEFT);
    EXPECT_EQ(3u, Mixers(4).size());
    EXPECT_TRUE(Mixers(6).empty());
}

TEST_F(StdFunctionPages, GyroOfTheWrongShape)
{
    /* two gyro mixers for a three-position switch */
    struct Mixer m[2];
    MIXER_GetMixers(4, m, 2);
    MIXER_SetMixers(m, 2);
    // The word struct is needed because the variable Model hides the type of the same name. The
    // copy is taken after the mixers are cut and before the page opens, so a change made by merely
    // opening the page would show too.
    static struct Model before;
    before = Model;
    Open(PAGEID_GYROSENSE);
    EXPECT_TRUE(Shown(&gui_objs.u.stdgyro.msg));
    EXPECT_EQ("Invalid model ini!", LabelText(&gui_objs.u.stdgyro.msg));
    EXPECT_FALSE(Shown(&gui_objs.u.stdgyro.value[0]));
    ExpectFrame("std_gyro_invalid");
    Press(BUT_RIGHT);
    Press(BUT_ENTER);
    EXPECT_EQ(0, memcmp(&before, &Model, sizeof(Model))) << "nothing changes";
}

/* ---- swash ---- */
TEST_F(StdFunctionPages, Swash)
{
    Open(PAGEID_SWASH);
    EXPECT_EQ("SwashType", Header());
    ExpectFrame("std_swash");
    EXPECT_EQ("3Servo 120", SelectedText());
    const char *const types[] = {"1Servo", "3Servo 120", "3Servo 120x", "3Servo 140", "3Servo 90"};
    // The page starts on the second type, so the second LEFT finds the end of the list and must
    // stay there.
    Step(BUT_LEFT, 2);
    EXPECT_EQ(types[0], SelectedText());
    auto *v = gui_objs.u.stdswash.value;
    EXPECT_EQ("None", Text(&v[0])) << "no mixes without a swash";
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&v[0].header));
    for (int t = 1; t < 5; t++) {
        Press(BUT_RIGHT);
        EXPECT_EQ(types[t], SelectedText());
    }
    // One RIGHT beyond the last type, which must not wrap round to 1Servo.
    Press(BUT_RIGHT);
    EXPECT_EQ(SWASH_TYPE_90, Model.swash_type);
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&v[0].header));
    /* AIL Mix to -60: 60 stored, bit 1 inverted */
    Select(&v[1]);
    EXPECT_EQ("60", SelectedText());
    // 24 long steps of 5 are 120, from 60 to -60. The sign is kept apart from the size, as a bit
    // in swash_invert.
    Step(BUT_LEFT, 24, true);
    EXPECT_EQ("-60", SelectedText());
    EXPECT_EQ(60, Model.swashmix[0]);
    EXPECT_EQ(0x02, Model.swash_invert);
    Step(BUT_LEFT, 20, true);
    EXPECT_EQ(100, Model.swashmix[0]);
    /* ELE and PIT */
    Select(&v[0]);
    Step(BUT_RIGHT, 10, true);
    EXPECT_EQ(100, Model.swashmix[1]);
    EXPECT_EQ(0x02, Model.swash_invert);
    Select(&v[2]);
    // 60 - 13 * 5 = -5, stored as 5 with bit 2 set; with the AIL bit, 0x02, that makes 0x06.
    Step(BUT_LEFT, 13, true);
    EXPECT_EQ(5, Model.swashmix[2]);
    EXPECT_EQ(0x06, Model.swash_invert);
    EXPECT_EQ("-5", SelectedText());
    // Six short steps cross zero from -5 to 1, which must clear the PIT bit and leave the AIL bit.
    Step(BUT_RIGHT, 6);
    EXPECT_EQ("1", SelectedText());
    EXPECT_EQ(0x02, Model.swash_invert) << "above zero: not inverted";
    Tick();
    ExpectFrame("std_swash_mixes");
}

/* ---- switch assignment ---- */
TEST_F(StdFunctionPages, SwitchAssignmentShowsTheFirstPositions)
{
    Open(PAGEID_SWITCHASSIGN);
    EXPECT_EQ("Press ENT to change", Header());
    ExpectFrame("std_switchassign");
    EXPECT_EQ("FMODE", SelectedText());
    // One name per function, in the order of the SWITCHFUNC values that index the page's switches.
    const char *const want[] = {"FMODE", "GEAR", "MIX", "FMODE", "FMODE", "FMODE"};
    for (int f = 0; f < SWITCHFUNC_LAST; f++) {
        char name[INPUT_NAME_MAX];
        EXPECT_EQ(want[f], std::string(INPUT_SourceNameAbbrevSwitch(name, pagemem.u.std_page.switches[f]))) << f;
    }
    EXPECT_EQ(INP_FMOD0, pagemem.u.std_page.switches[SWITCHFUNC_FLYMODE]);
    /* switches only, each once: none below RUD DR, none after FMODE */
    Step(BUT_RIGHT, 3);
    EXPECT_EQ("FMODE", SelectedText());
    const char *const down[] = {"MIX", "GEAR", "AIL DR", "ELE DR", "RUD DR", "RUD DR"};
    for (const char *name : down) {
        Press(BUT_LEFT);
        EXPECT_EQ(name, SelectedText());
    }
    EXPECT_EQ(INP_RUD_DR0, pagemem.u.std_page.switches[SWITCHFUNC_FLYMODE]);
    EXPECT_EQ((std::vector<u8>{0, INP_FMOD1, INP_FMOD2}), Switches(2)) << "nothing changes before ENTER";
}

TEST_F(StdFunctionPages, SwitchAssignmentRewritesTheMixers)
{
    Open(PAGEID_SWITCHASSIGN);
    // Emptied so that the check after ENTER sees just the tones made from here on.
    test_tones.clear();
    /* flight mode on RUD DR (two positions), hold on AIL DR */
    Step(BUT_LEFT, 5);
    EXPECT_EQ("RUD DR", SelectedText());
    Press(BUT_DOWN);
    Step(BUT_LEFT, 1);
    EXPECT_EQ("AIL DR", SelectedText());
    Press(BUT_ENTER);
    EXPECT_FALSE(test_tones.empty()) << "the saving tune";
    // There is one curve per switch position, and the first has source 0. Going from three
    // positions to two therefore drops a mixer, and the pitch channel keeps its hold curve after
    // the two that remain.
    EXPECT_EQ((std::vector<u8>{0, INP_RUD_DR1}), Switches(2)) << "the throttle curves follow";
    EXPECT_EQ((std::vector<u8>{0, INP_RUD_DR1, (u8)(SOURCE_INVERTED | INP_AIL_DR0)}), Switches(14))
        << "the pitch curves and the hold curve follow";
    EXPECT_EQ(SOURCE_INVERTED | INP_AIL_DR0, Model.limits[2].safetysw) << "the throttle hold follows";
    EXPECT_EQ((std::vector<u8>{0, INP_FMOD1, INP_FMOD2}), Switches(3)) << "other functions keep theirs";
    EXPECT_EQ(PAGEID_SWITCHASSIGN, PAGE_GetID());
    /* the hold on the channel now follows AIL DR */
    gui.ail_dr = 1;
    MIXER_CalcChannels();
    EXPECT_EQ(-10000, Channels[2]);
    gui.ail_dr = 0;
    /* and the pages read the new assignment back from the mixers */
    PAGE_ChangeByID(PAGEID_SWITCHASSIGN, 0);
    EXPECT_EQ("RUD DR", SelectedText());
    /* back to FMODE: three positions again, the new one a copy */
    Step(BUT_RIGHT, 5);
    EXPECT_EQ("FMODE", SelectedText());
    Press(BUT_ENTER);
    EXPECT_EQ((std::vector<u8>{0, INP_FMOD1, INP_FMOD2}), Switches(2));
    // Three flight mode curves and the hold curve, which is still on AIL DR.
    EXPECT_EQ(4u, Mixers(14).size());
    EXPECT_EQ(1, STDMIXER_ValidateTraditionModel());
}

TEST_F(StdFunctionPages, OtherKeysKeepTheirUse)
{
    Start();
    // The menu is put beneath the page so that EXIT has a page to return to.
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    PAGE_PushByID(PAGEID_SWITCHASSIGN, 0);
    // DOWN still moves to the next function instead of changing a switch: the field now selected
    // is the hold, which is on GEAR.
    Press(BUT_DOWN);
    EXPECT_EQ("GEAR", SelectedText());
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_MODELMNU, PAGE_GetID());
}
