/* The font engine: glyph lookup, drawing, measuring, font switching, and
 * truncated or lying font files; golden frames of every bundled font. */
#include "screen_fixture.h"

/* Fixture font "fx", 7 rows: A and B 5 columns, C 3, e-acute 4. */
static const GlyphSpec kA = {{0x7E, 0x09, 0x09, 0x09, 0x7E}};
static const GlyphSpec kB = {{0x7F, 0x49, 0x49, 0x49, 0x36}};
static const GlyphSpec kC = {{0x3E, 0x41, 0x41}};
static const GlyphSpec kE = {{0x38, 0x56, 0x55, 0x18}};

/* A glyph as rows of '#' and '.': columns from the left, bit 0 the top row. */
static std::string GlyphPic(const GlyphSpec &g, int height)
{
    std::string s;
    for (int row = 0; row < height; row++) {
        for (u32 col : g.columns)
            s += (col >> row) & 1 ? '#' : '.';
        s += '\n';
    }
    return s;
}
static int Bits(const GlyphSpec &g)
{
    int n = 0;
    for (u32 col : g.columns)
        n += __builtin_popcount(col);
    return n;
}
static const std::string kAPic = GlyphPic(kA, 7), kBPic = GlyphPic(kB, 7);

class Font : public ScreenTest
{
  protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        Write("media/fx.fon", MakeFont(7, {{'A', 'C'}, {0xE9, 0xE9}}, {kA, kB, kC, kE}));
        ASSERT_EQ(1, FONT_GetFromString("fx"));
        ASSERT_EQ(0, LCD_SetFont(1));
        LCD_SetFontColor(0xFFFF);
    }
    static std::pair<int, int> Measure(const char *s)
    {
        u16 w = 99, h = 99;
        LCD_GetStringDimensions((const u8 *)s, &w, &h);
        return {w, h};
    }
};

TEST_F(Font, Measuring)
{
    struct {
        const char *text;
        int w, h;
    } cases[] = {
        {"AB", 12, 7},
        {"A\nB", 6, 15},
        {"", 0, 7},
        {"AB\nC", 12, 15},
        {"C\n\nAB", 12, 23},
        {"\xC3\xA9", 5, 7},
        {"Z", 6, 7},
        {"CCC\nA", 12, 15},
        {"A\n", 6, 15},
        {"A\x80"
         "B",
         6, 7},
        {"AB\xC3", 12, 7},
        {"\xF0\x9F\x98", 0, 7},
        {"A\xE2\x82\xAC", 12, 7},
    };
    for (auto &c : cases)
        EXPECT_EQ(std::make_pair(c.w, c.h), Measure(c.text)) << c.text;
    u16 w, h;
    LCD_GetCharDimensions('C', &w, &h);
    EXPECT_EQ(3, w);
    EXPECT_EQ(7, h);
    LCD_GetCharDimensions(0x1F600, &w, &h); /* above 0xFFFF: the first glyph */
    EXPECT_EQ(5, w);
    EXPECT_EQ("", TEST_Console());
}

TEST_F(Font, DrawsGlyphsSideBySideAndLinesBelow)
{
    LCD_PrintStringXY(10, 5, "AB");
    EXPECT_EQ(kAPic, Area(10, 5, 5, 7));
    EXPECT_EQ(kBPic, Area(16, 5, 5, 7)); /* 6 pixels right of A */
    for (int y = 5; y < 12; y++)
        EXPECT_EQ(0, TEST_Pixel(15, y));
    EXPECT_EQ(Bits(kA) + Bits(kB), CountOn());

    LCD_Clear(0);
    LCD_PrintStringXY(30, 20, "A\nB");
    EXPECT_EQ(kAPic, Area(30, 20, 5, 7));
    EXPECT_EQ(kBPic, Area(30, 28, 5, 7)); /* height + 1 below, at the line start */

    /* a code point in no range is drawn as the first glyph */
    LCD_Clear(0);
    LCD_PrintCharXY(0, 0, 'Z');
    EXPECT_EQ(kAPic, Area(0, 0, 5, 7));
    EXPECT_EQ("", TEST_Console());
}

