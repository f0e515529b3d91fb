/*
 * Tests how the global Transmitter record is loaded from tx.ini and hardware.ini and saved back to
 * tx.ini. CONFIG_LoadTx starts from defaults, applies what the files hold and remembers a CRC of
 * the result; CONFIG_SaveTxIfNeeded writes only when the record no longer matches that CRC,
 * whereas CONFIG_WriteTx writes regardless. Complaints about values go to the console, whose text
 * the tests compare exactly. Later tests make a save fail or kill the writer half way, and check
 * that the old settings file stays readable.
 */
#include "cfg_tempdir.h"
#include "config/hardware.h"
#include "config/txfile.h"
#include "testhost.h"
#include "tx.h"
#include <functional>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>

class TxFile : public CfgDir
{
  protected:
    void SetUp() override
    {
        CfgDir::SetUp();
        TEST_Reset();
    }
};

// The complete file as the writer must produce it from the defaults, compared byte for byte, so
// key order, the two-space indents of the calibration sections and the spelling of the unit names
// all count.
static const char default_tx_ini[] = "current_model=1\n"
                                     "language=0\n"
                                     "music_shutdown=0\n"
                                     "mode=2\n"
                                     "brightness=5\n"
                                     "contrast=5\n"
                                     "volume=10\n"
                                     "vibration=0\n"
                                     "power_alarm=0\n"
                                     "batt_alarm=8000\n"
                                     "batt_critical=7500\n"
                                     "batt_warning_interval=30\n"
                                     "splash_delay=35\n"
                                     "[calibrate1]\n  max=0\n  min=0\n  zero=0\n"
                                     "[calibrate2]\n  max=0\n  min=0\n  zero=0\n"
                                     "[calibrate3]\n  max=0\n  min=0\n  zero=0\n"
                                     "[calibrate4]\n  max=0\n  min=0\n  zero=0\n"
                                     "[calibrate5]\n  max=0\n  min=0\n  zero=0\n"
                                     "[calibrate6]\n  max=0\n  min=0\n  zero=0\n"
                                     "[calibrate7]\n  max=0\n  min=0\n  zero=0\n"
                                     "[calibrate8]\n  max=0\n  min=0\n  zero=0\n"
                                     "[autodimmer]\ntimer=20000\ndimvalue=0\n"
                                     "[countdowntimersettings]\nprealerttime=30000\nprealertinterval=10000\n"
                                     "timeupinterval=10000\n"
                                     "[telemetry]\ntemp=celcius\nlength=meters\n";

TEST_F(TxFile, NoFileGivesDefaultsAndFirstSaveWritesAll)
{
    CONFIG_LoadTx();
    EXPECT_EQ(MODE_2, Transmitter.mode);
    EXPECT_EQ(10, Transmitter.volume);
    EXPECT_EQ(8000, Transmitter.batt_alarm);
    EXPECT_EQ(7500, Transmitter.batt_critical);
    EXPECT_EQ(20000u, Transmitter.auto_dimmer.timer);
    EXPECT_EQ(1, Transmitter.current_model);
    /* the module defaults survive a missing hardware.ini */
    EXPECT_EQ(0xBBBBBBBBu, Transmitter.module_enable[CYRF6936].port);
    // Bit 0 belongs to CYRF6936: in the hardware table further down, has_pa-CYRF6936=0 clears the
    // value to 0 and has_pa-cc2500=1 adds 4.
    EXPECT_EQ(1, Transmitter.module_poweramp);
    EXPECT_EQ("", TEST_Console());

    CONFIG_SaveTxIfNeeded(); /* unchanged: nothing written */
    EXPECT_EQ("<missing>", Read("tx.ini"));
    // Writes although nothing changed, unlike the call above, so the untouched defaults can be
    // compared.
    CONFIG_WriteTx();
    EXPECT_EQ(default_tx_ini, Read("tx.ini"));
}

