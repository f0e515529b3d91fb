/* The file list: models to load or copy onto, templates, icons (with a
 * preview) and main-page layouts. ENTER acts on the row and goes back. */
#include "config/ini.h"
#include "config/layout.h"
#include "config/modelfile.h"
#include "config/template.h"
#include "config/txfile.h"
#include "mixer.h"
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"
#include <strings.h>

// Lists files or models and carries out the chosen operation on one of them. PAGE_LoadSaveInit
// stores its argument as mp.menu_type, and the row texts, the first selection and ENTER all depend
// on it. Folder names are gathered sorted in mp.files before the list is created, because row
// numbers index them. Row texts are formatted into mp.row when a row is built and read from there
// when it is drawn. In the layout list the files come first and models follow from row
// mp.file_state.
#define mp (pagemem.u.model_page)
#define gui (&gui_objs.u.modelload)

// The largest row count that fits the u8 given to the scrollable.
#define MAX_MODELS 255
#define ICON_X 75
#define ICON_Y 20
#define ICON_W 52
#define ICON_H 36
#define TEMPLATE_DIR "template"
#define ICON_DIR "modelico"
#define LAYOUT_DIR "layout"

static int model_path_exists(int n)
{
    char path[40];
    CONFIG_ModelPath(path, sizeof(path), n);
    return fexists(path);
}

static int model_count(void)
{
    int n = 0;
    // Counts up to the first missing number: with models 1, 2 and 4 on disk the result is 2.
    while (n < MAX_MODELS && model_path_exists(n + 1))
        n++;
    return n;
}

static int has_ext(const char *name, const char *ext)
{
    size_t len = strlen(name), elen = strlen(ext);
    // The name must be longer than the extension, so a file called just ".ini" is refused and the
    // pointer never moves before the name.
    return len > elen && !strcasecmp(name + len - elen, ext);
}

static int is_file(const char *dir, const char *name)
{
    char path[40];
    tfp_snprintf(path, sizeof(path), "%s/%s", dir, name);
    return fisfile(path);
}

/* The files of dir ending in ext, sorted by name (the list reads the same
 * whatever order the file system keeps them in). */
static void list_folder(const char *dir, const char *ext)
{
    // Reset before opening, so a folder that cannot be read gives an empty list and not the
    // previous names.
    mp.file_count = 0;
    if (!FS_OpenDir(dir)) {
        tfp_printf("Failed to read dir '%s'\n", dir);
        return;
    }
    char name[LOADSAVE_NAME_LEN];
    int dropped = 0;
    while (FS_ReadDir(name)) {
        if (!has_ext(name, ext) || !is_file(dir, name))
            continue;
        // Insertion sort, searching from the end for the place of the new name; case is ignored.
        int pos = mp.file_count;
        while (pos > 0 && strcasecmp(mp.files[pos - 1], name) > 0)
            pos--;
        // The list is full and the name sorts after all those kept, so it is left out.
        if (pos >= LOADSAVE_MAX_FILES) {
            dropped = 1;
            continue;
        }
        // The number of entries that stay once room is made. With a, c, d listed, b gets pos 1 and
        // last is 3, so two entries move up. In a full list last is 63, and the entry there is
        // overwritten, which keeps the first names in sorted order.
        int last = mp.file_count < LOADSAVE_MAX_FILES ? mp.file_count : LOADSAVE_MAX_FILES - 1;
        if (mp.file_count == LOADSAVE_MAX_FILES)
            dropped = 1;
        memmove(mp.files[pos + 1], mp.files[pos], (size_t)(last - pos) * LOADSAVE_NAME_LEN);
        strlcpy(mp.files[pos], name, LOADSAVE_NAME_LEN);
        if (mp.file_count < LOADSAVE_MAX_FILES)
            mp.file_count++;
    }
    FS_CloseDir();
    if (dropped)
        tfp_printf("%s: only the first %d files are listed\n", dir, LOADSAVE_MAX_FILES);
}

/* ---- names read from the files ---- */
struct file_names {
    char name[MODEL_NAME_LEN];
    char tmpl[MODEL_NAME_LEN];
};

