/* The bundled default data directory reads cleanly with this system's readers. */
#include "cfg_tempdir.h"
#include "config/display.h"
#include "config/txfile.h"
#include "screen/128x64x1/lcd.h"
#include "testhost.h"
#include "tx.h"
#include <string>

class Bundled : public CfgDir {
  protected:
    void SetUp() override
    {
        CfgDir::SetUp();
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
    EXPECT_EQ(0, memcmp(&loaded, &Transmitter, sizeof(loaded)));
    CONFIG_WriteTx();
    EXPECT_EQ(bundled, Read("tx.ini"));
}

TEST_F(Bundled, HardwareEnablesAllFourRadioModules)
{
    CONFIG_LoadTx();
    const u32 ports[] = {0xBBBBBBBBu, 0xAAAAAAAAu, 0xAAAAAAAAu, 0xAAAAAAAAu};
    const u16 pins[] = {1 << 12, 1 << 13, 1 << 14, 1 << 15};
    for (int m = CYRF6936; m <= NRF24L01; m++) {
        EXPECT_EQ(ports[m], Transmitter.module_enable[m].port) << m;
        EXPECT_EQ(pins[m], Transmitter.module_enable[m].pin) << m;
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
