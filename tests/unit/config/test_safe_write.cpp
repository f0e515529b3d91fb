/* The crash-safe writer makes a save durable: after the rename it syncs the
 * file's directory, whose entry the rename changed. fsync is interposed here
 * to see what is synced, and when. */
#include "cfg_tempdir.h"
#include "config/ini.h"
#include "config/txfile.h"
#include "testhost.h"
#include "tx.h"
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
struct DirSync {
    ino_t dir;
    std::string file; /* the watched file's text at that moment */
};
std::vector<DirSync> dir_syncs;
const char *watched;

std::string slurp(const char *path)
{
    std::string s;
    FILE *fh = fopen(path, "rb");
    if (!fh)
        return "<missing>";
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), fh)) > 0)
        s.append(buf, n);
    fclose(fh);
    return s;
}
} // namespace

extern "C" int fsync(int fd)
{
    static int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    struct stat st;
    if (watched && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        dir_syncs.push_back({st.st_ino, slurp(watched)});
    return real ? real(fd) : 0;
}

class SafeWrite : public CfgDir
{
  protected:
    void SetUp() override
    {
        CfgDir::SetUp();
        TEST_Reset();
        dir_syncs.clear();
    }
    void TearDown() override
    {
        watched = NULL;
        CfgDir::TearDown();
    }
    static ino_t Inode(const char *path)
    {
        struct stat st;
        return stat(path, &st) == 0 ? st.st_ino : 0;
    }
};

TEST_F(SafeWrite, SaveSyncsTheDirectoryAfterTheRename)
{
    Write("tx.ini", "volume=4\n");
    CONFIG_LoadTx();
    Transmitter.volume = 3;
    watched = "tx.ini";
    ASSERT_EQ(1, CONFIG_WriteTx());
    ASSERT_EQ(1u, dir_syncs.size());
    EXPECT_EQ(Inode("."), dir_syncs[0].dir);
    EXPECT_NE(std::string::npos, dir_syncs[0].file.find("volume=3\n")) << "synced after the new file took the name";

    /* a file in a subdirectory syncs that directory */
    mkdir("models", 0755);
    Write("models/a.ini", "old\n");
    dir_syncs.clear();
    watched = "models/a.ini";
    struct SafeFile sf;
    FILE *fh = CONFIG_SafeOpen(&sf, "models/a.ini");
    ASSERT_TRUE(fh);
    fputs("new\n", fh);
    ASSERT_EQ(1, CONFIG_SafeClose(&sf));
    ASSERT_EQ(1u, dir_syncs.size());
    EXPECT_EQ(Inode("models"), dir_syncs[0].dir);
    EXPECT_EQ("new\n", dir_syncs[0].file);
}

TEST_F(SafeWrite, AFailedWriteSyncsNothingAndKeepsTheOldFile)
{
    Write("tx.ini", "volume=4\n");
    ASSERT_EQ(0, mkdir(".tx.ini.tmp", 0755)); /* the temporary file cannot be made */
    watched = "tx.ini";
    EXPECT_EQ(0, CONFIG_WriteTx());
    EXPECT_TRUE(dir_syncs.empty());
    EXPECT_EQ("volume=4\n", slurp("tx.ini"));
}