static int names_handler(void *user, const char *section, const char *name, const char *value)
{
    struct file_names *n = (struct file_names *)user;
    // Keys inside a section are passed over, so a "name" further down cannot replace the file's
    // own.
    if (section[0])
        return 1;
    if (!strcasecmp(name, "name"))
        strlcpy(n->name, value, sizeof(n->name));
    else if (!strcasecmp(name, "template"))
        strlcpy(n->tmpl, value, sizeof(n->tmpl));
    return 1;
}

/* 0 when the file cannot be read. */
static int read_names(const char *path, struct file_names *n)
{
    // Cleared first, so a key the file lacks leaves an empty string for the callers to test.
    memset(n, 0, sizeof(*n));
    return CONFIG_IniParse(path, names_handler, n) >= 0;
}

static void model_row(char *str, int n, const char *suffix)
{
    // The current model is described from memory, since its name may have been edited and not yet
    // saved.
    if ((u8)n == Transmitter.current_model) {
        char name[MODEL_NAME_LEN + 1];
        // Copied into a buffer one byte longer, so a name filling the whole field still ends in a
        // zero.
        memcpy(name, Model.name, MODEL_NAME_LEN);
        name[MODEL_NAME_LEN] = 0;
        if (CONFIG_IsModelChanged())
            tfp_snprintf(str, LOADSAVE_ROW_LEN, "%d: %s (%s)%s", n, name, _tr("unsaved"), suffix);
        else
            tfp_snprintf(str, LOADSAVE_ROW_LEN, "%d: %s%s", n, name, suffix);
        return;
    }
    char path[40];
    CONFIG_ModelPath(path, sizeof(path), n);
    struct file_names names;
    if (!read_names(path, &names)) {
        // When copying, the last row is normally the free slot, which has no file yet; elsewhere a
        // failed read shows "Unknown".
        if (mp.menu_type == SAVE_MODEL && n == mp.total_items)
            tfp_snprintf(str, LOADSAVE_ROW_LEN, "%d: %s", n, _tr("New"));
        else
            tfp_snprintf(str, LOADSAVE_ROW_LEN, "%s", _tr("Unknown"));
        return;
    }
    tfp_snprintf(str, LOADSAVE_ROW_LEN, "%d: %s%s", n, names.name[0] ? names.name : "NONE", suffix);
}

/* A template or layout: its display name, else its file name. */
static void named_file_row(char *str, int num, const char *dir, const char *file)
{
    char path[40];
    tfp_snprintf(path, sizeof(path), "%s/%s", dir, file);
    struct file_names names;
    if (!read_names(path, &names)) {
        tfp_snprintf(str, LOADSAVE_ROW_LEN, "%s", _tr("Unknown"));
        return;
    }
    // The "template" key wins over "name". With neither, the file name without its extension is
    // used: quad.ini in the third row reads "3: quad".
    const char *shown = names.tmpl[0] ? names.tmpl : names.name;
    if (shown[0]) {
        tfp_snprintf(str, LOADSAVE_ROW_LEN, "%d: %s", num, _tr(shown));
    } else {
        char base[LOADSAVE_NAME_LEN];
        strlcpy(base, file, sizeof(base));
        char *dot = strrchr(base, '.');
        if (dot)
            *dot = 0;
        tfp_snprintf(str, LOADSAVE_ROW_LEN, "%d: %s", num, base);
    }
}

static void row_text(char *str, int absrow)
{
    switch (mp.menu_type) {
    case LOAD_MODEL:
    case SAVE_MODEL: model_row(str, absrow + 1, ""); break;
    case LOAD_TEMPLATE: named_file_row(str, absrow + 1, TEMPLATE_DIR, mp.files[absrow]); break;
    case LOAD_ICON:
        // Row 0 is the default icon, so file i stands in row i + 1; show_icon, act and initial_row
        // use the same shift.
        if (absrow == 0)
            tfp_snprintf(str, LOADSAVE_ROW_LEN, "%s", _tr("Default"));
        else
            tfp_snprintf(str, LOADSAVE_ROW_LEN, "%s", mp.files[absrow - 1]);
        break;
    default:
        // With 3 layout files, rows 0 to 2 are files and row 3 is model 1, marked (M).
        if (absrow < mp.file_state)
            named_file_row(str, absrow + 1, LAYOUT_DIR, mp.files[absrow]);
        else
            model_row(str, absrow - mp.file_state + 1, " (M)");
        break;
    }
}

