/* The scenario parser: every name is looked up in the firmware's own tables
 * (input, button, telemetry and page names, untranslated), every value is
 * checked against its range. */
#include "target/common/emu/headless/scenario.h"
#include "inputs.h"
#include "model.h"
#include "pages/128x64x1/pages.h"
#include "target/common/emu/keys.h"
#include "telemetry.h"
#include <algorithm>
#include <ctype.h>
#include <math.h>
#include <stdlib.h>

/* Short page names, in PageID order (titled pages also answer to their title). */
static const char *const page_names[PAGEID_LAST] = {
    "main",     "menu",     "settimer",     "modelmnu", "txmenu",    "usb",        "debuglog",  "about",    "model",
    "mixer",    "reverse",  "drexp",        "subtrim",  "traveladj", "throcurves", "pitcurves", "throhold", "gyrosense",
    "swash",    "failsafe", "switchassign", "timer",    "telemcfg",  "trim",       "datalog",   "maincfg",  "txcfg",
    "chanmon",  "telemmon", "range",        "splash",   "editlimit", "mixtempl",   "editcurve", "loadsave", "reorder",
    "language", "calib",    "trimedit",     "tgledit",  "protocfg",  "typecfg",    "traincfg",  "layout",
};
static_assert(sizeof(page_names) / sizeof(page_names[0]) == PAGEID_LAST, "one name per page");

static std::string trim(const std::string &s)
{
    size_t a = 0, b = s.size();
    // The cast matters for bytes above 0x7F, such as those of the plus-minus sign: where char is
    // signed they would be negative, outside the range isspace accepts.
    while (a < b && isspace((unsigned char)s[a]))
        a++;
    while (b > a && isspace((unsigned char)s[b - 1]))
        b--;
    return s.substr(a, b - a);
}

static std::string lower(std::string s)
{
    for (char &c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

/* Names compare without case, with '_' as a blank and runs of blanks as one. */
static std::string norm(const std::string &s)
{
    std::string out;
    for (char c : trim(s)) {
        if (c == '_')
            c = ' ';
        // Drops a blank at the start, as a leading '_' would leave, and any blank after another.
        // "ele__dr" becomes "ELE DR".
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += (char)toupper((unsigned char)c);
    }
    return out;
}

static std::vector<std::string> words(const std::string &s)
{
    // Runs of white space separate words, so no word is empty and a blank string gives an empty
    // list.
    std::vector<std::string> w;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isspace((unsigned char)s[i]))
            i++;
        size_t j = i;
        while (j < s.size() && !isspace((unsigned char)s[j]))
            j++;
        if (j > i)
            w.push_back(s.substr(i, j - i));
        i = j;
    }
    return w;
}

static std::string join(const std::vector<std::string> &w, size_t from, size_t to)
{
    std::string s;
    // Puts one blank between words, whatever stood there in the file; to may lie past the end of
    // the list.
    for (size_t i = from; i < to && i < w.size(); i++)
        s += (s.empty() ? "" : " ") + w[i];
    return s;
}

int SCENARIO_PageByName(const std::string &name)
{
    std::string n = norm(name);
    // Each page is tried by short name and then by title, if it has one. The lowest page id wins
    // when a name fits several.
    for (int i = 0; i < PAGEID_LAST; i++)
        if (n == norm(page_names[i]) || (pages[i].pageName && n == norm(pages[i].pageName)))
            return i;
    return -1;
}

const char *SCENARIO_PageName(int id) { return id >= 0 && id < PAGEID_LAST ? page_names[id] : "?"; }

/* ---- numbers ---- */

/* A decimal number (optional sign, digits, optional fraction) as an integer
 * and the count of its fraction digits. */
