/* The FrSky sensor hub's values, cells, current, altitude and GPS parts. */
#include "protocol/frsky_telemetry.h"
#include "clock.h"
#include "telemetry.h"

// Turns numbered sensor values into entries of the shared Telemetry store, marking each as
// updated. FRSKY_HubValue is the entry point for hub values: it stores complete ones at once and
// keeps partial ones in struct FrskyHub until the closing part arrives, so the order of arrival
// matters. Cells, current, altitude and GPS time have their own functions, which FrSky X also
// calls for S.Port frames. Both sources therefore share one ground level, discharge sum and set of
// GPS parts.
#define MAX_CELLS 6

/* Sensor hub data ids. */
enum {
    HUB_GPS_ALT_BP = 0x01,
    HUB_TEMP1 = 0x02,
    HUB_RPM = 0x03,
    HUB_FUEL = 0x04,
    HUB_TEMP2 = 0x05,
    HUB_CELL = 0x06,
    HUB_GPS_ALT_AP = 0x09,
    HUB_BARO_ALT_BP = 0x10,
    HUB_GPS_SPEED_BP = 0x11,
    HUB_GPS_LONG_BP = 0x12,
    HUB_GPS_LAT_BP = 0x13,
    HUB_GPS_DAY_MONTH = 0x15,
    HUB_GPS_YEAR = 0x16,
    HUB_GPS_HOUR_MIN = 0x17,
    HUB_GPS_SEC = 0x18,
    HUB_GPS_SPEED_AP = 0x19,
    HUB_GPS_LONG_AP = 0x1A,
    HUB_GPS_LAT_AP = 0x1B,
    HUB_BARO_ALT_AP = 0x21,
    HUB_GPS_LONG_EW = 0x22,
    HUB_GPS_LAT_NS = 0x23,
    HUB_CURRENT = 0x28,
    HUB_VARIO = 0x30,
    HUB_VFAS = 0x39,
    HUB_VOLTS_BP = 0x3A,
    HUB_VOLTS_AP = 0x3B,
};

void FRSKY_SetValue(int id, s32 value)
{
    Telemetry.value[id] = value;
    TELEMETRY_SetUpdated(id);
}

void FRSKY_SetCell(int i, s32 value)
{
    if (i < 0 || i >= MAX_CELLS)
        return;
    // Read before the cell is overwritten, because the total moves by the difference: with a total
    // of 1200, a cell going from 400 to 390 gives 1190.
    s32 old = Telemetry.value[TELEM_FRSKY_CELL1 + i];
    FRSKY_SetValue(TELEM_FRSKY_ALL_CELL, (s32)((s64)Telemetry.value[TELEM_FRSKY_ALL_CELL] + value - old));
    FRSKY_SetValue(TELEM_FRSKY_CELL1 + i, value);
}

void FRSKY_MinCell(int n)
{
    if (n > MAX_CELLS)
        n = MAX_CELLS;
    // With no cells the previous minimum stays.
    if (n <= 0)
        return;
    s32 least = Telemetry.value[TELEM_FRSKY_CELL1];
    for (int i = 1; i < n; i++)
        if (Telemetry.value[TELEM_FRSKY_CELL1 + i] < least)
            least = Telemetry.value[TELEM_FRSKY_CELL1 + i];
    FRSKY_SetValue(TELEM_FRSKY_MIN_CELL, least);
}

void FRSKY_Current(struct FrskyHub *hub, s32 value)
{
    FRSKY_SetValue(TELEM_FRSKY_CURRENT, value);
    u32 now = CLOCK_getms();
    // The new current is charged for the whole time since the previous sample; the first sample
    // only starts the clock. Unsigned subtraction keeps the interval right when the millisecond
    // counter wraps.
    if (hub->discharge_time)
        hub->discharge_dAms += (u32)((u64)(now - hub->discharge_time) * (u32)value);
    hub->discharge_time = now ? now : 1; /* 0 means no sample yet */
    // 36000 units of 0.1 A x ms make 1 mAh. The sum keeps its remainder, so short intervals are
    // not lost: 10 A (100) for 1000 ms adds 100000, shown as 2.
    FRSKY_SetValue(TELEM_FRSKY_DISCHARGE, (s32)(hub->discharge_dAms / 36000));
}

void FRSKY_Altitude(struct FrskyHub *hub, s32 altitude)
{
    if (hub->ground_level == 0)
        hub->ground_level = altitude;
    FRSKY_SetValue(TELEM_FRSKY_ALTITUDE, (s32)((s64)altitude - hub->ground_level));
}

void FRSKY_GpsTime(struct FrskyHub *hub)
{
    const struct FrskyGpsParts *g = &hub->gps;
    // The masks stop an oversized part from spilling into its neighbour. With the year on top, a
    // later time is a larger number; 02:03:04 fills the low 17 bits with 8388.
    Telemetry.gps.time = (u32)(g->year & 0x3F) << 26 | (u32)(g->month & 0x0F) << 22 | (u32)(g->day & 0x1F) << 17 |
                         (u32)(g->hour & 0x1F) << 12 | (u32)(g->minute & 0x3F) << 6 | (u32)(g->second & 0x3F);
    TELEMETRY_SetUpdated(TELEM_GPS_TIME);
}

/* Degrees and minutes DDDMM before the point, ten-thousandths of a minute
 * after it, in thousandths of an arc-second. */
