/* Protocol manager. Placeholder: no protocol is started. */
#include "protocol/protocol.h"

void PROTOCOL_InitModules(void) {}
void PROTOCOL_CheckDialogs(void) {}