TEST_F(Font, TextHasNoBackground)
{
    LCD_FillRect(0, 0, 12, 7, 1);
    LCD_SetFontColor(0);
    LCD_PrintStringXY(0, 0, "A");
    std::string want;
    for (char p : kAPic)
        want += p == '#' ? '.' : p == '.' ? '#' : p;

    EXPECT_EQ(want, Area(0, 0, 5, 7));
    EXPECT_EQ("#######\n", Area(5, 0, 7, 1));
}

TEST_F(Font, BadUtf8EndsTheText)
{
    struct {
        const char *text;
        int on;
    } cases[] = {{"A\x80"
                  "B",
                  Bits(kA)},
                 {"AB\xC3", Bits(kA) + Bits(kB)},
                 {"\xFF"
                  "A",
                  0},
                 {"A\xE2\x82", Bits(kA)}};
    for (auto &c : cases) {
        LCD_Clear(0);
        LCD_PrintStringXY(0, 0, c.text);
        EXPECT_EQ(c.on, CountOn()) << c.text;
    }
}

/* What the built-in font (the bundled normal font the firmware carries)
 * draws for text at (x, y): the reference for every fallback below. */
static std::string BuiltinFrame(const char *text, int x = 0, int y = 0)
{
    /* the scratch directory holds the bundled normal.fon, which is built in */
    u8 prev = LCD_SetFont(FONT_GetFromString("normal"));
    LCD_Clear(0);
    LCD_PrintStringXY(x, y, text);
    LCD_SetFont(prev);
    std::string f = TEST_FramePBM();
    LCD_Clear(0);
    return f;
}

TEST_F(Font, SwitchingFonts)
{
    EXPECT_EQ(1, LCD_GetFont());
    EXPECT_EQ(2, FONT_GetFromString("gone"));
    std::string builtin_a = BuiltinFrame("A");
    TEST_ClearConsole();
    /* a missing file: the text is drawn with the built-in font, and the
     * fault is reported once, not on every draw */
    EXPECT_EQ(1, LCD_SetFont(2));
    EXPECT_EQ("Couldn't open font file: media/gone.fon\n", TEST_Console());
    EXPECT_EQ(2, LCD_GetFont());
    LCD_PrintStringXY(0, 0, "A");
    EXPECT_EQ(builtin_a, TEST_FramePBM());
    EXPECT_EQ(2, LCD_SetFont(1));
    LCD_Clear(0);
    LCD_PrintStringXY(0, 0, "A");
    EXPECT_EQ(kAPic, Area(0, 0, 5, 7)) << "the good font again";
    TEST_ClearConsole();
    EXPECT_EQ(1, LCD_SetFont(2));
    EXPECT_EQ("", TEST_Console()) << "reported once";
    /* the current font is not opened again */
    LCD_SetFont(1);
    TEST_ClearConsole();
    remove("media/fx.fon");
    EXPECT_EQ(1, LCD_SetFont(1));
    EXPECT_EQ("", TEST_Console());
    /* font 0 (the theme named none): the built-in font, one message */
    EXPECT_EQ(1, LCD_SetFont(0));
    EXPECT_EQ(0, LCD_GetFont());
    EXPECT_EQ("No font set: the built-in font is used\n", TEST_Console());
    LCD_Clear(0);
    LCD_PrintStringXY(0, 0, "A");
    EXPECT_EQ(builtin_a, TEST_FramePBM());
    EXPECT_EQ(9, Measure("AB").second);
    /* numbers beyond the slots are refused, drawn with the built-in font */
    TEST_ClearConsole();
    EXPECT_EQ(0, LCD_SetFont(11));
    EXPECT_EQ("Unknown font number: 11\n", TEST_Console());
    EXPECT_EQ(0, LCD_GetFont());
    EXPECT_EQ(9, Measure("A").second);
}