static s32 coordinate(u16 before, u16 after, int negative)
{
    // A minute is 60000 thousandths of an arc-second, so a ten-thousandth of it is 6. For 4530 and
    // 5000: 2730 minutes give 163800000, plus 30000 is 163830000.
    s64 c = ((s64)(before / 100) * 60 + before % 100) * 60000 + (s64)after * 6;
    return (s32)(negative ? -c : c);
}

static void hub_cell(struct FrskyHub *hub, u16 value)
{
    // The low byte holds the cell number and the top four voltage bits, the high byte the rest, in
    // 1/500 V. 0x3428 is cell 2 with 0x834 = 2100, stored as 420 (4.20 V).
    int i = (value >> 4) & 0x0F;
    FRSKY_SetCell(i, (((value & 0x0F) << 8) + (value >> 8)) / 5);
    // Numbers above 5 must not widen the range that the minimum is taken over.
    if (i < MAX_CELLS && i > hub->last_cell)
        hub->last_cell = (u8)i;
    FRSKY_MinCell(hub->last_cell + 1);
}

static void baro_altitude(struct FrskyHub *hub, u16 value)
{
    if (hub->last_id != HUB_BARO_ALT_BP)
        return;
    s32 part;
    if (value > 9 || hub->vario_high_precision) {
        // The flag stays set, so a later small part such as 5 still counts as hundredths.
        hub->vario_high_precision = 1;
        part = value;
    } else {
        part = value / 100;
    }
    s32 before = (s16)hub->last_value;
    // The part takes the sign of the whole number: -3 and 25 give -325.
    FRSKY_Altitude(hub, before * 100 + (before < 0 ? -part : part));
}

void FRSKY_HubValue(struct FrskyHub *hub, u8 id, u16 value)
{
    struct FrskyGpsParts *g = &hub->gps;
    switch (id) {
    case HUB_GPS_ALT_BP: g->alt_bp = (s16)value; break;
    case HUB_GPS_ALT_AP:
        Telemetry.gps.altitude = (g->alt_bp * 100 + value) * 10;
        TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        break;
    case HUB_TEMP1: FRSKY_SetValue(TELEM_FRSKY_TEMP1, (s16)value); break;
    case HUB_TEMP2: FRSKY_SetValue(TELEM_FRSKY_TEMP2, (s16)value); break;
    case HUB_RPM: FRSKY_SetValue(TELEM_FRSKY_RPM, value); break;
    case HUB_FUEL: FRSKY_SetValue(TELEM_FRSKY_FUEL, value); break;
    case HUB_CELL: hub_cell(hub, value); break;
    // Altitude and voltage share this one slot, so a first half of either kind replaces the
    // other's.
    case HUB_BARO_ALT_BP:
        hub->last_id = id;
        hub->last_value = value;
        break;
    case HUB_BARO_ALT_AP: baro_altitude(hub, value); break;
    case HUB_GPS_SPEED_BP: g->speed_bp = value; break;
    case HUB_GPS_SPEED_AP:
        // Hundredths of a knot to mm/s: 10 and 50 make 1050, giving 5401. The product needs 64
        // bits.
        Telemetry.gps.velocity = (u32)(((u64)g->speed_bp * 100 + value) * 5556 / 1080);
        TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        break;
    case HUB_GPS_LONG_BP: g->lon_bp = value; break;
    case HUB_GPS_LONG_AP: g->lon_ap = value; break;
    case HUB_GPS_LONG_EW:
        // The hemisphere letter completes the coordinate, so both number parts must have come
        // before it.
        Telemetry.gps.longitude = coordinate(g->lon_bp, g->lon_ap, value == 'W');
        TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        break;
    case HUB_GPS_LAT_BP: g->lat_bp = value; break;
    case HUB_GPS_LAT_AP: g->lat_ap = value; break;
    case HUB_GPS_LAT_NS:
        Telemetry.gps.latitude = coordinate(g->lat_bp, g->lat_ap, value == 'S');
        TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        break;
    case HUB_GPS_DAY_MONTH:
        g->day = (u8)value;
        g->month = (u8)(value >> 8);
        break;
    case HUB_GPS_YEAR: g->year = (u8)value; break;
    case HUB_GPS_HOUR_MIN:
        g->hour = (u8)value;
        g->minute = (u8)(value >> 8);
        break;
    case HUB_GPS_SEC:
        g->second = (u8)value;
        // Seconds close the set: date, hour and minute are published only here, as last received.
        FRSKY_GpsTime(hub);
        break;
    case HUB_CURRENT: FRSKY_Current(hub, value); break;
    case HUB_VARIO: FRSKY_SetValue(TELEM_FRSKY_VARIO, (s16)value); break;
    // Below 2000 the value is in tenths of a volt, from there on in hundredths with 2000 added:
    // 126 and 3260 both give 1260.
    case HUB_VFAS: FRSKY_SetValue(TELEM_FRSKY_VOLT3, value < 2000 ? value * 10 : value - 2000); break;
    case HUB_VOLTS_BP:
        hub->last_id = id;
        hub->last_value = value;
        break;
    case HUB_VOLTS_AP:
        // Scales by 21/11 into hundredths of a volt: 6 and 5 give 136500 / 110 = 1240.
        if (hub->last_id == HUB_VOLTS_BP)
            FRSKY_SetValue(TELEM_FRSKY_VOLTA, (s32)(((s64)hub->last_value * 21000 + (s64)value * 2100) / 110));
        break;
    default: break;
    }
}
