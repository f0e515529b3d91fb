/* Model file reader and writer: models/model%d.ini, load, save when changed,
 * reset from models/default.ini. Only values that differ from their defaults
 * are written, in an order a later read depends on. */
#include <limits.h>
#include <stdlib.h>

#include "config/ini.h"
#include "config/layout.h"
#include "config/modelfile.h"
#include "curves.h"
#include "datalog.h"
#include "inputs.h"
#include "mixer_list.h"
#include "mixer_map.h"
#include "protocol/protocol.h"
#include "stdmixer.h"
#include "telemetry.h"
#include "timer.h"
#include "trims.h"
#include "tx.h"

// Reads a model's settings file into the global Model, applies the follow-up steps a loaded model
// needs, and writes Model back as text. The line handler picks a parser by section, and each
// parser turns names into the table indexes or source numbers that Model stores; the writers use
// the same tables in reverse. Reading starts from a cleared Model because values equal to their
// defaults are mostly left out of the file. A checksum taken while loading decides later whether a
// save is needed. Loading and saving work with translation switched off, so the file does not
// depend on the chosen language.
#define MODEL_NAME_KEEP 22
#define VIRT_NAME_KEEP 9
#define ICON_DIR "modelico/"
// Sources count the inputs from 1 to INPUT_COUNT and then the mixed channels, outputs first and
// virtual ones after them. A mixer's dest counts the same channels from 0, so dest 0 is this
// source.
#define FIRST_CH_SRC (INPUT_COUNT + 1)
#define LAST_VIRT_SRC (INPUT_COUNT + MIXED_CHANNEL_COUNT)

// Checksum of Model as last loaded; CONFIG_IsModelChanged compares against it.
static u32 model_crc;

static const char *const mixer_modes[] = {"Advanced", "Standard"};
// In the tables from here on the position of a name is the number kept in Model. Reordering or
// inserting names changes what stored numbers mean, so a table must stay in step with its enum.
static const char *const model_types[MODELTYPE_LAST] = {"heli", "plane", "multi"};
static const char *const templates[] = {"none", "simple", "expo_dr", "complex", "cyclic1", "cyclic2", "cyclic3"};
static const char *const mux_names[MUX_LAST] = {"replace", "multiply", "add", "max", "min", "delay"};
static const char *const curve_names[CURVE_LAST] = {
    "none",     "fixed",  "min/max", "zero/max", "greater-than-0", "less-than-0", "absval",  "expo",
    "deadband", "3point", "5point",  "7point",   "9point",         "11point",     "13point",
};
static const char *const ppm_modes[] = {"none", "channel", "stick", "extend"};
static const char *const swash_types[SWASH_TYPE_LAST] = {"None", "120", "120X", "140", "90"};
static const char *const timer_types[TIMER_LAST] = {"stopwatch", "stop-prop", "countdown", "cntdn-prop", "permanent"};
static const char *const safety_names[] = {"none", "min", "zero", "max"};
static const char *const datalog_rates[] = {"1 sec", "5 sec", "10 sec", "30 sec", "60 sec"};
// Position plus one is the source number: RIGHT_H is source 1 and LEFT_H is source 4.
// CONFIG_ParseSource and write_trims both rely on this.
static const char *const stick_names[] = {"RIGHT_H", "LEFT_V", "RIGHT_V", "LEFT_H"};
static const char *const gps_items[] = {"GPS Coords", "GPS Alt.", "GPS Speed", "GPS Time"};

/* The reader's state for one file. */
static struct {
    int mixer;   /* slot of the last mixer started, -1 before the first */
    int automap; /* the file asked for remapping */
} rd;

// Compares names without regard to case and with underscore equal to space, so "GPS_Speed" matches
// "gps speed". Otherwise the sign follows the first pair of bytes that differ.
int mapstrcasecmp(const char *s1, const char *s2)
{
    for (;; s1++, s2++) {
        unsigned char a = (unsigned char)*s1, b = (unsigned char)*s2;
        if (a == b) {
            if (!a)
                return 0;
            continue;
        }
        if ((a > 0x60 && a - 32 == b) || (b > 0x60 && b - 32 == a))
            continue;
        if ((a == '_' && b == ' ') || (a == ' ' && b == '_'))
            continue;
        return a < b ? -1 : 1;
    }
}

/* Index of value in list (plain case-insensitive, or the name comparison), -1 if none. */
static int find_name(const char *const *list, int count, const char *value, int mapcmp)
{
    for (int i = 0; i < count; i++)
        if (mapcmp ? !mapstrcasecmp(list[i], value) : !strcasecmp(list[i], value))
            return i;
    return -1;
}

/* atoi without the undefined overflow: clamped to the int range. */
static int num(const char *value)
{
    // Reading stops at the first character that is no digit: "12abc" gives 12 and plain text gives
    // 0. The section parsers depend on that 0 to refuse a section without a number.
    long long v = strtoll(value, NULL, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return (int)v;
}

// The range is symmetric, so -128 becomes -127.
static s8 clamp_s8(int v) { return (s8)(v > 127 ? 127 : v < -127 ? -127 : v); }

// Returns the source number, with SOURCE_INVERTED set when the name starts with '!'. Three sets of
// names are tried in turn: the ones the writer uses, the four stick names, and then the alias
// list.
u8 CONFIG_ParseSource(const char *section, const char *value)
{
    u8 inv = 0;
    const char *name = value;
    if (*name == '!') {
        inv = SOURCE_INVERTED;
        name++;
    }
    char str[40];
    // Counting starts at 0 so that the name of the empty source is recognised and does not end in
    // the error message.
    for (unsigned i = 0; i <= NUM_SOURCES; i++)
        if (!mapstrcasecmp(INPUT_SourceNameReal(str, i), name))
            return (u8)(i | inv);
    for (unsigned i = 0; i < 4; i++)
        if (!mapstrcasecmp(stick_names[i], name))
            return (u8)((i + 1) | inv);
    unsigned val;
    const char *alias;
    // The alias list has no known length; a null name ends it. val receives the source number the
    // alias stands for.
    for (unsigned i = 0; (alias = INPUT_MapSourceName(i, &val)); i++)
        if (!mapstrcasecmp(alias, name))
            return (u8)(val | inv);
    tfp_printf("%s: Could not parse Source %s\n", section, value);
    // Failure and "no source" look the same to the caller. Callers that cannot do without a source
    // have to test for 0.
    return 0;
}

// An unknown button gives index 0, which write_trims treats as not set.
static u8 get_button(const char *section, const char *value)
{
    for (unsigned i = 0; i < BUT_LAST; i++)
        if (!strcasecmp(INPUT_ButtonName(i), value))
            return (u8)i;
    tfp_printf("%s: Could not parse Button %s\n", section, value);
    return 0;
}

/* First source whose abbreviated switch name matches, 0 if none. */
static u8 get_abbrev_switch(const char *value)
{
    char str[40];
    for (unsigned s = 1; s <= NUM_SOURCES; s++)
        if (!mapstrcasecmp(INPUT_SourceNameAbbrevSwitchReal(str, s), value))
            return (u8)s;
    return 0;
}

/* Integer list of signed bytes: "," separated, '-' negates, any other
 * character ends the list and drops the number in progress. */
static int parse_int_list(const char *value, s8 *out, int max)
{
    // "10,-5,200" gives 10, -5 and 127. A space also ends the list, so "5, 6" gives just 5, and an
    // empty value gives a single 0.
    int count = 0, n = 0, neg = 0;
    for (const char *p = value;; p++) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            // Further digits are ignored once the number has six, which keeps n far from overflow
            // before clamp_s8 limits it.
            if (n < 100000)
                n = n * 10 + (c - '0');
        } else if (c == '-') {
            neg = 1;
        } else if (c == ',' || c == '\0') {
            // Numbers beyond max are read but not stored.
            if (count < max)
                out[count++] = clamp_s8(neg ? -n : n);
            n = 0;
            neg = 0;
            if (!c)
                break;
        } else {
            break;
        }
    }
    return count;
}

