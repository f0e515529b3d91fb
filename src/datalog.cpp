/* Data logger: while the model's log switch is on, the selected items
 * (timers, telemetry, inputs, channels, PPM inputs, GPS) are appended to
 * datalog.bin at the chosen rate.
 *
 * The file is made in advance with a fixed size, which is the capacity; it is
 * never created or grown here. It holds blocks from offset 0: a header
 * (DLOG_HEADER_SIZE bytes) whenever the settings changed, then records (the
 * mark byte and the selected values, little-endian), and zeros behind them. */
#include "datalog.h"
#include "clock.h"
#include "inputs.h"
#include "mixer.h"
#include "model.h"
#include "telemetry.h"
#include "timer.h"
#include <errno.h>
#include <stdio.h>
#include <string.h>

static const u32 sample_rate[DLOG_RATE_COUNT] = {1000, 5000, 10000, 30000, 60000};
static const char *const rate_names[DLOG_RATE_COUNT] = {"1 sec", "5 sec", "10 sec", "30 sec", "60 sec"};

/* Why the log cannot be written (0: it can). */
enum { DLOG_OK = 0, DLOG_FULL, DLOG_BAD };

static FILE *fh;
static u32 next_update;
static u32 dlog_size; /* file length = capacity */
static u32 dlog_pos;  /* where the next block goes */
static u16 data_size;
static u8 need_header_update;
static u8 state;
/* The settings the last header written in this run describes, so that a
 * change the logger was not told about (another model loaded, channels
 * remapped) still gets its header before the next record. */
static u8 last_header[DLOG_HEADER_SIZE];

static int item_size(int idx)
{
    if (idx < DLOG_INPUTS)
        return 2;
    if (idx < DLOG_GPSLOC)
        return 1;
    return idx == DLOG_GPSLOC ? 8 : 4;
}

static int selected(const u8 *src, int idx) { return (src[idx / 8] >> (idx % 8)) & 1; }

int DATALOG_GetSize(const u8 *src)
{
    int size = 0;
    for (int i = 0; i < DLOG_LAST; i++)
        if (!src || selected(src, i))
            size += item_size(i);
    return size;
}

void DATALOG_ApplyMask(int idx, int set)
{
    if (idx < 0 || idx >= DLOG_LAST)
        return;
    u8 bit = (u8)(1 << (idx % 8));
    if (set)
        Model.datalog.source[idx / 8] |= bit;
    else
        Model.datalog.source[idx / 8] &= (u8)~bit;
}

int DATALOG_IsSelected(int idx) { return idx >= 0 && idx < DLOG_LAST && selected(Model.datalog.source, idx); }

const char *DATALOG_RateString(int idx) { return idx >= 0 && idx < DLOG_RATE_COUNT ? _tr(rate_names[idx]) : ""; }

const char *DATALOG_Source(char *str, int idx)
{
    static const char *const gps_names[] = {"GPS Coords", "GPS Alt.", "GPS Speed", "GPS Time"};
    if (idx >= DLOG_GPSLOC && idx < DLOG_LAST) {
        strlcpy(str, _tr(gps_names[idx - DLOG_GPSLOC]), INPUT_NAME_MAX);
        return str;
    }
    if (idx >= DLOG_INPUTS && idx < DLOG_LAST)
        return INPUT_SourceName(str, (unsigned)(idx - DLOG_INPUTS + 1));
    if (idx >= 0 && idx < DLOG_TELEMETRY)
        return TIMER_Name(str, (unsigned)idx);
    if (idx >= DLOG_TELEMETRY && idx < DLOG_INPUTS)
        return TELEMETRY_Name(str, idx - DLOG_TELEMETRY + 1);
    str[0] = 0;
    return str;
}

/* ---- reading the file at start-up ---- */

/* A window onto the file: the stream is unbuffered, and the scan would
 * otherwise make a system call per block. */
struct scan {
    u32 base, len;
    u8 buf[512];
};

