/* Backlight dimmer: after auto_dimmer.timer ms without a button press the
 * backlight drops to its dim level; the next press restores it. */
#include "autodimmer.h"
#include "tx.h"

static u32 last_time; /* last press, or the moment of dimming */
static enum AutoDimmerState auto_dimmer_state;

/* Off when no time is set or the dim level would not be dimmer. */
static int in_use(void)
{
    return Transmitter.auto_dimmer.timer != 0 && Transmitter.backlight > Transmitter.auto_dimmer.backlight_dim_value;
}

void AUTODIMMER_Init(void)
{
    last_time = CLOCK_getms();
    auto_dimmer_state = AUTODIMMER_STOP;
}

void AUTODIMMER_Check(void)
{
    last_time = CLOCK_getms();
    if (in_use() && auto_dimmer_state == AUTODIMMER_START) {
        BACKLIGHT_Brightness(Transmitter.backlight);
        auto_dimmer_state = AUTODIMMER_STOP;
    }
}

void AUTODIMMER_Update(void)
{
    if (!in_use() || auto_dimmer_state == AUTODIMMER_START)
        return;
    u32 now = CLOCK_getms();
    if (now - last_time >= Transmitter.auto_dimmer.timer) {
        last_time = now;
        BACKLIGHT_Brightness(Transmitter.auto_dimmer.backlight_dim_value);
        auto_dimmer_state = AUTODIMMER_START;
    }
}

enum AutoDimmerState AUTODIMMER_State(void) { return auto_dimmer_state; }
