/* The firmware's own formatter: %d %u %x %X %s %c %% with zero padding and width. */
#pragma once
#include <stdarg.h>
#include <stdio.h>

typedef void (*putcf)(void *, char);
#define TFP_NOLIMIT ((int)0x80000000)

void tfp_format(void *putp, putcf putf, int buffer_len, const char *fmt, va_list va);
void tfp_printf(const char *fmt, ...);
void tfp_sprintf(char *s, const char *fmt, ...);
void tfp_snprintf(char *s, int len, const char *fmt, ...);
void tfp_fprintf(FILE *fh, const char *fmt, ...);

/* Between CONSOLE_CollapseRepeats(1) and (0) (they nest) each console text
 * is printed once; its repeats are counted and reported by one line
 * "(repeated N more times) ..." at the end. The settings readers wrap every
 * file read in it. */
void CONSOLE_CollapseRepeats(int on);