/* ---- the icon preview ---- */
static void show_icon(int absrow)
{
    // Row 0, or a row past the files, previews the default icon of the model's type.
    if (absrow <= 0 || absrow > mp.file_count)
        strlcpy(mp.iconstr, CONFIG_GetIcon(mp.modeltype), sizeof(mp.iconstr));
    else
        tfp_snprintf(mp.iconstr, sizeof(mp.iconstr), "%s/%s", ICON_DIR, mp.files[absrow - 1]);
    guiObject_t *img = (guiObject_t *)&gui->image;
    /* the preview takes the picture's size, within its area */
    img->box.width = ICON_W;
    img->box.height = ICON_H;
    GUI_ReplaceImage(&gui->image, mp.iconstr, 0, 0);
    // Cuts an oversized picture to the preview area: 64x40 becomes 52x36.
    if (img->box.width > ICON_W)
        img->box.width = ICON_W;
    if (img->box.height > ICON_H)
        img->box.height = ICON_H;
}

static void icon_notify(guiObject_t *obj)
{
    // Finds the widget by address and takes the row from its cb_data, because a widget's place in
    // the window differs from its row once the list has scrolled.
    for (int i = 0; i < PAGE_MAX_ROWS; i++)
        if (obj == (guiObject_t *)&gui->name[i])
            show_icon((int)(uintptr_t)gui->name[i].cb_data);
}

/* ---- ENTER on a row ---- */
static void load_model(int n)
{
    if (n == Transmitter.current_model)
        return;
    // Must come before CONFIG_ReadModel, which replaces the model in memory and with it any
    // unsaved edits.
    CONFIG_SaveModelIfNeeded();
    // The protocol is stopped while its model is exchanged and restarted last, when the mixer has
    // calculated channels from the new one.
    PROTOCOL_DeInit();
    CONFIG_ReadModel(n);
    CONFIG_SaveTxIfNeeded(); /* the current model's number is a transmitter setting */
    MIXER_Init();
    MIXER_CalcChannels();
    PROTOCOL_Init(0);
}

static void copy_model(int n)
{
    /* only a model that is on disk is the one to go on with */
    if (CONFIG_WriteModel(n))
        CONFIG_ReadModel(n);
}

static void act(int absrow)
{
    char path[40];
    switch (mp.menu_type) {
    case LOAD_MODEL: load_model(absrow + 1); break;
    case SAVE_MODEL: copy_model(absrow + 1); break;
    case LOAD_TEMPLATE:
        if (absrow < mp.file_count)
            CONFIG_ReadTemplate(mp.files[absrow]);
        break;
    case LOAD_ICON:
        // A zero first byte in Model.icon is what initial_row takes as no icon chosen.
        if (absrow == 0)
            memset(Model.icon, 0, sizeof(Model.icon));
        else if (absrow <= mp.file_count)
            CONFIG_ParseIconName(Model.icon, mp.files[absrow - 1]);
        break;
    default:
        if (absrow < mp.file_state)
            tfp_snprintf(path, sizeof(path), "%s/%s", LAYOUT_DIR, mp.files[absrow]);
        else
            CONFIG_ModelPath(path, sizeof(path), absrow - mp.file_state + 1);
        /* a model without a layout of its own shows the default one */
        if (CONFIG_ReadLayout(path) && absrow >= mp.file_state && !ELEM_USED(&Model.pagecfg2.elem[0]))
            CONFIG_ReadLayout(LAYOUT_DIR "/default.ini");
        break;
    }
    // Reached for each list type and also when the operation failed or the current model was
    // picked, so ENTER leaves the page in any case.
    PAGE_Pop();
}

static void press_cb(guiObject_t *obj, s8 press_type, const void *data)
{
    (void)obj;
    if (press_type == -1)
        act((int)(uintptr_t)data);
}

static const char *row_cb_text(guiObject_t *obj, const void *data)
{
    (void)obj;
    // Turns the absolute row into its place in mp.row: with row 12 at the top, row 14 reads
    // mp.row[2]. A row outside the window gets an empty text.
    int rel = (int)(uintptr_t)data - GUI_ScrollableCurrentRow(&gui->scrollable);
    return rel >= 0 && rel < PAGE_MAX_ROWS ? mp.row[rel] : "";
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= PAGE_MAX_ROWS)
        return 0;
    // Formatted here and not in row_cb_text, as it may read a file, which would otherwise happen
    // at each redraw.
    row_text(mp.row[relrow], absrow);
    int w = gui->scrollable.header.box.width;
    GUI_CreateLabelBox(&gui->name[relrow], 0, y, (u16)w, LINE_HEIGHT, &labelDesc, row_cb_text, press_cb,
                       (const void *)(uintptr_t)absrow);
    return 1;
}