static int decimal(const std::string &text, s64 *mant, int *digits)
{
    std::string s = trim(text);
    size_t i = 0;
    int neg = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        neg = s[i++] == '-';
    s64 m = 0;
    // frac is -1 until a point is seen, then counts the digits behind it. "-12.50" gives mant
    // -1250 and digits 2. A second point falls through to the digit test and fails.
    int n = 0, frac = -1;
    for (; i < s.size(); i++) {
        if (s[i] == '.' && frac < 0) {
            frac = 0;
            continue;
        }
        // At most 15 digits, leading zeros included. That fits s64 with room for fixed to scale by
        // up to 1000, and a double holds it exactly.
        if (!isdigit((unsigned char)s[i]) || n >= 15)
            return 0;
        m = m * 10 + (s[i] - '0');
        n++;
        if (frac >= 0)
            frac++;
    }
    // Refuses an empty text, a lone sign and a lone point. The results are written only on
    // success.
    if (n == 0)
        return 0;
    *mant = neg ? -m : m;
    *digits = frac < 0 ? 0 : frac;
    return 1;
}

/* The number in units of 10^-places; 0 when it is no number or has more
 * decimals than that. */
static int fixed(const std::string &text, int places, s64 *out)
{
    s64 m;
    int d;
    if (!decimal(text, &m, &d) || d > places)
        return 0;
    // Fills up the missing decimals: "7.4" with 3 places gives 7400. "7.4000" is refused by the
    // test above, as it has four decimals even though they are zeros.
    for (; d < places; d++)
        m *= 10;
    *out = m;
    return 1;
}

static int number(const std::string &text, double *out)
{
    s64 m;
    int d;
    if (!decimal(text, &m, &d))
        return 0;
    *out = (double)m / pow(10.0, d);
    return 1;
}

/* "500 ms", "1.5 s", "2 min", also written together ("500ms"); whole
 * milliseconds only. */
static int duration(const std::string &text, u32 *ms, std::string *why)
{
    std::string s = lower(trim(text));
    // Walks back over the trailing letters, so the unit is found with or without a blank before
    // it.
    size_t u = s.size();
    while (u > 0 && isalpha((unsigned char)s[u - 1]))
        u--;
    std::string unit = s.substr(u), num = trim(s.substr(0, u));
    s64 scale;
    if (unit == "ms")
        scale = 1;
    else if (unit == "s")
        scale = 1000;
    else if (unit == "min")
        scale = 60000;
    else {
        *why = unit.empty() ? "a time needs its unit (ms, s or min)" : "unknown time unit '" + unit + "'";
        return 0;
    }
    s64 m;
    int d;
    if (!decimal(num, &m, &d)) {
        *why = "'" + trim(text) + "' is no time";
        return 0;
    }
    if (m < 0) {
        *why = "a time cannot be negative";
        return 0;
    }
    // p removes the fraction digits again: "1.5 s" is 15 with one decimal, so 15 * 1000 / 10 =
    // 1500 ms. "1.2345 s" leaves a remainder and is refused rather than rounded.
    s64 p = 1;
    for (int i = 0; i < d; i++)
        p *= 10;
    /* 15 digits times 60000 would wrap s64 (307445734561826 min became 8.384 s) */
    __int128 total = (__int128)m * scale;
    if (total % p) {
        *why = "'" + trim(text) + "' is not a whole number of milliseconds";
        return 0;
    }
    __int128 v = total / p;
    // The limit is 268435455 ms, about three days. It is far below the range of u32, which leaves
    // room when 'after' or a hold adds such a time to another.
    if (v > 0xFFFFFFF) {
        *why = "'" + trim(text) + "' is too long";
        return 0;
    }
    *ms = (u32)v;
    return 1;
}

/* ---- names ---- */

struct InputName {
    // ANALOG is one of the firmware's inputs from INP_AILERON to INP_AUX7, PHYSICAL a stick axis
    // by its tx_stick_names entry, SWITCH a whole switch. NONE means the name was not found.
    enum { NONE, ANALOG, PHYSICAL, SWITCH } kind;
    int input;     /* 1-8, axis 1-4, or position-0 input of the switch */
    int positions; /* switches */
};

