/* Telemetry of the FrSky receivers, shared by FrSky X and Frsky two-way: the
 * values of the sensor hub (data ids 0x01-0x3B, which FrSky X receivers also
 * pass on inside S.Port frames), the battery cells, current and discharge,
 * altitude above the first reading, and the GPS parts that arrive one at a
 * time and are put together in the store's gps record.
 *
 * Each protocol keeps its own struct FrskyHub (in its state record) and
 * decodes its own framing (the hub's byte stream, S.Port frames); the values
 * land here. Every value written is also marked with TELEMETRY_SetUpdated. */
#pragma once
#include "common.h"

/* Parts of a GPS reading received so far. */
struct FrskyGpsParts {
    s16 alt_bp;   /* altitude before the point */
    u16 speed_bp; /* speed before the point */
    u16 lat_bp, lat_ap, lon_bp, lon_ap;
    u8 year, month, day, hour, minute, second;
};

struct FrskyHub {
    u8 last_id;     /* 0x10 or 0x3A: the first half of a two-part value came */
    u16 last_value; /* ... and its value */
    u8 last_cell;   /* the highest hub cell number seen (0-5) */
    u8 vario_high_precision;
    s32 ground_level;   /* the first altitude read: altitudes are shown above it */
    u32 discharge_time; /* ms of the last current sample, 0 before the first */
    u32 discharge_dAms; /* current integrated over time, in 0.1 A x ms */
    struct FrskyGpsParts gps;
};

/* Telemetry.value[id] = value, marked as updated. */
void FRSKY_SetValue(int id, s32 value);
/* Cell `i` (0-5; others are not stored): TELEM_FRSKY_CELL1 + i, and
 * TELEM_FRSKY_ALL_CELL by the difference to the cell's old value. */
void FRSKY_SetCell(int i, s32 value);
/* TELEM_FRSKY_MIN_CELL = the least of the first n cells (at most six). */
void FRSKY_MinCell(int n);
/* TELEM_FRSKY_CURRENT, and the discharge integrated since the first sample. */
void FRSKY_Current(struct FrskyHub *hub, s32 value);
/* TELEM_FRSKY_ALTITUDE above the ground level (the first altitude read while
 * the ground level is 0). */
void FRSKY_Altitude(struct FrskyHub *hub, s32 altitude);
/* Packs the date and time parts into Telemetry.gps.time. */
void FRSKY_GpsTime(struct FrskyHub *hub);
/* One sensor-hub value: data id and its 16-bit value. */
void FRSKY_HubValue(struct FrskyHub *hub, u8 id, u16 value);
