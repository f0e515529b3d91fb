/* Input sources: numbers, names, switch positions, change detection. */
#pragma once
#include "common.h"

void INPUT_CheckChanges(void);