static InputName input_by_name(const std::string &name)
{
    std::string n = norm(name);
    char buf[32];
    InputName r = {InputName::NONE, 0, 0};
    // Names are compared untranslated. The language has to come back on before returning, so the
    // loops below end through r.kind instead of leaving the function.
    CONFIG_EnableLanguage(0);
    // The three groups are searched in this order and the first match ends the search, so a name
    // shared by two of them means the earlier one.
    for (int i = INP_AILERON; i <= INP_AUX7 && r.kind == InputName::NONE; i++)
        if (n == norm(INPUT_SourceNameReal(buf, (unsigned)i)))
            r = {InputName::ANALOG, i, 0};
    for (int i = 0; i < 4 && r.kind == InputName::NONE; i++)
        if (n == norm(tx_stick_names[i]))
            r = {InputName::PHYSICAL, i + 1, 0};
    // A switch has one input per position. Only position 0 is compared, so the name stands for the
    // switch as a whole and the position count gives the range of its values.
    for (int i = INP_RUD_DR0; i < INP_LAST && r.kind == InputName::NONE; i++)
        if (INPUT_SwitchPos((unsigned)i) == 0 && n == norm(INPUT_SourceNameAbbrevSwitchReal(buf, (unsigned)i)))
            r = {InputName::SWITCH, i, INPUT_NumSwitchPos((unsigned)i)};
    CONFIG_EnableLanguage(1);
    return r;
}

static int button_by_name(const std::string &name)
{
    std::string n = norm(name);
    // Button numbers start at 1 here, which leaves 0 to say that no button has that name.
    int found = 0;
    CONFIG_EnableLanguage(0);
    for (int b = 1; b < BUT_LAST && !found; b++)
        if (n == norm(INPUT_ButtonName((unsigned)b)))
            found = b;
    CONFIG_EnableLanguage(1);
    return found;
}

static std::vector<SimTelemRef> telemetry_by_name(const std::string &name)
{
    static const struct {
        int family, last;
    } families[] = {{TELEM_DEVO, TELEM_DEVO_LAST}, {TELEM_DSM, TELEM_DSM_LAST}, {TELEM_FRSKY, TELEM_FRSKY_LAST}};
    std::string n = norm(name);
    std::vector<SimTelemRef> refs;
    char buf[40];
    // The lookup changes the firmware's telemetry type as it goes through the families, so the old
    // type is kept and put back at the end.
    int was = TELEMETRY_Type();
    CONFIG_EnableLanguage(0);
    // The same name can exist in several families, and which one the model uses is not settled
    // here. The result holds at most one reference per family, and is empty for an unknown name.
    for (const auto &f : families) {
        TELEMETRY_SetType(f.family);
        for (int id = 1; id < f.last; id++)
            if (n == norm(TELEMETRY_Name(buf, id)) || n == norm(TELEMETRY_ShortName(buf, id))) {
                refs.push_back({f.family, id});
                break;
            }
    }
    CONFIG_EnableLanguage(1);
    TELEMETRY_SetType(was);
    return refs;
}

/* "Ch3", "Virt10", "Timer2": the number after the prefix, 0 if it is not that. */
static int numbered(const std::string &name, const char *prefix, int max)
{
    std::string n = norm(name), p = norm(prefix);
    if (n.size() <= p.size() || n.compare(0, p.size(), p) != 0)
        return 0;
    std::string rest = n.substr(p.size());
    // Only digits may follow the prefix: "Ch3" passes, while "Ch 3" and "Ch3x" give 0 and are then
    // tried as other names.
    for (char c : rest)
        if (!isdigit((unsigned char)c))
            return 0;
    int v = atoi(rest.c_str());
    // -1 marks the right form with a number out of range, such as Ch13 of 12, so the caller can
    // name the real mistake instead of reporting an unknown input.
    return v >= 1 && v <= max ? v : -1;
}

static int plain_file_name(const std::string &f)
{
    // The name must stay a plain file in one directory: path separators fail the character test
    // below, and a leading dot rules out "..", hidden files and a bare extension.
    if (f.empty() || f[0] == '.' || f.size() > 100)
        return 0;
    for (char c : f)
        if (!isalnum((unsigned char)c) && c != '.' && c != '_' && c != '-')
            return 0;
    std::string l = lower(f);
    return l.size() > 4 && (l.compare(l.size() - 4, 4, ".png") == 0 || l.compare(l.size() - 4, 4, ".pbm") == 0);
}