/* The number after a section prefix: "channel12" -> 12. */
static int section_num(const char *section, const char *prefix) { return num(section + strlen(prefix)); }

int CONFIG_ParseModelType(const char *value)
{
    int i = find_name(model_types, MODELTYPE_LAST, value, 0);
    if (i < 0) {
        tfp_printf("Unknown model type: %s\n", value);
        // An unknown type falls back to the first one, the same number "heli" has; just the
        // console line tells them apart.
        return 0;
    }
    return i;
}

int CONFIG_ParseIconName(char *dest, const char *value)
{
    // Emptied before the checks, so a refused name leaves no icon and not the previous one.
    dest[0] = 0;
    size_t len = strlen(value);
    /* an icon always lives in modelico/: no other directory, no escape */
    if (!len || strchr(value, '/') || strchr(value, '\\') || strstr(value, "..") || strchr(value, ':') ||
        sizeof(ICON_DIR) - 1 + len >= MODEL_ICON_LEN)
        return 0;
    // The test above keeps the prefix, the name and the terminator within MODEL_ICON_LEN, so
    // nothing is cut off here. The prefix takes 9 characters.
    tfp_snprintf(dest, MODEL_ICON_LEN, "%s%s", ICON_DIR, value);
    return 1;
}

// Handles the keys that stand before the first section header. Returning 0 marks the line as an
// error, but reading goes on.
static int top_level(const char *name, const char *value)
{
    if (!strcasecmp(name, "name")) {
        // The whole field is cleared because the model checksum covers the bytes after the
        // terminator too. Old characters left there would make equal names look different.
        memset(Model.name, 0, sizeof(Model.name));
        strlcpy(Model.name, value, MODEL_NAME_KEEP + 1);
        return 1;
    }
    if (!strcasecmp(name, "permanent_timer")) {
        // write_model prints this u32 with "%d", so 4294967295 is stored as -1. NUM_32BIT lets the
        // negative form through and the cast restores the original bits.
        Model.permanent_timer = (u32)CONFIG_Number("", name, value, NUM_32BIT);
        return 1;
    }
    if (!strcasecmp(name, "mixermode")) {
        int i = find_name(mixer_modes, 2, value, 0);
        // Anything other than "Standard", unknown text included, selects the advanced mode.
        Model.mixer_mode = i == 1 ? MIXER_STANDARD : MIXER_ADVANCED;
        return 1;
    }
    if (!strcasecmp(name, "icon")) {
        memset(Model.icon, 0, sizeof(Model.icon));
        if (!CONFIG_ParseIconName(Model.icon, value))
            tfp_printf("Icon name refused (must be a file of %s, at most %d characters): %s\n", ICON_DIR,
                       (int)(MODEL_ICON_LEN - sizeof(ICON_DIR)), value);
        return 1;
    }
    if (!strcasecmp(name, "type")) {
        int i = find_name(model_types, MODELTYPE_LAST, value, 0);
        if (i < 0)
            return 0;
        Model.type = (u8)i;
        return 1;
    }
    // The key is accepted and ignored, so a file that contains it is not reported as faulty.
    if (!strcasecmp(name, "template"))
        return 1;
    if (!strcasecmp(name, "automap")) {
        // The wish is just noted here. CONFIG_ReadModel does the remapping once the whole file has
        // been read, when protocol and mixers are known.
        rd.automap = num(value) != 0;
        return 1;
    }
    tfp_printf("Unknown Section: '%s'\n", "");
    return 0;
}

static int radio(const char *name, const char *value)
{
    if (!strcasecmp(name, "protocol")) {
        int i = find_name(ProtocolNames, PROTOCOL_COUNT, value, 0);
        if (i < 0) {
            tfp_printf("Unknown protocol: %s\n", value);
            return 1;
        }
        Model.protocol = (u8)i;
        // The protocol is loaded at once and not after the file, because the [protocol_opts] lines
        // that follow ask for its option table. The writer therefore puts [radio] before
        // [protocol_opts].
        PROTOCOL_Load(1);
        return 1;
    }
    if (!strcasecmp(name, "num_channels")) {
        Model.num_channels = (u8)CONFIG_Number("radio", name, value, NUM_U8);
        return 1;
    }
    if (!strcasecmp(name, "fixed_id")) {
        Model.fixed_id = (u32)CONFIG_Number("radio", name, value, NUM_32BIT);
        return 1;
    }
    if (!strcasecmp(name, "tx_power")) {
        // An unknown power is reported and the present value stays; the line does not count as an
        // error.
        int i = find_name(RADIO_TX_POWER_VAL, TXPOWER_LAST, value, 0);
        if (i < 0) {
            tfp_printf("Unknown Tx power: %s\n", value);
            return 1;
        }
        Model.tx_power = (u8)i;
        return 1;
    }
    tfp_printf("Unknown Radio Key: %s\n", name);
    return 0;
}

// Option names and their permitted values come from the table of the protocol in use. Without a
// table the lines are accepted and dropped.
static int protocol_opts(const char *name, const char *value)
{
    const char *const *table = (const char *const *)PROTOCOL_GetOptions();
    if (!table)
        return 1;
    for (int opt = 0; opt < NUM_PROTO_OPTS; opt++) {
        const char *const *values = PROTOCOL_OptionValues(table, opt);
        if (!values)
            break;
        // The entry just before the values is the option's own name.
        if (mapstrcasecmp(values[-1], name))
            continue;
        if (PROTOCOL_OptionIsNumeric(values)) {
            Model.proto_opts[opt] = (s16)CONFIG_Number("protocol_opts", name, value, NUM_S16);
            return 1;
        }
        // A text option is stored as the index of its value. An unknown text leaves the option as
        // it was.
        int n = PROTOCOL_OptionValueCount(values);
        int i = find_name(values, n, value, 1);
        if (i < 0)
            tfp_printf("Unknown protocol option '%s' for '%s'\n", value, name);
        else
            Model.proto_opts[opt] = (s16)i;
        return 1;
    }
    return 0;
}

