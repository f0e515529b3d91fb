/* tx.ini reader and writer. The file is written back only when the record's
 * CRC-32 changed since it was loaded or last saved. */
#include "config/txfile.h"
#include "config/hardware.h"
#include "config/ini.h"
#include <stdlib.h>
#include <strings.h>

#define TX_FILE "tx.ini"
#define SECTION_CALIBRATE "calibrate"
#define SECTION_AUTODIMMER "autodimmer"
#define SECTION_COUNTDOWN "countdowntimersettings"
#define SECTION_TELEMETRY "telemetry"

// Checksum of Transmitter as it stood after the last load or successful CONFIG_SaveTxIfNeeded.
// CONFIG_WriteTx leaves it alone, so a direct call does not mark the record as saved.
static u32 crc32;

// Width of the field behind a key. It selects the access in get_top and set_top and the number
// range in handle_section, so it must match the field's size in struct Transmitter.
enum field_kind { F_U8, F_U16 };
/* The top-level keys, in the order they are written. */
static const struct {
    // Matched without regard to case when reading, written exactly as spelled here.
    const char *name;
    size_t offset;
    enum field_kind kind;
} top_keys[] = {
    {"current_model", offsetof(struct Transmitter, current_model), F_U8},
    {"language", offsetof(struct Transmitter, language), F_U8},
    {"music_shutdown", offsetof(struct Transmitter, music_shutdown), F_U8},
    {"mode", offsetof(struct Transmitter, mode), F_U8},
    {"brightness", offsetof(struct Transmitter, backlight), F_U8},
    {"contrast", offsetof(struct Transmitter, contrast), F_U8},
    {"volume", offsetof(struct Transmitter, volume), F_U8},
    {"vibration", offsetof(struct Transmitter, vibration_state), F_U8},
    {"power_alarm", offsetof(struct Transmitter, power_alarm), F_U8},
    {"batt_alarm", offsetof(struct Transmitter, batt_alarm), F_U16},
    {"batt_critical", offsetof(struct Transmitter, batt_critical), F_U16},
    {"batt_warning_interval", offsetof(struct Transmitter, batt_warning_interval), F_U16},
    {"splash_delay", offsetof(struct Transmitter, splash_delay), F_U8},
};

// Reads the field through its byte offset, so one loop can write fields of both widths.
static int get_top(int i)
{
    const u8 *p = (const u8 *)&Transmitter + top_keys[i].offset;
    if (top_keys[i].kind == F_U8)
        return *p;
    // memcpy makes no assumption about the alignment of the offset.
    u16 v;
    memcpy(&v, p, sizeof(v));
    return v;
}

// Counterpart of get_top. The casts keep just the low 8 or 16 bits, so the caller picks the range
// that fits the kind.
static void set_top(int i, int value)
{
    u8 *p = (u8 *)&Transmitter + top_keys[i].offset;
    if (top_keys[i].kind == F_U8) {
        *p = (u8)value;
    } else {
        u16 v = (u16)value;
        memcpy(p, &v, sizeof(v));
    }
}

// Takes the 1-based number from the section name: "calibrate3" gives 3 and fills calibration[2].
// Returns 1 when the line is dealt with, 0 for a bad number and -2 for an unknown key, which
// tx_handler reports.
static int handle_calibration(const char *section, const char *name, const char *value)
{
    // atoi gives 0 when no digits follow the prefix, so "calibratex" is refused by the test below.
    int n = atoi(section + strlen(SECTION_CALIBRATE));
    /* a negative number would index before the table: as unknown as 0 */
    if (n <= 0) {
        tfp_printf("%s: Unknown Calibration\n", section);
        return 0;
    }
    // A section beyond the table is reported but counts as handled, and nothing is stored.
    if (n > ANALOG_INPUT_COUNT) {
        tfp_printf("%s: Only %d calibrations are supported\n", section, ANALOG_INPUT_COUNT);
        return 1;
    }
    struct StickCalibration *c = &Transmitter.calibration[n - 1];
    if (strcasecmp(name, "max") == 0)
        c->max = (u16)CONFIG_Number(section, name, value, NUM_U16);
    else if (strcasecmp(name, "min") == 0)
        c->min = (u16)CONFIG_Number(section, name, value, NUM_U16);
    else if (strcasecmp(name, "zero") == 0)
        c->zero = (u16)CONFIG_Number(section, name, value, NUM_U16);
    else
        return -2;
    return 1;
}

