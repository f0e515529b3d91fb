/* The range test: when it is offered, ENTER starting and stopping it, the
 * power restored however the page is left, and the power the protocol
 * really writes to its radio chip. */
#include "../protocol/cyrf_fake.h"
#include "config/modelfile.h"
#include "main.h"
#include "page_fixture.h"
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

class RangeTest : public PageTest
{
  protected:
    void SetUp() override
    {
        PageTest::SetUp();
        Model.protocol = PROTOCOL_DEVO;
        Model.tx_power = TXPOWER_100mW;
        Transmitter.module_poweramp = 1 << CYRF6936;
    }
    void Open()
    {
        Start();
        PAGE_PushByID(PAGEID_MENU, 0);
        PAGE_PushByID(PAGEID_TXMENU, 0);
        PAGE_PushByID(PAGEID_RANGE, 0);
        GUI_RefreshScreen();
    }
    static std::string Text()
    {
        guiLabel_t *l = &gui_objs.u.range.label;
        return l->strCallback((guiObject_t *)l, l->cb_data);
    }
};

TEST_F(RangeTest, StartAndStopWithEnter)
{
    Open();
    EXPECT_EQ("Press ENT to start test.", Text());
    ExpectFrame("range_start");
    Press(BUT_ENTER);
    GUI_RefreshScreen();
    EXPECT_EQ(TXPOWER_100uW, Model.tx_power);
    EXPECT_EQ("Power reduced to 100uW\nfrom 100mW\nPress ENT to stop test.", Text());
    ExpectFrame("range_running");
    Press(BUT_ENTER);
    GUI_RefreshScreen();
    EXPECT_EQ(TXPOWER_100mW, Model.tx_power);
    ExpectFrame("range_start");
    /* EXIT during a test restores the power on the way out */
    Press(BUT_ENTER);
    ASSERT_EQ(TXPOWER_100uW, Model.tx_power);
    Press(BUT_EXIT);
    EXPECT_EQ(PAGEID_TXMENU, PAGE_GetID());
    EXPECT_EQ(TXPOWER_100mW, Model.tx_power);
}

TEST_F(RangeTest, EveryWayOutRestoresThePower)
{
    struct {
        const char *what;
        std::function<void()> leave;
    } ways[] = {
        {"EXIT held", [] { Hold(BUT_EXIT); }},
        {"a telemetry alarm's page pop", [] { PAGE_ShowTelemetryAlarm(); }},
        {"a page change", [] { PAGE_ChangeByID(PAGEID_MAIN, 0); }},
    };
    for (auto &w : ways) {
        SCOPED_TRACE(w.what);
        Model.tx_power = TXPOWER_30mW;
        Open();
        Press(BUT_ENTER);
        ASSERT_EQ(TXPOWER_100uW, Model.tx_power);
        w.leave();
        EXPECT_NE(PAGEID_RANGE, PAGE_GetID());
        EXPECT_EQ(TXPOWER_30mW, Model.tx_power);
    }
}

TEST_F(RangeTest, NotOfferedWithoutAmplifierOrAtTheLowestPower)
{
    struct {
        const char *what;
        u8 poweramp;
        u8 power;
        u8 protocol;
    } cases[] = {
        {"no amplifier", 0, TXPOWER_150mW, PROTOCOL_DEVO},
        {"already 100uW", 1 << CYRF6936, TXPOWER_100uW, PROTOCOL_DEVO},
        {"no module (PPM)", 0xFF, TXPOWER_150mW, PROTOCOL_PPM},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Transmitter.module_poweramp = c.poweramp;
        Model.tx_power = c.power;
        Model.protocol = c.protocol;
        Open();
        EXPECT_EQ("No range test possible.", Text());
        ExpectFrame("range_impossible");
        Press(BUT_ENTER);
        EXPECT_EQ(c.power, Model.tx_power);
        Press(BUT_EXIT);
        EXPECT_EQ(PAGEID_TXMENU, PAGE_GetID());
    }
}

TEST_F(RangeTest, RangeTestCallIsIdempotent)
{
    Open();
    RANGE_test(0);
    EXPECT_EQ(TXPOWER_100mW, Model.tx_power);
    RANGE_test(1);
    RANGE_test(1); /* a second start must not take 100uW as the power to restore */
    RANGE_test(0);
    EXPECT_EQ(TXPOWER_100mW, Model.tx_power);
}

/* The protocol picks the model's power up by itself: DEVO writes it to the
 * chip's transmit configuration before every hop. */
TEST_F(RangeTest, ProtocolWritesTheLowPowerAndThenTheOldOne)
{
    FakeCyrf chip;
    static const u8 mfg[6] = {0x12, 0xC6, 0x57, 0x78, 0x9A, 0xBC};
    memcpy(chip.mfg, mfg, 6);
    chip.tx_irq = CYRF_TXC_IRQ;
    chip.attach();
    Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBBu;
    Transmitter.module_enable[CYRF6936].pin = 1 << 12;
    Model.fixed_id = 123456;
    Model.proto_opts[0] = 1; /* telemetry off */
    Open();
    PROTOCOL_Init(1);
    /* the power levels written to the chip from bus event `from` on */
    auto powers = [](size_t from) {
        std::set<u8> v;
        for (u8 w : cyrf_writes_to(cyrf_xacts(from), CYRF_03_TX_CFG))
            v.insert(w & CYRF_PA_MASK);
        return v;
    };
    size_t from = test_bus.size();
    TEST_RunTicks(2400 * 12);
    EXPECT_EQ(std::set<u8>({TXPOWER_100mW}), powers(from));
    Press(BUT_ENTER);
    from = test_bus.size();
    TEST_RunTicks(2400 * 12);
    EXPECT_EQ(std::set<u8>({TXPOWER_100uW}), powers(from));
    Press(BUT_EXIT);
    from = test_bus.size();
    TEST_RunTicks(2400 * 12);
    EXPECT_EQ(std::set<u8>({TXPOWER_100mW}), powers(from));
    PROTOCOL_DeInit();
}

static std::string slurp(const char *path)
{
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

/* Power-off while the test runs: the model is saved with its own power. */
TEST_F(RangeTest, PowerOffDuringTheTestSavesTheOldPower)
{
    CONFIG_ReadModel(1);
    ASSERT_EQ(TXPOWER_150mW, Model.tx_power);
    std::string before = slurp("models/model1.ini");
    Open();
    Press(BUT_ENTER);
    ASSERT_EQ(TXPOWER_100uW, Model.tx_power);
    gui.powerdown = 1;
    Transmitter.music_shutdown = 0;
    EXPECT_THROW(EventLoop(), TestShutdown);
    gui.powerdown = 0;
    EXPECT_EQ(before, slurp("models/model1.ini")) << "nothing else changed: nothing written";
    /* with another change the model is written, with the power it had */
    CONFIG_ReadModel(1);
    Open();
    Press(BUT_ENTER);
    Model.trims[0].value[0] = 5;
    gui.powerdown = 1;
    EXPECT_THROW(EventLoop(), TestShutdown);
    gui.powerdown = 0;
    std::string after = slurp("models/model1.ini");
    EXPECT_NE(before, after);
    EXPECT_NE(std::string::npos, after.find("tx_power=150mW"));
}
