/*
 * Checks the INI parser by writing small files, parsing them and comparing the handler calls with
 * an expected list. The handler appends each call to a Recorder that travels through the parser as
 * the user pointer, and it can refuse one chosen call. The parser's result is checked next to the
 * calls: 0 when no line failed, the number of the first failing line, or -1 when the file cannot
 * be opened. The last two tests cover CONFIG_SafeOpen and CONFIG_SafeClose, which fill a temporary
 * file and give it the target's name only on close.
 */
#include "cfg_tempdir.h"
#include "config/ini.h"
#include "config/language.h"
#include "testhost.h"
#include <string>
#include <strings.h>
#include <vector>

namespace
{
struct Call {
    std::string section, name, value;
};
struct Recorder {
    std::vector<Call> calls;
    int refuse_at = -1; /* call index answered with `answer` */
    int answer = 0;
};
int record(void *user, const char *section, const char *name, const char *value)
{
    Recorder *r = (Recorder *)user;
    r->calls.push_back({section, name, value});
    // The push has already happened, so size() - 1 is the zero-based index of this call; the
    // default refuse_at of -1 therefore matches no call.
    if ((int)r->calls.size() - 1 == r->refuse_at)
        return r->answer;
    return 1;
}
} // namespace

class Ini : public CfgDir
{
};

TEST_F(Ini, LinesSplitIntoSectionNameValue)
{
    struct Case {
        const char *text;
        int result;
        std::vector<Call> calls;
    } cases[] = {
        {"\xEF\xBB\xBF[radio]\nk=v\n", 0, {{"radio", "k", "v"}}},
        {"  key : value  ; note\n", 0, {{"", "key", "value"}}},
        {"a=b;c\n", 0, {{"", "a", "b;c"}}},
        {"a=b ;c\n", 0, {{"", "a", "b"}}},
        {"a= ;c\n", 0, {{"", "a", ""}}},
        {"a=;c\n", 0, {{"", "a", ";c"}}},
        {"empty=\n", 0, {{"", "empty", ""}}},
        {"x:\n", 0, {{"", "x", ""}}},
        {"url=http://h:1\n", 0, {{"", "url", "http://h:1"}}},
        {"  Name   =   Mixed Case  \r\n", 0, {{"", "Name", "Mixed Case"}}},
        {"; comment\n# other\n\n   \n[s]\nk=1\n", 0, {{"s", "k", "1"}}},
        {"[a]\n[b] ; note\nk=1\n", 0, {{"b", "k", "1"}}},
        {"[broken\nk=1\n", 1, {{"", "k", "1"}}},
        {"[a]\n[broken\nk=1\n", 2, {{"a", "k", "1"}}},
        {"[a ;x]\nk=1\n", 1, {{"", "k", "1"}}},
        {"noseparator\nk=1\nalso bad\n", 1, {{"", "k", "1"}}},
        {"k ;=x\n", 1, {}},
        {"[]\nk=1\n", 0, {{"", "k", "1"}}},
        {"[s]\na=1\n[t]\na=2\n[s]\na=3", 0, {{"s", "a", "1"}, {"t", "a", "2"}, {"s", "a", "3"}}},
        /* a byte order mark only counts on the first line */
        {"k=1\n\xEF\xBB\xBFj=2\n", 0, {{"", "k", "1"}, {"", "\xEF\xBB\xBFj", "2"}}},
    };
    for (const Case &c : cases) {
        Write("t.ini", c.text);
        Recorder r;
        EXPECT_EQ(c.result, ini_parse("t.ini", record, &r)) << c.text;
        // Must be an ASSERT: the loop below indexes both lists by the expected size.
        ASSERT_EQ(c.calls.size(), r.calls.size()) << c.text;
        for (size_t i = 0; i < c.calls.size(); i++) {
            EXPECT_EQ(c.calls[i].section, r.calls[i].section) << c.text;
            EXPECT_EQ(c.calls[i].name, r.calls[i].name) << c.text;
            EXPECT_EQ(c.calls[i].value, r.calls[i].value) << c.text;
        }
    }
}

