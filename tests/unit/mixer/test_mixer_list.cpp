/*
 * Checks how Model.mixers is kept in order when mixers are set, replaced or dropped.
 * MIXER_SetMixers groups the list by destination, keeps entry order within a destination and
 * clears the slots behind the last mixer; called with NULL and 0 it does this to the list already
 * there. The channel's template decides whether its mixers may stay and whether they use trims, so
 * the tests set templates before the call. MIXER_GetMixers reads one channel back, and one test
 * runs evaluations to show what the grouping does to the outputs.
 */
#include "mixer_fixture.h"
#include "mixer_list.h"
#include <vector>

// Mixers get a tag in their scalar, and list() turns the table into pairs of destination and tag,
// so that a whole expected order can be compared at once.
class MixerList : public MixerTest {
  protected:
    /* A used mixer marked by its scalar, so order can be read back. */
    static Mixer mk(unsigned dest, int tag, u8 flags = 0)
    {
        Mixer m;
        memset(&m, 0, sizeof(m));
        m.src = INP_AILERON;
        m.dest = (u8)dest;
        m.scalar = (s8)tag;
        m.flags = flags;
        return m;
    }
    static std::vector<std::pair<int, int>> list()
    {
        std::vector<std::pair<int, int>> v;
        // The low seven bits hold the source number, and 0 marks an unused slot even when the
        // invert bit is set. Gaps are skipped here, so this alone does not prove that the list is
        // packed.
        for (int i = 0; i < MIXER_COUNT; i++)
            if (Model.mixers[i].src & 0x7f)
                v.push_back({Model.mixers[i].dest, Model.mixers[i].scalar});
        return v;
    }
    // Compares whole records from the given slot on. This finds leftovers that list() would pass
    // over because their source is 0.
    static bool tail_is_zero(size_t from)
    {
        static const Mixer zero = {};
        for (size_t i = from; i < MIXER_COUNT; i++)
            if (memcmp(&Model.mixers[i], &zero, sizeof(zero)))
                return false;
        return true;
    }
};

TEST_F(MixerList, GroupsByDestinationKeepingEntryOrder)
{
    for (int ch : {0, 2, 12})
        Model.templates[ch] = MIXERTEMPLATE_COMPLEX;
    /* entered as Ch3, Ch1, Ch3, Virt1, Ch1 */
    Model.mixers[0] = mk(2, 1);
    Model.mixers[1] = mk(0, 2);
    Model.mixers[2] = mk(2, 3);
    Model.mixers[3] = mk(12, 4);
    Model.mixers[4] = mk(0, 5);
    ASSERT_EQ(1, MIXER_SetMixers(NULL, 0));
    // Within Ch1 tag 2 stays ahead of 5, and within Ch3 tag 1 ahead of 3, because mixers for the
    // same destination run in list order and a swap would change the result.
    std::vector<std::pair<int, int>> want = {{0, 2}, {0, 5}, {2, 1}, {2, 3}, {12, 4}};
    EXPECT_EQ(want, list());
    EXPECT_TRUE(tail_is_zero(5));
}

TEST_F(MixerList, NormalisingDropsMixersThatMayNotExist)
{
    // Mixers on channels with template none or cyclic are dropped. A simple channel keeps both of
    // its mixers, tags 2 and 8: this pass does not cut them down to one.
    Model.templates[0] = MIXERTEMPLATE_SIMPLE;
    Model.templates[1] = MIXERTEMPLATE_NONE;
    Model.templates[2] = MIXERTEMPLATE_CYC2;
    Model.templates[3] = MIXERTEMPLATE_EXPO_DR;
    Model.mixers[0] = mk(1, 1);
    Model.mixers[1] = mk(0, 2);
    Model.mixers[2] = mk(2, 3);
    Model.mixers[3] = mk(0, 0); /* unused gap */
    Model.mixers[3].src = 0;
    Model.mixers[4] = mk(3, 5);
    Model.mixers[5] = mk(40, 6); /* destination no channel has */
    // 22 is the first destination past the last channel, as 23 + 22 = 45 is already the first PPM
    // input.
    Model.mixers[6] = mk(22, 7);
    Model.mixers[7] = mk(0, 8);
    Model.templates[4] = 9; /* a template value no file gives: its mixer is kept */
    Model.mixers[8] = mk(4, 9);
    MIXER_SetMixers(NULL, 0);
    std::vector<std::pair<int, int>> want = {{0, 2}, {0, 8}, {3, 5}, {4, 9}};
    EXPECT_EQ(want, list());
    EXPECT_TRUE(tail_is_zero(4));
}

