/* The transmitter configuration list and the stick calibration. Every value
 * lives in the Transmitter record and takes effect at once; tx.ini is written
 * at power-off when the record changed. */
#include "main.h"
#include "music.h"
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"
#include "timer.h"

// Shows a scrolling list of settings and runs the stick calibration. The rows table drives the
// list: row_cb builds the title, label and control of a row, and a selector's callback both
// changes its setting and returns the text to show. Calibration is a blocking loop inside
// PAGE_CalibInit: the button callback moves calibrate_state on, the loop samples the inputs, and
// an abandoned run puts back the copy kept in tp. As calibration works directly on the live
// Transmitter record, PAGE_CalibBeforeSave has to run before a save made while it is under way.
#define tp (pagemem.u.tx_configure_page)
#define gui (&gui_objs.u.tx)
#define guic (&gui_objs.u.calibrate)

// Left edges of the controls. They share the right edge SEL_X_END, so a control at 68 is 123 - 68
// = 55 pixels wide and one at 83 is 40.
enum { LARGE_SEL_X_OFFSET = 68, MED_SEL_X_OFFSET = 76, SMALL_SEL_X_OFFSET = 83, SEL_X_END = 123 };

// ENT leads from CALI_CENTER through CALI_MAXMIN and CALI_SUCCESS to CALI_SUCCESSEXIT. The last
// two states end the loop in PAGE_CalibInit; CALI_EXIT also brings the old calibration back.
enum calibrateState { CALI_CENTER = 0, CALI_MAXMIN, CALI_SUCCESS, CALI_SUCCESSEXIT, CALI_EXIT };

/* The raw readings of this board are -10000 ... 10000; the calibration record
 * keeps u16 readings, so a reading is stored moved up by this much (a
 * centred stick reads 10000, its ends 0 and 20000). */
#define CALIB_READING_OFFSET 10000

// Kept outside pagemem and handed to PAGE_SetScrollable by address, so PAGE_TxConfigureInit does
// not reset the list position.
static u16 current_selected;

void PAGE_TxConfigureResetPosition(void) { current_selected = 0; }
static u8 calibrate_state;

// dir is 0 for a mere redraw. The returned text is often the shared tempstring, so it has to be
// used before the next callback overwrites it.
typedef const char *(*value_cb_t)(guiObject_t *obj, int dir, void *data);
typedef void (*press_cb_t)(guiObject_t *obj, const void *data);

// The order must match the entries of rows[]: these numbers index the table, and ROW_DIMMER_TARGET
// is looked up by number.
enum TxRow {
    ROW_LANGUAGE = 0,
    ROW_MODE,
    ROW_STICKS,
    ROW_VOLUME,
    ROW_VIBRATION,
    ROW_POWER_ALARM,
    ROW_BATT_ALARM,
    ROW_BATT_INTERVAL,
    ROW_SHUTDOWN,
    ROW_BACKLIGHT,
    ROW_CONTRAST,
    ROW_DIMMER_TIME,
    ROW_DIMMER_TARGET,
    ROW_PREALERT_TIME,
    ROW_PREALERT_INTERVAL,
    ROW_TIMEUP_INTERVAL,
    ROW_TEMPERATURE,
    ROW_LENGTH,
    ROW_COUNT,
};

/* ---- value texts ---- */

/* "Off" for 0, else the value in fmt (one %d). */
static const char *off_or(s32 value, const char *fmt)
{
    if (value == 0)
        return _tr("Off");
    tfp_snprintf(tempstring, sizeof(tempstring), fmt, value);
    return tempstring;
}

/* "Off" for 0, else the milliseconds as a time. */
static const char *off_or_time(s32 ms)
{
    if (ms == 0)
        return _tr("Off");
    TIMER_SetString(tempstring, ms);
    return tempstring;
}

/* One step of a value; a disabled selector and a mere redraw change nothing
 * (so a value out of range from a hand-edited file is shown as it is until
 * the user steps it). */