TEST_F(Font, BrokenFilesAreRefused)
{
    std::string good = MakeFont(7, {{'A', 'C'}}, {kA, kB, kC});
    std::string many;
    many += (char)7;
    for (int i = 0; i < 21; i++) {
        many += (char)(0x20 + 2 * i);
        many += '\0';
        many += (char)(0x20 + 2 * i);
        many += '\0';
    }
    many += std::string(4, '\0') + std::string(3 * 22, '\0');
    std::string twenty = MakeFont(7, {}, {});
    twenty = twenty.substr(0, 1);
    for (int i = 0; i < 20; i++) {
        twenty += (char)(0x20 + 2 * i);
        twenty += '\0';
        twenty += (char)(0x20 + 2 * i);
        twenty += '\0';
    }
    twenty += std::string(4, '\0');
    u32 base = (u32)twenty.size() + 3 * 21;
    for (int i = 0; i <= 20; i++) {
        twenty += (char)((base + (u32)i) & 0xFF);
        twenty += (char)(((base + (u32)i) >> 8) & 0xFF);
        twenty += '\0';
    }
    twenty += std::string(20, '\x7F');
    std::string reversed = good;
    reversed[1] = 'C';
    reversed[3] = 'A';
    std::string cut = good.substr(0, good.size() - 2); /* glyph data cut short */
    std::string zero = good;
    zero[0] = 0; /* no rows */
    std::string early = good;
    early[9] = 5; /* the first glyph starts inside the offset table */
    struct {
        const char *what;
        std::string file;
        const char *message;
        int opens;
    } cases[] = {
        {"empty", "", "Failed to read height from font\n", 0},
        {"height only", good.substr(0, 1), "Failed to parse font range table\n", 0},
        {"cut in the range table", good.substr(0, 7), "Failed to parse font range table\n", 0},
        {"more than 20 ranges", many, "Font media/bad.fon has more than 20 ranges\n", 0},
        {"reversed range", reversed, "Failed to parse font range table\n", 0},
        {"cut in the offset table", good.substr(0, 12), "Font file media/bad.fon is damaged\n", 0},
        {"glyph data cut short", cut, "Font file media/bad.fon is damaged\n", 0},
        {"height 0", zero, "Font file media/bad.fon is damaged\n", 0},
        {"glyphs inside the table", early, "Font file media/bad.fon is damaged\n", 0},
        {"exactly 20 ranges", twenty, "", 1},
    };
    std::string builtin_a = BuiltinFrame("A");
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        FONT_Reset();
        ASSERT_EQ(1, FONT_GetFromString("fx"));
        ASSERT_EQ(2, FONT_GetFromString("bad"));
        Write("media/fx.fon", good);
        Write("media/bad.fon", c.file);
        LCD_SetFont(1);
        TEST_ClearConsole();
        EXPECT_EQ(1, LCD_SetFont(2));
        EXPECT_EQ(c.message, TEST_Console());
        EXPECT_EQ(2, LCD_GetFont());
        if (!c.opens) {
            /* a refused font is drawn with the built-in one */
            LCD_Clear(0);
            LCD_PrintStringXY(0, 0, "A");
            EXPECT_EQ(builtin_a, TEST_FramePBM());
            TEST_ClearConsole();
            LCD_SetFont(1);
            LCD_SetFont(2);
            EXPECT_EQ("", TEST_Console()) << "once per font";
        }
    }
    FONT_Reset();
    ASSERT_EQ(1, FONT_GetFromString("bad"));
    Write("media/bad.fon", twenty);
    LCD_SetFont(1);
    /* each of the 20 ranges finds its own one-column glyph */
    u16 w, h;
    LCD_GetCharDimensions(0x20 + 2 * 19, &w, &h);
    EXPECT_EQ(1, w);
    EXPECT_EQ(7, h);
}

