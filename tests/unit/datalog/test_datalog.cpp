/* The data logger on the test host: the file format byte for byte, finding
 * the end of earlier recordings, headers on every change of settings, the
 * full log and files that are no log at all. */
#include "datalog_fixture.h"
#include <sys/stat.h>

static Bytes header(u8 rate, std::initializer_list<int> items)
{
    Bytes h = {DLOG_HEADER_VERSION, DLOG_HEADER_CHANNELS, rate};
    h.resize(DLOG_HEADER_SIZE, 0);
    for (int i : items)
        h[3 + i / 8] |= (u8)(1 << (i % 8));
    return h;
}

static Bytes cat(std::initializer_list<Bytes> parts, size_t pad_to = 0)
{
    Bytes v;
    for (auto &p : parts)
        v.insert(v.end(), p.begin(), p.end());
    if (v.size() < pad_to)
        v.resize(pad_to, 0);
    return v;
}

class Datalog : public DatalogTest
{
  protected:
    static void Select(std::initializer_list<int> items)
    {
        memset(Model.datalog.source, 0, sizeof(Model.datalog.source));
        for (int i : items)
            DATALOG_ApplyMask(i, 1);
    }
    /* A file the logger takes as no room at all: the messages at start-up,
     * no space, and the file as it was however long the switch is on. */
    void ExpectLeftAlone(const Bytes &file, std::initializer_list<const char *> messages)
    {
        write_file(DATALOG_FILE, file);
        Select({DLOG_INPUTS, DLOG_TIMERS});
        TEST_ClearConsole();
        DATALOG_Init();
        for (const char *m : messages)
            EXPECT_NE(std::string::npos, TEST_Console().find(m)) << m << " in " << TEST_Console();
        EXPECT_EQ(0, DATALOG_Remaining());
        Switch(1);
        Ticks(30);
        EXPECT_EQ(file, read_file(DATALOG_FILE));
        Switch(0);
        DATALOG_Close();
    }
};

TEST_F(Datalog, SizesOfTheItemKinds)
{
    EXPECT_EQ(DLOG_MAX_DATA, DATALOG_GetSize(NULL));
    struct {
        std::initializer_list<int> items;
        int size;
    } cases[] = {
        {{}, 0},
        {{DLOG_TIMERS}, 2},
        {{DLOG_TELEMETRY + 57}, 2},
        {{DLOG_INPUTS, DLOG_CHANNELS, DLOG_PPM + 7}, 3},
        {{DLOG_GPSLOC}, 8},
        {{DLOG_GPSALT, DLOG_GPSSPEED, DLOG_GPSTIME}, 12},
    };
    for (auto &c : cases) {
        Select(c.items);
        EXPECT_EQ(c.size, DATALOG_GetSize(Model.datalog.source));
    }
    /* the two spare bits of the last byte are no items */
    u8 all[DATALOG_SOURCE_BYTES];
    memset(all, 0xFF, sizeof(all));
    EXPECT_EQ(DLOG_MAX_DATA, DATALOG_GetSize(all));
}

TEST_F(Datalog, ItemNamesAndRates)
{
    char s[40];
    EXPECT_STREQ("Timer1", DATALOG_Source(s, 0));
    EXPECT_STREQ("Timer4", DATALOG_Source(s, 3));
    EXPECT_STREQ("TelemV1", DATALOG_Source(s, 4));
    EXPECT_STREQ("TelemRPM2", DATALOG_Source(s, 12));
    EXPECT_STREQ("AIL", DATALOG_Source(s, DLOG_INPUTS));
    EXPECT_STREQ("FMODE2", DATALOG_Source(s, DLOG_CHANNELS - 1));
    EXPECT_STREQ("Ch1", DATALOG_Source(s, DLOG_CHANNELS));
    EXPECT_STREQ("PPM8", DATALOG_Source(s, DLOG_GPSLOC - 1));
    EXPECT_STREQ("GPS Coords", DATALOG_Source(s, DLOG_GPSLOC));
    EXPECT_STREQ("GPS Time", DATALOG_Source(s, DLOG_GPSTIME));
    EXPECT_STREQ("", DATALOG_Source(s, DLOG_LAST));
    EXPECT_STREQ("1 sec", DATALOG_RateString(0));
    EXPECT_STREQ("60 sec", DATALOG_RateString(4));
    EXPECT_STREQ("", DATALOG_RateString(5));
    EXPECT_STREQ("", DATALOG_RateString(-1));
}