static s32 step(guiObject_t *obj, int dir, s32 value, s32 min, s32 max, u32 shortstep, u32 longstep, u8 *changed)
{
    *changed = 0;
    // The callbacks also run to fetch text, so this early return keeps drawing from altering a
    // setting.
    if (dir == 0 || !GUI_IsTextSelectEnabled(obj))
        return value;
    return GUI_TextSelectHelper(value, min, max, (s8)dir, shortstep, longstep, changed);
}

/* ---- the rows' value callbacks ---- */

static const char *mode_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    u8 changed;
    Transmitter.mode = (u8)step(obj, dir, Transmitter.mode, MODE_1, MODE_4, 1, 1, &changed);
    // %d takes the stored mode as it is, so MODE_1 to MODE_4 are shown by their own numeric
    // values.
    tfp_snprintf(tempstring, sizeof(tempstring), _tr_format("Mode %d"), Transmitter.mode);
    return tempstring;
}

static const char *volume_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    u8 changed;
    Transmitter.volume = (u8)step(obj, dir, Transmitter.volume, 0, 10, 1, 1, &changed);
    // Played only after a real step, since a redraw must stay silent; the new volume is already
    // stored by then.
    if (changed)
        MUSIC_Play(MUSIC_VOLUME); /* at the new loudness */
    return off_or(Transmitter.volume, "%d");
}

static const char *on_off(guiObject_t *obj, int dir, u8 *flag)
{
    u8 changed;
    // The flag is reduced to 0 or 1 for stepping but written back only on a change, so a stored 3
    // reads "On" and stays 3 through redraws.
    s32 on = step(obj, dir, *flag ? 1 : 0, 0, 1, 1, 1, &changed);
    if (changed)
        *flag = (u8)on;
    return *flag ? _tr("On") : _tr("Off");
}

static const char *vibration_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    return on_off(obj, dir, &Transmitter.vibration_state);
}

static const char *power_alarm_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    u8 changed;
    Transmitter.power_alarm = (u8)step(obj, dir, Transmitter.power_alarm, 0, 60, 1, 5, &changed);
    return off_or(Transmitter.power_alarm, "%2dmn");
}

static const char *batt_alarm_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    u8 changed;
    Transmitter.batt_alarm = (u16)step(obj, dir, Transmitter.batt_alarm, 5500, 12000, 10, 500, &changed);
    // The value is in millivolts and the smallest step, 10, moves the last digit shown: 7350 gives
    // 7350 / 1000 = 7 and 350 / 10 = 35, so " 7.35V".
    tfp_snprintf(tempstring, sizeof(tempstring), "%2d.%02dV", Transmitter.batt_alarm / 1000,
                 (Transmitter.batt_alarm % 1000) / 10);
    return tempstring;
}

static const char *batt_interval_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    u8 changed;
    Transmitter.batt_warning_interval = (u16)step(obj, dir, Transmitter.batt_warning_interval, 0, 60, 5, 30, &changed);
    // Stored in seconds, unlike the timer settings below, hence the conversion to milliseconds for
    // the text.
    return off_or_time(Transmitter.batt_warning_interval * 1000);
}

static const char *shutdown_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    return on_off(obj, dir, &Transmitter.music_shutdown);
}

static const char *backlight_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    u8 changed;
    Transmitter.backlight = (u8)step(obj, dir, Transmitter.backlight, 0, 10, 1, 1, &changed);
    // The driver is called only on a step, not each time the row is drawn.
    if (changed)
        BACKLIGHT_Brightness(Transmitter.backlight);
    return off_or(Transmitter.backlight, "%d");
}

static const char *contrast_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    u8 changed;
    Transmitter.contrast = (u8)step(obj, dir, Transmitter.contrast, 0, 10, 1, 1, &changed);
    if (changed)
        LCD_Contrast(Transmitter.contrast);
    return off_or(Transmitter.contrast, "%d");
}

// Takes the absolute row number. The result can be null, so callers must test it.
static guiObject_t *row_value(int row) { return GUI_GetScrollableObj(&gui->scrollable, row, 0); }

