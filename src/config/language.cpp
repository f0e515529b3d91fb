/* Language files and _tr. Translations live in one fixed pool and are found
 * by a 16-bit hash of the English text, so the English keys take no memory;
 * two texts with the same hash share the first translation. */
#include "config/language.h"
#include "config/ini.h"
#include "tx.h"
#include <strings.h>

#define NO_POS 0xFFFF

struct str_map {
    u16 hash;
    u16 pos;
};

char tempstring[400];

static char strings[LANG_POOL_SIZE];
/* The entry after the last one used has pos NO_POS; lookupmap[0].pos ==
 * NO_POS means no translation is active. */
static struct str_map lookupmap[LANG_MAX_STRINGS] = {{0, NO_POS}};
static u16 disable = NO_POS;

u16 fnv_16_str(const char *str)
{
    u32 h = 0x811C9DC5u;
    for (const u8 *s = (const u8 *)str; *s; s++) {
        h *= 16777619u;
        h ^= *s;
    }
    return (u16)((h >> 16) ^ (h & 0xFFFF));
}

const char *_tr(const char *str)
{
    if (lookupmap[0].pos == NO_POS)
        return str;
    u16 h = fnv_16_str(str);
    for (int i = 0; i < LANG_MAX_STRINGS; i++) {
        if (lookupmap[i].pos == NO_POS)
            return str;
        if (lookupmap[i].hash == h)
            return strings + lookupmap[i].pos;
    }
    return str;
}

/* Next conversion of a format ("%d", "%05d", ...) from *fmt on, copied into
 * conv; "%%" is plain text. 0 at the end of the format. */
static int next_conversion(const char **fmt, char *conv, unsigned size)
{
    for (const char *p = *fmt; *p; p++) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            p++;
            continue;
        }
        /* '%', zero flag and width digits, an optional 'l', the conversion letter */
        unsigned n = 0;
        const char *q = p + 1;
        while (*q >= '0' && *q <= '9')
            q++;
        if (*q == 'l')
            q++;
        if (*q)
            q++;
        for (const char *c = p; c < q && n + 1 < size; c++)
            conv[n++] = *c;
        conv[n] = '\0';
        *fmt = q;
        return 1;
    }
    return 0;
}

/* A translated format is used only when it asks for exactly the arguments of
 * the English one: a language file must not make the formatter read an int as
 * a text pointer, nor pad it to any width it likes. */
const char *_tr_format(const char *english)
{
    /* the text too: another language file reuses the same place */
    static const char *rejected;
    static u16 rejected_hash;
    const char *tr = _tr(english);
    const char *a = english, *b = tr;
    char sa[8], sb[8];
    for (;;) {
        int ha = next_conversion(&a, sa, sizeof(sa));
        int hb = next_conversion(&b, sb, sizeof(sb));
        if (!ha && !hb)
            return tr;
        if (ha != hb || strcmp(sa, sb) != 0)
            break;
    }
    u16 h = fnv_16_str(tr);
    if (rejected != tr || rejected_hash != h) {
        rejected = tr;
        rejected_hash = h;
        tfp_printf("Translation '%s' of '%s' ignored: it asks for other values\n", tr, english);
    }
    return english;
}

int fix_crlf(char *str)
{
    char *p = str;
    while (*p) {
        if (*p == '\r' || *p == '\n') {
            *p = '\0';
            break;
        }
        if (p[0] == '\\' && (p[1] == 'n' || p[1] == 't')) {
            *p = p[1] == 'n' ? '\n' : '\t';
            memmove(p + 1, p + 2, strlen(p + 2) + 1);
        }
        p++;
    }
    return (int)(p - str);
}

void CONFIG_EnableLanguage(int state)
{
    if (!state) {
        disable = lookupmap[0].pos;
        lookupmap[0].pos = NO_POS;
    } else {
        lookupmap[0].pos = disable;
    }
}

int CONFIG_IniParse(const char *filename, ini_handler handler, void *user)
{
    u16 saved = lookupmap[0].pos;
    lookupmap[0].pos = NO_POS;
    CONSOLE_CollapseRepeats(1);
    int res = ini_parse(filename, handler, user);
    CONSOLE_CollapseRepeats(0);
    lookupmap[0].pos = saved;
    return res;
}

/* Walks the lang* entries of language/ in directory order (named lang*,
 * ignoring case; nothing else is looked at): the name of the idx-th (from 1)
 * into name, or with idx 0 just the count. */
static int walk_language_files(unsigned idx, char *name, int len)
{
    if (!FS_OpenDir("language"))
        return 0;
    char entry[13];
    int count = 0;
    int found = 0;
    while (FS_ReadDir(entry)) {
        if (strncasecmp(entry, "lang", 4) != 0)
            continue;
        if (++count == (int)idx) {
            strlcpy(name, entry, (size_t)len);
            found = 1;
            break;
        }
    }
    FS_CloseDir();
    return idx ? found : count;
}

int CONFIG_LanguageFile(u8 idx, char *name, int len) { return idx ? walk_language_files(idx, name, len) : 0; }

int CONFIG_LanguageCount(void) { return walk_language_files(0, NULL, 0); }

int CONFIG_ReadLang(u8 idx)
{
    lookupmap[0].pos = NO_POS;
    Transmitter.language = 0;
    if (idx == 0)
        return 1;

    char name[13];
    if (!CONFIG_LanguageFile(idx, name, sizeof(name)))
        return 0;
    char path[32];
    tfp_snprintf(path, sizeof(path), "language/%s", name);
    FILE *fh = fopen(path, "r");
    if (!fh) {
        tfp_printf("Couldn't open language file: %s\n", path);
        return 0;
    }

    static char line[LANG_MAX_LINE];
    int count = 0;
    unsigned used = 0;
    while (fgets(line, sizeof(line), fh)) {
        if (line[0] != ':')
            continue;
        fix_crlf(line + 1);
        if (count == LANG_MAX_STRINGS - 1) {
            tfp_printf("Only %d strings are supported aborting @ %s\n", LANG_MAX_STRINGS, line);
            break;
        }
        u16 hash = fnv_16_str(line + 1);
        if (!fgets(line, sizeof(line), fh))
            break;
        unsigned len = (unsigned)fix_crlf(line) + 1;
        if (used + len > sizeof(strings)) {
            tfp_printf("Out of space processing %s\n", line);
            break;
        }
        lookupmap[count].hash = hash;
        lookupmap[count].pos = (u16)used;
        memcpy(strings + used, line, len);
        used += len;
        count++;
    }
    lookupmap[count].pos = NO_POS;
    fclose(fh);
    Transmitter.language = idx;
    return 1;
}
