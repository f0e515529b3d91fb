/*
 * Tests the translation of interface texts: loading a language file by number, looking texts up by
 * a 16-bit hash, and the limits of the table and the text pool. In a language file the first line
 * is the language's name, then each line starting with a colon gives a source text and the line
 * after it the translation. A text without a translation comes back as the very pointer passed in,
 * which the tests use to tell a miss from a hit. The loaded language is global state, so the
 * fixture selects language 0 before and after each test.
 */
#include "cfg_tempdir.h"
#include "config/ini.h"
#include "config/language.h"
#include "testhost.h"
#include "tx.h"
#include <string>

class Lang : public CfgDir
{
  protected:
    void SetUp() override
    {
        CfgDir::SetUp();
        TEST_Reset();
        CONFIG_ReadLang(0);
    }
    void TearDown() override
    {
        // Drops the loaded translations so that tests outside this fixture see the plain English
        // texts again.
        CONFIG_ReadLang(0);
        CfgDir::TearDown();
    }
};

/* Reference FNV-1 32-bit folded to 16 bits, computed with 64-bit arithmetic
 * reduced explicitly, as an independent check of the lookup's hash. */
static u16 ref_hash(const std::string &s)
{
    unsigned long long h = 2166136261ull;
    for (unsigned char c : s) {
        // Multiplying before the XOR is what makes this FNV-1 and not FNV-1a. The product stays
        // below 2^57, so 64 bits hold it before the reduction.
        h = (h * 16777619ull) % 4294967296ull;
        h ^= c;
    }
    // Folds the upper half onto the lower one. For the empty string h is still 0x811C9DC5, which
    // gives 0x811C ^ 0x9DC5 = 0x1CD9.
    return (u16)(((h >> 16) ^ h) & 0xFFFF);
}

TEST_F(Lang, HashIsFoldedFnv1)
{
    // The text with bytes above 0x7F shows whether the hash takes them as unsigned; sign extension
    // would change the upper bits.
    const char *texts[] = {"", "a", "Channel", "None", "Model setup", "\xC3\xA9t\xC3\xA9", "x\ny\tz"};
    for (const char *t : texts)
        EXPECT_EQ(ref_hash(t), fnv_16_str(t)) << t;
    EXPECT_EQ(0x811C ^ 0x9DC5, fnv_16_str(""));
}

TEST_F(Lang, FixCrlfTable)
{
    // The text ends at the first real CR or LF, and the two-character escapes \n and \t become the
    // real characters. Other backslashes stay, also one at the very end. The change is made in
    // place and the new length is returned.
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"plain", "plain"}, {"line\r\n", "line"},   {"line\nmore", "line"},
        {"a\\nb", "a\nb"},  {"a\\tb\\n", "a\tb\n"}, {"back\\slash", "back\\slash"},
        {"end\\", "end\\"}, {"\\n\\n\r", "\n\n"},   {"", ""},
    };
    for (const Case &c : cases) {
        char buf[64];
        strcpy(buf, c.in);
        int len = fix_crlf(buf);
        EXPECT_STREQ(c.out, buf) << c.in;
        EXPECT_EQ((int)strlen(c.out), len) << c.in;
    }
}

TEST_F(Lang, NoLanguageReturnsSamePointer)
{
    const char *s = "Channel";
    // Both sides are char pointers, so EXPECT_EQ compares addresses here, not texts.
    EXPECT_EQ(s, _tr(s));
}

TEST_F(Lang, OneTranslation)
{
    Write("language/lang1.tst", "Testisch\n:Channel\nKanal\n");
    EXPECT_EQ(1, CONFIG_ReadLang(1));
    EXPECT_EQ(1, Transmitter.language);
    EXPECT_STREQ("Kanal", _tr("Channel"));
    const char *other = "Mixer";
    EXPECT_EQ(other, _tr(other));
    EXPECT_EQ("", TEST_Console());
}