static const char *dimmer_time_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    u8 changed;
    // The timer is stored in milliseconds but stepped in whole seconds, from 0 to 120.
    s32 secs = step(obj, dir, (s32)(Transmitter.auto_dimmer.timer / 1000), 0, 120, 5, 10, &changed);
    if (changed) {
        Transmitter.auto_dimmer.timer = (u32)secs * 1000;
        guiObject_t *target = row_value(ROW_DIMMER_TARGET);
        // A dimmer time of 0 makes the target meaningless, so its selector is disabled at once. If
        // the row has no object now, row_cb sets the same state when it creates one.
        if (target)
            GUI_TextSelectEnable((guiTextSelect_t *)target, secs != 0);
    }
    return off_or_time((s32)Transmitter.auto_dimmer.timer);
}

static const char *dimmer_target_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    u8 changed;
    Transmitter.auto_dimmer.backlight_dim_value =
        (u8)step(obj, dir, Transmitter.auto_dimmer.backlight_dim_value, 0, 10, 1, 1, &changed);
    return off_or(Transmitter.auto_dimmer.backlight_dim_value, "%d");
}

static const char *prealert_time_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    u8 changed;
    struct CountDownTimerSettings *c = &Transmitter.countdown_timer_settings;
    s32 secs = step(obj, dir, (s32)(c->prealert_time / 1000), 0, 60, 5, 10, &changed);
    // Written only on a change, so a stored time that is not a whole second, such as 12500 ms, is
    // not cut to 12000 by drawing the row.
    if (changed)
        c->prealert_time = (u32)secs * 1000;
    return off_or_time((s32)c->prealert_time);
}

static const char *interval_text(u16 *ms, guiObject_t *obj, int dir)
{
    u8 changed;
    s32 secs = step(obj, dir, *ms / 1000, 0, 60, 1, 5, &changed);
    // The limit of 60 s gives 60000 ms, which still fits the u16; a limit above 65 s would
    // overflow it.
    if (changed)
        *ms = (u16)(secs * 1000);
    return off_or(*ms / 1000, "%d");
}

static const char *prealert_interval_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    return interval_text(&Transmitter.countdown_timer_settings.prealert_interval, obj, dir);
}

static const char *timeup_interval_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    return interval_text(&Transmitter.countdown_timer_settings.timeup_interval, obj, dir);
}

static void telem_bit(guiObject_t *obj, int dir, u8 bit)
{
    u8 changed;
    s32 on = step(obj, dir, (Transmitter.telem & bit) ? 1 : 0, 0, 1, 1, 1, &changed);
    // Only the given bit changes, since both unit settings share this byte: 0x05 with bit 0x04
    // switched off becomes 0x01.
    if (changed)
        Transmitter.telem = (u8)(on ? Transmitter.telem | bit : Transmitter.telem & ~bit);
}

static const char *temperature_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    telem_bit(obj, dir, TELEMUNIT_FAREN);
    return (Transmitter.telem & TELEMUNIT_FAREN) ? _tr("Fahren") : _tr("Celsius");
}

static const char *length_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    telem_bit(obj, dir, TELEMUNIT_FEET);
    return (Transmitter.telem & TELEMUNIT_FEET) ? _tr("Foot") : _tr("Meter");
}

/* ---- the two buttons ---- */

static void language_press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    PAGE_PushByID(PAGEID_LANGUAGE, 0);
}

static void calibrate_press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    PAGE_PushByID(PAGEID_CALIB, 0);
}

/* ---- the list ---- */

struct tx_row {
    // A row with a title takes two lines, which size_cb and row_cb must agree on.
    const char *title; /* section title above the row, or none */
    const char *label;
    u8 x;
    // Exactly one of value and press is set; row_cb tests press to choose the kind of control.
    value_cb_t value; /* a selector, or */
    press_cb_t press; /* a button showing `button` */
    const char *button;
};

