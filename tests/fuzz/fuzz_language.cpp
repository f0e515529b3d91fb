/* Language reader and lookup: any bytes as the first language file; every
 * translation found is a bounded string of the pool. */
#include "config/language.h"
#include "fuzz_scratch.h"
#include "testhost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_scratch();
    TEST_ClearConsole();
    fuzz_write_file("language/lang1.fuz", data, size);
    CONFIG_ReadLang(1);
    /* look up the English texts the input itself names, and a few others */
    static const char *const probes[] = {"Channel", "None", "", "Model setup", "a\nb"};
    for (const char *p : probes) {
        if (strlen(_tr(p)) >= LANG_MAX_LINE)
            abort();
    }
    char line[LANG_MAX_LINE];
    size_t n = size < sizeof(line) - 1 ? size : sizeof(line) - 1;
    memcpy(line, data, n);
    line[n] = '\0';
    if (strlen(_tr(line)) >= LANG_MAX_LINE)
        abort();
    CONFIG_ReadLang(0);
    TEST_ClearConsole();
    return 0;
}
