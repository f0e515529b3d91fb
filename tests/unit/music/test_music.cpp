/*
 * Exercises the tune player through its output: a tune file is written, an event or a beep is
 * requested, and the tones that reach the test sound output are collected in test_tones and
 * compared by frequency, volume and duration. MUSIC_Play sounds the first note itself; the others
 * follow as the test drives the playback. Requests made on a clock tick take another way: they are
 * queued and sound only once EventLoop or MUSIC_PlayQueued runs outside the tick. The tone list is
 * shared, so it has to be emptied before a new count, and before the request rather than after it.
 */
#include "clock.h"
#include "main.h"
#include "tune_dir.h"
#include "tx.h"
#include <math.h>

class TunePlayer : public ::testing::Test {
  protected:
    void SetUp() override
    {
        TEST_Reset();
        TX_SetDefaults(&Transmitter);
        Transmitter.volume = 10;
        SOUND_Stop();
        // A request still in the queue would sound now and leave a tone behind, so the list is
        // cleared after this call. Volume 10, set above, is full loudness.
        MUSIC_PlayQueued(); /* nothing left over from another test */
        test_tones.clear();
    }
    /* Plays a tune from a one-section file and returns every tone heard. */
    std::vector<TestTone> PlayText(const std::string &ini, enum Music m = MUSIC_STARTUP)
    {
        dir.Write(ini);
        test_tones.clear();
        MUSIC_Play(m);
        TEST_PlayWholeTune();
        return test_tones;
    }
    TuneDir dir;
};

/* Equal-tempered pitches (A4 = 440 Hz) as printed in the usual tables of
 * piano key frequencies, in scientific octave numbering: A3 ... B8. Our
 * "a" is A3 and "c0" is middle C (C4). */
static const struct {
    const char *name;
    double hz;
} published[] = {
    {"a", 220.00},   {"ax", 233.08},  {"b", 246.94},   {"c0", 261.63},  {"cx0", 277.18}, {"d0", 293.66},
    {"dx0", 311.13}, {"e0", 329.63},  {"f0", 349.23},  {"fx0", 369.99}, {"g0", 392.00},  {"gx0", 415.30},
    {"a0", 440.00},  {"ax0", 466.16}, {"b0", 493.88},  {"c1", 523.25},  {"cx1", 554.37}, {"d1", 587.33},
    {"dx1", 622.25}, {"e1", 659.26},  {"f1", 698.46},  {"fx1", 739.99}, {"g1", 783.99},  {"gx1", 830.61},
    {"a1", 880.00},  {"ax1", 932.33}, {"b1", 987.77},  {"c2", 1046.50}, {"cx2", 1108.73}, {"d2", 1174.66},
    {"dx2", 1244.51}, {"e2", 1318.51}, {"f2", 1396.91}, {"fx2", 1479.98}, {"g2", 1567.98}, {"gx2", 1661.22},
    {"a2", 1760.00}, {"ax2", 1864.66}, {"b2", 1975.53}, {"c3", 2093.00}, {"cx3", 2217.46}, {"d3", 2349.32},
    {"dx3", 2489.02}, {"e3", 2637.02}, {"f3", 2793.83}, {"fx3", 2959.96}, {"g3", 3135.96}, {"gx3", 3322.44},
    {"a3", 3520.00}, {"ax3", 3729.31}, {"b3", 3951.07}, {"c4", 4186.01}, {"cx4", 4434.92}, {"d4", 4698.63},
    {"dx4", 4978.03}, {"e4", 5274.04}, {"f4", 5587.65}, {"fx4", 5919.91}, {"g4", 6271.93}, {"gx4", 6644.88},
    {"a4", 7040.00}, {"ax4", 7458.62}, {"b4", 7902.13},
};

TEST_F(TunePlayer, NoteTableMatchesPublishedPitches)
{
    const struct NoteMap *map = MUSIC_NoteMap();
    EXPECT_STREQ("xx", map[0].str);
    EXPECT_EQ(0, map[0].note);
    // The note map begins with the rest xx, which has no pitch and is not in the table. The 3
    // notes from a to b and 5 octaves of 12 make 63, so NUM_NOTES is 64 and entry i here is map
    // entry i + 1.
    ASSERT_EQ(NUM_NOTES - 1, NUM_ELEMS(published));
    for (int i = 0; i < NUM_ELEMS(published); i++) {
        SCOPED_TRACE(published[i].name);
        EXPECT_STREQ(published[i].name, map[i + 1].str);
        /* the nearest whole Hz of the published value (none lies near .5) */
        EXPECT_LE(fabs(map[i + 1].note - published[i].hz), 0.5);
    }
}

