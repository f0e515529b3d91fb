/* Swash: the swash-plate type and the signed aileron, elevator and pitch
 * mixes (magnitude in swashmix, sign in swash_invert). */
#include "pages/128x64x1/pagemem.h"
#include "pages/128x64x1/standard/standard.h"

// Edits the swash type and three signed mixes directly in the model. PAGE_SwashInit puts the type
// selector in the header and one editor per mix below it. type_cb enables or disables the mix
// editors whenever the type changes. mix_cb joins the stored magnitude and sign bit into one
// number and splits them again after an edit.
#define gui (&gui_objs.u.stdswash)

#define VALUE_X 63
#define VALUE_W 60
#define MIX_MAX 100

/* rows: ELE, AIL, PIT; their swashmix index and swash_invert bit */
static const u8 mix_index[3] = {1, 0, 2};
// Both arrays are indexed by row, but their orders differ: row 0, ELE, uses swashmix[1] with bit
// 0x01, while row 1, AIL, uses swashmix[0] with bit 0x02.
static const u8 invert_bit[3] = {0x01, 0x02, 0x04};

static const char *type_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    u8 changed;
    // An out-of-range stored type counts as none, which also keeps the index into kinds valid.
    u8 type = Model.swash_type < SWASH_TYPE_LAST ? Model.swash_type : (u8)SWASH_TYPE_NONE;
    Model.swash_type = (u8)GUI_TextSelectHelper(type, SWASH_TYPE_NONE, SWASH_TYPE_LAST - 1, dir, 1, 1, &changed);
    if (changed) {
        for (int i = 0; i < 3; i++) {
            GUI_TextSelectEnable(&gui->value[i], Model.swash_type != SWASH_TYPE_NONE);
            GUI_Redraw(&gui->value[i]);
        }
    }
    static const char *const kinds[SWASH_TYPE_LAST] = {"1%s", "3%s 120", "3%s 120x", "3%s 140", "3%s 90"};
    static char str[24];
    tfp_snprintf(str, sizeof(str), kinds[Model.swash_type], _tr("Servo"));
    return str;
}

static const char *mix_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int row = (int)(uintptr_t)data;
    // The stored mixes are left alone while there is no swash type, so they show again once one is
    // chosen.
    if (Model.swash_type == SWASH_TYPE_NONE)
        return _tr("None");
    u8 *mix = &Model.swashmix[mix_index[row]];
    int v = (Model.swash_invert & invert_bit[row]) ? -(int)*mix : *mix;
    u8 changed;
    v = GUI_TextSelectHelper(v, -MIX_MAX, MIX_MAX, dir, 1, 5, &changed);
    if (changed) {
        *mix = (u8)(v < 0 ? -v : v);
        // Zero clears the bit, so there is no negative zero; -30 is stored as 30 with the bit set.
        if (v < 0)
            Model.swash_invert |= invert_bit[row];
        else
            Model.swash_invert &= (u8)~invert_bit[row];
    }
    static char str[8];
    tfp_snprintf(str, sizeof(str), "%d", v);
    return str;
}

void PAGE_SwashInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("SwashType"));
    GUI_CreateTextSelectPlate(&gui->type, VALUE_X, 0, VALUE_W, HEADER_WIDGET_HEIGHT, DEFAULT_DESC, NULL, type_cb, NULL);
    static const char *const labels[3] = {"ELE Mix", "AIL Mix", "PIT Mix"};
    for (int i = 0; i < 3; i++) {
        u16 y = (u16)(HEADER_HEIGHT + 1 + i * LINE_SPACE);
        GUI_CreateLabelBox(&gui->label[i], 0, y, VALUE_X - 1, LINE_HEIGHT, DEFAULT_DESC, NULL, NULL, _tr(labels[i]));
        GUI_CreateTextSelectPlate(&gui->value[i], VALUE_X, y, VALUE_W, LINE_HEIGHT, DEFAULT_DESC, NULL, mix_cb,
                                  (void *)(uintptr_t)i);
        GUI_TextSelectEnable(&gui->value[i], Model.swash_type != SWASH_TYPE_NONE);
    }
    GUI_SetSelected((guiObject_t *)&gui->type);
}
