/* Input sources. Placeholder: no change detection yet. */
#include "inputs.h"

void INPUT_CheckChanges(void) {}
