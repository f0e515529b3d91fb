/* The transmitter configuration list, the language list and the stick
 * calibration, driven through the real button handler. */
#include "clock.h"
#include "config/txfile.h"
#include "page_fixture.h"
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"
#include "target/common/emu/emu.h"
#include <functional>
#include <map>
#include <stdio.h>
#include <sys/stat.h>

// Shorthand for the page's own widgets. The tests use it to reach a row of the list by number,
// then drive that row with buttons and compare the Transmitter record, the row's text or the drawn
// frame.
#define TXGUI (gui_objs.u.tx)

/* The number of language file `file` as the reader counts them, or 0. */
static int language_number(const char *file)
{
    // Room for 12 characters and the terminator, the length of an 8.3 file name.
    char name[13];
    // Numbers start at 1 because 0 selects the built-in English. The loop ends at the first number
    // for which the reader reports no file.
    for (int i = 1; CONFIG_LanguageFile((u8)i, name, sizeof(name)); i++)
        if (strcmp(name, file) == 0)
            return i;
    // 0 is also the number of the built-in language, so a caller has to tell "not found" apart
    // before loading it.
    return 0;
}

class TxConfig : public PageTest
{
  protected:
    void TearDown() override
    {
        // The loaded translation is global state. Going back to the built-in texts here, even
        // after a failed assertion, keeps the next test's frames and strings in English.
        CONFIG_ReadLang(0);
        PageTest::TearDown();
    }
    // Pushes the pages in the order a user would reach them, so that EXIT on the list has the
    // transmitter menu to return to. Tests that put values into Transmitter before this call count
    // on them surviving it.
    void Open()
    {
        Start();
        PAGE_PushByID(PAGEID_MENU, 0);
        PAGE_PushByID(PAGEID_TXMENU, 0);
        PAGE_PushByID(PAGEID_TXCFG, 0);
        GUI_RefreshScreen();
    }
    /* Selects the value widget of row `row`, scrolling the list to it. */
    static guiObject_t *Select(int row)
    {
        guiObject_t *o = GUI_ShowScrollableRowCol(&TXGUI.scrollable, row, 0);
        GUI_SetSelected(o);
        return o;
    }
    // Asks the widget's own callback for its text with a direction of 0, which reads the value
    // without stepping it. The cast is unchecked, so `o` must be a text select. The result is
    // copied into a std::string and so does not change with later callback calls.
    static std::string Text(guiObject_t *o)
    {
        guiTextSelect_t *ts = (guiTextSelect_t *)o;
        return ts->ValueCB(o, 0, ts->cb_data);
    }
};

TEST_F(TxConfig, FirstWindowFrame)
{
    Open();
    EXPECT_EQ(PAGEID_TXCFG, PAGE_GetID());
    ExpectFrame("txcfg");
    // The selection starts on row 0, so three steps reach row 3.
    Press(BUT_DOWN);
    Press(BUT_DOWN);
    Press(BUT_DOWN); /* Buzz volume: the list scrolls */
    GUI_RefreshScreen();
    ExpectFrame("txcfg_buzz");
}

TEST_F(TxConfig, GermanAndFrenchFrames)
{
    for (auto [file, frame] : {std::pair{"lang.de", "txcfg_de"}, std::pair{"lang.fr", "txcfg_fr"}}) {
        int n = language_number(file);
        ASSERT_GT(n, 0) << file;
        // The language has to be loaded before the page opens, so that the page is built and drawn
        // with the translated texts.
        ASSERT_EQ(1, CONFIG_ReadLang((u8)n));
        Open();
        ExpectFrame(frame);
        CONFIG_ReadLang(0);
    }
}