/* current_model names a model file, models/model1.ini ... model255.ini:
 * anything else (0 would make models/default.ini, the template of a new
 * model, the current one; other numbers wrapped to a stray slot) starts
 * model 1. */
static void set_current_model(const char *value)
{
    char *end;
    long n = strtol(value, &end, 10);
    // Refuses text without digits, trailing characters and numbers out of range: "7" is kept,
    // while "", "7x", "0" and "300" all give model 1. The range test also makes the u8 cast below
    // lossless.
    if (end == value || *end || n < 1 || n > MODEL_SLOT_LAST) {
        tfp_printf("current_model=%s names no model, model 1 used\n", value);
        n = 1;
    }
    Transmitter.current_model = (u8)n;
}

static int handle_section(const char *section, const char *name, const char *value)
{
    if (!section[0]) {
        // Must come before the table loop: current_model is in top_keys too, for writing, and the
        // loop would store it without the check for a valid model number.
        if (strcasecmp(name, "current_model") == 0) {
            set_current_model(value);
            return 1;
        }
        for (int i = 0; i < NUM_ELEMS(top_keys); i++) {
            if (strcasecmp(name, top_keys[i].name) == 0) {
                if (top_keys[i].kind == F_U8)
                    set_top(i, (int)CONFIG_Number(section, name, value, NUM_U8));
                else
                    set_top(i, (int)CONFIG_Number(section, name, value, NUM_U16));
                return 1;
            }
        }
        return -2;
    }
    // The length test demands something after the prefix, so a bare "calibrate" falls through to
    // the unknown result.
    if (strncasecmp(section, SECTION_CALIBRATE, strlen(SECTION_CALIBRATE)) == 0 &&
        strlen(section) > strlen(SECTION_CALIBRATE))
        return handle_calibration(section, name, value);
    if (strcasecmp(section, SECTION_AUTODIMMER) == 0) {
        if (strcasecmp(name, "timer") == 0) {
            Transmitter.auto_dimmer.timer = (u32)CONFIG_Number(section, name, value, NUM_U32);
            return 1;
        }
        if (strcasecmp(name, "dimvalue") == 0) {
            Transmitter.auto_dimmer.backlight_dim_value = (u8)CONFIG_Number(section, name, value, NUM_U8);
            return 1;
        }
    }
    if (strcasecmp(section, SECTION_COUNTDOWN) == 0) {
        struct CountDownTimerSettings *c = &Transmitter.countdown_timer_settings;
        if (strcasecmp(name, "prealerttime") == 0) {
            c->prealert_time = (u32)CONFIG_Number(section, name, value, NUM_U32);
            return 1;
        }
        if (strcasecmp(name, "prealertinterval") == 0) {
            c->prealert_interval = (u16)CONFIG_Number(section, name, value, NUM_U16);
            return 1;
        }
        if (strcasecmp(name, "timeupinterval") == 0) {
            c->timeup_interval = (u16)CONFIG_Number(section, name, value, NUM_U16);
            return 1;
        }
    }
    if (strcasecmp(section, SECTION_TELEMETRY) == 0) {
        /* reading only ever sets a unit bit */
        if (strcasecmp(name, "temp") == 0) {
            // Any other value leaves the bit as the defaults set it. The spelling must stay equal
            // to the one CONFIG_WriteTx prints, or the unit is lost on the next load.
            if (strcasecmp(value, "farenheit") == 0)
                Transmitter.telem |= TELEMUNIT_FAREN;
            return 1;
        }
        if (strcasecmp(name, "length") == 0) {
            if (strcasecmp(value, "feet") == 0)
                Transmitter.telem |= TELEMUNIT_FEET;
            return 1;
        }
    }
    // Also reached by a known section with an unknown key, since the blocks above return just for
    // keys they know.
    return -2;
}