/* ---- steps ---- */

struct Parser {
    std::string name;
    u32 max_ms;
    Scenario *sc;
    std::vector<std::string> *errors;
    int line = 0;
    int seq = 0;
    std::vector<std::pair<int, SimEvent>> pending; /* (sequence, event) */

    // Always returns false, so a caller can report and give up in one statement. Parsing goes on
    // with the next line, so one run lists the mistakes of several lines.
    bool fail(const std::string &why)
    {
        errors->push_back(name + ":" + std::to_string(line) + ": " + why);
        return false;
    }

    // seq records the order in which events were added; it decides between events of the same
    // millisecond when SCENARIO_Parse sorts them.
    void add(const SimEvent &e) { pending.push_back({seq++, e}); }

    SimEvent make(u32 at, enum SimEventKind kind, const std::string &text)
    {
        // Sets what the events have in common; the caller adds the fields that belong to its kind.
        SimEvent e;
        e.at = at;
        e.line = line;
        e.kind = kind;
        e.text = text;
        return e;
    }

    /* Buttons down at `at`, up `ms` later. */
    void add_press(u32 at, u32 mask, u32 ms, const std::string &cmd)
    {
        SimEvent down = make(at, SIM_BUTTONS, cmd);
        down.buttons = mask;
        down.value = 1;
        add(down);
        // The release is queued at once, although steps further down the file may come before it.
        // That is why the events are sorted only after the last line.
        SimEvent up = down;
        up.at = at + ms;
        up.value = 0;
        add(up);
    }

    bool buttons(const std::vector<std::string> &w, size_t from, size_t to, std::vector<int> *out)
    {
        // Looks at the words from 'from' up to but not including 'to'. An empty range is an error,
        // so the callers get at least one button.
        if (from >= to)
            return fail("which button?");
        for (size_t i = from; i < to; i++) {
            int b = button_by_name(w[i]);
            if (!b)
                return fail("unknown button '" + w[i] + "'");
            out->push_back(b);
        }
        return true;
    }

    bool press(u32 at, const std::string &cmd, const std::vector<std::string> &w)
    {
        std::vector<int> bs;
        if (!buttons(w, 1, w.size(), &bs))
            return false;
        // Buttons go down one after the other, two press times apart: the second starts at at + 2
        // * SIM_PRESS_MS. Each is up for one press time before the next, so the same button named
        // twice counts as two presses.
        for (size_t i = 0; i < bs.size(); i++)
            add_press(at + (u32)i * 2 * SIM_PRESS_MS, CHAN_ButtonMask(bs[i]), SIM_PRESS_MS, cmd);
        return true;
    }

    bool hold(u32 at, const std::string &cmd, const std::vector<std::string> &w)
    {
        /* the duration is the last one or two words */
        u32 d = 0;
        // The reason is not used: a failed try only means the other form is tested, and the
        // message at the end covers both.
        std::string why;
        size_t end = w.size();
        // Two words are tried first. In "hold UP 1 s" they are "1 s", which leaves UP. In "hold UP
        // 500ms" they are "UP 500ms", which is no time, so the last word is tried alone.
        if (end >= 3 && duration(w[end - 2] + " " + w[end - 1], &d, &why))
            end -= 2;
        else if (end >= 2 && duration(w[end - 1], &d, &why))
            end -= 1;
        else
            return fail("hold needs buttons and a time, as in 'hold UP 1 s'");
        if (d == 0)
            return fail("a hold of 0 ms presses nothing");
        std::vector<int> bs;
        if (!buttons(w, 1, end, &bs))
            return false;
        u32 mask = 0;
        // All named buttons share one mask and so go down and up together, unlike those of press.
        for (int b : bs)
            mask |= CHAN_ButtonMask(b);
        add_press(at, mask, d, cmd);
        return true;
    }

