/* Shared by the standard-mode pages. */
#include "pages/128x64x1/standard/standard.h"
#include "curves.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"

// Builds the scrolling channel list for pages that supply a page_defs, and offers mixer, text and
// curve helpers. STANDARD_Init stores the page's callbacks in defs and then creates the list,
// whose rows channel_row_cb fills with a name and an editor; the channel index travels as the data
// pointer. The mixer helpers read the global model and the live inputs but change neither. Channel
// names and titles are written to static buffers that the next call overwrites.
#define gui (&gui_objs.u.stdchan)

#define VALUE_X 63
#define VALUE_W 60

/* ---- the per-channel list ---- */
static const struct page_defs *defs;
static u16 current_selected;

const char *STDMIX_channelname_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    static char name[16];
    int ch = (int)(uintptr_t)data;
    // The first five channels take their source from the protocol's order, so ch 0 becomes "1-"
    // and the abbreviation of order[0]. A protocol number outside the table gets no order and
    // falls back to the plain channel number.
    const u8 *order = Model.protocol < PROTOCOL_COUNT ? ProtocolChannelMap[Model.protocol] : NULL;
    if (ch < 5) {
        char src[INPUT_NAME_MAX];
        if (order)
            tfp_snprintf(name, sizeof(name), "%d-%s", ch + 1, INPUT_SourceNameAbbrevSwitch(src, order[ch]));
        else /* no order of its own (PPM, USB HID, RF test): the channel alone */
            tfp_snprintf(name, sizeof(name), "%s%d", _tr("Ch"), ch + 1);
    } else if (ch == 5) {
        tfp_snprintf(name, sizeof(name), "%d-%s", ch + 1, _tr("PIT"));
    } else {
        tfp_snprintf(name, sizeof(name), "%d-%s%d", ch + 1, _tr("AUX"), ch - 4); /* 7-AUX2 ... */
    }
    return name;
}

static int channel_row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    // There are objects for PAGE_MAX_ROWS rows only, so relrow picks the object while absrow picks
    // the channel.
    if (relrow >= PAGE_MAX_ROWS)
        return 0;
    void *ch = (void *)(uintptr_t)absrow;
    GUI_CreateLabelBox(&gui->name[relrow], 0, y, VALUE_X - 1, LINE_HEIGHT, DEFAULT_DESC, STDMIX_channelname_cb, NULL,
                       ch);
    GUI_CreateTextSelectPlate(&gui->value[relrow], VALUE_X, y, VALUE_W, LINE_HEIGHT, DEFAULT_DESC, defs->press_cb,
                              defs->value_cb, ch);
    return 1;
}

void STANDARD_Init(const struct page_defs *page_defs)
{
    // Only the pointer is kept, and channel_row_cb reads it when rows are built, so it has to be
    // set before the list is created and the struct must outlive the page.
    defs = page_defs;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr(page_defs->title));
    int rows = Model.num_channels;
    if (rows < 1 || rows > OUTPUT_CHANNEL_COUNT)
        rows = OUTPUT_CHANNEL_COUNT;
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, LINE_SPACE, (u8)rows,
                         channel_row_cb, NULL, NULL, NULL);
    /* each page opens on the first channel */
    current_selected = 0;
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

/* ---- mixers ---- */
int STDMIX_GetMixers(struct Mixer **mixers, int dest, int count)
{
    int found = 0;
    for (int i = 0; i < MIXER_COUNT && found < count; i++) {
        struct Mixer *m = &Model.mixers[i];
        // A source of zero marks an unused slot; the mask drops flag bits such as SOURCE_INVERTED
        // before the test.
        if ((m->src & SOURCE_MASK) && m->dest == dest)
            mixers[found++] = m;
    }
    for (int i = found; i < count; i++)
        mixers[i] = NULL;
    return found;
}

s32 STDMIX_EvalMixerCb(s32 x, const struct Mixer *mixer, s32 max, s32 min)
{
    if (mixer->src & SOURCE_INVERTED)
        x = -x;
    // Curve first, then the scalar as a percentage, then the offset times 100: a curve result of
    // 5000 with scalar 50 and offset 10 gives 2500 + 1000 = 3500. The sum is 64 bits wide, so it
    // is clamped before it is narrowed.
    s64 v = (s64)CURVE_Evaluate(x, &mixer->curve) * mixer->scalar / 100 + (s64)mixer->offset * 100;
    if (v > max)
        v = max;
    else if (v < min)
        v = min;
    return (s32)v;
}

