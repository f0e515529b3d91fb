/* The backlight dimmer. */
#pragma once
#include "common.h"

enum AutoDimmerState {
    AUTODIMMER_STOP = 0, /* backlight at its normal level */
    AUTODIMMER_START,    /* backlight dimmed */
};

void AUTODIMMER_Init(void);
/* A button was pressed: restores the backlight if it was dimmed. */
void AUTODIMMER_Check(void);
/* Once per user-interface tick: dims after the set time without a press. */
void AUTODIMMER_Update(void);
enum AutoDimmerState AUTODIMMER_State(void);