/* Every field the file holds, set away from its default. */
static void set_everything(void)
{
    Transmitter.current_model = 17;
    Transmitter.language = 2;
    Transmitter.music_shutdown = 1;
    Transmitter.mode = MODE_4;
    Transmitter.backlight = 9;
    Transmitter.contrast = 3;
    Transmitter.volume = 0;
    Transmitter.vibration_state = 1;
    Transmitter.power_alarm = 15;
    // The highest value of a 16-bit field; together with the 255 for splash_delay it shows that
    // the limits themselves survive the round trip.
    Transmitter.batt_alarm = 65535;
    Transmitter.batt_critical = 6400;
    Transmitter.batt_warning_interval = 120;
    Transmitter.splash_delay = 255;
    // The three values differ from one another and from input to input, so swapped fields or
    // sections show up. Input 7 gets 4007, 107 and 2049.
    for (int i = 0; i < ANALOG_INPUT_COUNT; i++)
        Transmitter.calibration[i] = {(u16)(4000 + i), (u16)(100 + i), (u16)(2000 + 7 * i)};
    // Above 2147483647, the largest signed 32-bit number, so reading or printing it as a signed
    // int would fail the comparison.
    Transmitter.auto_dimmer.timer = 4000000000u;
    Transmitter.auto_dimmer.backlight_dim_value = 4;
    Transmitter.countdown_timer_settings.prealert_time = 120000;
    Transmitter.countdown_timer_settings.prealert_interval = 65535;
    Transmitter.countdown_timer_settings.timeup_interval = 1000;
    Transmitter.telem = TELEMUNIT_FAREN | TELEMUNIT_FEET;
}

TEST_F(TxFile, WriteThenReadGivesSameRecord)
{
    // The two low bits of units choose temperature and length: 0 is celsius and meters, 1
    // fahrenheit and meters, 2 celsius and feet, 3 both bits set.
    for (int units = 0; units < 4; units++) {
        CONFIG_LoadTx();
        set_everything();
        Transmitter.telem = (u8)((units & 1 ? TELEMUNIT_FAREN : 0) | (units & 2 ? TELEMUNIT_FEET : 0));
        // The word struct is needed because the variable Transmitter hides the type of the same
        // name.
        struct Transmitter want = Transmitter;
        CONFIG_SaveTxIfNeeded();
        ASSERT_NE("<missing>", Read("tx.ini"));
        // Fills the record with a pattern so that a byte the load leaves unset shows in the memcmp
        // below, which covers the whole record and not only the keys in the file.
        memset(&Transmitter, 0x5A, sizeof(Transmitter));
        CONFIG_LoadTx();
        EXPECT_EQ(0, memcmp(&want, &Transmitter, sizeof(want))) << units;
        EXPECT_EQ(Crc(&want, sizeof(want)), Crc(&Transmitter, sizeof(Transmitter)));
        /* the stored CRC matches the record just read: no second write */
        remove("tx.ini");
        // The missing file is the probe: if the CRC differed from the record just loaded, this
        // call would create tx.ini again. It also lets the next round start from the defaults.
        CONFIG_SaveTxIfNeeded();
        EXPECT_EQ("<missing>", Read("tx.ini")) << units;
    }
    EXPECT_EQ("", TEST_Console());
}

