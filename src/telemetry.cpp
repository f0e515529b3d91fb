/* Telemetry store: per-family value tables (names, formats, ranges), the
 * display texts with their unit conversions, freshness windows and the six
 * model alarms. */
#include "telemetry.h"
#include "clock.h"
#include "model.h"
#include "music.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"
#include "tx.h"

// Keeps the latest telemetry readings and turns them into names, display texts and alarms. Two
// capability bits choose the family, and that choice decides which table, names and id range apply
// to the shared value array. A reading passes through the raw getter, then the filter for missing
// readings, then the formatter its table entry asks for. TELEMETRY_SetUpdated marks fresh ids, and
// TELEMETRY_Alarm has to be called repeatedly, since it both ages those marks and checks one alarm
// slot per call.
struct Telemetry Telemetry;

enum Fmt { F_NUM = 0, F_TEMP, F_ALT, F_AMPS, F_ONOFF, F_JETSTAT, F_JETOFF };

// Limits are in raw units, before the decimal point is placed: a max of 999 with one decimal
// stands for 99.9.
struct TelemDef {
    s32 min, max;
    u8 fmt; /* Fmt */
    u8 decimals;
    // Suffix character, 0 for none. For temperatures and altitudes it also tells the converter
    // which unit the raw value is in.
    char unit;
    u8 is16; /* read as the sign-extended low 16 bits */
};

// Indexed directly by value id, so the rows must keep the order of the ids. Row 0 only fills the
// place of id 0, which get_def rejects.
static const struct TelemDef devo_defs[TELEM_DEVO_LAST] = {
    {0, 0, F_NUM, 0, 0, 0},        {2, 999, F_NUM, 1, 'V', 0},    {2, 999, F_NUM, 1, 'V', 0},
    {2, 999, F_NUM, 1, 'V', 0},    {-20, 220, F_TEMP, 0, 'C', 1}, {-20, 220, F_TEMP, 0, 'C', 1},
    {-20, 220, F_TEMP, 0, 'C', 1}, {-20, 220, F_TEMP, 0, 'C', 1}, {120, 30600, F_NUM, 0, 0, 0},
    {120, 30600, F_NUM, 0, 0, 0},
};

// Rows follow the DSM ids. The is16 flag takes effect in _TELEMETRY_GetValue, not in the
// formatters. F_AMPS limits are raw counts that are scaled only when the text is made.
static const struct TelemDef dsm_defs[TELEM_DSM_LAST] = {
    {0, 0, F_NUM, 0, 0, 0},
    /* fades A, B, L, R, frame loss, holds */
    {0, 999, F_NUM, 0, 0, 0},
    {0, 999, F_NUM, 0, 0, 0},
    {0, 999, F_NUM, 0, 0, 0},
    {0, 999, F_NUM, 0, 0, 0},
    {0, 999, F_NUM, 0, 0, 0},
    {0, 999, F_NUM, 0, 0, 0},
    {0, 800, F_NUM, 2, 'V', 0},     /* FLOG_VOLT1 */
    {0, 6000, F_NUM, 2, 'V', 0},    /* FLOG_VOLT2 */
    {200, 65500, F_NUM, 0, 0, 0},   /* FLOG_RPM1 */
    {-40, 538, F_TEMP, 0, 'C', 1},  /* FLOG_TEMP1 */
    {-762, 762, F_AMPS, 1, 'A', 1}, /* AMPS1 */
    {0, 1000, F_NUM, 2, 'V', 0},    /* PBOX_VOLT1 */
    {0, 1000, F_NUM, 2, 'V', 0},    /* PBOX_VOLT2 */
    {0, 32766, F_NUM, 0, 0, 0},     /* PBOX_CAPACITY1 */
    {0, 32766, F_NUM, 0, 0, 0},     /* PBOX_CAPACITY2 */
    {0, 1, F_ONOFF, 0, 0, 0},
    {0, 1, F_ONOFF, 0, 0, 0}, /* PBOX_ALARMV1-2 */
    {0, 1, F_ONOFF, 0, 0, 0},
    {0, 1, F_ONOFF, 0, 0, 0},     /* PBOX_ALARMC1-2 */
    {0, 999, F_NUM, 0, 0, 0},     /* AIRSPEED */
    {0, 65500, F_ALT, 1, 'm', 1}, /* ALTITUDE */
    {0, 65500, F_ALT, 1, 'm', 1}, /* ALTITUDE_MAX */
    {-4000, 4000, F_NUM, 2, 'g', 1},
    {-4000, 4000, F_NUM, 2, 'g', 1},
    {-4000, 4000, F_NUM, 2, 'g', 1},
    {-4000, 4000, F_NUM, 2, 'g', 1},
    {-4000, 4000, F_NUM, 2, 'g', 1},
    {-4000, 4000, F_NUM, 2, 'g', 1},
    {-4000, 4000, F_NUM, 2, 'g', 1},
    {0, 0, F_JETSTAT, 0, 0, 0},      /* JETCAT_STATUS */
    {0, 159, F_NUM, 0, '%', 0},      /* JETCAT_THROTTLE */
    {0, 6000, F_NUM, 2, 'V', 0},     /* JETCAT_PACKVOLT */
    {0, 6000, F_NUM, 2, 'V', 0},     /* JETCAT_PUMPVOLT */
    {0, 999999, F_NUM, 0, 0, 0},     /* JETCAT_RPM */
    {0, 999, F_TEMP, 0, 'C', 0},     /* JETCAT_TEMPEGT */
    {0, 0, F_JETOFF, 0, 0, 0},       /* JETCAT_OFFCOND */
    {-1800, 1800, F_NUM, 2, 'A', 1}, /* RXPCAP_AMPS */
    {-32766, 32766, F_NUM, 1, 0, 1}, /* RXPCAP_CAPACITY */
    {0, 1260, F_NUM, 2, 'V', 0},     /* RXPCAP_VOLT */
    {-1400, 1400, F_NUM, 1, 'A', 1}, /* FPCAP_AMPS */
    {-32766, 32766, F_NUM, 0, 0, 1}, /* FPCAP_CAPACITY */
    {0, 1500, F_TEMP, 1, 'C', 0},    /* FPCAP_TEMP */
    {0, 65500, F_ALT, 1, 'm', 1},    /* VARIO_ALTITUDE */
    {0, 25, F_ALT, 1, 'm', 1},
    {0, 50, F_ALT, 1, 'm', 1},
    {0, 100, F_ALT, 1, 'm', 1},
    {0, 150, F_ALT, 1, 'm', 1},
    {0, 200, F_ALT, 1, 'm', 1},
    {0, 250, F_ALT, 1, 'm', 1},
    {0, 15000, F_NUM, 2, 'A', 0}, /* ESC_AMPS1 */
    {0, 254, F_NUM, 1, 'A', 0},   /* ESC_AMPS2 */
    {0, 6000, F_NUM, 2, 'V', 0},  /* ESC_VOLT1 */
    {0, 1270, F_NUM, 2, 'V', 0},  /* ESC_VOLT2 */
    {0, 1500, F_TEMP, 1, 'C', 0}, /* ESC_TEMP1 */
    {0, 1500, F_TEMP, 1, 'C', 0}, /* ESC_TEMP2 */
    {0, 655340, F_NUM, 0, 0, 0},  /* ESC_RPM */
    {0, 1270, F_NUM, 1, '%', 0},  /* ESC_THROTTLE */
    {0, 1270, F_NUM, 1, '%', 0},  /* ESC_OUTPUT */
};

