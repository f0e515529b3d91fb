/* The telemetry store: values the receiver sends back, their names, units
 * and display texts, freshness, and the six model alarms. */
#pragma once
#include "common.h"
#include "tx.h" /* TELEMUNIT_FEET, TELEMUNIT_FAREN */

/* Ids for the values a receiver reports, the record that holds them, and the calls that read, name
   and format them. The three family enums all start at 1 and overlap, so an id below 59 means
   something only together with the current telemetry type: 1 is TELEM_DEVO_VOLT1,
   TELEM_DSM_FLOG_FADESA or TELEM_FRSKY_RSSI. Ids from 59 up are the GPS ones and mean the same in
   every family. These enum values are not the bits of Telemetry.capabilities, where 1 stands for
   DSM and not DEVO. */
enum TelemetryType { TELEM_FRSKY = 0, TELEM_DEVO = 1, TELEM_DSM = 2 };

enum {
    TELEM_DEVO_VOLT1 = 1,
    TELEM_DEVO_VOLT2,
    TELEM_DEVO_VOLT3,
    TELEM_DEVO_TEMP1,
    TELEM_DEVO_TEMP2,
    TELEM_DEVO_TEMP3,
    TELEM_DEVO_TEMP4,
    TELEM_DEVO_RPM1,
    TELEM_DEVO_RPM2,
    TELEM_DEVO_LAST,
};

/* The longest family: its ids run from 1 to 58, so TELEM_DSM_LAST is 59, equal to both
   TELEM_VALUE_COUNT and TELEM_GPS_LAT. One more id here would collide with the GPS ids and index
   past value[] unless those two move as well. */
enum {
    TELEM_DSM_FLOG_FADESA = 1,
    TELEM_DSM_FLOG_FADESB,
    TELEM_DSM_FLOG_FADESL,
    TELEM_DSM_FLOG_FADESR,
    TELEM_DSM_FLOG_FRAMELOSS,
    TELEM_DSM_FLOG_HOLDS,
    TELEM_DSM_FLOG_VOLT1,
    TELEM_DSM_FLOG_VOLT2,
    TELEM_DSM_FLOG_RPM1,
    TELEM_DSM_FLOG_TEMP1,
    TELEM_DSM_AMPS1,
    TELEM_DSM_PBOX_VOLT1,
    TELEM_DSM_PBOX_VOLT2,
    TELEM_DSM_PBOX_CAPACITY1,
    TELEM_DSM_PBOX_CAPACITY2,
    TELEM_DSM_PBOX_ALARMV1,
    TELEM_DSM_PBOX_ALARMV2,
    TELEM_DSM_PBOX_ALARMC1,
    TELEM_DSM_PBOX_ALARMC2,
    TELEM_DSM_AIRSPEED,
    TELEM_DSM_ALTITUDE,
    TELEM_DSM_ALTITUDE_MAX,
    TELEM_DSM_GFORCE_X,
    TELEM_DSM_GFORCE_Y,
    TELEM_DSM_GFORCE_Z,
    TELEM_DSM_GFORCE_XMAX,
    TELEM_DSM_GFORCE_YMAX,
    TELEM_DSM_GFORCE_ZMAX,
    TELEM_DSM_GFORCE_ZMIN,
    TELEM_DSM_JETCAT_STATUS,
    TELEM_DSM_JETCAT_THROTTLE,
    TELEM_DSM_JETCAT_PACKVOLT,
    TELEM_DSM_JETCAT_PUMPVOLT,
    TELEM_DSM_JETCAT_RPM,
    TELEM_DSM_JETCAT_TEMPEGT,
    TELEM_DSM_JETCAT_OFFCOND,
    TELEM_DSM_RXPCAP_AMPS,
    TELEM_DSM_RXPCAP_CAPACITY,
    TELEM_DSM_RXPCAP_VOLT,
    TELEM_DSM_FPCAP_AMPS,
    TELEM_DSM_FPCAP_CAPACITY,
    TELEM_DSM_FPCAP_TEMP,
    TELEM_DSM_VARIO_ALTITUDE,
    TELEM_DSM_VARIO_CLIMBRATE1,
    TELEM_DSM_VARIO_CLIMBRATE2,
    TELEM_DSM_VARIO_CLIMBRATE3,
    TELEM_DSM_VARIO_CLIMBRATE4,
    TELEM_DSM_VARIO_CLIMBRATE5,
    TELEM_DSM_VARIO_CLIMBRATE6,
    TELEM_DSM_ESC_AMPS1,
    TELEM_DSM_ESC_AMPS2,
    TELEM_DSM_ESC_VOLT1,
    TELEM_DSM_ESC_VOLT2,
    TELEM_DSM_ESC_TEMP1,
    TELEM_DSM_ESC_TEMP2,
    TELEM_DSM_ESC_RPM,
    TELEM_DSM_ESC_THROTTLE,
    TELEM_DSM_ESC_OUTPUT,
    TELEM_DSM_LAST,
};

