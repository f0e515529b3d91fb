/* A test fixture that works in a fresh temporary directory and removes it
 * afterwards, going back to where the test started. */
#pragma once
#include "testhost.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

class TempCwdTest : public ::testing::Test {
  protected:
    char dir[64];
    char oldcwd[4096];
    void SetUp() override
    {
        TEST_Reset();
        ASSERT_TRUE(getcwd(oldcwd, sizeof(oldcwd)));
        strcpy(dir, "/tmp/orv_cwdXXXXXX");
        ASSERT_TRUE(mkdtemp(dir));
        ASSERT_EQ(0, chdir(dir));
    }
    void TearDown() override
    {
        ASSERT_EQ(0, chdir(oldcwd));
        std::string cmd = std::string("rm -rf ") + dir;
        ASSERT_EQ(0, system(cmd.c_str()));
    }
};
