/* The trim list (source, step and up button of each of the ten trims; the
 * step is edited in place) and the trim editor, which edits a copy of one
 * trim and stores it with "Save". */
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/pagemem.h"
#include "trims.h"

// Builds two pages on Model.trims. In the list a step change goes into the model at once, while
// the source button pushes the editor with the trim's index. The editor's row callbacks change
// only tp.trim, and save_cb is what writes it back, so leaving the page another way drops the
// edits. Both pages share the step functions and the scrollable in gui; gui2 lays the editor's own
// widgets over the same memory as the list's.
#define tp (pagemem.u.trim_page)
#define gui (&gui_objs.u.trim)
#define gui2 (&gui_objs.u.trim2)

// The editor fills gui2 while its scrollable lives in gui, in the same union. If trim2_obj reached
// that far, creating a row would overwrite the scrollable that is being drawn.
static_assert(sizeof(struct trim2_obj) <= offsetof(struct trim_obj, scrollable),
              "the editor's widgets must not overlap the list's scrollable");

/* The step selector's positions: 0-2 the switch types, 3-192 the steps 1-190. */
#define STEP_POSITIONS 193

static u16 current_selected;

void PAGE_TrimResetPosition(void) { current_selected = 0; }

enum TrimEditRow { EDIT_INPUT = 0, EDIT_STEP, EDIT_NEG, EDIT_POS, EDIT_SWITCH, EDIT_ROWS };

// The two functions undo each other for steps 1 to 193. Steps 191, 192 and 193 go to positions 0,
// 1 and 2, step 1 to 3 and step 190 to 192. Backwards, position 0 gives 190 + 1 = 191, and
// position 3 gives 193 % 193 + 1 = 1. Step 0 would land on position 2 like 193, so step_trim_step
// treats it apart.
int TRIMPAGE_StepPosition(unsigned step) { return (int)((step + 2) % STEP_POSITIONS); }
unsigned TRIMPAGE_PositionStep(int position) { return (unsigned)((position + 190) % STEP_POSITIONS) + 1; }

/* One step of a trim step through the positions; a stored 0 (only from a
 * hand-edited file) sits just below step 1 and is shown as it is until
 * stepped. */
static u8 step_trim_step(u8 step, int dir)
{
    if (dir == 0)
        return step;
    // A stored 0 has no position of its own. Going up it starts from Momentary, going down from
    // step 1, so a single step lands on the neighbour in that direction.
    int pos = step == 0 ? (dir > 0 ? TRIMPAGE_StepPosition(TRIM_MOMENTARY) : TRIMPAGE_StepPosition(1))
                        : TRIMPAGE_StepPosition(step);
    pos = GUI_TextSelectHelper(pos, 0, STEP_POSITIONS - 1, (s8)dir, 1, 5, NULL);
    return (u8)TRIMPAGE_PositionStep(pos);
}

static const char *step_text(u8 step)
{
    // The switch types are tested first, because their numbers would otherwise be printed as steps
    // of 100 and more.
    if (step == TRIM_MOMENTARY)
        return _tr("Momentary");
    if (step == TRIM_TOGGLE)
        return _tr("Toggle");
    if (step == TRIM_ONOFF)
        return _tr("On/Off");
    // Below 100 the step counts tenths, from 100 on whole units: 25 reads 2.5, 99 reads 9.9, 100
    // reads 10 and 190 reads 100.
    if (step >= 100)
        tfp_snprintf(tempstring, sizeof(tempstring), "%d", step - 90);
    else
        tfp_snprintf(tempstring, sizeof(tempstring), "%d.%d", step / 10, step % 10);
    return tempstring;
}

static int trim_of(const void *data) { return (int)(uintptr_t)data; }

/* ---- the list ---- */

static const char *src_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    // Mapped for display only; the stored source stays as it is.
    return INPUT_SourceName(tempstring, MIXER_MapChannel(Model.trims[trim_of(data)].src));
}

static void src_press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    PAGE_PushByID(PAGEID_TRIMEDIT, trim_of(data));
}

static const char *list_step_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    struct Trim *trim = &Model.trims[trim_of(data)];
    // With dir 0 the step comes back unchanged, so fetching the text does not alter a stored 0.
    trim->step = step_trim_step(trim->step, dir);
    return step_text(trim->step);
}

