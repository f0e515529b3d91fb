/* The debug log page: the newest console lines, newest first. */
#include "pages/128x64x1/debuglog.h"
#include "pages/128x64x1/pagemem.h"

#define gui (&gui_objs.u.debuglog)

static const char *line_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    static char text[DEBUGLOG_SIZE + 8];
    int row = (int)(uintptr_t)data;
    tfp_snprintf(text, sizeof(text), "%d:", row);
    int n = strlen(text);
    DEBUGLOG_GetLine(row, text + n, sizeof(text) - n);
    return text;
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= PAGE_MAX_ROWS)
        return 0;
    GUI_CreateLabelBox(&gui->line[relrow], 5, y, 119, 16, DEFAULT_DESC, line_cb, NULL, (const void *)(uintptr_t)absrow);
    return 1;
}

void PAGE_DebuglogInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_DEBUGLOG));
    DEBUGLOG_FindLineEnds();
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, LINE_SPACE, DEBUGLOG_LINES, row_cb,
                         NULL, NULL, NULL);
}

void PAGE_DebuglogEvent(void)
{
    if (!debuglog.changed)
        return;
    debuglog.changed = 0;
    DEBUGLOG_FindLineEnds();
    /* The rows are taller than their pitch: redrawn one by one, each would
     * clear the top of the next, so the whole page is drawn again */
    GUI_RedrawAllObjects();
}