// "channel3" sets limits[2]. A section without a usable number is an error, whereas a number above
// the supported count is reported and skipped with 1, so the rest of the file still loads
// normally.
static int channel(const char *section, const char *name, const char *value)
{
    int n = section_num(section, "channel");
    if (n <= 0) {
        tfp_printf("Unknown Channel: %s\n", section);
        return 0;
    }
    if (n > OUTPUT_CHANNEL_COUNT) {
        tfp_printf("%s: Only %d channels are supported\n", section, OUTPUT_CHANNEL_COUNT);
        return 1;
    }
    struct Limit *l = &Model.limits[n - 1];
    if (!strcasecmp(name, "reverse")) {
        if (num(value))
            l->flags |= CH_REVERSE;
        else
            l->flags &= ~CH_REVERSE;
    } else if (!strcasecmp(name, "safetysw")) {
        l->safetysw = CONFIG_ParseSource(section, value);
    } else if (!strcasecmp(name, "safetyval")) {
        l->safetyval = (s16)CONFIG_Number(section, name, value, NUM_S16);
    } else if (!strcasecmp(name, "max")) {
        l->max = (u8)CONFIG_Number(section, name, value, NUM_U8);
    } else if (!strcasecmp(name, "speed")) {
        l->speed = (u8)CONFIG_Number(section, name, value, NUM_U8);
    } else if (!strcasecmp(name, "scalar")) {
        l->servoscale = (u8)CONFIG_Number(section, name, value, NUM_U8);
    } else if (!strcasecmp(name, "scalar-")) {
        l->servoscale_neg = (u8)CONFIG_Number(section, name, value, NUM_U8);
    } else if (!strcasecmp(name, "subtrim")) {
        l->subtrim = (s16)CONFIG_Number(section, name, value, NUM_S16);
    } else if (!strcasecmp(name, "failsafe")) {
        // The flag and the value are separate, so failsafe=0 is a real position and differs from
        // "off". A number switches the failsafe on.
        if (!strcasecmp(value, "off")) {
            l->flags &= ~CH_FAILSAFE_EN;
        } else {
            l->failsafe = (s8)CONFIG_Number(section, name, value, NUM_S8);
            l->flags |= CH_FAILSAFE_EN;
        }
    } else if (!strcasecmp(name, "min")) {
        /* stored as the size of a negative limit */
        l->min = (u8)-CONFIG_Number(section, name, value, -255, 0);
    } else if (!strcasecmp(name, "template")) {
        // Templates of output channels fill the first entries of Model.templates; virtchan uses
        // the entries after them.
        int i = find_name(templates, NUM_ELEMS(templates), value, 0);
        if (i < 0)
            tfp_printf("%s: Unknown template: %s\n", section, value);
        else
            Model.templates[n - 1] = (u8)i;
    } else {
        tfp_printf("%s: Unknown key: %s\n", section, name);
        return 0;
    }
    return 1;
}

static int virtchan(const char *section, const char *name, const char *value)
{
    int n = section_num(section, "virtchan");
    if (n <= 0) {
        tfp_printf("Unknown Virtual Channel: %s\n", section);
        return 0;
    }
    if (n > VIRTUAL_CHANNEL_COUNT) {
        tfp_printf("%s: Only %d virtual channels are supported\n", section, VIRTUAL_CHANNEL_COUNT);
        return 1;
    }
    if (!strcasecmp(name, "name")) {
        // Cleared in full for the checksum, as with the model name. At most VIRT_NAME_KEEP
        // characters are kept.
        memset(Model.virtname[n - 1], 0, VIRT_NAME_LEN);
        strlcpy(Model.virtname[n - 1], value, VIRT_NAME_KEEP + 1);
    } else if (!strcasecmp(name, "template")) {
        int i = find_name(templates, NUM_ELEMS(templates), value, 0);
        if (i < 0)
            tfp_printf("%s: Unknown template: %s\n", section, value);
        else
            Model.templates[OUTPUT_CHANNEL_COUNT + n - 1] = (u8)i;
    } else {
        tfp_printf("%s: Unknown key: %s\n", section, name);
        return 0;
    }
    return 1;
}

// Mixer sections carry no number. A src key opens a new mixer in the first free slot, and the keys
// after it go to that mixer through rd.mixer, so src must come first.
static int mixer(const char *section, const char *name, const char *value)
{
    if (!strcasecmp(name, "src")) {
        u8 src = CONFIG_ParseSource(section, value);
        if (!src)
            return 1; /* no new mixer: later keys go to the one before */
        int i = 0;
        while (i < MIXER_COUNT && Model.mixers[i].src)
            i++;
        if (i == MIXER_COUNT) {
            tfp_printf("%s: Only %d mixers are supported\n", section, MIXER_COUNT);
            // Without this the remaining keys of the surplus mixer would overwrite the last one
            // that was stored.
            rd.mixer = -1;
            return 1;
        }
        Model.mixers[i].src = src;
        rd.mixer = i;
        return 1;
    }
    if (rd.mixer < 0)
        return 1; /* keys before any usable src have no mixer to go to */
    struct Mixer *m = &Model.mixers[rd.mixer];
    if (!strcasecmp(name, "dest")) {
        unsigned s = CONFIG_ParseSource(section, value) & SOURCE_MASK;
        // Only mixed channels, output or virtual, can be a destination. An inversion mark on the
        // name was already masked off.
        if (s < FIRST_CH_SRC || s > LAST_VIRT_SRC) {
            /* a mixer must drive a channel: one that cannot is dropped */
            tfp_printf("%s: Invalid destination '%s', mixer dropped\n", section, value);
            // Clearing src frees the slot for the next mixer. Scalar and trim flag must return to
            // their defaults, because the file omits them when they are 100 and on, and the next
            // mixer in this slot would otherwise get 0 and off.
            memset(m, 0, sizeof(*m));
            m->scalar = 100;
            m->flags = MIXER_USE_TRIM;
            // The dropped mixer's remaining keys are ignored until another src arrives.
            rd.mixer = -1;
            return 1;
        }
        m->dest = (u8)(s - FIRST_CH_SRC);
    } else if (!strcasecmp(name, "switch")) {
        m->sw = CONFIG_ParseSource(section, value);
    } else if (!strcasecmp(name, "scalar")) {
        m->scalar = (s8)CONFIG_Number(section, name, value, NUM_S8);
    } else if (!strcasecmp(name, "offset")) {
        m->offset = (s8)CONFIG_Number(section, name, value, NUM_S8);
    } else if (!strcasecmp(name, "usetrim")) {
        if (num(value))
            m->flags |= MIXER_USE_TRIM;
        else
            m->flags &= ~MIXER_USE_TRIM;
    } else if (!strcasecmp(name, "muxtype")) {
        // Only the mux bits of flags are replaced, so usetrim may stand before or after this key.
        int i = find_name(mux_names, MUX_LAST, value, 0);
        if (i < 0)
            tfp_printf("%s: Unknown Mux type: %s\n", section, value);
        else
            m->flags = (u8)((m->flags & ~MIXER_MUX_MASK) | i);
    } else if (!strcasecmp(name, "curvetype")) {
        // The smooth flag shares this field with the curve type and is kept, so the two keys may
        // come in either order.
        int i = find_name(curve_names, CURVE_LAST, value, 0);
        if (i < 0)
            tfp_printf("%s: Unknown Curve type: %s\n", section, value);
        else
            m->curve.type = (m->curve.type & ~(u32)CURVE_TYPE_MASK) | (u32)i;
    } else if (!strcasecmp(name, "points")) {
        // Points the line does not mention become 0. Numbers beyond CURVE_POINT_COUNT are ignored.
        memset(m->curve.points, 0, sizeof(m->curve.points));
        parse_int_list(value, m->curve.points, CURVE_POINT_COUNT);
    } else if (!strcasecmp(name, "smooth")) {
        if (num(value))
            m->curve.type |= CURVE_SMOOTH;
        else
            m->curve.type &= ~(u32)CURVE_SMOOTH;
    } else {
        tfp_printf("%s: Couldn't parse key: %s\n", section, name);
        return 0;
    }
    return 1;
}

