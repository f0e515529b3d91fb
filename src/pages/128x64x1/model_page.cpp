/* The model setup page: file operations, name, icon, type, radio power,
 * PPM input, protocol and binding, fixed ID, channel count, mixer mode. */
#include "clock.h"
#include "config/modelfile.h"
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"
#include "screen/128x64x1/lcd.h"
#include "stdmixer.h"
#include <stdlib.h>

// Both macros name a member of a union that the pages share, so their contents last only until
// another page writes its own member.
#define mp (pagemem.u.model_page)
#define gui (&gui_objs.u.modelpage)

// The order is the order on screen and the index into items[], so a new row goes in the same place
// in both.
enum {
    ITEM_FILE = 0,
    ITEM_NAME,
    ITEM_ICON,
    ITEM_TYPE,
    ITEM_TXPOWER,
    ITEM_PPMIN,
    ITEM_PROTO,
    ITEM_FIXEDID,
    ITEM_NUMCHAN,
    ITEM_GUI,
    ITEM_LAST,
};

#define COL2_X 63
#define COL_W 60
#define NAME_KEYBOARD_LEN 20
// Six digits and the terminator just fill the seven bytes of mp.fixed_id.
#define FIXED_ID_MAX 999999
/* A changed protocol, channel count or fixed ID starts the protocol anew
 * once the user has left the value alone this long (or leaves the page), so
 * stepping through the protocol list does not start each one on the way. */
#define RESTART_DELAY_MS 1000

// Kept outside the page memory, so the selected row survives a rebuild and a visit to another
// page.
static u16 current_selected;
// Static because the keyboard is given its address and is still running after the press callback
// has returned.
static int callback_result;

void PAGE_ModelResetPosition(void) { current_selected = 0; }

static const char *const file_ops[] = {"Load...", "Copy To...", "Template..", "Reset"};
static const char *const model_types[MODELTYPE_LAST] = {"Heli", "Plane", "Multi"};
static const char *const ppm_modes[] = {"None", "Channel", "Stick", "Extend"};

// Declared early because callbacks above rebuild the page, while build() itself reaches them
// through row_cb() and items[].
static void build(void);

/* ---- the widgets of a row, when it is built ---- */
static guiObject_t *row_widget(int item, int col)
{
    // Widgets exist just for the rows in the window: with row 3 on top, ITEM_PROTO (6) is in slot
    // 3 and ITEM_NAME (1) gives -2, so NULL.
    int rel = item - GUI_ScrollableCurrentRow(&gui->scrollable);
    if (rel < 0 || rel >= PAGE_MAX_ROWS)
        return NULL;
    guiObject_t *obj = col ? (guiObject_t *)&gui->col2[rel] : (guiObject_t *)&gui->col1[rel];
    // build() zeroes the slots, so one that has not been created lacks OBJ_USED. Callers must
    // expect NULL.
    return (obj->flags & OBJ_USED) ? obj : NULL;
}

static void redraw_item(int item, int col)
{
    guiObject_t *obj = row_widget(item, col);
    if (obj)
        GUI_Redraw(obj);
}

static void set_press(int item, int col, int enable)
{
    guiObject_t *obj = row_widget(item, col);
    // The slots are unions that may hold a label or a button instead, so the type is checked
    // before the cast.
    if (obj && obj->Type == TextSelect) {
        GUI_TextSelectEnablePress((guiTextSelect_t *)obj, enable);
        GUI_Redraw(obj);
    }
}

// Every call moves the deadline: changes at 5000 and 5600 ms give one restart, at 6600 ms.
// PAGE_ModelEvent() or PAGE_ModelExit() carries it out.
static void schedule_restart(void)
{
    mp.restart = 1;
    mp.restart_at = CLOCK_getms() + RESTART_DELAY_MS;
}