TEST_F(TxConfig, LcdSectionWithDimmerOff)
{
    // A timer of 0 reads "Off" and disables row 12, the dimmer target. It is set before Open() so
    // that the first drawing already shows the row disabled.
    Transmitter.auto_dimmer.timer = 0;
    Open();
    guiObject_t *target = Select(12);
    GUI_RefreshScreen();
    ExpectFrame("txcfg_lcd");
    EXPECT_FALSE(GUI_IsTextSelectEnabled(target));
    /* a disabled dimmer target ignores steps */
    Transmitter.auto_dimmer.backlight_dim_value = 3;
    Press(BUT_RIGHT);
    EXPECT_EQ(3, Transmitter.auto_dimmer.backlight_dim_value);
    /* a dimmer time enables it, "Off" disables it again */
    Select(11);
    // One short step on row 11 takes the timer from 0 to 5000 ms.
    Press(BUT_RIGHT);
    EXPECT_EQ(5000u, Transmitter.auto_dimmer.timer);
    // Fetched again because Select(11) may have scrolled the list since the first pointer was
    // taken. The assertion below stops the test if row 12 has no widget.
    target = GUI_GetScrollableObj(&TXGUI.scrollable, 12, 0);
    ASSERT_TRUE(target);
    EXPECT_TRUE(GUI_IsTextSelectEnabled(target));
    // Row 11 is still selected, so this steps the timer from 5000 back to 0 and not the dimmer
    // target.
    Press(BUT_LEFT);
    EXPECT_EQ(0u, Transmitter.auto_dimmer.timer);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(target));
}

/* Each selector at both ends of its range: a short step, then a long one. */
struct Field {
    const char *name;
    int row;
    // Writes the record directly, without going through the page, so a test can place a value at
    // either end of the range.
    std::function<void(s32)> set;
    std::function<s32(void)> get;
    // In the units of the stored record, not of the text: the dimmer time runs to 120000 ms and
    // shows "02:00", the battery alarm starts at 5500 and shows " 5.50V".
    s32 min, max, shortstep, longstep;
    // Compared character for character, including the leading space that pads " 5.50V" to the
    // width of "12.00V".
    const char *min_text, *max_text;
};

static std::vector<Field> fields()
{
    // Both names are references into the global Transmitter, so the lambdas that capture them stay
    // valid after this function returns. A local copy in their place would leave the lambdas
    // dangling.
    struct Transmitter &t = Transmitter;
    auto &c = Transmitter.countdown_timer_settings;
    // Rows 0 and 2 are missing because they are buttons that open the language list and the
    // calibration. The two unit rows overwrite the whole of t.telem, so setting one clears the
    // other's flag; each getter looks at its own bit.
    return {
        {"mode", 1, [&](s32 v) { t.mode = v; }, [&] { return (s32)t.mode; }, 1, 4, 1, 1, "Mode 1", "Mode 4"},
        {"volume", 3, [&](s32 v) { t.volume = v; }, [&] { return (s32)t.volume; }, 0, 10, 1, 1, "Off", "10"},
        {"vibration", 4, [&](s32 v) { t.vibration_state = v; }, [&] { return (s32)t.vibration_state; }, 0, 1, 1, 1,
         "Off", "On"},
        {"power alarm", 5, [&](s32 v) { t.power_alarm = v; }, [&] { return (s32)t.power_alarm; }, 0, 60, 1, 5, "Off",
         "60mn"},
        {"batt alarm", 6, [&](s32 v) { t.batt_alarm = v; }, [&] { return (s32)t.batt_alarm; }, 5500, 12000, 10, 500,
         " 5.50V", "12.00V"},
        {"alarm interval", 7, [&](s32 v) { t.batt_warning_interval = v; }, [&] { return (s32)t.batt_warning_interval; },
         0, 60, 5, 30, "Off", "01:00"},
        {"shutdown tune", 8, [&](s32 v) { t.music_shutdown = v; }, [&] { return (s32)t.music_shutdown; }, 0, 1, 1, 1,
         "Off", "On"},
        {"backlight", 9, [&](s32 v) { t.backlight = v; }, [&] { return (s32)t.backlight; }, 0, 10, 1, 1, "Off", "10"},
        {"contrast", 10, [&](s32 v) { t.contrast = v; }, [&] { return (s32)t.contrast; }, 0, 10, 1, 1, "Off", "10"},
        {"dimmer time", 11, [&](s32 v) { t.auto_dimmer.timer = v; }, [&] { return (s32)t.auto_dimmer.timer; }, 0,
         120000, 5000, 10000, "Off", "02:00"},
        {"dimmer target", 12, [&](s32 v) { t.auto_dimmer.backlight_dim_value = v; },
         [&] { return (s32)t.auto_dimmer.backlight_dim_value; }, 0, 10, 1, 1, "Off", "10"},
        {"prealert time", 13, [&](s32 v) { c.prealert_time = v; }, [&] { return (s32)c.prealert_time; }, 0, 60000, 5000,
         10000, "Off", "01:00"},
        {"prealert interval", 14, [&](s32 v) { c.prealert_interval = v; }, [&] { return (s32)c.prealert_interval; }, 0,
         60000, 1000, 5000, "Off", "60"},
        {"timeup interval", 15, [&](s32 v) { c.timeup_interval = v; }, [&] { return (s32)c.timeup_interval; }, 0, 60000,
         1000, 5000, "Off", "60"},
        {"temperature", 16, [&](s32 v) { t.telem = v ? TELEMUNIT_FAREN : 0; },
         [&] { return (t.telem & TELEMUNIT_FAREN) ? 1 : 0; }, 0, 1, 1, 1, "Celsius", "Fahren"},
        {"length", 17, [&](s32 v) { t.telem = v ? TELEMUNIT_FEET : 0; },
         [&] { return (t.telem & TELEMUNIT_FEET) ? 1 : 0; }, 0, 1, 1, 1, "Meter", "Foot"},
    };
}

