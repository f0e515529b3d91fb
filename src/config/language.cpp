/* Language files and _tr. Placeholder: the built-in English texts only. */
#include "common.h"

char tempstring[400];

const char *_tr(const char *str) { return str; }
int CONFIG_ReadLang(u8 idx)
{
    (void)idx;
    return 0;
}
