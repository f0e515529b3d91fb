/* On-screen debug log: a 200-byte ring of console characters. */
#include "pages/128x64x1/debuglog.h"

struct debuglog debuglog = {{0}, 0, 0, {0}, 0};

static u8 next_pos(u8 p) { return p + 1 >= DEBUGLOG_SIZE ? 0 : p + 1; }

void DEBUGLOG_Putc(char c)
{
    u8 next = next_pos(debuglog.wptr);
    if (next == debuglog.rptr) {
        /* Full: drop the whole oldest line, up to and including its end. A
         * line longer than the buffer has no end yet: it loses its oldest
         * character instead. */
        u8 r = debuglog.rptr;
        while (r != debuglog.wptr && debuglog.logstr[r] != 0)
            r = next_pos(r);
        debuglog.rptr = (r == debuglog.wptr) ? next_pos(debuglog.rptr) : next_pos(r);
    }
    debuglog.logstr[debuglog.wptr] = (c == '\n') ? 0 : c;
    debuglog.wptr = next;
    debuglog.changed = 1;
}

void DEBUGLOG_Clear(void)
{
    memset(&debuglog, 0, sizeof(debuglog));
    memset(debuglog.line_pos, DEBUGLOG_NOLINE, sizeof(debuglog.line_pos));
}

void DEBUGLOG_FindLineEnds(void)
{
    memset(debuglog.line_pos, DEBUGLOG_NOLINE, sizeof(debuglog.line_pos));
    int r = debuglog.rptr;
    int n = (debuglog.wptr - r + DEBUGLOG_SIZE) % DEBUGLOG_SIZE;
    if (n == 0)
        return;
#define AT(i) debuglog.logstr[(r + (i)) % DEBUGLOG_SIZE]
    /* Offsets count from the oldest character; `end` is one past the last
     * character of the line looked at. A finished newest line ends in its 0;
     * an unfinished one is the newest line as it stands. */
    int end = AT(n - 1) == 0 ? n - 1 : n;
    for (int idx = 0; idx < DEBUGLOG_LINES; idx++) {
        int j = end;
        while (j > 0 && AT(j - 1) != 0)
            j--;
        debuglog.line_pos[idx] = (r + j) % DEBUGLOG_SIZE;
        if (j == 0)
            break;
        end = j - 1;
    }
#undef AT
}

char *DEBUGLOG_GetLine(int row, char *out, int len)
{
    int n = 0;
    if (row >= 0 && row < DEBUGLOG_LINES && debuglog.line_pos[row] != DEBUGLOG_NOLINE) {
        u8 p = debuglog.line_pos[row];
        while (p != debuglog.wptr && debuglog.logstr[p] != 0 && n < len - 1) {
            out[n++] = debuglog.logstr[p];
            p = next_pos(p);
        }
    }
    if (len > 0)
        out[n] = 0;
    return out;
}