static int ppm_in(const char *section, const char *name, const char *value)
{
    if (!strcasecmp(name, "mode")) {
        int i = find_name(ppm_modes, 4, value, 1);
        if (i >= 0) {
            // The mode takes the top two bits and the channel count the bits below: "extend",
            // index 3, adds 192. The count already read is kept.
            Model.num_ppmin = (u8)((Model.num_ppmin & PPMIN_COUNT_MASK) | (i << 6));
            return 1;
        }
    } else if (!strcasecmp(name, "num_channels")) {
        // The limit keeps a large count from running into the mode bits.
        Model.num_ppmin = (u8)(Model.num_ppmin | CONFIG_Number(section, name, value, 0, PPMIN_COUNT_MASK));
        return 1;
    } else if (!strcasecmp(name, "switch")) {
        Model.train_sw = CONFIG_ParseSource(section, value);
        return 1;
    } else if (!strcasecmp(name, "centerpw")) {
        Model.ppmin_centerpw = (u16)CONFIG_Number(section, name, value, NUM_U16);
        return 1;
    } else if (!strcasecmp(name, "deltapw")) {
        Model.ppmin_deltapw = (u16)CONFIG_Number(section, name, value, NUM_U16);
        return 1;
    } else if (!strncasecmp(name, "map", 3)) {
        int n = num(name + 3);
        if (n >= 1 && n <= PPM_INPUT_COUNT) {
            unsigned src = CONFIG_ParseSource(section, value);
            // What a map entry means depends on the mode, so the mode line has to come before the
            // map lines, as write_ppm_in arranges. In PPM_IN_TRAIN1 it is an output channel
            // counted from 0, in the other modes a source number.
            if ((Model.num_ppmin >> 6) == PPM_IN_TRAIN1) {
                unsigned s = src & SOURCE_MASK;
                // A source that is no output channel is stored as -1, the mark for an unused entry
                // that the writer skips.
                Model.ppm_map[n - 1] =
                    (s8)(s >= FIRST_CH_SRC && s < FIRST_CH_SRC + OUTPUT_CHANNEL_COUNT ? s - FIRST_CH_SRC : -1);
            } else {
                Model.ppm_map[n - 1] = (s8)src;
            }
            return 1;
        }
    }
    tfp_printf("Unknown Section: '%s'\n", section);
    return 0;
}

static int trim(const char *section, const char *name, const char *value)
{
    int n = section_num(section, "trim");
    if (n <= 0) {
        tfp_printf("Unknown Trim: %s\n", section);
        return 0;
    }
    if (n > TRIM_COUNT) {
        tfp_printf("%s: Only %d trims are supported\n", section, TRIM_COUNT);
        return 1;
    }
    // Sections count from 1 and the array from 0: "trim1" fills trims[0].
    struct Trim *t = &Model.trims[n - 1];
    if (!strcasecmp(name, "src")) {
        t->src = CONFIG_ParseSource(section, value);
    } else if (!strcasecmp(name, "pos")) {
        t->pos = get_button(section, value);
    } else if (!strcasecmp(name, "neg")) {
        t->neg = get_button(section, value);
    } else if (!strcasecmp(name, "step")) {
        t->step = (u8)CONFIG_Number(section, name, value, NUM_U8);
    } else if (!strcasecmp(name, "switch")) {
        // A switch is given by its abbreviated name, not by a source name. An unknown one gives 0,
        // no switch, without a message.
        t->sw = get_abbrev_switch(value);
    } else if (!strcasecmp(name, "value")) {
        // Values missing from the line become 0.
        memset(t->value, 0, sizeof(t->value));
        parse_int_list(value, t->value, 3);
    } else {
        tfp_printf("%s: Unknown trim setting: %s\n", section, name);
        return 0;
    }
    return 1;
}

static int swash(const char *section, const char *name, const char *value)
{
    // The two tables differ in order: bit 0 of swash_invert belongs to ele_inv, but swashmix[0]
    // belongs to ail_mix. write_swash has its own copies, and both pairs must stay alike.
    static const char *const inv_keys[3] = {"ele_inv", "ail_inv", "col_inv"};
    static const char *const mix_keys[3] = {"ail_mix", "ele_mix", "col_mix"};
    if (!strcasecmp(name, "type")) {
        int i = find_name(swash_types, SWASH_TYPE_LAST, value, 0);
        if (i < 0)
            tfp_printf("%s: Unknown swash_type: %s\n", section, value);
        else
            Model.swash_type = (u8)i;
        return 1;
    }
    for (int i = 0; i < 3; i++) {
        if (!strcasecmp(name, inv_keys[i])) {
            // A non-zero value sets the bit; zero leaves it as it is, which is clear after
            // MODEL_Clear unless an earlier line set it.
            if (num(value))
                Model.swash_invert |= (u8)(1 << i);
            return 1;
        }
        if (!strcasecmp(name, mix_keys[i])) {
            Model.swashmix[i] = (u8)CONFIG_Number(section, name, value, NUM_U8);
            return 1;
        }
    }
    tfp_printf("Unknown Section: '%s'\n", section);
    return 0;
}

static int timer(const char *section, const char *name, const char *value)
{
    int n = section_num(section, "timer");
    if (n <= 0) {
        tfp_printf("Unknown Timer: %s\n", section);
        return 0;
    }
    if (n > TIMER_COUNT) {
        tfp_printf("%s: Only %d timers are supported\n", section, TIMER_COUNT);
        return 1;
    }
    // Each key sets one field and does not look at the others, so the order of keys within a timer
    // section does not matter.
    struct Timer *t = &Model.timer[n - 1];
    if (!strcasecmp(name, "type")) {
        int i = find_name(timer_types, TIMER_LAST, value, 0);
        if (i < 0)
            tfp_printf("%s: Unknown timer type: %s\n", section, value);
        else
            t->type = (u8)i;
        return 1;
    }
    if (!strcasecmp(name, "src")) {
        t->src = CONFIG_ParseSource(section, value);
        return 1;
    }
    if (!strcasecmp(name, "resetsrc")) {
        t->resetsrc = CONFIG_ParseSource(section, value);
        return 1;
    }
    if (!strcasecmp(name, "time")) {
        t->timer = (u16)CONFIG_Number(section, name, value, NUM_U16);
        return 1;
    }
    if (!strcasecmp(name, "val")) {
        // Written with "%d" like permanent_timer, so a large value may arrive as a negative number
        // and is turned back by the cast.
        t->val = (u32)CONFIG_Number(section, name, value, NUM_32BIT);
        return 1;
    }
    tfp_printf("Unknown Section: '%s'\n", section);
    return 0;
}

