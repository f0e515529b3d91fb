/* The language list: English and every language file, by the name on its
 * first line. ENTER loads the language and the whole interface follows. */
#include "pages/128x64x1/pagemem.h"

#define lp (pagemem.u.lang_page)
#define gui (&gui_objs.u.lang)

/* Rows past these are not reachable: the language number is one byte. */
#define MAX_LANGUAGE_ROWS 255

/* Cuts str to at most len - 1 bytes without splitting a UTF-8 character. */
static void cut_utf8(char *str, int len)
{
    int n = (int)strlen(str);
    if (n < len)
        return;
    n = len - 1;
    while (n > 0 && ((u8)str[n] & 0xC0) == 0x80)
        n--; /* str[n] continues a character: cut before that character */
    str[n] = '\0';
}

/* The name of language file number idx (from 1): its first line without the
 * line end and a byte-order mark, or "Unknown" when the line is empty, is an
 * entry (starts with ':') or cannot be read. */
static void language_name(int idx, char *out, int len)
{
    char file[13];
    char line[LANG_NAME_MAX * 2];
    int ok = 0;
    if (CONFIG_LanguageFile((u8)idx, file, sizeof(file))) {
        char path[32];
        tfp_snprintf(path, sizeof(path), "language/%s", file);
        FILE *fh = fopen(path, "r");
        if (fh) {
            ok = fgets(line, sizeof(line), fh) != NULL;
            fclose(fh);
        }
    }
    if (ok) {
        char *name = line;
        if ((u8)name[0] == 0xEF && (u8)name[1] == 0xBB && (u8)name[2] == 0xBF)
            name += 3;
        name[strcspn(name, "\r\n")] = '\0';
        ok = name[0] != '\0' && name[0] != ':';
        if (ok) {
            cut_utf8(name, len);
            strlcpy(out, name, (size_t)len);
        }
    }
    if (!ok)
        strlcpy(out, _tr("Unknown"), (size_t)len);
}

/* The name read when the row was built (labels are drawn more often). */
static const char *name_cb(guiObject_t *obj, const void *data)
{
    (void)data;
    return lp.name[(guiLabel_t *)obj - gui->label];
}

static void press_cb(guiObject_t *obj, s8 press_type, const void *data)
{
    (void)obj;
    if (press_type != -1)
        return;
    CONFIG_ReadLang((u8)(uintptr_t)data);
    PAGE_Pop();
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= LANG_ROWS)
        return 0;
    if (absrow == 0)
        strlcpy(lp.name[relrow], "English", LANG_NAME_MAX);
    else
        language_name(absrow, lp.name[relrow], LANG_NAME_MAX);
    GUI_CreateLabelBox(&gui->label[relrow], 0, y, 0, LINE_HEIGHT, &labelDesc, name_cb, press_cb,
                       (const void *)(uintptr_t)absrow);
    return 1;
}

void PAGE_LanguageInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("Press ENT to change"));
    int count = CONFIG_LanguageCount() + 1;
    if (count > MAX_LANGUAGE_ROWS)
        count = MAX_LANGUAGE_ROWS;
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, LINE_SPACE, (u8)count, row_cb,
                         NULL, NULL, NULL);
    /* the current language, counted within the first window */
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&gui->scrollable, Transmitter.language));
}
