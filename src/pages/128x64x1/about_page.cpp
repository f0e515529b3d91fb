/* The about page: where the project lives and which build this is. */
#include "pages/128x64x1/pagemem.h"

#define gui (&gui_objs.u.about)

void PAGE_AboutInit(int page)
{
    (void)page;
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_ABOUT));
    GUI_CreateLabelBox(&gui->label[0], 0, 15, 128, LINE_HEIGHT, DEFAULT_DESC, NULL, NULL, "orvalinth.example.org");
    GUI_CreateLabelBox(&gui->label[1], 0, 30, 128, LINE_HEIGHT, DEFAULT_DESC, NULL, NULL, _tr("Orvalinth FW version:"));
    GUI_CreateLabelBox(&gui->label[2], 0, 45, 128, LINE_HEIGHT, &Display.font[MICRO_FONT], NULL, NULL,
                       PAGE_BuildVersion);
}
