/* The sub-pages of the model setup: helicopter swash settings, the options
 * of the model's protocol (from its option table, so any protocol works) and
 * the trainer / PPM input settings. One label and one selector per row. */
#include "inputs.h"
#include "mixer_list.h"
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"

// Builds three sub-pages on one shared list frame. Each page entry function gives show_page a
// title, a row count and callbacks, which stay in file-level statics while the page is up. row_cb
// then creates the widgets of a row, and these carry just the absolute row number, from which the
// callbacks find the model field. A value callback both changes and formats: a non-zero dir steps
// the field, and dir 0 asks for the text. Because the statics hold one page's settings at a time,
// show_page must run before rows are built.
#define gui (&gui_objs.u.modelcfg)

// The value column ends at 63 + 60 = 123, inside the 128-pixel list.
#define COL2_X 63
#define COL_W 60

typedef const char *(*row_label_cb)(int row);

static row_label_cb label_of;
static guiTextSelectValueCB value_of;
static guiTextSelectSelectCB select_of;
static guiTextSelectInputCB input_of;
static int input_row;       /* the row whose selector a moved input sets */
static unsigned press_rows; /* bit r: ENTER acts on row r */
// Shared by labels and values, so a returned text lasts only until the next one is formatted here.
static char numstr[16];

static const char *number(int v)
{
    tfp_snprintf(numstr, sizeof(numstr), "%d", v);
    return numstr;
}

static const char *label_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return label_of((int)(uintptr_t)data);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    // The label and value arrays hold PAGE_MAX_ROWS widgets; a row past them would write outside
    // the page's memory.
    if (relrow >= PAGE_MAX_ROWS)
        return 0;
    // The row number itself travels in the pointer. The callbacks cast it back and must not
    // dereference it.
    void *row = (void *)(uintptr_t)absrow;
    /* as wide as the room before the value: a long translation is cut, not drawn under it */
    GUI_CreateLabelBox(&gui->label[relrow], 0, y, COL2_X - 1, LINE_HEIGHT, DEFAULT_DESC, label_cb, NULL, row);
    // The swash page passes bits 1, 2 and 3 (mask 14), so rows 1 to 3 get the ENTER callback and
    // the others NULL. Row numbers must stay below the bit width of unsigned for the shift to be
    // valid.
    guiTextSelectSelectCB select = (press_rows >> absrow) & 1 ? select_of : NULL;
    if (input_of && absrow == input_row)
        GUI_CreateTextSourcePlate(&gui->value[relrow], COL2_X, y, COL_W, LINE_HEIGHT, DEFAULT_DESC, select, value_of,
                                  input_of, row);
    else
        GUI_CreateTextSelectPlate(&gui->value[relrow], COL2_X, y, COL_W, LINE_HEIGHT, DEFAULT_DESC, select, value_of,
                                  row);
    return 1;
}

/* The frame of every sub-page: its title and, with rows, the list. */
static void show_page(const char *title, int rows, row_label_cb label, guiTextSelectValueCB value,
                      guiTextSelectSelectCB select, unsigned press, guiTextSelectInputCB input, int input_at)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    // The widgets lie in a union shared with other pages, so what the last page left is cleared,
    // after its objects have been removed.
    memset(gui, 0, sizeof(*gui));
    // The callbacks have to be in place before the scrollable is created, since row_cb and
    // label_cb read them.
    label_of = label;
    value_of = value;
    select_of = select;
    press_rows = press;
    input_of = input;
    input_row = input_at;
    PAGE_ShowHeader(title);
    // Without rows the page is just its header; airplane and multirotor models end here.
    if (rows <= 0)
        return;
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, LINE_SPACE, (u8)rows, row_cb,
                         NULL, NULL, NULL);
    GUI_SetSelected(GUI_ShowScrollableRowCol(&gui->scrollable, 0, 0));
}

/* ================= helicopter swash ================= */
enum { SWASH_TYPE = 0, SWASH_ELE_INV, SWASH_AIL_INV, SWASH_COL_INV, SWASH_ELE_MIX, SWASH_AIL_MIX, SWASH_COL_MIX };
// In the order of the SWASH_ enum; the array's length is also the page's row count.
static const char *const swash_labels[] = {"SwashType", "ELE Inv", "AIL Inv", "COL Inv",
                                           "ELE Mix",   "AIL Mix", "COL Mix"};
/* swashmix[] is aileron, elevator, collective */
static const u8 mix_index[3] = {1, 0, 2};

static const char *swash_label(int row) { return _tr(swash_labels[row]); }