static void restart_now(void)
{
    // Cleared so that neither the next tick nor leaving the page starts the protocol a second
    // time.
    mp.restart = 0;
    PROTOCOL_Init(0);
}

/* ---- texts ---- */
/* Long texts end in "..", cut two characters at a time until they fit. */
static void shorten_text(char *dest, int size, const char *text, u8 font, int width)
{
    strlcpy(dest, text, size);
    // Widths are measured in the font set here, which stays set on return.
    LCD_SetFont(font);
    u16 w, h;
    LCD_GetStringDimensions((const u8 *)dest, &w, &h);
    int len = (int)strlen(dest);
    // len counts the bytes kept before the dots: a text of 10 bytes is tried with 8, then 6, and
    // so on. At 0 the loop ends with just the dots, even if they are too wide.
    while (w > width && len > 0) {
        len = len > 2 ? len - 2 : 0;
        // text[len] is the first byte dropped. If it is a UTF-8 continuation byte, such as the A9
        // of C3 A9, the cut moves back to the lead byte and the whole character goes.
        while (len > 0 && ((u8)text[len] & 0xC0) == 0x80)
            len--; /* never inside a character */
        if (len + 3 > size)
            len = size - 3;
        // Copied from text again, since dest already carries the dots of the previous pass. The
        // two buffers must not overlap.
        memcpy(dest, text, len);
        strcpy(dest + len, "..");
        LCD_GetStringDimensions((const u8 *)dest, &w, &h);
    }
}

// The result is in one static buffer, valid until the next call.
static const char *button_text(const char *text)
{
    static char str[MODEL_NAME_LEN + 4];
    shorten_text(str, sizeof(str), text, DEFAULT_DESC->font, COL_W - 2);
    return str;
}

static const char *name_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // One byte longer than the field, so a name that fills all of MODEL_NAME_LEN is still
    // terminated.
    char name[MODEL_NAME_LEN + 1];
    memcpy(name, Model.name, MODEL_NAME_LEN);
    name[MODEL_NAME_LEN] = 0;
    return button_text(name);
}

static const char *icon_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    if (!Model.icon[0])
        return button_text(_tr("Default"));
    char icon[MODEL_ICON_LEN + 1];
    memcpy(icon, Model.icon, MODEL_ICON_LEN);
    icon[MODEL_ICON_LEN] = 0;
    // The folder and the extension are dropped for display: "modelico/heli.bmp" shows as "heli".
    const char *name = strncmp(icon, "modelico/", 9) ? icon : icon + 9;
    char base[MODEL_ICON_LEN + 1];
    strlcpy(base, name, sizeof(base));
    char *dot = strchr(base, '.');
    if (dot)
        *dot = 0;
    return button_text(base);
}

static const char *fixedid_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return button_text(mp.fixed_id);
}

// Zero means no fixed ID. The text is cached for fixedid_cb(), so a new ID shows once build() has
// run this again.
static void set_fixed_id_text(void)
{
    if (Model.fixed_id)
        tfp_snprintf(mp.fixed_id, sizeof(mp.fixed_id), "%d", (int)Model.fixed_id);
    else
        tfp_snprintf(mp.fixed_id, sizeof(mp.fixed_id), "%s", _tr("None"));
}

/* ---- file ---- */
static const char *file_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    // Turning the selector just picks the operation; file_select_cb() runs it on a press.
    mp.file_state = (u8)GUI_TextSelectHelper(mp.file_state, 0, NUM_ELEMS(file_ops) - 1, dir, 1, 1, NULL);
    return _tr(file_ops[mp.file_state]);
}

