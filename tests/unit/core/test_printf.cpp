#include "common.h"
#include "testhost.h"
#include <gtest/gtest.h>

struct FmtCase {
    const char *fmt;
    int arg_kind; /* 0 none, 1 int, 2 string */
    int ival;
    const char *sval;
    const char *want;
};

TEST(Formatter, Conversions)
{
    const FmtCase cases[] = {
        {"%5s", 2, 0, "ab", "   ab"},
        {"%-5s", 2, 0, "ab", "5s"}, /* '-' dropped, no argument consumed */
        {"%08X", 1, 0xBEEF, nullptr, "0000BEEF"},
        {"%x", 1, 0, nullptr, "0"},
        {"%x", 1, 0xbeef, nullptr, "beef"},
        {"%lu", 1, 42, nullptr, "42"},
        {"%d", 1, -12, nullptr, "-12"},
        {"%05d", 1, -12, nullptr, "00-12"},
        {"%5d", 1, -12, nullptr, "  -12"},
        {"%u", 1, -1, nullptr, "4294967295"},
        {"%d", 1, (int)0x80000000, nullptr, "-2147483648"},
        {"%c", 1, 'Z', nullptr, "Z"},
        {"100%%", 0, 0, nullptr, "100%"},
        {"%.2d", 1, 7, nullptr, "2d"}, /* no precision: '.' dropped */
        {"%05s", 2, 0, "ab", "   ab"}, /* strings pad with blanks */
        {"a%", 0, 0, nullptr, "a"},
    };
    for (const auto &c : cases) {
        char buf[64] = "untouched";
        if (c.arg_kind == 1)
            tfp_sprintf(buf, c.fmt, c.ival);
        else if (c.arg_kind == 2)
            tfp_sprintf(buf, c.fmt, c.sval);
        else
            tfp_sprintf(buf, c.fmt);
        EXPECT_STREQ(c.want, buf) << "format " << c.fmt;
    }
}

TEST(Formatter, EmptyOutputLeavesBufferUntouched)
{
    char buf[8] = "keep";
    tfp_sprintf(buf, "");
    EXPECT_STREQ("keep", buf);
}

TEST(Formatter, SnprintfLimits)
{
    char buf[16];
    memset(buf, 'z', sizeof(buf));
    tfp_snprintf(buf, 4, "%d", 12345);
    EXPECT_STREQ("123", buf);

    memset(buf, 'z', sizeof(buf));
    tfp_snprintf(buf, 6, "%8d", 1);
    EXPECT_STREQ("     ", buf); /* padded field cut to what fits */

    /* limits 0 and 1 write nothing, not even a terminator; nor does a negative
     * limit other than the unbounded one (a length worked out past its end) */
    for (int lim : {0, 1, -1, -100, (int)0x80000001}) {
        memset(buf, 'z', sizeof(buf));
        tfp_snprintf(buf, lim, "%d", 5);
        EXPECT_EQ('z', buf[0]) << lim;
    }
}

TEST(Formatter, PrintfGoesToConsoleInOneWrite)
{
    TEST_Reset();
    tfp_printf("Start %d\n", 3);
    EXPECT_EQ("Start 3\n", TEST_Console());
    EXPECT_EQ(1, test_printstr_calls); /* one write, nothing held between calls */
}

TEST(Formatter, LongConsoleLineIsComplete)
{
    TEST_Reset();
    std::string big(1000, 'x');
    tfp_printf("%s!", big.c_str());
    EXPECT_EQ(big + "!", TEST_Console());
    EXPECT_EQ(4, test_printstr_calls); /* in pieces of the 256-byte buffer */
}

TEST(Formatter, FileOutput)
{
    FILE *fh = tmpfile();
    ASSERT_TRUE(fh);
    tfp_fprintf(fh, "%s=%d\n", "key", -4);
    rewind(fh);
    char line[32] = {0};
    ASSERT_TRUE(fgets(line, sizeof(line), fh));
    EXPECT_STREQ("key=-4\n", line);
    fclose(fh);
}
