/*
 * Checks curve evaluation, point counts and curve names against fixed expected values. Inputs and
 * outputs use 10000 for 100 %, while curve points are small signed percentages. Most tests build a
 * curve with make and pass it straight to the function under test. The language fixture at the end
 * checks that a translated format for the expo name is used only when it asks for the same single
 * number.
 */
#include "config/cfg_tempdir.h"
#include "config/language.h"
#include "curves.h"
#include "testhost.h"
#include <gtest/gtest.h>
#include <initializer_list>

// Points that are not listed stay 0. The list must not be longer than the curve's point array, as
// nothing here checks it.
static Curve make(unsigned type, std::initializer_list<int> pts)
{
    Curve c;
    memset(&c, 0, sizeof(c));
    c.type = type;
    int i = 0;
    // The cast to s8 matters for the deadband rows: -56 has the same bits as 200.
    for (int p : pts)
        c.points[i++] = (s8)p;
    return c;
}

struct CurveCase {
    unsigned type;
    std::initializer_list<int> pts;
    s32 in, out;
};

// The point scales differ by type. For the threshold types 50 means 5000, and the threshold itself
// already counts as reached. For the deadband a point is in tenths of a percent, so 100 means
// 1000. Expo and deadband use the first point for positive input and the second for negative.
TEST(Curves, EveryTypeAtItsEdges)
{
    // Some rows worked out: GT_ZERO with 50 stretches what is left, (7500 - 5000) * 10000 / 5000 =
    // 5000, and with 100 nothing is left to divide by, so the result is 0. ABSVAL with 50 at input
    // 0 gives 5000 * 10000 / 15000 = 3333. Expo 50 averages the straight 5000 and the cubic 1250
    // to 3125. The 7-point row fits knots 33 % apart: 82 is 17 past the knot at 65, 17 * 60 / 33 =
    // 30, plus 10 gives 40 %.
    const CurveCase cases[] = {
        {CURVE_NONE, {}, 15000, 15000},
        {CURVE_NONE, {}, -32000, -32000},
        {CURVE_FIXED, {}, -10000, 10000},
        {CURVE_FIXED, {}, 123, 10000},
        {CURVE_MIN_MAX, {0}, -1, -10000},
        {CURVE_MIN_MAX, {0}, 0, 10000},
        {CURVE_MIN_MAX, {50}, 4999, -10000},
        {CURVE_ZERO_MAX, {0}, -1, 0},
        {CURVE_ZERO_MAX, {0}, 0, 10000},
        {CURVE_GT_ZERO, {0}, -5000, 0},
        {CURVE_GT_ZERO, {0}, 5000, 5000},
        {CURVE_GT_ZERO, {50}, 7500, 5000},
        {CURVE_GT_ZERO, {100}, 10000, 0},
        {CURVE_GT_ZERO, {100}, 20000, 0},
        {CURVE_LT_ZERO, {0}, -10000, -10000},
        {CURVE_LT_ZERO, {0}, -5000, -5000},
        {CURVE_LT_ZERO, {0}, 1, 0},
        {CURVE_LT_ZERO, {-100}, -10000, 0},
        {CURVE_LT_ZERO, {-50}, -7500, -5000},
        {CURVE_ABSVAL, {0}, -5000, 5000},
        {CURVE_ABSVAL, {0}, 5000, 5000},
        {CURVE_ABSVAL, {0}, -12000, 10000},
        {CURVE_ABSVAL, {50}, 0, 3333},
        {CURVE_ABSVAL, {50}, 7500, 5000},
        {CURVE_ABSVAL, {100}, 3000, 3500},
        {CURVE_ABSVAL, {100}, 10000, 0},
        {CURVE_EXPO, {100, 0}, 5000, 1250},
        {CURVE_EXPO, {-100, 0}, 5000, 8750},
        {CURVE_EXPO, {0, 0}, 4321, 4321},
        {CURVE_EXPO, {0, 100}, -5000, -1250},
        {CURVE_EXPO, {100, 0}, -5000, -5000},
        {CURVE_EXPO, {50, 0}, 5000, 3125},
        {CURVE_EXPO, {100, 100}, 12000, 10000},
        {CURVE_EXPO, {127, 0}, 5000, 1250},   /* beyond the range acts as 100 */
        {CURVE_EXPO, {-128, 0}, 5000, 8750},
        {CURVE_DEADBAND, {100, 100}, 999, 0},
        {CURVE_DEADBAND, {100, 100}, 1000, 0},
        {CURVE_DEADBAND, {100, 100}, 1100, 110},
        {CURVE_DEADBAND, {100, 100}, 5500, 4999},
        {CURVE_DEADBAND, {100, 100}, 10000, 10000},
        {CURVE_DEADBAND, {100, 100}, -5500, -4999},
        {CURVE_DEADBAND, {0, 100}, 300, 300},
        {CURVE_DEADBAND, {-56, 0}, 1999, 0}, /* 200 read unsigned: 20 % */
        {CURVE_DEADBAND, {-56, 0}, 6000, 4999},
        {CURVE_5POINT, {-100, -50, 0, 50, 100}, 2500, 2500},
        {CURVE_5POINT, {-100, -50, 0, 50, 100}, 2549, 2500},
        {CURVE_5POINT, {-100, -50, 0, 50, 100}, -10000, -10000},
        {CURVE_5POINT, {-100, -50, 0, 50, 100}, 20000, 10000},
        {CURVE_3POINT, {-100, 0, 100}, -5000, -5000},
        {CURVE_3POINT, {0, 100, 0}, 5000, 5000},
        {CURVE_7POINT, {0, 0, 0, 0, 0, 10, 70}, 9950, 7000},
        {CURVE_7POINT, {0, 0, 0, 0, 0, 10, 70}, 9900, 7000},
        {CURVE_7POINT, {0, 0, 0, 0, 0, 10, 70}, 8250, 4000},
        {CURVE_13POINT, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100}, 9950, 10000},
        {CURVE_3POINT | CURVE_SMOOTH, {0, 100, 0}, 0, 10000},
        {CURVE_3POINT | CURVE_SMOOTH, {0, 100, 0}, -5000, 6250},
        {CURVE_5POINT | CURVE_SMOOTH, {-100, -50, 0, 50, 100}, -7500, -7500},
        {CURVE_5POINT | CURVE_SMOOTH, {-100, -50, 0, 50, 100}, 2500, 2500},
        {CURVE_5POINT | CURVE_SMOOTH, {-100, -50, 0, 50, 100}, 6000, 5996},
        {CURVE_5POINT | CURVE_SMOOTH, {-100, -50, 0, 50, 100}, 10000, 10000},
        {CURVE_5POINT | CURVE_SMOOTH, {-100, -50, 0, 50, 100}, 15000, 10000},
        {CURVE_5POINT | CURVE_SMOOTH, {-100, -50, 0, 50, 100}, -10000, -10000},
        {40, {}, 20000, 10000}, /* unknown type: clamped, not shaped */
    };
    for (const auto &c : cases) {
        Curve cv = make(c.type, c.pts);
        EXPECT_EQ(c.out, CURVE_Evaluate(c.in, &cv)) << "type " << c.type << " input " << c.in;
    }
}