static void file_select_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    // The case numbers are indexes into file_ops, with "Reset" (3) handled by the default branch.
    switch (mp.file_state) {
    case 0: PAGE_PushByID(PAGEID_LOADSAVE, LOAD_MODEL); break;
    case 1: PAGE_PushByID(PAGEID_LOADSAVE, SAVE_MODEL); break;
    case 2: PAGE_PushByID(PAGEID_LOADSAVE, LOAD_TEMPLATE); break;
    default:
        CONFIG_ResetModel();
        CONFIG_SaveModelIfNeeded();
        /* the reset stopped the protocol: run the model's again */
        restart_now();
        // Must come before build(), which discards the widgets and then selects the row held in
        // current_selected.
        PAGE_SaveCurrentPos();
        build();
        break;
    }
}

/* ---- name and fixed ID: the on-screen keyboard ---- */
static void name_done_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    /* an emptied name keeps the old one: a model always has a name */
    if (callback_result == 1 && mp.text[0]) {
        // Clears the whole field first, so no bytes of a longer old name remain behind a shorter
        // new one.
        memset(Model.name, 0, sizeof(Model.name));
        strlcpy(Model.name, mp.text, sizeof(Model.name));
        CONFIG_SaveModelIfNeeded();
    }
    // Needed after a cancel too, because the keyboard replaced the list.
    build();
}

static void name_press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    PAGE_SaveCurrentPos();
    memset(mp.text, 0, sizeof(mp.text));
    // One byte less than the buffer, so the text ends in a zero left by the memset. The keyboard
    // edits this buffer in place.
    memcpy(mp.text, Model.name, sizeof(mp.text) - 1);
    callback_result = 1;
    // The page stays modal while the keyboard is up; build() ends that.
    PAGE_SetModal(1);
    PAGE_RemoveAllObjects();
    GUI_CreateKeyboard(&gui->keyboard, KEYBOARD_ALPHA, mp.text, NAME_KEYBOARD_LEN, name_done_cb, &callback_result);
}

static void fixedid_done_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    if (callback_result == 1) {
        // An emptied text gives 0, which removes the fixed ID.
        u32 id = (u32)atoi(mp.text);
        if (id != Model.fixed_id) {
            Model.fixed_id = id;
            schedule_restart(); /* protocols take their id when they start */
        }
    }
    build();
}

static void fixedid_press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    PAGE_SaveCurrentPos();
    // Without a fixed ID the one the protocol uses now is offered, so confirming it unchanged
    // makes it the model's fixed ID.
    u32 id = Model.fixed_id ? Model.fixed_id : PROTOCOL_CurrentID();
    /* an id the keyboard could not hold is not offered */
    if (id && id <= FIXED_ID_MAX)
        tfp_snprintf(mp.text, sizeof(mp.text), "%d", (int)id);
    else
        mp.text[0] = 0;
    callback_result = 1;
    PAGE_SetModal(1);
    PAGE_RemoveAllObjects();
    GUI_CreateKeyboard(&gui->keyboard, KEYBOARD_NUM, mp.text, FIXED_ID_MAX, fixedid_done_cb, &callback_result);
}

/* ---- icon and type ---- */
static void icon_press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_ICON);
}

static const char *type_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    u8 changed;
    // An unknown type is shown as the first one and keeps the index into model_types in range; the
    // model is not altered until the user changes the value.
    u8 type = Model.type < MODELTYPE_LAST ? Model.type : (u8)MODELTYPE_HELI;
    type = (u8)GUI_TextSelectHelper(type, 0, MODELTYPE_LAST - 1, dir, 1, 1, &changed);
    if (changed) {
        Model.type = type;
        // The standard mixer is for helicopters, so any other type forces the advanced one. Going
        // back to a helicopter does not bring the standard mixer back.
        if (type != MODELTYPE_HELI && Model.mixer_mode != MIXER_ADVANCED) {
            Model.mixer_mode = MIXER_ADVANCED;
            redraw_item(ITEM_GUI, 1);
        }
        set_press(ITEM_TYPE, 1, type == MODELTYPE_HELI);
    }
    return _tr(model_types[type]);
}

static void type_select_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    if (Model.type == MODELTYPE_HELI)
        PAGE_PushByID(PAGEID_TYPECFG, 0);
}

