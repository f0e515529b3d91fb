/* Model timers: stopwatches, countdowns, their proportional forms and the
 * permanent timer; also the transmitter's inactivity alarm. */
#include "timer.h"
#include "mixer.h"
#include "music.h"
#include "protocol/protocol.h"
#include "tx.h"

#define PERMANENT_MAX 359999899 /* 99:59:59.899 */
#define SOURCE_ON_ABOVE (-9000)

/* the inactivity alarm */
static u32 power_timer; /* due time of its next tune, 0 = not armed */
static u32 power_throttle; /* |throttle| at the previous check */

static u8 timer_state[TIMER_COUNT]; /* 1 = running */
static s32 timer_val[TIMER_COUNT];  /* ms */
static u32 last_time[TIMER_COUNT];  /* clock time accounted up to */

static int is_prop(u8 type) { return type == TIMER_STOPWATCH_PROP || type == TIMER_COUNTDOWN_PROP; }
static int is_countdown(u8 type) { return type == TIMER_COUNTDOWN || type == TIMER_COUNTDOWN_PROP; }

void TIMER_Init(void)
{
    for (unsigned i = 0; i < TIMER_COUNT; i++)
        TIMER_Reset(i);
}

void TIMER_Reset(unsigned timer)
{
    if (timer >= TIMER_COUNT)
        return;
    const struct Timer *t = &Model.timer[timer];
    if (is_prop(t->type)) {
        timer_state[timer] = 1;
        last_time[timer] = CLOCK_getms();
    } else {
        timer_state[timer] = 0;
    }
    if (is_countdown(t->type))
        timer_val[timer] = t->timer * 1000;
    else if (t->type == TIMER_PERMANENT)
        /* a stored value past the maximum (a broken file) restarts at 0, as
         * the running timer does, rather than showing as a negative time */
        timer_val[timer] = t->val > PERMANENT_MAX ? 0 : (s32)t->val;
    else
        timer_val[timer] = 0;
}

void TIMER_StartStop(unsigned timer)
{
    if (timer >= TIMER_COUNT || is_prop(Model.timer[timer].type))
        return;
    timer_state[timer] = !timer_state[timer];
    if (timer_state[timer])
        last_time[timer] = CLOCK_getms();
}

s32 TIMER_GetValue(unsigned timer) { return timer < TIMER_COUNT ? timer_val[timer] : 0; }

void TIMER_SetValue(unsigned timer, s32 value)
{
    if (timer < TIMER_COUNT && Model.timer[timer].type == TIMER_PERMANENT)
        timer_val[timer] = value;
}

const char *TIMER_Name(char *str, unsigned timer)
{
    tfp_sprintf(str, "%s%d", _tr("Timer"), timer + 1);
    return str;
}

void TIMER_SetString(char *str, s32 time)
{
    const char *sign = "";
    u32 t = (u32)time;
    if (time < 0) {
        sign = "-";
        t = 0u - (u32)time; /* also right for INT32_MIN */
    }
    t /= 1000;
    u32 h = t / 3600, m = (t / 60) % 60, s = t % 60;
    if (h)
        tfp_sprintf(str, "%s%02d:%02d:%02d", sign, (int)h, (int)m, (int)s);
    else
        tfp_sprintf(str, "%s%02d:%02d", sign, (int)m, (int)s);
}

/* The value of a run or reset source. Channels and virtual channels are read
 * with safety applied; PPM inputs (45-52) come from raw, like every other
 * input, and a number beyond the known sources counts as no source. */
static int source_value(u8 src, s32 *value)
{
    unsigned s = src & 0x7F;
    if (s == 0 || s > SOURCE_COUNT)
        return 0;
    s32 v = (s <= INPUT_COUNT || s > SOURCE_COUNT - PPM_INPUT_COUNT) ? MIXER_GetInputs()[s]
                                                                    : MIXER_GetChannel(s - INPUT_COUNT - 1, APPLY_SAFETY);
    *value = (src & 0x80) ? -v : v;
    return 1;
}