TEST_F(TxFile, ReadingTable)
{
    // Each row is loaded on its own, then check looks at the record and the console text must
    // match in full. Limits come from the width of a field, not its meaning: mode=7 is stored
    // without a message, Brightness=300 becomes 255 with one. Section and key names ignore case,
    // and a value without digits such as "abc" gives 0 silently.
    struct Case {
        const char *text;
        std::function<bool()> check;
        const char *console;
    } cases[] = {
        {"mode=7\n", [] { return Transmitter.mode == 7; }, ""},
        /* numbers beyond their field are limited to it, not wrapped */
        {"MODE=3\nBrightness=300\n", [] { return Transmitter.mode == 3 && Transmitter.backlight == 255; },
         "Brightness=300 is out of range, 255 used\n"},
        {"batt_alarm=70000\n", [] { return Transmitter.batt_alarm == 65535; },
         "batt_alarm=70000 is out of range, 65535 used\n"},
        {"volume=abc\n", [] { return Transmitter.volume == 0; }, ""},
        {"[calibrate9]\nmax=5\n", [] { return Transmitter.calibration[7].max == 0; },
         "calibrate9: Only 8 calibrations are supported\n"},
        {"[calibrate]\nmax=5\n", [] { return Transmitter.calibration[0].max == 0; },
         "Unknown values section: calibrate key: max\n"},
        {"[calibrate0]\nmax=5\n", [] { return Transmitter.calibration[0].max == 0; },
         "calibrate0: Unknown Calibration\n"},
        {"[calibrate-3]\nmax=5\n", [] { return Transmitter.calibration[0].max == 0; },
         "calibrate-3: Unknown Calibration\n"},
        {"[CALIBRATE8]\nMax=5\nmin=6\nzero=7\n",
         [] {
             // Sections count from 1 and the array from 0, so calibrate8 is element 7, the last
             // one; calibrate9 and calibrate0 are refused.
             auto &c = Transmitter.calibration[7];
             return c.max == 5 && c.min == 6 && c.zero == 7;
         },
         ""},
        {"[calibrate2]\nmiddle=1\n", [] { return true; }, "Unknown values section: calibrate2 key: middle\n"},
        {"[telemetry]\ntemp=farenheit\ntemp=celcius\n", [] { return Transmitter.telem == TELEMUNIT_FAREN; }, ""},
        {"[telemetry]\nlength=FEET\ntemp=kelvin\n", [] { return Transmitter.telem == TELEMUNIT_FEET; }, ""},
        {"[autodimmer]\ntimer=0\ndimvalue=3\n",
         [] { return Transmitter.auto_dimmer.timer == 0 && Transmitter.auto_dimmer.backlight_dim_value == 3; }, ""},
        {"[countdowntimersettings]\nprealerttime=5\nprealertinterval=6\ntimeupinterval=7\n",
         [] {
             auto &c = Transmitter.countdown_timer_settings;
             return c.prealert_time == 5 && c.prealert_interval == 6 && c.timeup_interval == 7;
         },
         ""},
        {"colour=red\n[autodimmer]\nspeed=1\n[sound]\nvolume=1\n", [] { return Transmitter.volume == 10; },
         "Unknown values section:  key: colour\nUnknown values section: autodimmer key: speed\n"
         "Unknown values section: sound key: volume\n"},
        {"\x01\x02garbage\nvolume=3\n", [] { return Transmitter.volume == 3; }, ""},
    };
    for (const Case &c : cases) {
        Write("tx.ini", c.text);
        // Messages gather over several loads, so the text of the row before must go first.
        TEST_ClearConsole();
        CONFIG_LoadTx();
        EXPECT_TRUE(c.check()) << c.text;
        EXPECT_EQ(c.console, TEST_Console()) << c.text;
    }
}