TEST_F(TunePlayer, NoteNamesAreFoundWithoutRegardToCase)
{
    // a, ax and b are entries 1 to 3, c0 is 4 and a0, nine semitones higher, is 13. A name must
    // match as a whole: c without an octave and a0 with a trailing blank are unknown and give -1.
    struct {
        const char *name;
        int idx;
    } cases[] = {{"xx", 0}, {"XX", 0}, {"a", 1}, {"A", 1}, {"aX", 2}, {"c0", 4}, {"C0", 4}, {"a0", 13},
                 {"b4", 63}, {"B4", 63}, {"", -1}, {"h", -1}, {"c5", -1}, {"c", -1}, {"a0 ", -1}, {"volume", -1}};
    for (auto &c : cases)
        EXPECT_EQ(c.idx, MUSIC_FindNote(c.name)) << c.name;
}

TEST_F(TunePlayer, TuneFromSmallFile)
{
    auto t = PlayText("; a tune among others\n"
                      "[shutdown]\nc0 = 500\n"
                      "[STARTUP]\n"
                      "C1 = 100\n"
                      "xx = 50\n"
                      "e1 = 2550\n"
                      "colour = blue\n"   /* other keys are ignored */
                      "h2 = 100\n"        /* so are unknown notes */
                      "g1 = 2570\n"       /* taken modulo 2560 ms */
                      "[other]\na0 = 100\n");
    // Section and note names match in either case, and the tune ends at the next section. xx is a
    // rest, sounded as frequency 0 for its 50 ms. 2570 becomes 2570 - 2560 = 10, while 2550 is
    // still below the limit and stays.
    std::vector<TestTone> expect = {{523, 100, 100}, {0, 100, 50}, {659, 100, 2550}, {784, 100, 10}};
    ASSERT_EQ(expect.size(), t.size());
    for (size_t i = 0; i < t.size(); i++) {
        EXPECT_EQ(expect[i].freq, t[i].freq) << i;
        EXPECT_EQ(expect[i].volume, t[i].volume) << i;
        EXPECT_EQ(expect[i].msec, t[i].msec) << i;
    }
    EXPECT_EQ("", TEST_Console());
}

TEST_F(TunePlayer, VolumeOfTuneAndTransmitter)
{
    // Loudness is ten times the transmitter's volume, at most 100, scaled by the tune's own
    // percentage, also at most 100: 7 with 50 gives 70 * 50 / 100 = 35, and 3 with 33 gives 9.9,
    // cut to 9.
    struct {
        u8 tx_volume;
        const char *line; /* the tune's volume line, if any */
        unsigned loudness;
    } cases[] = {
        {10, "", 100}, {7, "", 70},  {0, "", 0},           {10, "volume = 50\n", 50},
        {7, "volume = 50\n", 35}, {10, "volume = 150\n", 100}, {0, "volume = 50\n", 0},
        {10, "volume = 0\n", 0},  {3, "Volume = 33\n", 9},
        {25, "", 100}, /* an out-of-range setting plays at full loudness, not beyond */
    };
    for (auto &c : cases) {
        Transmitter.volume = c.tx_volume;
        auto t = PlayText(std::string("[startup]\n") + c.line + "a0 = 100\nb0 = 200\n");
        ASSERT_EQ(2u, t.size()) << c.line;
        for (auto &tone : t)
            EXPECT_EQ(c.loudness, tone.volume) << (int)c.tx_volume << " " << c.line;
        EXPECT_EQ(100u, t[0].msec); /* timing does not depend on loudness */
        EXPECT_EQ(200u, t[1].msec);
    }
}

/* Numbers of any length are read as numbers: a volume beyond 100 counts as
 * 100 and a duration is taken modulo 2560 ms, however many digits it has. */
