/* media/config.ini: the display theme. */
#pragma once
#include "common.h"

u8 CONFIG_ReadDisplay(void);
