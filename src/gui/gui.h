/* The widget toolkit: object list, dirty flags and redraw. */
#pragma once
#include "common.h"

void GUI_HandleButtons(u8 enable);
void GUI_DrawScreen(void);
void GUI_RefreshScreen(void);
/* An input just moved or switched on: offered to the selected text selector. */
void GUI_HandleInput(int source, int value);
