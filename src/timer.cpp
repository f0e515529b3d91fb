/* Model timers: stopwatches, countdowns, their proportional forms and the
 * permanent timer; also the transmitter's inactivity alarm. */
#include "timer.h"
#include "tx.h"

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
        timer_val[timer] = (s32)t->val;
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

void TIMER_Update(void) {}
