/*
 * The tests write small theme files into a temporary directory, read them with CONFIG_ReadDisplay
 * and check the global Display record, the return value and the console messages. Load does the
 * writing and reading in one step, and each read is expected to start from default styles and
 * zeroed settings, so cases do not affect one another. Between them the tests cover colour
 * conversion, defaults, section and style names, box types, and which mistakes are reported or
 * passed over.
 */
#include "cfg_tempdir.h"
#include "config/display.h"
#include "screen/128x64x1/lcd.h"
#include "testhost.h"
#include <functional>
#include <string>

class DisplayCfg : public CfgDir
{
  protected:
    void SetUp() override
    {
        // Must come before any file is written, since it changes into the temporary directory that
        // the relative paths refer to.
        CfgDir::SetUp();
        TEST_Reset();
        FONT_Reset();
    }
    u8 Load(const std::string &text)
    {
        Write("media/config.ini", text);
        // Clears messages of earlier loads, so that a test can compare the whole console text with
        // what this one read printed.
        TEST_ClearConsole();
        FONT_Reset();
        return CONFIG_ReadDisplay();
    }
};

TEST_F(DisplayCfg, Color565AgainstChannelSplit)
{
    const u32 colours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0x808080, 0x07070F, 0xF8FCF8};
    for (u32 v : colours) {
        u32 r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
        // Red and blue keep their upper five bits and green its upper six. For 0x123456 that is 2,
        // 13 and 10, packed as 0x1000 + 0x1A0 + 0xA = 0x11AA.
        EXPECT_EQ((u16)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)), DISPLAY_Color565(v)) << std::hex << v;
    }
    // Fixed results as a second check that does not depend on the formula above.
    EXPECT_EQ(0xFFFF, DISPLAY_Color565(0xFFFFFF));
    EXPECT_EQ(0xF800, DISPLAY_Color565(0xFF0000));
}

TEST_F(DisplayCfg, MissingFileKeepsDefaultStyle)
{
    // A leftover value that the read must clear even though there is no file to read.
    Display.select_width = 9;
    EXPECT_NE(0, CONFIG_ReadDisplay());
    EXPECT_EQ(7, Display.font[0].font);
    EXPECT_EQ(0xFFFF, Display.font[0].font_color);
    // The expected record is zeroed first because the comparison below covers all its bytes,
    // including any padding.
    struct display_settings want;
    memset(&want, 0, sizeof(want));
    /* every style the theme leaves out looks like the default style, so
     * that no text is drawn invisibly in colour 0 */
    for (int i = 0; i < LAST_FONT; i++) {
        want.font[i].font = 7;
        want.font[i].font_color = 0xFFFF;
    }
    EXPECT_EQ(0, memcmp(&want, &Display, sizeof(want)));
    EXPECT_EQ("", TEST_Console());
}

TEST_F(DisplayCfg, StyleSections)
{
    // The unknown key in this section is passed over: the result stays 0 and nothing is printed.
    // The key bg_color ends up in fill_color.
    EXPECT_EQ(0, Load("[font:title]\nfont_color=ffffff\nfont=Bold\nbg_color=ff0000\noutline_color=0000ff\n"
                      "box_type=underline\nunknown=1\n"));
    const LabelDesc &t = Display.font[TITLE_FONT];
    EXPECT_EQ(0xFFFF, t.font_color);
    EXPECT_EQ(0xF800, t.fill_color);
    EXPECT_EQ(0x001F, t.outline_color);
    EXPECT_EQ(LABEL_UNDERLINE, t.style);
    EXPECT_EQ(FONT_GetFromString("bold"), t.font);
    EXPECT_NE(0, t.font);
    EXPECT_EQ("", TEST_Console());

    /* every style name reaches its own entry, with any separator and case */
    for (int i = 0; i < LAST_FONT; i++) {
        // Upper-case names joined with "_" complement the lower-case "font:title" above.
        std::string name = DISPLAY_StyleNames[i];
        for (char &ch : name)
            ch = (char)toupper(ch);
        EXPECT_EQ(0, Load("[FONT_" + name + "]\nfont_color=0000ff\n")) << name;
        // Changing the default style (i = 0) must colour every entry 0x001F. Changing another, say
        // i = 2, must colour only entry 2, while entry 3 and the default stay at 0xFFFF.
        for (int j = 0; j < LAST_FONT; j++)
            EXPECT_EQ(i == j ? 0x001F : (j == 0 || i != 0 ? 0xFFFF : 0x001F), Display.font[j].font_color)
                << name << j; /* the styles left out follow the default style */
    }
}

