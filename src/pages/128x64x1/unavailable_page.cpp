/* Pages this build does not have yet: their title and a short notice, so the
 * menus can list every page and EXIT still leads back. */
#include "pages/128x64x1/pagemem.h"

#define gui (&gui_objs.u.unavailable)

void PAGE_UnavailableInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    const char *title = PAGE_GetName(PAGE_GetID());
    PAGE_ShowHeader(title[0] ? title : _tr("Not available"));
    GUI_CreateLabelBox(&gui->label, 0, HEADER_HEIGHT + 4, 128, 64 - HEADER_HEIGHT - 8, DEFAULT_DESC, NULL, NULL,
                       _tr("This page is not\navailable yet.\nPress EXIT to go back."));
}
