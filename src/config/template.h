/* Model templates: model files in template/ applied over the current model. */
#pragma once
#include "common.h"

int CONFIG_ReadTemplate(const char *filename);
int CONFIG_ReadTemplateByIndex(int n);