/* The row first selected. */
static int initial_row(void)
{
    switch (mp.menu_type) {
    case LOAD_MODEL:
    // Models count from 1 and rows from 0; a current model of 0 selects the first row.
    case SAVE_MODEL: return Transmitter.current_model >= 1 ? Transmitter.current_model - 1 : 0;
    case LOAD_ICON:
        if (Model.icon[0]) {
            char icon[MODEL_ICON_LEN + 1];
            memcpy(icon, Model.icon, MODEL_ICON_LEN);
            icon[MODEL_ICON_LEN] = 0;
            // Model.icon may hold the folder too; the 9 characters of "modelico/" are skipped,
            // since mp.files has bare names.
            const char *file = strncmp(icon, ICON_DIR "/", 9) ? icon : icon + 9;
            for (int i = 0; i < mp.file_count; i++)
                if (!strncasecmp(mp.files[i], file, LOADSAVE_NAME_LEN))
                    return i + 1;
        }
        return 0;
    case LOAD_LAYOUT:
        for (int i = 0; i < mp.file_state; i++)
            if (!strcasecmp(mp.files[i], "default.ini"))
                return i;
        return 0;
    default: return 0;
    }
}

void PAGE_LoadSaveInit(int page)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    memset(gui, 0, sizeof(*gui));
    // The page argument is the list type here; a value outside the known types falls back to
    // loading a model.
    mp.menu_type = (u8)(page >= LOAD_MODEL && page <= LOAD_LAYOUT ? page : LOAD_MODEL);
    mp.modeltype = Model.type;
    // The setup page keeps another meaning in this field, so it is cleared for lists without
    // layout files.
    mp.file_state = 0;
    int models = 0;
    switch (mp.menu_type) {
    case LOAD_MODEL: mp.total_items = (u16)model_count(); break;
    case SAVE_MODEL:
        /* the slot after the last model takes a new one */
        models = model_count();
        // With 5 models there are 6 rows, the last for a new one; at 255 no row is added.
        mp.total_items = (u16)(models < MAX_MODELS ? models + 1 : models);
        break;
    case LOAD_TEMPLATE:
        list_folder(TEMPLATE_DIR, ".ini");
        mp.total_items = mp.file_count;
        break;
    case LOAD_ICON:
        list_folder(ICON_DIR, ".bmp");
        mp.total_items = (u16)(mp.file_count + 1);
        break;
    default:
        list_folder(LAYOUT_DIR, ".ini");
        // Fixes the border between files and models that row_text and act use to interpret a row.
        mp.file_state = (u8)mp.file_count;
        mp.total_items = (u16)(mp.file_count + model_count());
        break;
    }
    // Layouts and models together can reach 64 + 255 = 319, which the u8 cast below would turn
    // into 63.
    if (mp.total_items > MAX_MODELS)
        mp.total_items = MAX_MODELS;
    PAGE_ShowHeader(mp.menu_type == SAVE_MODEL ? _tr("Press ENT to copy to") : _tr("Press ENT to load"));
    int width = 128;
    if (mp.menu_type == LOAD_ICON) {
        // The list narrows to 75 pixels so the preview beside it, ending at 75 + 52 = 127, stays
        // uncovered.
        width = ICON_X;
        GUI_CreateImage(&gui->image, ICON_X, ICON_Y, ICON_W, ICON_H, NULL);
    }
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, (u16)width, 64 - HEADER_HEIGHT, LINE_SPACE,
                         (u8)mp.total_items, row_cb, NULL, NULL, NULL);
    int row = initial_row();
    // The current model can lie past a gap in the numbering and so have no row; the first row is
    // selected then.
    if (row >= mp.total_items)
        row = 0;
    guiObject_t *sel = GUI_ShowScrollableRowCol(&gui->scrollable, row, 0);
    if (sel)
        GUI_SetSelected(sel);
    if (mp.menu_type == LOAD_ICON) {
        // The first preview is drawn directly, because icon_notify is registered after the first
        // selection was made.
        show_icon(row);
        GUI_SelectionNotify(icon_notify);
    }
}
