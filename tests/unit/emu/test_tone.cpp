#include "target/common/emu/tone.h"
#include <gtest/gtest.h>
#include <math.h>
#include <vector>

static std::vector<u16> script;
static size_t script_pos;
static int cb_calls;
static u16 next_note(void)
{
    cb_calls++;
    if (script_pos >= script.size())
        return 0;
    TONE_SetFrequency(880, 50);
    return script[script_pos++];
}

class Tone : public ::testing::Test {
  protected:
    void SetUp() override
    {
        memset(&tone, 0, sizeof(tone));
        script.clear();
        script_pos = 0;
        cb_calls = 0;
    }
    /* Runs the stream in 64-frame buffers until complete; returns the samples of the left channel. */
    std::vector<float> run(int max_buffers = 100000)
    {
        std::vector<float> left;
        float buf[128];
        for (int b = 0; b < max_buffers; b++) {
            int done = TONE_Fill(buf, 64);
            for (int i = 0; i < 64; i++) {
                EXPECT_EQ(buf[2 * i], buf[2 * i + 1]);
                left.push_back(buf[2 * i]);
            }
            if (done)
                break;
        }
        return left;
    }
};

TEST_F(Tone, SineTable)
{
    TONE_SetFrequency(440, 100);
    EXPECT_EQ(100, tone.table_size); /* 44100 / 440, so the tone is 441 Hz */
    EXPECT_FLOAT_EQ(0.0f, tone.sine[0]);
    EXPECT_FLOAT_EQ(1.0f, tone.sine[25]);
    EXPECT_NEAR(0.0f, tone.sine[50], 1e-6);
    EXPECT_FLOAT_EQ(-1.0f, tone.sine[75]);
    TONE_SetFrequency(441, 50);
    EXPECT_EQ(100, tone.table_size);
    EXPECT_FLOAT_EQ(0.5f, tone.sine[25]);
    TONE_SetFrequency(7902, 100);
    EXPECT_EQ(5, tone.table_size);
    TONE_SetFrequency(220, 100);
    EXPECT_EQ(200, tone.table_size);
    /* the table holds 250 samples: a lower tone is cut to that period, and
     * one above the sample rate to a single (silent) sample */
    struct {
        unsigned freq;
        int size;
    } edges[] = {{177, 249}, {176, 250}, {100, 250}, {1, 250}, {44100, 1}, {50000, 1}};
    for (auto &e : edges) {
        TONE_SetFrequency(e.freq, 100);
        EXPECT_EQ(e.size, tone.table_size) << e.freq;
        EXPECT_FLOAT_EQ(0.0f, tone.sine[0]) << e.freq;
        if (e.size == 250) {
            /* one whole period: sin(2 pi 62 / 250) and sin(2 pi 188 / 250) */
            EXPECT_NEAR(0.99992f, tone.sine[62], 1e-5) << e.freq;
            EXPECT_NEAR(-0.99992f, tone.sine[188], 1e-5) << e.freq;
        }
    }
}

TEST_F(Tone, RestIsSilent)
{
    TONE_SetFrequency(0, 100);
    EXPECT_EQ(250, tone.table_size);
    for (int i = 0; i < 250; i++)
        EXPECT_EQ(0.0f, tone.sine[i]);
}

TEST_F(Tone, FirstToneLastsExactlyItsSamples)
{
    TONE_SetFrequency(440, 100);
    TONE_Begin(100, next_note);
    std::vector<float> s = run();
    EXPECT_EQ(1, cb_calls);
    /* 4410 samples of tone, the rest of the last buffer silent */
    ASSERT_EQ(4416u, s.size());
    EXPECT_FLOAT_EQ(1.0f, s[25]);
    EXPECT_FLOAT_EQ(1.0f, s[4325]);
    for (size_t i = 4410; i < s.size(); i++)
        EXPECT_EQ(0.0f, s[i]);
}

TEST_F(Tone, NextNoteRestartsPhaseAndCountsSamples)
{
    TONE_SetFrequency(441, 100);
    script = {20};
    TONE_Begin(10, next_note);
    std::vector<float> s = run();
    EXPECT_EQ(2, cb_calls);
    /* 441 samples, then 882 of the 880 Hz half-volume tone starting at phase 0 */
    ASSERT_GE(s.size(), 441u + 882u);
    EXPECT_FLOAT_EQ(0.0f, s[441]);
    int period = 44100 / 880;
    EXPECT_NEAR(0.5f * sin(2 * M_PI * 10 / period), s[441 + 10], 1e-6);
    for (size_t i = 441 + 882; i < s.size(); i++)
        EXPECT_EQ(0.0f, s[i]);
}

TEST_F(Tone, NoCallbackCompletes)
{
    TONE_SetFrequency(441, 100);
    TONE_Begin(2, nullptr);
    std::vector<float> s = run();
    EXPECT_EQ(128u, s.size()); /* 88 samples fit the first two buffers */
}

TEST_F(Tone, ZeroFirstDurationEndsAtOnce)
{
    TONE_SetFrequency(441, 100);
    TONE_Begin(0, next_note);
    std::vector<float> s = run(10);
    EXPECT_EQ(64u, s.size());
    EXPECT_EQ(0, cb_calls);
    for (float v : s)
        EXPECT_EQ(0.0f, v);
}