TEST_F(Ini, LongSectionNameKeeps49Characters)
{
    std::string name(80, 's');
    Write("t.ini", "[" + name + "]\nk=v\n");
    Recorder r;
    EXPECT_EQ(0, ini_parse("t.ini", record, &r));
    ASSERT_EQ(1u, r.calls.size());
    EXPECT_EQ(std::string(49, 's'), r.calls[0].section);
}

TEST_F(Ini, LongLineIsReadInPieces)
{
    /* 250 characters: a first piece of 199, the rest parsed on its own */
    std::string first = "a=" + std::string(197, 'x');
    std::string rest = "b=" + std::string(49, 'y');
    // These two checks guard the arithmetic of the test itself: 2 + 197 characters fill the first
    // piece exactly, so the second piece starts at "b=" and parses as a pair of its own.
    ASSERT_EQ(199u, first.size());
    ASSERT_EQ(250u, (first + rest).size());
    Write("t.ini", first + rest + "\nlast=1\n");
    Recorder r;
    EXPECT_EQ(0, ini_parse("t.ini", record, &r));
    ASSERT_EQ(3u, r.calls.size());
    EXPECT_EQ("a", r.calls[0].name);
    EXPECT_EQ(std::string(197, 'x'), r.calls[0].value);
    EXPECT_EQ("b", r.calls[1].name);
    EXPECT_EQ(std::string(49, 'y'), r.calls[1].value);
    EXPECT_EQ("last", r.calls[2].name);

    /* the line numbers count pieces: an error in the third piece is line 3 */
    Write("t.ini", "a=" + std::string(197, 'x') + std::string(198, 'z') + "bad\n");
    Recorder r2;
    // The first piece is the whole a pair. The second starts with 198 z characters and holds no
    // separator, so it is the first error and gives 2.
    EXPECT_EQ(2, ini_parse("t.ini", record, &r2));
}

TEST_F(Ini, HandlerResults)
{
    std::string ten;
    for (int i = 1; i <= 10; i++)
        ten += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    Write("t.ini", ten);
    struct Case {
        // Without section lines or comments in the file, call index n belongs to line n + 1. A
        // refusal at index 2 with answer -1 thus returns 3 after 3 calls, while answer 0 at index
        // 4 returns 5 but all 10 calls are made.
        int refuse_at, answer, result;
        size_t calls;
    } cases[] = {
        {2, -1, 3, 3},  /* stop on line 3: lines 4-10 unread */
        {0, -1, 1, 1},  /* stop on the first line */
        {4, 0, 5, 10},  /* refusal is an error line, reading goes on */
        {9, 0, 10, 10}, /* refusal on the last line */
        {4, 2, 5, 10},  /* anything but 1 is a refusal */
        {-1, 0, 0, 10}, /* all handled */
    };
    for (const Case &c : cases) {
        Recorder r;
        r.refuse_at = c.refuse_at;
        r.answer = c.answer;
        EXPECT_EQ(c.result, ini_parse("t.ini", record, &r)) << c.refuse_at << " " << c.answer;
        EXPECT_EQ(c.calls, r.calls.size()) << c.refuse_at << " " << c.answer;
    }
}

TEST_F(Ini, OnlyFirstErrorLineIsReported)
{
    Write("t.ini", "ok=1\nbad\n[worse\nk=2\n");
    Recorder r;
    r.refuse_at = 1;
    EXPECT_EQ(2, ini_parse("t.ini", record, &r));
    EXPECT_EQ(2u, r.calls.size());
}

TEST_F(Ini, MissingFileNeverCallsHandler)
{
    Recorder r;
    EXPECT_EQ(-1, ini_parse("absent.ini", record, &r));
    EXPECT_EQ(-1, CONFIG_IniParse("absent.ini", record, &r));
    EXPECT_TRUE(r.calls.empty());
}

TEST_F(Ini, ParseFileOnOpenStream)
{
    Write("t.ini", "[s]\na=1\n");
    FILE *fh = fopen("t.ini", "r");
    ASSERT_TRUE(fh);
    Recorder r;
    EXPECT_EQ(0, ini_parse_file(fh, record, &r));
    // The stream still belongs to the caller after ini_parse_file, which must not close it.
    fclose(fh);
    ASSERT_EQ(1u, r.calls.size());
    EXPECT_EQ("s", r.calls[0].section);
}

