/* The firmware's formatter. Its quirks are behaviour the texts rely on:
 * no precision, no '-' flag, zero padding goes before the sign. */
#include "clock.h"
#include "common.h"
#include "pages/128x64x1/debuglog.h"

static void out(void *putp, putcf putf, int limit, int *count, char c)
{
    /* only TFP_NOLIMIT means unbounded; any other limit below 2 writes nothing */
    if (limit != TFP_NOLIMIT && *count + 1 >= limit)
        return;
    putf(putp, c);
    (*count)++;
}

static int utoa_buf(unsigned int num, unsigned int base, int uc, char *bf)
{
    char tmp[12];
    int n = 0;
    do {
        unsigned d = num % base;
        tmp[n++] = (char)(d < 10 ? '0' + d : (uc ? 'A' : 'a') + d - 10);
        num /= base;
    } while (num);
    for (int i = 0; i < n; i++)
        bf[i] = tmp[n - 1 - i];
    return n;
}

void tfp_format(void *putp, putcf putf, int buffer_len, const char *fmt, va_list va)
{
    int count = 0;
    char bf[16];
    char ch;
    while ((ch = *(fmt++))) {
        if (ch != '%') {
            out(putp, putf, buffer_len, &count, ch);
            continue;
        }
        char lz = 0;
        int w = 0;
        ch = *(fmt++);
        if (ch == '0') {
            ch = *(fmt++);
            lz = 1;
        }
        while (ch >= '0' && ch <= '9') {
            w = w * 10 + (ch - '0');
            ch = *(fmt++);
        }
        if (ch == 'l')
            ch = *(fmt++);
        const char *text = NULL;
        int len = 0;
        int zero_ok = 0;
        switch (ch) {
        case 0:
            return;
        case 'u':
            len = utoa_buf(va_arg(va, unsigned int), 10, 0, bf);
            text = bf;
            zero_ok = 1;
            break;
        case 'd': {
            int v = va_arg(va, int);
            unsigned int uv = (unsigned int)v;
            if (v < 0) {
                bf[0] = '-';
                uv = 0u - uv;
                len = 1 + utoa_buf(uv, 10, 0, bf + 1);
            } else {
                len = utoa_buf(uv, 10, 0, bf);
            }
            text = bf;
            zero_ok = 1;
            break;
        }
        case 'x':
        case 'X':
            len = utoa_buf(va_arg(va, unsigned int), 16, ch == 'X', bf);
            text = bf;
            zero_ok = 1;
            break;
        case 's':
            text = va_arg(va, const char *);
            if (!text)
                text = "(null)";
            len = (int)strlen(text);
            break;
        case 'c':
            out(putp, putf, buffer_len, &count, (char)va_arg(va, int));
            continue;
        case '%':
            out(putp, putf, buffer_len, &count, '%');
            continue;
        default:
            /* unknown conversions (including '.') are dropped */
            continue;
        }
        char pad = (lz && zero_ok) ? '0' : ' ';
        for (int i = len; i < w; i++)
            out(putp, putf, buffer_len, &count, pad);
        for (int i = 0; i < len; i++)
            out(putp, putf, buffer_len, &count, text[i]);
    }
}

/* Console output is collected in a local buffer and written with one call,
 * so the tick can print while the main thread is stopped anywhere. */
struct console_buf {
    char buf[256];
    int len;
    int split; /* longer than the buffer: written in pieces */
};

static void console_emit(const char *text, int len)
{
    for (int i = 0; i < len; i++)
        DEBUGLOG_Putc(text[i]);
    printstr(text, len);
}

static void console_putc(void *p, char c)
{
    struct console_buf *cb = (struct console_buf *)p;
    cb->buf[cb->len++] = c;
    if (cb->len == (int)sizeof(cb->buf)) {
        console_emit(cb->buf, cb->len);
        cb->len = 0;
        cb->split = 1;
    }
}

