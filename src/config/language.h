/* Language files and the translation lookup. */
#pragma once
#include "common.h"

/* Shared 400-byte scratch text. */
extern char tempstring[400];
const char *_tr(const char *str);
int CONFIG_ReadLang(u8 idx);