TEST_F(MixerList, GetMixersCopiesOneChannelInOrder)
{
    Model.templates[4] = MIXERTEMPLATE_COMPLEX;
    Model.mixers[0] = mk(4, 1);
    Model.mixers[1] = mk(3, 2);
    Model.mixers[2] = mk(4, 3);
    Model.mixers[3] = mk(4, 4);
    Mixer out[4];
    EXPECT_EQ(3u, MIXER_GetMixers(4, out, 4));
    EXPECT_EQ(1, out[0].scalar);
    EXPECT_EQ(3, out[1].scalar);
    EXPECT_EQ(4, out[2].scalar);
    // The last argument is the room in out: three mixers match, but two are copied and counted.
    EXPECT_EQ(2u, MIXER_GetMixers(4, out, 2));
    EXPECT_EQ(0u, MIXER_GetMixers(7, out, 4));
}

TEST_F(MixerList, SetMixersReplacesOneChannel)
{
    Model.templates[0] = MIXERTEMPLATE_COMPLEX;
    Model.templates[1] = MIXERTEMPLATE_COMPLEX;
    Model.mixers[0] = mk(0, 1);
    Model.mixers[1] = mk(1, 2);
    Model.mixers[2] = mk(0, 3);
    // No channel is passed to MIXER_SetMixers; the mixers' own dest says which channel is
    // replaced.
    Mixer repl[3] = {mk(1, 10), mk(1, 11), mk(1, 12)};
    // The new set is larger than the old one, so channel 1 grows from one slot to three while
    // channel 0 keeps its entries and their order.
    ASSERT_EQ(1, MIXER_SetMixers(repl, 3));
    std::vector<std::pair<int, int>> want = {{0, 1}, {0, 3}, {1, 10}, {1, 11}, {1, 12}};
    EXPECT_EQ(want, list());
    /* fewer mixers than before: the rest is cleared */
    ASSERT_EQ(1, MIXER_SetMixers(repl, 1));
    want = {{0, 1}, {0, 3}, {1, 10}};
    EXPECT_EQ(want, list());
    EXPECT_TRUE(tail_is_zero(3));
}

TEST_F(MixerList, TrimFlagByTemplate)
{
    Model.templates[0] = MIXERTEMPLATE_SIMPLE;
    Model.templates[1] = MIXERTEMPLATE_COMPLEX;
    Model.templates[2] = MIXERTEMPLATE_EXPO_DR;
    Mixer s = mk(0, 1, MUX_ADD);
    Mixer c[2] = {mk(1, 2, MUX_MAX), mk(1, 3, MUX_MIN | MIXER_USE_TRIM)};
    Mixer e = mk(2, 4);
    MIXER_SetMixers(&s, 1);
    MIXER_SetMixers(c, 2);
    MIXER_SetMixers(&e, 1);
    // Simple and expo templates get the trim flag whatever was passed in, while a complex one
    // keeps the caller's choice per mixer. The mux stored in the same flags is left as it was.
    EXPECT_EQ(MUX_ADD | MIXER_USE_TRIM, Model.mixers[0].flags);
    EXPECT_EQ(MUX_MAX, Model.mixers[1].flags);
    EXPECT_EQ(MUX_MIN | MIXER_USE_TRIM, Model.mixers[2].flags);
    EXPECT_EQ(MIXER_USE_TRIM, Model.mixers[3].flags);
}

