/* The data directory on the host's file system. */
#include "common.h"
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// The one open directory, shared by the calls below: opening another closes it, and reading with
// none open reports the end.
static DIR *dh;

int FS_Mount(void *FAT, const char *drive)
{
    (void)FAT;
    (void)drive;
    const char *dir = "filesystem/devo12e";
    tfp_printf("Changing directory to: '%s'\n", dir);
    // Relative paths used afterwards resolve inside the data directory.
    return chdir(dir) == 0 ? 1 : 0;
}

int FS_OpenDir(const char *path)
{
    FS_CloseDir();
    dh = opendir(path);
    return dh ? 1 : 0;
}

int FS_ReadDir(char *path)
{
    if (!dh)
        return 0;
    struct dirent *ent = readdir(dh);
    if (!ent)
        return 0;
    // Copies at most 12 characters and the terminator, enough for an 8.3 name; path needs room for
    // 13 bytes.
    strlcpy(path, ent->d_name, 13);
    return 1;
}

void FS_CloseDir(void)
{
    if (dh)
        closedir(dh);
    dh = NULL;
}

void fempty(FILE *fh)
{
    fseek(fh, 0, SEEK_END);
    long len = ftell(fh);
    // Buffered writes must reach the file before the cut. Shrinking to 0 and growing back to len
    // leaves the same size, all zero bytes.
    fflush(fh);
    int fd = fileno(fh);
    if (ftruncate(fd, 0) == 0 && len > 0 && ftruncate(fd, len) != 0)
        tfp_printf("fempty: could not restore the file length\n");
    fseek(fh, 0, SEEK_SET);
}

u64 FS_FileStamp(FILE *fh)
{
    struct stat st;
    if (!fh || fstat(fileno(fh), &st) != 0)
        return 0;
    /* not the change time: unlinking an open file is no change of its bytes */
    const u64 parts[] = {(u64)st.st_dev, (u64)st.st_ino, (u64)st.st_size, (u64)st.st_mtim.tv_sec,
                         (u64)st.st_mtim.tv_nsec};
    u64 h = 0;
    for (u64 part : parts) {
        h = (h ^ part) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    // 0 is kept for failure, so a hash of 0 becomes 1.
    return h ? h : 1;
}