TEST_F(TunePlayer, LongNumbersAreFoldedNotRefused)
{
    // 12345678901 does not fit in 32 bits and 10^23 - 10 not in 64, so a plain conversion to such
    // a type would not do. 2560 divides 10^9 and higher powers of ten, so 10^12 + 10 leaves 10,
    // and 10^23 - 10 leaves -10, which is 2550.
    struct {
        const char *ini;
        unsigned loudness, msec;
    } cases[] = {
        {"[startup]\nvolume = 12345678901\nc0 = 100\n", 100, 100},
        {"[startup]\nvolume = 0000000000050\nc0 = 100\n", 50, 100},
        {"[startup]\nc0 = 00000000000100\n", 100, 100},
        {"[startup]\nc0 = 1000000000010\n", 100, 10},            /* = 10 modulo 2560 */
        {"[startup]\nc0 = 99999999999999999999990\n", 100, 2550}, /* 10^23 - 10 = 2550 modulo 2560 */
    };
    for (auto &c : cases) {
        TEST_ClearConsole();
        auto t = PlayText(c.ini);
        ASSERT_EQ(1u, t.size()) << c.ini;
        EXPECT_EQ(262u, t[0].freq) << c.ini;
        EXPECT_EQ(c.loudness, t[0].volume) << c.ini;
        EXPECT_EQ(c.msec, t[0].msec) << c.ini;
        EXPECT_EQ("", TEST_Console()) << c.ini;
    }
}

TEST_F(TunePlayer, LongSectionIsCutTo100Notes)
{
    std::string s = "[startup]\n";
    // The notes run through entries 1 to 63 and start over, skipping xx; the durations go from 10
    // to 200 ms and are never 0, which would end the tune. After 63 lines the same keys come
    // again, and each must still be a note of its own.
    for (int i = 0; i < 120; i++)
        s += std::string(MUSIC_NoteMap()[1 + i % 63].str) + " = " + std::to_string(10 * (1 + i % 20)) + "\n";
    auto t = PlayText(s);
    ASSERT_EQ(100u, t.size());
    for (int i = 0; i < 100; i++) {
        EXPECT_EQ(MUSIC_NoteMap()[1 + i % 63].note, t[i].freq);
        EXPECT_EQ(10u * (1 + i % 20), t[i].msec);
    }
}

TEST_F(TunePlayer, SilentCases)
{
    // No row may sound a tone; the console text tells the quiet cases from the bad ones. A minus
    // sign makes the duration unreadable, and with its single note dropped the tune is empty.
    struct {
        const char *ini;
        const char *console;
    } cases[] = {
        {"[shutdown]\nc0 = 100\n", ""},             /* no section for the event */
        {"[startup]\nvolume = 50\n", ""},           /* a section without notes */
        {"[startup]\nc0 = fast\n", "media/sound.ini: [startup] bad duration 'fast' for c0\n"},
        {"[startup]\nc0 = -100\n", "media/sound.ini: [startup] bad duration '-100' for c0\n"},
    };
    for (auto &c : cases) {
        TEST_ClearConsole();
        auto t = PlayText(c.ini);
        EXPECT_EQ(0u, t.size()) << c.ini;
        EXPECT_EQ(c.console, TEST_Console()) << c.ini;
    }
}

TEST_F(TunePlayer, MissingFileSaysSoAndStaysSilent)
{
    dir.Remove();
    MUSIC_Play(MUSIC_STARTUP);
    EXPECT_EQ(0u, test_tones.size());
    EXPECT_EQ("ERROR: Could not read media/sound.ini\n", TEST_Console());
}

TEST_F(TunePlayer, BadVolumeIsReportedAndTheTunePlays)
{
    // An unreadable volume is passed over, so the tune keeps the 100 it would have without that
    // line.
    auto t = PlayText("[startup]\nvolume = loud\nc0 = 100\n");
    ASSERT_EQ(1u, t.size());
    EXPECT_EQ(100u, t[0].volume);
    EXPECT_EQ("media/sound.ini: [startup] bad volume 'loud'\n", TEST_Console());
}

TEST_F(TunePlayer, ZeroDurationEndsTheTune)
{
    auto t = PlayText("[startup]\nc0 = 100\nd0 = 0\ne0 = 100\n");
    // Only c0 sounds: d0 with 0 ms works as an end mark, and e0 behind it is not reached.
    ASSERT_EQ(1u, t.size());
    EXPECT_EQ(262u, t[0].freq);
    /* a first note of 0 ms goes to the tone output as it stands */
    t = PlayText("[startup]\nc0 = 0\ne0 = 100\n");
    ASSERT_GE(t.size(), 1u);
    EXPECT_EQ(0u, t[0].msec);
}

