/* tools/datalog/dlog2csv.py reads back what the logger wrote, and names the
 * columns as the transmitter names the items. */
#include "datalog_fixture.h"
#include <sstream>
#include <stdio.h>
#include <vector>

/* Runs the tool; returns its standard output, its status in *status. */
static std::string run_tool(const std::string &args, int *status)
{
    // Standard error is merged into the output, so the tests can search the tool's error messages
    // too.
    std::string cmd = std::string("python3 ") + ORV_SOURCE_DIR + "/tools/datalog/dlog2csv.py " + args + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    // On this path *status is not written, which is why callers preset it to -1.
    if (!p)
        return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    // pclose returns a wait status; the exit code is valid only after a normal exit, and anything
    // else is reported as -1.
    int st = pclose(p);
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// Empty fields between separators are kept, but a trailing separator adds no empty last field.
static std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> v;
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, sep))
        v.push_back(item);
    return v;
}

class Dlog2Csv : public DatalogTest
{
  protected:
    void SetUp() override
    {
        // Must come first: it enters the scratch directory and turns the log switch off, which
        // would undo the next line.
        DatalogTest::SetUp();
        Switch(1);
        write_file(DATALOG_FILE, Bytes(4096, 0));
    }
};

TEST_F(Dlog2Csv, TwoRecordingsReadBack)
{
    Model.timer[0].type = TIMER_PERMANENT;
    TIMER_Init();
    TIMER_SetValue(0, 61000);
    DATALOG_ApplyMask(DLOG_TIMERS, 1);
    // Input sources count from 1 and log items from 0, hence the - 1.
    DATALOG_ApplyMask(DLOG_INPUTS + INP_ELEVATOR - 1, 1);
    DATALOG_ApplyMask(DLOG_TELEMETRY + TELEM_DEVO_TEMP1 - 1, 1);
    DATALOG_Init();
    volatile s32 *raw = MIXER_GetInputs();
    Telemetry.value[TELEM_DEVO_TEMP1] = (u16)-5;
    for (int pct : {0, 50, -100}) {
        // Set before the ticks, because each group's record falls on its first tick: at ticks 1,
        // 11 and 21, one second apart.
        raw[INP_ELEVATOR] = pct * 100;
        Ticks(10);
    }
    /* a second recording: rate 5 s, the GPS fix and a channel */
    memset(Model.datalog.source, 0, sizeof(Model.datalog.source));
    DATALOG_ApplyMask(DLOG_GPSLOC, 1);
    DATALOG_ApplyMask(DLOG_GPSTIME, 1);
    DATALOG_ApplyMask(DLOG_CHANNELS, 1);
    Model.datalog.rate = 1;
    // The first record under changed settings comes 4 s later, at tick 40, and the next 5 s after
    // it, at tick 90. The 100 ticks below therefore give two records.
    DATALOG_UpdateState();
    Telemetry.gps.latitude = -(45 * 3600000 + 1800000); /* 45.5 S */
    Telemetry.gps.longitude = 7 * 3600000 + 900000;     /* 7.25 E */
    // Packed from the top: years since 2000, month, day, hour, minute, second.
    Telemetry.gps.time = 25u << 26 | 6u << 22 | 3u << 17 | 14u << 12 | 5u << 6 | 9u;
    raw[SRC_CH1] = -2500;
    Ticks(100);
    int status = -1;
    std::string out = run_tool(std::string("--family devo ") + DATALOG_FILE, &status);
    EXPECT_EQ(0, status) << out;
    // The columns are the union of both recordings; items a recording lacks stay empty, and sample
    // and time restart with each recording.
    EXPECT_EQ("recording,sample,time_s,Timer1,TelemT1,ELE,Ch1,GPS Lat,GPS Long,GPS Time\n"
              "1,0,0,61,-5,0,,,,\n"
              "1,1,1,61,-5,50,,,,\n"
              "1,2,2,61,-5,-100,,,,\n"
              "2,0,0,,,,-25,-45.500000,7.250000,2025-06-03 14:05:09\n"
              "2,1,5,,,,-25,-45.500000,7.250000,2025-06-03 14:05:09\n",
              out);
    // Without --family the telemetry item is named by its number, so TelemT1 becomes Telem4.
    out = run_tool(std::string("--recording 1 ") + DATALOG_FILE, &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ("recording,sample,time_s,Timer1,Telem4,ELE\n"
              "1,0,0,61,-5,0\n"
              "1,1,1,61,-5,50\n"
              "1,2,2,61,-5,-100\n",
              out);
    out = run_tool(std::string("--list ") + DATALOG_FILE, &status);
    EXPECT_EQ("1: 3 records every 1 s: Timer1, Telem4, ELE\n"
              "2: 2 records every 5 s: Ch1, GPS Lat, GPS Long, GPS Time\n",
              out);
}

TEST_F(Dlog2Csv, ColumnsAreNamedAsTheTransmitterNamesTheItems)
{
    // Selects all items, so one record is enough to get a column for each.
    memset(Model.datalog.source, 0xFF, sizeof(Model.datalog.source));
    DATALOG_Init();
    Ticks(1);
    static const struct {
        int type;
        const char *name;
    } families[] = {{TELEM_DEVO, "devo"}, {TELEM_DSM, "dsm"}, {TELEM_FRSKY, "frsky"}};
    for (auto &f : families) {
        SCOPED_TRACE(f.name);
        // The log is written once and read under each family; this call switches the transmitter's
        // names to match the tool's option.
        TELEMETRY_SetType(f.type);
        int status = -1;
        std::string out = run_tool(std::string("--family ") + f.name + " " + DATALOG_FILE, &status);
        ASSERT_EQ(0, status) << out;
        std::vector<std::string> cols = split(split(out, '\n')[0], ',');
        ASSERT_EQ(3u + DLOG_LAST + 1, cols.size()); /* the GPS position has two columns */
        int n = TELEMETRY_GetNumTelemSrc();
        char s[40];
        // Stops before the GPS position, whose two columns shift those behind it.
        for (int i = 0; i < DLOG_GPSLOC; i++) {
            std::string want = DATALOG_Source(s, i);
            if (i >= DLOG_TELEMETRY + n && i < DLOG_INPUTS)
                want = "Telem" + std::to_string(i - DLOG_TELEMETRY + 1); /* no such id in the family */
            EXPECT_EQ(want, cols[3 + i]) << i;
        }
    }
}

TEST_F(Dlog2Csv, BrokenFilesAreReported)
{
    struct {
        // Strings containing zero bytes are built with an explicit length, since a plain literal
        // would end at the first zero.
        std::string bytes;
        // A cut-off end is reported but still succeeds; a file that starts with no valid header
        // fails.
        int status;
        const char *message;
    } cases[] = {
        {"hello", 1, "not a data log: unknown block at byte 0"},
        {std::string("\xff\x01", 2), 1, "a record before any header at byte 0"},
        {std::string("\x02\x0c\x00\x01", 4), 0, "the last header is cut off at byte 0"},
        {std::string("\x02\x0c\x00\x01", 4) + std::string(14, '\0') + "\xff\x01", 0,
         "the last record is cut off at byte 18"},
    };
    for (auto &c : cases) {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the tool runs.
        std::ofstream("broken.bin", std::ios::binary | std::ios::trunc) << c.bytes;
        int status = -1;
        std::string out = run_tool("broken.bin", &status);
        EXPECT_EQ(c.status, status) << out;
        EXPECT_NE(std::string::npos, out.find(c.message)) << out;
    }
    int status = -1;
    std::string out = run_tool("missing.bin", &status);
    EXPECT_EQ(1, status);
    EXPECT_NE(std::string::npos, out.find("No such file")) << out;
}

TEST_F(Dlog2Csv, BundledLogIsEmptyAndSixtyFourKilobytes)
{
    std::string path = std::string(ORV_SOURCE_DIR) + "/filesystem/devo12e/datalog.bin";
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The logger never creates or enlarges its file, so the bundled size is the room for
    // recordings.
    EXPECT_EQ(65536u, bytes.size());
    EXPECT_EQ(std::string(65536, '\0'), bytes);
    int status = -1;
    // Zeros mean unused space, so an empty log gives just the heading row and succeeds.
    EXPECT_EQ("recording,sample,time_s\n", run_tool(path, &status));
    EXPECT_EQ(0, status);
}
