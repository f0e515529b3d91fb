/* INI reader: any bytes; every piece handed to the handler stays within the
 * line and section buffers. */
#include "config/ini.h"
#include <stdlib.h>

static int check_handler(void *user, const char *section, const char *name, const char *value)
{
    int *calls = (int *)user;
    if (strlen(section) >= INI_MAX_SECTION || strlen(name) + strlen(value) + 1 >= INI_MAX_LINE)
        abort();
    (*calls)++;
    /* exercise every handler result */
    return (int)(strlen(value) % 3) - 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FILE *fh = fmemopen((void *)data, size, "r");
    if (!fh)
        return 0;
    int calls = 0;
    int res = ini_parse_file(fh, check_handler, &calls);
    fclose(fh);
    if (res < 0)
        abort();
    return 0;
}
