/* Board functions of the headless host: a virtual millisecond clock, the
 * module bus recorded (and answering like the desktop's, with no module
 * present), no window, no sound device. Tunes still play in virtual time, so
 * the music module sees its notes end as it would on the desktop. */
#include "target/common/emu/headless/headless.h"
#include "clock.h"
#include "target/common/emu/emu.h"
#include <unistd.h>

static u64 now_us;
static u32 ticks;
static unsigned battery_mv = 9000;
static int console_on = 1;
static u32 rtc_offset;

u64 HEADLESS_Micros(void) { return now_us; }
u32 HEADLESS_Ticks(void) { return __atomic_load_n(&ticks, __ATOMIC_RELAXED); }
void HEADLESS_SetBattery(unsigned millivolts) { battery_mv = millivolts; }
void HEADLESS_SetConsole(int on) { console_on = on; }

/* ---- tone output: notes end in virtual time ---- */
static u16 (*next_note)(void);
static u32 note_left_ms;

void SOUND_Init(void) {}
void SOUND_SetFrequency(unsigned freq, unsigned volume)
{
    (void)freq;
    (void)volume;
}
void SOUND_Start(unsigned msec, u16 (*next_note_cb)(void))
{
    next_note = next_note_cb;
    note_left_ms = msec;
}
void SOUND_StartWithoutVibrating(unsigned msec, u16 (*next_note_cb)(void)) { SOUND_Start(msec, next_note_cb); }
void SOUND_Stop(void)
{
    next_note = NULL;
    note_left_ms = 0;
}

static void sound_ms(void)
{
    if (!note_left_ms || --note_left_ms)
        return;
    u16 d = next_note ? next_note() : 0;
    if (d)
        note_left_ms = d;
    else
        next_note = NULL;
}

/* ---- the clock ---- */
/* On to the next millisecond: the steps due (only where the main thread
 * idles, as key events come only there), the tick, the tone. */
static void advance_ms(int steps)
{
    now_us = (now_us / 1000 + 1) * 1000;
    u32 ms = (u32)(now_us / 1000);
    if (steps)
        SIM_BeforeTick(ms);
    u32 mixer_due = msec_cbtime[MEDIUM_PRIORITY];
    ALARMhandler();
    __atomic_fetch_add(&ticks, 1, __ATOMIC_RELAXED);
    sound_ms();
    SIM_AfterTick(ms, msec_cbtime[MEDIUM_PRIORITY] != mixer_due);
}

static void advance(void) { advance_ms(1); }

void CLOCK_Init(void) { timer_callback = NULL; }
u32 CLOCK_getms(void) { return (u32)(now_us / 1000); }
void CLOCK_StartWatchdog(void) {}
/* A bus wait lets time pass. On the main thread the tick goes on meanwhile,
 * as it preempts a sleeping main thread on the desktop; on the tick the wait
 * stalls it, and the ticks it covers follow with the catch-up rules. */
void _usleep(u32 usec)
{
    u64 until = now_us + usec;
    if (!CLOCK_InTick())
        while ((now_us / 1000 + 1) * 1000 <= until)
            advance_ms(0);
    now_us = until;
}

/* The real-time clock counts virtual seconds from 2012-01-01 00:00, so a run
 * is the same every time. */
void RTC_Init(void) { rtc_offset = 0; }
u32 RTC_GetValue(void) { return (u32)(now_us / 1000000u) + rtc_offset; }
void RTC_SetValue(u32 value) { rtc_offset = value - (u32)(now_us / 1000000u); }

/* ---- power ---- */
void PWR_Init(void) {}
int PWR_CheckPowerSwitch(void) { return gui.powerdown; }
void PWR_Shutdown(void) { SIM_PoweredOff(); }

void PWR_Sleep(void)
{
    /* at least one millisecond passes, then until the firmware has work */
    advance();
    for (int i = 1; i < 100 && !priority_ready; i++)
        advance();
}

void PWR_Wait(u32 ms)
{
    for (u32 i = 0; i < ms; i++)
        advance();
}

unsigned PWR_ReadVoltage(void) { return battery_mv; }

/* ---- console, screen ---- */
void printstr(const char *ptr, int len)
{
    while (console_on && len > 0) {
        ssize_t n = write(1, ptr, (size_t)len);
        if (n <= 0)
            return;
        ptr += n;
        len -= (int)n;
    }
}

void LCD_Init(void)
{
    memset(&gui, 0, sizeof(gui));
    gui.init = 1;
    SIM_PowerOn();
}
void EMU_CheckEvents(void) {}
void EMU_Flush(void) {}
void EMU_ShowFrame(void) {}

/* ---- the module bus: no module answers, every transfer is decoded ---- */
u8 PROTOSPI_xfer(u8 byte)
{
    RADIOLOG_Transfer(byte);
    return byte;
}
u8 PROTOSPI_read3wire(void)
{
    RADIOLOG_Read3Wire();
    return 0;
}
void PROTOSPI_select(int module, int selected) { RADIOLOG_Select(module, selected); }

/* No receiver answers here, and none is made up: the scenario's telemetry
 * steps are the receiver. */
int PROTO_EmulatedTelemetry(void) { return 0; }

/* The trainer port's PPM output prints its frames as on the desktop; frames
 * and USB joystick reports also go beside the radio packets. */
void PWM_Initialize(void) {}
void PWM_Stop(void) {}
void PPM_Enable(unsigned low_time, volatile u16 *pulses)
{
    EMU_PrintPPM(low_time, pulses);
    char line[200];
    int at = snprintf(line, sizeof(line), "PPM low=%u pulses:", low_time);
    for (int i = 0; pulses[i] && at + 7 < (int)sizeof(line); i++)
        at += snprintf(line + at, sizeof(line) - (size_t)at, " %u", (unsigned)pulses[i]);
    SIM_Output(line);
}

void HID_Enable(void) {}
void HID_Disable(void) {}
void HID_Write(s8 *packet, u8 len)
{
    /* the transfer is complete at once, as on the desktop */
    char line[200];
    int at = snprintf(line, sizeof(line), "USBHID len=%u:", len);
    for (int i = 0; i < len && at + 4 < (int)sizeof(line); i++)
        at += snprintf(line + at, sizeof(line) - (size_t)at, " %02X", (u8)packet[i]);
    SIM_Output(line);
}

/* No serial port either: what protocols send there goes nowhere. */
void UART_SetDataRate(u32 rate) { (void)rate; }
u8 UART_Send(u8 *data, u16 len)
{
    (void)data;
    (void)len;
    return 0;
}
