/* Battery watch: below the alarm threshold the battery tune repeats; below
 * the critical threshold everything is saved once, flash writes are blocked
 * and the low-battery dialog is shown. Both states clear only 200 mV above
 * their threshold, so a voltage hovering at a threshold does not flap. */
#include "battery.h"
#include "config/modelfile.h"
#include "config/txfile.h"
#include "music.h"
#include "pages/128x64x1/pages.h"
#include "tx.h"

#define HYSTERESIS_MV 200

static u8 warned;
static u8 critical_shown; /* the low-battery dialog of the current critical state is up */
static u32 next_battery_warning;

void BATTERY_Init(void)
{
    warned = 0;
    critical_shown = 0;
    next_battery_warning = 0;
}

u8 BATTERY_Check(void)
{
    u16 v = (u16)PWR_ReadVoltage();
    u32 now = CLOCK_getms();

    if (v < Transmitter.batt_alarm && !(warned & BATTERY_LOW)) {
        warned |= BATTERY_LOW;
        next_battery_warning = now; /* the first tune comes at once */
    } else if (v > Transmitter.batt_alarm + HYSTERESIS_MV) {
        warned &= ~BATTERY_LOW;
    }

    if ((warned & BATTERY_LOW) && now >= next_battery_warning) {
        MUSIC_Play(MUSIC_BATT_ALARM);
        /* an interval of 0 ("Off") sounds the alarm once, not on every tick */
        next_battery_warning = Transmitter.batt_warning_interval ? now + Transmitter.batt_warning_interval * 1000u
                                                                  : UINT32_MAX;
    }

    if (v < Transmitter.batt_critical && !(warned & BATTERY_CRITICAL)) {
        PAGE_Test();
        CONFIG_SaveModelIfNeeded();
        CONFIG_SaveTxIfNeeded();
        SPI_FlashBlockWriteEnable(0);
        warned |= BATTERY_CRITICAL;
        critical_shown = (u8)PAGE_ShowLowBattDialog();
    } else if (v > Transmitter.batt_critical + HYSTERESIS_MV) {
        warned &= ~BATTERY_CRITICAL;
        critical_shown = 0;
        SPI_FlashBlockWriteEnable(1);
    } else if ((warned & BATTERY_CRITICAL) && !critical_shown) {
        /* raised while another dialog was open: shown once that one closed */
        critical_shown = (u8)PAGE_ShowLowBattDialog();
    }
    return warned;
}