// Rows follow the FrSky ids. Altitude is in hundredths of a metre, so the maximum of 900000 shows
// as "9000m" when feet are not selected.
static const struct TelemDef frsky_defs[TELEM_FRSKY_LAST] = {
    {0, 0, F_NUM, 0, 0, 0},
    {0, 60000, F_NUM, 0, 'd', 0},  /* RSSI */
    {0, 1326, F_NUM, 2, 'V', 0},   /* VOLT1 */
    {0, 8538, F_NUM, 2, 'V', 0},   /* VOLT2 */
    {0, 127, F_NUM, 0, 0, 0},      /* LQI */
    {0, 255, F_NUM, 0, 'd', 0},    /* LRSSI */
    {0, 3000, F_NUM, 2, 'V', 0},   /* VOLT3 */
    {0, 4800, F_NUM, 2, 'V', 0},   /* VOLTA */
    {-30, 250, F_TEMP, 0, 'C', 0}, /* TEMP1 */
    {-30, 250, F_TEMP, 0, 'C', 0}, /* TEMP2 */
    {60, 60000, F_NUM, 0, 'R', 0}, /* RPM */
    {0, 500, F_NUM, 2, 'V', 0},    /* MIN_CELL */
    {0, 3000, F_NUM, 2, 'V', 0},   /* ALL_CELL */
    {0, 500, F_NUM, 2, 'V', 0},
    {0, 500, F_NUM, 2, 'V', 0},
    {0, 500, F_NUM, 2, 'V', 0},
    {0, 500, F_NUM, 2, 'V', 0},
    {0, 500, F_NUM, 2, 'V', 0},
    {0, 500, F_NUM, 2, 'V', 0},
    {0, 100, F_NUM, 0, '%', 0},          /* FUEL */
    {0, 1000, F_NUM, 1, 'A', 0},         /* CURRENT */
    {-50000, 900000, F_ALT, 2, 'm', 0},  /* ALTITUDE */
    {-500000, 500000, F_ALT, 2, 'm', 0}, /* VARIO */
    {0, 500000, F_NUM, 0, 'D', 0},       /* DISCHARGE */
};

// Indexed by the result of the code folding in jetcat_text, not by the raw code: entry 10 answers
// to code 0x10. The "?" and empty entries hold places, and removing one would shift every text
// after it.
static const char *const jetcat_status[] = {
    "OFF",
    "WAIT FOR RPM",
    "IGNITE",
    "ACCELERATE",
    "STABILIZE",
    "LEARN HIGH",
    "LEARN LOW",
    "?",
    "SLOW DOWN",
    "MANUAL",
    "AUTO OFF",
    "RUN",
    "ACCELERATION DELAY",
    "SPEED REG",
    "TWO SHAFT REGULATE",
    "PRE HEAT",
    "PRE HEAT 2",
    "MAIN F START",
    "",
    "KERO FULL ON",
    "MAX STATE",
};

