/* The backlight dimmer. */
#pragma once
#include "common.h"

void AUTODIMMER_Init(void);
void AUTODIMMER_Update(void);