// One entry per TxRow value, in the same order. A new row needs its enum entry at the same place.
static const struct tx_row rows[ROW_COUNT] = {
    {"Generic settings", "Language", LARGE_SEL_X_OFFSET, NULL, language_press_cb, "Change"},
    {NULL, "Stick mode", LARGE_SEL_X_OFFSET, mode_cb, NULL, NULL},
    {NULL, "Sticks", LARGE_SEL_X_OFFSET, NULL, calibrate_press_cb, "Calibrate"},
    {"Buzz settings", "Buzz volume", MED_SEL_X_OFFSET, volume_cb, NULL, NULL},
    {NULL, "Vibration", MED_SEL_X_OFFSET, vibration_cb, NULL, NULL},
    {NULL, "PwrOn alarm", MED_SEL_X_OFFSET, power_alarm_cb, NULL, NULL},
    {NULL, "Batt alarm", MED_SEL_X_OFFSET, batt_alarm_cb, NULL, NULL},
    {NULL, "Alarm intvl", MED_SEL_X_OFFSET, batt_interval_cb, NULL, NULL},
    {NULL, "PwrDn alert", MED_SEL_X_OFFSET, shutdown_cb, NULL, NULL},
    {"LCD settings", "Backlight", SMALL_SEL_X_OFFSET, backlight_cb, NULL, NULL},
    {NULL, "Contrast", SMALL_SEL_X_OFFSET, contrast_cb, NULL, NULL},
    {NULL, "Dimmer time", SMALL_SEL_X_OFFSET, dimmer_time_cb, NULL, NULL},
    {NULL, "Dimmer target", SMALL_SEL_X_OFFSET, dimmer_target_cb, NULL, NULL},
    {"Timer settings", "Prealert time", SMALL_SEL_X_OFFSET, prealert_time_cb, NULL, NULL},
    {NULL, "Prealert intvl", SMALL_SEL_X_OFFSET, prealert_interval_cb, NULL, NULL},
    {NULL, "Timeup intvl", SMALL_SEL_X_OFFSET, timeup_interval_cb, NULL, NULL},
    {"Telemetry settings", "Temperature", MED_SEL_X_OFFSET, temperature_cb, NULL, NULL},
    {NULL, "Length", MED_SEL_X_OFFSET, length_cb, NULL, NULL},
};

static const char *button_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    // data carries the row number itself, not an address, so a null pointer here simply means row
    // 0.
    return _tr(rows[(uintptr_t)data].button);
}

static int size_cb(int absrow, void *data)
{
    (void)data;
    // Counted in lines of LINE_SPACE: the section title adds one to the row's own.
    return rows[absrow].title ? 2 : 1;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)col;
    (void)data;
    // Finds the control by its place on the screen, not by table row; the slots are reused as the
    // list scrolls.
    return relrow < TX_ROWS ? (guiObject_t *)&gui->value[relrow] : NULL;
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= TX_ROWS || absrow >= ROW_COUNT)
        return 0;
    const struct tx_row *r = &rows[absrow];
    if (r->title) {
        // A copy, so that the underline does not leak into the shared DEFAULT_DESC.
        LabelDesc title = *DEFAULT_DESC;
        title.style = LABEL_UNDERLINE;
        title.outline_color = 0xFFFF;
        GUI_CreateLabelBox(&gui->title[relrow], 0, y, 0, LINE_HEIGHT, &title, NULL, NULL, _tr(r->title));
        // Moves the label and control below the title, using the second line that size_cb
        // reported.
        y += LINE_SPACE;
    }
    GUI_CreateLabelBox(&gui->label[relrow], 0, y, 0, LINE_HEIGHT, DEFAULT_DESC, NULL, NULL, _tr(rows[absrow].label));
    void *row = (void *)(uintptr_t)absrow;
    if (r->press) {
        GUI_CreateButtonPlateText(&gui->value[relrow].but, r->x, y, SEL_X_END - r->x, LINE_HEIGHT, DEFAULT_DESC,
                                  button_text_cb, 0xFFFF, r->press, row);
    } else {
        GUI_CreateTextSelectPlate(&gui->value[relrow].ts, r->x, y, SEL_X_END - r->x, LINE_HEIGHT, DEFAULT_DESC, NULL,
                                  r->value, row);
        // The selector is created anew whenever its row is built, so the disabled state has to be
        // derived again from the dimmer time.
        if (absrow == ROW_DIMMER_TARGET)
            GUI_TextSelectEnable(&gui->value[relrow].ts, Transmitter.auto_dimmer.timer != 0);
    }
    return 1;
}