static const char *pos_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return INPUT_ButtonName(Model.trims[trim_of(data)].pos);
}

static guiObject_t *list_getobj_cb(int relrow, int col, void *data)
{
    (void)data;
    if (relrow >= TRIM_ROWS)
        return NULL;
    // Even columns are the source button, odd ones the step. Column -1 also gives the step, as -1
    // % 2 is -1 and counts as true.
    return (col % 2) ? (guiObject_t *)&gui->item[relrow] : (guiObject_t *)&gui->src[relrow];
}

static int list_row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= TRIM_ROWS)
        return 0;
    // The widgets belong to the visible row, relrow, and are reused while scrolling; the data
    // carries the trim's index, absrow.
    void *t = (void *)(uintptr_t)absrow;
    const LabelDesc *tiny = &Display.font[TINY_FONT];
    GUI_CreateButtonPlateText(&gui->src[relrow], 0, y, 37, LINE_HEIGHT, DEFAULT_DESC, src_text_cb, 0xFFFF, src_press_cb,
                              t);
    GUI_CreateTextSelectPlate(&gui->item[relrow], 38, y, 52, LINE_HEIGHT, tiny, NULL, list_step_cb, t);
    GUI_CreateLabelBox(&gui->name[relrow], 90, y, 34, LINE_HEIGHT, tiny, pos_text_cb, NULL, t);
    return 1;
}

void PAGE_TrimInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    // The page header doubles as the title of the source column.
    PAGE_ShowHeader(_tr("Input"));
    /* column titles in the title bar */
    GUI_CreateLabelBox(&gui->steplbl, 50, 0, 31, LINE_HEIGHT, DEFAULT_DESC, NULL, NULL, _tr("Step"));
    GUI_CreateLabelBox(&gui->trimposlbl, 90, 0, 30, LINE_HEIGHT, DEFAULT_DESC, NULL, NULL, _tr("Trim +"));
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, LINE_SPACE, TRIM_COUNT,
                         list_row_cb, list_getobj_cb, NULL, NULL);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

/* ---- the editor ---- */

static guiTextSelect_t *edit_value(int row)
{
    // Takes the absolute row. update_enabled checks the result for null before using it.
    return (guiTextSelect_t *)GUI_GetScrollableObj(&gui->scrollable, row, 0);
}

/* The rows a switch-type step makes meaningless are disabled. */
static void update_enabled(void)
{
    guiTextSelect_t *neg = edit_value(EDIT_NEG);
    guiTextSelect_t *sw = edit_value(EDIT_SWITCH);
    u8 step = tp.trim.step;
    // Toggle and Momentary have no use for the minus button, and none of the three switch types
    // uses the switch. On/Off therefore keeps both buttons but loses the switch, while a numeric
    // step keeps everything. The second test relies on the switch types being consecutive numbers
    // from TRIM_ONOFF to TRIM_MOMENTARY.
    if (neg)
        GUI_TextSelectEnable(neg, step != TRIM_TOGGLE && step != TRIM_MOMENTARY);
    if (sw)
        GUI_TextSelectEnable(sw, step < TRIM_ONOFF || step > TRIM_MOMENTARY);
}

/* A button number stepped without wrapping, past the buttons the
 * transmitter does not have; where none is left that way it stays. */
static u8 step_button(u8 button, int dir)
{
    int b = GUI_TextSelectHelper(button, 0, BUT_LAST - 1, (s8)dir, 1, 1, NULL);
    int inc = dir > 0 ? 1 : -1;
    // With buttons 5 and 6 ignored, stepping up from 4 goes 5, 6, 7 and returns 7. If the search
    // runs up to BUT_LAST, the old button is returned. Going down it ends at 0, which is accepted
    // without a look at the mask. The first condition skips the search when the helper did not
    // move.
    while (b != button && b > 0 && b < BUT_LAST && (Transmitter.ignore_buttons & (1u << b)))
        b += inc;
    return (b >= 0 && b < BUT_LAST) ? (u8)b : button;
}

static const char *edit_input_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    tp.trim.src = (u8)INPUT_SelectSource(tp.trim.src, dir, NULL);
    return INPUT_SourceName(tempstring, MIXER_MapChannel(tp.trim.src));
}