TEST_F(Font, LyingGlyphTables)
{
    std::string good = MakeFont(7, {{'A', 'C'}}, {kA, kB, kC});
    const size_t table = 1 + 8; /* offset table after height and ranges */
    /* a table or data cut short is refused when the font opens
     * (BrokenFilesAreRefused); these lie inside a file of the right size */
    std::string past_end = good;
    past_end[table + 3] = (char)0xF0; /* B starts far beyond the end */
    past_end[table + 4] = (char)0xFF;
    past_end[table + 5] = (char)0x00;
    past_end[table + 6] = (char)0xF5; /* and ends 5 bytes later */
    past_end[table + 7] = (char)0xFF;
    past_end[table + 8] = (char)0x00;
    std::string backwards = good;
    backwards[table + 3] = (char)0xFF;
    backwards[table + 4] = (char)0x00;
    struct {
        const char *what;
        std::string file;
        u32 c;
        int width;
        int on;
        const char *message;
    } cases[] = {
        {"glyph past the end", past_end, 'B', 5, 0, ""},
        {"glyph ends before it starts", backwards, 'B', 0, 0, "Could not locate character U-0042\n"},
        {"intact", good, 'C', 3, Bits(kC), ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        FONT_Reset();
        ASSERT_EQ(1, FONT_GetFromString("lie"));
        Write("media/lie.fon", c.file);
        ASSERT_EQ(0, LCD_SetFont(1));
        LCD_Clear(0);
        TEST_ClearConsole();
        u16 w, h;
        LCD_GetCharDimensions(c.c, &w, &h);
        EXPECT_EQ(c.width, w);
        LCD_PrintCharXY(0, 0, c.c);
        EXPECT_EQ(c.message, TEST_Console());
        EXPECT_EQ(c.on, CountOn());
    }
}

TEST_F(Font, GlyphsWiderThanTheBufferAreCut)
{
    struct {
        int height;
        int columns;
        int shown;
    } cases[] = {{7, 100, 80}, {8, 81, 80}, {9, 41, 40}, {20, 30, 26}, {255, 3, 2}, {16, 40, 40}};
    /* (a font of height 0 is refused when it opens: BrokenFilesAreRefused) */
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << ", " << c.columns << " columns");
        FONT_Reset();
        ASSERT_EQ(1, FONT_GetFromString("wide"));
        GlyphSpec g;
        g.columns.assign((size_t)c.columns, 0xFFFFFFFFu);
        Write("media/wide.fon", MakeFont(c.height, {{'e', 'e'}}, {g}));
        ASSERT_EQ(0, LCD_SetFont(1));
        /* the second time from the glyph cache: the same glyph and message */
        for (int pass = 0; pass < 2; pass++) {
            LCD_Clear(0);
            TEST_ClearConsole();
            LCD_PrintCharXY(0, 0, 'e');
            u16 w, h;
            LCD_GetCharDimensions('e', &w, &h);
            EXPECT_EQ(c.shown, w);
            EXPECT_EQ(c.height, h);
            bool cut = c.shown < c.columns;
            EXPECT_EQ(cut ? "Character '0101' is larger than allowed size\n" : "", TEST_Console());
            int rows = std::min(c.height, 32); /* the fixture sets 32 bits a column */
            /* all-set columns: every drawn byte lights its pixels; MakeFont
             * writes (height-1)/8+1 bytes a column, all bits set */
            int visible = c.shown > 128 ? 128 : c.shown;
            EXPECT_EQ(visible * rows, CountOn());
        }
    }
}

TEST_F(Font, GlyphLongerThanTheBufferByBytesIsReported)
{
    /* lengths that are no whole number of columns: the message goes by bytes */
    struct {
        int height;
        u32 bytes;
        int shown;
        bool message;
    } cases[] = {{9, 81, 40, true}, {9, 80, 40, false}, {20, 80, 26, false}, {20, 79, 26, false},
                 {32, 83, 20, true}, {32, 80, 20, false}, {8, 81, 80, true}};
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << ", " << c.bytes << " bytes");
        std::string f(1, (char)c.height);
        f += std::string("e\0e\0\0\0\0\0", 8);
        u32 start = 1 + 8 + 6, end = start + c.bytes;
        for (u32 o : {start, end}) {
            f += (char)(o & 0xFF);
            f += (char)((o >> 8) & 0xFF);
            f += (char)(o >> 16);
        }
        f += std::string(c.bytes, '\xFF');
        FONT_Reset();
        ASSERT_EQ(1, FONT_GetFromString("long"));
        Write("media/long.fon", f);
        ASSERT_EQ(0, LCD_SetFont(1));
        LCD_Clear(0);
        TEST_ClearConsole();
        LCD_PrintCharXY(0, 0, 'e');
        EXPECT_EQ(c.message ? "Character '0101' is larger than allowed size\n" : "", TEST_Console());
        u16 w, h;
        LCD_GetCharDimensions('e', &w, &h);
        EXPECT_EQ(c.shown, w);
        EXPECT_EQ(c.shown * std::min(c.height, 64), CountOn());
    }
}

