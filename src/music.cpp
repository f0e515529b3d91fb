/* The tune player. A tune is looked up in media/sound.ini on every play (so
 * edits are heard at once), built into a note list and handed note by note to
 * the tone output, whose audio thread asks for each next note.
 *
 * Keeping the audio thread apart from a tune being built: there are two note
 * lists. A new tune is built in the one the audio thread is not reading; then
 * the output is stopped (after SOUND_Stop the audio thread no longer calls
 * next_note_cb), the new list is made current and the output started again.
 *
 * Requests from the tick (a protocol that finished binding, for instance) may
 * not read files: they are queued and played by MUSIC_PlayQueued on the main
 * loop. */
#include "music.h"
#include "clock.h"
#include "config/ini.h"
#include "tx.h"
#include <math.h>
#include <stdlib.h>
#include <strings.h>

#define SOUND_FILE "media/sound.ini"

static const char *const sections[MUSIC_TOTAL] = {
    "startup",      "shutdown",      "volume",       "alarm1",       "alarm2",       "alarm3",       "alarm4",
    "batt_alarm",   "done_binding",  "timer_warning", "key_pressing", "saving",       "max_len",      "telem_alarm1",
    "telem_alarm2", "telem_alarm3", "telem_alarm4",  "telem_alarm5", "telem_alarm6",
};

struct NoteEntry {
    u8 note;     /* index into note_map */
    u8 duration; /* 10 ms units */
};

struct NoteList {
    struct NoteEntry Notes[MAX_MUSIC_NOTES];
    u8 num_notes;
    u8 Volume; /* 0-100 */
};

static struct NoteMap note_map[NUM_NOTES];
static u8 note_map_ready;
static struct NoteList lists[2];
static struct NoteList *volatile cur = &lists[0]; /* read by the audio thread */
static volatile u8 next_note;

/* ---- the note table ---- */

static void build_note_map(void)
{
    static const char *const names[12] = {"c", "cx", "d", "dx", "e", "f", "fx", "g", "gx", "a", "ax", "b"};
    strlcpy(note_map[0].str, "xx", sizeof(note_map[0].str));
    note_map[0].note = 0;
    for (int i = 1; i < NUM_NOTES; i++) {
        /* 1-3 are a, ax, b below c0; then twelve names per octave digit */
        int k = i + 8; /* position counted from a c 12 semitones below c0 */
        if (i <= 3)
            strlcpy(note_map[i].str, names[k], sizeof(note_map[i].str));
        else
            tfp_snprintf(note_map[i].str, sizeof(note_map[i].str), "%s%d", names[k % 12], k / 12 - 1);
        note_map[i].note = (u16)lround(440.0 * pow(2.0, (i - 13) / 12.0));
    }
    note_map_ready = 1;
}

const struct NoteMap *MUSIC_NoteMap(void)
{
    if (!note_map_ready)
        build_note_map();
    return note_map;
}

int MUSIC_FindNote(const char *name)
{
    const struct NoteMap *map = MUSIC_NoteMap();
    for (int i = 0; i < NUM_NOTES; i++)
        if (strcasecmp(name, map[i].str) == 0)
            return i;
    return -1;
}

const char *MUSIC_SectionName(enum Music music)
{
    return (unsigned)music < MUSIC_TOTAL ? sections[music] : "";
}

/* ---- playing ---- */

static u8 base_volume(void)
{
    /* the setting is 0-10; a larger stored value must not overdrive the output */
    return (u8)((Transmitter.volume > 10 ? 10 : Transmitter.volume) * 10);
}

/* Makes `list` the current tune and starts its first note. */
static void start_list(struct NoteList *list)
{
    SOUND_Stop();
    cur = list;
    next_note = 1;
    SOUND_SetFrequency(MUSIC_NoteMap()[list->Notes[0].note].note, list->Volume);
    SOUND_Start(list->Notes[0].duration * 10, next_note_cb);
}

static struct NoteList *spare_list(void) { return cur == &lists[0] ? &lists[1] : &lists[0]; }

u16 next_note_cb(void)
{
    const struct NoteList *list = cur;
    u8 n = next_note;
    if (n >= list->num_notes)
        return 0;
    const struct NoteEntry *e = &list->Notes[n];
    SOUND_SetFrequency(note_map[e->note].note, list->Volume);
    next_note = n + 1;
    return e->duration * 10;
}

/* A decimal number of any length; -1 when the text is not one. Digits are
 * folded as they are read so no length overflows: a volume only matters up
 * to 100 (larger counts as 100) and a duration only modulo 2560 ms. */
#define FOLD_CAP 0  /* values above `limit` count as `limit` */
#define FOLD_WRAP 1 /* values are taken modulo `limit` */
static long parse_number(const char *value, long limit, int fold)
{
    if (!*value)
        return -1;
    long n = 0;
    for (const char *p = value; *p; p++) {
        if (*p < '0' || *p > '9')
            return -1;
        n = n * 10 + (*p - '0');
        if (fold == FOLD_WRAP)
            n %= limit;
        else if (n > limit)
            n = limit;
    }
    return n;
}

struct TuneParse {
    const char *section;
    struct NoteList *list;
};

