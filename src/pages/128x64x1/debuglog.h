/* The on-screen debug log: a copy of every console character. */
#pragma once
#include "common.h"

void DEBUGLOG_Putc(char c);
