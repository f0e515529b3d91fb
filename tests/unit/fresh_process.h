/* A check of what only holds in a program that has just started (the
 * generator's first numbers, values a protocol keeps for the whole session):
 * the test is started again in a new copy of the test program, up to this
 * call, and body runs there. Its failures are reported here. */
#pragma once
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

template <class Body> void ExpectInFreshProcess(Body body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::testing::TestPartResultArray failures;
            {
                ::testing::ScopedFakeTestPartResultReporter catcher(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
                body();
            }
            for (int i = 0; i < failures.size(); i++) {
                const ::testing::TestPartResult &f = failures.GetTestPartResult(i);
                fprintf(stderr, "%s:%d: %s\n", f.file_name() ? f.file_name() : "?", f.line_number(), f.message());
            }
            fflush(stderr);
            _exit(failures.size() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
