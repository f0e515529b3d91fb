/* A fresh temporary data directory for one test: the test runs inside it
 * and it is removed afterwards. */
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

/* A whole file as text, "<missing>" when it cannot be opened. */
static inline std::string TestReadFile(const std::string &path)
{
    FILE *fh = fopen(path.c_str(), "rb");
    if (!fh)
        return "<missing>";
    std::string s;
    int c;
    while ((c = fgetc(fh)) != EOF)
        s += (char)c;
    fclose(fh);
    return s;
}

/* Writes a file, making its folder when there is none. */
static inline void TestWriteFile(const std::string &path, const std::string &text)
{
    size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        mkdir(path.substr(0, slash).c_str(), 0755);
    FILE *fh = fopen(path.c_str(), "wb");
    ASSERT_TRUE(fh) << path;
    fwrite(text.data(), 1, text.size(), fh);
    fclose(fh);
}

class CfgDir : public ::testing::Test
{
  protected:
    char dir_[64];
    char oldcwd_[1024];
    void SetUp() override
    {
        strcpy(dir_, "/tmp/orv_cfg_XXXXXX");
        ASSERT_TRUE(mkdtemp(dir_));
        ASSERT_TRUE(getcwd(oldcwd_, sizeof(oldcwd_)));
        ASSERT_EQ(0, chdir(dir_));
    }
    void TearDown() override
    {
        ASSERT_EQ(0, chdir(oldcwd_));
        std::string cmd = std::string("rm -rf ") + dir_;
        ASSERT_EQ(0, system(cmd.c_str()));
    }
    static void Write(const std::string &path, const std::string &text) { TestWriteFile(path, text); }
    static std::string Read(const std::string &path) { return TestReadFile(path); }
};
