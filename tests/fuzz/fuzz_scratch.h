/* Shared by the fuzz entry points of file readers: a private scratch data
 * directory entered once, and a helper that puts the input in a file. */
#pragma once
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char fuzz_scratch_dir[] = "/tmp/orv_fuzz_XXXXXX";

static inline void fuzz_leave_scratch(void)
{
    char cmd[64];
    snprintf(cmd, sizeof(cmd), "rm -rf %s", fuzz_scratch_dir);
    if (chdir("/") == 0 && system(cmd) != 0)
        fprintf(stderr, "could not remove %s\n", fuzz_scratch_dir);
}

static inline void fuzz_enter_scratch(void)
{
    static int entered;
    if (entered)
        return;
    if (!mkdtemp(fuzz_scratch_dir) || chdir(fuzz_scratch_dir) != 0)
        abort();
    atexit(fuzz_leave_scratch);
    mkdir("media", 0755);
    mkdir("language", 0755);
    mkdir("models", 0755);
    entered = 1;
}

static inline void fuzz_write_file(const char *path, const uint8_t *data, size_t size)
{
    FILE *fh = fopen(path, "wb");
    if (!fh)
        abort();
    if (size && fwrite(data, 1, size, fh) != size)
        abort();
    fclose(fh);
}
