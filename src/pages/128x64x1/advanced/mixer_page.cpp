/* The mixer list: every output channel and virtual channel with its template
 * and main source. From here the limits of a channel, the renaming of a
 * virtual channel, the channel order and the mixer editor are reached. */
#include "pages/128x64x1/advanced/mixer_page.h"
#include "inputs.h"
#include "mixer_list.h"
#include "protocol/protocol.h"

// The list and the mixer editor share this one struct: open_editor fills it here, and the editor's
// pages work on it after the push.
#define mp (pagemem.u.mixer_page)
#define gui (&gui_objs.u.advmixer)

#define COL1_W 35
#define COL2_X 36
#define COL2_W 46
#define COL3_X 85
#define COL3_W 45

/* The list's place, kept across visits. */
static u16 current_selected;

void PAGE_MixerResetPosition(void) { current_selected = 0; }

static int is_cyclic(u8 tmpl)
{
    return tmpl == MIXERTEMPLATE_CYC1 || tmpl == MIXERTEMPLATE_CYC2 || tmpl == MIXERTEMPLATE_CYC3;
}

static int num_outputs(void)
{
    // A model may hold a larger count than there are outputs, so the number is capped before it
    // bounds a loop over templates or the rows of the list.
    return Model.num_channels > OUTPUT_CHANNEL_COUNT ? OUTPUT_CHANNEL_COUNT : Model.num_channels;
}

/* A helicopter whose outputs use the swash mixer takes virtual channels 1-3
 * as its cyclic inputs. */
static int is_cyclic_input(unsigned ch)
{
    // With 12 outputs this lets through channels 12, 13 and 14 only, and only for a helicopter.
    if (Model.type != MODELTYPE_HELI || ch < OUTPUT_CHANNEL_COUNT || ch >= OUTPUT_CHANNEL_COUNT + 3)
        return 0;
    // One cyclic template on an output in use is enough; a template left on an output beyond
    // num_outputs does not count.
    for (int i = 0; i < num_outputs(); i++)
        if (is_cyclic(Model.templates[i]))
            return 1;
    return 0;
}

// Tries the names in order: a cyclic input, then one of the first five outputs under its protocol
// name, then the plain source name. A reversed channel 2 whose protocol has a map comes out as
// "!3-" followed by the abbreviated source.
const char *MIXPAGE_ChanNameProtoCB(guiObject_t *obj, const void *data)
{
    (void)obj;
    // The text stays valid only until the next call, so a caller that needs two names at once has
    // to copy the first.
    static char name[INPUT_NAME_MAX + 8];
    unsigned ch = (unsigned)(uintptr_t)data;
    if (ch >= MIXED_CHANNEL_COUNT)
        return "";
    if (is_cyclic_input(ch)) {
        static const char *const cyc[3] = {"AIL", "ELE", "COL"};
        tfp_snprintf(name, sizeof(name), "%s-%s", _tr("CYC"), _tr(cyc[ch - OUTPUT_CHANNEL_COUNT]));
        return name;
    }
    // Limits exist for outputs only, so the channel is tested before it indexes Model.limits.
    const char *mark = (ch < OUTPUT_CHANNEL_COUNT && (Model.limits[ch].flags & CH_REVERSE)) ? "!" : "";
    // A protocol number outside the table, or one without a map, leaves NULL here and the channel
    // falls back to its plain source name.
    const u8 *map = Model.protocol < PROTOCOL_COUNT ? ProtocolChannelMap[Model.protocol] : NULL;
    char src[INPUT_NAME_MAX];
    if (ch < 5 && map) {
        INPUT_SourceNameAbbrevSwitch(src, map[ch]);
        tfp_snprintf(name, sizeof(name), "%s%d-%s", mark, ch + 1, src);
    } else {
        INPUT_SourceName(src, ch + SRC_CH1);
        tfp_snprintf(name, sizeof(name), "%s%s", mark, src);
    }
    return name;
}

