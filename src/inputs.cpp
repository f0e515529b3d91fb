/* Input sources: numbering and names, switch positions, source stepping and
 * the input-change watcher. */
#include "inputs.h"
#include "gui/gui.h"
#include "mixer.h"
#include "model.h"
#include "tx.h"

/* Base name and position index of physical inputs 1-22 (index 0 unused). */
static const struct {
    const char *name;
    // The place within a run of equal names, such as 0, 1, 2 for MIX, or -1 for an input that is
    // not a switch.
    s8 pos;
} input_names[INP_LAST] = {
    {"None", -1},  {"AIL", -1},    {"ELE", -1},    {"THR", -1},   {"RUD", -1},   {"AUX4", -1},
    {"AUX5", -1},  {"AUX6", -1},   {"AUX7", -1},   {"RUD DR", 0}, {"RUD DR", 1}, {"ELE DR", 0},
    {"ELE DR", 1}, {"AIL DR", 0},  {"AIL DR", 1},  {"GEAR", 0},   {"GEAR", 1},   {"MIX", 0},
    {"MIX", 1},    {"MIX", 2},     {"FMODE", 0},   {"FMODE", 1},  {"FMODE", 2},
};

static const char *const button_names[BUT_LAST] = {
    "None",    "TRIMLV-", "TRIMLV+", "TRIMRV-", "TRIMRV+", "TRIMLH-", "TRIMLH+", "TRIMRH-", "TRIMRH+", "TRIM_L-",
    "TRIM_L+", "TRIM_R-", "TRIM_R+", "Left",    "Right",   "Down",    "Up",      "Enter",   "Exit",
};

/* Names older files used for switch positions. */
static const struct {
    const char *name;
    u8 src;
} source_aliases[] = {
    {"DR", INP_AIL_DR1},  {"AIL DR", INP_AIL_DR1}, {"RUD DR", INP_RUD_DR1}, {"ELE DR", INP_ELE_DR1},
    {"GEAR", INP_GEAR1},  {"DR0", INP_AIL_DR0},    {"DR1", INP_AIL_DR1},
};

// The coarse value last reported for each analog input, with index 0 unused.
static s8 last_analogs[ANALOG_INPUT_COUNT + 1];
// One bit per switch position, starting at bit 0 with the first input after the analog ones; set
// while active.
static u32 last_switches;

// The range check comes first, so the shift stays within the 32 bits of the mask.
static int ignored(unsigned src) { return src <= INPUT_COUNT && (Transmitter.ignore_src & (1u << src)); }

/* A cut text must not end in the middle of a UTF-8 character. */
static void cut_at_character(char *str)
{
    int n = (int)strlen(str);
    // A shorter text was not cut, so there is nothing to repair.
    if (n < INPUT_NAME_MAX - 1)
        return;
    int i = n - 1;
    // Steps back over continuation bytes to the lead byte, which tells the character's length. A
    // final 0xE2 with one byte after it wants 3 but has 2, so the text ends before it.
    while (i > 0 && ((u8)str[i] & 0xC0) == 0x80)
        i--;
    u8 lead = (u8)str[i];
    int want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + want > n)
        str[i] = '\0';
}

// Str must have room for INPUT_NAME_MAX bytes. Switchname adds the position digit of a switch, and
// ignore_rename passes over the model's own names for virtual channels.
static char *get_source_name(char *str, unsigned src, int switchname, int ignore_rename)
{
    const char *pre = (src & SOURCE_INVERTED) ? "!" : "";
    unsigned n = src & SOURCE_MASK;
    /* translations come from a file: bounded, and terminated even when empty */
    str[0] = '\0';
    if (n == 0) {
        tfp_snprintf(str, INPUT_NAME_MAX, "%s", _tr("None"));
    } else if (n <= INPUT_COUNT) {
        if (input_names[n].pos >= 0 && switchname)
            tfp_snprintf(str, INPUT_NAME_MAX, "%s%s%d", pre, _tr(input_names[n].name), input_names[n].pos);
        else
            tfp_snprintf(str, INPUT_NAME_MAX, "%s%s", pre, _tr(input_names[n].name));
    } else if (n < SRC_VIRT1) {
        // Numbering for display starts at 1, so SRC_CH1 becomes 1.
        tfp_snprintf(str, INPUT_NAME_MAX, "%s%s%d", pre, _tr("Ch"), n - (SRC_CH1 - 1));
    } else if (n < SRC_PPM1) {
        unsigned i = n - (SRC_VIRT1 - 1);
        if (!ignore_rename && Model.virtname[i - 1][0]) {
            /* names are at most 9 characters; a full field from a bad file must not run on */
            char name[VIRT_NAME_LEN + 1];
            memcpy(name, Model.virtname[i - 1], VIRT_NAME_LEN);
            name[VIRT_NAME_LEN] = '\0';
            tfp_snprintf(str, INPUT_NAME_MAX, "%s%s", pre, name);
        } else {
            tfp_snprintf(str, INPUT_NAME_MAX, "%s%s%d", pre, _tr("Virt"), i);
        }
    } else {
        tfp_snprintf(str, INPUT_NAME_MAX, "%s%s%d", pre, _tr("PPM"), n - (SRC_PPM1 - 1));
    }
    cut_at_character(str);
    return str;
}

char *INPUT_SourceName(char *str, unsigned src) { return get_source_name(str, src, 1, 0); }
char *INPUT_SourceNameReal(char *str, unsigned src) { return get_source_name(str, src, 1, 1); }
char *INPUT_SourceNameAbbrevSwitch(char *str, unsigned src) { return get_source_name(str, src, 0, 0); }
char *INPUT_SourceNameAbbrevSwitchReal(char *str, unsigned src) { return get_source_name(str, src, 0, 1); }

