/* On-screen debug log. Placeholder: the console copy is not kept yet. */
#include "pages/128x64x1/debuglog.h"

void DEBUGLOG_Putc(char c) { (void)c; }
