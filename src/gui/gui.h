/* The widget toolkit: object list, dirty flags and redraw. */
#pragma once
#include "common.h"

void GUI_HandleButtons(u8 enable);
void GUI_DrawScreen(void);
void GUI_RefreshScreen(void);
