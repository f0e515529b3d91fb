/* hardware.ini reader: any bytes, loaded the way start-up loads it. */
#include "config/txfile.h"
#include "fuzz_scratch.h"
#include "testhost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_scratch();
    TEST_ClearConsole();
    fuzz_write_file("hardware.ini", data, size);
    CONFIG_LoadTx();
    TEST_ClearConsole();
    return 0;
}
