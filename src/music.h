/* Tunes from media/sound.ini and the buzzer volume. */
#pragma once
#include "common.h"

enum Music {
    MUSIC_STARTUP = 0,
    MUSIC_SHUTDOWN,
    MUSIC_VOLUME,
    MUSIC_ALARM1,
    MUSIC_ALARM2,
    MUSIC_ALARM3,
    MUSIC_ALARM4,
    MUSIC_BATT_ALARM,
    MUSIC_DONE_BINDING,
    MUSIC_TIMER_WARNING,
    MUSIC_KEY_PRESSING,
    MUSIC_SAVING,
    MUSIC_MAXLEN,
    MUSIC_TELEMALARM1,
    MUSIC_TELEMALARM2,
    MUSIC_TELEMALARM3,
    MUSIC_TELEMALARM4,
    MUSIC_TELEMALARM5,
    MUSIC_TELEMALARM6,
    MUSIC_TOTAL,
};

#define NUM_NOTES 64      /* entries of the note table, 0 = rest */
#define MAX_MUSIC_NOTES 100

struct NoteMap {
    char str[4]; /* "xx", "a", "ax", "b", "c0" ... "b4" */
    u16 note;    /* Hz, 0 for the rest */
};

/* Plays the tune of an event, replacing the one playing. Safe to call from
 * the tick: there it only queues the request, and MUSIC_PlayQueued (main
 * loop) plays it, because reading the file is not allowed on the tick. */
void MUSIC_Play(enum Music music);
/* count beeps of a named note, each duration ms followed by interval ms of
 * rest (at most 50 beeps). Also safe on the tick (queued like MUSIC_Play). */
void MUSIC_Beep(const char *note, u16 duration, u16 interval, u8 count);
/* Plays the newest request queued by the tick; run on every main-loop pass. */
void MUSIC_PlayQueued(void);
/* The tone output's next-note request (audio thread). */
u16 next_note_cb(void);

/* The note table, computed from equal temperament with a0 = 440 Hz. */
const struct NoteMap *MUSIC_NoteMap(void);
/* Index of a note name (case-insensitive), -1 when unknown. */
int MUSIC_FindNote(const char *name);
/* Section of media/sound.ini holding the tune of an event. */
const char *MUSIC_SectionName(enum Music music);