TEST_F(TxConfig, EverySettingStepsWithinItsRange)
{
    Open();
    for (const Field &f : fields()) {
        SCOPED_TRACE(f.name);
        // Set anew on each pass, since the dimmer time row changes it. It must come before
        // f.set(), or it would overwrite the minimum that the dimmer time row is about to test.
        Transmitter.auto_dimmer.timer = 20000; /* the dimmer target is enabled */
        f.set(f.min);
        guiObject_t *o = Select(f.row);
        EXPECT_EQ(f.min_text, Text(o));
        Press(BUT_LEFT);
        EXPECT_EQ(f.min, f.get()) << "below the minimum";
        Press(BUT_RIGHT);
        EXPECT_EQ(f.min + f.shortstep, f.get()) << "short step up";
        // A held button makes one long step on top of the short one. The battery alarm goes 5500,
        // 5510, 6010.
        Hold(BUT_RIGHT);
        // Narrow ranges run into the limit: vibration is already at 1 after the short step, and 0
        // + 1 + 1 is cut to 1.
        EXPECT_EQ(std::min(f.max, f.min + f.shortstep + f.longstep), f.get()) << "long step up";

        // The same walk from the other end. The power alarm goes 60, 59, 54; vibration goes 1, 0
        // and stays at 0.
        f.set(f.max);
        GUI_Redraw(o);
        EXPECT_EQ(f.max_text, Text(o));
        Press(BUT_RIGHT);
        EXPECT_EQ(f.max, f.get()) << "above the maximum";
        Press(BUT_LEFT);
        EXPECT_EQ(f.max - f.shortstep, f.get()) << "short step down";
        Hold(BUT_LEFT);
        EXPECT_EQ(std::max(f.min, f.max - f.shortstep - f.longstep), f.get()) << "long step down";
    }
}