    bool assign(u32 at, const std::string &cmd)
    {
        // The caller has made sure that there is a '='; the first one splits the command.
        size_t eq = cmd.find('=');
        std::string lhs = trim(cmd.substr(0, eq)), rhs = trim(cmd.substr(eq + 1));
        InputName in = input_by_name(lhs);
        if (in.kind == InputName::NONE)
            return fail("unknown input '" + lhs + "'");
        if (in.kind == InputName::SWITCH) {
            s64 pos;
            // Positions count from 0, so a switch with three positions takes 0, 1 and 2.
            if (!fixed(rhs, 0, &pos) || pos < 0 || pos >= in.positions)
                return fail(lhs + " has positions 0 to " + std::to_string(in.positions - 1) + ", not '" + rhs + "'");
            SimEvent e = make(at, SIM_SWITCH, cmd);
            e.target = in.input;
            e.value = (s32)pos;
            add(e);
            return true;
        }
        s64 v;
        // The value is kept in hundredths of a percent: "-12.5" becomes -1250 and full travel is
        // 10000.
        if (!fixed(rhs, 2, &v) || v < -10000 || v > 10000)
            return fail(lhs + " takes -100 to 100 (percent, at most two decimals), not '" + rhs + "'");
        SimEvent e = make(at, SIM_ANALOG, cmd);
        e.target = in.input;
        // Tells the two numberings of target apart: a firmware input when set, a stick axis from 1
        // to 4 when clear.
        e.logical = in.kind == InputName::ANALOG;
        e.value = (s32)v;
        add(e);
        return true;
    }

    bool telemetry(u32 at, const std::string &cmd, const std::string &rest)
    {
        size_t eq = rest.find('=');
        if (eq == std::string::npos)
            return fail("telemetry needs a value, as in 'telemetry VOLT1 = 11.1'");
        std::string n = trim(rest.substr(0, eq)), v = trim(rest.substr(eq + 1));
        SimEvent e = make(at, SIM_TELEMETRY, cmd);
        // All families that know the name are kept in the event, so the choice between them is
        // left to whoever runs it.
        e.telem = telemetry_by_name(n);
        if (e.telem.empty())
            return fail("unknown telemetry value '" + n + "'");
        if (!number(v, &e.number))
            return fail("'" + v + "' is no number");
        add(e);
        return true;
    }

    bool battery(u32 at, const std::string &cmd, std::string rest)
    {
        rest = trim(rest);
        // The '=' and the unit are both optional: "= 7.4 V", "7.4V" and "7.4" all give 7400 mV.
        if (!rest.empty() && rest[0] == '=')
            rest = trim(rest.substr(1));
        if (!rest.empty() && (rest.back() == 'V' || rest.back() == 'v'))
            rest = trim(rest.substr(0, rest.size() - 1));
        s64 mv;
        if (!fixed(rest, 3, &mv) || mv < 0 || mv > 20000)
            return fail("battery takes 0 to 20 V, as in 'battery = 7.4 V'");
        SimEvent e = make(at, SIM_BATTERY, cmd);
        e.value = (s32)mv;
        add(e);
        return true;
    }

    /* The value of an expectation in the quantity's own unit. */
    bool expect_value(SimEvent *e, const std::string &text)
    {
        if (e->what == SIMQ_TIMER) {
            /* seconds, or m:ss */
            size_t colon = text.find(':');
            if (colon != std::string::npos) {
                std::string m = trim(text.substr(0, colon));
                // The sign is taken from the text, because the minutes alone would lose it: in
                // "-0:30" they are 0, and the result must be -30. Any further sign makes mins or
                // secs negative or unreadable and is refused.
                int neg = !m.empty() && m[0] == '-';
                double mins, secs;
                if (!number(neg ? m.substr(1) : m, &mins) || !number(text.substr(colon + 1), &secs) || mins < 0 ||
                    secs < 0 || secs >= 60 || floor(mins) != mins)
                    return fail("'" + text + "' is no time of the timer (seconds, or m:ss)");
                // "1:30" gives 90 and "-1:30" gives -90: the sign covers minutes and seconds
                // together.
                e->number = (neg ? -1 : 1) * (mins * 60 + secs);
                return true;
            }
        }
        if (e->what == SIMQ_SWITCH) {
            s64 pos;
            // target must already name the switch, since its number of positions sets the range.
            if (!fixed(text, 0, &pos) || pos < 0 || pos >= INPUT_NumSwitchPos((unsigned)e->target))
                return fail("'" + text + "' is no position of that switch");
            e->number = (double)pos;
            return true;
        }
        if (!number(text, &e->number))
            return fail("'" + text + "' is no number");
        return true;
    }