/* ---- the glyph cache ---- */

/* Bytes this process has read through read(2) so far: font files are read
 * unbuffered, so every glyph read from a file shows here. */
static long long BytesRead(void)
{
    FILE *fh = fopen("/proc/self/io", "r");
    long long n = -1;
    char line[64];
    while (fh && fgets(line, sizeof(line), fh))
        if (sscanf(line, "rchar: %lld", &n) == 1)
            break;
    if (fh)
        fclose(fh);
    return n;
}

TEST_F(Font, EachGlyphIsReadOnceWhileTheFileIsUnchanged)
{
    u8 normal = FONT_GetFromString("normal");
    const char *text = "Channel 12: -100.0\nChannel 11: 88.8";
    LCD_SetFont(normal);
    LCD_Clear(0);
    LCD_PrintStringXY(0, 0, text);
    std::string first = TEST_FramePBM();
    std::pair<int, int> size = Measure(text);
    /* reading /proc/self/io counts too */
    long long before = BytesRead();
    ASSERT_GE(before, 0);
    const long long itself = BytesRead() - before;
    /* the font stays current: drawing and measuring again read nothing */
    before = BytesRead();
    LCD_SetFont(normal);
    LCD_Clear(0);
    LCD_PrintStringXY(0, 0, text);
    EXPECT_EQ(size, Measure(text));
    EXPECT_EQ(itself, BytesRead() - before);
    EXPECT_EQ(first, TEST_FramePBM());
    /* switching fonts opens the file again, but its glyphs are not read */
    before = BytesRead();
    LCD_SetFont(1);
    LCD_SetFont(normal);
    long long opening = BytesRead() - before;
    EXPECT_GT(opening, itself);
    LCD_SetFont(1);
    LCD_PrintStringXY(0, 40, "ABC");
    LCD_SetFont(normal);
    before = BytesRead();
    LCD_SetFont(1);
    LCD_SetFont(normal);
    LCD_Clear(0);
    LCD_PrintStringXY(0, 0, text);
    EXPECT_EQ(opening, BytesRead() - before);
    EXPECT_EQ(first, TEST_FramePBM());
    EXPECT_EQ("", TEST_Console());
}

TEST_F(Font, AChangedFontFileIsReadAgain)
{
    /* A becomes B's picture and the file another size */
    std::string changed = MakeFont(7, {{'A', 'C'}}, {kB, kA, kC});
    struct {
        const char *what;
        bool replace; /* written beside and renamed over the old file */
        bool stay;    /* the font stays current (LCD_SetFont with its number) */
        std::string want;
    } cases[] = {
        {"rewritten, then opened again", false, false, kBPic},
        {"replaced, then opened again", true, false, kBPic},
        {"rewritten while current", false, true, kBPic},
        /* the open file is still the old one until the font is opened again */
        {"replaced while current", true, true, kAPic},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        FONT_Reset();
        ASSERT_EQ(1, FONT_GetFromString("fx"));
        ASSERT_EQ(2, FONT_GetFromString("normal"));
        Write("media/fx.fon", MakeFont(7, {{'A', 'C'}, {0xE9, 0xE9}}, {kA, kB, kC, kE}));
        LCD_SetFont(1);
        LCD_Clear(0);
        LCD_PrintStringXY(0, 0, "A");
        ASSERT_EQ(kAPic, Area(0, 0, 5, 7));
        if (c.replace) {
            Write("media/new.fon", changed);
            ASSERT_EQ(0, rename("media/new.fon", "media/fx.fon"));
        } else {
            Write("media/fx.fon", changed);
        }
        if (!c.stay)
            LCD_SetFont(2);
        LCD_SetFont(1);
        LCD_Clear(0);
        LCD_PrintStringXY(0, 0, "A");
        EXPECT_EQ(c.want, Area(0, 0, 5, 7));
    }
}