// Read through the same folding as jetcat_status, so the last entry, 23, belongs to raw value 29
// (0x1D).
static const char *const jetcat_offcond[] = {
    "NA",
    "OFF BY RC",
    "OVER TEMPERATURE",
    "IGNITION TIMEOUT",
    "ACCELERATION TIMEOUT",
    "ACCELERATION TOO SLOW",
    "OVER RPM",
    "LOW RPM OFF",
    "LOW BATTERY",
    "AUTO OFF",
    "LOW TEMP OFF",
    "HIGH TEMP OFF",
    "GLOW PLUG DEFECTIVE",
    "WATCH DOG TIMER",
    "FAIL SAFE OFF",
    "MANUAL OFF",
    "POWER BATT FAIL",
    "TEMP SENSOR FAIL",
    "FUEL FAIL",
    "PROP FAIL",
    "2nd ENGINE FAIL",
    "2nd ENGINE DIFFERENTIAL TOO HIGH",
    "2nd ENGINE NO COMMUNICATION",
    "MAX OFF CONDITION",
};

// Must stay in the order of the GPS ids, because name_of indexes it with idx - TELEM_GPS_LAT.
static const char *const gps_short[] = {"Latitude", "Longitude", "Altitude", "Speed", "Time", "SatCount", "Heading"};

// Returned instead of the caller's buffer when an id has no text. The buffer is then left
// unwritten, so callers must use the returned pointer and not str.
static const char empty[] = "";

/* Alarm watch state. */
static u8 k;
// One ALARM_ state per slot; the slot number also selects the bit in Model.telem_flags.
static u8 alarm_state[TELEM_ALARM_COUNT];
// Offset subtracted from the reading before it is compared with the limit; 0 when the slot was not
// muted.
static s32 mute_value[TELEM_ALARM_COUNT];
// Earliest time at which each slot is evaluated again.
static u32 alarm_time[TELEM_ALARM_COUNT];
// Marks of the previous freshness window. TELEMETRY_IsUpdated joins them with the current ones, so
// a value does not look stale just after a window change.
static u32 last_updated[TELEM_UPDATE_WORDS];
// Earliest time for the next tune, shared by all slots so that several sounding alarms do not play
// over each other.
static u32 music_time;
// End of the current freshness window.
static u32 error_time;

enum { ALARM_QUIET = 0, ALARM_SOUNDING, ALARM_MUTED };
// A mark lives through the rest of its own window and the whole next one, so a value counts as
// fresh for roughly 5 to 10 seconds after its last update.
#define FRESH_WINDOW_MS 5000
#define SLOT_RECHECK_MS 500
#define TUNE_GAP_MS 2000

int TELEMETRY_Type(void)
{
    // If both bits are set, DSM wins; with neither set the family is Devo.
    if (Telemetry.capabilities & 0x01)
        return TELEM_DSM;
    if (Telemetry.capabilities & 0x02)
        return TELEM_FRSKY;
    return TELEM_DEVO;
}

void TELEMETRY_SetType(int type)
{
    // Clears both family bits first so that the two are not left set together; the other
    // capability bits are kept. Stored values are not cleared, so they are read by the new
    // family's rules from here on.
    u16 caps = Telemetry.capabilities & ~0x03;
    if (type == TELEM_DSM)
        caps |= 0x01;
    else if (type == TELEM_FRSKY)
        caps |= 0x02;
    Telemetry.capabilities = caps;
}

int TELEMETRY_GetNumTelemSrc(void)
{
    switch (TELEMETRY_Type()) {
    // Ids start at 1, so LAST - 1 is both the number of values and the highest id of the family.
    case TELEM_DSM: return TELEM_DSM_LAST - 1;
    case TELEM_FRSKY: return TELEM_FRSKY_LAST - 1;
    default: return TELEM_DEVO_LAST - 1;
    }
}

/* The value table entry of an id in the current family (null past the end). */
static const struct TelemDef *get_def(int idx)
{
    if (idx <= 0)
        return NULL;
    switch (TELEMETRY_Type()) {
    case TELEM_DSM: return idx < TELEM_DSM_LAST ? &dsm_defs[idx] : NULL;
    case TELEM_FRSKY: return idx < TELEM_FRSKY_LAST ? &frsky_defs[idx] : NULL;
    default: return idx < TELEM_DEVO_LAST ? &devo_defs[idx] : NULL;
    }
}

// Relies on the GPS ids being consecutive from latitude to heading.
static int is_gps(int idx) { return idx >= TELEM_GPS_LAT && idx <= TELEM_GPS_HEADING; }

void TELEMETRY_SetUpdated(int idx)
{
    // Ids without a bit are dropped here, which keeps the word index inside the array.
    if (idx < 0 || idx >= 32 * TELEM_UPDATE_WORDS)
        return;
    // Id 37, for example, sets bit 5 of word 1.
    Telemetry.updated[idx / 32] |= 1u << (idx % 32);
}