TEST_F(TxFile, NarrowNumbersAreLimitedToTheirField)
{
    /* every numeric key of tx.ini: in range stored silently, beyond the
     * field the nearer end with one line naming key and value */
    struct Case {
        // An empty section stands for keys that come before any section header.
        const char *section, *key;
        // Fields of different widths are widened to long long, which holds 4294967295 and one more
        // than that without wrapping.
        std::function<long long()> get;
        long long hi;
    } cases[] = {
        {"", "language", [] { return (long long)Transmitter.language; }, 255},
        {"", "music_shutdown", [] { return (long long)Transmitter.music_shutdown; }, 255},
        {"", "mode", [] { return (long long)Transmitter.mode; }, 255},
        {"", "brightness", [] { return (long long)Transmitter.backlight; }, 255},
        {"", "contrast", [] { return (long long)Transmitter.contrast; }, 255},
        {"", "volume", [] { return (long long)Transmitter.volume; }, 255},
        {"", "vibration", [] { return (long long)Transmitter.vibration_state; }, 255},
        {"", "power_alarm", [] { return (long long)Transmitter.power_alarm; }, 255},
        {"", "batt_alarm", [] { return (long long)Transmitter.batt_alarm; }, 65535},
        {"", "batt_critical", [] { return (long long)Transmitter.batt_critical; }, 65535},
        {"", "batt_warning_interval", [] { return (long long)Transmitter.batt_warning_interval; }, 65535},
        {"", "splash_delay", [] { return (long long)Transmitter.splash_delay; }, 255},
        {"calibrate3", "max", [] { return (long long)Transmitter.calibration[2].max; }, 65535},
        {"calibrate3", "min", [] { return (long long)Transmitter.calibration[2].min; }, 65535},
        {"calibrate3", "zero", [] { return (long long)Transmitter.calibration[2].zero; }, 65535},
        {"autodimmer", "timer", [] { return (long long)Transmitter.auto_dimmer.timer; }, 4294967295LL},
        {"autodimmer", "dimvalue", [] { return (long long)Transmitter.auto_dimmer.backlight_dim_value; }, 255},
        {"countdowntimersettings", "prealerttime",
         [] { return (long long)Transmitter.countdown_timer_settings.prealert_time; }, 4294967295LL},
        {"countdowntimersettings", "prealertinterval",
         [] { return (long long)Transmitter.countdown_timer_settings.prealert_interval; }, 65535},
        {"countdowntimersettings", "timeupinterval",
         [] { return (long long)Transmitter.countdown_timer_settings.timeup_interval; }, 65535},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.key);
        // Covers both ends of the field, one step beyond each, and numbers of 21 digits, too long
        // for 64 bits. For batt_alarm, 65535 is stored silently, 65536 becomes 65535 with a
        // message and -1 becomes 0 with a message.
        struct {
            std::string value;
            long long want;
            bool message;
        } values[] = {{std::to_string(c.hi), c.hi, false},    {"0", 0, false},
                      {std::to_string(c.hi + 1), c.hi, true}, {"-1", 0, true},
                      {"123456789012345678901", c.hi, true},  {"-123456789012345678901", 0, true}};
        for (auto &v : values) {
            SCOPED_TRACE(v.value);
            std::string head = c.section[0] ? std::string("[") + c.section + "]\n" : "";
            Write("tx.ini", head + c.key + "=" + v.value + "\n");
            TEST_ClearConsole();
            CONFIG_LoadTx();
            EXPECT_EQ(v.want, c.get());
            std::string msg;
            // A key inside a section is reported with the section in front, as in "calibrate3:
            // max=65536 is out of range, 65535 used"; a key outside any section stands alone.
            if (v.message)
                msg = std::string(c.section) + (c.section[0] ? ": " : "") + c.key + "=" + v.value +
                      " is out of range, " + std::to_string(v.want) + " used\n";
            EXPECT_EQ(msg, TEST_Console());
        }
    }
}

TEST_F(TxFile, CurrentModelMustNameAModelFile)
{
    /* 0 named models/default.ini (the template of new models, then saved over
     * at power-off); other numbers wrapped to stray slots (-1 to 255, 1000 to
     * 232): a value that names no model file starts model 1 */
    struct {
        // The whole value must be a number from 1 to 255. "3x" is refused in full and does not
        // count as 3, and an empty value is refused as well.
        const char *value;
        int model;
    } cases[] = {{"1", 1},
                 {"7", 7},
                 {"255", 255},
                 {"0", 1},
                 {"-1", 1},
                 {"256", 1},
                 {"1000", 1},
                 {"abc", 1},
                 {"3x", 1},
                 {"", 1},
                 {"99999999999999999999", 1}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.value);
        Write("tx.ini", std::string("current_model=") + c.value + "\n");
        TEST_ClearConsole();
        CONFIG_LoadTx();
        EXPECT_EQ(c.model, Transmitter.current_model);
        // Model 1 from any text but "1" means the value was replaced, and that must be reported.
        // The literal "1" gives the same model without a message.
        EXPECT_EQ(c.model == 1 && strcmp(c.value, "1")
                      ? std::string("current_model=") + c.value + " names no model, model 1 used\n"
                      : std::string(""),
                  TEST_Console());
    }
}

