/* Battery watch. Placeholder: never critical. */
#include "battery.h"

u8 BATTERY_Check(void) { return 0; }