u32 TELEMETRY_IsUpdated(int val)
{
    // The special id asks whether anything at all arrived in the current or the previous window.
    if (val == TELEM_ANY_UPDATED) {
        for (int i = 0; i < TELEM_UPDATE_WORDS; i++)
            if (Telemetry.updated[i] | last_updated[i])
                return 1;
        return 0;
    }
    if (val < 0 || val >= 32 * TELEM_UPDATE_WORDS)
        return 0;
    return ((Telemetry.updated[val / 32] | last_updated[val / 32]) >> (val % 32)) & 1;
}

// Works on the structure passed in, including its own capability bits, so a copy is decoded by its
// own family and not by that of the global store.
s32 _TELEMETRY_GetValue(struct Telemetry *t, int idx)
{
    switch (idx) {
    case TELEM_GPS_LAT: return t->gps.latitude;
    case TELEM_GPS_LONG: return t->gps.longitude;
    case TELEM_GPS_ALT: return t->gps.altitude;
    case TELEM_GPS_SPEED: return (s32)t->gps.velocity;
    case TELEM_GPS_TIME: return (s32)t->gps.time;
    case TELEM_GPS_SATCOUNT: return t->gps.satcount;
    case TELEM_GPS_HEADING: return t->gps.heading;
    }
    // The GPS ids have returned by now; what is left must fit the value array, and id 0 reads as
    // 0.
    if (idx <= 0 || idx >= TELEM_VALUE_COUNT)
        return 0;
    s32 v = t->value[idx];
    int type = (t->capabilities & 0x01) ? TELEM_DSM : (t->capabilities & 0x02) ? TELEM_FRSKY : TELEM_DEVO;
    // A Devo temperature of 255 becomes 0xFFFF, the pattern that TELEMETRY_GetValue turns into 0.
    // Callers of this raw getter see 65535 instead.
    if (type == TELEM_DEVO && idx >= TELEM_DEVO_TEMP1 && idx <= TELEM_DEVO_TEMP4)
        return v == 255 ? 0xFFFF : (s16)(u16)v;
    // Restores the sign of 16-bit fields held in a wider slot: 0xFFF6 becomes -10.
    if (type == TELEM_DSM && idx < TELEM_DSM_LAST && dsm_defs[idx].is16)
        return (s16)(u16)v;
    return v;
}

s32 TELEMETRY_GetValue(int idx)
{
    s32 v = _TELEMETRY_GetValue(&Telemetry, idx);
    // Only the low 15 bits are tested, so 0x7FFF, 0xFFFF and the -1 that sign extension makes of
    // 0xFFFF all read as 0, meaning no reading.
    return (v & 0x7FFF) == 0x7FFF ? 0 : v;
}