TEST_F(Datalog, OneTimerForTwentySeconds)
{
    Empty(256);
    Model.timer[0].type = TIMER_PERMANENT;
    TIMER_SetValue(0, 7000);
    Select({DLOG_TIMERS});
    DATALOG_Init();
    EXPECT_NE(std::string::npos, TEST_Console().find("num data: 118 data size: 196\n"));
    Switch(1);
    Ticks(200);
    Bytes want = header(0, {0});
    for (int i = 0; i < 20; i++)
        want.insert(want.end(), {0xFF, 7, 0});
    EXPECT_EQ(cat({want}, 256), read_file(DATALOG_FILE));
    EXPECT_EQ(256 - 18 - 60, DATALOG_Remaining());
}

TEST_F(Datalog, EveryItemKindByteForByte)
{
    Empty(128);
    Model.timer[1].type = TIMER_PERMANENT;
    TIMER_SetValue(1, -3500); /* -3 s: truncated toward zero */
    Telemetry.value[TELEM_DEVO_VOLT1] = 0x1234;
    Telemetry.value[TELEM_DEVO_TEMP1] = 255; /* no reading: 0 */
    volatile s32 *raw = MIXER_GetInputs();
    raw[INP_AILERON] = 12345;   /* 123.45 % */
    raw[INP_ELEVATOR] = -20000; /* clamped */
    raw[INP_THROTTLE] = 10000;
    Telemetry.gps.latitude = -123456789;
    Telemetry.gps.longitude = 0x01020304;
    Telemetry.gps.altitude = -2;
    Telemetry.gps.velocity = 0xA1B2C3D4;
    Telemetry.gps.time = 0x11223344;
    Select({1, DLOG_TELEMETRY + TELEM_DEVO_VOLT1 - 1, DLOG_TELEMETRY + TELEM_DEVO_TEMP1 - 1, DLOG_INPUTS,
            DLOG_INPUTS + 1, DLOG_INPUTS + 2, DLOG_GPSLOC, DLOG_GPSALT, DLOG_GPSSPEED, DLOG_GPSTIME});
    Model.datalog.rate = 1;
    DATALOG_Init();
    Switch(1);
    Ticks(1);
    u32 lat = (u32)-123456789;
    Bytes record = {0xFF,
                    0xFD,
                    0xFF,
                    0x34,
                    0x12,
                    0,
                    0,
                    123,
                    0x80,
                    100,
                    (u8)lat,
                    (u8)(lat >> 8),
                    (u8)(lat >> 16),
                    (u8)(lat >> 24),
                    4,
                    3,
                    2,
                    1,
                    0xFE,
                    0xFF,
                    0xFF,
                    0xFF,
                    0xD4,
                    0xC3,
                    0xB2,
                    0xA1,
                    0x44,
                    0x33,
                    0x22,
                    0x11};
    Bytes h = header(1, {1, 4, 7, 62, 63, 64, 114, 115, 116, 117});
    EXPECT_EQ(cat({h, record}, 128), read_file(DATALOG_FILE));
    /* the next record 5 s later, not before */
    Ticks(49);
    EXPECT_EQ(cat({h, record}, 128), read_file(DATALOG_FILE));
    Ticks(1);
    EXPECT_EQ(cat({h, record, record}, 128), read_file(DATALOG_FILE));
}

TEST_F(Datalog, OutputChannelsWithSafetyAndScale)
{
    Empty(64);
    Select({DLOG_CHANNELS, DLOG_CHANNELS + 1, DLOG_CHANNELS + 2});
    volatile s32 *raw = MIXER_GetInputs();
    raw[SRC_CH1] = 5000;
    raw[SRC_CH1 + 1] = 2500;
    raw[SRC_CH1 + 2] = 8000;
    Model.limits[0].safetysw = INP_GEAR1; /* on with the log switch */
    Model.limits[0].safetyval = -30;
    Model.limits[1].servoscale = 50;
    Model.limits[2].flags |= CH_REVERSE; /* the log shows the channel before reversing */
    DATALOG_Init();
    Switch(1);
    Ticks(1);
    EXPECT_EQ(cat({header(0, {DLOG_CHANNELS, DLOG_CHANNELS + 1, DLOG_CHANNELS + 2}), {0xFF, (u8)-30, 12, 80}}, 64),
              read_file(DATALOG_FILE));
}

TEST_F(Datalog, SwitchOffWritesNothingAndKeepsTheTime)
{
    Empty(64);
    Select({DLOG_INPUTS});
    DATALOG_Init();
    Ticks(30);
    EXPECT_EQ(Bytes(64, 0), read_file(DATALOG_FILE));
    /* switched on later: the first record comes at once */
    Switch(1);
    Ticks(1);
    EXPECT_EQ(cat({header(0, {DLOG_INPUTS}), {0xFF, 0}}, 64), read_file(DATALOG_FILE));
    /* an inverted switch logs while the switch is off */
    Model.datalog.enable = INP_GEAR1 | SOURCE_INVERTED;
    Ticks(10);
    EXPECT_EQ(cat({header(0, {DLOG_INPUTS}), {0xFF, 0}}, 64), read_file(DATALOG_FILE));
    Switch(0);
    Ticks(1);
    EXPECT_EQ(cat({header(0, {DLOG_INPUTS}), {0xFF, 0, 0xFF, 0}}, 64), read_file(DATALOG_FILE));
}

