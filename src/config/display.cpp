/* media/config.ini reader. Placeholder: no theme is read yet. */
#include "config/display.h"

u8 CONFIG_ReadDisplay(void) { return 1; }