    bool expect(u32 at, const std::string &cmd, const std::string &rest)
    {
        // The two-character operators stand first: at the same place "<=" would otherwise be taken
        // for "<" and leave "=" in the value.
        static const struct {
            const char *text;
            enum SimOp op;
        } ops[] = {{"!=", SIMOP_NE}, {"<=", SIMOP_LE}, {">=", SIMOP_GE},
                   {"=", SIMOP_EQ},  {"<", SIMOP_LT},  {">", SIMOP_GT}};
        size_t at_op = std::string::npos, op_len = 0;
        enum SimOp op = SIMOP_EQ;
        // The leftmost operator splits the text, so the outer loop walks the positions and the
        // inner one the operators.
        for (size_t i = 0; i < rest.size() && at_op == std::string::npos; i++)
            for (const auto &o : ops)
                if (rest.compare(i, strlen(o.text), o.text) == 0) {
                    at_op = i;
                    op_len = strlen(o.text);
                    op = o.op;
                    break;
                }
        if (at_op == std::string::npos)
            return fail("expect needs a comparison, as in 'expect Ch3 = -100 +- 1'");
        std::string lhs = trim(rest.substr(0, at_op)), rhs = trim(rest.substr(at_op + op_len));
        SimEvent e = make(at, SIM_EXPECT, cmd);
        e.op = op;
        std::vector<std::string> lw = words(lhs);
        int n;
        // A page is compared by name, not by number, so it is finished here before tolerance and
        // value are read.
        if (lower(lhs) == "page") {
            if (op != SIMOP_EQ && op != SIMOP_NE)
                return fail("a page is compared with = or !=");
            e.what = SIMQ_PAGE;
            e.target = SCENARIO_PageByName(rhs);
            if (e.target < 0)
                return fail("unknown page '" + rhs + "'");
            add(e);
            return true;
        }
        // The leading word is required here, so a telemetry name can never be mistaken for an
        // input of the same name.
        if (!lw.empty() && lower(lw[0]) == "telemetry") {
            e.what = SIMQ_TELEMETRY;
            e.telem = telemetry_by_name(join(lw, 1, lw.size()));
            if (e.telem.empty())
                return fail("unknown telemetry value '" + join(lw, 1, lw.size()) + "'");
        } else if ((n = numbered(lhs, "Ch", OUTPUT_CHANNEL_COUNT)) != 0) {
            if (n < 0)
                return fail("no channel '" + lhs + "' (Ch1 to Ch12)");
            e.what = SIMQ_CHANNEL;
            // Names count from 1 and targets from 0: Ch3 becomes 2. The same holds for virtual
            // channels and timers below.
            e.target = n - 1;
        } else if ((n = numbered(lhs, "Virt", VIRTUAL_CHANNEL_COUNT)) != 0) {
            if (n < 0)
                return fail("no virtual channel '" + lhs + "' (Virt1 to Virt10)");
            e.what = SIMQ_VIRTUAL;
            e.target = n - 1;
        } else if ((n = numbered(lhs, "Timer", TIMER_COUNT)) != 0) {
            if (n < 0)
                return fail("no timer '" + lhs + "' (Timer1 to Timer4)");
            e.what = SIMQ_TIMER;
            e.target = n - 1;
        } else {
            // Whatever has none of the forms above must be an input, so this is also where a
            // misspelt quantity ends up.
            InputName in = input_by_name(lhs);
            if (in.kind == InputName::NONE)
                return fail("unknown input or channel '" + lhs + "'");
            e.what = in.kind == InputName::SWITCH   ? SIMQ_SWITCH
                     : in.kind == InputName::ANALOG ? SIMQ_ANALOG
                                                    : SIMQ_PHYSICAL;
            e.target = in.input;
        }
        /* the tolerance: "+- 1" or "± 1" */
        size_t pm = rhs.find("+-");
        size_t pm_len = 2;
        if (pm == std::string::npos) {
            // The sign as UTF-8 text, two bytes long like "+-".
            pm = rhs.find("\xC2\xB1");
            pm_len = 2;
        }
        // Without a tolerance pm is npos and the whole right side is the value.
        std::string val = trim(rhs.substr(0, pm));
        if (pm != std::string::npos) {
            if (op != SIMOP_EQ && op != SIMOP_NE)
                return fail("a tolerance goes with = or != only");
            std::string t = trim(rhs.substr(pm + pm_len));
            // Only timers may carry the unit, as in "Timer1 = 1:30 +- 1 s". Elsewhere the 's'
            // stays and makes the number fail.
            if (e.what == SIMQ_TIMER && !t.empty() && (t.back() == 's'))
                t = trim(t.substr(0, t.size() - 1));
            if (!number(t, &e.tol) || e.tol < 0)
                return fail("'" + t + "' is no tolerance");
        }
        if (e.what == SIMQ_TIMER && !val.empty() && val.back() == 's')
            val = trim(val.substr(0, val.size() - 1));
        // Comes after e.what and e.target are set, because the form and range of the value depend
        // on them.
        if (!expect_value(&e, val))
            return false;
        add(e);
        return true;
    }

