/* Standard mixer mode. Placeholder until the standard-mode engine is built:
 * standard-mode models load and keep their mixers as the file gives them. */
#include "stdmixer.h"

void STDMIXER_Preset(void) {}
void STDMIXER_SetChannelOrderByProtocol(void) {}