TEST(Curves, StraightSegmentsGiveWholePercents)
{
    Curve cv = make(CURVE_9POINT, {-100, -80, -30, 0, 5, 10, 60, 90, 100});
    // A step of 37 shares no factor with 100, so the inputs fall on all sorts of fractions of a
    // percent and not just on whole ones.
    for (s32 x = -10000; x <= 10000; x += 37)
        EXPECT_EQ(0, CURVE_Evaluate(x, &cv) % 100) << x;
}

TEST(Curves, SplineIsMonotoneThroughMonotonePoints)
{
    /* a steep step between flat runs must not overshoot */
    Curve cv = make(CURVE_7POINT | CURVE_SMOOTH, {-100, -100, -90, 80, 100, 100, 100});
    // Starts at the first input of the loop, so the first comparison is of a value with itself.
    s32 prev = CURVE_Evaluate(-10000, &cv);
    for (s32 x = -10000; x <= 10000; x += 50) {
        s32 y = CURVE_Evaluate(x, &cv);
        EXPECT_GE(y, prev - 1) << x; /* truncation may wobble by one unit */
        EXPECT_LE(y, 10000) << x;
        EXPECT_GE(y, -10000) << x;
        prev = y;
    }
}

TEST(Curves, NumPoints)
{
    // Indexed by type number, so a type added below CURVE_LAST needs its entry here, or the loop
    // reads past the array.
    unsigned want[] = {0, 0, 1, 1, 1, 1, 1, 2, 2, 3, 5, 7, 9, 11, 13};
    for (unsigned t = 0; t < CURVE_LAST; t++) {
        Curve cv = make(t, {});
        EXPECT_EQ(want[t], CURVE_NumPoints(&cv)) << t;
        cv.type = t | CURVE_SMOOTH;
        EXPECT_EQ(want[t], CURVE_NumPoints(&cv)) << t;
    }
    // Past the named types the count goes on by the same rule, 3 + 2 * (type - 9), so type 16
    // gives 17. A count is therefore no proof that the type exists.
    Curve cv = make(16, {});
    EXPECT_EQ(17u, CURVE_NumPoints(&cv));
}

