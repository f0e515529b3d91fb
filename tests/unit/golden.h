/* Golden frames: the test host's frame compared with tests/golden/<name>.pbm. */
#pragma once
#include "testhost.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>

/* The rows of two PBM texts that differ (the two header lines count as -2, -1). */
static inline std::string GoldenFrameDiff(const std::string &want, const std::string &got)
{
    std::string diff;
    size_t a = 0, b = 0;
    for (int row = -2; a < want.size() && b < got.size(); row++) {
        size_t ea = want.find('\n', a), eb = got.find('\n', b);
        std::string la = want.substr(a, ea - a), lb = got.substr(b, eb - b);
        if (la != lb)
            diff += "row " + std::to_string(row) + "\n want " + la + "\n got  " + lb + "\n";
        a = ea + 1;
        b = eb + 1;
    }
    return diff;
}

/* Compares a frame (TEST_FramePBM, taken now or earlier) with
 * tests/golden/<name>.pbm; ORV_UPDATE_GOLDEN=1 writes it instead (regenerate
 * only deliberately, then look at it). */
static inline void ExpectGoldenPBM(const std::string &name, const std::string &got)
{
    std::string path = std::string(ORV_SOURCE_DIR) + "/tests/golden/" + name + ".pbm";
    if (getenv("ORV_UPDATE_GOLDEN")) {
        FILE *fh = fopen(path.c_str(), "wb");
        ASSERT_TRUE(fh) << path;
        fwrite(got.data(), 1, got.size(), fh);
        fclose(fh);
        return;
    }
    FILE *fh = fopen(path.c_str(), "rb");
    ASSERT_TRUE(fh) << "missing golden frame " << path;
    std::string want;
    int c;
    while ((c = fgetc(fh)) != EOF)
        want += (char)c;
    fclose(fh);
    if (want != got)
        ADD_FAILURE() << "frame differs from " << path << ":\n" << GoldenFrameDiff(want, got);
}

/* Compares the frame with tests/golden/<name>.pbm. */
static inline void ExpectGoldenFrame(const std::string &name) { ExpectGoldenPBM(name, TEST_FramePBM()); }