TEST_F(Lang, EscapesMatchRealNewlines)
{
    Write("language/lang1.tst", "T\r\n:Line one\\nLine two\r\nZeile eins\\nZeile zwei\\tx\r\n");
    CONFIG_ReadLang(1);
    // The source line in the file holds a backslash and an n, the program's text a real newline.
    // They meet only because escapes are resolved before the source text is hashed.
    EXPECT_STREQ("Zeile eins\nZeile zwei\tx", _tr("Line one\nLine two"));
}

TEST_F(Lang, ColonLineAtEndAddsNothing)
{
    Write("language/lang1.tst", "T\n:Channel\nKanal\n:Mixer");
    CONFIG_ReadLang(1);
    EXPECT_STREQ("Kanal", _tr("Channel"));
    const char *m = "Mixer";
    EXPECT_EQ(m, _tr(m));
}

TEST_F(Lang, NoTranslationsLeavesTranslationOff)
{
    Write("language/lang1.tst", "Only a name\nand some text\n");
    // A file without any pair still counts as a loaded language, so the result and the stored
    // number are both 1 although lookups return their argument.
    EXPECT_EQ(1, CONFIG_ReadLang(1));
    EXPECT_EQ(1, Transmitter.language);
    const char *m = "Mixer";
    EXPECT_EQ(m, _tr(m));
}

TEST_F(Lang, SelectionByIndex)
{
    Write("language/lang1.tst", "A\n:Channel\nFirst\n");
    Write("language/LANG2.tst", "B\n:Channel\nSecond\n");
    Write("language/readme.txt", ":Channel\nNever\n");
    /* directory order decides which file is which number; find it out */
    std::string first, second;
    ASSERT_TRUE(FS_OpenDir("language"));
    // Room for an 8.3 name of 12 characters and its terminator.
    char name[13];
    while (FS_ReadDir(name)) {
        if (strncasecmp(name, "lang", 4) == 0)
            (first.empty() ? first : second) = name;
    }
    FS_CloseDir();
    std::string want1 = first == "lang1.tst" ? "First" : "Second";
    std::string want2 = first == "lang1.tst" ? "Second" : "First";

    CONFIG_ReadLang(1);
    EXPECT_EQ(want1, _tr("Channel"));
    CONFIG_ReadLang(2);
    EXPECT_EQ(want2, _tr("Channel"));
    EXPECT_EQ(2, Transmitter.language);
    /* beyond the files present: English, language 0 */
    const char *c = "Channel";
    CONFIG_ReadLang(3);
    EXPECT_EQ(c, _tr(c));
    EXPECT_EQ(0, Transmitter.language);
    // Language 2 is loaded first so that the switch to 0 has translations to drop; after the
    // failed 3 there were none.
    CONFIG_ReadLang(2);
    CONFIG_ReadLang(0);
    EXPECT_EQ(c, _tr(c));
    EXPECT_EQ(0, Transmitter.language);
    EXPECT_EQ("", TEST_Console());
}

TEST_F(Lang, MissingDirectoryOrUnreadableFile)
{
    const char *c = "Channel";
    CONFIG_ReadLang(1);
    EXPECT_EQ(c, _tr(c));
    EXPECT_EQ(0, Transmitter.language);
    EXPECT_EQ("", TEST_Console());

    /* listed but cannot be opened: a link to nothing */
    mkdir("language", 0755);
    ASSERT_EQ(0, symlink("gone.tst", "language/lang1.tst"));
    CONFIG_ReadLang(1);
    EXPECT_EQ(c, _tr(c));
    EXPECT_EQ(0, Transmitter.language);
    EXPECT_EQ("Couldn't open language file: language/lang1.tst\n", TEST_Console());
}