static int telemalarm(const char *section, const char *name, const char *value)
{
    int n = section_num(section, "telemalarm");
    if (n <= 0) {
        tfp_printf("Unknown Telem-alarm: %s\n", section);
        return 0;
    }
    if (n > TELEM_ALARM_COUNT) {
        tfp_printf("%s: Only %d telemetry alarms are supported\n", section, TELEM_ALARM_COUNT);
        return 1;
    }
    int i = n - 1;
    if (!strcasecmp(name, "source")) {
        char str[40];
        for (int id = 1; id <= TELEM_GPS_HEADING; id++) {
            // Alarms are stored by telemetry number, counted from 1. Numbers without a short name
            // are skipped, so an empty value cannot match one.
            const char *s = TELEMETRY_ShortName(str, id);
            if (s[0] && !strcasecmp(s, value)) {
                Model.telem_alarm[i] = (u8)id;
                return 1;
            }
        }
        tfp_printf("%s: Unknown telemetry src: %s\n", section, value);
        return 0;
    }
    if (!strcasecmp(name, "above")) {
        // Each alarm owns one bit: alarm 3 uses bit 2, value 4. The other alarms' bits are left
        // alone.
        if (num(value))
            Model.telem_flags |= (u8)(1 << i);
        else
            Model.telem_flags &= (u8) ~(1 << i);
        return 1;
    }
    if (!strcasecmp(name, "value")) {
        Model.telem_alarm_val[i] = (s32)CONFIG_Number(section, name, value, NUM_S32);
        return 1;
    }
    tfp_printf("Unknown Section: '%s'\n", section);
    return 0;
}

/* Names of the log items as the file stores them (untranslated, virtual
 * channels by number). */
static const char *datalog_item_name(char *str, int idx)
{
    // The items lie in the order timers, telemetry, inputs, GPS, and the ranges are tested from
    // the top except for the last two. Timer names count from 0, telemetry and source names from
    // 1, hence the + 1.
    if (idx >= DLOG_GPSLOC)
        return gps_items[idx - DLOG_GPSLOC];
    if (idx >= DLOG_INPUTS)
        return INPUT_SourceNameReal(str, (unsigned)(idx - DLOG_INPUTS + 1));
    if (idx < DLOG_TELEMETRY)
        return TIMER_Name(str, (unsigned)idx);
    return TELEMETRY_Name(str, idx - DLOG_TELEMETRY + 1);
}

// Unknown keys, rates and sources are passed over silently here; the result is 1 in each case.
static int datalog(const char *section, const char *name, const char *value)
{
    if (!strcasecmp(name, "switch")) {
        Model.datalog.enable = CONFIG_ParseSource(section, value);
    } else if (!strcasecmp(name, "rate")) {
        int i = find_name(datalog_rates, NUM_ELEMS(datalog_rates), value, 1);
        if (i >= 0)
            Model.datalog.rate = (u8)i;
    } else if (!strcasecmp(name, "source")) {
        char str[40];
        // A file has one source line per logged item, and each line switches on the first item
        // whose name matches.
        for (int i = 0; i < DLOG_LAST; i++) {
            const char *s = datalog_item_name(str, i);
            if (s[0] && !mapstrcasecmp(s, value)) {
                DATALOG_ApplyMask(i, 1);
                break;
            }
        }
    }
    return 1;
}

// The key is a source name and the value the safety state, the reverse of the usual key and
// setting.
static int safety(const char *section, const char *name, const char *value)
{
    int src;
    if (!strcasecmp(name, "auto")) {
        src = 0;
    } else {
        /* the table has one entry per plain source: an inversion is dropped */
        src = CONFIG_ParseSource(section, name) & SOURCE_MASK;
        // Entry 0 is reserved for "auto", so a name that gives source 0 must be refused or it
        // would change that entry.
        if (!src) {
            tfp_printf("Unknown Section: '%s'\n", section);
            return 0;
        }
    }
    int i = find_name(safety_names, NUM_ELEMS(safety_names), value, 0);
    if (i < 0) {
        tfp_printf("Unknown Section: '%s'\n", section);
        return 0;
    }
    Model.safety[src] = (u8)i;
    return 1;
}

// True when the section starts with p, ignoring case; the number that follows is left to the
// section's parser.
static int prefix(const char *section, const char *p) { return !strncasecmp(section, p, strlen(p)); }

// Sends each line to the parser of its section. Numbered sections are matched by their beginning,
// the others by the whole name.
static int model_ini_handler(void *user, const char *section, const char *name, const char *value)
{
    (void)user;
    if (!section[0])
        return top_level(name, value);
    if (!strcasecmp(section, "radio"))
        return radio(name, value);
    if (!strcasecmp(section, "protocol_opts"))
        return protocol_opts(name, value);
    if (prefix(section, "mixer"))
        return mixer(section, name, value);
    if (prefix(section, "channel"))
        return channel(section, name, value);
    if (prefix(section, "virtchan"))
        return virtchan(section, name, value);
    if (!strcasecmp(section, "ppm-in"))
        return ppm_in(section, name, value);
    if (prefix(section, "trim"))
        return trim(section, name, value);
    if (!strcasecmp(section, "swash"))
        return swash(section, name, value);
    if (prefix(section, "timer"))
        return timer(section, name, value);
    if (prefix(section, "telemalarm"))
        return telemalarm(section, name, value);
    if (!strcasecmp(section, "datalog"))
        return datalog(section, name, value);
    if (prefix(section, "safety"))
        return safety(section, name, value);
    // Sections for other screen sizes come here too. The layout handler accepts them without an
    // error and takes just their quickpage lines.
    if (prefix(section, "gui-"))
        return layout_ini_handler(user, section, name, value);
    tfp_printf("Unknown Section: '%s'\n", section);
    return 0;
}

// Adds the file's settings to Model without clearing it first, which is the caller's task. The
// result is that of CONFIG_IniParse: 0 when no line failed.
int CONFIG_ParseModelFile(const char *path, int *automap)
{
    // rd is shared by all the section parsers, so it has to be reset for each file. Otherwise the
    // first mixer keys could go to a slot used by the previous file.
    rd.mixer = -1;
    rd.automap = 0;
    int res = CONFIG_IniParse(path, model_ini_handler, NULL);
    if (automap)
        *automap = rd.automap;
    return res;
}

// Number 0 stands for the template file; 7 gives "models/model7.ini".
void CONFIG_ModelPath(char *path, int len, int model_num)
{
    if (model_num == 0)
        tfp_snprintf(path, len, "models/default.ini");
    else
        tfp_snprintf(path, len, "models/model%d.ini", model_num);
}

u8 CONFIG_GetCurrentModel(void) { return Transmitter.current_model; }

// Makes model_num the current model and loads it. The order matters: clear, read, correct, take
// the checksum, then start what depends on the model. It returns 1 even when the file cannot be
// read.
int CONFIG_ReadModel(int model_num)
{
    char path[40];
    model_crc = 0;
    Transmitter.current_model = (u8)model_num;
    // Settings absent from the file keep the values set here, so without this step those of the
    // previous model would show through.
    MODEL_Clear(&Model, 1);
    CONFIG_ModelPath(path, sizeof(path), model_num);
    int automap = 0;
    // A failed parse is reported but does not end the load: the lines that were understood stay,
    // on top of the defaults.
    if (CONFIG_ParseModelFile(path, &automap))
        tfp_printf("Failed to parse Model file: %s\n", path);
    // Slots fill from the front, so an unused first slot means the file brought no elements, and
    // the default layout is loaded.
    if (!ELEM_USED(&Model.pagecfg2.elem[0]))
        CONFIG_ReadLayout("layout/default.ini");
    if (!PROTOCOL_HasPowerAmp(Model.protocol))
        Model.tx_power = TXPOWER_150mW;
    MIXER_SetMixers(NULL, 0);
    // Remapping waits until here because it needs the complete set of mixers and the protocol.
    if (automap)
        RemapChannelsForProtocol(EATRG);
    TIMER_Init();
    MIXER_RegisterTrimButtons();
    // Taken after the corrections above, so they alone do not make the model count as changed. The
    // name below is filled in afterwards, so a model without a name does count as changed and will
    // be saved with its new one.
    model_crc = Crc(&Model, sizeof(Model));
    if (!Model.name[0])
        tfp_snprintf(Model.name, sizeof(Model.name), "Model%d", model_num);
    // The top two bits hold the PPM input mode, and 0 means none.
    if (Model.num_ppmin >> 6)
        PPMin_Start();
    else
        PPMin_Stop();
    STDMIXER_Preset();
    return 1;
}

