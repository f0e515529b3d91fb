/* The page manager. */
#pragma once
#include "common.h"

void PAGE_Init(void);
void PAGE_Event(void);
void PAGE_Test(void);