TEST_F(TxConfig, ValueTextsBetweenTheEnds)
{
    Open();
    // Values whose formatting the two ends don't show: padding of a single digit, hundredths of a
    // volt, and minutes with seconds. 65000 ms reads "01:05", while the prealert interval of 10000
    // ms reads as plain seconds, "10".
    struct {
        int row;
        std::function<void(void)> set;
        const char *text;
    } cases[] = {
        {5, [] { Transmitter.power_alarm = 5; }, " 5mn"},
        {6, [] { Transmitter.batt_alarm = 8050; }, " 8.05V"},
        {6, [] { Transmitter.batt_alarm = 10990; }, "10.99V"},
        {7, [] { Transmitter.batt_warning_interval = 30; }, "00:30"},
        {11, [] { Transmitter.auto_dimmer.timer = 65000; }, "01:05"},
        {14, [] { Transmitter.countdown_timer_settings.prealert_interval = 10000; }, "10"},
    };
    for (auto &c : cases) {
        c.set();
        EXPECT_EQ(c.text, Text(Select(c.row))) << c.text;
    }
}

TEST_F(TxConfig, OutOfRangeValueIsShownUntilStepped)
{
    Transmitter.volume = 50; /* a hand-edited tx.ini */
    Open();
    guiObject_t *o = Select(3);
    GUI_RefreshScreen();
    EXPECT_EQ("50", Text(o));
    EXPECT_EQ(50, Transmitter.volume) << "drawing changed the record";
    // A step down from 50 lands on 10, the top of the range, and not on 49: the value is brought
    // into range when it is stepped.
    Press(BUT_LEFT);
    EXPECT_EQ(10, Transmitter.volume);
}

TEST_F(TxConfig, VolumeChangePlaysTheVolumeTune)
{
    Open();
    Select(3);
    // Cleared after the row is selected, so that the redraw below is the one thing that could add
    // a tone.
    test_tones.clear();
    GUI_RefreshScreen();
    EXPECT_TRUE(test_tones.empty()) << "a redraw plays nothing";
    Press(BUT_LEFT);
    ASSERT_EQ(9, Transmitter.volume);
    ASSERT_FALSE(test_tones.empty());
    // Volume 9 of 10 gives a tone volume of 90.
    EXPECT_EQ(90u, test_tones[0].volume) << "at the new loudness";
    test_tones.clear();
    Transmitter.volume = 10;
    Press(BUT_RIGHT); /* already at the top: no change, no tune */
    EXPECT_TRUE(test_tones.empty());
}

TEST_F(TxConfig, BacklightAndContrastReachThePicture)
{
    Open();
    // Fixes the emulator's levels at a known middle, so the two greys read next are a baseline for
    // the comparisons below.
    EMU_SetPictureLevels(5, 5);
    u8 unlit = EMU_PixelGrey(0), lit = EMU_PixelGrey(1);
    Select(9);
    // Cleared just before the press, so the message found below comes from this change and not
    // from opening the page.
    TEST_ClearConsole();
    Press(BUT_RIGHT);
    EXPECT_EQ(6, Transmitter.backlight);
    EXPECT_NE(std::string::npos, TEST_Console().find("Backlight: 6\n"));
    EXPECT_GT(EMU_PixelGrey(0), unlit) << "a brighter backlight lightens the picture";
    Select(10);
    // Two steps down from 5 give the 3 expected below.
    Press(BUT_LEFT);
    Press(BUT_LEFT);
    EXPECT_EQ(3, Transmitter.contrast);
    EXPECT_NE(std::string::npos, TEST_Console().find("Contrast: 3\n"));
    EXPECT_GT(EMU_PixelGrey(1), lit) << "less contrast fades the lit pixels";
    // Counted right before the press, so a frame shown by the earlier steps can't satisfy the
    // check.
    int shown = test_show_frame_calls;
    Press(BUT_RIGHT);
    EXPECT_GT(test_show_frame_calls, shown) << "the window shows the change at once";
}

TEST_F(TxConfig, ListKeepsItsPositionAcrossVisits)
{
    Open();
    for (int i = 0; i < 7; i++)
        Press(BUT_DOWN);
    guiObject_t *sel = GUI_GetSelected();
    ASSERT_EQ(GUI_GetScrollableObj(&TXGUI.scrollable, 7, 0), sel);
    Press(BUT_EXIT);
    ASSERT_EQ(PAGEID_TXMENU, PAGE_GetID());
    // The menu still has the configuration entry selected, so ENTER opens the same page again.
    Press(BUT_ENTER);
    ASSERT_EQ(PAGEID_TXCFG, PAGE_GetID());
    // The widget is looked up again, because the page was closed and reopened in between.
    EXPECT_EQ(GUI_GetScrollableObj(&TXGUI.scrollable, 7, 0), GUI_GetSelected());
}