static const char *edit_input_moved_cb(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    // The moved input is mapped before it is stored; the call with dir 0 then only fetches the
    // text.
    tp.trim.src = (u8)INPUT_SelectInput(tp.trim.src, MIXER_MapChannel((unsigned)src), NULL);
    return edit_input_cb(obj, 0, data);
}

static const char *edit_step_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    u8 old = tp.trim.step;
    tp.trim.step = step_trim_step(tp.trim.step, dir);
    // The step decides which other rows are enabled, so they are updated as soon as it changes.
    if (tp.trim.step != old)
        update_enabled();
    return step_text(tp.trim.step);
}

static const char *edit_button_cb(guiObject_t *obj, int dir, void *data)
{
    // Serves both button rows, told apart by the row number in data. A disabled row shows None but
    // keeps its button in tp.trim, so it reappears when the step allows it again, and Save stores
    // it too.
    u8 *button = (uintptr_t)data == EDIT_NEG ? &tp.trim.neg : &tp.trim.pos;
    if (!GUI_IsTextSelectEnabled(obj))
        return _tr("None");
    *button = step_button(*button, dir);
    return INPUT_ButtonName(*button);
}

static const char *edit_switch_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    if (!GUI_IsTextSelectEnabled(obj))
        return _tr("None");
    tp.trim.sw = (u8)INPUT_SelectSource(tp.trim.sw, dir, NULL);
    return INPUT_SourceName(tempstring, tp.trim.sw);
}

static const char *edit_switch_moved_cb(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    (void)data;
    if (!GUI_IsTextSelectEnabled(obj))
        return _tr("None");
    tp.trim.sw = (u8)src;
    return INPUT_SourceNameAbbrevSwitch(tempstring, tp.trim.sw);
}

// Indexed by TrimEditRow, as are the two callback tables in edit_row_cb; a new or moved row has to
// be changed in all of them.
static const char *const edit_names[EDIT_ROWS] = {"Input", "Trim Step", "Trim -", "Trim +", "Switch"};

static guiObject_t *edit_getobj_cb(int relrow, int col, void *data)
{
    (void)col;
    (void)data;
    return relrow < TRIM_ROWS ? (guiObject_t *)&gui2->value[relrow] : NULL;
}

static int edit_row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= TRIM_ROWS || absrow >= EDIT_ROWS)
        return 0;
    static const guiTextSelectValueCB value_cbs[EDIT_ROWS] = {edit_input_cb, edit_step_cb, edit_button_cb,
                                                              edit_button_cb, edit_switch_cb};
    // Only the input and switch rows react to a moved stick or switch; the others have no such
    // callback.
    static const guiTextSelectInputCB input_cbs[EDIT_ROWS] = {edit_input_moved_cb, NULL, NULL, NULL,
                                                              edit_switch_moved_cb};
    GUI_CreateLabelBox(&gui2->label[relrow], 0, y, 0, LINE_HEIGHT, DEFAULT_DESC, NULL, NULL, _tr(edit_names[absrow]));
    GUI_CreateTextSourcePlate(&gui2->value[relrow], 60, y, 63, LINE_HEIGHT, DEFAULT_DESC, NULL, value_cbs[absrow],
                              input_cbs[absrow], (void *)(uintptr_t)absrow);
    return 1;
}

static const char *save_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return _tr("Save");
}

static void save_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // Stored before the registration, which is passed no trim and so cannot be given the edited
    // copy.
    Model.trims[tp.index] = tp.trim;
    MIXER_RegisterTrimButtons(); /* new buttons take effect */
    PAGE_Pop();
}

void PAGE_TrimEditInit(int page)
{
    // A page number outside the trims opens trim 0.
    int n = page >= 0 && page < TRIM_COUNT ? page : 0;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    tp.index = (u8)n;
    // The copy has to be in place before the rows are built, since their callbacks read tp.trim.
    tp.trim = Model.trims[n];
    PAGE_ShowHeader(_tr("Edit"));
    GUI_CreateButtonPlateText(&gui2->save, 63, 0, 57, LINE_HEIGHT, DEFAULT_DESC, save_text_cb, 0xFFFF, save_cb, NULL);
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, LINE_SPACE, EDIT_ROWS,
                         edit_row_cb, edit_getobj_cb, NULL, NULL);
    // Only possible once the scrollable exists, because the rows are looked up through it.
    update_enabled();
    GUI_SetSelected((guiObject_t *)edit_value(EDIT_INPUT));
}
