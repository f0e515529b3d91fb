/* Button events. Placeholder: no handler chain yet. */
#include "buttons.h"

void BUTTON_Handler(void) {}