TEST_F(TxFile, ChangeIsSavedOnce)
{
    CONFIG_LoadTx();
    Transmitter.volume = 3;
    CONFIG_SaveTxIfNeeded();
    EXPECT_NE(std::string::npos, Read("tx.ini").find("volume=3\n"));
    // With the file gone, a second write would be visible as a new tx.ini.
    remove("tx.ini");
    CONFIG_SaveTxIfNeeded();
    EXPECT_EQ("<missing>", Read("tx.ini"));
}

TEST_F(TxFile, UnwritableLeavesOldFileAndReports)
{
    Write("tx.ini", "volume=4\n");
    CONFIG_LoadTx();
    /* the temporary name is taken by a directory: it cannot be created */
    ASSERT_EQ(0, mkdir(".tx.ini.tmp", 0755));
    Transmitter.volume = 7;
    // A failed save must leave the remembered CRC as it was; otherwise the retry below would take
    // the record for saved and lose the volume of 7.
    EXPECT_EQ(0, CONFIG_SaveTxIfNeeded()) << "the caller learns that the save failed";
    EXPECT_EQ("Couldn't open tx.ini\n", TEST_Console());
    EXPECT_EQ("volume=4\n", Read("tx.ini"));
    /* the settings are still unsaved: the next save writes them */
    rmdir(".tx.ini.tmp");
    EXPECT_EQ(1, CONFIG_SaveTxIfNeeded());
    EXPECT_NE(std::string::npos, Read("tx.ini").find("volume=7\n"));
    // Returns 1 also when there is nothing left to write, so 0 means a failure and not an idle
    // call.
    EXPECT_EQ(1, CONFIG_SaveTxIfNeeded());
}

TEST_F(TxFile, FailingWriteLeavesOldFileWhole)
{
    /* a full disk, injected with a file-size limit: every write past 64
     * bytes fails */
    Write("tx.ini", "volume=4\nmode=1\n");
    CONFIG_LoadTx();
    Transmitter.volume = 9;
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    // Going over the limit raises SIGXFSZ, which by default ends the process. While it is ignored,
    // the write fails with an error and the writer can react.
    void (*prev)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit keeps its value, so the process may raise the
    // soft one again afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    int saved = CONFIG_WriteTx();
    // Restored before the first check, since the limit holds for the whole process and would also
    // cut other files it writes, such as redirected test output.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(0, saved);
    signal(SIGXFSZ, prev);
    EXPECT_EQ("Couldn't write file: tx.ini\n", TEST_Console());
    EXPECT_EQ("volume=4\nmode=1\n", Read("tx.ini"));
    // The writer removes its unfinished temporary file when a write fails, in contrast to the
    // killed writer in the next test.
    EXPECT_EQ("<missing>", Read(".tx.ini.tmp"));
    CONFIG_LoadTx();
    EXPECT_EQ(4, Transmitter.volume);
    EXPECT_EQ(MODE_1, Transmitter.mode);
}

TEST_F(TxFile, WriterKilledPartWayLeavesOldFileReadable)
{
    Write("tx.ini", "volume=4\nmode=1\n");
    // The write runs in a child process so that the signal ends the child and the test itself can
    // look at what is left behind.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        /* the child dies of SIGXFSZ in the middle of its write */
        struct rlimit small;
        getrlimit(RLIMIT_FSIZE, &small);
        // Writing stops at byte 100, well before the end of the settings, and going further raises
        // the signal. That is why the parent finds a temporary file of exactly 100 bytes.
        small.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &small);
        // An ignored signal would be inherited through fork and turn the kill into a plain write
        // error, so the default action is set explicitly.
        signal(SIGXFSZ, SIG_DFL);
        CONFIG_LoadTx();
        Transmitter.volume = 9;
        CONFIG_WriteTx();
        // Reached only if the signal did not come. _exit skips the exit handlers and the rest of
        // the test run in the child; the parent then fails at WIFSIGNALED.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SIGXFSZ, WTERMSIG(status));
    EXPECT_EQ("volume=4\nmode=1\n", Read("tx.ini"));
    /* the torn temporary file is left, but it is no settings file */
    EXPECT_EQ(100u, Read(".tx.ini.tmp").size());
    // Loading reads only tx.ini and takes no notice of the torn file, so the volume is the 4 from
    // before the child ran.
    CONFIG_LoadTx();
    EXPECT_EQ(4, Transmitter.volume);
    /* the next save replaces the torn temporary file */
    Transmitter.volume = 5;
    CONFIG_SaveTxIfNeeded();
    // The name is gone because the new save wrote through the same temporary file and renamed it
    // to tx.ini.
    EXPECT_EQ("<missing>", Read(".tx.ini.tmp"));
    CONFIG_LoadTx();
    EXPECT_EQ(5, Transmitter.volume);
}

