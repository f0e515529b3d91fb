/* INI reader and the crash-safe file writer. */
#include "config/ini.h"
#include <ctype.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

static char *rstrip(char *s)
{
    char *p = s + strlen(s);
    while (p > s && isspace((unsigned char)*--p))
        *p = '\0';
    return s;
}

static char *lskip(const char *s)
{
    while (*s && isspace((unsigned char)*s))
        s++;
    return (char *)s;
}

/* The first c in s, or the start of an inline comment (a ';' right after
 * white space; prev_space tells whether the text before s ended in white
 * space), or the end of s. */
static char *find_char_or_comment(const char *s, char c, int prev_space)
{
    int was_whitespace = prev_space;
    while (*s && *s != c && !(was_whitespace && *s == ';')) {
        was_whitespace = isspace((unsigned char)*s);
        s++;
    }
    return (char *)s;
}

int ini_parse_file(FILE *file, ini_handler handler, void *user)
{
    char line[INI_MAX_LINE];
    char section[INI_MAX_SECTION] = "";
    int lineno = 0;
    int error = 0;

    while (fgets(line, sizeof(line), file) != NULL) {
        lineno++;
        char *start = line;
        if (lineno == 1 && (u8)start[0] == 0xEF && (u8)start[1] == 0xBB && (u8)start[2] == 0xBF)
            start += 3;
        start = lskip(rstrip(start));

        if (*start == ';' || *start == '#')
            continue;
        if (*start == '[') {
            char *end = find_char_or_comment(start + 1, ']', 0);
            if (*end == ']') {
                *end = '\0';
                strlcpy(section, start + 1, sizeof(section));
            } else if (!error) {
                error = lineno;
            }
            continue;
        }
        if (!*start)
            continue;

        char *end = find_char_or_comment(start, '=', 0);
        if (*end != '=')
            end = find_char_or_comment(start, ':', 0);
        if (*end != '=' && *end != ':') {
            if (!error)
                error = lineno;
            continue;
        }
        *end = '\0';
        char *name = rstrip(start);
        char *value = lskip(end + 1);
        char *comment = find_char_or_comment(value, '\0', value > end + 1);
        *comment = '\0';
        rstrip(value);

        int res = handler(user, section, name, value);
        if (res != 1 && !error)
            error = lineno;
        if (res == -1)
            break;
    }
    return error;
}

int ini_parse(const char *filename, ini_handler handler, void *user)
{
    FILE *file = fopen(filename, "r");
    if (!file)
        return -1;
    int error = ini_parse_file(file, handler, user);
    fclose(file);
    return error;
}

long long CONFIG_Number(const char *section, const char *name, const char *value, long long lo, long long hi)
{
    long long v = strtoll(value, NULL, 10); /* saturates, never overflows */
    if (v >= lo && v <= hi)
        return v;
    long long used = v < lo ? lo : hi;
    char shown[12];
    if (used < 0)
        tfp_snprintf(shown, sizeof(shown), "%d", (int)used);
    else
        tfp_snprintf(shown, sizeof(shown), "%u", (unsigned)used);
    tfp_printf("%s%s%s=%s is out of range, %s used\n", section, section[0] ? ": " : "", name, value, shown);
    return used;
}

FILE *CONFIG_SafeOpen(struct SafeFile *sf, const char *path)
{
    sf->fh = NULL;
    if (strlcpy(sf->path, path, sizeof(sf->path)) >= sizeof(sf->path))
        return NULL;
    /* Same directory, so the rename stays on one file system; a hidden name
     * with a .tmp ending so no directory listing takes it for a settings file. */
    const char *base = strrchr(path, '/');
    int dirlen = base ? (int)(base - path + 1) : 0;
    tfp_snprintf(sf->tmp, sizeof(sf->tmp), "%s", path);
    sf->tmp[dirlen] = '\0';
    tfp_snprintf(sf->tmp + dirlen, (int)sizeof(sf->tmp) - dirlen, ".%s.tmp", path + dirlen);
    sf->fh = fopen(sf->tmp, "w");
    return sf->fh;
}

/* The rename is an entry of the file's directory: until the directory is
 * synced too, a power cut right after a save can bring back the old entry.
 * Some file systems cannot sync a directory; the new file is in place
 * anyway, so that is no failure of the save. */
static void sync_dir(const char *path)
{
    char dir[sizeof(((struct SafeFile *)0)->path)];
    const char *slash = strrchr(path, '/');
    if (!slash) {
        strcpy(dir, ".");
    } else if (slash == path) {
        strcpy(dir, "/");
    } else {
        memcpy(dir, path, (size_t)(slash - path));
        dir[slash - path] = 0;
    }
    int fd = open(dir, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

int CONFIG_SafeClose(struct SafeFile *sf)
{
    if (!sf->fh)
        return 0;
    int ok = fflush(sf->fh) == 0 && !ferror(sf->fh);
    if (ok && fsync(fileno(sf->fh)) != 0)
        ok = 0;
    if (fclose(sf->fh) != 0)
        ok = 0;
    sf->fh = NULL;
    if (ok && rename(sf->tmp, sf->path) != 0)
        ok = 0;
    if (ok)
        sync_dir(sf->path);
    if (!ok) {
        remove(sf->tmp);
        tfp_printf("Couldn't write file: %s\n", sf->path);
    }
    return ok;
}
