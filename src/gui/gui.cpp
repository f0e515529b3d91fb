/* Widget toolkit. Placeholder: no widgets yet. */
#include "gui/gui.h"

void GUI_HandleButtons(u8 enable) { (void)enable; }
void GUI_DrawScreen(void) {}
void GUI_RefreshScreen(void) {}
void GUI_HandleInput(int source, int value)
{
    (void)source;
    (void)value;
}