const char *MIXPAGE_ChannelNameCB(guiObject_t *obj, const void *data)
{
    (void)obj;
    static char name[INPUT_NAME_MAX];
    return INPUT_SourceName(name, (unsigned)(uintptr_t)data + SRC_CH1);
}

const char *PAGEMIXER_SetNumberCB(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    static char num[8];
    s8 *value = (s8 *)data;
    *value = (s8)GUI_TextSelectHelper(*value, -100, 100, (s8)dir, 1, 5, NULL);
    tfp_snprintf(num, sizeof(num), "%d", *value);
    return num;
}

static unsigned row_channel(int absrow)
{
    // Rows are contiguous but channels are not: the unused outputs are skipped. With 6 outputs in
    // use, row 5 is channel 5 and row 6 is channel 12, the first virtual one.
    return absrow < num_outputs() ? (unsigned)absrow : (unsigned)(absrow - num_outputs() + OUTPUT_CHANNEL_COUNT);
}

/* ---- opening the editor and the limits ---- */

static void open_editor(guiObject_t *obj, const void *data)
{
    (void)obj;
    unsigned ch = (unsigned)(uintptr_t)data;
    /* a template value no editor knows (a damaged file) shows as None; its
     * mixers are still loaded, so that choosing a template keeps them */
    u8 tmpl = MIXER_GetTemplate(ch);
    mp.cur_template = tmpl <= MIXERTEMPLATE_CYC3 ? (enum TemplateType)tmpl : MIXERTEMPLATE_NONE;
    mp.limit = MIXER_GetLimit(ch);
    mp.channel = (u8)ch;
    mp.num_complex_mixers = 1;
    // MIXPAGE_ChangeTemplate takes NULL as lying outside the mixer array and points it at the
    // first mixer.
    mp.cur_mixer = NULL;
    mp.restore_view = 0;
    // Each slot gets valid defaults before loading, since the channel may have fewer mixers than
    // the editor has slots.
    for (int i = 0; i < MIXPAGE_NUM_MIXERS; i++) {
        memset(&mp.mixer[i], 0, sizeof(mp.mixer[i]));
        MIXER_InitMixer(&mp.mixer[i], ch);
        // Without a source a slot counts as empty, whatever default MIXER_InitMixer gave it.
        mp.mixer[i].src = 0;
    }
    unsigned n = 0;
    if (tmpl != MIXERTEMPLATE_NONE) {
        n = MIXER_GetMixers(ch, mp.mixer, MIXPAGE_NUM_MIXERS);
        if (n)
            mp.num_complex_mixers = (u8)n;
    }
    // Bit rate - 1 says that the rate follows the high-rate curve. Both start linked, and a stored
    // rate whose curve differs loses its bit: if only rate 2 differs, 0xff becomes 0xfd.
    mp.link_curves = 0xff;
    if (mp.cur_template == MIXERTEMPLATE_EXPO_DR) {
        for (unsigned rate = 1; rate <= 2; rate++)
            if (n > rate && memcmp(&mp.mixer[rate].curve, &mp.mixer[0].curve, sizeof(struct Curve)) != 0)
                mp.link_curves &= (u8) ~(1 << (rate - 1));
    }
    PAGE_PushByID(PAGEID_MIXTEMPL, 0);
}

static void open_limits(guiObject_t *obj, const void *data)
{
    (void)obj;
    PAGE_PushByID(PAGEID_EDITLIMIT, (int)(uintptr_t)data);
}

/* ---- renaming a virtual channel ---- */

static void rename_done_cb(guiObject_t *obj, void *data)
{
    GUI_RemoveObj(obj);
    PAGE_SetModal(0);
    // Only a positive result stores the name; otherwise the model keeps the old one.
    if (*(int *)data > 0) {
        unsigned v = mp.rename_ch - OUTPUT_CHANNEL_COUNT;
        if (v < VIRTUAL_CHANNEL_COUNT) {
            // Clearing the whole field first leaves no remains of a longer old name behind the new
            // one.
            memset(Model.virtname[v], 0, VIRT_NAME_LEN);
            strlcpy(Model.virtname[v], mp.virtname, VIRT_NAME_LEN);
        }
    }
    GUI_RedrawAllObjects();
}