u8 STDMIX_Marker(const struct Mixer *mixer, s16 *x, s16 *y)
{
    // With no mixer x and y stay unwritten, so use them only after a return of 1.
    if (!mixer)
        return 0;
    s32 v = MIXER_GetInputs()[mixer->src & SOURCE_MASK];
    v = v > CHAN_MAX_VALUE ? CHAN_MAX_VALUE : v < CHAN_MIN_VALUE ? CHAN_MIN_VALUE : v;
    *x = (s16)v;
    *y = (s16)STDMIX_EvalMixerCb(v, mixer, CHAN_MAX_VALUE, CHAN_MIN_VALUE);
    return 1;
}

int STDMIX_SwitchPositions(int function)
{
    return INPUT_NumSwitchPos(mapped_std_channels.switches[function] & SOURCE_MASK);
}

/* ---- texts ---- */
const char *STDMIX_TitleString(guiObject_t *obj, const void *data)
{
    (void)obj;
    static char title[40];
    u32 v = (u32)(uintptr_t)data;
    int page = v & 0xFFFF, function = (int)(v >> 16);
    char sw[INPUT_NAME_MAX] = "";
    if (function < SWITCHFUNC_LAST)
        INPUT_SourceNameAbbrevSwitch(sw, mapped_std_channels.switches[function] & SOURCE_MASK);
    tfp_snprintf(title, sizeof(title), "%s - %s", PAGE_GetName(page), sw);
    return title;
}

const char *STDMIX_ModeName(int mode)
{
    switch (mode) {
    case PITTHROMODE_NORMAL: return _tr("Normal");
    case PITTHROMODE_IDLE1: return _tr("Idle Up 1");
    case PITTHROMODE_IDLE2: return _tr("Idle Up 2");
    default: return _tr("Thr hold");
    }
}

void STDMIX_ShowInvalid(guiLabel_t *label, u16 y)
{
    LabelDesc desc = *DEFAULT_DESC;
    desc.style = LABEL_CENTER;
    GUI_CreateLabelBox(label, 0, y, 128, LINE_HEIGHT, &desc, NULL, NULL, _tr("Invalid model ini!"));
}

/* ---- 9-point curves ---- */
void STDMIX_RegeneratePoints(s8 *points, u8 selectable_bitmap)
{
    int a = 0;
    for (int i = 1; i < STDCURVE_POINTS; i++) {
        // The last point is an anchor whatever the bitmap says, so the final gap gets filled too.
        if (i != STDCURVE_POINTS - 1 && !(selectable_bitmap & (1 << (i - 1))))
            continue;
        // Integer interpolation from the last kept point a to the kept point i. With no bits set
        // and ends of -100 and 100, point 1 gets -100 + 200 * 1 / 8 = -75 and point 4 gets 0.
        for (int j = a + 1; j < i; j++)
            points[j] = (s8)(points[a] + (points[i] - points[a]) * (j - a) / (i - a));
        a = i;
    }
}

void STANDARD_DrawCurvePoints(guiLabel_t *vallbl, guiTextSelect_t *val, u8 selectable_bitmap,
                              guiTextSelectSelectCB press_cb, guiTextSelectValueCB set_pointval_cb)
{
    /* rows of (point, label): the left column, then the right */
    static const struct {
        u8 point;
        char label[2];
        u8 row, col;
    } layout[STDCURVE_POINTS] = {
        {0, "L", 0, 0}, {8, "H", 0, 1}, {4, "M", 1, 0}, {1, "2", 2, 0}, {2, "3", 2, 1},
        {3, "4", 3, 0}, {5, "6", 3, 1}, {6, "7", 4, 0}, {7, "8", 4, 1},
    };
    enum { LBL_W = 7, SEL_W = 29, COL_W = 38 };
    for (int i = 0; i < STDCURVE_POINTS; i++) {
        int p = layout[i].point;
        u16 x = (u16)(layout[i].col * COL_W);
        u16 y = (u16)(HEADER_HEIGHT + 1 + layout[i].row * LINE_SPACE);
        GUI_CreateLabelBox(&vallbl[p], x, y, LBL_W, LINE_HEIGHT, DEFAULT_DESC, NULL, NULL, layout[i].label);
        // The ends anchor STDMIX_RegeneratePoints, so they get no press callback and are not
        // disabled here.
        int inner = p != 0 && p != STDCURVE_POINTS - 1;
        GUI_CreateTextSelectPlate(&val[p], x + LBL_W, y, SEL_W, LINE_HEIGHT, DEFAULT_DESC, inner ? press_cb : NULL,
                                  set_pointval_cb, (void *)(uintptr_t)p);
        if (inner && !(selectable_bitmap & (1 << (p - 1))))
            GUI_TextSelectEnable(&val[p], 0);
    }
}
