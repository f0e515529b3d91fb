/* The test host: board functions backed by test-controlled state.
 * A fake millisecond clock, the shared in-memory frame and stick record
 * (gui), a recording module bus, a captured console. */
#pragma once
#include "common.h"
#include "target/common/emu/emu.h"
#include <functional>
#include <string>
#include <vector>

/* PWR_Shutdown throws this, so a test can observe the end of the program. */
struct TestShutdown {
    int status;
};

/* Fake clock. */
void TEST_SetMs(u32 ms);
void TEST_AdvanceMs(u32 ms);
/* Advance the clock 1 ms at a time, running the tick handler after each step. */
void TEST_RunTicks(u32 ms);

/* Console captured from printstr, and how many printstr calls made it. */
std::string &TEST_Console(void);
extern int test_printstr_calls;
void TEST_ClearConsole(void);

/* Frame: 1 if the pixel is on (black). */
int TEST_Pixel(int x, int y);
/* The frame as a plain PBM (P1) text. */
std::string TEST_FramePBM(void);
/* Counters of the window-system hooks. */
extern int test_show_frame_calls;

/* Recording module bus. */
enum TestBusKind { BUS_SELECT, BUS_DESELECT, BUS_XFER, BUS_READ3WIRE };
struct TestBusEvent {
    TestBusKind kind;
    int module; /* for select/deselect */
    u8 out;     /* byte sent (xfer) */
    u8 in;      /* byte returned */
};
extern std::vector<TestBusEvent> test_bus;
/* Answers a transfer: given the byte clocked out, the selected module and the
 * index of this byte within the current transaction (0 = first after select),
 * return the byte clocked in. The default echoes the byte, like the desktop. */
using TestBusResponder = std::function<u8(u8 out, int module, int index)>;
void TEST_SetBusResponder(TestBusResponder r);
/* Told of every chip-select edge after it is recorded (selected 1 = the
 * transaction starts, 0 = it ends), so a chip fake can act on a whole
 * transaction. Cleared by TEST_Reset, like the responder. */
using TestBusSelectHook = std::function<void(int module, int selected)>;
void TEST_SetBusSelectHook(TestBusSelectHook h);
extern u64 test_usleep_total;

/* Battery voltage reported by PWR_ReadVoltage (mV). */
void TEST_SetVoltage(unsigned mv);

/* Start-up: buttons held and the power switch as the window comes up (LCD_Init
 * applies them after zeroing gui), and a power-off after this many idle waits
 * (PWR_Sleep) so that a program waiting for the power switch ends; 0 = never. */
void TEST_SetStartState(u32 buttons, u8 powerdown);
void TEST_PowerOffAfterSleeps(u32 sleeps);
/* Milliseconds spent in PWR_Wait since TEST_Reset (each also counts as an
 * idle wait for TEST_PowerOffAfterSleeps). */
extern u32 test_wait_ms;
/* Called on every idle wait (PWR_Sleep, after its tick) with the number of
 * waits since it was set, so a test can move sticks and press buttons for a
 * page that runs a loop of its own. Cleared by TEST_Reset. */
void TEST_SetSleepHook(std::function<void(u32 sleeps)> hook);

/* Reset every piece of test-host state (clock 0, frame black, console empty,
 * bus log empty, gui zeroed). */
void TEST_Reset(void);

/* Each CLOCK_getms call advances the fake clock by this much afterwards
 * (0 = frozen), so busy-waits on the clock end in tests. */
void TEST_SetClockStep(u32 ms);

/* Tone output: every tone the firmware started or chained, in order. */
struct TestTone {
    unsigned freq, volume, msec;
};
extern std::vector<TestTone> test_tones;
/* Runs the audio thread's next-note request once (1 if a tone followed). */
int TEST_PlayNextNote(void);
void TEST_PlayWholeTune(void);

/* TEST_Reset, and the firmware's shared records (model, transmitter,
 * telemetry, theme, widgets, button handlers, protocol) as a fresh process
 * has them. The unit tests run it before every test. */
void TEST_ResetFirmware(void);