    bool command(u32 at, const std::string &cmd)
    {
        std::vector<std::string> w = words(cmd);
        if (w.empty())
            return fail("a step needs a command after its time");
        std::string first = lower(w[0]);
        // Cut from the command itself and not joined from the words, so names and values keep
        // their spelling and inner blanks.
        std::string rest = trim(cmd.substr(cmd.find(w[0]) + w[0].size()));
        // power_off is the line of the power-off step, 0 before there is one. Nothing may follow
        // it in the file, even at the same time.
        if (sc->power_off)
            return fail("step after the power-off of line " + std::to_string(sc->power_off));
        if (first == "press")
            return press(at, cmd, w);
        if (first == "hold")
            return hold(at, cmd, w);
        if (first == "telemetry")
            return telemetry(at, cmd, rest);
        if (first == "battery")
            return battery(at, cmd, rest);
        if (first == "expect")
            return expect(at, cmd, rest);
        if (first == "screen") {
            if (w.size() != 2 || !plain_file_name(w[1]))
                return fail("screen takes one file name ending in .png or .pbm (letters, digits, '.', '_', '-')");
            // The text of this event is the file name alone, where other steps keep the whole
            // command.
            SimEvent e = make(at, SIM_SCREEN, w[1]);
            add(e);
            return true;
        }
        if (first == "page") {
            int id = SCENARIO_PageByName(rest);
            if (id < 0)
                return fail("unknown page '" + rest + "'");
            /* pages of the menus, and the two that lead to them */
            if (!pages[id].menu && id != PAGEID_MAIN && id != PAGEID_MENU)
                return fail("page '" + rest + "' opens from another page, not by itself");
            SimEvent e = make(at, SIM_PAGE, cmd);
            e.target = id;
            add(e);
            return true;
        }
        if (first == "power") {
            if (lower(rest) != "off")
                return fail("'power' is followed by 'off'");
            add(make(at, SIM_POWER_OFF, cmd));
            sc->power_off = line;
            return true;
        }
        // Tested last, because telemetry, battery and expect steps contain a '=' as well and must
        // not be read as inputs.
        if (cmd.find('=') != std::string::npos)
            return assign(at, cmd);
        return fail("unknown command '" + w[0] + "'");
    }

