/* tx.ini reader and writer: whatever the file holds, what it reads writes
 * back to a file that reads as the same record. */
#include "config/txfile.h"
#include "fuzz_scratch.h"
#include "testhost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_scratch();
    TEST_ClearConsole();
    fuzz_write_file("tx.ini", data, size);
    CONFIG_LoadTx();
    struct Transmitter first = Transmitter;
    CONFIG_WriteTx();
    CONFIG_LoadTx();
    if (memcmp(&first, &Transmitter, sizeof(first)) != 0)
        abort();
    TEST_ClearConsole();
    return 0;
}
