/* The INI dialect every text settings file is written in: a single-pass,
 * allocation-free line reader that hands section, name and value to a
 * caller-supplied handler. */
#pragma once
#include "common.h"

#define INI_MAX_LINE 200
#define INI_MAX_SECTION 50

/* Returns 1 when the line was handled, 0 when it was not understood (an
 * error line, reading goes on), -1 to stop reading (also an error line). */
typedef int (*ini_handler)(void *user, const char *section, const char *name, const char *value);

/* -1 when the file cannot be opened; otherwise the first error line (0 = none). */
int ini_parse(const char *filename, ini_handler handler, void *user);
int ini_parse_file(FILE *file, ini_handler handler, void *user);

/* ini_parse with translation switched off, so handlers compare against the
 * untranslated names (implemented with the language tables). */
int CONFIG_IniParse(const char *filename, ini_handler handler, void *user);

/* A number of a settings file for a field that holds lo ... hi: a value
 * outside (or too long for any integer) is limited to the nearer end, with
 * one console line naming the key and the value, so that a stored number
 * never wraps round ("scalar=150" in a signed byte read as -106). Text that
 * is no number reads as 0, as atoi has it. */
long long CONFIG_Number(const char *section, const char *name, const char *value, long long lo, long long hi);
#define NUM_U8 0, 255
#define NUM_S8 -128, 127
#define NUM_U16 0, 65535
#define NUM_S16 -32768, 32767
#define NUM_U32 0, 4294967295LL
#define NUM_S32 -2147483648LL, 2147483647
/* a u32 that the writers write with "%d": either reading of the 32 bits */
#define NUM_32BIT -2147483648LL, 4294967295LL

/* Crash-safe replacement of a settings file: everything is written to a
 * temporary file in the same directory, which is flushed, synced and renamed
 * over the old file only when every write succeeded. A crash or a full disk
 * at any moment leaves either the old or the new file whole. */
struct SafeFile {
    FILE *fh;
    char path[64];
    char tmp[72];
};
/* Opens the temporary file; NULL (and nothing touched) when it cannot be created. */
FILE *CONFIG_SafeOpen(struct SafeFile *sf, const char *path);
/* Finishes the write: 1 when the new file replaced the old one; 0 when a
 * write failed, in which case the temporary file is removed and the old
 * file is left as it was. */
int CONFIG_SafeClose(struct SafeFile *sf);
