/*
 * Stands in for the board with plain variables: time moves only when a test or one of these
 * functions moves it, and input comes from values set beforehand. Idle waits go through
 * TEST_RunTicks, so the firmware's tick handler runs once per fake millisecond, and they count
 * down to a requested power-off. Bus transfers take their reply from the responder and are logged
 * with the module last selected. TEST_Reset has to come before a test's own settings, since it
 * clears hooks, start state and countdown.
 */
#include "testhost.h"
#include "testradio.h"
#include "clock.h"
#include "testoutputs.h"
#include <time.h>
#include <unistd.h>

static u32 fake_ms;
static u32 clock_step;
static std::string console;
std::vector<TestBusEvent> test_bus;
static TestBusResponder responder;
static TestBusSelectHook select_hook;
static int selected_module = -1;
static int xfer_index;
u64 test_usleep_total;
static unsigned voltage = 9000;
int test_show_frame_calls;
static u32 rtc_delta;
static u32 rtc_host = 1325376000u + 1000;
static u32 start_buttons;
static u8 start_powerdown;
static u32 sleeps_to_poweroff;
static std::function<void(u32)> sleep_hook;
static u32 sleep_count;

void TEST_SetMs(u32 ms) { fake_ms = ms; }
void TEST_AdvanceMs(u32 ms) { fake_ms += ms; }
void TEST_RunTicks(u32 ms)
{
    // The clock moves before the handler runs, so the handler sees the new time; one jump of ms
    // would give it a single run.
    for (u32 i = 0; i < ms; i++) {
        fake_ms++;
        ALARMhandler();
    }
}

std::string &TEST_Console(void) { return console; }
void TEST_ClearConsole(void) { console.clear(); }

int TEST_Pixel(int x, int y) { return EMU_FramePixel(x, y); }

std::string TEST_FramePBM(void)
{
    std::string s = "P1\n128 64\n";
    for (int y = 0; y < LCD_HEIGHT; y++) {
        for (int x = 0; x < LCD_WIDTH; x++)
            s += TEST_Pixel(x, y) ? '1' : '0';
        s += '\n';
    }
    return s;
}

void TEST_SetBusResponder(TestBusResponder r) { responder = r; }
void TEST_SetBusSelectHook(TestBusSelectHook h) { select_hook = h; }
void TEST_SetVoltage(unsigned mv) { voltage = mv; }

void TEST_Reset(void)
{
    fake_ms = 0;
    clock_step = 0;
    console.clear();
    test_printstr_calls = 0;
    test_bus.clear();
    responder = nullptr;
    select_hook = nullptr;
    selected_module = -1;
    xfer_index = 0;
    test_usleep_total = 0;
    voltage = 9000;
    test_show_frame_calls = 0;
    test_tones.clear();
    TEST_ResetOutputs();
    start_buttons = 0;
    start_powerdown = 0;
    sleeps_to_poweroff = 0;
    test_wait_ms = 0;
    sleep_hook = nullptr;
    memset(&gui, 0, sizeof(gui));
    EMU_SetPictureLevels(EMU_DEFAULT_LEVEL, EMU_DEFAULT_LEVEL);
    priority_ready = 0;
    timer_enable = 0;
    timer_callback = nullptr;
    memset(msec_cbtime, 0, sizeof(msec_cbtime));
    TEST_ResetRadio();
}

/* ---- board functions ---- */
void PWR_Init(void) {}
int PWR_CheckPowerSwitch(void) { return gui.powerdown; }
void PWR_Shutdown(void) { throw TestShutdown{0}; }
void TEST_SetStartState(u32 buttons, u8 powerdown)
{
    start_buttons = buttons;
    start_powerdown = powerdown;
}
void TEST_PowerOffAfterSleeps(u32 sleeps) { sleeps_to_poweroff = sleeps; }
void TEST_SetSleepHook(std::function<void(u32 sleeps)> hook)
{
    sleep_hook = hook;
    sleep_count = 0;
}
void PWR_Sleep(void)
{
    TEST_RunTicks(1);
    // 0 means no countdown, and testing it first keeps the counter from wrapping below 0. With 3,
    // the third wait sets powerdown.
    if (sleeps_to_poweroff && --sleeps_to_poweroff == 0)
        gui.powerdown = 1;
    if (sleep_hook)
        sleep_hook(++sleep_count);
}
u32 test_wait_ms;
void PWR_Wait(u32 ms)
{
    test_wait_ms += ms;
    TEST_RunTicks(ms);
    if (sleeps_to_poweroff && --sleeps_to_poweroff == 0)
        gui.powerdown = 1;
}
unsigned PWR_ReadVoltage(void) { return voltage; }
void CLOCK_Init(void) { timer_callback = nullptr; }
void TEST_SetClockStep(u32 ms) { clock_step = ms; }
u32 CLOCK_getms(void)
{
    // The time before the step is returned: at 100 with a step of 5, two calls give 100 and 105.
    u32 now = fake_ms;
    fake_ms += clock_step;
    return now;
}
void CLOCK_StartWatchdog(void) {}
void RTC_Init(void) { rtc_delta = 1325376000u; }
u32 RTC_GetValue(void) { return rtc_host - rtc_delta; }
// Chosen so that RTC_GetValue gives value back: host - (host - value). Unsigned wrap keeps this
// true for a value above rtc_host. After RTC_Init the reading is 1000.
void RTC_SetValue(u32 value) { rtc_delta = rtc_host - value; }

int test_printstr_calls;
void printstr(const char *ptr, int len)
{
    test_printstr_calls++;
    console.append(ptr, (size_t)len);
}

void LCD_Init(void)
{
    // Zeroing wipes anything a test put in gui earlier, so the start state is held in variables of
    // its own and copied in here.
    memset(&gui, 0, sizeof(gui));
    gui.buttons = start_buttons;
    gui.powerdown = start_powerdown;
    gui.init = 1;
}
void EMU_CheckEvents(void) {}
void EMU_Flush(void) {}
void EMU_ShowFrame(void) { test_show_frame_calls++; }

u8 PROTOSPI_xfer(u8 byte)
{
    u8 in = responder ? responder(byte, selected_module, xfer_index) : byte;
    test_bus.push_back({BUS_XFER, selected_module, byte, in});
    xfer_index++;
    return in;
}

u8 PROTOSPI_read3wire(void)
{
    u8 in = responder ? responder(0, selected_module, xfer_index) : 0;
    test_bus.push_back({BUS_READ3WIRE, selected_module, 0, in});
    xfer_index++;
    return in;
}

void PROTOSPI_select(int module, int selected)
{
    test_bus.push_back({selected ? BUS_SELECT : BUS_DESELECT, module, 0, 0});
    selected_module = selected ? module : -1;
    // Each edge restarts the index, so the first byte after a select is 0. The hook comes last and
    // finds the edge logged and the selection updated.
    xfer_index = 0;
    if (select_hook)
        select_hook(module, selected);
}

void _usleep(u32 usec) { test_usleep_total += usec; }