TEST_F(Font, AFontFileThatAppearsLaterReplacesTheBuiltInFont)
{
    ASSERT_EQ(2, FONT_GetFromString("late"));
    std::string builtin_a = BuiltinFrame("A");
    LCD_SetFont(2);
    LCD_Clear(0);
    LCD_PrintStringXY(0, 0, "A");
    EXPECT_EQ(builtin_a, TEST_FramePBM());
    /* the same glyph numbers as the built-in font: ' ' to '~' first */
    std::vector<GlyphSpec> glyphs(95, kB);
    glyphs['A' - ' '] = kA;
    Write("media/late.fon", MakeFont(7, {{' ', '~'}}, glyphs));
    LCD_SetFont(1);
    LCD_SetFont(2);
    LCD_Clear(0);
    LCD_PrintStringXY(0, 0, "A");
    EXPECT_EQ(kAPic, Area(0, 0, 5, 7)) << "not the built-in glyph kept for font 2";
}

TEST_F(Font, MoreGlyphsThanTheCacheHolds)
{
    /* 400 glyphs of 1 to 8 columns, each its own picture */
    std::vector<GlyphSpec> glyphs;
    for (u32 i = 0; i < 400; i++) {
        GlyphSpec g;
        for (u32 col = 0; col <= i % 8; col++)
            g.columns.push_back(((i * 7 + col * 13) % 127) + 1);
        glyphs.push_back(g);
    }
    FONT_Reset();
    ASSERT_EQ(1, FONT_GetFromString("many"));
    Write("media/many.fon", MakeFont(7, {{0x100, 0x100 + 399}}, glyphs));
    LCD_SetFont(1);
    for (int pass = 0; pass < 3; pass++) {
        SCOPED_TRACE(pass);
        for (u32 i = 0; i < 400; i += (pass == 1 ? 3 : 1)) {
            LCD_Clear(0);
            LCD_PrintCharXY(0, 0, 0x100 + i);
            u16 w, h;
            LCD_GetCharDimensions(0x100 + i, &w, &h);
            ASSERT_EQ(glyphs[i].columns.size(), w) << i;
            ASSERT_EQ(GlyphPic(glyphs[i], 7), Area(0, 0, (int)w, 7)) << i;
        }
    }
    EXPECT_EQ("", TEST_Console());
}

/* ---- the bundled fonts ---- */

struct Bundled {
    const char *name;
    int height;
};
static const Bundled kBundled[] = {{"micro", 6}, {"small", 7}, {"normal", 9}, {"bold", 9}, {"big", 13}};

TEST_F(Font, BundledFontsCoverAsciiAndLatin1)
{
    for (auto &b : kBundled) {
        SCOPED_TRACE(b.name);
        FONT_Reset();
        ASSERT_EQ(1, FONT_GetFromString(b.name));
        ASSERT_EQ(0, LCD_SetFont(1));
        u16 w, h;
        u16 widest = 0;
        for (u32 c = 0x20; c <= 0xFF; c++) {
            if (c > 0x7E && c < 0xA0)
                continue;
            LCD_GetCharDimensions(c, &w, &h);
            EXPECT_EQ(b.height, h);
            EXPECT_GT(w, 0) << c;
            if (w > widest)
                widest = w;
            /* every letter and digit draws something, within its cell */
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7)) {
                LCD_Clear(0);
                LCD_PrintCharXY(3, 3, c);
                EXPECT_GT(CountOn(), 0) << c;
                std::string outside = Area(3 + w, 0, 128 - 3 - w, 64) + Area(0, 3 + b.height, 128, 64 - 3 - b.height);
                EXPECT_EQ(std::string::npos, outside.find('#')) << c;
            }
        }
        EXPECT_LE(widest, b.height); /* proportional glyphs stay narrow */
        /* a code point outside the font is drawn as its first glyph, the space */
        u16 sw, ew;
        LCD_GetCharDimensions(' ', &sw, &h);
        LCD_GetCharDimensions(0x20AC, &ew, &h);
        EXPECT_EQ(sw, ew);
        EXPECT_EQ("", TEST_Console());
    }
}

