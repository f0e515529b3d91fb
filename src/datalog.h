/* The data logger (datalog.bin). */
#pragma once
#include "common.h"

/* First item of each group of log items. */
enum {
    DLOG_TIMERS = 0,
    DLOG_TELEMETRY = 4,
    DLOG_INPUTS = 62,
    DLOG_CHANNELS = 84,
    DLOG_PPM = 106,
    DLOG_GPSLOC = 114,
    DLOG_GPSALT = 115,
    DLOG_GPSSPEED = 116,
    DLOG_GPSTIME = 117,
    DLOG_LAST = 118,
};

void DATALOG_Init(void);
void DATALOG_Update(void);
/* Sets (set != 0) or clears log item idx in the model's selection. */
void DATALOG_ApplyMask(int idx, int set);