/* ---- the language list ---- */

class LanguageList : public TxConfig
{
  protected:
    // `rel` indexes the label widgets, which matches the row number while the list is not
    // scrolled. For rows further down, use the object returned by the scrolling call instead.
    static std::string Row(int rel)
    {
        guiLabel_t *l = &gui_objs.u.lang.label[rel];
        return l->strCallback((guiObject_t *)l, l->cb_data);
    }
    // Returns void because ASSERT_TRUE needs it; a failure leaves this helper but not the calling
    // test. Binary mode writes the byte order mark and the "\r\n" exactly as given.
    static void Write(const char *path, const char *text)
    {
        FILE *fh = fopen(path, "wb");
        ASSERT_TRUE(fh);
        fputs(text, fh);
        fclose(fh);
    }
    void TearDown() override
    {
        // The names are the union of what the tests create, so in most tests some removals simply
        // fail. remove() also deletes langdir, which is an empty directory.
        for (const char *f : {"language/lang.bom", "language/lang.empty", "language/lang.entry", "language/LANGUP",
                              "language/lang.long", "language/langdir"})
            remove(f);
        // Puts the French file back if a test moved it away. Without keep.fr the rename fails and
        // lang.fr stays as it is.
        rename("language/keep.fr", "language/lang.fr");
        TxConfig::TearDown();
    }
};

TEST_F(LanguageList, ChangeButtonOpensTheListAndEnterSwitchesTheInterface)
{
    /* one translation, so the order of the rows is fixed */
    ASSERT_EQ(0, rename("language/lang.fr", "language/keep.fr"));
    Open();
    Select(0);
    Press(BUT_ENTER);
    ASSERT_EQ(PAGEID_LANGUAGE, PAGE_GetID());
    GUI_RefreshScreen();
    ExpectFrame("language");
    // Row 0 is the built-in language and has no file; the files follow from row 1.
    EXPECT_EQ("English", Row(0));
    EXPECT_EQ("Deutsch", Row(1));
    Press(BUT_DOWN);
    Press(BUT_ENTER);
    EXPECT_EQ(1, Transmitter.language);
    EXPECT_STREQ("Einstellungen", _tr("Configure"));
    ASSERT_EQ(PAGEID_TXCFG, PAGE_GetID());
    GUI_RefreshScreen();
    ExpectFrame("txcfg_de");
    /* and back: the list opens on the current language */
    Select(0);
    Press(BUT_ENTER);
    // Row 1 is selected on opening because Transmitter.language is 1, so a single UP reaches
    // English.
    EXPECT_EQ(&gui_objs.u.lang.label[1].header, GUI_GetSelected());
    Press(BUT_UP);
    Press(BUT_ENTER);
    EXPECT_EQ(0, Transmitter.language);
    EXPECT_STREQ("Configure", _tr("Configure"));
}

