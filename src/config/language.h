/* Language files and the translation lookup. */
#pragma once
#include "common.h"

#define LANG_MAX_STRINGS 430
#define LANG_POOL_SIZE 8192
#define LANG_MAX_LINE 300

/* Shared 400-byte scratch text. */
extern char tempstring[400];

/* The current language's translation of an English text, or the text itself. */
const char *_tr(const char *str);
/* The translation of a printf format, used only when it asks for exactly the
 * conversions of the English one (else the English format, with one console
 * line): a language file must not make the formatter read other arguments. */
const char *_tr_format(const char *english);
/* Selects language idx (0 = the built-in English texts, n = the n-th file
 * named lang* in language/) and loads its translations. */
int CONFIG_ReadLang(u8 idx);
/* The language files as CONFIG_ReadLang counts them: how many there are, and
 * the file name (in language/) of number idx from 1; 0 when there is none. */
int CONFIG_LanguageCount(void);
int CONFIG_LanguageFile(u8 idx, char *name, int len);
/* 0 switches translation off, anything else switches it back on; calls come
 * in pairs (off, then on). */
void CONFIG_EnableLanguage(int state);

/* The 16-bit FNV-1 hash the lookup finds translations by. */
u16 fnv_16_str(const char *str);
/* Cuts the text at the first CR or LF and turns \n and \t into a newline and
 * a tab, in place; returns the resulting length. */
int fix_crlf(char *str);
