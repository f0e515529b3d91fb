/* Fuzz target of the data logger's reading of an existing datalog.bin: any
 * file is either taken as a log, whose free space lies inside the file, or
 * left alone; logging into it for a while never changes its length, and
 * never changes a file that was not taken as a log. */
#include "datalog.h"
#include "fuzz_scratch.h"
#include "mixer.h"
#include "model.h"
#include "telemetry.h"
#include "testhost.h"
#include "tx.h"
#include <vector>

static std::vector<uint8_t> read_back(void)
{
    std::vector<uint8_t> v;
    FILE *fh = fopen(DATALOG_FILE, "rb");
    if (!fh)
        abort();
    int c;
    while ((c = fgetc(fh)) != EOF)
        v.push_back((uint8_t)c);
    fclose(fh);
    return v;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_scratch();
    fuzz_write_file(DATALOG_FILE, data, size);
    TEST_Reset();
    TEST_SetMs(1000);
    TX_SetDefaults(&Transmitter);
    MODEL_Clear(&Model, 1);
    /* the first bytes choose the selection and rate the logger writes with */
    for (size_t i = 0; i < DATALOG_SOURCE_BYTES && i < size; i++)
        Model.datalog.source[i] = data[size - 1 - i];
    Model.datalog.rate = size ? data[0] % 6 : 0;
    Model.datalog.enable = INP_GEAR1;
    MIXER_GetInputs()[INP_GEAR1] = CHAN_MAX_VALUE;
    DATALOG_Init();
    int remaining = DATALOG_Remaining();
    if (remaining < 0 || (size_t)remaining > size)
        abort();
    for (int t = 0; t < 100; t++) {
        TEST_AdvanceMs(100);
        DATALOG_Update();
    }
    std::vector<uint8_t> after = read_back();
    if (after.size() != size)
        abort();
    if (remaining == 0 && size && memcmp(after.data(), data, size) != 0)
        abort();
    /* what lay before the free space is never rewritten */
    size_t used = size - (size_t)remaining;
    if (used && memcmp(after.data(), data, used) != 0)
        abort();
    DATALOG_Close();
    return 0;
}
