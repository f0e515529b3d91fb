/* Channel remapping between the channel orders of the protocols. */
#include <gtest/gtest.h>

#include "config/layout.h"
#include "datalog.h"
#include "mixer_map.h"
#include "model.h"
#include "protocol/protocol.h"
#include "testhost.h"
#include "tx.h"

namespace
{

// The three arrays go together by index: the channel order, a protocol that uses it, and its name
// for messages.
const u8 *const orders[] = {EATRG, TAERG, AETRG};
const int order_protocol[] = {PROTOCOL_DEVO, PROTOCOL_DSM2, PROTOCOL_FLYSKY};
const char *const order_name[] = {"EATRG", "TAERG", "AETRG"};

// Marks channel data by function instead of by channel number. After a remap a test can then work
// out from the target order alone what each channel should hold, without repeating the remap's own
// arithmetic.
class Remap : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        TEST_Reset();
        MODEL_Clear(&Model, 1);
        TX_SetDefaults(&Transmitter);
    }
    /* Channel k (0-4) of the model set up for the function at position k of
     * `order`: a mixer from that input, a template, a limit, safety, log bit. */
    static void BuildFor(const u8 *order)
    {
        MODEL_Clear(&Model, 1);
        for (int k = 0; k < 5; k++) {
            Model.templates[k] = MIXERTEMPLATE_SIMPLE + (k % 3);
            Model.mixers[k].src = order[k];
            Model.mixers[k].dest = (u8)k;
            // The subtrim is the input number times 10, so the value tells which function it was
            // made for wherever it ends up.
            Model.limits[k].subtrim = (s16)(order[k] * 10);
            // Source 23 is Ch1, so 23 + k is channel k as a safety entry. Adding 1 keeps the mark
            // between 1 and 3, distinct from the cleared 0.
            Model.safety[23 + k] = (u8)(1 + order[k] % 3);
            DATALOG_ApplyMask(DLOG_CHANNELS + k, order[k] % 2);
        }
        /* channel 6 and a virtual channel never move */
        Model.templates[5] = MIXERTEMPLATE_SIMPLE;
        Model.mixers[5].src = INP_AUX4;
        Model.mixers[5].dest = 5;
        Model.templates[12] = MIXERTEMPLATE_SIMPLE;
        Model.mixers[6].src = INP_AUX5;
        Model.mixers[6].dest = 12;
    }
    /* Where does the function `input` live now? */
    static int ChannelOfMixer(u8 input)
    {
        // The list ends at the first mixer without a source. The answer is the destination of the
        // first match, or -1, which no real channel equals, so a lost mixer fails the comparison.
        for (int i = 0; i < MIXER_COUNT && Model.mixers[i].src; i++)
            if (Model.mixers[i].src == input)
                return Model.mixers[i].dest;
        return -1;
    }
};

TEST_F(Remap, EveryPairOfOrders)
{
    // All nine pairs are run, including the three where both orders are the same and the data has
    // to stay in place.
    for (int from = 0; from < 3; from++) {
        for (int to = 0; to < 3; to++) {
            BuildFor(orders[from]);
            Model.protocol = (u8)order_protocol[to];
            // The old order is passed in and the new one comes from Model.protocol, so the
            // protocol has to be set first. From EATRG to TAERG the throttle mixer goes from
            // channel 3 to channel 1 and its subtrim to limits[0].
            RemapChannelsForProtocol(orders[from]);
            const u8 *order = orders[to];
            std::string what = std::string(order_name[from]) + " -> " + order_name[to];
            for (int k = 0; k < 5; k++) {
                u8 input = order[k];
                EXPECT_EQ(k, ChannelOfMixer(input)) << what << " input " << (int)input;
                EXPECT_EQ(input * 10, Model.limits[k].subtrim) << what;
                EXPECT_EQ(1 + input % 3, Model.safety[23 + k]) << what;
                EXPECT_EQ(input % 2, (Model.datalog.source[(DLOG_CHANNELS + k) / 8] >> ((DLOG_CHANNELS + k) % 8)) & 1)
                    << what;
            }
            EXPECT_EQ(5, ChannelOfMixer(INP_AUX4)) << what;
            EXPECT_EQ(12, ChannelOfMixer(INP_AUX5)) << what;
            /* the mixer list stays grouped by destination */
            for (int i = 1; i < MIXER_COUNT && Model.mixers[i].src; i++)
                EXPECT_LE(Model.mixers[i - 1].dest, Model.mixers[i].dest) << what;
        }
    }
}