void PAGE_TxConfigureInit(int page)
{
    (void)page;
    // Tells PAGE_CalibBeforeSave that no calibration is running, so a save from this page leaves
    // the record alone.
    tp.enable = CALIB_NONE;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("Configure"));
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT, LINE_SPACE, ROW_COUNT, row_cb,
                         getobj_cb, size_cb, NULL);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

/* ---- the stick calibration ---- */

static u16 calib_reading(int input)
{
    // CHAN_ReadRawInput counts inputs from 1, the calibration array from 0.
    s32 v = CHAN_ReadRawInput(input + 1) + CALIB_READING_OFFSET;
    // Clamped before the narrowing, so that a raw -12000 gives 0 instead of wrapping to a large
    // u16; a raw 2500 gives 12500.
    return (u16)(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v);
}

/* The first input whose range is empty or reversed (from 1), or 0. */
static int unmoved_input(void)
{
    // Reports only the lowest such input; with several unmoved, each further ENT names the next
    // one still lacking a range.
    for (int i = 0; i < ANALOG_INPUT_COUNT; i++)
        if (Transmitter.calibration[i].max <= Transmitter.calibration[i].min)
            return i + 1;
    return 0;
}

static const char *calib_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    switch (calibrate_state) {
    case CALI_CENTER: return _tr("Center all \nsticks and knobs\nthen press ENT");
    case CALI_MAXMIN:
        // tp.state holds the number, from 1, of the input that was refused; 0 selects the normal
        // instruction.
        if (tp.state) {
            tfp_snprintf(tempstring, sizeof(tempstring),
                         _tr_format("Input %d was not moved.\nMove it to both ends,\nthen press ENT."), tp.state);
            return tempstring;
        }
        return _tr("Move sticks and knobs\nto max & min positions\nthen press ENT");
    default: return _tr("Calibration done.\n \nPress ENT.");
    }
}

static void calib_show(void)
{
    /* a shorter text must not leave the old one's pixels behind */
    GUI_RedrawAllObjects();
}

// Handles one ENT according to the current state, then redraws, since the message depends on
// calibrate_state and tp.state.
static void calib_enter(void)
{
    switch (calibrate_state) {
    case CALI_CENTER:
        for (int i = 0; i < ANALOG_INPUT_COUNT; i++) {
            // The range starts reversed so that the first reading replaces both ends. A first
            // reading of 10000 makes max and min 10000, which still counts as unmoved; later
            // readings of 400 and 19600 open the range.
            Transmitter.calibration[i].max = 0;
            Transmitter.calibration[i].min = 0xFFFF;
            // The centre is this single reading, so the sticks must be at rest when ENT is
            // released.
            Transmitter.calibration[i].zero = calib_reading(i);
        }
        tp.state = 0;
        calibrate_state = CALI_MAXMIN;
        break;
    case CALI_MAXMIN: {
        /* An input that was not moved would get an empty range: refused,
         * the user moves it and presses ENT again (or EXIT keeps the old
         * calibration). */
        int bad = unmoved_input();
        // On refusal the state stays CALI_MAXMIN and the ranges gathered so far are kept, so only
        // the named input needs moving.
        if (bad) {
            struct StickCalibration *c = &Transmitter.calibration[bad - 1];
            tfp_printf("Calibration refused: input %d has no range (Max: %d Min: %d)\n", bad, c->max, c->min);
            tp.state = (u8)bad;
            break;
        }
        for (int i = 0; i < ANALOG_INPUT_COUNT; i++) {
            struct StickCalibration *c = &Transmitter.calibration[i];
            tfp_printf("Input %d: Max: %d Min: %d Zero: %d\n", i + 1, c->max, c->min, c->zero);
        }
        tp.state = 0;
        calibrate_state = CALI_SUCCESS;
        break;
    }
    // The new values are already in the Transmitter record; this only ends the loop.
    case CALI_SUCCESS: calibrate_state = CALI_SUCCESSEXIT; break;
    default: break;
    }
    calib_show();
}

