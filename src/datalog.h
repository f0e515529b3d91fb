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

#define DATALOG_FILE "datalog.bin"
#define DLOG_RATE_COUNT 5
/* A header: version, channel count, rate index, the 15 selection bytes. */
#define DLOG_HEADER_SIZE 18
#define DLOG_HEADER_VERSION 2
#define DLOG_HEADER_CHANNELS 12
/* The first byte of a record; a block starting with 0 ends the data. */
#define DLOG_RECORD_MARK 0xFF
/* Bytes of values of a record with every item selected. */
#define DLOG_MAX_DATA 196

/* Start-up: opens datalog.bin (never creating it) and finds the end of the
 * recordings already in it. */
void DATALOG_Init(void);
/* Once per user-interface tick: a record when due while the switch is on. */
void DATALOG_Update(void);
/* After a change of the model's log settings: a new header before the next
 * record, which comes no earlier than 4 s from now. */
void DATALOG_UpdateState(void);
/* Empties the log (all zeros, same size). */
void DATALOG_Reset(void);
/* Bytes free behind the recordings (0 without a usable file). */
int DATALOG_Remaining(void);
/* Bytes of values per record for a selection bitmap (all items for null). */
int DATALOG_GetSize(const u8 *src);
/* Sets (set != 0) or clears log item idx in the model's selection. */
void DATALOG_ApplyMask(int idx, int set);
/* 1 when log item idx is selected in the model. */
int DATALOG_IsSelected(int idx);
/* The display name of log item idx; returns str or a constant. */
const char *DATALOG_Source(char *str, int idx);
/* "1 sec" ... "60 sec" translated, "" for another index. */
const char *DATALOG_RateString(int idx);
/* Test hook and shutdown: closes the file. */
void DATALOG_Close(void);