/* Up to n bytes at off into out; returns how many there were. */
static u32 scan_read(struct scan *s, u32 off, u8 *out, u32 n)
{
    u32 got = 0;
    while (got < n && off + got < dlog_size) {
        u32 at = off + got;
        if (at < s->base || at >= s->base + s->len) {
            s->base = at;
            s->len = 0;
            if (fseek(fh, (long)at, SEEK_SET) == 0)
                s->len = (u32)fread(s->buf, 1, sizeof(s->buf), fh);
            if (s->len == 0)
                break;
        }
        out[got] = s->buf[at - s->base];
        got++;
    }
    return got;
}

static int header_valid(const u8 *h, u32 len)
{
    return h[0] == DLOG_HEADER_VERSION && (len < 2 || h[1] == DLOG_HEADER_CHANNELS) &&
           (len < 3 || h[2] < DLOG_RATE_COUNT);
}

/* Walks the blocks from the start. Returns DLOG_OK with *pos at the first
 * free byte, DLOG_FULL when the blocks reach the end of the file, or
 * DLOG_BAD with *pos at a block that is neither header, record nor end. */
static int find_fpos(u32 *pos)
{
    static struct scan s;
    s.base = s.len = 0;
    u32 off = 0;
    u32 record_len = 0; /* no header seen yet: a record cannot be read */
    u8 block[DLOG_HEADER_SIZE];
    for (;;) {
        *pos = off;
        u32 n = scan_read(&s, off, block, DLOG_HEADER_SIZE);
        if (n == 0)
            return DLOG_FULL;
        if (block[0] == 0)
            return DLOG_OK;
        if (block[0] == DLOG_RECORD_MARK) {
            if (!record_len)
                return DLOG_BAD;
            off += record_len;
        } else {
            if (!header_valid(block, n))
                return DLOG_BAD;
            if (n < DLOG_HEADER_SIZE) {
                *pos = dlog_size; /* a header cut off by the end of the file */
                return DLOG_FULL;
            }
            off += DLOG_HEADER_SIZE;
            record_len = 1 + (u32)DATALOG_GetSize(block + 3);
        }
        if (off >= dlog_size) {
            *pos = dlog_size;
            return DLOG_FULL;
        }
    }
}

void DATALOG_Close(void)
{
    if (fh)
        fclose(fh);
    fh = NULL;
    state = DLOG_BAD;
    dlog_size = dlog_pos = 0;
}

void DATALOG_Init(void)
{
    next_update = 0;
    need_header_update = 1;
    memset(last_header, 0, sizeof(last_header));
    DATALOG_Close();
    fh = fopen(DATALOG_FILE, "r+b");
    if (!fh) {
        if (errno == ENOENT)
            tfp_printf("Datalog: no %s, logging is off\n", DATALOG_FILE);
        else
            tfp_printf("Datalog: can't open %s for writing (%s), logging is off\n", DATALOG_FILE, strerror(errno));
        return;
    }
    setvbuf(fh, NULL, _IONBF, 0);
    long len = -1;
    if (fseek(fh, 0, SEEK_END) == 0)
        len = ftell(fh);
    if (len < 0 || len > 0x7fffffffL) {
        tfp_printf("Datalog: can't read %s, logging is off\n", DATALOG_FILE);
        DATALOG_Close();
        return;
    }
    dlog_size = (u32)len;
    u32 pos;
    state = (u8)find_fpos(&pos);
    if (state == DLOG_BAD) {
        /* not a log: left as it is until the user empties it */
        tfp_printf("Datalog: %s holds no data log (unknown block at byte %d), logging is off\n", DATALOG_FILE,
                   (int)pos);
        dlog_pos = dlog_size;
        return;
    }
    dlog_pos = pos;
    fseek(fh, (long)dlog_pos, SEEK_SET);
    data_size = (u16)DATALOG_GetSize(Model.datalog.source);
    tfp_printf("num data: %d data size: %d\n", DLOG_LAST, DATALOG_GetSize(NULL));
    if (state == DLOG_FULL)
        tfp_printf("Datalog: %s is full (%d bytes)\n", DATALOG_FILE, (int)dlog_size);
    next_update = CLOCK_getms();
}

void DATALOG_UpdateState(void)
{
    next_update = CLOCK_getms() + 4000;
    data_size = (u16)DATALOG_GetSize(Model.datalog.source);
    need_header_update = 1;
}