TEST_F(Font, MeasuredWidthMatchesWhatIsDrawn)
{
    const char *texts[] = {"Model setup", "Mixer\nLimits", "Ä Ö Ü ä ö ü ß", "élève à ça", "-100%", "12:34.5"};
    for (auto &b : kBundled) {
        FONT_Reset();
        ASSERT_EQ(1, FONT_GetFromString(b.name));
        ASSERT_EQ(0, LCD_SetFont(1));
        for (const char *t : texts) {
            SCOPED_TRACE(testing::Message() << b.name << ": " << t);
            u16 w, h;
            LCD_GetStringDimensions((const u8 *)t, &w, &h);
            LCD_Clear(0);
            LCD_PrintStringXY(0, 0, t);
            int maxx = -1, maxy = -1;
            for (int y = 0; y < 64; y++)
                for (int x = 0; x < 128; x++)
                    if (TEST_Pixel(x, y)) {
                        maxx = std::max(maxx, x);
                        maxy = std::max(maxy, y);
                    }
            /* the last glyph ends one spacing column before the width */
            EXPECT_EQ(w - 2, maxx);
            EXPECT_LT(maxy, h);
        }
    }
}

/* One glyph of the open font as rows of '#' and '.', drawn at (3, 3). */
static std::vector<std::string> GlyphRows(u32 c)
{
    u16 w, h;
    LCD_GetCharDimensions(c, &w, &h);
    LCD_Clear(0);
    LCD_PrintCharXY(3, 3, c);
    std::vector<std::string> rows;
    for (int y = 0; y < h; y++) {
        std::string r;
        for (int x = 0; x < w; x++)
            r += TEST_Pixel(3 + x, 3 + y) ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

static int Runs(const std::string &row)
{
    int n = 0;
    for (size_t i = 0; i < row.size(); i++)
        n += row[i] == '#' && (i == 0 || row[i - 1] == '.');
    return n;
}

/* Clear pixels of the glyph's box that cannot reach its edge: its counters. */
static int EnclosedPixels(std::vector<std::string> g)
{
    int h = (int)g.size(), w = h ? (int)g[0].size() : 0;
    std::vector<std::pair<int, int>> todo;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && g[y][x] == '.')
                todo.push_back({x, y});
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        if (x < 0 || y < 0 || x >= w || y >= h || g[y][x] != '.')
            continue;
        g[y][x] = 'o';
        todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    int n = 0;
    for (auto &r : g)
        for (char ch : r)
            n += ch == '.';
    return n;
}

static std::string Pic(const std::vector<std::string> &g)
{
    std::string s;
    for (auto &r : g)
        s += r + "\n";
    return s;
}

TEST_F(Font, BundledGlyphsStayReadable)
{
    for (auto &b : kBundled) {
        SCOPED_TRACE(b.name);
        FONT_Reset();
        ASSERT_EQ(1, FONT_GetFromString(b.name));
        ASSERT_EQ(0, LCD_SetFont(1));
        /* three-stroke letters show their middle stroke apart from the outer
         * ones on some row (on four columns "M" and "m" read as "H") */
        for (char c : std::string("MWmw")) {
            auto g = GlyphRows((u8)c);
            int most = 0;
            for (auto &r : g)
                most = std::max(most, Runs(r));
            EXPECT_EQ(3, most) << c << "\n" << Pic(g);
        }
        /* the decimal point and the colon's dots are solid, not a "+" */
        for (char c : std::string(".:")) {
            auto g = GlyphRows((u8)c);
            int top = -1, bottom = -1, left = 99, right = -1;
            for (int y = 0; y < (int)g.size(); y++)
                for (int x = 0; x < (int)g[y].size(); x++)
                    if (g[y][x] == '#') {
                        top = top < 0 ? y : top;
                        bottom = y;
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            ASSERT_GE(top, 0) << c;
            /* every row of a dot is as wide as the dot */
            for (int y = top; y <= bottom; y++) {
                std::string row = g[y].substr(left, right - left + 1);
                EXPECT_TRUE(row.find('#') == std::string::npos || row.find('.') == std::string::npos) << c << "\n"
                                                                                                      << Pic(g);
            }
        }
        /* letters and digits with a counter keep it (thickening must not
         * fill the one-column gaps of "0", "e", "o") */
        for (char c : std::string("0689ABDOPQRabdegopq")) {
            auto g = GlyphRows((u8)c);
            EXPECT_GT(EnclosedPixels(g), 0) << c << "\n" << Pic(g);
        }
    }
}

TEST_F(Font, UnderlinedFontsKeepTheirLastRowBlank)
{
    /* A title's underline is drawn on the last row of its text: in the fonts
     * that titles and sections use, no glyph may reach that row, or the
     * descenders of "g", "p", "y" vanish into the line. */
    for (const char *name : {"normal", "bold"}) {
        SCOPED_TRACE(name);
        FONT_Reset();
        ASSERT_EQ(1, FONT_GetFromString(name));
        ASSERT_EQ(0, LCD_SetFont(1));
        for (u32 c = 0x21; c <= 0xFF; c++) {
            if (c > 0x7E && c < 0xA1)
                continue;
            auto g = GlyphRows(c);
            EXPECT_EQ(std::string::npos, g.back().find('#')) << "U+" << std::hex << c << "\n" << Pic(g);
        }
        auto g = GlyphRows('g');
        EXPECT_NE(std::string::npos, g[g.size() - 2].find('#')) << "the descender sits just above it";
    }
}

static void golden_text(const char *name, const char *text)
{
    FONT_Reset();
    ASSERT_EQ(1, FONT_GetFromString(name));
    ASSERT_EQ(0, LCD_SetFont(1));
    LCD_SetFontColor(0xFFFF);
    LCD_PrintStringXY(1, 0, text);
}

static const char *kAscii = " !\"#$%&'()*+,-./\n"
                            "0123456789:;<=>?\n"
                            "@ABCDEFGHIJKLMNO\n"
                            "PQRSTUVWXYZ[\\]^_\n"
                            "`abcdefghijklmno\n"
                            "pqrstuvwxyz{|}~ Modell";
static const char *kLatin1 = "\xC2\xA0¡¢£¤¥¦§¨©ª«¬\xC2\xAD®¯\n"
                             "°±²³´µ¶·¸¹º»¼½¾¿\n"
                             "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏ\n"
                             "ÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß\n"
                             "àáâãäåæçèéêëìíîï\n"
                             "ðñòóôõö÷øùúûüýþÿ";

class FontGolden : public ScreenTest, public ::testing::WithParamInterface<const char *>
{
  protected:
    void SetUp() override { ScreenTest::SetUp(); }
    void TearDown() override { ScreenTest::TearDown(); }
};

TEST_P(FontGolden, Ascii)
{
    golden_text(GetParam(), kAscii);
    ExpectGolden(std::string("screen_text_") + GetParam() + "_ascii");
}

TEST_P(FontGolden, Latin1)
{
    golden_text(GetParam(), kLatin1);
    ExpectGolden(std::string("screen_text_") + GetParam() + "_latin1");
}

INSTANTIATE_TEST_SUITE_P(Bundled, FontGolden, ::testing::Values("micro", "small", "normal", "bold"));

TEST_F(Font, GoldenBigDigits)
{
    golden_text("big", "0123456789\n-12.5% 00:00\nVolt 7.4V \xC3\x84\xC3\xA9");
    /* a value box: 48 x 14, inverted */
    LCD_FillRect(80, 48, 48, 14, 1);
    LCD_SetFontColor(0);
    LCD_PrintStringXY(83, 49, "-88.8");
    ExpectGolden("screen_text_big");
}
