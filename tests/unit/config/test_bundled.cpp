/* The bundled default data directory reads cleanly with this system's readers. */
#include "cfg_tempdir.h"
#include "config/display.h"
#include "config/language.h"
#include "config/txfile.h"
#include "screen/128x64x1/lcd.h"
#include "testhost.h"
#include "tx.h"
#include <string>
#include <strings.h>
#include <vector>

class Bundled : public CfgDir
{
  protected:
    void SetUp() override
    {
        // The base class must go first: it creates the temporary directory and changes into it,
        // and the copy below has the current directory as its target.
        CfgDir::SetUp();
        // The trailing "/." copies the contents of the folder, so tx.ini lands directly in the
        // current directory.
        std::string cmd = std::string("cp -r ") + ORV_SOURCE_DIR + "/filesystem/devo12e/. .";
        ASSERT_EQ(0, system(cmd.c_str()));
        TEST_Reset();
        FONT_Reset();
    }
};

TEST_F(Bundled, TxIniIsTheDefaultRecordAsTheWriterWritesIt)
{
    std::string bundled = Read("tx.ini");
    CONFIG_LoadTx();
    struct Transmitter loaded = Transmitter;
    /* the same record as with no tx.ini at all */
    rename("tx.ini", "tx.ini.bundled");
    CONFIG_LoadTx();
    // The comparison covers every byte of the record, padding included, so the second load must
    // leave nothing over from the first.
    EXPECT_EQ(0, memcmp(&loaded, &Transmitter, sizeof(loaded)));
    CONFIG_WriteTx();
    // The bundled file was renamed above, so this reads what the writer has just produced. The
    // text must match byte for byte, which makes any change of the writer's format or defaults
    // call for a new bundled file.
    EXPECT_EQ(bundled, Read("tx.ini"));
}

TEST_F(Bundled, HardwareEnablesAllFourRadioModules)
{
    CONFIG_LoadTx();
    // Both tables are indexed by module number, so their order must follow the module enum from
    // CYRF6936 to NRF24L01.
    const u32 ports[] = {0xBBBBBBBBu, 0xAAAAAAAAu, 0xAAAAAAAAu, 0xAAAAAAAAu};
    const u16 pins[] = {1 << 12, 1 << 13, 1 << 14, 1 << 15};
    for (int m = CYRF6936; m <= NRF24L01; m++) {
        EXPECT_EQ(ports[m], Transmitter.module_enable[m].port) << m;
        EXPECT_EQ(pins[m], Transmitter.module_enable[m].pin) << m;
        // The power amplifier setting is a bit mask with one bit for each module number.
        EXPECT_TRUE(Transmitter.module_poweramp & (1 << m)) << m;
    }
    EXPECT_EQ(0u, Transmitter.module_enable[MULTIMOD].port);
    EXPECT_EQ(2, Transmitter.extra_hardware & 2);
    /* nothing but the four pin reports */
    EXPECT_EQ("Set CYRF6936 Enable: B12 port: bbbbbbbb pin: 1000\n"
              "Set A7105 Enable: A13 port: aaaaaaaa pin: 2000\n"
              "Set CC2500 Enable: A14 port: aaaaaaaa pin: 4000\n"
              "Set NRF24L01 Enable: A15 port: aaaaaaaa pin: 8000\n",
              TEST_Console());
}