static unsigned calib_button_cb(u32 button, unsigned flags, void *data)
{
    (void)data;
    int is_exit = (button & CHAN_ButtonMask(BUT_EXIT)) != 0;
    int is_enter = (button & CHAN_ButtonMask(BUT_ENTER)) != 0;
    // Other buttons are reported as not handled.
    if (!is_exit && !is_enter)
        return 0;
    // Acting on the release alone makes one keystroke advance one step, not two.
    if (!(flags & BUTTON_RELEASE))
        return 1; /* presses are taken without action */
    // EXIT wins if both buttons are reported. After success it keeps the new calibration, like
    // ENT; before that it abandons the run.
    if (is_exit)
        calibrate_state = calibrate_state == CALI_SUCCESS ? CALI_SUCCESSEXIT : CALI_EXIT;
    else
        calib_enter();
    return 1;
}

static void widen_ranges(void)
{
    for (int i = 0; i < ANALOG_INPUT_COUNT; i++) {
        u16 v = calib_reading(i);
        struct StickCalibration *c = &Transmitter.calibration[i];
        // Two separate tests, not an else: the first reading after the reset has to set both max
        // and min.
        if (v > c->max)
            c->max = v;
        if (v < c->min)
            c->min = v;
    }
}

static void restore_calibration(void)
{
    memcpy(Transmitter.calibration, tp.calibration, sizeof(Transmitter.calibration));
}

void PAGE_CalibBeforeSave(void)
{
    // A power-off in mid-calibration would otherwise save half-gathered ranges. A calibration that
    // reached CALI_SUCCESS is kept, even if the user has not yet confirmed the message.
    if (tp.enable == CALIB_STICK && calibrate_state != CALI_SUCCESS && calibrate_state != CALI_SUCCESSEXIT)
        restore_calibration();
}

// Does not return until the calibration ends, so the loop must itself serve the watchdog, power
// switch, buttons and screen.
void PAGE_CalibInit(int page)
{
    (void)page;
    PAGE_RemoveAllObjects();
    PROTOCOL_DeInit();
    tp.enable = CALIB_STICK;
    tp.state = 0;
    calibrate_state = CALI_CENTER;
    PAGE_SetActionCB(calib_button_cb);
    /* no page change (a quick page) while the loop below runs */
    PAGE_SetModal(1);
    GUI_CreateLabelBox(&guic->msg, 1, 0, 0, 0, DEFAULT_DESC, calib_text_cb, NULL, NULL);
    // Must be taken before the loop, because the first ENT overwrites the live values.
    memcpy(tp.calibration, Transmitter.calibration, sizeof(tp.calibration));

    while (calibrate_state != CALI_SUCCESSEXIT && calibrate_state != CALI_EXIT) {
        // The wait for the user has no time limit, so the watchdog is reset on each pass.
        CLOCK_ResetWatchdog();
        if (PWR_CheckPowerSwitch())
            MAIN_PowerOff(); /* which saves through PAGE_Test, PAGE_CalibBeforeSave */
        if (priority_ready & (1 << MEDIUM_PRIORITY)) {
            BUTTON_Handler();
            MAIN_ClearReady(MEDIUM_PRIORITY);
        }
        if (priority_ready & (1 << LOW_PRIORITY)) {
            GUI_RefreshScreen();
            MAIN_ClearReady(LOW_PRIORITY);
            // Also drops a button tick that came due while the screen was being drawn; the next
            // one is handled instead.
            MAIN_ClearReady(MEDIUM_PRIORITY);
        }
        // Follows the button handling, so the pass that enters CALI_MAXMIN already takes a first
        // reading.
        if (calibrate_state == CALI_MAXMIN)
            widen_ranges();
        /* wait for the next tick or key instead of spinning */
        PWR_Sleep();
    }
    // Done while tp still holds the copy, before the page is popped.
    if (calibrate_state == CALI_EXIT)
        restore_calibration();
    tp.enable = CALIB_NONE;
    PAGE_SetModal(0);
    PAGE_Pop();
    /* the radio was stopped for the calibration */
    PROTOCOL_Init(0);
}