/* ---- radio power ---- */
static const char *txpower_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    // Returns before the model is touched, so the stored power is kept while a protocol without an
    // amplifier is selected.
    if (!PROTOCOL_HasPowerAmp(Model.protocol))
        return _tr("Default");
    u8 power = Model.tx_power < TXPOWER_LAST ? Model.tx_power : (u8)TXPOWER_150mW;
    Model.tx_power = (u8)GUI_TextSelectHelper(power, 0, TXPOWER_LAST - 1, dir, 1, 1, NULL);
    // Remembered so that protocol_cb() can put it back when a protocol with an amplifier is
    // chosen.
    mp.last_txpower = Model.tx_power;
    return RADIO_TX_POWER_VAL[Model.tx_power];
}

/* ---- PPM input ---- */
static const char *ppmin_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    u8 changed;
    // The mode is in the top two bits and the input count below them: 0x48 is mode 1, and mode 2
    // is stored as 0x80 plus the count.
    int mode = Model.num_ppmin >> 6;
    int next = GUI_TextSelectHelper(mode, PPM_IN_OFF, PPM_IN_SOURCE, dir, 1, 1, &changed);
    if (changed) {
        // The input is started or stopped just when the mode leaves or enters off; between two
        // active modes it keeps running.
        if (mode == PPM_IN_OFF)
            PPMin_Start();
        else if (next == PPM_IN_OFF)
            PPMin_Stop();
        Model.num_ppmin = (u8)((Model.num_ppmin & PPMIN_COUNT_MASK) | (next << 6));
        // Either trainer mode begins with a fresh map, where -1 is unassigned. The first maps
        // input i to channel i, so a model with 6 channels leaves inputs 6 and up unassigned; the
        // second maps the first four inputs to the sources from INP_AILERON on. Other modes keep
        // the map.
        if (next == PPM_IN_TRAIN1 || next == PPM_IN_TRAIN2) {
            for (int i = 0; i < PPM_INPUT_COUNT; i++)
                Model.ppm_map[i] = -1;
            if (next == PPM_IN_TRAIN1) {
                for (int i = 0; i < PPM_INPUT_COUNT && i < Model.num_channels; i++)
                    Model.ppm_map[i] = (s8)i;
            } else {
                for (int i = 0; i < 4; i++)
                    Model.ppm_map[i] = (s8)(INP_AILERON + i);
            }
        }
        set_press(ITEM_PPMIN, 1, next != PPM_IN_OFF);
    }
    return _tr(ppm_modes[next]);
}

static void ppmin_select_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    if (Model.num_ppmin >> 6)
        PAGE_PushByID(PAGEID_TRAINCFG, 0);
}

/* ---- protocol and binding ---- */
static int has_options(void)
{
    // Takes no protocol number, so after a change it must be asked once PROTOCOL_ChangeProtocol()
    // has run.
    const char **opts = PROTOCOL_GetOptions();
    return opts && opts[0];
}

static const char *protocol_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    u8 changed;
    int proto = Model.protocol < PROTOCOL_COUNT ? Model.protocol : (int)PROTOCOL_NONE;
    proto = GUI_TextSelectHelper(proto, PROTOCOL_NONE, PROTOCOL_COUNT - 1, dir, 1, 1, &changed);
    if (changed) {
        PROTOCOL_ChangeProtocol(proto);
        if (PROTOCOL_HasPowerAmp(proto))
            Model.tx_power = mp.last_txpower;
        // NULL when the power row is scrolled out of view; row_cb() then sets the state when it
        // builds the row.
        guiObject_t *power = row_widget(ITEM_TXPOWER, 1);
        if (power)
            GUI_TextSelectEnable((guiTextSelect_t *)power, PROTOCOL_HasPowerAmp(proto));
        // The power text, the channel limit and the bind button's text all depend on the protocol.
        redraw_item(ITEM_TXPOWER, 1);
        redraw_item(ITEM_NUMCHAN, 1);
        redraw_item(ITEM_PROTO, 1);
        set_press(ITEM_PROTO, 0, has_options());
        schedule_restart();
    }
    if (proto == PROTOCOL_NONE)
        return _tr("None");
    static char name[16];
    // A leading "*" marks a protocol whose module is not there. The buffer is static because its
    // address is returned.
    tfp_snprintf(name, sizeof(name), "%s%s", PROTOCOL_HasModule(proto) ? "" : "*", ProtocolNames[proto]);
    return name;
}