// Adds nothing to TxFile but a name of its own for the tests of hardware.ini, which CONFIG_LoadTx
// reads too.
class Hardware : public TxFile
{
};

TEST_F(Hardware, LinesTable)
{
    // Numbers for txid and the config- keys are hexadecimal with or without 0x: "1f" is 31, and
    // "0x12ab34cdzz" is read up to the first character that is no hex digit. txid counts only
    // outside a section, so the one under [radio] is ignored. Unknown keys and modules change
    // nothing and print nothing.
    struct Case {
        const char *text;
        std::function<bool()> check;
        const char *console;
    } cases[] = {
        {"[modules]\nhas_pa-cc2500=1\n", [] { return Transmitter.module_poweramp == (1 | 4); }, ""},
        {"[modules]\nhas_pa-CYRF6936=0\n", [] { return Transmitter.module_poweramp == 0; }, ""},
        {"[modules]\nconfig-a7105=1f\n", [] { return Transmitter.module_config[A7105] == 31; }, ""},
        {"[modules]\nconfig-multimod=0x1ff\n", [] { return Transmitter.module_config[MULTIMOD] == 0xff; }, ""},
        {"txid=ff\n", [] { return Transmitter.txid == 255; }, ""},
        {"txid=0x12ab34cdzz\n", [] { return Transmitter.txid == 0x12ab34cdu; }, ""},
        {"txid=nothex\n", [] { return Transmitter.txid == 0; }, ""},
        {"other=1\n", [] { return Transmitter.txid == 0; }, ""},
        {"[modules]\nforce=1\n", [] { return Transmitter.extra_hardware == 2; }, ""},
        {"[modules]\nforce=0\n", [] { return Transmitter.extra_hardware == 0; }, ""},
        {"[modules]\nenable-a7105=A13\n",
         [] {
             // "A13" is split into a port letter and a pin number, and the pin is kept as a mask:
             // 1 << 13 is 0x2000, the 2000 in the console line.
             return Transmitter.module_enable[A7105].port == 0xAAAAAAAAu &&
                    Transmitter.module_enable[A7105].pin == 1 << 13;
         },
         "Set A7105 Enable: A13 port: aaaaaaaa pin: 2000\n"},
        {"[modules]\nenable-nrf24l01=B16\n", [] { return Transmitter.module_enable[NRF24L01].port == 0; }, ""},
        {"[modules]\nenable-cyrf6936=none\n", [] { return Transmitter.module_enable[CYRF6936].port == 0; }, ""},
        {"[modules]\nhas_pa-cc2501=1\nhas_pax=1\nenable-=A1\n", [] { return Transmitter.module_poweramp == 1; }, ""},
        {"[radio]\ntxid=5\n", [] { return Transmitter.txid == 0; }, ""},
    };
    for (const Case &c : cases) {
        Write("hardware.ini", c.text);
        TEST_ClearConsole();
        // No tx.ini is present here, so whatever a row does not set keeps its default; that is why
        // has_pa-cc2500=1 gives 1 | 4 and not just 4.
        CONFIG_LoadTx();
        EXPECT_TRUE(c.check()) << c.text;
        EXPECT_EQ(c.console, TEST_Console()) << c.text;
    }
}