// Every byte of Model counts. A setting that was altered and then set back counts as unchanged.
int CONFIG_IsModelChanged(void) { return Crc(&Model, sizeof(Model)) != model_crc; }

/* ---- writing ---- */

static void write_src(FILE *fh, const char *key, u8 src)
{
    char str[40];
    tfp_fprintf(fh, "%s=%s\n", key, INPUT_SourceNameReal(str, src));
}

// The comparison covers the whole structure including any padding, so the default copy is zeroed
// before it is filled in.
static int limit_is_default(const struct Limit *l)
{
    struct Limit def;
    memset(&def, 0, sizeof(def));
    MIXER_SetDefaultLimit(&def);
    return !memcmp(&def, l, sizeof(def));
}

// src comes first because the reader opens a new mixer on it. The other keys appear only when they
// differ from what a fresh mixer slot holds.
static void write_mixer(FILE *fh, const struct Mixer *m)
{
    tfp_fprintf(fh, "[%s]\n", "mixer");
    write_src(fh, "src", m->src);
    // dest counts mixed channels from 0, while the file names a source, so the offset is added
    // here and taken off again by the reader.
    write_src(fh, "dest", (u8)(m->dest + FIRST_CH_SRC));
    if (m->sw)
        write_src(fh, "switch", m->sw);
    if (m->scalar != 100)
        tfp_fprintf(fh, "%s=%d\n", "scalar", m->scalar);
    if (m->offset)
        tfp_fprintf(fh, "%s=%d\n", "offset", m->offset);
    // Only the off state is written, since a fresh mixer uses the trim.
    if (!(m->flags & MIXER_USE_TRIM))
        tfp_fprintf(fh, "%s=%d\n", "usetrim", 0);
    unsigned mux = m->flags & MIXER_MUX_MASK;
    if (mux && mux < MUX_LAST)
        tfp_fprintf(fh, "%s=%s\n", "muxtype", mux_names[mux]);
    unsigned ct = m->curve.type & CURVE_TYPE_MASK;
    if (ct && ct < CURVE_LAST) {
        tfp_fprintf(fh, "%s=%s\n", "curvetype", curve_names[ct]);
        // The count of points depends on the curve type and is limited to the size of the array. A
        // curve without points gets no points line.
        unsigned n = CURVE_NumPoints(&m->curve);
        if (n > CURVE_POINT_COUNT)
            n = CURVE_POINT_COUNT;
        if (n) {
            tfp_fprintf(fh, "%s=", "points");
            // The commas are written without spaces, because parse_int_list stops at a space.
            for (unsigned i = 0; i < n; i++)
                tfp_fprintf(fh, i ? ",%d" : "%d", m->curve.points[i]);
            tfp_fprintf(fh, "\n");
        }
        if (m->curve.type & CURVE_SMOOTH)
            tfp_fprintf(fh, "%s=%d\n", "smooth", 1);
    }
}

/* Mixers of mixed channel ch in list order; the number written. */
static int write_mixers(FILE *fh, int ch)
{
    int count = 0;
    // The first mixer without a source ends the list, so used mixers must lie together at the
    // front.
    for (int i = 0; i < MIXER_COUNT && Model.mixers[i].src; i++) {
        if (Model.mixers[i].dest != ch)
            continue;
        write_mixer(fh, &Model.mixers[i]);
        count++;
    }
    return count;
}

static void write_channel(FILE *fh, int ch)
{
    const struct Limit *l = &Model.limits[ch];
    // The section header appears only when the limits or the template need one. The channel's
    // mixers follow in sections of their own either way.
    int section = !limit_is_default(l) || Model.templates[ch];
    if (section) {
        tfp_fprintf(fh, "[%s%d]\n", "channel", ch + 1);
        if (l->flags & CH_REVERSE)
            tfp_fprintf(fh, "%s=%d\n", "reverse", 1);
        if (l->safetysw)
            write_src(fh, "safetysw", l->safetysw);
        if (l->safetyval)
            tfp_fprintf(fh, "%s=%d\n", "safetyval", l->safetyval);
        // The defaults 150 and 100 in these tests must agree with MIXER_SetDefaultLimit. If they
        // did not, a value equal to the number here would be left out and come back as the other
        // default.
        if (l->max != 150)
            tfp_fprintf(fh, "%s=%d\n", "max", l->max);
        if (l->speed)
            tfp_fprintf(fh, "%s=%d\n", "speed", l->speed);
        if (l->servoscale != 100)
            tfp_fprintf(fh, "%s=%d\n", "scalar", l->servoscale);
        if (l->servoscale_neg)
            tfp_fprintf(fh, "%s=%d\n", "scalar-", l->servoscale_neg);
        if (l->subtrim)
            tfp_fprintf(fh, "%s=%d\n", "subtrim", l->subtrim);
        if (l->flags & CH_FAILSAFE_EN)
            tfp_fprintf(fh, "%s=%d\n", "failsafe", l->failsafe);
        // min is held as a positive size but written with its sign: 100 becomes "min=-100", which
        // the reader turns back into 100.
        if (l->min != 150)
            tfp_fprintf(fh, "%s=%d\n", "min", -(int)l->min);
        if (Model.templates[ch] && Model.templates[ch] < NUM_ELEMS(templates))
            tfp_fprintf(fh, "%s=%s\n", "template", templates[Model.templates[ch]]);
    }
    // write_mixers must stay on the left of the ||. On the right it would be skipped whenever
    // section is set, and the channel's mixers would be missing from the file.
    if (write_mixers(fh, ch) || section)
        tfp_fprintf(fh, "\n");
}

static void write_virtchan(FILE *fh, int i)
{
    u8 tmpl = Model.templates[OUTPUT_CHANNEL_COUNT + i];
    char name[VIRT_NAME_LEN + 1];
    // The copy has room for a terminator even when the name fills its whole field, as "%s" needs
    // one.
    memcpy(name, Model.virtname[i], VIRT_NAME_LEN);
    name[VIRT_NAME_LEN] = 0;
    if (name[0] || tmpl) {
        tfp_fprintf(fh, "[%s%d]\n", "virtchan", i + 1);
        if (name[0])
            tfp_fprintf(fh, "%s=%s\n", "name", name);
        if (tmpl && tmpl < NUM_ELEMS(templates))
            tfp_fprintf(fh, "%s=%s\n", "template", templates[tmpl]);
    }
    // Virtual channels follow the output channels in the mixers' dest numbering.
    if (write_mixers(fh, OUTPUT_CHANNEL_COUNT + i))
        tfp_fprintf(fh, "\n");
}