TEST_F(Datalog, AppendsBehindEarlierRecordingsAfterARestart)
{
    Empty(100);
    Select({DLOG_INPUTS});
    DATALOG_Init();
    Switch(1);
    MIXER_GetInputs()[INP_AILERON] = 4200;
    Ticks(11); /* two records */
    Bytes first = cat({header(0, {DLOG_INPUTS}), {0xFF, 42, 0xFF, 42}});
    ASSERT_EQ(cat({first}, 100), read_file(DATALOG_FILE));
    /* the next start-up: a new header right behind the earlier records */
    DATALOG_Close();
    Select({DLOG_INPUTS, DLOG_TIMERS});
    DATALOG_Init();
    EXPECT_EQ(100 - (int)first.size(), DATALOG_Remaining());
    Ticks(1);
    Bytes second = cat({header(0, {DLOG_TIMERS, DLOG_INPUTS}), {0xFF, 0, 0, 42}});
    EXPECT_EQ(cat({first, second}, 100), read_file(DATALOG_FILE));
    /* and a third start-up finds the end behind both */
    DATALOG_Close();
    DATALOG_Init();
    EXPECT_EQ(100 - (int)(first.size() + second.size()), DATALOG_Remaining());
}

TEST_F(Datalog, ChangedSettingsGetTheirOwnHeader)
{
    Empty(128);
    Select({DLOG_INPUTS});
    DATALOG_Init();
    Switch(1);
    Ticks(1);
    /* the page's change: a new header, the next record no earlier than 4 s on */
    Select({DLOG_INPUTS, DLOG_INPUTS + 1});
    Model.datalog.rate = 2;
    DATALOG_UpdateState();
    Ticks(39);
    Bytes one = cat({header(0, {DLOG_INPUTS}), {0xFF, 0}});
    EXPECT_EQ(cat({one}, 128), read_file(DATALOG_FILE));
    Ticks(1);
    Bytes two = cat({header(2, {DLOG_INPUTS, DLOG_INPUTS + 1}), {0xFF, 0, 0}});
    EXPECT_EQ(cat({one, two}, 128), read_file(DATALOG_FILE));
    /* a change nobody announced (another model loaded): still a header first */
    Select({DLOG_INPUTS + 2});
    Ticks(100);
    Bytes three = cat({header(2, {DLOG_INPUTS + 2}), {0xFF, 0}});
    EXPECT_EQ(cat({one, two, three}, 128), read_file(DATALOG_FILE));
    /* the file reads back: the end is found behind all three */
    DATALOG_Close();
    DATALOG_Init();
    EXPECT_EQ(128 - (int)(one.size() + two.size() + three.size()), DATALOG_Remaining());
}

TEST_F(Datalog, FullLogStopsAndSaysSo)
{
    /* a header and two records of 3 bytes fit in 25 bytes; the third does not */
    Empty(25);
    Select({DLOG_TIMERS});
    DATALOG_Init();
    Switch(1);
    TEST_ClearConsole();
    Ticks(100);
    Bytes want = cat({header(0, {0}), {0xFF, 0, 0, 0xFF, 0, 0}}, 25);
    EXPECT_EQ(want, read_file(DATALOG_FILE));
    EXPECT_EQ(1, DATALOG_Remaining());
    EXPECT_EQ("Datalog: datalog.bin is full, logging stopped\n", TEST_Console());
    /* a smaller selection would fit, but needs a header too */
    Select({DLOG_INPUTS});
    Ticks(20);
    EXPECT_EQ(want, read_file(DATALOG_FILE));
    /* emptied, it records again */
    DATALOG_Reset();
    EXPECT_EQ(25, DATALOG_Remaining());
    EXPECT_EQ(Bytes(25, 0), read_file(DATALOG_FILE));
    Ticks(40);
    EXPECT_EQ(cat({header(0, {DLOG_INPUTS}), {0xFF, 0}}, 25), read_file(DATALOG_FILE));
}

TEST_F(Datalog, HeaderAndRecordMustFitTogether)
{
    /* room for a header and no record: nothing is written */
    Empty(19);
    Select({DLOG_TIMERS});
    DATALOG_Init();
    Switch(1);
    Ticks(30);
    EXPECT_EQ(Bytes(19, 0), read_file(DATALOG_FILE));
}