TEST_F(TunePlayer, SectionNamesForEveryEvent)
{
    // Kept in the order of enum Music. An event added without a name here leaves a null entry,
    // which EXPECT_STREQ reports as a mismatch.
    const char *expect[MUSIC_TOTAL] = {"startup",      "shutdown",     "volume",        "alarm1",       "alarm2",
                                       "alarm3",       "alarm4",       "batt_alarm",    "done_binding", "timer_warning",
                                       "key_pressing", "saving",       "max_len",       "telem_alarm1", "telem_alarm2",
                                       "telem_alarm3", "telem_alarm4", "telem_alarm5",  "telem_alarm6"};
    /* each event reads its own section and no other */
    dir.WriteOneNotePerEvent();
    for (int e = 0; e < MUSIC_TOTAL; e++) {
        EXPECT_STREQ(expect[e], MUSIC_SectionName((enum Music)e));
        test_tones.clear();
        MUSIC_Play((enum Music)e);
        TEST_PlayWholeTune();
        ASSERT_EQ(1u, test_tones.size()) << e;
        EXPECT_EQ(e, TuneDir::ToneEvent(test_tones[0]));
    }
    test_tones.clear();
    MUSIC_Play(MUSIC_TOTAL);
    EXPECT_EQ(0u, test_tones.size());
}

TEST_F(TunePlayer, BeepSequences)
{
    // Each beep is a tone and a pause, so a count of 3 gives 6 tones. A count of 60 would give 120
    // and is cut at the 100 notes a tune can hold. An unknown note such as zz sounds as frequency
    // 0 but keeps its timing.
    struct {
        const char *note;
        u16 duration, interval;
        u8 count;
        size_t tones;
        unsigned freq;
    } cases[] = {
        {"d2", 100, 100, 3, 6, 1175}, {"D2", 100, 100, 1, 2, 1175}, {"c0", 250, 40, 2, 4, 262},
        {"d2", 100, 100, 0, 0, 0},    {"zz", 100, 100, 2, 4, 0},    {"c0", 20, 20, 60, 100, 262},
    };
    for (auto &c : cases) {
        test_tones.clear();
        MUSIC_Beep(c.note, c.duration, c.interval, c.count);
        TEST_PlayWholeTune();
        ASSERT_EQ(c.tones, test_tones.size()) << c.note << " x" << (int)c.count;
        for (size_t i = 0; i < test_tones.size(); i++) {
            EXPECT_EQ(i % 2 ? 0 : c.freq, test_tones[i].freq) << i;
            EXPECT_EQ(i % 2 ? c.interval : c.duration, test_tones[i].msec) << i;
            EXPECT_EQ(100u, test_tones[i].volume);
        }
    }
}

TEST_F(TunePlayer, NewTuneReplacesThePlayingOne)
{
    dir.Write("[startup]\nc0 = 100\nd0 = 100\ne0 = 100\n[shutdown]\nc2 = 100\nd2 = 100\n");
    MUSIC_Play(MUSIC_STARTUP);
    ASSERT_TRUE(TEST_PlayNextNote()); /* d0 */
    MUSIC_Play(MUSIC_SHUTDOWN);
    TEST_PlayWholeTune();
    std::vector<unsigned> f;
    for (auto &t : test_tones)
        f.push_back(t.freq);
    // c0 from MUSIC_Play and d0 from the single step, then the two notes of the shutdown tune; e0
    // is lost when the list is replaced.
    EXPECT_EQ((std::vector<unsigned>{262, 294, 1047, 1175}), f);

    /* an event without a tune leaves the playing one alone */
    test_tones.clear();
    MUSIC_Play(MUSIC_STARTUP);
    MUSIC_Play(MUSIC_VOLUME);
    TEST_PlayWholeTune();
    EXPECT_EQ(3u, test_tones.size());
}

/* The list the audio thread reads is never the one being built. */
TEST_F(TunePlayer, BuildingATuneLeavesThePlayingListAlone)
{
    dir.Write("[startup]\nc0 = 100\nd0 = 100\ne0 = 100\n[shutdown]\nc2 = 100\n");
    MUSIC_Play(MUSIC_STARTUP);
    /* a new tune whose build fails half-way (no notes) must not have
     * disturbed the note the audio thread asks for next */
    dir.Write("[startup]\nc0 = 100\nd0 = 100\ne0 = 100\n[shutdown]\nvolume = 10\n");
    MUSIC_Play(MUSIC_SHUTDOWN);
    TEST_PlayWholeTune();
    ASSERT_EQ(3u, test_tones.size());
    EXPECT_EQ(294u, test_tones[1].freq);
    // The tune that failed had a volume of 10. Had it been built in the playing list, that 10
    // could show up here in place of 100.
    EXPECT_EQ(100u, test_tones[1].volume);
    EXPECT_EQ(330u, test_tones[2].freq);
}

