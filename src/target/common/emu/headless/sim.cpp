/* orvalinth-sim: the real firmware on the headless host, driven by a
 * scenario file, faster than real time.
 *
 * The firmware runs on a scratch copy of the data directory (or, with
 * --write, on the directory itself). Its start-up and main loop are the
 * emulator's; the host calls back here once per virtual millisecond, where
 * the scenario's steps act (sticks, switches, buttons, telemetry, battery,
 * pages, screens, expectations, power-off) and the outputs are written
 * (channel values as CSV, every radio packet decoded, screens). */
#include "config/language.h"
#include "gui/gui.h"
#include "inputs.h"
#include "main.h"
#include "mixer.h"
#include "model.h"
#include "pages/128x64x1/pages.h"
#include "target/common/emu/emu.h"
#include "target/common/emu/headless/headless.h"
#include "target/common/emu/headless/scenario.h"
#include "telemetry.h"
#include "timer.h"
#include "tx.h"
#include <dirent.h>
#include <errno.h>
#include <ftw.h>
#include <limits.h>
#include <math.h>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

int firmware_main(void); /* src/main.cpp, compiled under this name */
extern const char *PAGE_BuildVersion;

#ifndef ORV_DATA_DIR
// The default is a relative path, so prepare resolves it against the directory the program was
// started in.
#define ORV_DATA_DIR "filesystem/devo12e"
#endif

#define PROGRAM "orvalinth-sim"
#define DEFAULT_MAX_S 3600
// Wall-clock seconds between two looks of the watchdog. The look after the clock stops may still
// see progress since the one before, so a stalled run ends 10 to 20 seconds after its clock
// stopped.
#define WATCHDOG_S 10

// EXIT_BAD differs from EXIT_FAILED in more than the number: finish deletes the output files of a
// run that ends with it.
enum { EXIT_HELD = 0, EXIT_FAILED = 1, EXIT_BAD = 2 };

// The host's callbacks carry no context pointer, so the state of the one run is kept here for the
// SIM_ functions, the steps and finish.
static struct {
    /* the command line */
    std::string data, script, csv, screens, radio;
    u32 max_ms = DEFAULT_MAX_S * 1000u;
    u32 csv_interval = 0; /* 0: a row per mixer run */
    int write = 0, quiet = 0;
    /* the run */
    Scenario sc;
    // Index of the first event that has not been started. run_due moves it forward, and whatever
    // lies behind it at power-off is reported as not run.
    size_t next = 0;
    // Parallel to logical_input: entry i here is the value for the stick at entry i there, so the
    // two are filled and cleared together.
    std::vector<s32> logical; /* stick values by function, waiting for the stick mode */
    std::vector<int> logical_input;
    FILE *csv_fh = NULL, *radio_fh = NULL;
    // Filled by open_output, so that finish knows what to delete after EXIT_BAD.
    std::vector<std::string> written; /* output files made by this run */
    std::string workdir;              /* the temporary directory the firmware runs in */
    std::string cwd;                  /* where the program was started */
    int expects = 0, failed = 0;
    int powering_off = 0;
    int finishing = 0;
    int made_screens = 0; /* the screens directory was made by this run */
    /* --write with a model line: tx.ini as it was, and as the runner made it,
     * put back when the run ends without the firmware's own power-off */
    std::string tx_path, tx_before, tx_made;
    // tx_restore is set once tx_made has been read back, and cleared by a power-off or by the
    // restoring itself.
    int tx_existed = 0, tx_restore = 0;
} sim;

// Declared early because the steps and the tick callbacks end the run from deep inside the
// firmware's call chain.
[[noreturn]] static void finish(int status);

static void say(const std::string &s) { fprintf(stderr, PROGRAM ": %s\n", s.c_str()); }

static std::string at_line(int line) { return sim.script + ":" + std::to_string(line) + ": "; }

// Splits whole milliseconds without rounding: 12034 gives 12 and 34, printed as "12.034 s".
static std::string fmt_ms(u32 ms)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "%u.%03u s", ms / 1000, ms % 1000);
    return buf;
}

/* ---- files and directories ---- */

static std::string absolute(const std::string &p)
{
    // An empty path stays empty, because empty means that the output was not asked for. Joined to
    // the start directory it would look like a request.
    if (p.empty() || p[0] == '/')
        return p;
    return sim.cwd + "/" + p;
}

static std::string dir_of(const std::string &p)
{
    // "a.csv" gives ".", "/a.csv" gives "/" and "out/a.csv" gives "out".
    size_t s = p.rfind('/');
    return s == std::string::npos ? "." : s == 0 ? "/" : p.substr(0, s);
}

