/* The protocol manager. */
#pragma once
#include "common.h"

void PROTOCOL_InitModules(void);
void PROTOCOL_CheckDialogs(void);