/* Repeated messages while a file is read: the first of each text is
 * printed, later copies only counted (a damaged file could otherwise print
 * the same line hundreds of thousands of times). When every slot is taken,
 * the text seen longest ago gives its slot up (its count printed then), so a
 * flood stays collapsed however many other messages came before it. Main
 * thread only: the tick's messages never touch the table. */
#define REPEAT_SLOTS 8
#define REPEAT_TEXT 96
static struct {
    int depth;
    u32 clock; /* counts the messages of the window, for "seen longest ago" */
    struct {
        u32 crc;
        u32 count;
        u32 seen;
        char text[REPEAT_TEXT];
    } slot[REPEAT_SLOTS];
} repeats;

/* Prints the count of slot i, if it has one, and frees it. */
static void flush_repeat(int i)
{
    if (repeats.slot[i].count) {
        char line[REPEAT_TEXT + 40];
        tfp_snprintf(line, sizeof(line), "(repeated %u more times) %s\n", (unsigned)repeats.slot[i].count,
                     repeats.slot[i].text);
        console_emit(line, (int)strlen(line));
    }
    repeats.slot[i].text[0] = 0;
    repeats.slot[i].count = 0;
}

/* 1 when text was printed before in this window (and is now counted). */
static int count_repeat(const char *text, int len)
{
    u32 crc = Crc(text, (unsigned)len);
    repeats.clock++;
    int free_slot = -1, oldest = 0;
    for (int i = 0; i < REPEAT_SLOTS; i++) {
        if (repeats.slot[i].text[0] && repeats.slot[i].crc == crc) {
            repeats.slot[i].count++;
            repeats.slot[i].seen = repeats.clock;
            return 1;
        }
        if (!repeats.slot[i].text[0] && free_slot < 0)
            free_slot = i;
        if (repeats.clock - repeats.slot[i].seen > repeats.clock - repeats.slot[oldest].seen)
            oldest = i;
    }
    int i = free_slot;
    if (i < 0) {
        i = oldest;
        flush_repeat(i);
    }
    int n = len > REPEAT_TEXT - 1 ? REPEAT_TEXT - 1 : len > 0 ? len : 0;
    while (n > 0 && text[n - 1] == '\n')
        n--;
    memcpy(repeats.slot[i].text, text, (size_t)n);
    repeats.slot[i].text[n] = 0;
    if (!n) /* an empty line: a text all the same, so the slot stays taken */
        strcpy(repeats.slot[i].text, " ");
    repeats.slot[i].crc = crc;
    repeats.slot[i].count = 0;
    repeats.slot[i].seen = repeats.clock;
    return 0;
}

void CONSOLE_CollapseRepeats(int on)
{
    if (on) {
        repeats.depth++;
        return;
    }
    if (repeats.depth == 0 || --repeats.depth > 0)
        return;
    for (int i = 0; i < REPEAT_SLOTS; i++)
        flush_repeat(i);
    repeats.clock = 0;
}

void tfp_printf(const char *fmt, ...)
{
    struct console_buf cb;
    cb.len = 0;
    cb.split = 0;
    va_list va;
    va_start(va, fmt);
    tfp_format(&cb, console_putc, TFP_NOLIMIT, fmt, va);
    va_end(va);
    if (!cb.len)
        return;
    if (repeats.depth && !cb.split && !CLOCK_InTick() && count_repeat(cb.buf, cb.len))
        return;
    console_emit(cb.buf, cb.len);
}

static void putcp(void *p, char c)
{
    char **s = (char **)p;
    *(*s)++ = c;
    **s = 0;
}

void tfp_sprintf(char *s, const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    tfp_format(&s, putcp, TFP_NOLIMIT, fmt, va);
    va_end(va);
}

void tfp_snprintf(char *s, int len, const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    tfp_format(&s, putcp, len, fmt, va);
    va_end(va);
}

static void putcf_file(void *p, char c) { fputc(c, (FILE *)p); }

void tfp_fprintf(FILE *fh, const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    tfp_format(fh, putcf_file, TFP_NOLIMIT, fmt, va);
    va_end(va);
}