static int tune_line(void *user, const char *section, const char *name, const char *value)
{
    struct TuneParse *tp = (struct TuneParse *)user;
    if (strcasecmp(section, tp->section) != 0)
        return 1;
    struct NoteList *list = tp->list;
    if (strcasecmp(name, "volume") == 0) {
        long n = parse_number(value, 100, FOLD_CAP);
        if (n < 0) {
            tfp_printf("%s: [%s] bad volume '%s'\n", SOUND_FILE, section, value);
            return 1;
        }
        list->Volume = (u8)(base_volume() * n / 100);
        return 1;
    }
    int idx = MUSIC_FindNote(name);
    if (idx < 0 || list->num_notes >= MAX_MUSIC_NOTES)
        return 1; /* other keys, and notes beyond the list, are ignored */
    long ms = parse_number(value, 2560, FOLD_WRAP);
    if (ms < 0) {
        tfp_printf("%s: [%s] bad duration '%s' for %s\n", SOUND_FILE, section, value, name);
        return 1;
    }
    list->Notes[list->num_notes].note = (u8)idx;
    list->Notes[list->num_notes].duration = (u8)(ms / 10);
    list->num_notes++;
    return 1;
}

static void play_now(enum Music music)
{
    if ((unsigned)music >= MUSIC_TOTAL)
        return;
    struct NoteList *list = spare_list();
    list->num_notes = 0;
    list->Volume = base_volume();
    struct TuneParse tp = {sections[music], list};
    if (CONFIG_IniParse(SOUND_FILE, tune_line, &tp) < 0) {
        tfp_printf("ERROR: Could not read %s\n", SOUND_FILE);
        return;
    }
    if (list->num_notes == 0)
        return;
    start_list(list);
}

static void beep_now(int idx, u16 duration, u16 interval, u8 count)
{
    if (count == 0)
        return;
    if (count > MAX_MUSIC_NOTES / 2)
        count = MAX_MUSIC_NOTES / 2;
    struct NoteList *list = spare_list();
    list->Volume = base_volume();
    list->num_notes = (u8)(2 * count);
    for (int j = 0; j < count; j++) {
        list->Notes[2 * j].note = (u8)(idx < 0 ? 0 : idx);
        list->Notes[2 * j].duration = (u8)((duration / 10) & 0xff);
        list->Notes[2 * j + 1].note = 0;
        list->Notes[2 * j + 1].duration = (u8)((interval / 10) & 0xff);
    }
    start_list(list);
}

/* ---- the queue of tick requests ---- */

#define QUEUE_LEN 4
struct MusicRequest {
    s8 music; /* -1 for a beep */
    char note[4];
    u16 duration, interval;
    u8 count;
};
static struct MusicRequest queue[QUEUE_LEN];
static volatile u8 q_head; /* written by the tick only */
static volatile u8 q_tail; /* written by the main loop only */

/* A single-producer ring: the tick writes a slot and then the head, the main
 * loop reads the newest slot and then moves the tail. The tick runs either
 * preempting the main thread or on its own thread while the main loop idles,
 * so the indices are published with release/acquire. */
static void enqueue(const struct MusicRequest *req)
{
    u8 h = q_head;
    if ((u8)(h - __atomic_load_n(&q_tail, __ATOMIC_ACQUIRE)) >= QUEUE_LEN) {
        /* the main loop is far behind: only the newest request is played, so
         * this one takes the place of the last one queued. A full queue
         * means the main loop has not claimed that slot yet, and the tick
         * finishes before the main loop goes on, so no half-written slot is read. */
        queue[(u8)(h - 1) % QUEUE_LEN] = *req;
        return;
    }
    queue[h % QUEUE_LEN] = *req;
    __atomic_store_n(&q_head, (u8)(h + 1), __ATOMIC_RELEASE);
}

void MUSIC_PlayQueued(void)
{
    while (1) {
        u8 h = __atomic_load_n(&q_head, __ATOMIC_ACQUIRE);
        if (h == q_tail)
            return;
        /* a newer tune replaces an older one: only the newest is worth playing */
        __atomic_store_n(&q_tail, (u8)(h - 1), __ATOMIC_RELEASE);
        struct MusicRequest req = queue[(u8)(h - 1) % QUEUE_LEN];
        __atomic_store_n(&q_tail, h, __ATOMIC_RELEASE);
        if (req.music >= 0)
            play_now((enum Music)req.music);
        else
            beep_now(MUSIC_FindNote(req.note), req.duration, req.interval, req.count);
    }
}

void MUSIC_Play(enum Music music)
{
    if (CLOCK_InTick()) {
        struct MusicRequest req = {(s8)music, "", 0, 0, 0};
        enqueue(&req);
        return;
    }
    play_now(music);
}

void MUSIC_Beep(const char *note, u16 duration, u16 interval, u8 count)
{
    if (CLOCK_InTick()) {
        struct MusicRequest req = {-1, "", duration, interval, count};
        if (note && strlen(note) < sizeof(req.note)) /* longer names are unknown anyway */
            strlcpy(req.note, note, sizeof(req.note));
        enqueue(&req);
        return;
    }
    beep_now(note ? MUSIC_FindNote(note) : 0, duration, interval, count);
}