const char *INPUT_ButtonName(unsigned button)
{
    if (button >= BUT_LAST)
        return "";
    return _tr(button_names[button]);
}

int INPUT_SwitchPos(unsigned src)
{
    if (src == 0 || src > INPUT_COUNT)
        return -1;
    return input_names[src].pos;
}

// Walks the run of equal names from src and returns the last usable position plus 1, or 0 for an
// input that is not a switch. From MIX 0 (input 17) it passes 18 and 19 and stops at FMODE, giving
// 3; with 19 ignored it gives 2.
int INPUT_NumSwitchPos(unsigned src)
{
    if (src == 0 || src > INPUT_COUNT)
        return 0;
    int idx = input_names[src].pos;
    if (idx < 0)
        return 0;
    const char *name = input_names[src].name;
    while (src + 1 <= INPUT_COUNT) {
        if (strcmp(input_names[src + 1].name, name) != 0)
            return idx + 1;
        idx = input_names[src + 1].pos;
        src++;
        while (src + 1 <= INPUT_COUNT && ignored(src + 1))
            src++;
    }
    return idx + 1;
}

// Needs a switch position: MIX 2 is input 19 with position 2, which gives 17, the input of MIX 0.
int INPUT_GetFirstSwitch(int sw) { return sw - INPUT_SwitchPos((unsigned)sw); }

const char *INPUT_MapSourceName(unsigned idx, unsigned *val)
{
    // NULL marks the end, so a caller can count idx up from 0; val is not written then.
    if (idx >= (unsigned)NUM_ELEMS(source_aliases))
        return NULL;
    *val = source_aliases[idx].src;
    return source_aliases[idx].name;
}

// Makes a whole switch count as one choice by landing on its position 0. Going up from 17, newval
// 18 has position 1 of 3 and moves on by 2 to 20, FMODE 0. Going down from 20, newval 19 has
// position 2 and moves back to 17.
unsigned INPUT_GetAbbrevSource(unsigned origval, unsigned newval, int dir)
{
    if (newval == origval || newval == 0)
        return newval;
    /* bounded: each pass moves by at least one source */
    for (int guard = 0; guard <= NUM_SOURCES; guard++) {
        int pos = INPUT_SwitchPos(newval);
        int num = INPUT_NumSwitchPos(newval);
        if (num && pos > 0) {
            if (dir > 0)
                newval += num - pos;
            else
                newval -= pos;
        }
        // Moving past an ignored source may land inside another switch, so the loop checks the
        // position again.
        if (!ignored(newval))
            break;
        newval += dir;
    }
    return newval;
}

static unsigned step_source(unsigned n, int dir, u8 *changed)
{
    n = (unsigned)GUI_TextSelectHelper((s32)n, 0, NUM_SOURCES, (s8)dir, 1, 1, changed);
    // With no direction given, an ignored source is replaced by searching downward.
    if (dir == 0)
        dir = -1;
    // Going down, the search stops at 0, so None can be chosen whatever the ignore mask says.
    while (n <= INPUT_COUNT && ignored(n) && (n > 0 || dir > 0))
        n += dir;
    return n;
}

unsigned INPUT_SelectSource(unsigned src, int dir, u8 *changed)
{
    // The inversion flag is taken off for the stepping, since it is not part of the number, and
    // put back afterwards.
    unsigned n = step_source(src & SOURCE_MASK, dir, changed);
    return n | (src & SOURCE_INVERTED);
}

unsigned INPUT_SelectAbbrevSource(unsigned src, int dir)
{
    unsigned n = step_source(src, dir, NULL);
    return INPUT_GetAbbrevSource(src, n, dir);
}

unsigned INPUT_SelectInput(unsigned src, unsigned new_source, u8 *changed)
{
    if (changed)
        *changed = (src & SOURCE_MASK) != new_source;
    return new_source | (src & SOURCE_INVERTED);
}

// After this, analog inputs are compared with 0 and a switch that is already on counts as newly
// switched.
void INPUT_ResetChanges(void)
{
    memset(last_analogs, 0, sizeof(last_analogs));
    last_switches = 0;
}

// Reports at most one change per call, the first found in input order, and passes it to
// GUI_HandleInput after the loop has brought the switch bits up to date.
unsigned INPUT_CheckChanges(void)
{
    unsigned found = 0;
    s32 value = 0;
    u32 mask = 1;
    for (unsigned i = 1; i <= INPUT_COUNT; i++) {
        s32 v = CHAN_ReadInput((int)i);
        if (i <= ANALOG_INPUT_COUNT) {
            s8 coarse = (s8)(v >> 7);
            int diff = coarse - last_analogs[i];
            // The stored value changes just when a move is reported, so a slow movement adds up
            // over several calls until it passes 35 steps of 128.
            if (!found && (diff > 35 || diff < -35)) {
                found = MIXER_MapChannel(i);
                value = v;
                last_analogs[i] = coarse;
            }
        } else {
            int active = (s8)(v & 0xff) > 0;
            // Reports a switch when it turns on, not while it stays on.
            if (!found && active && !(last_switches & mask)) {
                found = i;
                value = 10000;
            }
            // Recorded even if another input was reported in this call, so a switch turned on at
            // the same moment is not reported later while it stays on.
            if (active)
                last_switches |= mask;
            else
                last_switches &= ~mask;
            mask <<= 1;
        }
    }
    if (found)
        GUI_HandleInput((int)found, value);
    return found;
}
