/* The standard mixer mode engine: the function map, switches derived from
 * the mixers and written back into them, the protocol's channel order and
 * the shape check, on the bundled standard template and on small models. */
#include "config/template.h"
#include "mixer/channel_mixers.h"
#include "mixer_list.h"
#include "model_fixture.h"
#include "stdmixer.h"
#include "timer.h"
#include <vector>

namespace
{

struct Pos {
    u8 src;
    u8 sw;
    s8 scalar;
};

// The engine works on the globals Model and mapped_std_channels, so the tests change these
// directly, call into the engine and read the same globals again. Channels are counted from 0: 2
// is channel 3, 12 is Virt1 and 21 is Virt10.
class StdMixer : public ModelFile
{
  protected:
    void SetUp() override
    {
        ModelFile::SetUp();
        MODEL_Clear(&Model, 1);
        std::string src = std::string(ORV_SOURCE_DIR) + "/filesystem/devo12e/template/heli_std.ini";
        ASSERT_EQ(0, system(("cp " + src + " template/").c_str()));
        /* every module fitted, so that any protocol's order can be chosen */
        for (int m = 0; m < MULTIMOD; m++)
            Transmitter.module_enable[m].port = 0xBBBBBBBBu;
    }
    void TearDown() override
    {
        PROTO_Cmds = NULL;
        ModelFile::TearDown();
    }
    /* The standard template applied over a cleared model using `protocol`. */
    static void FromTemplate(int protocol)
    {
        // The clear comes first so that nothing of an earlier case stays. The protocol must be set
        // and loaded before the template is read, because the template's channels are placed in
        // that protocol's order. A failed ASSERT here leaves only this helper; the calling test
        // runs on.
        MODEL_Clear(&Model, 1);
        Model.protocol = (u8)protocol;
        PROTOCOL_Load(1);
        ASSERT_EQ(1, CONFIG_ReadTemplate("heli_std.ini"));
    }
    static std::vector<struct Mixer> Mixers(int ch) { return ChannelMixers(ch); }
    static std::vector<u8> Switches(int ch) { return ChannelSwitches(ch); }
    /* Replaces channel ch's mixers by replace mixers with these switches. */
    static void SetChannel(int ch, std::vector<Pos> pos, u8 tmpl = MIXERTEMPLATE_COMPLEX)
    {
        Model.templates[ch] = tmpl;
        // Room for eight mixers, so pos may not be longer than that. Fields that Pos does not
        // carry, such as the curve, stay zero.
        struct Mixer m[8];
        memset(m, 0, sizeof(m));
        for (size_t i = 0; i < pos.size(); i++) {
            m[i].src = pos[i].src;
            m[i].dest = (u8)ch;
            m[i].sw = pos[i].sw;
            m[i].scalar = pos[i].scalar;
        }
        ASSERT_EQ(1, MIXER_SetMixers(m, (unsigned)pos.size()));
    }
    static int TotalMixers()
    {
        int n = 0;
        // Stops at the first entry without a source, so the used mixers must stand together at the
        // front of the list; one behind a gap would not be counted.
        while (n < MIXER_COUNT && Model.mixers[n].src)
            n++;
        return n;
    }
};

const u8 FM0 = INP_FMOD0, FM1 = INP_FMOD1, FM2 = INP_FMOD2;
// ORed onto a switch position it turns the condition round: INV | INP_GEAR0 is met when GEAR is
// not at position 0.
const u8 INV = SOURCE_INVERTED;

TEST_F(StdMixer, BundledTemplateIsAValidStandardModel)
{
    FromTemplate(PROTOCOL_DEVO);
    EXPECT_EQ((u32)MIXER_STANDARD, Model.mixer_mode);
    EXPECT_EQ(1, STDMIXER_ValidateTraditionModel());
    const struct MappedSimpleChannels &m = mapped_std_channels;
    // aile and elev are the virtual channels that hold the stick mixers, while actual_aile and
    // actual_elev are the servo outputs in the protocol's order: with ELE, AIL, THR the elevator
    // servo is 0 and the aileron servo 1.
    EXPECT_EQ(12, m.aile);
    EXPECT_EQ(13, m.elev);
    EXPECT_EQ(2, m.throttle); /* DEVO: ELE, AIL, THR, RUD, GEAR */
    EXPECT_EQ(3, m.rudd);
    EXPECT_EQ(14, m.pitch);
    EXPECT_EQ(GYROOUTPUT_GEAR, m.gear);
    EXPECT_EQ(GYROOUTPUT_AUX2, m.aux2);
    EXPECT_EQ(1, m.actual_aile);
    EXPECT_EQ(0, m.actual_elev);
    /* switches as the mixers name them (the first position each is found at) */
    EXPECT_EQ(FM1, m.switches[SWITCHFUNC_FLYMODE]);
    EXPECT_EQ(INP_GEAR0, m.switches[SWITCHFUNC_HOLD]); /* from the throttle's safety switch */
    EXPECT_EQ(INP_MIX1, m.switches[SWITCHFUNC_GYROSENSE]);
    EXPECT_EQ(FM1, m.switches[SWITCHFUNC_DREXP_AIL]);
    EXPECT_EQ(FM1, m.switches[SWITCHFUNC_DREXP_ELE]);
    EXPECT_EQ(FM1, m.switches[SWITCHFUNC_DREXP_RUD]);
    EXPECT_EQ((std::vector<u8>{0, FM1, FM2}), Switches(2));
    EXPECT_EQ((std::vector<u8>{0, FM1, FM2, (u8)(INV | INP_GEAR0)}), Switches(14));
    EXPECT_EQ((std::vector<u8>{0, INP_MIX1, INP_MIX2}), Switches(4));
    // Throttle 3, pitch 4 and gyro 3 make 10; the D/R channels for aileron, elevator and rudder
    // add 3 each, which makes 19.
    EXPECT_EQ(19, TotalMixers());
    /* already in the engine's shape: presetting again changes nothing */
    static struct Model before;
    before = Model;
    STDMIXER_Preset();
    EXPECT_EQ(0, memcmp(&before, &Model, sizeof(Model)));
}

TEST_F(StdMixer, TemplateFollowsEachChannelOrder)
{
    struct {
        int protocol;
        int throttle, aile, elev;
    } cases[] = {
        {PROTOCOL_DEVO, 2, 1, 0},   /* EATRG */
        {PROTOCOL_DSMX, 0, 1, 2},   /* TAERG */
        {PROTOCOL_FLYSKY, 2, 0, 1}, /* AETRG */
        {PROTOCOL_PPM, 2, 1, 0},    /* no order of its own: EATRG */
    };
    for (auto &c : cases) {
        FromTemplate(c.protocol);
        SCOPED_TRACE(ProtocolNames[c.protocol]);
        const struct MappedSimpleChannels &m = mapped_std_channels;
        EXPECT_EQ(c.throttle, m.throttle);
        EXPECT_EQ(c.aile, m.actual_aile);
        EXPECT_EQ(c.elev, m.actual_elev);
        EXPECT_EQ(12, m.aile);
        EXPECT_EQ(13, m.elev);
        EXPECT_EQ(MIXERTEMPLATE_COMPLEX, Model.templates[c.throttle]);
        EXPECT_EQ(MIXERTEMPLATE_CYC1, Model.templates[c.aile]);
        EXPECT_EQ(MIXERTEMPLATE_CYC2, Model.templates[c.elev]);
        /* the three throttle curves, the hold and the countdown follow the throttle */
        EXPECT_EQ((std::vector<u8>{0, FM1, FM2}), Switches(c.throttle));
        for (auto &mx : Mixers(c.throttle))
            EXPECT_EQ(INP_THROTTLE, mx.src);
        // Hold works through the throttle channel's limit, so switch and value must move with the
        // throttle. Left on a swash output they would drive that servo to -100 in hold, hence the
        // two zero checks below.
        EXPECT_EQ(INV | INP_GEAR0, Model.limits[c.throttle].safetysw);
        EXPECT_EQ(-100, Model.limits[c.throttle].safetyval);
        EXPECT_EQ(0, Model.limits[c.aile].safetysw);
        EXPECT_EQ(0, Model.limits[c.elev].safetysw);
        EXPECT_EQ(SRC_CH1 + c.throttle, Model.timer[0].src);
        EXPECT_EQ(1, STDMIXER_ValidateTraditionModel());
    }
}

TEST_F(StdMixer, ProtocolChangeMovesTheThrottle)
{
    FromTemplate(PROTOCOL_DEVO);
    auto curves = Mixers(2);
    PROTOCOL_ChangeProtocol(PROTOCOL_DSM2);
    EXPECT_EQ(0, mapped_std_channels.throttle);
    auto moved = Mixers(0);
    ASSERT_EQ(curves.size(), moved.size());
    for (size_t i = 0; i < moved.size(); i++)
        EXPECT_EQ(0, memcmp(curves[i].curve.points, moved[i].curve.points, sizeof(curves[i].curve.points))) << i;
    EXPECT_TRUE(Mixers(2).empty()); /* now the elevator servo: a swash output */
    EXPECT_EQ(MIXERTEMPLATE_CYC2, Model.templates[2]);
    EXPECT_EQ(INV | INP_GEAR0, Model.limits[0].safetysw);
    EXPECT_EQ(0, Model.limits[2].safetysw);
    EXPECT_EQ(1, STDMIXER_ValidateTraditionModel());
    /* and back: the same model as before */
    PROTOCOL_ChangeProtocol(PROTOCOL_DEVO);
    EXPECT_EQ(2, mapped_std_channels.throttle);
    EXPECT_EQ(curves.size(), Mixers(2).size());
    EXPECT_EQ(INV | INP_GEAR0, Model.limits[2].safetysw);
}

TEST_F(StdMixer, LoadedStandardFileGetsItsMapAndSwitches)
{
    FromTemplate(PROTOCOL_DEVO);
    strcpy(Model.name, "Std");
    std::string file = Save(1);
    MODEL_Clear(&Model, 1);
    // FromTemplate has already filled the map. Zeroing it makes sure that the values checked below
    // come from CONFIG_ReadModel and are not left over.
    memset(&mapped_std_channels, 0, sizeof(mapped_std_channels));
    CONFIG_ReadModel(1);
    EXPECT_EQ(2, mapped_std_channels.throttle);
    EXPECT_EQ(FM1, mapped_std_channels.switches[SWITCHFUNC_FLYMODE]);
    EXPECT_FALSE(CONFIG_IsModelChanged()) << "a saved standard model loads unchanged";
    EXPECT_EQ(file, Save(1));
}

TEST_F(StdMixer, SwitchPositionsAddAndDropMixers)
{
    FromTemplate(PROTOCOL_DEVO);
    /* a throttle channel of two mixers on a three-position switch */
    SetChannel(2, {{INP_THROTTLE, 0, 10}, {INP_THROTTLE, FM1, 20}});
    // SetChannel left the map alone, so FLYMODE still names FM1 from the template. Writing it back
    // meets a three-position switch with two mixers and adds the missing one on FM2.
    STDMIXER_SaveSwitches();
    auto thr = Mixers(2);
    ASSERT_EQ(3u, thr.size());
    EXPECT_EQ((std::vector<u8>{0, FM1, FM2}), Switches(2));
    EXPECT_EQ(20, thr[2].scalar); /* a copy of the second */

    /* flight mode on a two-position switch: the third mixers go */
    mapped_std_channels.switches[SWITCHFUNC_FLYMODE] = INP_RUD_DR0;
    // The position in the map only names the switch: RUD_DR0 is given, yet the mixers end up on 0
    // and RUD_DR1, since the first mixer carries no switch and serves position 0.
    STDMIXER_SaveSwitches();
    EXPECT_EQ((std::vector<u8>{0, INP_RUD_DR1}), Switches(2));
    /* the pitch channel keeps its hold mixer last, on the hold switch */
    EXPECT_EQ((std::vector<u8>{0, INP_RUD_DR1, (u8)(INV | INP_GEAR0)}), Switches(14));

    /* and back to three positions: the new third position copies the
     * second, the hold mixer stays the hold mixer */
    auto pitch = Mixers(14);
    mapped_std_channels.switches[SWITCHFUNC_FLYMODE] = FM0;
    mapped_std_channels.switches[SWITCHFUNC_HOLD] = INP_AIL_DR1;
    STDMIXER_SaveSwitches();
    auto after = Mixers(14);
    ASSERT_EQ(4u, after.size());
    // The map says AIL_DR1, but the mixer gets INV | INP_AIL_DR0: hold is written as "not at
    // position 0".
    EXPECT_EQ((std::vector<u8>{0, FM1, FM2, (u8)(INV | INP_AIL_DR0)}), Switches(14));
    // With two flight-mode positions pitch had three mixers, so pitch[1] is the second position
    // and pitch[2] the hold. The copy must go in before the hold mixer, which moves from index 2
    // to 3.
    EXPECT_EQ(0, memcmp(after[2].curve.points, pitch[1].curve.points, sizeof(pitch[1].curve.points)));
    EXPECT_EQ(0, memcmp(after[3].curve.points, pitch[2].curve.points, sizeof(pitch[2].curve.points)));
}

TEST_F(StdMixer, PitchWithoutHoldGetsNoHoldMixer)
{
    FromTemplate(PROTOCOL_DEVO);
    /* hold turned off on the pitch curves: three flight-mode mixers */
    SetChannel(14, {{INP_THROTTLE, 0, 10}, {INP_THROTTLE, FM1, 20}, {INP_THROTTLE, FM2, 30}});
    STDMIXER_SaveSwitches();
    auto pitch = Mixers(14);
    // Three mixers can also mean two positions plus a hold, as with the two-position switch above.
    // Here the third sits on FM2, so it must count as a flight mode and keep its 30.
    ASSERT_EQ(3u, pitch.size());
    EXPECT_EQ((std::vector<u8>{0, FM1, FM2}), Switches(14));
    EXPECT_EQ(30, pitch[2].scalar);
}

TEST_F(StdMixer, SwitchThatIsNoSwitchLeavesTheChannel)
{
    FromTemplate(PROTOCOL_DEVO);
    auto rudd = Mixers(3);
    // None of the three names a switch position, so there is no number of positions to fit the
    // rudder's mixers to. The model is not reloaded in between, because each write must leave the
    // channel's mixers in place.
    for (u8 sw : {(u8)0, (u8)INP_AUX4, (u8)SRC_CH1}) {
        mapped_std_channels.switches[SWITCHFUNC_DREXP_RUD] = sw;
        STDMIXER_SaveSwitches();
        EXPECT_EQ(rudd.size(), Mixers(3).size()) << (int)sw;
    }
}

TEST_F(StdMixer, DerivationReadsTheMixersInOrder)
{
    FromTemplate(PROTOCOL_DEVO);
    /* the rudder's D/R on AIL DR, the gyro moved to channel 7 on GEAR */
    SetChannel(3, {{INP_RUDDER, 0, 100}, {INP_RUDDER, INP_AIL_DR1, 50}}, MIXERTEMPLATE_EXPO_DR);
    Model.templates[4] = MIXERTEMPLATE_NONE;
    SetChannel(6, {{INP_MIX0, 0, 0}, {INP_MIX0, INP_GEAR1, 40}}, MIXERTEMPLATE_EXPO_DR);
    Model.limits[2].safetysw = INV | INP_ELE_DR0;
    // Emptied so that the values below can come only from STDMIXER_InitSwitches; a leftover FM1
    // would satisfy the FLYMODE check too.
    memset(mapped_std_channels.switches, 0, sizeof(mapped_std_channels.switches));
    STDMIXER_InitSwitches();
    // The first mixer has no switch, so the function's switch is read from the second: AIL_DR1
    // here, GEAR1 for the gyro. Hold is taken from the throttle's limit, with the inversion flag
    // removed.
    EXPECT_EQ(INP_AIL_DR1, mapped_std_channels.switches[SWITCHFUNC_DREXP_RUD]);
    EXPECT_EQ(INP_GEAR1, mapped_std_channels.switches[SWITCHFUNC_GYROSENSE]);
    EXPECT_EQ(INP_ELE_DR0, mapped_std_channels.switches[SWITCHFUNC_HOLD]);
    EXPECT_EQ(FM1, mapped_std_channels.switches[SWITCHFUNC_FLYMODE]);
}

TEST_F(StdMixer, ShapeCheck)
{
    // Each row alters a fresh template model and gives the verdict expected. Lambdas without
    // captures turn into plain function pointers, so brk works through static helpers and globals.
    struct Case {
        const char *what;
        void (*brk)();
        int valid;
    } cases[] = {
        {"the template", [] {}, 1},
        {"8 D/R mixers",
         [] {
             // The template has 9 D/R mixers; the rudder drops from 3 to 2, which leaves 8.
             SetChannel(3, {{INP_RUDDER, 0, 100}, {INP_RUDDER, FM1, 90}}, MIXERTEMPLATE_EXPO_DR);
         },
         0},
        {"D/R mixers moved between channels",
         [] {
             SetChannel(3, {{INP_RUDDER, 0, 100}, {INP_RUDDER, FM1, 90}}, MIXERTEMPLATE_EXPO_DR);
             // Rudder 2, aileron 4 and the untouched elevator 3 make 9 again: the total counts,
             // not the share of each channel.
             SetChannel(12, {{INP_AILERON, 0, 1}, {INP_AILERON, FM1, 2}, {INP_AILERON, FM2, 3}, {INP_AILERON, 0, 4}},
                        MIXERTEMPLATE_EXPO_DR);
         },
         1},
        {"two throttle curves",
         [] {
             SetChannel(2, {{INP_THROTTLE, 0, 1}, {INP_THROTTLE, FM1, 2}});
         },
         0},
        {"a throttle curve that adds",
         [] {
             // Changes the mux of one curve and leaves the count at three, so that the mux alone
             // can fail the check.
             for (int i = 0; i < MIXER_COUNT; i++)
                 if (Model.mixers[i].dest == 2 && Model.mixers[i].sw == FM2)
                     Model.mixers[i].flags = (Model.mixers[i].flags & ~MIXER_MUX_MASK) | MUX_ADD;
         },
         0},
        {"five pitch mixers",
         [] {
             SetChannel(14, {{INP_THROTTLE, 0, 1},
                             {INP_THROTTLE, FM1, 2},
                             {INP_THROTTLE, FM2, 3},
                             {INP_THROTTLE, INV | INP_GEAR0, 4},
                             {INP_THROTTLE, 0, 5}});
         },
         0},
        {"pitch without hold",
         [] {
             SetChannel(14, {{3, 0, 1}, {3, FM1, 2}, {3, FM2, 3}});
         },
         1},
        {"two gyro mixers",
         [] {
             SetChannel(4, {{INP_MIX0, 0, 1}, {INP_MIX0, INP_MIX1, 2}}, MIXERTEMPLATE_EXPO_DR);
         },
         0},
        {"the gyro on channel 7",
         [] {
             Model.templates[4] = MIXERTEMPLATE_NONE;
             SetChannel(6, {{17, 0, 1}, {17, 18, 2}, {17, 19, 3}}, MIXERTEMPLATE_EXPO_DR);
         },
         1},
        {"a mixer on Virt10",
         [] {
             SetChannel(21, {{INP_AUX4, 0, 100}}, MIXERTEMPLATE_SIMPLE);
         },
         0},
        {"two cyclic channels", [] { Model.templates[5] = MIXERTEMPLATE_NONE; }, 0},
        {"four cyclic channels", [] { Model.templates[8] = MIXERTEMPLATE_CYC3; }, 0},
    };
    for (auto &c : cases) {
        // Reloaded for each row, so one row's change never reaches the next. The cyclic rows start
        // from the template's three channels, 0, 1 and 5: clearing 5 leaves two, marking 8 makes
        // four.
        FromTemplate(PROTOCOL_DEVO);
        c.brk();
        EXPECT_EQ(c.valid, STDMIXER_ValidateTraditionModel()) << c.what;
    }
    /* an advanced model of the bundled kind is not one */
    MODEL_Clear(&Model, 1);
    EXPECT_EQ(0, STDMIXER_ValidateTraditionModel());
}

TEST_F(StdMixer, PresetDoesNothingInAdvancedMode)
{
    FromTemplate(PROTOCOL_DEVO);
    Model.mixer_mode = MIXER_ADVANCED;
    SetChannel(2, {{INP_THROTTLE, 0, 10}, {INP_THROTTLE, FM1, 20}});
    // A marker value: the template put the throttle on 2, so a preset that rebuilt the map would
    // overwrite the 7. The two throttle curves set above would likewise gain a third.
    mapped_std_channels.throttle = 7;
    static struct Model before;
    before = Model;
    STDMIXER_Preset();
    EXPECT_EQ(0, memcmp(&before, &Model, sizeof(Model)));
    EXPECT_EQ(7, mapped_std_channels.throttle);
}

TEST_F(StdMixer, ChannelOrderDropsVirt10AndResetsTimers)
{
    FromTemplate(PROTOCOL_DEVO);
    SetChannel(21, {{INP_AUX4, 0, 100}}, MIXERTEMPLATE_SIMPLE);
    Model.timer[1].type = TIMER_STOPWATCH;
    Model.timer[1].src = INP_AUX5;
    Model.timer[2].src = 0;
    TIMER_Init();
    STDMIXER_SetChannelOrderByProtocol();
    EXPECT_TRUE(Mixers(21).empty());
    EXPECT_EQ(MIXERTEMPLATE_NONE, Model.templates[21]);
    EXPECT_EQ(SRC_CH1 + 2, Model.timer[0].src);
    EXPECT_EQ(SRC_CH1 + 2, Model.timer[1].src);
    EXPECT_EQ(0, Model.timer[2].src);
    EXPECT_EQ(420 * 1000, TIMER_GetValue(0)); /* the countdown starts again */
}

TEST_F(StdMixer, ModeNames)
{
    EXPECT_STREQ("Advanced", STDMIXER_ModeName(MIXER_ADVANCED));
    EXPECT_STREQ("Standard", STDMIXER_ModeName(MIXER_STANDARD));
    EXPECT_STREQ("Standard", STDMIXER_ModeName(0));
}

} // namespace
