/* The data directory on the host's file system. */
#include "common.h"
#include <dirent.h>
#include <unistd.h>

static DIR *dh;

int FS_Mount(void *FAT, const char *drive)
{
    (void)FAT;
    (void)drive;
    const char *dir = "filesystem/devo12e";
    tfp_printf("Changing directory to: '%s'\n", dir);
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
    fflush(fh);
    int fd = fileno(fh);
    if (ftruncate(fd, 0) == 0 && len > 0 && ftruncate(fd, len) != 0)
        tfp_printf("fempty: could not restore the file length\n");
    fseek(fh, 0, SEEK_SET);
}
