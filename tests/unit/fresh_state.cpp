/* Every test starts from the state of a fresh process, in the run's scratch
 * directory, whatever the test before it did: CTest runs each test in a
 * process of its own, a developer runs them all in one, in any order. */
#include "testhost.h"
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace
{
class FreshState : public ::testing::EmptyTestEventListener
{
    std::string dir_;

    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest &) override
    {
        char buf[4096];
        if (getcwd(buf, sizeof(buf)))
            dir_ = buf;
    }
    void OnTestStart(const ::testing::TestInfo &) override
    {
        if (!dir_.empty() && chdir(dir_.c_str()) != 0)
            fprintf(stderr, "cannot go back to %s\n", dir_.c_str());
        TEST_ResetFirmware();
    }
};
const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshState);
    return true;
}();
} // namespace