static void write_ppm_in(FILE *fh)
{
    int mode = Model.num_ppmin >> 6;
    // With the mode at none the remaining PPM settings are not saved.
    if (!mode)
        return;
    tfp_fprintf(fh, "[%s]\n", "ppm-in");
    // The mode goes first, because the reader needs it to interpret the map lines.
    tfp_fprintf(fh, "%s=%s\n", "mode", ppm_modes[mode]);
    tfp_fprintf(fh, "%s=%d\n", "num_channels", Model.num_ppmin & PPMIN_COUNT_MASK);
    if (mode == PPM_IN_TRAIN1 || mode == PPM_IN_TRAIN2)
        write_src(fh, "switch", Model.train_sw);
    if (Model.ppmin_centerpw)
        tfp_fprintf(fh, "%s=%d\n", "centerpw", Model.ppmin_centerpw);
    if (Model.ppmin_deltapw)
        tfp_fprintf(fh, "%s=%d\n", "deltapw", Model.ppmin_deltapw);
    if (mode == PPM_IN_TRAIN1 || mode == PPM_IN_TRAIN2) {
        char key[8];
        for (int i = 0; i < PPM_INPUT_COUNT; i++) {
            if (Model.ppm_map[i] == -1)
                continue;
            tfp_snprintf(key, sizeof(key), "map%d", i + 1);
            u8 src = (u8)Model.ppm_map[i];
            // In PPM_IN_TRAIN1 the entry is a channel counted from 0 and is turned into a source
            // number for the name; in PPM_IN_TRAIN2 it already is one.
            write_src(fh, key, mode == PPM_IN_TRAIN1 ? (u8)(src + FIRST_CH_SRC) : src);
        }
    }
    tfp_fprintf(fh, "\n");
}

static void write_trims(FILE *fh)
{
    char str[40];
    for (int i = 0; i < TRIM_COUNT; i++) {
        const struct Trim *t = &Model.trims[i];
        // A trim without a source is unused, and its other settings are not saved. Unlike mixers,
        // trims may have gaps, because the section carries the number.
        if (!t->src)
            continue;
        tfp_fprintf(fh, "[%s%d]\n", "trim", i + 1);
        unsigned s = t->src & SOURCE_MASK;
        // Sources 1 to 4 are written by their stick names. The range is tested without the
        // inversion bit, and '!' is put back in front.
        if (s >= 1 && s <= 4)
            tfp_fprintf(fh, "%s=%s%s\n", "src", (t->src & SOURCE_INVERTED) ? "!" : "", stick_names[s - 1]);
        else
            write_src(fh, "src", t->src);
        if (t->pos)
            tfp_fprintf(fh, "%s=%s\n", "pos", INPUT_ButtonName(t->pos));
        if (t->neg)
            tfp_fprintf(fh, "%s=%s\n", "neg", INPUT_ButtonName(t->neg));
        // The default step is 1, so a step of 0 is written.
        if (t->step != 1)
            tfp_fprintf(fh, "%s=%d\n", "step", t->step);
        if (t->sw)
            tfp_fprintf(fh, "%s=%s\n", "switch", INPUT_SourceNameAbbrevSwitchReal(str, t->sw));
        if (t->value[0] || t->value[1] || t->value[2])
            tfp_fprintf(fh, "%s=%d,%d,%d\n", "value", t->value[0], t->value[1], t->value[2]);
    }
}

static void write_swash(FILE *fh)
{
    // Same order as the tables in swash: entry i of the first names bit i, entry i of the second
    // names swashmix[i].
    static const char *const inv_keys[3] = {"ele_inv", "ail_inv", "col_inv"};
    static const char *const mix_keys[3] = {"ail_mix", "ele_mix", "col_mix"};
    // Without a swash type the inversions and mix values are not saved either.
    if (!Model.swash_type || Model.swash_type >= SWASH_TYPE_LAST)
        return;
    tfp_fprintf(fh, "[%s]\n", "swash");
    tfp_fprintf(fh, "%s=%s\n", "type", swash_types[Model.swash_type]);
    for (int i = 0; i < 3; i++)
        if (Model.swash_invert & (1 << i))
            tfp_fprintf(fh, "%s=%d\n", inv_keys[i], 1);
    // 60 is the default mix, so a mix of 0 gets a line.
    for (int i = 0; i < 3; i++)
        if (Model.swashmix[i] != 60)
            tfp_fprintf(fh, "%s=%d\n", mix_keys[i], Model.swashmix[i]);
}

static void write_timers(FILE *fh)
{
    for (int i = 0; i < TIMER_COUNT; i++) {
        const struct Timer *t = &Model.timer[i];
        /* a reset switch alone is a setting too: keep it */
        if (!t->src && !t->resetsrc && t->type == TIMER_STOPWATCH)
            continue;
        tfp_fprintf(fh, "[%s%d]\n", "timer", i + 1);
        if (t->type != TIMER_STOPWATCH && t->type < TIMER_LAST)
            tfp_fprintf(fh, "%s=%s\n", "type", timer_types[t->type]);
        if (t->src)
            write_src(fh, "src", t->src);
        if (t->resetsrc)
            write_src(fh, "resetsrc", t->resetsrc);
        // Only the countdown types use a start time; for the other types it is left out of the
        // file.
        if ((t->type == TIMER_COUNTDOWN || t->type == TIMER_COUNTDOWN_PROP) && t->timer)
            tfp_fprintf(fh, "%s=%d\n", "time", t->timer);
        // The cast prints values above 2147483647 as negative numbers, which the reader accepts
        // through NUM_32BIT.
        if (t->type == TIMER_PERMANENT && t->val)
            tfp_fprintf(fh, "%s=%d\n", "val", (int)t->val);
    }
}

static void write_telemalarms(FILE *fh)
{
    char str[40];
    for (int i = 0; i < TELEM_ALARM_COUNT; i++) {
        // Source 0 marks an unused alarm, and its value and direction are not saved.
        if (!Model.telem_alarm[i])
            continue;
        tfp_fprintf(fh, "[%s%d]\n", "telemalarm", i + 1);
        tfp_fprintf(fh, "%s=%s\n", "source", TELEMETRY_ShortName(str, Model.telem_alarm[i]));
        // A missing "above" line means the bit is clear, as after MODEL_Clear.
        if (Model.telem_flags & (1 << i))
            tfp_fprintf(fh, "%s=%d\n", "above", 1);
        tfp_fprintf(fh, "%s=%d\n", "value", (int)Model.telem_alarm_val[i]);
    }
}

static void write_datalog(FILE *fh)
{
    char str[40];
    tfp_fprintf(fh, "[%s]\n", "datalog");
    write_src(fh, "switch", Model.datalog.enable);
    // A rate outside the table is written as the first one, "1 sec".
    tfp_fprintf(fh, "%s=%s\n", "rate", datalog_rates[Model.datalog.rate < 5 ? Model.datalog.rate : 0]);
    // The items are bits in a byte array: item 10 is bit 2 of source[1].
    for (int i = 0; i < DLOG_LAST; i++)
        if (Model.datalog.source[i / 8] & (1 << (i % 8)))
            tfp_fprintf(fh, "%s=%s\n", "source", datalog_item_name(str, i));
}

