/* Scenario files of the runner: any bytes. A scenario the parser accepts has
 * its events in time order within the limit, and every target, value and
 * button inside the range the runner indexes with it; one it refuses has a
 * message naming the file and a line of it. */
#include "pages/128x64x1/pages.h"
#include "target/common/emu/headless/scenario.h"
#include "telemetry.h"
#include <stdlib.h>

// Feeds the input as text to SCENARIO_Parse, under the file name "f" and with this time limit in
// milliseconds, then tests whichever outcome comes back. An accepted text must leave no errors,
// and its events go through check(). A refused one must leave at least one error, each with a
// usable line number. Both paths measure line numbers against the same count, taken from the text
// before parsing.
#define MAX_MS 100000u

static void check(const Scenario &sc, size_t lines)
{
    u32 last = 0;
    for (const SimEvent &e : sc.events) {
        // Equal times are allowed; only a step back in time aborts.
        if (e.at < last || e.at > MAX_MS || e.line < 1 || (size_t)e.line > lines)
            abort();
        last = e.at;
        switch (e.kind) {
        case SIM_ANALOG:
            if (e.target < 1 || e.target > 8 || e.value < -10000 || e.value > 10000)
                abort();
            break;
        case SIM_SWITCH:
            if (e.target < INP_RUD_DR0 || e.target >= INP_LAST || e.value < 0 || e.value > 2)
                abort();
            break;
        case SIM_BUTTONS:
            // At least one button must be set, and only bits 0 to 17 may be.
            if (!e.buttons || (e.buttons & ~0x3FFFFu))
                abort();
            break;
        case SIM_TELEMETRY:
            // Id 0 is refused as well as those from TELEM_VALUE_COUNT up.
            for (const SimTelemRef &r : e.telem)
                if (r.id <= 0 || r.id >= TELEM_VALUE_COUNT)
                    abort();
            if (e.telem.empty())
                abort();
            break;
        case SIM_PAGE:
            if (e.target < 0 || e.target >= PAGEID_LAST)
                abort();
            break;
        case SIM_EXPECT:
            if (e.what == SIMQ_CHANNEL && (e.target < 0 || e.target >= 12))
                abort();
            if (e.what == SIMQ_VIRTUAL && (e.target < 0 || e.target >= 10))
                abort();
            if (e.what == SIMQ_TIMER && (e.target < 0 || e.target >= 4))
                abort();
            if (e.what == SIMQ_PAGE && (e.target < 0 || e.target >= PAGEID_LAST))
                abort();
            if (e.what == SIMQ_TELEMETRY && e.telem.empty())
                abort();
            if (e.tol < 0)
                abort();
            break;
        case SIM_SCREEN:
            // "a/b" and ".x" both abort, and so does an empty text.
            if (e.text.empty() || e.text.find('/') != std::string::npos || e.text[0] == '.')
                abort();
            break;
        default: break;
        }
    }
    if (sc.model < 0 || sc.model > 255)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text((const char *)data, size);
    // Starts at 1 so that a last line without a newline counts: "a\nb" has 2 lines, and so has
    // "a\n".
    size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    Scenario sc;
    std::vector<std::string> errors;
    if (SCENARIO_Parse(text, "f", MAX_MS, &sc, &errors)) {
        if (!errors.empty())
            abort();
        check(sc, lines);
    } else {
        if (errors.empty())
            abort();
        // "f:3: text" yields 3. Without digits after the colon atoi gives 0, which aborts like a
        // line past the end.
        for (const std::string &e : errors)
            if (e.compare(0, 2, "f:") != 0 || atoi(e.c_str() + 2) < 1 || (size_t)atoi(e.c_str() + 2) > lines)
                abort();
    }
    return 0;
}