// Line callback for CONFIG_IniParse. The -2 stays inside this file: here it becomes a message and
// a 0.
static int tx_handler(void *user, const char *section, const char *name, const char *value)
{
    (void)user;
    int res = handle_section(section, name, value);
    if (res != -2)
        return res;
    tfp_printf("Unknown values section: %s key: %s\n", section, name);
    return 0;
}

// Defaults go in first, so keys absent from tx.ini keep them. The checksum comes last and covers
// the record in memory, not the file's text.
void CONFIG_LoadTx(void)
{
    TX_SetDefaults(&Transmitter);
    MCU_InitModules();
    CONFIG_LoadHardware();
    CONFIG_IniParse(TX_FILE, tx_handler, NULL);
    crc32 = Crc(&Transmitter, sizeof(Transmitter));
}

// Returns 0 when the file cannot be opened, otherwise the result of CONFIG_SafeClose.
int CONFIG_WriteTx(void)
{
    struct SafeFile sf;
    FILE *fh = CONFIG_SafeOpen(&sf, TX_FILE);
    if (!fh) {
        tfp_printf("Couldn't open " TX_FILE "\n");
        return 0;
    }
    // Switched off after the early return above, so every path that gets here also reaches the
    // call that switches it on again.
    CONFIG_EnableLanguage(0);
    // These keys must precede the first section header, because handle_section recognises them by
    // an empty section name.
    for (int i = 0; i < NUM_ELEMS(top_keys); i++)
        tfp_fprintf(fh, "%s=%d\n", top_keys[i].name, get_top(i));
    for (int n = 1; n <= ANALOG_INPUT_COUNT; n++) {
        const struct StickCalibration *c = &Transmitter.calibration[n - 1];
        tfp_fprintf(fh, "[%s%d]\n", SECTION_CALIBRATE, n);
        tfp_fprintf(fh, "  %s=%d\n", "max", c->max);
        tfp_fprintf(fh, "  %s=%d\n", "min", c->min);
        tfp_fprintf(fh, "  %s=%d\n", "zero", c->zero);
    }
    tfp_fprintf(fh, "[%s]\n", SECTION_AUTODIMMER);
    tfp_fprintf(fh, "%s=%u\n", "timer", Transmitter.auto_dimmer.timer);
    tfp_fprintf(fh, "%s=%u\n", "dimvalue", Transmitter.auto_dimmer.backlight_dim_value);
    const struct CountDownTimerSettings *cd = &Transmitter.countdown_timer_settings;
    tfp_fprintf(fh, "[%s]\n", SECTION_COUNTDOWN);
    tfp_fprintf(fh, "%s=%u\n", "prealerttime", cd->prealert_time);
    tfp_fprintf(fh, "%s=%u\n", "prealertinterval", cd->prealert_interval);
    tfp_fprintf(fh, "%s=%u\n", "timeupinterval", cd->timeup_interval);
    tfp_fprintf(fh, "[%s]\n", SECTION_TELEMETRY);
    // Both units are written by name, though the reader acts on "farenheit" and "feet" alone.
    tfp_fprintf(fh, "%s=%s\n", "temp", (Transmitter.telem & TELEMUNIT_FAREN) ? "farenheit" : "celcius");
    tfp_fprintf(fh, "%s=%s\n", "length", (Transmitter.telem & TELEMUNIT_FEET) ? "feet" : "meters");
    CONFIG_EnableLanguage(1);
    return CONFIG_SafeClose(&sf);
}

// Returns 1 also when nothing changed and no write was needed.
int CONFIG_SaveTxIfNeeded(void)
{
    u32 crc = Crc(&Transmitter, sizeof(Transmitter));
    if (crc == crc32)
        return 1;
    /* a failed save leaves the settings unsaved: the next save tries again */
    if (!CONFIG_WriteTx())
        return 0;
    // Stores the checksum taken before the write, the one that was compared above.
    crc32 = crc;
    return 1;
}