static void write_safety(FILE *fh)
{
    char str[40];
    tfp_fprintf(fh, "[%s]\n", "safety");
    for (int i = 0; i < NUM_ELEMS(Model.safety); i++) {
        u8 v = Model.safety[i];
        // State 0, "none", is the default and is left out; numbers without a name cannot be
        // written.
        if (!v || v >= NUM_ELEMS(safety_names))
            continue;
        // Entry 0 belongs to no single source and goes by "Auto", which the reader compares
        // without regard to case.
        tfp_fprintf(fh, "%s=%s\n", i ? INPUT_SourceNameReal(str, (unsigned)i) : "Auto", safety_names[v]);
    }
}

// Writes the whole model in the order the reader needs: the plain keys before any section header,
// and the protocol before its options. Translation must be off, because the names are matched
// untranslated when read.
static void write_model(FILE *fh)
{
    char name[MODEL_NAME_LEN + 1];
    memcpy(name, Model.name, MODEL_NAME_LEN);
    name[MODEL_NAME_LEN] = 0;
    tfp_fprintf(fh, "%s=%s\n", "name", name);
    if (Model.permanent_timer)
        tfp_fprintf(fh, "%s=%d\n", "permanent_timer", (int)Model.permanent_timer);
    tfp_fprintf(fh, "%s=%s\n", "mixermode", Model.mixer_mode == MIXER_STANDARD ? "Standard" : "Advanced");
    if (Model.icon[0]) {
        char icon[MODEL_ICON_LEN + 1];
        memcpy(icon, Model.icon, MODEL_ICON_LEN);
        icon[MODEL_ICON_LEN] = 0;
        // The directory is taken off, "modelico/jet.bmp" giving "jet.bmp", because
        // CONFIG_ParseIconName adds it again and refuses names with a slash.
        const char *v = strncmp(icon, ICON_DIR, sizeof(ICON_DIR) - 1) ? icon : icon + sizeof(ICON_DIR) - 1;
        tfp_fprintf(fh, "%s=%s\n", "icon", v);
    }
    // Heli is the default type and is not written.
    if (Model.type != MODELTYPE_HELI && Model.type < MODELTYPE_LAST)
        tfp_fprintf(fh, "%s=%s\n", "type", model_types[Model.type]);

    tfp_fprintf(fh, "[%s]\n", "radio");
    tfp_fprintf(fh, "%s=%s\n", "protocol", Model.protocol < PROTOCOL_COUNT ? ProtocolNames[Model.protocol] : "None");
    if (Model.num_channels)
        tfp_fprintf(fh, "%s=%d\n", "num_channels", Model.num_channels);
    if (Model.fixed_id)
        tfp_fprintf(fh, "%s=%d\n", "fixed_id", (int)Model.fixed_id);
    tfp_fprintf(fh, "%s=%s\n", "tx_power", RADIO_TX_POWER_VAL[Model.tx_power < TXPOWER_LAST ? Model.tx_power : 0]);
    tfp_fprintf(fh, "\n");

    const char *const *table = (const char *const *)PROTOCOL_GetOptions();
    if (table && table[0]) {
        tfp_fprintf(fh, "[%s]\n", "protocol_opts");
        for (int opt = 0; opt < NUM_PROTO_OPTS; opt++) {
            const char *const *values = PROTOCOL_OptionValues(table, opt);
            if (!values)
                break;
            s16 v = Model.proto_opts[opt];
            if (PROTOCOL_OptionIsNumeric(values)) {
                tfp_fprintf(fh, "%s=%d\n", values[-1], v);
            } else {
                int n = PROTOCOL_OptionValueCount(values);
                // A stored index outside the list is written as the first value, or as empty text
                // when the option has none.
                tfp_fprintf(fh, "%s=%s\n", values[-1], v >= 0 && v < n ? values[v] : (n ? values[0] : ""));
            }
        }
        tfp_fprintf(fh, "\n");
    }
    // Mixers are grouped by the channel they drive, so after a reload they may lie in other slots.
    // Their order within each channel is kept, and that is the order in which they are listed for
    // it.
    for (int ch = 0; ch < OUTPUT_CHANNEL_COUNT; ch++)
        write_channel(fh, ch);
    for (int i = 0; i < VIRTUAL_CHANNEL_COUNT; i++)
        write_virtchan(fh, i);
    write_ppm_in(fh);
    write_trims(fh);
    write_swash(fh);
    write_timers(fh);
    write_telemalarms(fh);
    write_datalog(fh);
    write_safety(fh);
    CONFIG_WriteLayout(fh);
}

// Saves the current Model under the given number. The result is 1 only when the new file has
// replaced the old one.
int CONFIG_WriteModel(int model_num)
{
    char path[40];
    CONFIG_ModelPath(path, sizeof(path), model_num);
    /* models/default.ini is the template of every new model: the current
     * model is never saved over it */
    if (model_num <= 0 || model_num > MODEL_SLOT_LAST) {
        tfp_printf("Model %d is no model file: not saved\n", model_num);
        return 0;
    }
    struct SafeFile sf;
    FILE *fh = CONFIG_SafeOpen(&sf, path);
    if (!fh) {
        tfp_printf("Couldn't open file: %s\n", path);
        return 0;
    }
    // Switched off only after the file is open, so the early returns above cannot leave
    // translation off. Each call with 0 needs its matching call with 1.
    CONFIG_EnableLanguage(0);
    write_model(fh);
    CONFIG_EnableLanguage(1);
    if (!CONFIG_SafeClose(&sf)) {
        tfp_printf("Couldn't save file: %s (the old file is kept)\n", path);
        return 0;
    }
    return 1;
}

// Gives 1 when there was nothing to save as well as after a successful save, so 0 means that a
// needed save failed.
int CONFIG_SaveModelIfNeeded(void)
{
    if (CONFIG_IsModelChanged())
        return CONFIG_WriteModel(CONFIG_GetCurrentModel());
    return 1;
}

// Loads the template into the current model's place and gives it the name "Model" plus its number.
// Nothing is written to disk here.
void CONFIG_ResetModel(void)
{
    u8 n = Transmitter.current_model;
    PROTOCOL_DeInit();
    CONFIG_ReadModel(0);
    // CONFIG_ReadModel has set the current model to 0. Without restoring the number a later save
    // would be refused, as CONFIG_WriteModel does not write number 0.
    Transmitter.current_model = n;
    memset(Model.name, 0, sizeof(Model.name));
    tfp_snprintf(Model.name, sizeof(Model.name), "Model%d", n);
}

// The paths are in the same order as model_types. A type outside the table gets the first icon.
const char *CONFIG_GetIcon(int type)
{
    static const char *const icons[MODELTYPE_LAST] = {"modelico/heli.bmp", "modelico/plane.bmp", "modelico/multi.bmp"};
    return icons[type >= 0 && type < MODELTYPE_LAST ? type : 0];
}

// Prefers the model's own icon, then the placeholder if that file is missing; a model without an
// icon gets the one of its type. An own icon is returned in a static buffer that the next call
// overwrites.
const char *CONFIG_GetCurrentIcon(void)
{
    if (Model.icon[0]) {
        static char icon[MODEL_ICON_LEN + 1];
        memcpy(icon, Model.icon, MODEL_ICON_LEN);
        icon[MODEL_ICON_LEN] = 0;
        return fexists(icon) ? icon : "media/noicon.bmp";
    }
    return CONFIG_GetIcon(Model.type);
}
