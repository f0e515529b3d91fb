/* The common dialogs: safety, binding, warnings and the two confirmations.
 * One at a time, in the dialog slot of the page memory. */
#include "config/modelfile.h"
#include "config/template.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"
#include "timer.h"

// Formats a message into the shared text buffer, opens a modal box on it and acts on the answer in
// that box's callback. An opening function first calls open_dialog, which drops a stale pointer,
// and gives way if another dialog is up; create then records the kind and the text's CRC. The
// safety and binding functions are meant to be called repeatedly: they compare a fresh CRC with
// the stored one and redraw on a difference. Callbacks begin with closed(), so the slot is free
// before they act.
#define STANDARD_TEMPLATE "heli_std.ini"
#define THROTTLE_DEFAULT_CH 24 /* output channel 3 in zero-based source numbering */
#define FIRST_CHANNEL_IDX 22   /* zero-based index of output channel 1 */

enum DialogKind { DLG_NONE, DLG_SAFETY, DLG_BINDING, DLG_WARNING, DLG_CONFIRM };

static guiObject_t *dialog;
static enum DialogKind dialog_kind;
// CRC of the text last shown; a differing CRC is what triggers a redraw.
static u32 dialogcrc;
// One bit per item reported by PROTOCOL_CheckSafe. A cleared bit means the user has acknowledged
// that item, and it stays ignored until the mask is set to all ones again.
static u64 safety_enabled = ~(u64)0;
// Safe positions in percent, indexed by the model's safety setting: setting 1 gives -100, setting
// 3 gives 100.
static const s8 safeval[4] = {0, -100, 0, 100};
/* The text of the open dialog. Its own buffer, not the shared scratch text,
 * which pages beneath use while the dialog is drawn over them. */
static char dlgtext[400];

/* The dialog pointer, checked against the toolkit: a page that removed all
 * objects took the dialog with it. */
static guiObject_t *open_dialog(void)
{
    if (dialog && !(dialog->flags & OBJ_USED)) {
        dialog = NULL;
        dialog_kind = DLG_NONE;
    }
    return dialog;
}

static u32 text_crc(void) { return Crc(dlgtext, strlen(dlgtext)); }

// The caller must have filled dlgtext first, because the CRC stored here is the baseline for later
// comparisons.
static guiObject_t *create(u16 x, u16 y, u16 w, u16 h, const char *title, guiDialogStrCallback string_cb,
                           guiDialogCallback cb, enum DialogType type, void *data, enum DialogKind kind)
{
    dialogcrc = text_crc();
    dialog_kind = kind;
    dialog = GUI_CreateDialog(&gui_objs.dialog.dialog, x, y, w, h, title, string_cb, cb, type, data);
    return dialog;
}

static void closed(void)
{
    dialog = NULL;
    dialog_kind = DLG_NONE;
}

int PAGE_DialogVisible(void) { return open_dialog() != NULL; }

void PAGE_ResetSafety(void) { safety_enabled = ~(u64)0; }

/* ---- safety ---- */
static u64 unsafe_set(void) { return PROTOCOL_CheckSafe() & safety_enabled; }

// Returns the lowest set bit, so items are shown and acknowledged in ascending order, or -1 for an
// empty mask.
static int first_bit(u64 mask)
{
    for (int i = 0; i < 64; i++)
        if (mask & ((u64)1 << i))
            return i;
    return -1;
}

static void safety_text(u64 unsafe)
{
    int i = first_bit(unsafe);
    if (i < 0) {
        dlgtext[0] = 0;
        return;
    }
    // Bit 0 stands for the throttle, wherever the protocol maps it; bit i otherwise means
    // zero-based source i - 1. Bit 5 gives ch 4 and reads input 5. An unmapped throttle gives ch
    // 24, which is 24 - 22 = 2, the third output channel.
    int ch = i == 0 ? PROTOCOL_MapChannel(INP_THROTTLE, THROTTLE_DEFAULT_CH) : i - 1;
    s32 value = ch < FIRST_CHANNEL_IDX ? MIXER_GetInputs()[ch + 1] / 100
                                       : MIXER_GetChannel(ch - FIRST_CHANNEL_IDX, APPLY_SAFETY) / 100;
    // The mask has 64 bits, so an index beyond the model's table counts as having no safety
    // setting.
    u8 safety = i < NUM_ELEMS(Model.safety) ? Model.safety[i] : (u8)SAFE_NONE;
    char name[32];
    INPUT_SourceName(name, ch + 1);
    /* words translated apart from the numbers: a translation never supplies a format */
    tfp_snprintf(dlgtext, sizeof(dlgtext), "%s %s %d%%,\n%s = %d%%", name, _tr("is"), (int)value, _tr("safe value"),
                 safety < 4 ? safeval[safety] : 0);
}