// Fits an s32 up to n = 9; zero or a negative n gives 1.
static s32 pow10i(int n)
{
    s32 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

/* The number formatter: at most four characters with a point, larger
 * numbers lose their decimals. */
static const char *get_value_str(char *str, s32 value, u8 decimals, char units)
{
    char *p = str;
    u32 v = (u32)value;
    if (value < 0) {
        *p++ = '-';
        // Negating as unsigned also works for the most negative s32, whose positive counterpart
        // does not fit the signed type.
        v = 0u - (u32)value;
    }
    // Builds a zero-padded format of decimals + 1 digits, so there is always a digit before the
    // point: 5 with two decimals becomes "005" and then "0.05". The cap at 8 keeps the width a
    // single character.
    char fmt[6] = {'%', '0', (char)('1' + (decimals > 8 ? 8 : decimals)), 'u', 0};
    char digits[16];
    tfp_snprintf(digits, sizeof(digits), fmt, v);
    int n = (int)strlen(digits);
    // Four digits with two decimals are written in full, but p advances by only four characters,
    // so the unit or the terminator overwrites the last digit: 1234 becomes "12.3V". The text is
    // cut, not rounded.
    if (decimals > 0 && n <= decimals + 2 && v != 0) {
        int ip = n - decimals;
        memcpy(p, digits, ip);
        p[ip] = '.';
        memcpy(p + ip + 1, digits + ip, decimals);
        p += n <= 3 ? n + 1 : n;
    } else {
        // Drops all decimals: 12345 with two decimals gives "123". Zero also comes here, so "000"
        // shrinks to "0".
        int keep = n - decimals;
        memcpy(p, digits, keep);
        p += keep;
    }
    if (units)
        *p++ = units;
    *p = 0;
    return str;
}

/* 0 means no reading: it stays 0, only the unit follows the setting. */
static const char *get_temp_str(char *str, s32 value, u8 decimals, char units)
{
    // One degree in raw units, needed because the 32 degree offset must carry the same decimals as
    // the value.
    s64 scale = pow10i(decimals);
    // The unit argument says what the value is in now and the setting what is wanted, so a
    // conversion happens only when they differ. With one decimal, 250 (25.0 C) becomes (250 * 9 +
    // 1600) / 5 = 770, shown as "77.0F".
    if ((Transmitter.telem & TELEMUNIT_FAREN) && units != 'F') {
        if (value)
            value = (s32)(((s64)value * 9 + 160 * scale) / 5);
        units = 'F';
    } else if (!(Transmitter.telem & TELEMUNIT_FAREN) && units == 'F') {
        if (value)
            value = (s32)(((s64)value - 32 * scale) * 5 / 9);
        units = 'C';
    }
    return get_value_str(str, value, decimals, units);
}

static const char *get_altitude_str(char *str, s32 value, u8 decimals, char units)
{
    // The apostrophe is the feet suffix. 1000 with one decimal (100.0 m) becomes 3280 and shows as
    // "328'". The product is taken in 64 bits because large altitudes times 328 overflow an s32.
    if ((Transmitter.telem & TELEMUNIT_FEET) && units != '\'') {
        value = (s32)((s64)value * 328 / 100);
        units = '\'';
    } else if (!(Transmitter.telem & TELEMUNIT_FEET) && units != 'm') {
        value = (s32)((s64)value * 100 / 328);
        units = 'm';
    }
    return get_value_str(str, value, decimals, units);
}

static const char *jetcat_text(const char *const *list, int count, s32 value)
{
    // Only the low byte is the code. Values above 15 move down by 6 to close the gap between 0x09
    // and 0x10: 0x14 is 20 and selects entry 14. A result past the end of the list gives the empty
    // text.
    int c = value & 0xFF;
    if (c > 15)
        c -= 6;
    return c < count ? list[c] : empty;
}

static const char *gps_str(char *str, int idx, s32 value)
{
    // The feet setting also switches the speed text from km/h to mph.
    int feet = Transmitter.telem & TELEMUNIT_FEET;
    switch (idx) {
    case TELEM_GPS_LAT:
    case TELEM_GPS_LONG: {
        char h = idx == TELEM_GPS_LAT ? 'N' : 'E';
        // The hemisphere letter carries the sign, so the digits are made from the magnitude.
        u32 v = (u32)value;
        if (value < 0) {
            h = idx == TELEM_GPS_LAT ? 'S' : 'W';
            v = 0u - (u32)value;
        }
        // Coordinates are in thousandths of an arc second, 3600000 to the degree: 174531500 splits
        // into 48 degrees, 28 minutes and 51.500 seconds. The two escaped bytes are the UTF-8
        // degree sign.
        tfp_sprintf(str, "%c %3u\xc2\xb0 %02u' %02u.%03u\"", h, v / 3600000, (v % 3600000) / 60000, (v % 60000) / 1000,
                    v % 1000);
        return str;
    }
    case TELEM_GPS_ALT: {
        // The sign is printed on its own, because dividing a negative number would leave a sign in
        // both the whole part and the remainder. -1500 is shown as "-1.500m", or "-4.920ft" with
        // feet selected.
        char sign = ' ';
        s64 v = value;
        if (v < 0) {
            sign = '-';
            v = -v;
        }
        if (feet)
            v = v * 328 / 100;
        tfp_sprintf(str, "%c%u.%03u%s", sign, (u32)(v / 1000), (u32)(v % 1000), feet ? "ft" : "m");
        return str;
    }
    case TELEM_GPS_SPEED: {
        u64 v = (u32)value;
        // Speed is in thousandths of a metre per second: 10000 gives "36.000km/h" or "22.370mph".
        // The 64-bit product leaves room for the full u32 range.
        v = feet ? v * 2237 / 1000 : v * 3600 / 1000;
        tfp_sprintf(str, "%u.%03u%s", (u32)(v / 1000), (u32)(v % 1000), feet ? "mph" : "km/h");
        return str;
    }
    case TELEM_GPS_TIME: {
        u32 t = Telemetry.gps.time;
        // Time and date share one word, from the low end: 6 bits of seconds, 6 of minutes, 5 of
        // hours, 5 of day, 4 of month and 6 of years since 2000.
        tfp_sprintf(str, "%2u:%02u:%02u %4u-%02u-%02u", (t >> 12) & 0x1F, (t >> 6) & 0x3F, t & 0x3F,
                    2000 + ((t >> 26) & 0x3F), (t >> 22) & 0x0F, (t >> 17) & 0x1F);
        return str;
    }
    case TELEM_GPS_SATCOUNT: return get_value_str(str, value, 0, 0);
    default: return get_value_str(str, value, 1, 0); /* heading */
    }
}

const char *TELEMETRY_GetValueStrByValue(char *str, int idx, s32 value)
{
    // GPS texts have fixed formats of their own and need no table entry, so they are handled
    // before the lookup.
    if (is_gps(idx))
        return gps_str(str, idx, value);
    const struct TelemDef *d = get_def(idx);
    if (!d)
        return empty;
    switch (d->fmt) {
    case F_TEMP:
        // Devo temperatures are stored 20 too high, so raw 45 means 25 C. Zero is left alone since
        // it means no reading.
        if (TELEMETRY_Type() == TELEM_DEVO)
            value = value ? value - 20 : 0;
        return get_temp_str(str, value, d->decimals, d->unit);
    case F_ALT: return get_altitude_str(str, value, d->decimals, d->unit);
    // Converts raw counts to tenths of an ampere, at about 1.968 tenths per count: 100 becomes 196
    // and shows as "19.6A".
    case F_AMPS: return get_value_str(str, (s32)((s64)value * 196791 / 100000), d->decimals, d->unit);
    case F_ONOFF: strcpy(str, value ? _tr("On") : _tr("Off")); return str;
    case F_JETSTAT: strcpy(str, jetcat_text(jetcat_status, NUM_ELEMS(jetcat_status), value)); return str;
    case F_JETOFF: strcpy(str, jetcat_text(jetcat_offcond, NUM_ELEMS(jetcat_offcond), value)); return str;
    default: return get_value_str(str, value, d->decimals, d->unit);
    }
}

const char *TELEMETRY_GetValueStr(char *str, int idx)
{
    // Goes through the filtered getter, so a missing reading is formatted as 0.
    return TELEMETRY_GetValueStrByValue(str, idx, TELEMETRY_GetValue(idx));
}

static const char *cat_num(char *str, const char *a, int n)
{
    tfp_sprintf(str, "%s%d", a, n);
    return str;
}

static const char *devo_name(char *str, int idx, int shortname)
{
    // The voltage ids are 1 to 3 and serve as the number directly; temperatures start at id 4 and
    // RPM at 8, hence the offsets 3 and 7 below.
    if (idx >= TELEM_DEVO_VOLT1 && idx <= TELEM_DEVO_VOLT3)
        return cat_num(str, _tr(shortname ? "Volt" : "TelemV"), idx);
    if (idx >= TELEM_DEVO_TEMP1 && idx <= TELEM_DEVO_TEMP4)
        return cat_num(str, _tr(shortname ? "Temp" : "TelemT"), idx - 3);
    if (idx >= TELEM_DEVO_RPM1 && idx <= TELEM_DEVO_RPM2)
        return cat_num(str, _tr(shortname ? "RPM" : "TelemRPM"), idx - 7);
    return empty;
}

static const char *dsm_name(char *str, int idx, int shortname)
{
    // Indexed by id. These names are copied without translation; a NULL entry sends the id on to
    // the switch below.
    static const char *const fixed[TELEM_DSM_LAST] = {
        NULL,      NULL,      NULL,      NULL,      NULL,     NULL,      NULL,      NULL,      NULL,      NULL,
        NULL,      NULL,      NULL,      NULL,      NULL,     NULL,      NULL,      NULL,      NULL,      NULL,
        NULL,      NULL,      NULL,      "g -> X",  "g -> Y", "g -> Z",  "g max X", "g max Y", "g max Z", "g min Z",
        "Jc.Stat", "Jc.THR",  NULL,      NULL,      "Jc.RPM", "Jc.Temp", "Jc.Off",  "RxCap.A", "RxCap.C", "RxCap.V",
        "BtCap.A", "BtCap.C", "BtCap.T", "Var.Alt", NULL,     NULL,      NULL,      NULL,      NULL,      NULL,
        NULL,      NULL,      NULL,      NULL,      NULL,     NULL,      "ESC.RPM", "ESC.THR", "ESC.PWR",
    };
    static const char fades[] = "ABLR";
    if (idx <= 0 || idx >= TELEM_DSM_LAST)
        return empty;
    if (fixed[idx]) {
        strcpy(str, fixed[idx]);
        return str;
    }
    switch (idx) {
    case TELEM_DSM_FLOG_FADESA:
    case TELEM_DSM_FLOG_FADESB:
    case TELEM_DSM_FLOG_FADESL:
    // The four fade ids must stay consecutive and in the order of the letters in fades.
    case TELEM_DSM_FLOG_FADESR: tfp_sprintf(str, "%s%c", _tr("Fades"), fades[idx - TELEM_DSM_FLOG_FADESA]); return str;
    case TELEM_DSM_FLOG_FRAMELOSS: strcpy(str, _tr("Loss")); return str;
    case TELEM_DSM_FLOG_HOLDS: strcpy(str, _tr("Holds")); return str;
    case TELEM_DSM_FLOG_VOLT1:
        if (shortname) {
            strcpy(str, _tr("RxV"));
            return str;
        }
        return cat_num(str, _tr("Volt"), 1);
    case TELEM_DSM_FLOG_VOLT2:
        if (shortname) {
            strcpy(str, _tr("Bat"));
            return str;
        }
        return cat_num(str, _tr("Volt"), 2);
    case TELEM_DSM_FLOG_RPM1: strcpy(str, _tr("RPM")); return str;
    case TELEM_DSM_FLOG_TEMP1: strcpy(str, _tr("Temp")); return str;
    case TELEM_DSM_AMPS1: strcpy(str, _tr("Amps")); return str;
    case TELEM_DSM_PBOX_VOLT1:
    case TELEM_DSM_PBOX_VOLT2: return cat_num(str, "Pbox.V", idx - TELEM_DSM_PBOX_VOLT1 + 1);
    case TELEM_DSM_PBOX_CAPACITY1:
    case TELEM_DSM_PBOX_CAPACITY2: return cat_num(str, "Pbox.C", idx - TELEM_DSM_PBOX_CAPACITY1 + 1);
    case TELEM_DSM_PBOX_ALARMV1:
    case TELEM_DSM_PBOX_ALARMV2: return cat_num(str, "PboxAV", idx - TELEM_DSM_PBOX_ALARMV1 + 1);
    case TELEM_DSM_PBOX_ALARMC1:
    case TELEM_DSM_PBOX_ALARMC2: return cat_num(str, "PboxAC", idx - TELEM_DSM_PBOX_ALARMC1 + 1);
    case TELEM_DSM_AIRSPEED: strcpy(str, _tr("AirSpd")); return str;
    case TELEM_DSM_ALTITUDE: strcpy(str, _tr("Alt.")); return str;
    case TELEM_DSM_ALTITUDE_MAX: strcpy(str, _tr("Alt.max")); return str;
    case TELEM_DSM_JETCAT_PACKVOLT:
    case TELEM_DSM_JETCAT_PUMPVOLT: return cat_num(str, "Jc.V", idx - TELEM_DSM_JETCAT_PACKVOLT + 1);
    case TELEM_DSM_ESC_AMPS1:
    case TELEM_DSM_ESC_AMPS2: return cat_num(str, "ESC.A", idx - TELEM_DSM_ESC_AMPS1 + 1);
    case TELEM_DSM_ESC_VOLT1:
    case TELEM_DSM_ESC_VOLT2: return cat_num(str, "ESC.V", idx - TELEM_DSM_ESC_VOLT1 + 1);
    case TELEM_DSM_ESC_TEMP1:
    case TELEM_DSM_ESC_TEMP2: return cat_num(str, "ESC.T", idx - TELEM_DSM_ESC_TEMP1 + 1);
    // Only the six climb rate ids are left for this case. A new id with neither a fixed name nor a
    // case would also end up here with a climb rate name.
    default: return cat_num(str, "Var.CR", idx - TELEM_DSM_VARIO_CLIMBRATE1 + 1);
    }
}

static const char *frsky_name(char *str, int idx, int shortname)
{
    // Indexed by id like the DSM list, but these names do go through _tr. NULL marks names that
    // need a number or differ between the long and short form.
    static const char *const plain[TELEM_FRSKY_LAST] = {
        NULL,      NULL, NULL, NULL, "LQI", "LRSSI", NULL, NULL,   NULL,   NULL,  NULL,  "MinCell",
        "AllCell", NULL, NULL, NULL, NULL,  NULL,    NULL, "Fuel", "Amps", "Alt", "VSI", "DIS",
    };
    if (idx <= 0)
        return empty;
    // Ids past the table still get a name, built from the id itself.
    if (idx >= TELEM_FRSKY_LAST)
        return cat_num(str, "FrST", idx);
    if (plain[idx]) {
        strcpy(str, _tr(plain[idx]));
        return str;
    }
    switch (idx) {
    case TELEM_FRSKY_RSSI: strcpy(str, _tr(shortname ? "RSSI" : "TelemRSSI")); return str;
    case TELEM_FRSKY_VOLT1:
    case TELEM_FRSKY_VOLT2:
    case TELEM_FRSKY_VOLT3: /* named with id - 1: the third voltage is "5" */
        return cat_num(str, _tr(shortname ? "Volt" : "TelemV"), idx - 1);
    case TELEM_FRSKY_VOLTA:
        if (shortname) {
            tfp_sprintf(str, "%s%c", _tr("Volt"), _tr("Amps")[0]);
        } else {
            tfp_sprintf(str, "%s%s", _tr("TelemV"), _tr("Amp"));
        }
        return str;
    case TELEM_FRSKY_TEMP1:
    case TELEM_FRSKY_TEMP2: return cat_num(str, _tr(shortname ? "Temp" : "TelemT"), idx - TELEM_FRSKY_TEMP1 + 1);
    case TELEM_FRSKY_RPM: strcpy(str, _tr(shortname ? "RPM" : "TelemRPM")); return str;
    // The cell voltage ids are what remains, numbered C1 to C6.
    default: tfp_sprintf(str, "C%d", idx - TELEM_FRSKY_CELL1 + 1); return str;
    }
}

static const char *name_of(char *str, int idx, int shortname)
{
    // Id 0 has the same name in every family, so it is settled before the family is looked at.
    if (idx == 0) {
        strcpy(str, _tr("None"));
        return str;
    }
    if (shortname && is_gps(idx)) {
        strcpy(str, _tr(gps_short[idx - TELEM_GPS_LAT]));
        return str;
    }
    switch (TELEMETRY_Type()) {
    case TELEM_DSM: return dsm_name(str, idx, shortname);
    case TELEM_FRSKY: return frsky_name(str, idx, shortname);
    default: return devo_name(str, idx, shortname);
    }
}

const char *TELEMETRY_Name(char *str, int idx) { return name_of(str, idx, 0); }
const char *TELEMETRY_ShortName(char *str, int idx) { return name_of(str, idx, 1); }

s32 TELEMETRY_GetMaxValue(int idx)
{
    const struct TelemDef *d = get_def(idx);
    // In raw table units. An id outside the family gives 0 here and in TELEMETRY_GetMinValue,
    // which looks the same as a real limit of 0.
    return d ? d->max : 0;
}

s32 TELEMETRY_GetMinValue(int idx)
{
    const struct TelemDef *d = get_def(idx);
    return d ? d->min : 0;
}

// Also drops the mute offset, so the next check compares the plain reading again. The slot's
// recheck time and the tune gap keep running.
void TELEMETRY_ResetAlarm(int i)
{
    if (i < 0 || i >= TELEM_ALARM_COUNT)
        return;
    alarm_state[i] = ALARM_QUIET;
    mute_value[i] = 0;
}

void TELEMETRY_MuteAlarm(void)
{
    for (int i = 0; i < TELEM_ALARM_COUNT; i++) {
        if (alarm_state[i] != ALARM_SOUNDING)
            continue;
        // For an alarm above its limit the offset is the present reading, so the compared
        // difference starts at 0. For one below its limit the offset is 256 lower: a reading of 40
        // gives -216, and the difference of 256 counts as over any limit under 256, which makes
        // the alarm inactive.
        mute_value[i] = TELEMETRY_GetValue(Model.telem_alarm[i]) - 256 * ((Model.telem_flags >> i) & 1);
        alarm_state[i] = ALARM_MUTED;
    }
}

int TELEMETRY_HasAlarm(int src)
{
    for (int i = 0; i < TELEM_ALARM_COUNT; i++)
        if (Model.telem_alarm[i] == src)
            return alarm_state[i] == ALARM_SOUNDING;
    // Reached when no slot watches src; a muted slot reports 0 as well.
    return 0;
}

void TELEMETRY_Alarm(void)
{
    // With telemetry off nothing moves on: windows, slot states and offsets stay as they were.
    if (PROTOCOL_GetTelemetryState() == PROTO_TELEM_OFF)
        return;
    u32 now = CLOCK_getms();
    if (now >= error_time) {
        error_time = now + FRESH_WINDOW_MS;
        // The copy must come before the clearing, or the marks of the window that just ended would
        // be lost.
        for (int i = 0; i < TELEM_UPDATE_WORDS; i++) {
            last_updated[i] = Telemetry.updated[i];
            Telemetry.updated[i] = 0;
        }
    }
    // One slot per call spreads the work, so a full round takes TELEM_ALARM_COUNT calls. The slot
    // moves on before it is used, so slot 1 is the first one looked at after a reset.
    k = (k + 1) % TELEM_ALARM_COUNT;
    if (now >= alarm_time[k]) {
        alarm_time[k] = now + SLOT_RECHECK_MS;
        // A value that stopped arriving cannot keep an alarm going, and its mute offset is
        // forgotten too.
        if (!TELEMETRY_IsUpdated(Model.telem_alarm[k])) {
            TELEMETRY_ResetAlarm(k);
        } else {
            s32 v = TELEMETRY_GetValue(Model.telem_alarm[k]);
            // Widened to 64 bits so that subtracting the offset cannot overflow.
            int over = (s64)v - mute_value[k] > Model.telem_alarm_val[k];
            // The flag bit reverses the comparison. With a limit of 50 and no offset, a clear bit
            // makes 51 active and 50 not; a set bit makes 50 active and 51 not.
            int active = over ^ ((Model.telem_flags >> k) & 1);
            // A muted slot that is still active matches neither branch and stays silent; it must
            // turn inactive once before it can sound again.
            if (active && alarm_state[k] == ALARM_QUIET)
                alarm_state[k] = ALARM_SOUNDING;
            else if (!active)
                alarm_state[k] = ALARM_QUIET;
        }
    }
    // Outside the recheck block, so a sounding slot repeats its tune whenever its turn comes and
    // the shared gap has passed, not only when it was just evaluated.
    if (alarm_state[k] == ALARM_SOUNDING && now >= music_time) {
        music_time = now + TUNE_GAP_MS;
        if (k >= 3 && Model.telem_alarm[k] <= TELEMETRY_Type() + 9)
            PAGE_ShowTelemetryAlarm();
        // Needs the alarm tunes to be consecutive in the enum, in slot order.
        MUSIC_Play((enum Music)(MUSIC_TELEMALARM1 + k));
    }
}

/* Test hook: forget every alarm and freshness window. */
void TELEMETRY_ResetState(void)
{
    // Zeroed times are already due, so the next TELEMETRY_Alarm call starts a window and evaluates
    // its slot at once. Telemetry.updated is left alone, and that call moves its pending marks
    // into last_updated.
    k = 0;
    memset(alarm_state, 0, sizeof(alarm_state));
    memset(mute_value, 0, sizeof(mute_value));
    memset(alarm_time, 0, sizeof(alarm_time));
    memset(last_updated, 0, sizeof(last_updated));
    music_time = 0;
    error_time = 0;
}
