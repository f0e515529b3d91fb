/* Model reader with its layout lines, the writer and the template reader:
 * whatever the file holds, nothing crashes or writes outside its slot, and
 * what was read can be written and read again. */
#include "config/layout.h"
#include "config/modelfile.h"
#include "config/template.h"
#include "fuzz_scratch.h"
#include "model.h"
#include "protocol/protocol.h"
#include "testhost.h"
#include "tx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_scratch();
    mkdir("layout", 0755);
    mkdir("template", 0755);
    TEST_ClearConsole();
    TX_SetDefaults(&Transmitter);
    Transmitter.module_enable[CYRF6936].port = 1;
    Transmitter.module_poweramp = 1;
    fuzz_write_file("models/model1.ini", data, size);
    fuzz_write_file("layout/default.ini", data, size);
    fuzz_write_file("template/t.ini", data, size);
    CONFIG_ReadModel(1);
    if (!CONFIG_WriteModel(2))
        abort();
    CONFIG_ReadModel(2);
    CONFIG_ReadTemplate("t.ini");
    CONFIG_ReadLayout("layout/default.ini");
    TEST_ClearConsole();
    return 0;
}