static void rename_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    unsigned ch = (unsigned)(uintptr_t)data;
    // The subtraction is unsigned, so an output channel wraps to a huge number and the one test
    // below rejects it as well as a channel past the end.
    unsigned v = ch - OUTPUT_CHANNEL_COUNT;
    if (v >= VIRTUAL_CHANNEL_COUNT)
        return;
    PAGE_SetModal(1);
    mp.rename_ch = (u8)ch;
    mp.kb_done = 0;
    memset(mp.virtname, 0, sizeof(mp.virtname));
    // An unnamed channel starts with a default, such as "Virt3" for channel 14; accepting it
    // unchanged stores it as the channel's name.
    if (Model.virtname[v][0])
        memcpy(mp.virtname, Model.virtname[v], VIRT_NAME_LEN - 1); /* a full field from a bad file stays bounded */
    else
        tfp_snprintf(mp.virtname, sizeof(mp.virtname), "%s%d", _tr("Virt"), v + 1);
    GUI_CreateKeyboard(&gui->keyboard, KEYBOARD_ALPHA, mp.virtname, VIRT_NAME_LEN - 1, rename_done_cb, &mp.kb_done);
}

/* ---- reordering the channels ---- */

static const char *channel_entry_cb(u8 idx)
{
    // Entries of the reorder list count from 1, so entry 1 is channel 0 and 0 stands for no
    // channel.
    if (idx == 0 || idx > MIXED_CHANNEL_COUNT)
        return "";
    return MIXPAGE_ChanNameProtoCB(NULL, (const void *)(uintptr_t)(idx - 1));
}

/* Position j of the new order takes old channel list[j] - 1: its mixers,
 * its template and (for outputs) its limits. Nothing changes when the
 * copies would need more mixers than the model has. */
static void reorder_channels_cb(u8 *list)
{
    // Being static, the array still holds the result of the previous call and must be cleared each
    // time.
    static struct Mixer mixers[MIXER_COUNT];
    struct Limit limits[OUTPUT_CHANNEL_COUNT];
    u8 templates[MIXED_CHANNEL_COUNT];
    unsigned n = 0;
    memset(mixers, 0, sizeof(mixers));
    for (int j = 0; j < MIXED_CHANNEL_COUNT; j++) {
        // An entry outside the valid range gives an empty channel: no template, no mixers and, for
        // an output, default limits.
        int old = (list[j] >= 1 && list[j] <= MIXED_CHANNEL_COUNT) ? list[j] - 1 : -1;
        templates[j] = old >= 0 ? Model.templates[old] : (u8)MIXERTEMPLATE_NONE;
        if (j < OUTPUT_CHANNEL_COUNT) {
            if (old >= 0 && old < OUTPUT_CHANNEL_COUNT) {
                limits[j] = Model.limits[old];
            } else {
                // A virtual channel has no limits to bring along, so an output position that
                // receives one starts from the defaults.
                memset(&limits[j], 0, sizeof(limits[j]));
                MIXER_SetDefaultLimit(&limits[j]);
            }
        }
        if (old < 0)
            continue;
        for (int k = 0; k < MIXER_COUNT; k++) {
            const struct Mixer *m = &Model.mixers[k];
            if (!(m->src & SOURCE_MASK) || m->dest != old)
                continue;
            // The list may name the same channel twice, and each time its mixers are copied again,
            // so the total can outgrow the array.
            if (n >= MIXER_COUNT) {
                tfp_printf("Need more than %d mixers for the new channel order\n", MIXER_COUNT);
                PAGE_ShowWarning(NULL, _tr("Not enough free\nmixers: nothing\nwas saved."));
                return;
            }
            mixers[n] = *m;
            mixers[n].dest = (u8)j;
            n++;
        }
    }
    // The model is first touched here, after every copy has fitted; this is what lets the return
    // above leave it unchanged.
    memcpy(Model.mixers, mixers, sizeof(Model.mixers));
    memcpy(Model.templates, templates, sizeof(Model.templates));
    memcpy(Model.limits, limits, sizeof(Model.limits));
    MIXER_SetMixers(NULL, 0);
}