enum {
    TELEM_FRSKY_RSSI = 1,
    TELEM_FRSKY_VOLT1,
    TELEM_FRSKY_VOLT2,
    TELEM_FRSKY_LQI,
    TELEM_FRSKY_LRSSI,
    TELEM_FRSKY_VOLT3,
    TELEM_FRSKY_VOLTA,
    TELEM_FRSKY_TEMP1,
    TELEM_FRSKY_TEMP2,
    TELEM_FRSKY_RPM,
    TELEM_FRSKY_MIN_CELL,
    TELEM_FRSKY_ALL_CELL,
    TELEM_FRSKY_CELL1,
    TELEM_FRSKY_CELL2,
    TELEM_FRSKY_CELL3,
    TELEM_FRSKY_CELL4,
    TELEM_FRSKY_CELL5,
    TELEM_FRSKY_CELL6,
    TELEM_FRSKY_FUEL,
    TELEM_FRSKY_CURRENT,
    TELEM_FRSKY_ALTITUDE,
    TELEM_FRSKY_VARIO,
    TELEM_FRSKY_DISCHARGE,
    TELEM_FRSKY_LAST,
};

/* GPS ids, common to every family. */
enum {
    TELEM_GPS_LAT = 59,
    TELEM_GPS_LONG,
    TELEM_GPS_ALT,
    TELEM_GPS_SPEED,
    TELEM_GPS_TIME,
    TELEM_GPS_SATCOUNT,
    TELEM_GPS_HEADING,
};

#define TELEM_VALUE_COUNT 59
/* Lies above the highest id, TELEM_GPS_HEADING at 65, so it cannot be mistaken for a single value. */
#define TELEM_ANY_UPDATED 255
/* Three words give 96 bits, enough for one bit per id up to 65; two words would end at 63. */
#define TELEM_UPDATE_WORDS 3

struct gps {
    s32 latitude;  /* thousandths of an arc-second, north positive */
    s32 longitude; /* same unit, east positive */
    s32 altitude;  /* mm */
    u32 velocity;  /* mm/s */
    /* Seconds are lowest and years highest, so comparing two packed times as plain numbers orders
       them by time. 12:34:56 alone packs to 56 + 34 * 64 + 12 * 4096 = 51384. */
    u32 time;      /* bits 0-5 s, 6-11 min, 12-16 h, 17-21 day, 22-25 month, 26-31 year-2000 */
    u16 heading;   /* tenths */
    u8 satcount;
};

struct Telemetry {
    struct gps gps;
    /* Indexed by family id; slot 0 belongs to no id, and GPS ids start just past the end because
       their values live in gps. */
    s32 value[TELEM_VALUE_COUNT];
    u16 capabilities; /* bit 0 DSM, else bit 1 FrSky, neither DEVO */
    /* Volatile because the tick changes it while other code runs; that forces real memory accesses
       but does not make a read-modify-write atomic. */
    volatile u32 updated[TELEM_UPDATE_WORDS];
};

extern struct Telemetry Telemetry;

/* Called by protocols (on the tick) after writing a value. */
void TELEMETRY_SetUpdated(int idx);
u32 TELEMETRY_IsUpdated(int val);
s32 _TELEMETRY_GetValue(struct Telemetry *t, int idx);
s32 TELEMETRY_GetValue(int idx);
/* No buffer size is passed here or to the other string calls below, so the caller must provide a
   str large enough for the longest text. */
const char *TELEMETRY_GetValueStrByValue(char *str, int idx, s32 value);
const char *TELEMETRY_GetValueStr(char *str, int idx);
const char *TELEMETRY_Name(char *str, int idx);
const char *TELEMETRY_ShortName(char *str, int idx);
s32 TELEMETRY_GetMaxValue(int idx);
s32 TELEMETRY_GetMinValue(int idx);
int TELEMETRY_Type(void);
void TELEMETRY_SetType(int type);
int TELEMETRY_GetNumTelemSrc(void);
void TELEMETRY_Alarm(void);
void TELEMETRY_ResetAlarm(int i);
void TELEMETRY_MuteAlarm(void);
int TELEMETRY_HasAlarm(int src);
/* Forgets every alarm state and freshness window (start-up state). */
void TELEMETRY_ResetState(void);