TEST_F(DisplayCfg, AValueThatIsNoColourKeepsTheColour)
{
    /* before, "zz" read as colour 0: text in it was invisible */
    EXPECT_EQ(0, Load("[font:default]\nfont_color=zz\n[font:title]\nfont_color=ffffff\nbg_color=12x\n"
                      "[bargraph]\nfg_color=\n[select]\ncolor=00ff00\n"));
    // This is the built-in default, still there after the bad value was refused.
    EXPECT_EQ(0xFFFF, Display.font[DEFAULT_FONT].font_color);
    EXPECT_EQ(0xFFFF, Display.font[TITLE_FONT].font_color);
    // "12x" is refused as a whole; its leading digits are not used.
    EXPECT_EQ(0, Display.font[TITLE_FONT].fill_color);
    // A good colour after the three bad ones is still applied, and the result above is 0: a bad
    // colour is reported but does not fail the read.
    EXPECT_EQ(0x07E0, Display.select_color);
    EXPECT_EQ("Couldn't parse colour: zz\nCouldn't parse colour: 12x\nCouldn't parse colour: \n", TEST_Console());
}

TEST_F(DisplayCfg, BoxTypes)
{
    /* each name after an "outline" line; a name not in the list leaves the box */
    struct Case {
        const char *name;
        enum LabelType type;
    } cases[] = {
        {"none", LABEL_NO_BOX},         {"center", LABEL_CENTER},
        {"FILL", LABEL_FILL},           {"outline", LABEL_BOX},
        {"squarebox", LABEL_SQUAREBOX}, {"underline", LABEL_UNDERLINE},
        {"Inverted", LABEL_INVERTED},   {"bracket", LABEL_BOX},
        {"transparent", LABEL_BOX},     {"", LABEL_BOX},
        {"centre", LABEL_BOX},
    };
    for (const Case &c : cases) {
        // The first box_type puts every case at LABEL_BOX, so an accepted name has to change it,
        // while an unknown one such as "centre" shows that the earlier value survives.
        EXPECT_EQ(0, Load(std::string("[font:bigbox]\nbox_type=outline\nbox_type=") + c.name + "\n"));
        EXPECT_EQ(c.type, Display.font[BIGBOX_FONT].style) << c.name;
    }
}