static void protocol_select_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    if (has_options())
        PAGE_PushByID(PAGEID_PROTOCFG, 0);
}

static const char *bind_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return PROTOCOL_AutoBindEnabled() ? _tr("Re-Init") : _tr("Bind");
}

static void bind_press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // A pending restart is dropped, as it would run PROTOCOL_Init() again in the middle of the
    // binding.
    mp.restart = 0;
    if (PROTOCOL_AutoBindEnabled())
        PROTOCOL_Init(0);
    else
        PROTOCOL_Bind();
}

/* ---- channels and mixer mode ---- */
static const char *numchan_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    u8 changed;
    // The upper limit comes from the current protocol, which is why protocol_cb() redraws this
    // row.
    Model.num_channels = (u8)GUI_TextSelectHelper(Model.num_channels, 1, PROTOCOL_NumChannels(), dir, 1, 1, &changed);
    if (changed)
        schedule_restart(); /* the packet layout follows the count */
    static char str[8];
    tfp_snprintf(str, sizeof(str), "%d", Model.num_channels);
    return str;
}

static const char *mixermode_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    u8 changed;
    int mode = Model.mixer_mode == MIXER_STANDARD ? MIXER_STANDARD : MIXER_ADVANCED;
    // For other types the lowest and highest values are the same, so the selector cannot leave the
    // advanced mode.
    int max = Model.type == MODELTYPE_HELI ? MIXER_STANDARD : MIXER_ADVANCED;
    int next = GUI_TextSelectHelper(mode, MIXER_ADVANCED, max, dir, 1, 1, &changed);
    if (changed) {
        if (next == MIXER_STANDARD) {
            // Checked before anything is written, so a refused model keeps its mixer mode.
            if (STDMIXER_ValidateTraditionModel()) {
                Model.mixer_mode = MIXER_STANDARD;
                STDMIXER_Preset();
                STDMIXER_SetChannelOrderByProtocol();
                STDMIXER_SaveSwitches();
            } else {
                /* the model stays advanced; the dialog offers the standard template */
                PAGE_ShowInvalidStandardMixerDialog(obj);
            }
        } else {
            Model.mixer_mode = MIXER_ADVANCED;
        }
    }
    // Reads the model, not next, so a refused change goes on showing the old mode.
    return STDMIXER_ModeName(Model.mixer_mode);
}

