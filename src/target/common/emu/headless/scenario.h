/* Scenario files of the headless runner: plain text, one timed step a line.
 *
 *   # a comment
 *   model 1                       (or a model file; once, untimed)
 *   at 500 ms: THR = -100         (a stick or knob in percent, a switch by position)
 *   after 1 s: GEAR = 1           (relative to the previous step)
 *   at 2 s: press ENTER           (several buttons: one after another)
 *   at 3 s: hold UP 1 s           (several buttons: together)
 *   at 3 s: telemetry VOLT1 = 11.1
 *   at 3 s: battery = 7.2 V
 *   at 4 s: page Mixer
 *   at 4 s: screen main.png       (or .pbm)
 *   at 5 s: expect Ch3 = -100 +- 1
 *   at 6 s: power off
 *
 * The parser checks every name and value before anything runs, so that a
 * mistake is reported with its line and nothing is written. */
#pragma once
#include "common.h"
#include <string>
#include <vector>

enum SimEventKind {
    SIM_ANALOG,    /* target: input 1-8 (logical when `logical`), value: -10000..10000 */
    SIM_SWITCH,    /* target: position-0 input of the switch, value: position */
    SIM_BUTTONS,   /* buttons: mask, value: 1 down, 0 up */
    SIM_TELEMETRY, /* telem: the candidate value ids, number: the value */
    SIM_BATTERY,   /* value: millivolts */
    SIM_PAGE,      /* target: page id */
    SIM_SCREEN,    /* text: file name */
    SIM_EXPECT,    /* what, op, number, tol */
    SIM_POWER_OFF,
};

/* What an expectation reads. */
enum SimQuantity {
    SIMQ_CHANNEL,   /* target: 0-11, percent */
    SIMQ_VIRTUAL,   /* target: 0-9, percent */
    SIMQ_ANALOG,    /* target: input 1-8 as the mixer sees it (logical), percent */
    SIMQ_PHYSICAL,  /* target: physical axis 1-4, percent */
    SIMQ_SWITCH,    /* target: position-0 input, the position */
    SIMQ_TIMER,     /* target: 0-3, seconds */
    SIMQ_TELEMETRY, /* telem, in the value's unit */
    SIMQ_PAGE,      /* target: page id */
};

enum SimOp { SIMOP_EQ, SIMOP_NE, SIMOP_LT, SIMOP_LE, SIMOP_GT, SIMOP_GE };

/* A telemetry value by name: the id of each family that has a value of that name. */
struct SimTelemRef {
    int family; /* TELEM_DEVO, TELEM_DSM, TELEM_FRSKY */
    int id;
};

struct SimEvent {
    u32 at; /* ms after power-on */
    int line;
    enum SimEventKind kind;
    int target = 0;
    int logical = 0; /* SIM_ANALOG: the stick by function, through the stick mode */
    u32 buttons = 0;
    s32 value = 0;
    double number = 0; /* SIM_TELEMETRY, SIM_EXPECT: the value (percent, seconds, units) */
    double tol = 0;
    enum SimQuantity what = SIMQ_CHANNEL;
    enum SimOp op = SIMOP_EQ;
    std::vector<SimTelemRef> telem;
    std::string text; /* the step as written, or the screen file name */
};

struct Scenario {
    std::vector<SimEvent> events; /* in the order they happen */
    int model = 0;                /* model number, 0 = the data directory's current model */
    std::string model_file;       /* a model file instead (path as written) */
    int model_line = 0;
    int power_off = 0; /* line of the power-off step, 0 = none */
    u32 end = 0;       /* time of the last event */
};

/* Parses the text of a scenario; `name` prefixes the messages ("file:line:
 * what is wrong"), one per bad line. Returns 1 when the scenario is good. */
int SCENARIO_Parse(const std::string &text, const std::string &name, u32 max_ms, Scenario *out,
                   std::vector<std::string> *errors);

/* Name tables shared with the runner. */
int SCENARIO_PageByName(const std::string &name); /* page id, or -1 */
const char *SCENARIO_PageName(int id);            /* its short name */
/* How long `press` holds a button down, and the pause after it. */
#define SIM_PRESS_MS 100