TEST_F(DisplayCfg, SectionRulesAndMessages)
{
    struct Case {
        const char *text;
        // Zero when the file was read without error. In the two failing cases it equals the number
        // of the offending line: 2 for the value under the unknown font, 1 for the garbage line.
        // Keys that merely could not be handled still give 0.
        u8 result;
        // Runs after the load and looks only at the global Display record, so it needs no
        // captures.
        std::function<bool()> check;
        // The complete expected output, so an empty string also demands that nothing is printed.
        const char *console;
    } cases[] = {
        {"[font]\nfont=normal\n", 0, [] { return Display.font[0].font == 7; }, "Could not handle [font] font=normal\n"},
        {"[font:]\nfont=normal\n", 0, [] { return true; }, "Could not handle [font:] font=normal\n"},
        {"[font:nosuch]\nfont_color=0\n", 2, [] { return Display.font[0].font_color == 0xFFFF; },
         "Couldn't parse font: font:nosuch\n"},
        {"[bargraph]\nfg_color=ffffff\nfg_color=000000\nbg_color=ff0000\n", 0,
         [] {
             auto &b = Display.bargraph;
             // fg_color sets all three foreground colours at once, and the last line for a key
             // wins.
             return b.fg_color_pos == 0 && b.fg_color_neg == 0 && b.fg_color_zero == 0 && b.bg_color == 0xF800;
         },
         ""},
        {"[bargraph]\nfg_color=ffffff\nfg_color_neg=0000ff\noutline_color=00ff00\nwhatever=1\n", 0,
         [] {
             auto &b = Display.bargraph;
             // A key for a single colour overrides the general one given before it, leaving the
             // other two as they were.
             return b.fg_color_pos == 0xFFFF && b.fg_color_neg == 0x1F && b.fg_color_zero == 0xFFFF &&
                    b.outline_color == 0x07E0;
         },
         ""},
        {"[bargraph]\ntransparent=1\ntransparent=0\n", 0, [] { return Display.flags == 0; }, ""},
        {"[bargraph]\ntransparent=1\n[trim]\ntransparent=2\nfg_color_zero=ffffff\n", 0,
         [] {
             // Any non-zero number switches transparency on, 2 as well as 1. The two sections have
             // separate flag bits, and a trim colour does not reach the bar graph.
             return Display.flags == (BAR_TRANSPARENT | TRIM_TRANSPARENT) && Display.trim.fg_color_zero == 0xFFFF &&
                    Display.bargraph.fg_color_zero == 0;
         },
         ""},
        {"[general]\nbat_icon=1\nheader_time=1\n", 0, [] { return Display.flags == SHOW_BAT_ICON; }, ""},
        {"[general]\nbat_icon=1\nbat_icon=0\n", 0, [] { return Display.flags == 0; }, ""},
        {"[general]\nheader_height=11\nheader_widget_height=10\nline_height=9\nline_space=300\n", 0,
         [] {
             auto &m = Display.metrics;
             // line_space is kept in eight bits, so 300 becomes 300 - 256 = 44.
             return m.header_height == 11 && m.header_widget_height == 10 && m.line_height == 9 && m.line_space == 44;
         },
         ""},
        {"[general]\ncolor=ffffff\n", 0, [] { return Display.select_color == 0; },
         "Could not handle [general] color=ffffff\n"},
        {"[select]\nwidth=2\ncolor=ffffff\n", 0,
         [] { return Display.select_width == 2 && Display.select_color == 0xFFFF; }, ""},
        {"[keyboard]\nfont=small\nbg_color=ffffff\nbg_key1=ff0000\nfg_key1=00ff00\nbg_key2=0000ff\n"
         "fg_key2=080808\nbg_key3=ffffff\nfg_key3=f80000\n",
         0,
         [] {
             auto &k = Display.keyboard;
             // 080808 becomes 0x0841: red 1 << 11, green 2 << 5 and blue 1.
             return k.font == FONT_GetFromString("small") && k.fill_color == 0xFFFF && k.bg_key1 == 0xF800 &&
                    k.fg_key1 == 0x07E0 && k.bg_key2 == 0x001F && k.fg_key2 == 0x0841 && k.bg_key3 == 0xFFFF &&
                    k.fg_key3 == 0xF800;
         },
         ""},
        {"[listbox]\nfont=micro\nbg_color=ffffff\nfg_color=ff0000\nbg_select=00ff00\nfg_select=0000ff\n", 0,
         [] {
             auto &l = Display.listbox;
             return l.font == FONT_GetFromString("micro") && l.bg_color == 0xFFFF && l.fg_color == 0xF800 &&
                    l.bg_select == 0x07E0 && l.fg_select == 0x001F;
         },
         ""},
        {"[listbox]\nbg_bar=ffffff\n", 0, [] { return Display.listbox.bg_bar == 0; },
         "Could not handle [listbox] bg_bar=ffffff\n"},
        {"[scrollbar]\nbg_color=ffffff\nfg_color=ff0000\n", 0,
         [] { return Display.scrollbar.bg_color == 0xFFFF && Display.scrollbar.fg_color == 0xF800; }, ""},
        {"[xygraph]\nbg_color=ffffff\nfg_color=ff0000\naxis_color=00ff00\ngrid_color=0000ff\n"
         "point_color=080808\noutline_color=f80000\n",
         0,
         [] {
             auto &g = Display.xygraph;
             // The cases after this one show that "xygraph2" and "trims" are refused, while
             // "generalities" and "selection" are accepted as [general] and [select], so not every
             // section name is compared in full.
             return g.bg_color == 0xFFFF && g.fg_color == 0xF800 && g.axis_color == 0x07E0 && g.grid_color == 0x001F &&
                    g.point_color == 0x0841 && g.outline_color == 0xF800;
         },
         ""},
        {"[xygraph2]\nbg_color=ffffff\n", 0, [] { return Display.xygraph.bg_color == 0; },
         "Could not handle [xygraph2] bg_color=ffffff\n"},
        {"[trims]\nfg_color=ffffff\n", 0, [] { return Display.trim.fg_color_pos == 0; },
         "Could not handle [trims] fg_color=ffffff\n"},
        {"[generalities]\nline_height=4\n[selection]\nwidth=3\n", 0,
         [] { return Display.metrics.line_height == 4 && Display.select_width == 3; }, ""},
        {"[theme]\nname=x\n", 0, [] { return true; }, "Could not handle [theme] name=x\n"},
        {"garbage line\n[font:title]\nfont_color=ffffff\n", 1,
         [] { return Display.font[TITLE_FONT].font_color == 0xFFFF; }, ""},
    };
    for (const Case &c : cases) {
        // Load must run before the check and the console comparison, as both look at what it left
        // behind. The text is printed on failure because the cases have no names.
        EXPECT_EQ(c.result, Load(c.text)) << c.text;
        EXPECT_TRUE(c.check()) << c.text;
        EXPECT_EQ(c.console, TEST_Console()) << c.text;
    }
}
