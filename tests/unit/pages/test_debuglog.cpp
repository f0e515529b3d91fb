/*
 * Feeds characters into the global debug log and checks which rows the log page would show for
 * them. The put helper writes text one character at a time, and rows asks the log to locate its
 * lines and then reads them back until the first unused row. All tests share the one global log,
 * so the fixture clears it before each of them. Line positions have to be looked up again after
 * writing, before a row is read.
 */
#include "pages/128x64x1/debuglog.h"
#include "testhost.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

static void put(const std::string &s)
{
    for (char c : s)
        DEBUGLOG_Putc(c);
}

/* The lines the page would list, newest first, up to the first empty row. */
static std::vector<std::string> rows(void)
{
    // Positions are looked up on each call, so a test can write more between two calls and see the
    // new state.
    DEBUGLOG_FindLineEnds();
    std::vector<std::string> out;
    char buf[DEBUGLOG_SIZE + 1];
    for (int r = 0; r < DEBUGLOG_LINES; r++) {
        if (debuglog.line_pos[r] == DEBUGLOG_NOLINE)
            break;
        out.push_back(DEBUGLOG_GetLine(r, buf, sizeof(buf)));
    }
    return out;
}

class DebugLog : public ::testing::Test
{
  protected:
    void SetUp() override { DEBUGLOG_Clear(); }
};

TEST_F(DebugLog, EmptyLogHasNoLines)
{
    DEBUGLOG_FindLineEnds();
    for (int r = 0; r < DEBUGLOG_LINES; r++)
        EXPECT_EQ(DEBUGLOG_NOLINE, debuglog.line_pos[r]) << r;
    // Starts with text in it, so a buffer handed back untouched would not pass for an empty row.
    char buf[8] = "junk";
    EXPECT_STREQ("", DEBUGLOG_GetLine(0, buf, sizeof(buf)));
}

TEST_F(DebugLog, LinesNewestFirstAndTheRestEmpty)
{
    struct {
        const char *text;
        std::vector<std::string> expect;
    } cases[] = {
        {"Start\nOne\nTwo\n", {"Two", "One", "Start"}},
        {"Start\nOne\nTw", {"Tw", "One", "Start"}}, /* unfinished line is the newest */
        {"a\n\nb\n", {"b", "", "a"}},               /* an empty line keeps its row */
        {"\n", {""}},
        {"x", {"x"}},
    };
    for (auto &c : cases) {
        DEBUGLOG_Clear();
        put(c.text);
        EXPECT_EQ(c.expect, rows()) << c.text;
        for (size_t r = c.expect.size(); r < DEBUGLOG_LINES; r++)
            EXPECT_EQ(DEBUGLOG_NOLINE, debuglog.line_pos[r]) << c.text << " row " << r;
    }
}

TEST_F(DebugLog, UnfinishedLineGrows)
{
    put("Start\nab");
    EXPECT_EQ((std::vector<std::string>{"ab", "Start"}), rows());
    put("c");
    EXPECT_EQ((std::vector<std::string>{"abc", "Start"}), rows());
    // The line feed ends the row without opening an empty one above it, so there are still two
    // rows.
    put("\n");
    EXPECT_EQ((std::vector<std::string>{"abc", "Start"}), rows());
}

TEST_F(DebugLog, EveryCharacterMarksChanged)
{
    EXPECT_EQ(0u, debuglog.changed);
    DEBUGLOG_Putc('x');
    EXPECT_EQ(1u, debuglog.changed);
    // Reset by hand, because the flag is still 1 from the 'x' and would hide a line feed that
    // fails to set it.
    debuglog.changed = 0;
    DEBUGLOG_Putc('\n');
    EXPECT_EQ(1u, debuglog.changed);
}

TEST_F(DebugLog, FullBufferDropsWholeOldestLine)
{
    /* 9 lines of 20 characters + line feed = 189 bytes; the 200-byte ring keeps 199 */
    for (int i = 0; i < 9; i++)
        put(std::string("line") + char('0' + i) + std::string(15, '.') + "\n");
    // 189 + 10 = 199 bytes, listed as nine finished lines and the unfinished one.
    put("0123456789"); /* 199 bytes: full */
    EXPECT_EQ(10u, rows().size());
    EXPECT_EQ("line0...............", rows().back());
    put("A"); /* no room: the whole of line0 goes, not just its first character */
    auto r = rows();
    ASSERT_EQ(9u, r.size());
    EXPECT_EQ("0123456789A", r.front());
    EXPECT_EQ("line1...............", r.back());
    for (auto &s : r)
        EXPECT_EQ(std::string::npos, s.find("line0"));
}

TEST_F(DebugLog, WrapsAroundManyTimes)
{
    // These lines come to 3890 bytes, about 19 times round a 200-byte ring, so just the newest can
    // remain.
    for (int i = 0; i < 500; i++)
        put("msg " + std::to_string(i) + "\n");
    auto r = rows();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ("msg 499", r[0]);
    for (size_t i = 1; i < r.size(); i++)
        EXPECT_EQ("msg " + std::to_string(499 - i), r[i]);
    EXPECT_LE(r.size(), (size_t)DEBUGLOG_LINES);
}

TEST_F(DebugLog, LineLongerThanBufferKeepsItsTail)
{
    std::string big;
    for (int i = 0; i < 450; i++)
        big += char('a' + i % 26);
    // With no line feed there is no whole line to drop, so single old characters go: of 450 the
    // last 199 remain, from index 251.
    put(big);
    auto r = rows();
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(big.substr(big.size() - (DEBUGLOG_SIZE - 1)), r[0]);
}

TEST_F(DebugLog, ConsoleOutputReachesTheLog)
{
    tfp_printf("Hello %d\n", 42);
    EXPECT_EQ((std::vector<std::string>{"Hello 42"}), rows());
}