static const char *swash_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int row = (int)(uintptr_t)data;
    if (row == SWASH_TYPE) {
        // An unknown stored type counts as SWASH_TYPE_NONE, which keeps the selector's start
        // within its range.
        u8 type = Model.swash_type < SWASH_TYPE_LAST ? Model.swash_type : (u8)SWASH_TYPE_NONE;
        Model.swash_type = (u8)GUI_TextSelectHelper(type, SWASH_TYPE_NONE, SWASH_TYPE_LAST - 1, dir, 1, 1, NULL);
        return MIXER_SwashType(Model.swash_type);
    }
    if (row <= SWASH_COL_INV) {
        // The inversion rows map to bits 0 to 2: AIL Inv is row 2, so its bit is 1 << 1 = 2.
        u8 bit = (u8)(1 << (row - SWASH_ELE_INV));
        // Stepping up sets the bit and stepping down clears it, so repeated steps the same way
        // change nothing more.
        if (dir > 0)
            Model.swash_invert |= bit;
        else if (dir < 0)
            Model.swash_invert &= (u8)~bit;
        return (Model.swash_invert & bit) ? _tr("Inverted") : _tr("Normal");
    }
    // The rows list elevator first but the array starts with aileron: ELE Mix is row 4,
    // mix_index[0] is 1, so swashmix[1] is edited.
    u8 *mix = &Model.swashmix[mix_index[row - SWASH_ELE_MIX]];
    *mix = (u8)GUI_TextSelectHelper(*mix, 0, 100, dir, 1, 5, NULL);
    return number(*mix);
}

static void swash_select_cb(guiObject_t *obj, void *data)
{
    int row = (int)(uintptr_t)data;
    if (row < SWASH_ELE_INV || row > SWASH_COL_INV)
        return;
    // The bit layout must match swash_cb, which reads the same bits to choose the text.
    Model.swash_invert ^= (u8)(1 << (row - SWASH_ELE_INV));
    GUI_Redraw(obj);
}

void PAGE_ModelConfigInit(int page)
{
    (void)page;
    static const char *const titles[MODELTYPE_LAST] = {"Helicopter", "Airplane", "Multirotor"};
    u8 type = Model.type < MODELTYPE_LAST ? Model.type : (u8)MODELTYPE_HELI;
    // The row count is zero for the other types, so the swash callbacks passed along get no rows
    // to serve.
    show_page(_tr(titles[type]), type == MODELTYPE_HELI ? NUM_ELEMS(swash_labels) : 0, swash_label, swash_cb,
              swash_select_cb, (1u << SWASH_ELE_INV) | (1u << SWASH_AIL_INV) | (1u << SWASH_COL_INV), NULL, -1);
}

/* ================= protocol options ================= */
static const char *const *option_values(int row)
{
    return PROTOCOL_OptionValues((const char *const *)PROTOCOL_GetOptions(), row);
}

static const char *option_label(int row)
{
    // In the option table the option's name stands directly before its values, hence index -1.
    const char *const *values = option_values(row);
    return values ? _tr(values[-1]) : "";
}

static const char *option_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int row = (int)(uintptr_t)data;
    const char *const *values = option_values(row);
    if (!values)
        return "";
    s16 *opt = &Model.proto_opts[row];
    int v;
    if (PROTOCOL_OptionIsNumeric(values)) {
        int lo = exact_atoi(values[0]), hi = exact_atoi(values[1]);
        // The table may give the bounds in either order: "10" then "-10" becomes the range -10 to
        // 10.
        if (lo > hi) {
            int t = lo;
            lo = hi;
            hi = t;
        }
        v = GUI_TextSelectHelper(*opt, lo, hi, dir, PROTOCOL_OptionStep(values, 0), PROTOCOL_OptionStep(values, 1),
                                 NULL);
    } else {
        // For a list of texts the stored option is an index into values. An empty list returns
        // early, as its upper bound would be -1.
        int n = PROTOCOL_OptionValueCount(values);
        if (n == 0)
            return "";
        v = GUI_TextSelectHelper(*opt, 0, n - 1, dir, 1, 1, NULL);
    }
    /* a value from the file outside the range is shown as its nearest and
     * stored only when the user steps */
    if (dir && v != *opt) {
        *opt = (s16)v;
        PROTOCOL_SetOptions();
    }
    return PROTOCOL_OptionIsNumeric(values) ? number(v) : _tr(values[v]);
}

void PAGE_ModelProtoInit(int page)
{
    (void)page;
    int rows = 0;
    // Counting stops at the first option without values, so options must follow each other without
    // a gap.
    while (rows < NUM_PROTO_OPTS && option_values(rows))
        rows++;
    const char *title = Model.protocol < PROTOCOL_COUNT ? ProtocolNames[Model.protocol] : "";
    show_page(title, rows, option_label, option_cb, NULL, 0, NULL, -1);
}

/* ================= trainer and PPM input ================= */
enum { TRAIN_CENTER = 0, TRAIN_DELTA, TRAIN_SWITCH, TRAIN_MAP1 };
// Center, delta and channel count; in this mode the PPM map rows are left out.
#define EXTEND_ROWS 3

static int ppm_mode(void)
{
    // The mode sits above the low six bits of num_ppmin: 0x85 >> 6 gives mode 2. A model with PPM
    // input off is shown as PPM_IN_TRAIN1.
    int mode = Model.num_ppmin >> 6;
    return mode == PPM_IN_OFF ? PPM_IN_TRAIN1 : mode;
}