TEST_F(Bundled, ThemeSetsEveryStyleWithExistingFonts)
{
    EXPECT_EQ(0, CONFIG_ReadDisplay());
    EXPECT_EQ("", TEST_Console());
    for (int i = 0; i < LAST_FONT; i++) {
        const LabelDesc &d = Display.font[i];
        EXPECT_NE(0, d.font) << DISPLAY_StyleNames[i];
        // Text in the colour of its own background could not be read.
        EXPECT_NE(d.font_color, d.fill_color) << DISPLAY_StyleNames[i] << ": text would not show";
        /* the number opens a font file of the data directory */
        LCD_SetFont(d.font);
        EXPECT_EQ(d.font, LCD_GetFont()) << DISPLAY_StyleNames[i];
    }
    EXPECT_EQ("", TEST_Console());
    EXPECT_GT(Display.metrics.header_height, 0);
    EXPECT_GT(Display.metrics.line_space, 0);
    EXPECT_GE(Display.metrics.line_space, Display.metrics.line_height);
    EXPECT_EQ(0xFFFF, Display.listbox.fg_color);
    EXPECT_EQ(0xFFFF, Display.bargraph.fg_color_pos);
    EXPECT_EQ(0xFFFF, Display.trim.fg_color_neg);
    EXPECT_EQ(0, Display.flags & (BAR_TRANSPARENT | TRIM_TRANSPARENT));
}

/* Every bundled language loads whole through the firmware's reader and
 * answers each of its entries with its own translation. */
TEST_F(Bundled, LanguageFilesLoadWhole)
{
    std::vector<std::string> files;
    ASSERT_TRUE(FS_OpenDir("language"));
    char name[13];
    while (FS_ReadDir(name)) {
        if (strncasecmp(name, "lang", 4) == 0)
            files.push_back(name);
    }
    FS_CloseDir();
    ASSERT_GE(files.size(), 2u);
    // Language numbers start at 1 and follow the order in which the directory is read, so
    // files[idx - 1] must be the file the reader picks for idx.
    for (size_t idx = 1; idx <= files.size(); idx++) {
        TEST_ClearConsole();
        ASSERT_EQ(1, CONFIG_ReadLang((u8)idx));
        EXPECT_EQ(idx, Transmitter.language);
        EXPECT_EQ("", TEST_Console()) << files[idx - 1];
        std::string text = Read("language/" + files[idx - 1]);
        std::vector<std::pair<std::string, std::string>> pairs;
        size_t pos = 0;
        std::vector<std::string> lines;
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            if (nl == std::string::npos)
                nl = text.size();
            lines.push_back(text.substr(pos, nl - pos));
            pos = nl + 1;
        }
        // The bound makes sure a source line has a line after it to hold its translation. A ":"
        // line at the very end is dropped.
        for (size_t i = 0; i + 1 < lines.size(); i++) {
            if (lines[i][0] != ':')
                continue;
            char en[LANG_MAX_LINE], tr[LANG_MAX_LINE];
            strlcpy(en, lines[i].c_str() + 1, sizeof(en));
            strlcpy(tr, lines[i + 1].c_str(), sizeof(tr));
            fix_crlf(en);
            fix_crlf(tr);
            pairs.push_back({en, tr});
            // Steps over the translation, so one that itself starts with ":" is not taken for a
            // source text.
            i++;
        }
        // Guards the loop below, which would pass without checking anything if no pairs were
        // found.
        ASSERT_GT(pairs.size(), 50u) << files[idx - 1];
        for (size_t i = 0; i < pairs.size(); i++) {
            /* the first entry of a hash answers for it */
            size_t first = i;
            // Entries are told apart by a 16-bit hash, so two texts can share one. If entries 3
            // and 40 collide, looking up entry 40 is expected to give the translation of entry 3.
            for (size_t j = 0; j < i; j++) {
                if (fnv_16_str(pairs[j].first.c_str()) == fnv_16_str(pairs[i].first.c_str())) {
                    first = j;
                    break;
                }
            }
            EXPECT_EQ(pairs[first].second, _tr(pairs[i].first.c_str())) << files[idx - 1] << ": " << pairs[i].first;
        }
        // A text without an entry comes back unchanged.
        const char *untranslated = "no such text in any language";
        EXPECT_EQ(untranslated, _tr(untranslated));
    }
    // The chosen language is global and outlives this fixture, so it is set back to number 0.
    CONFIG_ReadLang(0);
}