    bool model(const std::string &rest)
    {
        if (sc->model_line)
            return fail("a second model line (the first is line " + std::to_string(sc->model_line) + ")");
        if (rest.empty())
            return fail("model needs a number or a file");
        // Noted before the value is checked, so a second model line is reported even when the
        // first one was wrong.
        sc->model_line = line;
        s64 n;
        // Text that reads as a whole number is a model number, everything else a file. "300" is
        // therefore an error and not a file name, while "12.5" is taken as a file.
        if (fixed(rest, 0, &n)) {
            if (n < 1 || n > 255)
                return fail("model numbers go from 1 to 255");
            sc->model = (int)n;
            return true;
        }
        sc->model_file = rest;
        return true;
    }
};

int SCENARIO_Parse(const std::string &text, const std::string &name, u32 max_ms, Scenario *out,
                   std::vector<std::string> *errors)
{
    *out = Scenario();
    Parser p;
    p.name = name;
    p.max_ms = max_ms;
    p.sc = out;
    p.errors = errors;
    // The list may already hold messages, so success means that none were added, not that it is
    // empty.
    size_t errors_before = errors->size();
    u32 last = 0;
    size_t pos = 0;
    // The last line counts even without a newline. pos then moves to one past the end, which stops
    // the loop.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos)
            nl = text.size();
        std::string raw = text.substr(pos, nl - pos);
        pos = nl + 1;
        p.line++;
        // A '#' starts a comment anywhere in the line, so no command or model file name can
        // contain one.
        size_t hash = raw.find('#');
        std::string l = trim(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (l.empty())
            continue;
        std::vector<std::string> w = words(l);
        std::string first = lower(w[0]);
        if (first == "model") {
            // Skips the five letters of "model". The line has no time and may stand anywhere in
            // the file.
            p.model(trim(l.substr(5)));
            continue;
        }
        if (first != "at" && first != "after") {
            p.fail("unknown word '" + w[0] + "' (a step starts with 'at' or 'after')");
            continue;
        }
        // The first colon ends the time. Later ones belong to the command, as in "expect Timer1 =
        // 1:30".
        size_t colon = l.find(':');
        if (colon == std::string::npos) {
            p.fail("a step is 'at TIME: COMMAND'");
            continue;
        }
        u32 t;
        std::string why;
        if (!duration(l.substr(first.size(), colon - first.size()), &t, &why)) {
            p.fail(why);
            continue;
        }
        // Counts from the start of the step before, not from the end of its presses: "after 500
        // ms" behind a hold of 1 s at 2 s gives 2500 ms, while the button is still down.
        if (first == "after")
            t += last;
        else if (t < last) {
            p.fail("time goes backwards: " + trim(l.substr(2, colon - 2)) + " is before the step before it");
            continue;
        }
        if (t > max_ms) {
            p.fail("the step comes after the time limit (" + std::to_string(max_ms / 1000) + " s, --max-time)");
            continue;
        }
        // Moved on before the command is parsed, so a bad command does not upset the times of
        // later steps. A line whose time was refused leaves it alone.
        last = t;
        p.command(t, trim(l.substr(colon + 1)));
    }
    // Puts queued releases in their place. A hold of 1 s at 0 ms queues its release before a step
    // at 500 ms is read, and here that step moves in front of it. Events of the same time keep the
    // order in which they were added.
    std::stable_sort(p.pending.begin(), p.pending.end(),
                     [](const std::pair<int, SimEvent> &a, const std::pair<int, SimEvent> &b) {
                         return a.second.at != b.second.at ? a.second.at < b.second.at : a.first < b.first;
                     });
    for (auto &e : p.pending) {
        // Step times were checked above, so what is caught here comes from presses and holds that
        // run on. The message takes the line of that step.
        if (e.second.at > max_ms) {
            p.line = e.second.line;
            p.fail("the step lasts past the time limit (" + std::to_string(max_ms / 1000) + " s, --max-time)");
            // The events are in order of time, so all that follow are past the limit too and one
            // message is enough.
            break;
        }
        out->events.push_back(e.second);
    }
    // The time of the last event, releases included; 0 when there is none.
    out->end = out->events.empty() ? 0 : out->events.back().at;
    // On failure the steps that could be read are still in out, so a caller must go by this result
    // before using them.
    return errors->size() == errors_before;
}