static int is_dir(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static int is_file(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

/* An output file can be made: it is a writable file, or its directory is writable. */
static int writable_file(const std::string &p)
{
    // A directory can pass the access test below, but cannot be opened as an output file.
    if (is_dir(p))
        return 0;
    if (access(p.c_str(), F_OK) == 0)
        return access(p.c_str(), W_OK) == 0;
    // Making a new entry takes write and search permission on the directory that will hold it.
    return is_dir(dir_of(p)) && access(dir_of(p).c_str(), W_OK | X_OK) == 0;
}

/* The two paths name one file (one that exists, or the same path). */
static int same_file(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    // Equal text settles it even for a file that does not exist yet, which stat could not compare.
    if (a == b)
        return 1;
    // Device and inode together identify a file, so links and other spellings of an existing path
    // are recognised too.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Returns 1 when the whole file was read. If the file cannot be opened, out keeps its old content;
// after a read error it holds the part read so far.
static int read_file(const std::string &p, std::string *out)
{
    FILE *fh = fopen(p.c_str(), "rb");
    if (!fh)
        return 0;
    char buf[8192];
    size_t n;
    out->clear();
    while ((n = fread(buf, 1, sizeof(buf), fh)) > 0)
        out->append(buf, n);
    // fread returns 0 both at the end and on an error, so ferror has to tell them apart.
    int ok = !ferror(fh);
    fclose(fh);
    return ok;
}

static int copy_file(const std::string &from, const std::string &to)
{
    std::string s;
    if (!read_file(from, &s))
        return 0;
    FILE *fh = fopen(to.c_str(), "wb");
    if (!fh)
        return 0;
    int ok = fwrite(s.data(), 1, s.size(), fh) == s.size();
    // fclose comes first in the condition so that the file is closed even after a short write. It
    // also flushes the last bytes, so its failure counts as a failed copy.
    return fclose(fh) == 0 && ok;
}

/* Copies the regular files and directories under `from` (links are followed). */
static int copy_tree(const std::string &from, const std::string &to)
{
    // A directory that is already there is accepted and filled.
    if (mkdir(to.c_str(), 0755) != 0 && errno != EEXIST)
        return 0;
    DIR *d = opendir(from.c_str());
    if (!d)
        return 0;
    int ok = 1;
    struct dirent *e;
    // The names are gathered and the directory closed before anything is copied, so the recursion
    // holds no directory handle open at any depth.
    std::vector<std::string> names;
    while ((e = readdir(d)) != NULL)
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
            names.push_back(e->d_name);
    closedir(d);
    // One failed entry makes the result 0, but the remaining entries are still copied. What is
    // neither a directory nor a regular file, a dangling link for instance, is skipped without
    // counting as a failure.
    for (const std::string &n : names) {
        std::string f = from + "/" + n, t = to + "/" + n;
        if (is_dir(f))
            ok &= copy_tree(f, t);
        else if (is_file(f))
            ok &= copy_file(f, t);
    }
    return ok;
}

static int remove_entry(const char *path, const struct stat *st, int flag, struct FTW *ftw)
{
    (void)st;
    (void)flag;
    (void)ftw;
    remove(path);
    // Zero keeps nftw walking, so an entry that cannot be removed does not stop the removal of the
    // others.
    return 0;
}

// FTW_DEPTH visits the content before its directory, which must be empty to be removed. FTW_PHYS
// does not follow links: with --write the work directory holds a link to the user's data
// directory, and following it would delete that data.
static void remove_tree(const std::string &p) { nftw(p.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

/* Replaces the file by text through a temporary file and a rename. */
static int replace_file(const std::string &path, const std::string &text)
{
    // The temporary file lies beside the target, so the rename stays within one directory and the
    // old file remains whole until the new one is complete.
    std::string tmp = path + ".sim.tmp";
    FILE *fh = fopen(tmp.c_str(), "wb");
    if (!fh)
        return 0;
    int ok = fwrite(text.data(), 1, text.size(), fh) == text.size();
    ok &= fclose(fh) == 0;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        remove(tmp.c_str());
        return 0;
    }
    return 1;
}

/* Makes model n the current one in tx.ini (its first section), keeping every other line. */
static int set_current_model(const std::string &txini, int n)
{
    std::string text, out;
    // The result is not checked: when there is no tx.ini the text stays empty, and the file
    // written below consists of the current_model line alone.
    read_file(txini, &text);
    int done = 0, in_head = 1;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // The last line may lack its newline. It is then taken up to the end of the text, and gets
        // a newline in the output.
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        size_t k = line.find_first_not_of(" \t");
        // From the first section header on, a key of the same name belongs to that section and
        // must stay as it is.
        if (k != std::string::npos && line[k] == '[')
            in_head = 0;
        size_t eq = line.find('=');
        if (in_head && !done && eq != std::string::npos) {
            std::string key = line.substr(0, eq);
            key.erase(0, key.find_first_not_of(" \t"));
            key.erase(key.find_last_not_of(" \t") + 1);
            // Blanks around the key and its case do not matter: with n = 5, " Current_Model = 2"
            // is replaced by "current_model=5". Later matches are kept, since done is then set.
            if (strcasecmp(key.c_str(), "current_model") == 0) {
                out += "current_model=" + std::to_string(n) + "\n";
                done = 1;
                continue;
            }
        }
        out += line + "\n";
    }
    // Put in front of everything, the new line cannot fall into a section.
    if (!done)
        out = "current_model=" + std::to_string(n) + "\n" + out;
    return replace_file(txini, out);
}

/* The model line's change of the user's tx.ini is undone unless the
 * firmware powered off (then what it saved stays, as on the transmitter);
 * a file the firmware wrote meanwhile is left as it is. */
static void restore_tx(void)
{
    std::string now;
    if (!sim.tx_restore || !read_file(sim.tx_path, &now) || now != sim.tx_made)
        return;
    // Cleared before the attempt, so a failed one is reported once and not repeated.
    sim.tx_restore = 0;
    // If there was no tx.ini before the run, putting it back means deleting the one the runner
    // made.
    if (sim.tx_existed ? !replace_file(sim.tx_path, sim.tx_before) : remove(sim.tx_path.c_str()) != 0)
        say("cannot put back " + sim.tx_path + ": " + strerror(errno));
}

/* ---- outputs ---- */

static FILE *open_output(const std::string &p)
{
    FILE *fh = fopen(p.c_str(), "wb");
    // Opening has already created or emptied the file, so it is recorded at once and not when its
    // writing succeeds.
    if (fh)
        sim.written.push_back(p);
    return fh;
}

// The columns must keep the order and the filters of csv_row, which walks the same ranges without
// names. A change to one loop needs the same change in the other.
static void csv_header(void)
{
    char buf[32];
    std::string h = "time_ms";
    CONFIG_EnableLanguage(0);
    for (int i = INP_AILERON; i <= INP_AUX7; i++)
        h += std::string(",") + INPUT_SourceNameReal(buf, (unsigned)i);
    // A switch has one input per position. Taking the position-0 input alone gives one column per
    // switch, so a three-position switch fills one column with 0, 1 or 2.
    for (int i = INP_RUD_DR0; i < INP_LAST; i++)
        if (INPUT_SwitchPos((unsigned)i) == 0)
            h += std::string(",") + INPUT_SourceNameAbbrevSwitchReal(buf, (unsigned)i);
    CONFIG_EnableLanguage(1);
    for (int i = 1; i <= OUTPUT_CHANNEL_COUNT; i++)
        h += ",Ch" + std::to_string(i);
    for (int i = 1; i <= VIRTUAL_CHANNEL_COUNT; i++)
        h += ",Virt" + std::to_string(i);
    fprintf(sim.csv_fh, "%s\n", h.c_str());
}

/* Writes n in decimal; returns the end. */
static char *put_uint(char *p, u32 n)
{
    // Ten digits hold the largest u32, 4294967295.
    char digits[10];
    int k = 0;
    // The digits come out lowest first: 305 is stored as 5, 0, 3 and written backwards. The loop
    // tests at its end so that 0 still yields one digit.
    do {
        digits[k++] = (char)('0' + n % 10);
        n /= 10;
    } while (n);
    while (k)
        *p++ = digits[--k];
    return p;
}

/* A channel value as percent with two decimals (a row per mixer run makes
 * this the runner's busiest code: no printf). */
static char *put_value(char *p, s32 v)
{
    *p++ = ',';
    // The sign is written apart from the digits because the whole part may be zero: -5 becomes
    // "-0.05". With -1234, m is 1234 and the text is "-12.34".
    u32 m = (u32)v;
    if (v < 0) {
        *p++ = '-';
        // Negating as unsigned is defined for the most negative s32 too, where a signed negation
        // would overflow.
        m = 0u - m;
    }
    p = put_uint(p, m / 100);
    *p++ = '.';
    *p++ = (char)('0' + m % 100 / 10);
    *p++ = (char)('0' + m % 10);
    return p;
}

// The positions of a switch are consecutive inputs starting at first. The first one that reads
// above zero gives the position, and 0 is returned when none does.
static int switch_position(int first)
{
    int n = INPUT_NumSwitchPos((unsigned)first);
    for (int k = 0; k < n; k++)
        if (CHAN_ReadInput(first + k) > 0)
            return k;
    return 0;
}

static void csv_row(u32 ms)
{
    // The row is built in one buffer and handed over by a single fwrite, in the column order of
    // csv_header.
    char line[512];
    char *p = put_uint(line, ms);
    volatile s32 *raw = MIXER_GetInputs();
    for (int i = INP_AILERON; i <= INP_AUX7; i++)
        p = put_value(p, raw[i]);
    for (int i = INP_RUD_DR0; i < INP_LAST; i++)
        if (INPUT_SwitchPos((unsigned)i) == 0) {
            *p++ = ',';
            p = put_uint(p, (u32)switch_position(i));
        }
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        p = put_value(p, Channels[i]);
    // Virtual channels are read from the mixer's input array, from SRC_VIRT1 on, while the output
    // channels above come from Channels.
    for (int i = 0; i < VIRTUAL_CHANNEL_COUNT; i++)
        p = put_value(p, raw[SRC_VIRT1 + i]);
    *p++ = '\n';
    fwrite(line, 1, (size_t)(p - line), sim.csv_fh);
}

void SIM_Output(const char *line)
{
    if (!sim.radio_fh)
        return;
    // The virtual clock in microseconds is printed as milliseconds with three decimals: 1234567
    // becomes "1234.567".
    u64 us = HEADLESS_Micros();
    fprintf(sim.radio_fh, "%llu.%03llu %s\n", (unsigned long long)(us / 1000), (unsigned long long)(us % 1000), line);
}

void SIM_Packet(const struct RadioPacket *pkt)
{
    if (!sim.radio_fh)
        return;
    char line[400];
    RADIOLOG_Format(pkt, line, sizeof(line));
    SIM_Output(line);
}

// Fits SIM_Packet to the callback form RADIOLOG_Init takes; the context is not needed because the
// state is global.
static void radio_sink(const struct RadioPacket *p, void *ctx)
{
    (void)ctx;
    SIM_Packet(p);
}

/* ---- the steps ---- */

[[noreturn]] static void step_error(const SimEvent &e, const std::string &why)
{
    fprintf(stderr, "%s%s: %s\n", at_line(e.line).c_str(), e.text.c_str(), why.c_str());
    // A step that cannot be carried out makes the whole scenario bad, so the outputs are deleted.
    // A failed expectation, in contrast, is counted and the run goes on.
    finish(EXIT_BAD);
}

// A name may stand for a value in several telemetry families. Which id applies is decided when the
// step runs, from the current telemetry type; NULL means this family has no value of that name.
static const SimTelemRef *telem_ref(const SimEvent &e)
{
    for (const SimTelemRef &r : e.telem)
        if (r.family == TELEMETRY_Type())
            return &r;
    return NULL;
}

// Whatever is neither DSM nor FrSky is named DEVO.
static const char *family_name(int f) { return f == TELEM_DSM ? "DSM" : f == TELEM_FRSKY ? "FrSky" : "DEVO"; }

/* What the telemetry pages show for a stored value, as a number, in metric
 * units and Celsius. */
static int telem_shown(int id, s32 raw, double *out)
{
    char buf[64];
    u8 units = Transmitter.telem;
    // The firmware's own formatting does the conversion, so its unit setting is changed for the
    // length of the call and must be put back below, or the run would go on with other units than
    // the user's.
    Transmitter.telem = (u8)(units & ~(TELEMUNIT_FEET | TELEMUNIT_FAHRENHEIT));
    CONFIG_EnableLanguage(0);
    TELEMETRY_GetValueStrByValue(buf, id, raw);
    CONFIG_EnableLanguage(1);
    Transmitter.telem = units;
    char *end;
    *out = strtod(buf, &end);
    // strtod stops at the first character that is not part of a number, so "11.1V" gives 11.1. If
    // it did not move at all, the text shows no number and the result is 0.
    return end != buf;
}

/* The stored value that shows as `want`: the display is monotonic in the
 * stored value over its range, so halving finds it. */
static int telem_stored(int id, double want, s32 *raw)
{
    s32 lo = TELEMETRY_GetMinValue(id), hi = TELEMETRY_GetMaxValue(id);
    double v;
    if (lo >= hi || !telem_shown(id, lo, &v)) {
        /* states and counts without a range: the number itself */
        *raw = (s32)want;
        // Without a range just whole numbers can be stored: 3 is accepted, while 3.5 is cut to 3
        // and refused.
        return (double)*raw == want;
    }
    // The search reaches one span beyond both limits: a range of 0 to 100 is searched from -100 to
    // 200.
    s32 span = hi - lo;
    lo -= span;
    hi += span;
    while (lo < hi) {
        s32 mid = lo + (hi - lo) / 2;
        // Looks for the lowest stored value that shows at least the wanted number. If a value
        // shows a tenth of what is stored, 11.1 leads to 111. The small allowance absorbs the
        // rounding of decimal text.
        if (telem_shown(id, mid, &v) && v + 1e-9 >= want)
            hi = mid;
        else
            lo = mid + 1;
    }
    *raw = lo;
    // The search ends somewhere even when no stored value fits, so the result is checked. In the
    // same example 11.15 leads to 112, which shows 11.2 and is refused.
    return telem_shown(id, lo, &v) && fabs(v - want) <= 1e-9 * (fabs(want) + 1);
}

static void run_telemetry(const SimEvent &e)
{
    const SimTelemRef *r = telem_ref(e);
    if (!r)
        step_error(e, std::string("the model's telemetry (") + family_name(TELEMETRY_Type()) + ") has no such value");
    s32 raw;
    if (!telem_stored(r->id, e.number, &raw))
        step_error(e, "the value cannot be shown exactly (too many decimals, or out of its range)");
    // The array takes the stored form, not the number of the scenario; telem_stored has converted
    // it.
    Telemetry.value[r->id] = raw;
    TELEMETRY_SetUpdated(r->id);
}

/* Opens a page the way its menus do: from the main page through the main
 * menu and the model or transmitter menu, so that EXIT goes back the same
 * way and the page stack is as deep as a user's. */
static void run_page(const SimEvent &e)
{
    if (!MAIN_SettingsLoaded())
        step_error(e, "the transmitter is not running its pages yet");
    /* the menu bits of a page are the mixer modes it is listed in */
    u8 menu = pages[e.target].menu;
    // A page without mode bits is not tied to a mixer mode and passes.
    if ((menu & MENU_MODE_MASK) && !(menu & Model.mixer_mode))
        step_error(e, "the page is not in the menus of this model's mixer mode");
    if (PAGE_GetModal() || GUI_IsModal())
        step_error(e, "a dialog is open (close it first)");
    // Bounded by the stack size, so a pop that does not lower the depth cannot keep the loop
    // running.
    for (int i = 0; i < PAGE_STACK_SIZE && PAGE_StackDepth() > 0; i++)
        PAGE_Pop();
    if (PAGE_GetID() != PAGEID_MAIN)
        PAGE_ChangeByID(PAGEID_MAIN, 0);
    // A page of the model menu ends up above the main page, the main menu and the model menu. The
    // main page itself needs no push, and the main menu just this one.
    if (e.target != PAGEID_MAIN)
        PAGE_PushByID(PAGEID_MENU, 0);
    if ((menu & MENU_MASK) == MENU_MODEL)
        PAGE_PushByID(PAGEID_MODELMNU, 0);
    else if ((menu & MENU_MASK) == MENU_TX)
        PAGE_PushByID(PAGEID_TXMENU, 0);
    if (e.target != PAGEID_MAIN && e.target != PAGEID_MENU)
        PAGE_PushByID((enum PageID)e.target, 0);
    // The pushes report nothing here, so the current page is compared with the wanted one.
    if (PAGE_GetID() != e.target)
        step_error(e, "the page could not be opened");
}

static void run_screen(const SimEvent &e)
{
    // Without --screens the step does nothing and is no error, so the same scenario also runs when
    // no pictures are wanted.
    if (sim.screens.empty())
        return;
    std::string path = sim.screens + "/" + e.text;
    FILE *fh = open_output(path);
    int ok = fh != NULL;
    if (fh) {
        // The last four characters choose the format: "main.png" gives ".png", and other endings
        // are written as PBM. The name must have at least four characters, or substr throws.
        std::string l = e.text.substr(e.text.size() - 4);
        ok = strcasecmp(l.c_str(), ".png") == 0 ? EMU_WriteFramePNG(fh) : EMU_WriteFramePBM(fh);
        // The file is closed whatever the writer returned, and a failed flush counts as a failed
        // write.
        ok &= fclose(fh) == 0;
    }
    if (!ok)
        step_error(e, "cannot write " + path + ": " + strerror(errno));
}

/* The value an expectation reads, and its text for a message. */
static int expect_actual(const SimEvent &e, double *v, std::string *shown)
{
    char buf[64];
    volatile s32 *raw = MIXER_GetInputs();
    switch (e.what) {
    // The mixer counts in hundredths of a percent, so -10000 is read as -100.0. Timers count
    // milliseconds and are divided by 1000 to give seconds.
    case SIMQ_CHANNEL: *v = Channels[e.target] / 100.0; break;
    case SIMQ_VIRTUAL: *v = raw[SRC_VIRT1 + e.target] / 100.0; break;
    case SIMQ_ANALOG: *v = raw[e.target] / 100.0; break;
    case SIMQ_PHYSICAL: *v = CHAN_ReadInput(e.target) / 100.0; break;
    case SIMQ_SWITCH: *v = switch_position(e.target); break;
    case SIMQ_TIMER: *v = TIMER_GetValue((unsigned)e.target) / 1000.0; break;
    case SIMQ_PAGE: *v = PAGE_GetID(); break;
    case SIMQ_TELEMETRY: {
        const SimTelemRef *r = telem_ref(e);
        if (!r) {
            *shown = std::string("the model's telemetry (") + family_name(TELEMETRY_Type()) + ") has no such value";
            return 0;
        }
        // Reads the value through the same display text that telem_stored searches, so a number
        // set by a telemetry step compares equal when it is expected later.
        if (!telem_shown(r->id, TELEMETRY_GetValue(r->id), v)) {
            *shown = "it shows no number";
            return 0;
        }
        break;
    }
    }
    if (e.what == SIMQ_PAGE)
        snprintf(buf, sizeof(buf), "the page is %s", SCENARIO_PageName(PAGE_GetID()));
    else if (e.what == SIMQ_TIMER)
        snprintf(buf, sizeof(buf), "it is %.3f s", *v);
    else if (e.what == SIMQ_SWITCH)
        snprintf(buf, sizeof(buf), "it is in position %d", (int)*v);
    else
        snprintf(buf, sizeof(buf), "it is %.2f", *v);
    *shown = buf;
    return 1;
}

static void run_expect(const SimEvent &e, u32 ms)
{
    double v = 0;
    std::string shown;
    // A result of 0 means there is no number to compare. The expectation then counts as failed,
    // with the reason in shown.
    int ok = expect_actual(e, &v, &shown);
    if (ok) {
        double d = v - e.number;
        // Page ids have no meaningful distance, so the difference becomes 0 for the right page and
        // 1 for another, and the = and != cases below work unchanged.
        if (e.what == SIMQ_PAGE)
            d = (int)v == e.target ? 0 : 1;
        // With "Ch3 = -100 +- 1" a reading of -99.20 differs by 0.8 and holds, while -98.50
        // differs by 1.5 and fails.
        double tol = e.tol + 1e-9; /* values are read back from decimal text */
        switch (e.op) {
        case SIMOP_EQ: ok = fabs(d) <= tol; break;
        case SIMOP_NE: ok = fabs(d) > tol; break;
        // The ordering operators do not use the step's tolerance. <= and >= still allow the tiny
        // rounding difference, while < and > compare strictly.
        case SIMOP_LT: ok = d < 0; break;
        case SIMOP_LE: ok = d <= 1e-9; break;
        case SIMOP_GT: ok = d > 0; break;
        case SIMOP_GE: ok = d >= -1e-9; break;
        }
    }
    sim.expects++;
    if (!ok) {
        sim.failed++;
        fprintf(stderr, "%s%s failed at %s: %s\n", at_line(e.line).c_str(), e.text.c_str(), fmt_ms(ms).c_str(),
                shown.c_str());
    }
}

static void apply_logical(void)
{
    /* a stick named by its function moves the physical stick that carries it */
    if (sim.logical_input.empty() || !MAIN_SettingsLoaded())
        return;
    // Entries are applied in the order they were queued, so the last value for a stick wins.
    for (size_t i = 0; i < sim.logical_input.size(); i++) {
        int in = (int)MIXER_MapChannel((unsigned)sim.logical_input[i]);
        // Inputs are numbered from 1 but the array and the bit mask start at 0: input 3 uses
        // exact[2] and the bit 1 << 2.
        gui.exact[in - 1] = sim.logical[i];
        gui.exact_set |= (u8)(1u << (in - 1));
    }
    // Emptied once applied; otherwise the old values would be written again before each tick and
    // override later steps.
    sim.logical_input.clear();
    sim.logical.clear();
}

static void run(const SimEvent &e, u32 ms)
{
    switch (e.kind) {
    case SIM_ANALOG:
        if (e.logical) {
            // The value goes through the queue even when the settings are loaded, in which case
            // apply_logical empties it at once. Before that it waits, since the mapping to a
            // physical stick depends on the loaded stick mode.
            sim.logical_input.push_back(e.target);
            sim.logical.push_back(e.value);
            apply_logical();
        } else {
            gui.exact[e.target - 1] = e.value;
            gui.exact_set |= (u8)(1u << (e.target - 1));
        }
        break;
    case SIM_SWITCH: {
        int *counter = EMU_SwitchCounter(e.target);
        *counter = e.value;
        // gui.dr is written along with gui.ail_dr, so after the step both hold the same position.
        if (counter == &gui.ail_dr)
            gui.dr = e.value;
        break;
    }
    case SIM_BUTTONS:
        // Just the bits of this step change, so buttons held by other steps stay down: with 1 and
        // 4 down the mask is 5, and releasing 1 leaves 4.
        if (e.value)
            gui.buttons |= e.buttons;
        else
            gui.buttons &= ~e.buttons;
        break;
    case SIM_TELEMETRY: run_telemetry(e); break;
    case SIM_BATTERY: HEADLESS_SetBattery((unsigned)e.value); break;
    case SIM_PAGE: run_page(e); break;
    case SIM_SCREEN: run_screen(e); break;
    case SIM_EXPECT: run_expect(e, ms); break;
    case SIM_POWER_OFF:
        // This is a request to the firmware, not the end of the run. The ticks go on until
        // SIM_PoweredOff is called or the time limit is reached.
        gui.powerdown = 1;
        sim.powering_off = 1;
        break;
    }
}

// The events must be sorted by time, as the loop stops at the first one that lies ahead. Steps
// with the same time run in the same call, in their order in the list.
static void run_due(u32 ms)
{
    while (sim.next < sim.sc.events.size() && sim.sc.events[sim.next].at <= ms) {
        const SimEvent &e = sim.sc.events[sim.next++];
        run(e, ms);
    }
}

/* ---- the host's calls ---- */

void SIM_PowerOn(void) { run_due(0); }

void SIM_BeforeTick(u32 ms)
{
    // Queued stick values go first, so that a step due in this millisecond acts on them or
    // replaces them.
    apply_logical();
    run_due(ms);
}

void SIM_AfterTick(u32 ms, int mixer_ran)
{
    /* every millisecond counts, also those of a bus wait that never ends */
    if (ms > sim.max_ms) {
        say("stopped at the time limit of " + fmt_ms(sim.max_ms) + " (--max-time): the transmitter " +
            (sim.powering_off ? "did not finish powering off" : "was still running"));
        // The time limit gives EXIT_FAILED, so the CSV and radio files written up to here are
        // kept.
        finish(EXIT_FAILED);
    }
    // With an interval of 20, rows are written at 20, 40, 60 ms and so on, whether the mixer ran
    // or not. Without one, a row follows each tick in which it ran.
    if (sim.csv_fh && (sim.csv_interval ? ms % sim.csv_interval == 0 : mixer_ran))
        csv_row(ms);
    /* without a power-off the run ends with its last step */
    if (!sim.sc.power_off && sim.next >= sim.sc.events.size() && ms >= sim.sc.end)
        finish(sim.failed ? EXIT_FAILED : EXIT_HELD);
}

void SIM_PoweredOff(void)
{
    // The firmware has shut down by itself, so finish must leave tx.ini as it was saved.
    sim.tx_restore = 0;
    int unrun = 0;
    for (size_t i = sim.next; i < sim.sc.events.size(); i++) {
        const SimEvent &e = sim.sc.events[i];
        // A press or hold is followed by an event of its own for the release, which may well fall
        // after the power-off.
        if (e.kind == SIM_BUTTONS && !e.value)
            continue; /* releases after the end do not matter */
        fprintf(stderr, "%s%s: not run: the transmitter had powered off at %s\n", at_line(e.line).c_str(),
                e.text.c_str(), fmt_ms((u32)(HEADLESS_Micros() / 1000)).c_str());
        unrun++;
    }
    // A step that was not run fails the scenario even if the expectations that were reached all
    // held.
    finish(sim.failed || unrun ? EXIT_FAILED : EXIT_HELD);
}

[[noreturn]] static void finish(int status)
{
    // Reached when finish is called again while it is still working; _exit leaves at once instead
    // of closing and deleting a second time.
    if (sim.finishing)
        _exit(status); /* a failure while finishing */
    sim.finishing = 1;
    fflush(stdout);
    int out_ok = 1;
    if (sim.csv_fh)
        out_ok &= fclose(sim.csv_fh) == 0;
    if (sim.radio_fh)
        out_ok &= fclose(sim.radio_fh) == 0;
    // Closing writes out the last buffered data, so a full disk may show up here first. The status
    // then becomes EXIT_BAD, and the incomplete files are deleted below.
    if (!out_ok && status != EXIT_BAD) {
        say("an output file could not be written completely");
        status = EXIT_BAD;
    }
    if (status == EXIT_BAD) {
        for (const std::string &f : sim.written)
            remove(f.c_str());
        // rmdir removes just an empty directory, so it has to come after the files, and it leaves
        // the directory alone if something else was put there.
        if (sim.made_screens)
            rmdir(sim.screens.c_str());
    }
    restore_tx();
    // Leaves the temporary directory before it is deleted.
    if (chdir(sim.cwd.c_str()) != 0) {
        /* the temporary directory is removed by its absolute path anyway */
    }
    if (!sim.workdir.empty())
        remove_tree(sim.workdir);
    u32 ms = (u32)(HEADLESS_Micros() / 1000);
    // After EXIT_BAD the reason has already been printed, so no summary follows.
    if (status != EXIT_BAD) {
        std::string s = fmt_ms(ms) + " simulated";
        if (sim.expects)
            s += sim.failed
                     ? ", " + std::to_string(sim.failed) + " of " + std::to_string(sim.expects) + " expectations failed"
                     : ", " + std::to_string(sim.expects) + " expectations held";
        say(s);
    }
    exit(status);
}

/* A run whose virtual clock has stopped (firmware code looping without ever
 * idling) is ended from a wall-clock alarm. */
static void watchdog(int sig)
{
    (void)sig;
    // This starting value is not an expected tick count, so the first alarm merely records the
    // clock.
    static u32 seen = (u32)-1;
    u32 now = HEADLESS_Ticks();
    if (now == seen) {
        static const char msg[] = PROGRAM ": the transmitter's clock stopped: firmware code runs on without idling\n";
        // This runs inside a signal handler, where printf and exit are not allowed. write and
        // _exit are async-signal-safe.
        ssize_t n = write(2, msg, sizeof(msg) - 1);
        (void)n;
        _exit(EXIT_FAILED);
    }
    seen = now;
}

/* ---- the command line ---- */

static void usage(FILE *fh)
{
    fprintf(fh,
            "Usage: " PROGRAM " [--data DIR] --script FILE [--csv FILE] [--csv-interval MS]\n"
            "                     [--screens DIR] [--radio FILE] [--max-time SECONDS] [--write] [--quiet]\n"
            "Runs the Orvalinth firmware without a window, faster than real time, as a\n"
            "scenario file says, on a scratch copy of the data directory.\n\n"
            "  --data DIR          the data directory (default: the bundled one)\n"
            "  --script FILE       the scenario: one timed step a line\n"
            "  --csv FILE          channel values: a row per mixer run (5 ms)\n"
            "  --csv-interval MS   a row every MS milliseconds instead\n"
            "  --screens DIR       where the scenario's screen steps write PNG or PBM files\n"
            "  --radio FILE        every radio packet, decoded at the chip level\n"
            "  --max-time SECONDS  stop a run at this simulated time (default %d)\n"
            "  --write             work on DIR itself: what the firmware saves stays\n"
            "  --quiet             no firmware console output\n"
            "  --help, --version\n\n"
            "Exit status: 0 every expectation held, 1 one failed (or the run did not end),\n"
            "2 a bad command line or scenario.\n",
            DEFAULT_MAX_S);
}

[[noreturn]] static void bad(const std::string &why)
{
    say(why);
    fprintf(stderr, "Try '" PROGRAM " --help'.\n");
    // Leaves without finish, which is right as long as bad is called before the temporary
    // directory or an output exists. After that point prepare uses say and finish.
    exit(EXIT_BAD);
}

static u32 positive(const std::string &opt, const char *v, u32 max)
{
    char *end;
    // strtoul reports an overflow through errno alone, so an older value must be cleared first.
    errno = 0;
    unsigned long n = strtoul(v, &end, 10);
    // "12x" is refused because end stops at the x, and "-1" because strtoul would accept it and
    // wrap it to a huge number. 0 is refused too; as a CSV interval it stands for a row per mixer
    // run.
    if (!*v || *end || errno || n == 0 || n > max || v[0] == '-')
        bad(opt + " takes a whole number from 1 to " + std::to_string(max) + ", not '" + v + "'");
    return (u32)n;
}

static void parse_args(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Captures i by reference, so taking the value also moves the loop past it.
        auto value = [&](void) -> const char * {
            if (i + 1 >= argc)
                bad(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            exit(0);
        } else if (a == "--version") {
            printf(PROGRAM " %s\n", PAGE_BuildVersion);
            exit(0);
        } else if (a == "--data")
            sim.data = value();
        else if (a == "--script")
            sim.script = value();
        else if (a == "--csv")
            sim.csv = value();
        else if (a == "--csv-interval")
            sim.csv_interval = positive(a, value(), 3600000);
        else if (a == "--screens")
            sim.screens = value();
        else if (a == "--radio")
            sim.radio = value();
        else if (a == "--max-time")
            sim.max_ms = positive(a, value(), 86400) * 1000u;
        else if (a == "--write")
            sim.write = 1;
        else if (a == "--quiet")
            sim.quiet = 1;
        else
            bad("unknown option '" + a + "'");
    }
    if (sim.script.empty())
        bad("no scenario: --script FILE is needed");
    if (sim.write && sim.data.empty())
        bad("--write needs --data DIR: the bundled data directory is never written");
}

/* Checks everything before the run, so that a mistake writes nothing. */
static void prepare(void)
{
    std::string text;
    if (!read_file(sim.script, &text))
        bad("cannot read the scenario " + sim.script + ": " + strerror(errno));
    std::vector<std::string> errors;
    if (!SCENARIO_Parse(text, sim.script, sim.max_ms, &sim.sc, &errors)) {
        // The parser collects the errors of all lines, so one attempt shows them together.
        for (const std::string &e : errors)
            fprintf(stderr, "%s\n", e.c_str());
        exit(EXIT_BAD);
    }
    std::string data = absolute(sim.data.empty() ? ORV_DATA_DIR : sim.data);
    if (!is_dir(data))
        bad("no data directory " + data);
    std::string model_file;
    if (sim.sc.model) {
        // A numbered model must already exist in the data directory, which is checked before
        // anything is copied.
        std::string m = data + "/models/model" + std::to_string(sim.sc.model) + ".ini";
        if (!is_file(m)) {
            fprintf(stderr, "%smodel %d: there is no %s\n", at_line(sim.sc.model_line).c_str(), sim.sc.model,
                    m.c_str());
            exit(EXIT_BAD);
        }
    } else if (!sim.sc.model_file.empty()) {
        // A relative model file is looked up beside the scenario, not in the start directory:
        // "m.ini" named in runs/a.txt means runs/m.ini. The two can therefore be moved together.
        model_file =
            sim.sc.model_file[0] == '/' ? sim.sc.model_file : dir_of(absolute(sim.script)) + "/" + sim.sc.model_file;
        if (!is_file(model_file)) {
            fprintf(stderr, "%smodel %s: no such file\n", at_line(sim.sc.model_line).c_str(), model_file.c_str());
            exit(EXIT_BAD);
        }
        if (sim.write) {
            fprintf(stderr, "%sa model file is tried on a scratch copy only: leave out --write\n",
                    at_line(sim.sc.model_line).c_str());
            exit(EXIT_BAD);
        }
    }
    // The run changes into the temporary directory later, so relative output paths have to be
    // resolved now.
    sim.csv = absolute(sim.csv);
    sim.radio = absolute(sim.radio);
    sim.screens = absolute(sim.screens);
    /* an output over one of the run's own files would destroy it */
    const struct {
        const std::string *path;
        const char *what;
    } outputs[] = {{&sim.csv, "CSV file"}, {&sim.radio, "radio file"}};
    for (const auto &o : outputs) {
        if (o.path->empty())
            continue;
        if (same_file(*o.path, absolute(sim.script)))
            bad("the " + std::string(o.what) + " " + *o.path + " is the scenario itself");
        if (!model_file.empty() && same_file(*o.path, model_file))
            bad("the " + std::string(o.what) + " " + *o.path + " is the scenario's model file");
    }
    // When no radio file was asked for its path is empty; stat fails on that, and the two do not
    // match.
    if (!sim.csv.empty() && same_file(sim.csv, sim.radio))
        bad("the CSV file and the radio file are one file: " + sim.csv);
    if (!sim.csv.empty() && !writable_file(sim.csv))
        bad("cannot write the CSV file " + sim.csv);
    if (!sim.radio.empty() && !writable_file(sim.radio))
        bad("cannot write the radio file " + sim.radio);
    /* a screens directory that does not exist yet is made, once all is checked */
    int make_screens = !sim.screens.empty() && access(sim.screens.c_str(), F_OK) != 0;
    // A missing directory needs an existing, writable parent, as one level is made and no more. An
    // existing one must allow new entries.
    if (!sim.screens.empty() && (make_screens ? !writable_file(sim.screens)
                                              : !is_dir(sim.screens) || access(sim.screens.c_str(), W_OK | X_OK) != 0))
        bad("cannot write screens into " + sim.screens + " (a directory, or one that can be made)");

    /* the firmware enters filesystem/devo12e under its working directory */
    const char *tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" PROGRAM ".XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated copy of
    // the template.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data()))
        bad("cannot make a temporary directory in " + dir_of(templ) + ": " + strerror(errno));
    sim.workdir = buf.data();
    std::string fs = sim.workdir + "/filesystem", dd = fs + "/devo12e";
    int ok = mkdir(fs.c_str(), 0755) == 0;
    if (ok && sim.write) {
        char real[PATH_MAX];
        // With --write the firmware's directory is a link to the real one, so what it saves lands
        // there. The link needs the resolved path, because a relative target would be looked up
        // from the temporary directory.
        ok = realpath(data.c_str(), real) && symlink(real, dd.c_str()) == 0;
    } else if (ok) {
        ok = copy_tree(data, dd);
    }
    if (ok && !model_file.empty()) {
        // The model file takes the place of model 1 in the scratch copy, and 1 becomes the current
        // model below. The data directory's own model 1 is not touched.
        ok = copy_file(model_file, dd + "/models/model1.ini");
        sim.sc.model = 1;
    }
    if (ok && sim.sc.model && sim.write) {
        // The old content must be read before set_current_model changes it through the link.
        sim.tx_path = data + "/tx.ini";
        sim.tx_existed = read_file(sim.tx_path, &sim.tx_before);
    }
    if (ok && sim.sc.model)
        ok = set_current_model(dd + "/tx.ini", sim.sc.model);
    // Reads back what the runner has written, so that restore_tx can tell it from a later save by
    // the firmware.
    if (ok && sim.sc.model && sim.write)
        sim.tx_restore = read_file(sim.tx_path, &sim.tx_made);
    if (!ok) {
        say("cannot prepare the data directory from " + data + ": " + strerror(errno));
        // From here on the temporary directory exists, so errors have to end through finish, which
        // removes it.
        finish(EXIT_BAD);
    }
    if (make_screens) {
        if (mkdir(sim.screens.c_str(), 0755) != 0) {
            say("cannot make " + sim.screens + ": " + strerror(errno));
            finish(EXIT_BAD);
        }
        // Set after a successful mkdir, so finish does not remove a directory the user already
        // had.
        sim.made_screens = 1;
    }
    if (!sim.csv.empty() && !(sim.csv_fh = open_output(sim.csv))) {
        say("cannot write the CSV file " + sim.csv + ": " + strerror(errno));
        finish(EXIT_BAD);
    }
    if (!sim.radio.empty() && !(sim.radio_fh = open_output(sim.radio))) {
        say("cannot write the radio file " + sim.radio + ": " + strerror(errno));
        finish(EXIT_BAD);
    }
    // The firmware opens its files relative to the working directory, so this must happen before
    // it starts.
    if (chdir(sim.workdir.c_str()) != 0) {
        say("cannot enter " + sim.workdir);
        finish(EXIT_BAD);
    }
}

int main(int argc, char **argv)
{
    char cwd[PATH_MAX];
    // Taken before anything else, since absolute() and the return in finish depend on it.
    sim.cwd = getcwd(cwd, sizeof(cwd)) ? cwd : ".";
    parse_args(argc, argv);
    prepare();
    // Static, because the streams use these buffers until finish closes them.
    static char csv_buf[1 << 16], radio_buf[1 << 16];
    if (sim.csv_fh) {
        // setvbuf has to come before the first write to the stream, so the header follows it.
        setvbuf(sim.csv_fh, csv_buf, _IOFBF, sizeof(csv_buf));
        csv_header();
    }
    if (sim.radio_fh) {
        setvbuf(sim.radio_fh, radio_buf, _IOFBF, sizeof(radio_buf));
        fprintf(sim.radio_fh, "# time_ms chip ch power settings len: payload\n");
    }
    HEADLESS_SetConsole(!sim.quiet);
    RADIOLOG_Init(radio_sink, NULL);
    signal(SIGALRM, watchdog);
    struct itimerval it = {{WATCHDOG_S, 0}, {WATCHDOG_S, 0}};
    // ITIMER_REAL counts wall-clock time, so it goes on when the virtual clock does not. The
    // second pair makes the alarm repeat.
    setitimer(ITIMER_REAL, &it, NULL);
    firmware_main();
    finish(EXIT_FAILED); /* the firmware never returns */
}