TEST_F(MixerList, FixedValueMixerGetsASourceEmptyOnesAreSkipped)
{
    Model.templates[5] = MIXERTEMPLATE_COMPLEX;
    Mixer in[3] = {mk(5, 1), mk(5, 2), mk(5, 3)};
    // A fixed curve needs no input, but source 0 would mark the slot as unused. The mixer is
    // therefore stored with source 1.
    in[0].src = 0;
    in[0].curve.type = CURVE_FIXED;
    in[1].src = SOURCE_INVERTED; /* number 0: skipped */
    ASSERT_EQ(1, MIXER_SetMixers(in, 3));
    std::vector<std::pair<int, int>> want = {{5, 1}, {5, 3}};
    EXPECT_EQ(want, list());
    EXPECT_EQ(1, Model.mixers[0].src);
}

TEST_F(MixerList, NotEnoughFreeSlotsChangesNothing)
{
    Model.templates[0] = MIXERTEMPLATE_COMPLEX;
    Model.templates[1] = MIXERTEMPLATE_COMPLEX;
    Model.mixers[0] = mk(0, 1);
    Model.mixers[1] = mk(0, 2);
    // Fills the table, so the only slots channel 0 can get are the two it already holds, which
    // count as free when it is replaced.
    for (int i = 2; i < MIXER_COUNT; i++)
        Model.mixers[i] = mk(1, i);
    static struct Model before;
    before = Model;
    Mixer three[3] = {mk(0, 7), mk(0, 8), mk(0, 9)};
    EXPECT_EQ(0, MIXER_SetMixers(three, 3));
    EXPECT_EQ("Need 3 free mixers, but only 2 are available\n", TEST_Console());
    // The refused call must leave the whole Model as it was, including the two mixers that were
    // about to be replaced.
    EXPECT_EQ(0, memcmp(&before, &Model, sizeof(Model)));
    /* exactly as many as fit */
    EXPECT_EQ(1, MIXER_SetMixers(three, 2));
    EXPECT_EQ(7, Model.mixers[0].scalar);
    EXPECT_EQ(8, Model.mixers[1].scalar);
}

TEST_F(MixerList, EvaluationFollowsTheGroupedList)
{
    /* a channel reading a virtual channel sees last evaluation's value */
    Model.templates[0] = MIXERTEMPLATE_COMPLEX;
    Model.templates[12] = MIXERTEMPLATE_SIMPLE;
    Mixer v = mk(12, 100);
    Mixer c = mk(0, 100);
    c.src = 35;
    // The virtual channel's mixer is stored first, but grouping puts Ch1 ahead of it. Ch1
    // therefore reads the virtual channel before it is written and gets the stick's 8000 one
    // evaluation late.
    MIXER_SetMixers(&v, 1);
    MIXER_SetMixers(&c, 1);
    gui.aileron = 9;
    calc();
    EXPECT_EQ(0, Channels[0]);
    calc();
    EXPECT_EQ(8000, Channels[0]);
}

TEST_F(MixerList, Names)
{
    const char *tmpl[] = {"None", "Simple", "Expo&DR", "Complex", "Cyclic1", "Cyclic2", "Cyclic3", "Unknown", "Unknown"};
    // The last round asks for template 200 instead of 8, so a number far out of range is covered
    // as well as 7, the first one past the known templates.
    for (unsigned i = 0; i < 9; i++)
        EXPECT_STREQ(tmpl[i], MIXER_TemplateName(i == 8 ? 200 : i)) << i;
    const char *swash[] = {"None", "120", "120X", "140", "90", ""};
    for (unsigned i = 0; i < 6; i++)
        EXPECT_STREQ(swash[i], MIXER_SwashType(i)) << i;
}