TEST_F(Datalog, FileFullToItsLastByte)
{
    Bytes full = cat({header(0, {DLOG_INPUTS}), {0xFF, 1, 0xFF, 2, 0xFF, 3}});
    write_file(DATALOG_FILE, full);
    Select({DLOG_INPUTS});
    DATALOG_Init();
    EXPECT_NE(std::string::npos, TEST_Console().find("Datalog: datalog.bin is full (24 bytes)\n"));
    EXPECT_EQ(0, DATALOG_Remaining());
    Switch(1);
    Ticks(30);
    EXPECT_EQ(full, read_file(DATALOG_FILE));
}

/* Files the logger must leave alone: a clear message, no space, the file as
 * it was however long the switch is on. */
TEST_F(Datalog, FilesThatAreNoLog)
{
    Bytes rec = {0xFF, 9};
    struct {
        const char *what;
        Bytes file;
        const char *message;
    } cases[] = {
        {"text", Bytes({'h', 'e', 'l', 'l', 'o', 0, 0}), "holds no data log (unknown block at byte 0)"},
        {"a record before any header", cat({rec}, 40), "holds no data log (unknown block at byte 0)"},
        {"erased flash", Bytes(40, 0xFF), "holds no data log (unknown block at byte 0)"},
        {"wrong version", cat({{3, 12, 0}}, 40), "(unknown block at byte 0)"},
        {"wrong channel count", cat({{2, 8, 0}}, 40), "(unknown block at byte 0)"},
        {"rate past the table", cat({{2, 12, 5}}, 40), "(unknown block at byte 0)"},
        {"garbage after a recording", cat({header(0, {DLOG_INPUTS}), rec, {0x41, 0x42}}, 40),
         "(unknown block at byte 20)"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectLeftAlone(c.file, {"Datalog: datalog.bin holds no data log", c.message, "logging is off"});
    }
}

TEST_F(Datalog, AFileThatIsNoLogCanBeEmptiedOnRequest)
{
    write_file(DATALOG_FILE, Bytes(30, 'x'));
    Select({DLOG_INPUTS});
    DATALOG_Init();
    ASSERT_EQ(0, DATALOG_Remaining());
    DATALOG_Reset();
    EXPECT_EQ(Bytes(30, 0), read_file(DATALOG_FILE));
    EXPECT_EQ(30, DATALOG_Remaining());
    Switch(1);
    Ticks(40);
    EXPECT_EQ(cat({header(0, {DLOG_INPUTS}), {0xFF, 0}}, 30), read_file(DATALOG_FILE));
}

TEST_F(Datalog, CutOffFilesCountAsFull)
{
    struct {
        const char *what;
        Bytes file;
    } cases[] = {
        {"a record cut off", cat({header(0, {DLOG_TIMERS}), {0xFF, 1}})},
        {"a header cut off", Bytes({2, 12, 0, 1})},
        {"an empty file", Bytes()},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectLeftAlone(c.file, {"Datalog: datalog.bin is full"});
    }
}

TEST_F(Datalog, MissingOrUnwritableFile)
{
    Select({DLOG_TIMERS});
    DATALOG_Init();
    EXPECT_NE(std::string::npos, TEST_Console().find("Datalog: no datalog.bin, logging is off\n"));
    Switch(1);
    Ticks(30);
    EXPECT_EQ(0, DATALOG_Remaining());
    DATALOG_Reset();
    struct stat st;
    EXPECT_NE(0, stat(DATALOG_FILE, &st)) << "the logger never creates the file";
    /* something that cannot be opened for writing (a directory; the tests may run as root) */
    ASSERT_EQ(0, mkdir(DATALOG_FILE, 0755));
    TEST_ClearConsole();
    DATALOG_Init();
    EXPECT_NE(std::string::npos, TEST_Console().find("Datalog: can't open datalog.bin for writing")) << TEST_Console();
    EXPECT_EQ(0, DATALOG_Remaining());
    Ticks(30);
    rmdir(DATALOG_FILE);
}

TEST_F(Datalog, ResetEmptiesTheFileAndStartsWithAHeader)
{
    Empty(64);
    Select({DLOG_INPUTS});
    DATALOG_Init();
    Switch(1);
    Ticks(25);
    ASSERT_NE(Bytes(64, 0), read_file(DATALOG_FILE));
    DATALOG_Reset();
    EXPECT_EQ(Bytes(64, 0), read_file(DATALOG_FILE));
    EXPECT_EQ(64, DATALOG_Remaining());
    Ticks(39); /* 4 s after the reset */
    EXPECT_EQ(Bytes(64, 0), read_file(DATALOG_FILE));
    Ticks(1);
    EXPECT_EQ(cat({header(0, {DLOG_INPUTS}), {0xFF, 0}}, 64), read_file(DATALOG_FILE));
}