TEST_F(Lang, TableLimitStopsAt429)
{
    std::string f = "Many\n";
    for (int i = 0; i < 1000; i++)
        f += ":text" + std::to_string(i) + "\nT" + std::to_string(i) + "\n";
    Write("language/lang1.tst", f);
    CONFIG_ReadLang(1);
    EXPECT_EQ(1, Transmitter.language);
    /* entries 0-428 are loaded; a text shares the translation of the first
     * loaded text with its hash */
    auto hash = [](int i) { return fnv_16_str(("text" + std::to_string(i)).c_str()); };
    auto expected = [&](int i) -> std::string {
        // Different texts can share a 16-bit hash, so the expected answer is the lowest loaded
        // index with the same hash. For i below 429 the search ends at j == i at the latest; for
        // higher i it finds only a collision, or nothing and the text stays as it is.
        for (int j = 0; j < 429; j++)
            if (hash(j) == hash(i))
                return "T" + std::to_string(j);
        return "text" + std::to_string(i);
    };
    for (int i = 0; i < 1000; i++)
        EXPECT_EQ(expected(i), _tr(("text" + std::to_string(i)).c_str())) << i;
    EXPECT_EQ("Only 430 strings are supported aborting @ :text429\n", TEST_Console());
}

TEST_F(Lang, PoolLimitStopsLoading)
{
    /* 30 translations of 298 characters fill 8970 bytes: the 28th no longer fits */
    std::string f = "Big\n";
    for (int i = 0; i < 30; i++)
        f += ":big" + std::to_string(i) + "\n" + std::string(298, (char)('a' + i % 26)) + "\n";
    Write("language/lang1.tst", f);
    CONFIG_ReadLang(1);
    // With its terminator a translation takes 299 bytes: 27 of them need 8073 and 28 need 8372.
    // The letters repeat after 26, so big26 is a run of "a" again and the rejected big27 is the
    // run of "b" in the message.
    EXPECT_EQ(std::string(298, 'a'), _tr("big0"));
    EXPECT_EQ(std::string(298, 'a'), _tr("big26"));
    const char *k = "big27";
    EXPECT_EQ(k, _tr(k));
    EXPECT_EQ("Out of space processing " + std::string(298, 'b') + "\n", TEST_Console());
}

TEST_F(Lang, OverlongLinesAreCut)
{
    /* a 20 KB translation: read in 299-character pieces, no overflow */
    std::string f = "Huge\n:Channel\n" + std::string(20000, 'k') + "\n:Mixer\nMischer\n";
    Write("language/lang1.tst", f);
    CONFIG_ReadLang(1);
    // Only the first piece becomes the translation; the pieces after it do not start with a colon
    // and are passed over until ":Mixer".
    EXPECT_EQ(std::string(299, 'k'), _tr("Channel"));
    EXPECT_STREQ("Mischer", _tr("Mixer"));
}

static int none_handler(void *user, const char *, const char *, const char *)
{
    *(std::string *)user = _tr("None");
    return 1;
}

TEST_F(Lang, IniParseSwitchesTranslationOff)
{
    Write("language/lang1.tst", "T\n:None\nKeine\n");
    Write("t.ini", "k=v\n");
    CONFIG_ReadLang(1);
    std::string seen;
    EXPECT_EQ(0, CONFIG_IniParse("t.ini", none_handler, &seen));
    EXPECT_EQ("None", seen);
    // CONFIG_IniParse has to switch translation back on when it is done, without a reload.
    EXPECT_STREQ("Keine", _tr("None"));
    /* plain ini_parse does not */
    EXPECT_EQ(0, ini_parse("t.ini", none_handler, &seen));
    EXPECT_EQ("Keine", seen);
}

TEST_F(Lang, EnableLanguagePairs)
{
    Write("language/lang1.tst", "T\n:None\nKeine\n");
    CONFIG_ReadLang(1);
    CONFIG_EnableLanguage(0);
    // Switching off only hides the loaded table, as the second call brings the translation back
    // without reading the file again.
    EXPECT_STREQ("None", _tr("None"));
    CONFIG_EnableLanguage(1);
    EXPECT_STREQ("Keine", _tr("None"));
}