static unsigned list_action_cb(u32 button, unsigned flags, void *data)
{
    // Taking the long press here keeps it from the default handler, which gets all other buttons.
    if ((button & CHAN_ButtonMask(BUT_RIGHT)) && (flags & BUTTON_LONGPRESS)) {
        PAGE_ShowReorderList(mp.list, MIXED_CHANNEL_COUNT, 0, 0, channel_entry_cb, reorder_channels_cb);
        return 1;
    }
    return default_button_action_cb(button, flags, data);
}

/* ---- the list ---- */

static const char *template_name_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return MIXER_TemplateName(MIXER_GetTemplate((int)(uintptr_t)data));
}

static const char *source_name_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    static char name[INPUT_NAME_MAX];
    struct Mixer m;
    // Only the channel's first mixer is asked for, and m is read only when there is one.
    if (!MIXER_GetMixers((int)(uintptr_t)data, &m, 1))
        return "";
    return INPUT_SourceName(name, m.src);
}

/* Whether the channel has a mixer that reads its source (a fixed curve does not). */
static int shows_source(unsigned ch)
{
    for (int i = 0; i < MIXER_COUNT; i++) {
        const struct Mixer *m = &Model.mixers[i];
        if ((m->src & SOURCE_MASK) && m->dest == ch && (m->curve.type & CURVE_TYPE_MASK) != CURVE_FIXED)
            return 1;
    }
    return 0;
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    // The widget arrays have PAGE_MAX_ROWS entries, so a row beyond them is refused instead of
    // being written past their end.
    if (relrow >= PAGE_MAX_ROWS)
        return 0;
    unsigned ch = row_channel(absrow);
    const void *cd = (const void *)(uintptr_t)ch;
    u16 h = LINE_HEIGHT;
    // The name column decides what a press does: outputs open their limits, plain virtual channels
    // open the keyboard, and a cyclic input is a mere label because its name is fixed.
    if (ch < OUTPUT_CHANNEL_COUNT)
        GUI_CreateButtonPlateText(&gui->limit[relrow], 0, y, COL1_W, h, &labelDesc, MIXPAGE_ChanNameProtoCB, 0xffff,
                                  open_limits, cd);
    else if (is_cyclic_input(ch))
        GUI_CreateLabelBox(&gui->name[relrow], 0, y, COL1_W, h, &labelDesc, MIXPAGE_ChanNameProtoCB, NULL, cd);
    else
        GUI_CreateButtonPlateText(&gui->limit[relrow], 0, y, COL1_W, h, &labelDesc, MIXPAGE_ChanNameProtoCB, 0xffff,
                                  rename_cb, cd);
    LabelDesc centre = labelDesc;
    centre.style = LABEL_CENTER;
    GUI_CreateButtonPlateText(&gui->tmpl[relrow], COL2_X, y, COL2_W, h, &centre, template_name_cb, 0xffff, open_editor,
                              cd);
    if (shows_source(ch))
        GUI_CreateLabelBox(&gui->src[relrow], COL3_X, y, COL3_W, h, &labelDesc, source_name_cb, NULL, cd);
    return 1;
}

void PAGE_MixerInit(int page)
{
    (void)page;
    // This also discards the editor's working copies. The list position survives because
    // current_selected lives outside the page memory.
    memset(&mp, 0, sizeof(mp));
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(list_action_cb);
    PAGE_ShowHeader(_tr("Mixer    Reorder:Hold R+"));
    // One row per output in use plus all virtual channels, the same count that row_channel maps
    // back to channels.
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, LINE_SPACE,
                         num_outputs() + VIRTUAL_CHANNEL_COUNT, row_cb, NULL, NULL, NULL);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}