TEST_F(LanguageList, RowsNameTheFilesAsTheReaderCountsThem)
{
    // Both the byte order mark and the carriage return must be dropped for the name to read
    // "Svenska".
    Write("language/lang.bom", "\xEF\xBB\xBFSvenska\r\n:Configure\nKonfigurera\n");
    // A blank first line gives no name, and neither does a first line that is already an entry, as
    // in lang.entry. Both rows read "Unknown".
    Write("language/lang.empty", "\n:Configure\nX\n");
    Write("language/lang.entry", ":Configure\nX\n");
    Write("language/LANGUP", "Upper case name\n");
    /* a long name is cut at a character boundary */
    Write("language/lang.long", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n");
    Write("language/other.txt", "Not a language\n");
    mkdir("language/langdir", 0755); /* counted by its name, as the reader counts it */
    int count = CONFIG_LanguageCount();
    EXPECT_EQ(8, count) << "lang.de, lang.fr and six more named lang* in any case";
    // The language page is pushed directly here, without the configuration list below it.
    Start();
    PAGE_PushByID(PAGEID_LANGUAGE, 0);
    std::string cut;
    for (int i = 0; i < 15; i++)
        cut += "\xC3\xA9"; /* 15 characters in 30 bytes: the 31st would split the 16th */
    // Keyed by file name, not by number, because the order in which the directory lists its files
    // isn't fixed.
    std::map<std::string, std::string> want = {
        {"lang.de", "Deutsch"},    {"lang.fr", "Français"},       {"lang.bom", "Svenska"}, {"lang.empty", "Unknown"},
        {"lang.entry", "Unknown"}, {"LANGUP", "Upper case name"}, {"lang.long", cut},      {"langdir", "Unknown"},
    };
    // Starts at 1 to pass over the built-in language in row 0, so file number n and list row n
    // agree.
    for (int n = 1; n <= count; n++) {
        char file[13];
        ASSERT_TRUE(CONFIG_LanguageFile((u8)n, file, sizeof(file)));
        /* row n: scroll to it */
        guiObject_t *o = GUI_ShowScrollableRowCol(&gui_objs.u.lang.scrollable, n, 0);
        ASSERT_TRUE(o);
        guiLabel_t *l = (guiLabel_t *)o;
        EXPECT_EQ(want[file], l->strCallback(o, l->cb_data)) << file;
    }
    remove("language/other.txt");
    /* choosing the entry-only file loads it as the reader does */
    int entry = language_number("lang.entry");
    GUI_SetSelected(GUI_ShowScrollableRowCol(&gui_objs.u.lang.scrollable, entry, 0));
    Press(BUT_ENTER);
    EXPECT_EQ(entry, Transmitter.language);
    // The text comes from the file's first line pair, so the reader has not swallowed ":Configure"
    // as a language name.
    EXPECT_STREQ("X", _tr("Configure"));
}

/* ---- the stick calibration ---- */

class Calibration : public TxConfig
{
  protected:
    void SetUp() override
    {
        TxConfig::SetUp();
        // Marker values that no calibration in these tests produces, since those end in 0, 10000
        // or 20000. Comparing with old_ therefore tells kept values from new ones.
        for (int i = 0; i < ANALOG_INPUT_COUNT; i++)
            Transmitter.calibration[i] = {1111, 222, 333};
        memcpy(old_, Transmitter.calibration, sizeof(old_));
    }
    /* Starts the calibration from the list with the ticks running; `script`
     * runs on every idle wait of the page's own loop. */
    void Run(std::function<void(u32 ms)> script)
    {
        // The calibration loops inside the button handler, so a test can't press further buttons
        // after ENTER. The script, called from the sleep hook, supplies the input while that loop
        // waits.
        Open();
        CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
        CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
        Select(2);
        u32 start = 0;
        TEST_SetSleepHook([&](u32 n) {
            // Script time counts from the first idle wait, so the time spent opening the page
            // doesn't shift a test's schedule.
            if (n == 1)
                start = CLOCK_getms();
            // Bounds the number of waits, so a script that fails to end the calibration fails its
            // test instead of hanging the run.
            if (n > 200000)
                throw std::runtime_error("the calibration did not end");
            script(CLOCK_getms() - start);
        });
        Press(BUT_ENTER); /* returns when the calibration has ended */
        TEST_SetSleepHook(nullptr);
    }
    /* Button b pressed at `at` ms of the script, released 50 ms later. */
    static void Key(u32 now, u32 at, int b)
    {
        // The match is exact, so the script must run at that very millisecond. Running twice in
        // the same millisecond does no harm here, as setting or clearing the bit again changes
        // nothing.
        if (now == at)
            gui.buttons |= CHAN_ButtonMask(b);
        if (now == at + 50)
            gui.buttons &= ~CHAN_ButtonMask(b);
    }
    static void Sticks(int pos)
    {
        // Moves all eight inputs together. Position 0 calibrates as 0, 5 as 10000 and 10 as 20000,
        // that is 2000 per step.
        gui.aileron = gui.elevator = gui.throttle = gui.rudder = pos;
        gui.aux4 = gui.aux5 = gui.aux6 = gui.aux7 = pos;
    }
    struct StickCalibration old_[ANALOG_INPUT_COUNT];
};

TEST_F(Calibration, CentreEndsAndThreeEntersKeepTheNewValues)
{
    Transmitter.mode = MODE_1; /* as the end-to-end test has it by then */
    std::vector<std::string> frames;
    Run([&](u32 t) {
        if (t == 10)
            Sticks(5);
        // Taken before the ENTER at 300, while the page still asks for the centre.
        if (t == 250)
            frames.push_back(TEST_FramePBM());
        Key(t, 300, BUT_ENTER); /* centre taken */
        if (t == 600)
            frames.push_back(TEST_FramePBM());
        // The inputs visit both ends, 10 and then 0, before the ENTER at 1000 takes the ranges.
        if (t == 700)
            Sticks(10);
        if (t == 800)
            Sticks(0);
        if (t == 900)
            gui.throttle = 3;    /* the throttle rests low, inside the range */
        Key(t, 1000, BUT_ENTER); /* ranges taken */
        if (t == 1300)
            frames.push_back(TEST_FramePBM());
        Key(t, 1400, BUT_ENTER); /* done */
    });
    EXPECT_EQ(PAGEID_TXCFG, PAGE_GetID()) << "back on the list";
    GUI_RefreshScreen();
    ExpectFrame("txcfg_calibrated");
    ASSERT_EQ(3u, frames.size());
    ExpectGoldenPBM("page_calib_center", frames[0]);
    ExpectGoldenPBM("page_calib_maxmin", frames[1]);
    ExpectGoldenPBM("page_calib_done", frames[2]);
    for (int i = 0; i < ANALOG_INPUT_COUNT; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(20000, Transmitter.calibration[i].max);
        EXPECT_EQ(0, Transmitter.calibration[i].min);
        // The zero is the position held at the first ENTER, 5 times 2000. The throttle's later
        // rest at 3 changes neither its zero nor its range.
        EXPECT_EQ(10000, Transmitter.calibration[i].zero);
    }
    const std::string &con = TEST_Console();
    EXPECT_NE(std::string::npos, con.find("Input 1: Max: 20000 Min: 0 Zero: 10000\n"));
    // The messages count inputs from 1, so input 8 is calibration[7].
    EXPECT_NE(std::string::npos, con.find("Input 8: Max: 20000 Min: 0 Zero: 10000\n"));
    EXPECT_EQ(0, PAGE_GetModal());
    EXPECT_TRUE(proto_state & PROTO_INIT) << "the protocol runs again";
}

TEST_F(Calibration, ExitDuringTheRangesKeepsTheOldValues)
{
    Run([&](u32 t) {
        // The centre is taken at 300 and the sticks move at 400, so there are new readings to
        // throw away when EXIT comes at 500.
        Sticks(t < 400 ? 5 : 0);
        Key(t, 300, BUT_ENTER);
        Key(t, 500, BUT_EXIT);
    });
    EXPECT_EQ(PAGEID_TXCFG, PAGE_GetID());
    EXPECT_EQ(0, memcmp(old_, Transmitter.calibration, sizeof(old_)));
}

TEST_F(Calibration, ExitAfterDoneKeepsTheNewValues)
{
    Run([&](u32 t) {
        // Centre until 400, low until 500, then high, so each input has seen both ends when ENTER
        // takes the ranges at 600. EXIT at 800 comes after that and discards nothing.
        Sticks(t < 400 ? 5 : t < 500 ? 0 : 10);
        Key(t, 300, BUT_ENTER);
        Key(t, 600, BUT_ENTER);
        Key(t, 800, BUT_EXIT);
    });
    EXPECT_EQ(20000, Transmitter.calibration[0].max);
    EXPECT_EQ(0, Transmitter.calibration[0].min);
}

TEST_F(Calibration, AnInputNotMovedIsRefusedUntilItIs)
{
    std::string refused;
    Run([&](u32 t) {
        if (t == 1)
            Sticks(5);
        Key(t, 300, BUT_ENTER);
        if (t == 400) {
            Sticks(0);
            gui.aux7 = 5; /* one knob left in the centre */
        }
        // Sticks() moves aux7 as well, so it is put back to the centre in the same call, before
        // the page can read it.
        if (t == 500)
            Sticks(10), gui.aux7 = 5;
        Key(t, 600, BUT_ENTER); /* refused: input 8 has no range */
        if (t == 900)
            refused = TEST_FramePBM();
        // From here the last knob visits 0 and then 10, which gives input 8 the range it lacked
        // before the ENTER at 1100.
        if (t == 950)
            gui.aux7 = 0;
        if (t == 1000)
            gui.aux7 = 10;
        Key(t, 1100, BUT_ENTER); /* now accepted */
        Key(t, 1400, BUT_ENTER);
    });
    ExpectGoldenPBM("page_calib_refused", refused);
    EXPECT_NE(std::string::npos, TEST_Console().find("Calibration refused: input 8 has no range"));
    EXPECT_EQ(20000, Transmitter.calibration[7].max);
    EXPECT_EQ(0, Transmitter.calibration[7].min);
}

TEST_F(Calibration, ZeroRangeLeftWithExitKeepsTheOldValues)
{
    Run([&](u32 t) {
        Sticks(5); /* nothing moves */
        Key(t, 300, BUT_ENTER);
        Key(t, 600, BUT_ENTER); /* refused */
        // After a refusal the page is still waiting for the ranges, so EXIT leaves as it does in
        // that step.
        Key(t, 900, BUT_EXIT);
    });
    EXPECT_EQ(0, memcmp(old_, Transmitter.calibration, sizeof(old_)));
}

/* Closing the window runs PAGE_Test, then saves, from inside the page's wait. */
TEST_F(Calibration, SaveBeforeTheEndSeesTheOldValues)
{
    struct StickCalibration seen[ANALOG_INPUT_COUNT];
    Run([&](u32 t) {
        Sticks(t < 400 ? 5 : 0);
        Key(t, 300, BUT_ENTER);
        if (t == 500) {
            PAGE_Test();
            // Copied within the script, while the calibration is still open. After Run() returns,
            // the EXIT at 600 would have brought back the old values anyway.
            memcpy(seen, Transmitter.calibration, sizeof(seen));
        }
        Key(t, 600, BUT_EXIT);
    });
    EXPECT_EQ(0, memcmp(old_, seen, sizeof(old_)));
}

TEST_F(Calibration, PowerOffDuringTheRangesSavesTheOldValues)
{
    // -1 means that no shutdown was seen, which keeps it apart from the status 0 expected below.
    int written = -1;
    try {
        Run([&](u32 t) {
            Sticks(t < 400 ? 5 : 0);
            Key(t, 300, BUT_ENTER);
            // The shutdown arrives as a TestShutdown exception thrown out of the page's loop, so
            // Run() doesn't return normally and the checks follow the catch.
            if (t == 500)
                gui.powerdown = 1;
        });
    } catch (const TestShutdown &s) {
        written = s.status;
    }
    EXPECT_EQ(0, written) << "the power switch ended the program";
    EXPECT_EQ(0, memcmp(old_, Transmitter.calibration, sizeof(old_)));
    /* what the power-off wrote is the old calibration */
    struct Transmitter saved = Transmitter;
    // Loading overwrites the record in memory, which is why it was copied first and is put back at
    // the end.
    CONFIG_LoadTx();
    EXPECT_EQ(0, memcmp(old_, Transmitter.calibration, sizeof(old_)));
    Transmitter = saved;
}