TEST(Curves, Names)
{
    // Also indexed by type number. Only the expo name shows the first point, and the smooth flag
    // leaves every name unchanged.
    const char *want[] = {"1-to-1",   "Fixed",   "Min/Max", "Zero/Max", "> 0",     "< 0",      "ABSVAL",  "EXPO -35",
                          "Deadband", "3 Point", "5 Point", "7 Point",  "9 Point", "11 Point", "13 Point"};
    char buf[30];
    for (unsigned t = 0; t < CURVE_LAST; t++) {
        Curve cv = make(t | CURVE_SMOOTH, {-35});
        EXPECT_STREQ(want[t], CURVE_GetName(buf, &cv)) << t;
    }
    Curve cv = make(15, {});
    EXPECT_STREQ("Unknown", CURVE_GetName(buf, &cv));
}

// Provides a scratch directory for the language file that the test rewrites for each case.
class CurveNameLang : public CfgDir {
  protected:
    void SetUp() override
    {
        CfgDir::SetUp();
        TEST_Reset();
    }
    void TearDown() override
    {
        // Restores language 0 while the directory still exists, so a translated format does not
        // reach later tests.
        CONFIG_ReadLang(0);
        CfgDir::TearDown();
    }
};

// The translation serves as a printf format, so one that does not take exactly one plain integer
// is dropped for the built-in text, with a message on the console.
TEST_F(CurveNameLang, TranslatedExpoFormatMustAskForTheSameValue)
{
    struct {
        const char *translation, *want;
        bool warned;
    } cases[] = {
        {"Expo %d", "Expo -35", false},
        {"%d Expo", "-35 Expo", false},
        {"100%% Expo %d", "100% Expo -35", false},
        {"Expo %s", "EXPO -35", true},        /* would read the number as a text pointer */
        {"Expo %d %d", "EXPO -35", true},     /* a second value that is not there */
        {"Expo %99999d", "EXPO -35", true},   /* pads far past any name buffer */
        {"Expo %x", "EXPO -35", true},
        {"Expo", "EXPO -35", true},
        {"Exponentiell gekruemmte Kennlinie %d", "Exponentiell gekruemmte", false}, /* cut to the bound */
    };
    Curve cv = make(CURVE_EXPO, {-35});
    for (auto &c : cases) {
        // Drops the previous case's translation before the same language file is rewritten and
        // loaded again.
        CONFIG_ReadLang(0);
        Write("language/lang1.tst", std::string("Testisch\n:EXPO %d\n") + c.translation + "\n");
        ASSERT_EQ(1, CONFIG_ReadLang(1));
        // Cleared after loading, so that only what CURVE_GetName prints is looked at below.
        TEST_ClearConsole();
        char buf[256];
        // Filler bytes beyond CURVE_NAME_MAX must survive the call; the overlong German name is
        // cut and loses its number.
        memset(buf, 'Z', sizeof(buf));
        EXPECT_STREQ(c.want, CURVE_GetName(buf, &cv)) << c.translation;
        for (size_t i = CURVE_NAME_MAX; i < sizeof(buf); i++)
            ASSERT_EQ('Z', buf[i]) << "written past the bound: " << c.translation;
        EXPECT_EQ(c.warned, TEST_Console().find("ignored") != std::string::npos) << c.translation;
        /* said once, not on every redraw */
        TEST_ClearConsole();
        EXPECT_STREQ(c.want, CURVE_GetName(buf, &cv)) << c.translation;
        EXPECT_EQ("", TEST_Console()) << c.translation;
    }
}
