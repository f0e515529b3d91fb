/* Benchmarks run in a scratch directory of their own, never in the
 * repository's pristine data directory. */
#pragma once
#include <stdlib.h>
#include <string>
#include <unistd.h>

/* Makes a scratch directory (a copy of the bundled data directory when
 * with_bundled) and enters it; aborts when that cannot be done. */
static inline void BENCH_EnterScratch(bool with_bundled)
{
    char dir[] = "/tmp/orv_bench_XXXXXX";
    if (!mkdtemp(dir))
        abort();
    if (with_bundled) {
        std::string cmd = std::string("cp -r " ORV_SOURCE_DIR "/filesystem/devo12e/. ") + dir;
        if (system(cmd.c_str()) != 0)
            abort();
    }
    if (chdir(dir) != 0)
        abort();
}
