/* The on-screen debug log: a copy of every console character.
 * DEBUGLOG_Putc runs for every character printed, on the tick too, so it is a
 * plain ring-buffer append that touches nothing but the buffer. */
#pragma once
#include "common.h"

#define DEBUGLOG_SIZE 200
#define DEBUGLOG_LINES 20
#define DEBUGLOG_NOLINE 255

void DEBUGLOG_Putc(char c);

/* Reading side, used by the debug log page (main loop only). */
struct debuglog {
    char logstr[DEBUGLOG_SIZE]; /* line feeds stored as 0 */
    u8 wptr;                    /* next write position */
    u8 rptr;                    /* oldest character kept; empty when equal */
    u8 line_pos[DEBUGLOG_LINES]; /* starts of the newest lines, newest first */
    volatile u32 changed;
};
extern struct debuglog debuglog;

/* Fills debuglog.line_pos from the buffer. */
void DEBUGLOG_FindLineEnds(void);
/* Copies line `row` (0 = newest) into out (at most len - 1 characters);
 * an empty text for a row without a line. Returns out. */
char *DEBUGLOG_GetLine(int row, char *out, int len);
/* Empties the log (start-up and tests). */
void DEBUGLOG_Clear(void);