static enum Music tick_music;
static u16 play_from_tick(void)
{
    MUSIC_Play(tick_music);
    // The beep shares the queue with the tunes; it and the first request must both give way to the
    // last one.
    MUSIC_Beep("c2", 100, 100, 1);
    MUSIC_Play(tick_music);
    return 0;
}

TEST_F(TunePlayer, TickRequestsAreQueuedForTheMainLoop)
{
    dir.WriteOneNotePerEvent();
    tick_music = MUSIC_DONE_BINDING;
    CLOCK_StartTimer(1, play_from_tick);
    TEST_RunTicks(2);
    EXPECT_EQ(0u, test_tones.size()); /* nothing played (nor read) on the tick */
    EXPECT_FALSE(CLOCK_InTick());
    EventLoop();
    /* only the newest request plays */
    EXPECT_EQ((std::vector<int>{MUSIC_DONE_BINDING}), TuneDir::Events());
    test_tones.clear();
    // A second pass finds nothing: the older requests were dropped, not put off.
    EventLoop();
    EXPECT_EQ(0u, test_tones.size());
}

static u16 many_from_tick(void)
{
    /* more requests than the queue holds before the main loop comes round */
    for (int e = MUSIC_TELEMALARM1; e <= MUSIC_TELEMALARM6; e++)
        MUSIC_Play((enum Music)e);
    return 0;
}

TEST_F(TunePlayer, NewestTickRequestWinsEvenWhenTheQueueIsFull)
{
    dir.WriteOneNotePerEvent();
    CLOCK_StartTimer(1, many_from_tick);
    TEST_RunTicks(2);
    EXPECT_EQ(0u, test_tones.size());
    EventLoop();
    // Six requests overfill the queue. An older one has to yield then, since refusing the newcomer
    // would play an earlier alarm.
    EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM6}), TuneDir::Events());
}

static u16 beep_from_tick(void)
{
    MUSIC_Beep("d2", 100, 50, 2);
    return 0;
}

TEST_F(TunePlayer, TickBeepIsQueuedToo)
{
    CLOCK_StartTimer(1, beep_from_tick);
    TEST_RunTicks(2);
    EXPECT_EQ(0u, test_tones.size());
    MUSIC_PlayQueued();
    TEST_PlayWholeTune();
    // Two beeps of d2 for 100 ms with a 50 ms pause after each: note, times and count all have to
    // survive the queue.
    ASSERT_EQ(4u, test_tones.size());
    EXPECT_EQ(1175u, test_tones[0].freq);
    EXPECT_EQ(50u, test_tones[3].msec);
}

/* The bundled tunes: one for every event, short, and no two alike. */
TEST_F(TunePlayer, BundledFileHasADistinctShortTuneForEveryEvent)
{
    FILE *f = fopen(ORV_SOURCE_DIR "/filesystem/devo12e/media/sound.ini", "r");
    ASSERT_TRUE(f);
    std::string text;
    char buf[256];
    while (fgets(buf, sizeof(buf), f))
        text += buf;
    fclose(f);
    dir.Write(text);
    std::vector<std::vector<unsigned>> tunes;
    for (int e = 0; e < MUSIC_TOTAL; e++) {
        SCOPED_TRACE(MUSIC_SectionName((enum Music)e));
        test_tones.clear();
        MUSIC_Play((enum Music)e);
        TEST_PlayWholeTune();
        ASSERT_GE(test_tones.size(), 1u);
        unsigned total = 0;
        // Frequencies and durations in turn, without the volume, so two tunes that differ in
        // loudness alone count as alike.
        std::vector<unsigned> shape;
        for (auto &t : test_tones) {
            EXPECT_GT(t.msec, 0u);
            EXPECT_GT(t.volume, 0u);
            total += t.msec;
            shape.push_back(t.freq);
            shape.push_back(t.msec);
        }
        EXPECT_LE(total, 2000u);
        for (size_t k = 0; k < tunes.size(); k++)
            EXPECT_NE(tunes[k], shape) << "same as " << MUSIC_SectionName((enum Music)k);
        tunes.push_back(shape);
    }
    EXPECT_EQ("", TEST_Console());
}
