/* The whole unit run happens in a fresh scratch directory, so a test whose
 * code path saves settings (power-off saves tx.ini, for one) never writes
 * into the source tree or the build directory. */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace
{
class ScratchCwd : public ::testing::Environment
{
    char dir_[64] = "/tmp/orv_unit_XXXXXX";
    std::string old_;

  public:
    void SetUp() override
    {
        char buf[1024];
        ASSERT_TRUE(getcwd(buf, sizeof(buf)));
        old_ = buf;
        ASSERT_TRUE(mkdtemp(dir_));
        ASSERT_EQ(0, chdir(dir_));
    }
    void TearDown() override
    {
        if (chdir(old_.c_str()) != 0)
            return;
        std::string cmd = std::string("rm -rf ") + dir_;
        if (system(cmd.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", dir_);
    }
};
const auto *registered = ::testing::AddGlobalTestEnvironment(new ScratchCwd);
} // namespace
