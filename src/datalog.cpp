/* Data logger. Placeholder: nothing is logged. */
#include "datalog.h"

void DATALOG_Init(void) {}
void DATALOG_Update(void) {}
