/* The data logger (datalog.bin). */
#pragma once
#include "common.h"

void DATALOG_Init(void);
void DATALOG_Update(void);