TEST_F(Ini, BinaryGarbageDoesNotCrash)
{
    std::string junk;
    // A fixed starting state keeps the input the same from run to run, so a failure can be
    // repeated.
    u32 s = 12345;
    for (int i = 0; i < 5000; i++)
        junk += (char)(rand32_r(&s, 0) & 0xFF);
    Write("t.ini", junk);
    Recorder r;
    int res = ini_parse("t.ini", record, &r);
    EXPECT_GE(res, 0);
    for (const Call &c : r.calls) {
        EXPECT_LT(c.section.size(), (size_t)INI_MAX_SECTION);
        // Name and value come from the same line buffer, so their lengths together must stay below
        // its size.
        EXPECT_LT(c.name.size() + c.value.size(), (size_t)INI_MAX_LINE);
    }
}

TEST_F(Ini, SafeWriteReplacesWholeFileOrNothing)
{
    mkdir("models", 0755);
    // The temporary name is the target's base name with a leading dot and a .tmp ending, in the
    // same directory, so the rename on close does not cross file systems.
    struct Case {
        const char *path, *tmp;
    } cases[] = {
        {"tx.ini", ".tx.ini.tmp"},
        {"models/model12.ini", "models/.model12.ini.tmp"},
        {"language/lang.de", "language/.lang.de.tmp"},
    };
    mkdir("language", 0755);
    for (const Case &c : cases) {
        Write(c.path, "old\n");
        struct SafeFile sf;
        FILE *fh = CONFIG_SafeOpen(&sf, c.path);
        ASSERT_TRUE(fh) << c.path;
        EXPECT_STREQ(c.tmp, sf.tmp);
        fputs("new\n", fh);
        /* until the close, the old file is untouched */
        EXPECT_EQ("old\n", Read(c.path));
        EXPECT_EQ(1, CONFIG_SafeClose(&sf));
        EXPECT_EQ("new\n", Read(c.path));
        EXPECT_EQ("<missing>", Read(c.tmp));
        /* the temporary name never passes for a model or language file */
        const char *base = strrchr(c.tmp, '/') ? strrchr(c.tmp, '/') + 1 : c.tmp;
        // Language files are picked by a case-insensitive "lang" prefix, so a leftover temporary
        // file must not match it; the leading dot sees to that.
        EXPECT_NE(0, strncasecmp(base, "lang", 4));
        EXPECT_NE(0, strncasecmp(base, "model", 5));
    }
    EXPECT_EQ("", TEST_Console());
}

TEST_F(Ini, SafeWriteRefusesWhatItCannotDo)
{
    struct SafeFile sf;
    /* a path longer than the record keeps */
    std::string longpath(80, 'p');
    EXPECT_EQ(nullptr, CONFIG_SafeOpen(&sf, longpath.c_str()));
    // Closing after a failed open has to be harmless and report failure, because sf holds no open
    // file then.
    EXPECT_EQ(0, CONFIG_SafeClose(&sf));
    /* a directory that does not exist */
    EXPECT_EQ(nullptr, CONFIG_SafeOpen(&sf, "nodir/x.ini"));
    EXPECT_EQ(0, CONFIG_SafeClose(&sf));
    EXPECT_EQ("", TEST_Console());
    /* the target became a directory meanwhile: rename fails, nothing lost */
    mkdir("busy.ini", 0755);
    // The open succeeds because only .busy.ini.tmp is created here; the directory gets in the way
    // at the rename inside CONFIG_SafeClose.
    FILE *fh = CONFIG_SafeOpen(&sf, "busy.ini");
    ASSERT_TRUE(fh);
    fputs("x\n", fh);
    EXPECT_EQ(0, CONFIG_SafeClose(&sf));
    EXPECT_EQ("Couldn't write file: busy.ini\n", TEST_Console());
    EXPECT_EQ("<missing>", Read(".busy.ini.tmp"));
    struct stat st;
    EXPECT_EQ(0, stat("busy.ini", &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}