static const char *safety_string_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    // The text is rebuilt at draw time with the current value, and its CRC is stored so that the
    // next check does not redraw for text already on screen.
    safety_text(unsafe_set());
    dialogcrc = text_crc();
    return dlgtext;
}

static void safety_confirm(void)
{
    PROTOCOL_Init(1);
    safety_enabled = ~(u64)0;
}

static void safety_ok_cb(u8 state, void *data)
{
    (void)data;
    closed();
    if (state == 0)
        return; /* closed because everything is safe: the caller confirms */
    // The set is worked out again, since values may have moved since the last draw; OK
    // acknowledges the item that is lowest now. If others remain, the next PAGE_ShowSafetyDialog
    // call opens a dialog for them.
    u64 unsafe = unsafe_set();
    int i = first_bit(unsafe);
    if (i >= 0)
        safety_enabled &= ~((u64)1 << i); /* acknowledged: that item is no longer checked */
    if ((unsafe_set()) == 0)
        safety_confirm();
}

void PAGE_ShowSafetyDialog(void)
{
    u64 unsafe = unsafe_set();
    if (open_dialog()) {
        if (dialog_kind != DLG_SAFETY)
            return;
        // State 0 makes safety_ok_cb return early, so the protocol is started once, from here.
        if (!unsafe) {
            DialogClose(dialog, 0);
            closed();
            safety_confirm();
            return;
        }
        safety_text(unsafe);
        u32 crc = text_crc();
        if (crc != dialogcrc) {
            dialogcrc = crc;
            GUI_Redraw(dialog);
        }
        return;
    }
    if (!unsafe) {
        safety_confirm();
        return;
    }
    safety_text(unsafe);
    create(2, 5, 124, 54, "", safety_string_cb, safety_ok_cb, dtOk, NULL, DLG_SAFETY);
}

/* ---- binding ---- */
static void binding_text(void)
{
    char name[10];
    // The buffer limits the model name to 9 characters.
    tfp_snprintf(name, sizeof(name), "%s", Model.name);
    tfp_snprintf(dlgtext, sizeof(dlgtext), "%s %s...\n%s", _tr("Binding"), name, _tr("Press ENT to stop"));
    u32 left = PROTOCOL_Binding();
    // 0xFFFFFFFF means there is no countdown to show. Otherwise milliseconds are cut to whole
    // seconds, 12999 giving 12, so the text and its CRC change about once a second.
    if (left != 0xFFFFFFFF) {
        int n = strlen(dlgtext);
        tfp_snprintf(dlgtext + n, sizeof(dlgtext) - n, "\n%d %s", (int)(left / 1000), _tr("seconds left"));
    }
}

static void binding_ok_cb(u8 state, void *data)
{
    (void)state;
    (void)data;
    closed();
    PROTOCOL_SetBindState(0);
}

void PAGE_ShowBindingDialog(u8 update)
{
    // Called for its side effect: it clears a stale pointer before dialog is tested directly
    // below. With update set, an existing dialog is refreshed but none is opened.
    open_dialog();
    if (update && !dialog)
        return;
    if (dialog && dialog_kind != DLG_BINDING)
        return;
    binding_text();
    if (dialog) {
        u32 crc = text_crc();
        if (crc != dialogcrc) {
            dialogcrc = crc;
            GUI_Redraw(dialog);
        }
        return;
    }
    create(2, 2, 124, 60, "", NULL, binding_ok_cb, dtOk, dlgtext, DLG_BINDING);
}

void PAGE_CloseBindingDialog(void)
{
    if (open_dialog() && dialog_kind == DLG_BINDING)
        DialogClose(dialog, 0); /* its close callback stops binding */
}

/* ---- warnings ---- */
static void warning_ok_cb(u8 state, void *data)
{
    (void)state;
    (void)data;
    closed();
}

void PAGE_ShowWarning(const char *title, const char *str)
{
    if (open_dialog())
        return;
    tfp_snprintf(dlgtext, sizeof(dlgtext), "%s", str ? str : "");
    tfp_printf("%s\n", dlgtext); /* warnings are kept in the console and the debug log too */
    create(5, 5, 118, 54, title ? title : "", NULL, warning_ok_cb, dtOk, dlgtext, DLG_WARNING);
}