void DATALOG_Reset(void)
{
    if (!fh)
        return;
    fempty(fh);
    dlog_pos = 0;
    state = DLOG_OK;
    memset(last_header, 0, sizeof(last_header));
    DATALOG_UpdateState();
}

int DATALOG_Remaining(void)
{
    if (!fh || state == DLOG_BAD)
        return 0;
    return (int)(dlog_size - dlog_pos);
}

/* ---- writing ---- */

static u8 *put_le(u8 *p, u32 v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        *p++ = (u8)(v >> (8 * i));
    return p;
}

static u8 *put_item(u8 *p, int idx)
{
    if (idx < DLOG_TELEMETRY)
        return put_le(p, (u32)(TIMER_GetValue((unsigned)idx) / 1000), 2);
    if (idx < DLOG_INPUTS)
        return put_le(p, (u32)TELEMETRY_GetValue(idx - DLOG_TELEMETRY + 1), 2);
    if (idx < DLOG_GPSLOC) {
        s32 v = MIXER_GetSourceVal((unsigned)(idx - DLOG_INPUTS + 1), APPLY_SAFETY | APPLY_SCALAR) / 100;
        *p++ = (u8)(s8)(v > 127 ? 127 : v < -128 ? -128 : v);
        return p;
    }
    switch (idx) {
    case DLOG_GPSLOC: p = put_le(p, (u32)Telemetry.gps.latitude, 4); return put_le(p, (u32)Telemetry.gps.longitude, 4);
    case DLOG_GPSALT: return put_le(p, (u32)Telemetry.gps.altitude, 4);
    case DLOG_GPSSPEED: return put_le(p, Telemetry.gps.velocity, 4);
    default: return put_le(p, Telemetry.gps.time, 4);
    }
}

/* A damaged record's rate reads as the first. */
static u8 rate_index(void) { return Model.datalog.rate < DLOG_RATE_COUNT ? Model.datalog.rate : 0; }

static void make_header(u8 *h)
{
    h[0] = DLOG_HEADER_VERSION;
    h[1] = DLOG_HEADER_CHANNELS;
    h[2] = rate_index();
    memcpy(h + 3, Model.datalog.source, DATALOG_SOURCE_BYTES);
}

void DATALOG_Update(void)
{
    if (!fh || state == DLOG_BAD || !MIXER_SourceAsBoolean(Model.datalog.enable))
        return;
    u8 block[DLOG_HEADER_SIZE + 1 + DLOG_MAX_DATA];
    u8 header[DLOG_HEADER_SIZE];
    make_header(header);
    int with_header = need_header_update || memcmp(header, last_header, sizeof(header)) != 0;
    data_size = (u16)DATALOG_GetSize(Model.datalog.source);
    /* the whole block must fit: the file is never grown */
    u32 need = (with_header ? DLOG_HEADER_SIZE : 0) + 1u + data_size;
    if (dlog_size - dlog_pos < need) {
        if (state != DLOG_FULL)
            tfp_printf("Datalog: %s is full, logging stopped\n", DATALOG_FILE);
        state = DLOG_FULL;
        return;
    }
    u32 now = CLOCK_getms();
    if (now < next_update)
        return;
    u8 *p = block;
    if (with_header) {
        memcpy(p, header, DLOG_HEADER_SIZE);
        memcpy(last_header, header, DLOG_HEADER_SIZE);
        p += DLOG_HEADER_SIZE;
        need_header_update = 0;
    }
    next_update = now + sample_rate[rate_index()];
    *p++ = DLOG_RECORD_MARK;
    for (int i = 0; i < DLOG_LAST; i++)
        if (selected(Model.datalog.source, i))
            p = put_item(p, i);
    u32 len = (u32)(p - block);
    if (fseek(fh, (long)dlog_pos, SEEK_SET) != 0 || fwrite(block, 1, len, fh) != len) {
        /* a half-written block would make every later block unreadable */
        tfp_printf("Datalog: can't write %s, logging is off\n", DATALOG_FILE);
        state = DLOG_BAD;
        return;
    }
    dlog_pos += len;
    state = DLOG_OK;
}