TEST_F(Remap, TemplatesFollowTheirChannel)
{
    /* TAERG to AETRG rotates the first three channels */
    BuildFor(TAERG);
    // Three different templates, so that a rotation in the wrong direction is seen. The throttle
    // goes from index 0 to 2, the aileron from 1 to 0 and the elevator from 2 to 1.
    Model.templates[0] = MIXERTEMPLATE_COMPLEX; /* throttle */
    Model.templates[1] = MIXERTEMPLATE_EXPO_DR; /* aileron */
    Model.templates[2] = MIXERTEMPLATE_SIMPLE;  /* elevator */
    Model.protocol = PROTOCOL_FLYSKY;
    RemapChannelsForProtocol(TAERG);
    EXPECT_EQ(MIXERTEMPLATE_EXPO_DR, Model.templates[0]);
    EXPECT_EQ(MIXERTEMPLATE_SIMPLE, Model.templates[1]);
    EXPECT_EQ(MIXERTEMPLATE_COMPLEX, Model.templates[2]);
    EXPECT_EQ(2, ChannelOfMixer(INP_THROTTLE));
}

TEST_F(Remap, SourceReferencesMove)
{
    BuildFor(EATRG);
    Model.trims[0].src = 23;                  /* Ch1 */
    Model.trims[0].sw = 24 | SOURCE_INVERTED; /* !Ch2 */
    Model.trims[1].src = 28;                  /* Ch6: stays */
    // Source 25 is Ch3, the throttle in both orders, so this reference must stay while resetsrc 23
    // becomes 24.
    Model.timer[0].src = 25;
    Model.timer[0].resetsrc = 23;
    Model.mixers[0].sw = 23; /* mixer sources and switches naming channels stay */
    // The same channels are numbered differently by element type: a toggle uses the source number,
    // 23 for Ch1, a small box counts Ch1 as 63, and a bar uses the channel number itself.
    s16 toggle[6] = {1, 1, 0, 0, 0, 23};
    s16 box[6] = {2, 2, 0, 0, 0, 63};
    s16 bar[6] = {3, 3, 0, 0, 0, 2};
    s16 bar6[6] = {4, 4, 0, 0, 0, 6};
    create_element(&Model.pagecfg2.elem[0], ELEM_TOGGLE, toggle);
    create_element(&Model.pagecfg2.elem[1], ELEM_SMALLBOX, box);
    create_element(&Model.pagecfg2.elem[2], ELEM_BAR, bar);
    create_element(&Model.pagecfg2.elem[3], ELEM_BAR, bar6);
    Model.protocol = PROTOCOL_FRSKYX; /* AETRG: channels 1 and 2 exchange */
    RemapChannelsForProtocol(EATRG);
    EXPECT_EQ(24, Model.trims[0].src);
    // The channel changes under the inverted flag, and the flag is kept: !Ch2 becomes !Ch1.
    EXPECT_EQ(23 | SOURCE_INVERTED, Model.trims[0].sw);
    EXPECT_EQ(28, Model.trims[1].src);
    EXPECT_EQ(25, Model.timer[0].src);
    EXPECT_EQ(24, Model.timer[0].resetsrc);
    EXPECT_EQ(24, Model.pagecfg2.elem[0].src);
    EXPECT_EQ(64, Model.pagecfg2.elem[1].src);
    EXPECT_EQ(1, Model.pagecfg2.elem[2].src);
    EXPECT_EQ(6, Model.pagecfg2.elem[3].src);
    bool found = false;
    // The elevator mixer has moved to another slot, so it is looked up by its source. found makes
    // sure that the check of its switch was reached.
    for (int i = 0; i < MIXER_COUNT && Model.mixers[i].src; i++)
        if (Model.mixers[i].src == INP_ELEVATOR) {
            EXPECT_EQ(23, Model.mixers[i].sw);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(Remap, NothingChangesWithoutTwoDifferentOrders)
{
    struct Case {
        const u8 *from;
        int protocol;
    } cases[] = {{EATRG, PROTOCOL_WK2401}, {NULL, PROTOCOL_DSM2},    {TAERG, PROTOCOL_PPM},
                 {AETRG, PROTOCOL_USBHID}, {TAERG, PROTOCOL_TESTRF}, {EATRG, 250}};
    for (const Case &c : cases) {
        BuildFor(EATRG);
        Model.protocol = (u8)c.protocol;
        static struct Model before;
        // Taken after the protocol is set, so the comparison of the whole model shows changes made
        // by the remap alone.
        before = Model;
        RemapChannelsForProtocol(c.from);
        EXPECT_EQ(0, memcmp(&before, &Model, sizeof(Model))) << c.protocol;
    }
    u8 perm[5];
    // Lists the aileron twice and has no elevator, so it cannot be matched one to one with EATRG
    // and no permutation exists.
    const u8 broken[5] = {INP_AILERON, INP_AILERON, INP_THROTTLE, INP_RUDDER, INP_GEAR1};
    EXPECT_EQ(0, MIXER_MapPermutation(broken, EATRG, perm));
    ASSERT_EQ(1, MIXER_MapPermutation(TAERG, AETRG, perm));
    // Indexed by old channel and holding the new one: the throttle is at 0 in TAERG and at 2 in
    // AETRG, so the first entry is 2.
    const u8 expect[5] = {2, 0, 1, 3, 4};
    EXPECT_EQ(0, memcmp(expect, perm, 5));
}

TEST_F(Remap, ProtocolChangeRemapsFromTheOldOrder)
{
    BuildFor(EATRG);
    Model.protocol = PROTOCOL_DEVO;
    // A nonzero port marks the radio module as fitted for the change to DSMX.
    Transmitter.module_enable[CYRF6936].port = 1;
    PROTOCOL_ChangeProtocol(PROTOCOL_DSMX);
    EXPECT_EQ(0, ChannelOfMixer(INP_THROTTLE));
    EXPECT_EQ(1, ChannelOfMixer(INP_AILERON));
    EXPECT_EQ(2, ChannelOfMixer(INP_ELEVATOR));
    // PPM brings no channel order of its own, so the model keeps the TAERG order from the step
    // before.
    PROTOCOL_ChangeProtocol(PROTOCOL_PPM); /* no order: stays */
    EXPECT_EQ(0, ChannelOfMixer(INP_THROTTLE));
    // This fixture has no TearDown, so the pointer set by the protocol change is cleared here
    // before the next test.
    PROTO_Cmds = NULL;
}

TEST_F(Remap, ProtocolChangeLeavesAStandardModelToItsEngine)
{
    BuildFor(EATRG);
    // Set after BuildFor, which clears the model and would undo it.
    Model.mixer_mode = MIXER_STANDARD;
    Model.protocol = PROTOCOL_DEVO;
    Transmitter.module_enable[CYRF6936].port = 1;
    PROTOCOL_ChangeProtocol(PROTOCOL_DSMX);
    EXPECT_EQ(PROTOCOL_DSMX, Model.protocol);
    /* not remapped as an advanced model: the engine moves only the throttle
     * to the new order's throttle channel and gives channels 2 and 3 to the
     * swash; limits stay where they are */
    EXPECT_EQ(0, ChannelOfMixer(INP_THROTTLE));
    EXPECT_EQ(3, ChannelOfMixer(INP_RUDDER));
    EXPECT_EQ(MIXERTEMPLATE_COMPLEX, Model.templates[0]);
    EXPECT_EQ(MIXERTEMPLATE_CYC1, Model.templates[1]);
    EXPECT_EQ(MIXERTEMPLATE_CYC2, Model.templates[2]);
    // Channel 1 still has the elevator's mark and channel 3 the throttle's, as in EATRG. A remap
    // of the advanced kind would have put the throttle's limit at index 0.
    EXPECT_EQ(INP_ELEVATOR * 10, Model.limits[0].subtrim);
    EXPECT_EQ(INP_THROTTLE * 10, Model.limits[2].subtrim);
    PROTO_Cmds = NULL;
}

} // namespace