/* ---- the list ---- */
/* Each row: a label, then a selector (value) or a button (text). */
static const struct {
    const char *label;
    guiTextSelectSelectCB select;
    // When set, row_cb() builds a selector; when NULL, it builds a button from text and press.
    guiTextSelectValueCB value;
    guiStrCallback text;
    guiButtonCallback press;
} items[ITEM_LAST] = {
    /* ITEM_FILE */ {"File", file_select_cb, file_cb, NULL, NULL},
    /* ITEM_NAME */ {"Model name", NULL, NULL, name_cb, name_press_cb},
    /* ITEM_ICON */ {"Icon", NULL, NULL, icon_cb, icon_press_cb},
    /* ITEM_TYPE */ {"Model type", type_select_cb, type_cb, NULL, NULL},
    /* ITEM_TXPOWER */ {"Tx power", NULL, txpower_cb, NULL, NULL},
    /* ITEM_PPMIN */ {"PPM In", ppmin_select_cb, ppmin_cb, NULL, NULL},
    /* ITEM_PROTO: the protocol selector takes the label's place */ {NULL, NULL, NULL, bind_cb, bind_press_cb},
    /* ITEM_FIXEDID */ {"Fixed ID", NULL, NULL, fixedid_cb, fixedid_press_cb},
    /* ITEM_NUMCHAN */ {"# Channels", NULL, numchan_cb, NULL, NULL},
    /* ITEM_GUI */ {"Mixer GUI", NULL, mixermode_cb, NULL, NULL},
};

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    // absrow indexes items[] and relrow the widget slots, so both are checked before use.
    if (relrow >= PAGE_MAX_ROWS || absrow < 0 || absrow >= ITEM_LAST)
        return 0;
    if (absrow == ITEM_PROTO) {
        GUI_CreateTextSelectPlate(&gui->col1[relrow].select, 0, y, COL_W, LINE_HEIGHT, DEFAULT_DESC, protocol_select_cb,
                                  protocol_cb, NULL);
        GUI_TextSelectEnablePress(&gui->col1[relrow].select, has_options());
    } else {
        /* as wide as the room before the value: a long translation is cut, not drawn under it */
        GUI_CreateLabelBox(&gui->col1[relrow].label, 0, y, COL2_X - 1, LINE_HEIGHT, DEFAULT_DESC, NULL, NULL,
                           _tr(items[absrow].label));
    }
    guiTextSelect_t *select = &gui->col2[relrow].select;
    if (items[absrow].value)
        GUI_CreateTextSelectPlate(select, COL2_X, y, COL_W, LINE_HEIGHT, DEFAULT_DESC, items[absrow].select,
                                  items[absrow].value, NULL);
    else
        GUI_CreateButtonPlateText(&gui->col2[relrow].button, COL2_X, y, COL_W, LINE_HEIGHT, DEFAULT_DESC,
                                  items[absrow].text, 0xFFFF, items[absrow].press, NULL);
    // These rows all have a value callback, so select really is a selector here. The states set
    // must match those that type_cb(), ppmin_cb() and protocol_cb() apply on a change.
    if (absrow == ITEM_TYPE)
        GUI_TextSelectEnablePress(select, Model.type == MODELTYPE_HELI);
    else if (absrow == ITEM_PPMIN)
        GUI_TextSelectEnablePress(select, (Model.num_ppmin >> 6) != PPM_IN_OFF);
    else if (absrow == ITEM_TXPOWER)
        GUI_TextSelectEnable(select, PROTOCOL_HasPowerAmp(Model.protocol));
    return 1;
}

// Sets the page up from the model alone, so it serves for opening, after a reset and after the
// keyboard.
static void build(void)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    // Done after the widgets are removed, never while they are in use; row_widget() relies on the
    // cleared flags.
    memset(gui, 0, sizeof(*gui));
    mp.file_state = 0;
    mp.last_txpower = Model.tx_power;
    // Must precede the scrollable, whose rows read this text.
    set_fixed_id_text();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_MODEL));
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, LINE_SPACE, ITEM_LAST, row_cb,
                         NULL, NULL, NULL);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&gui->scrollable, current_selected));
}

void PAGE_ModelInit(int page)
{
    (void)page;
    // The union may still hold another page's bytes here, which could pass for a pending restart.
    mp.restart = 0;
    build();
}

void PAGE_ModelEvent(void)
{
    // The signed difference stays right when the millisecond counter wraps: at 0xFFFFFF00 with a
    // deadline of 0x100 it is -512, so the page goes on waiting.
    if (mp.restart && (s32)(CLOCK_getms() - mp.restart_at) >= 0)
        restart_now();
}

// A pending restart is carried out at once, because its flag lies in memory that the next page may
// overwrite.
void PAGE_ModelExit(void)
{
    if (mp.restart)
        restart_now();
}