static void countdown_step(unsigned i, s32 delta)
{
    const struct CountDownTimerSettings *cd = &Transmitter.countdown_timer_settings;
    s32 v = timer_val[i];
    s64 pi = cd->prealert_interval, ti = cd->timeup_interval;
    if (cd->prealert_time && pi && v > pi && (s64)v < (s64)cd->prealert_time + 1000) {
        s64 w = (v / pi) * pi;
        if (v > w && v - delta <= w)
            MUSIC_Play(MUSIC_TIMER_WARNING);
    }
    if (v < 0 && ti) {
        s64 w = ((v - ti) / ti) * ti; /* truncates toward zero */
        if (v > w && (s64)v - delta <= w)
            MUSIC_Play((enum Music)(MUSIC_ALARM1 + i));
    }
    if (v >= 0 && v < delta)
        MUSIC_Play((enum Music)(MUSIC_ALARM1 + i));
    timer_val[i] = v - delta;
}

void TIMER_Update(void)
{
    u32 t = CLOCK_getms();
    if (PROTOCOL_WaitingForSafe())
        return;
    if (Transmitter.power_alarm)
        TIMER_Power();

    for (unsigned i = 0; i < TIMER_COUNT; i++) {
        struct Timer *tm = &Model.timer[i];
        /* a proportional timer without a source stands still */
        s32 rate = 0;
        s32 value;
        if (source_value(tm->src, &value)) {
            if (is_prop(tm->type)) {
                s32 a = value < 0 ? -value : value;
                rate = a / 100 > 100 ? 100 : a / 100;
            } else {
                u8 on = value > SOURCE_ON_ABOVE;
                if (on != timer_state[i]) {
                    timer_state[i] = on;
                    if (on)
                        last_time[i] = t;
                }
            }
        }
        if (timer_state[i]) {
            s64 delta = (s32)(t - last_time[i]);
            if (is_prop(tm->type))
                delta = delta * rate / 100;
            if (tm->type == TIMER_PERMANENT) {
                s64 v = timer_val[i] + delta;
                timer_val[i] = v > PERMANENT_MAX ? 0 : (s32)v;
                tm->val = (u32)timer_val[i];
            } else if (is_countdown(tm->type)) {
                countdown_step(i, (s32)delta);
            } else {
                timer_val[i] += (s32)delta;
            }
            last_time[i] = t;
        }
        if (source_value(tm->resetsrc, &value) && value > SOURCE_ON_ABOVE)
            TIMER_Reset(i);
    }
}

static s32 abs32(s32 v) { return v < 0 ? -v : v; }

void TIMER_Power(void)
{
    u32 now = CLOCK_getms();
    u32 alert = Transmitter.power_alarm * 60000u;
    int thr_in = (Transmitter.mode == MODE_2 || Transmitter.mode == MODE_4) ? INP_ELEVATOR : INP_THROTTLE;
    int ele_in = thr_in == INP_ELEVATOR ? INP_THROTTLE : INP_ELEVATOR;
    if (power_timer == 0)
        power_timer = now + alert;
    s32 elevator = abs32(CHAN_ReadInput(ele_in));
    s32 throttle = abs32(CHAN_ReadInput(thr_in));
    s32 change = abs32(throttle - (s32)power_throttle);
    int idle = elevator <= 999 && abs32(CHAN_ReadInput(INP_AILERON)) <= 999 && change <= 999 &&
               abs32(CHAN_ReadInput(INP_RUDDER)) <= 999 && ScanButtons() == 0;
    if (idle) {
        if (now > power_timer) {
            power_timer = now + 2000; /* repeats every 2 s while idle */
            MUSIC_Play(MUSIC_SHUTDOWN);
        }
    } else {
        power_timer = now + alert;
    }
    power_throttle = (u32)throttle;
}