// Returns 1 when this warning is on screen, whether opened now or earlier, and 0 when something
// else is in the way. The text is compared because all warnings share one kind.
int PAGE_ShowLowBattDialog(void)
{
    if (open_dialog())
        return dialog_kind == DLG_WARNING && !strcmp(dlgtext, _tr("Battery too low,\ncan't save!"));
    if (GUI_IsModal())
        return 0; /* a page's own modal layer (the keyboard): after it */
    PAGE_ShowWarning(NULL, _tr("Battery too low,\ncan't save!"));
    return 1;
}

void PAGE_ShowInvalidModule(void) { PAGE_ShowWarning(NULL, _tr("Bad/missing\nprotocol modules!")); }

#define MISSING_SLOTS 5
void PAGE_ShowModuleDialog(const char **missing)
{
    if (open_dialog())
        return;
    // A local buffer is needed because PAGE_ShowWarning formats its argument into dlgtext, and
    // source and destination must not overlap.
    char text[sizeof(dlgtext)];
    tfp_snprintf(text, sizeof(text), "%s\n", _tr("Missing Modules:"));
    int n = strlen(text);
    // The last slot takes precedence over the others. Otherwise the first name found is shown,
    // with " ..." if more follow: slots 0 and 2 set give the name in slot 0 and the dots.
    if (missing && missing[MISSING_SLOTS - 1]) {
        tfp_snprintf(text + n, sizeof(text) - n, "%s", missing[MISSING_SLOTS - 1]);
    } else if (missing) {
        int first = -1, more = 0;
        for (int i = 0; i < MISSING_SLOTS - 1; i++) {
            if (!missing[i])
                continue;
            if (first < 0)
                first = i;
            else
                more = 1;
        }
        if (first >= 0)
            tfp_snprintf(text + n, sizeof(text) - n, " %s%s", missing[first], more ? " ..." : "");
    }
    PAGE_ShowWarning(NULL, text);
}

/* ---- confirmations ---- */
static guiObject_t *confirm_obj;
static int confirm_timer;

static void stdmixer_cb(u8 state, void *data)
{
    (void)data;
    closed();
    if (state != 1)
        return;
    /* without the template there is nothing to reset to: keep the model */
    if (!fexists("template/" STANDARD_TEMPLATE)) {
        tfp_printf("Failed to parse Model file: %s\n", "template/" STANDARD_TEMPLATE);
        return;
    }
    // Old mixers and limits are cleared before the template is read, so settings it does not
    // mention do not survive from the previous setup.
    memset(Model.mixers, 0, sizeof(Model.mixers));
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        MIXER_SetDefaultLimit(&Model.limits[i]);
    CONFIG_ReadTemplate(STANDARD_TEMPLATE);
    if (confirm_obj)
        GUI_Redraw(confirm_obj);
}

void PAGE_ShowInvalidStandardMixerDialog(void *guiObj)
{
    if (open_dialog())
        return;
    // The pointer is kept until the answer arrives, so the object must outlive the dialog; NULL
    // means nothing is redrawn.
    confirm_obj = (guiObject_t *)guiObj;
    tfp_snprintf(dlgtext, sizeof(dlgtext), "%s", _tr("Model needs reset\nfor standard mixer"));
    create(2, 2, 124, 60, "", NULL, stdmixer_cb, dtOkCancel, dlgtext, DLG_CONFIRM);
}

static void permtimer_cb(u8 state, void *data)
{
    (void)data;
    closed();
    // The index is stored unchecked when the dialog opens, so it is checked here before it reaches
    // the timer array.
    if (state != 1 || confirm_timer < 0 || confirm_timer >= TIMER_COUNT)
        return;
    Model.timer[confirm_timer].val = 0;
    TIMER_Init();
    if (confirm_obj)
        GUI_Redraw(confirm_obj);
}

void PAGE_ShowResetPermTimerDialog(struct guiHeader *obj, int timer)
{
    if (open_dialog())
        return;
    confirm_obj = obj;
    confirm_timer = timer;
    // Timers are numbered from 1 on screen: index 0 is shown as 1.
    tfp_snprintf(dlgtext, sizeof(dlgtext), "%s %d?", _tr("Do you really want\nto reset the\n permanent timer"),
                 timer + 1);
    create(2, 2, 124, 60, "", NULL, permtimer_cb, dtOkCancel, dlgtext, DLG_CONFIRM);
}