static const char *train_label(int row)
{
    switch (row) {
    case TRAIN_CENTER: return _tr("Center PW");
    case TRAIN_DELTA: return _tr("Delta PW");
    // This row has two meanings, and train_cb, train_select_cb and PAGE_TrainConfigInit must make
    // the same choice by mode.
    case TRAIN_SWITCH: return ppm_mode() == PPM_IN_SOURCE ? _tr("Num Channels") : _tr("Trainer Sw");
    default: tfp_snprintf(numstr, sizeof(numstr), "PPM%d", row - TRAIN_MAP1 + 1); return numstr;
    }
}

static const char *map_text(int row, int dir)
{
    // In PPM_IN_TRAIN2 the entry is an input number counted from 1; otherwise it is an output
    // channel counted from 0. Both use -1 for none.
    s8 *entry = &Model.ppm_map[row - TRAIN_MAP1];
    if (ppm_mode() == PPM_IN_TRAIN2) {
        /* an input, by its short name; 0 and below are none */
        unsigned src = *entry > 0 && *entry <= INPUT_COUNT ? (unsigned)*entry : 0;
        unsigned next = INPUT_SelectAbbrevSource(src, dir);
        if (dir && next <= INPUT_COUNT)
            *entry = next ? (s8)next : -1;
        // Read again from the entry, so the text shows what was stored even when the step's result
        // was refused.
        src = *entry > 0 && *entry <= INPUT_COUNT ? (unsigned)*entry : 0;
        if (!src)
            return _tr("None");
        static char name[INPUT_NAME_MAX];
        return INPUT_SourceNameAbbrevSwitch(name, src);
    }
    int count = Model.num_channels < OUTPUT_CHANNEL_COUNT ? Model.num_channels : OUTPUT_CHANNEL_COUNT;
    // An entry beyond the model's channels reads as none but stays stored until the user steps:
    // with 8 channels, entry 9 shows "None".
    int ch = *entry >= 0 && *entry < count ? *entry : -1;
    if (dir) {
        ch = GUI_TextSelectHelper(ch, -1, count - 1, dir, 1, 1, NULL);
        *entry = (s8)ch;
    }
    if (ch < 0)
        return _tr("None");
    // Channels are stored from 0 and shown from 1, so entry 0 ends in 1.
    tfp_snprintf(numstr, sizeof(numstr), "%s%d", _tr("Ch"), ch + 1);
    return numstr;
}

static const char *train_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int row = (int)(uintptr_t)data;
    switch (row) {
    case TRAIN_CENTER:
        Model.ppmin_centerpw = (u16)GUI_TextSelectHelper(Model.ppmin_centerpw, 1000, 1800, dir, 10, 50, NULL);
        return number(Model.ppmin_centerpw);
    case TRAIN_DELTA:
        Model.ppmin_deltapw = (u16)GUI_TextSelectHelper(Model.ppmin_deltapw, 100, 700, dir, 10, 50, NULL);
        return number(Model.ppmin_deltapw);
    case TRAIN_SWITCH:
        if (ppm_mode() == PPM_IN_SOURCE) {
            int n = GUI_TextSelectHelper(Model.num_ppmin & PPMIN_COUNT_MASK, 1, PPM_INPUT_COUNT, dir, 1, 1, NULL);
            // Replaces just the count bits; the rest of num_ppmin, where ppm_mode looks, is kept.
            Model.num_ppmin = (u8)((Model.num_ppmin & ~PPMIN_COUNT_MASK) | n);
            return number(n);
        } else {
            Model.train_sw = (u8)INPUT_SelectSource(Model.train_sw, dir, NULL);
            static char name[INPUT_NAME_MAX];
            return INPUT_SourceName(name, Model.train_sw);
        }
    default: return map_text(row, dir);
    }
}

static void train_select_cb(guiObject_t *obj, void *data)
{
    if ((int)(uintptr_t)data != TRAIN_SWITCH || ppm_mode() == PPM_IN_SOURCE)
        return;
    // Flipping the flag keeps the chosen source, and a second ENTER restores the first state.
    Model.train_sw ^= SOURCE_INVERTED;
    GUI_Redraw(obj);
}

static const char *train_input_cb(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    Model.train_sw = (u8)INPUT_SelectInput(Model.train_sw, (unsigned)src, NULL);
    // The source is already stored, so dir 0 fetches the new text without another step.
    return train_cb(obj, 0, data);
}

void PAGE_TrainConfigInit(int page)
{
    (void)page;
    int mode = ppm_mode();
    const char *title = mode == PPM_IN_SOURCE   ? _tr("PPMIn Cfg (Extend)")
                        : mode == PPM_IN_TRAIN2 ? _tr("Trainer Cfg (Stick)")
                                                : _tr("Trainer Cfg (Channel)");
    int rows = mode == PPM_IN_SOURCE ? EXTEND_ROWS : TRAIN_MAP1 + PPM_INPUT_COUNT;
    // With -1 no row matches input_row and the press mask is 0, so the channel count reacts to
    // neither ENTER nor a moved input.
    int sw = mode == PPM_IN_SOURCE ? -1 : TRAIN_SWITCH;
    show_page(title, rows, train_label, train_cb, train_select_cb, sw < 0 ? 0 : 1u << sw, train_input_cb, sw);
}
