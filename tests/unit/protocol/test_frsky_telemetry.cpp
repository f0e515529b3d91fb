/* The FrSky sensor hub's values, as FrSky X and Frsky two-way pass them on. */
#include "clock.h"
#include "protocol/frsky_telemetry.h"
#include "telemetry.h"
#include "testhost.h"
#include <gtest/gtest.h>

// Feeds sensor ids with raw 16-bit words to FRSKY_HubValue and checks what lands in the global
// Telemetry store. Readings that come in parts are put together across calls through the hub
// struct, so the order in which a test sends its ids is part of what it checks. SetUp zeroes both
// the store and the hub, so no half-finished reading, ground level or update mark passes from one
// test to the next.
class FrskyHubValues : public ::testing::Test
{
  protected:
    struct FrskyHub hub;
    void SetUp() override
    {
        TEST_Reset();
        TEST_SetMs(1000);
        memset(&Telemetry, 0, sizeof(Telemetry));
        TELEMETRY_SetType(TELEM_FRSKY);
        memset(&hub, 0, sizeof(hub));
    }
    bool marked(int id) { return Telemetry.updated[id / 32] & (1u << (id % 32)); }
    void hub_values(std::initializer_list<std::pair<u8, u16>> values)
    {
        for (auto &v : values)
            FRSKY_HubValue(&hub, v.first, v.second);
    }
};

TEST_F(FrskyHubValues, SingleValues)
{
    // Words with the top bit set stand for negative values: 0xFFF6 is 65526 - 65536 = -10. Id 0x39
    // has two scales: 1200 gives 1200 * 10, 2500 gives 2500 - 2000.
    struct {
        u8 id;
        u16 value;
        int telem;
        s32 want;
    } cases[] = {
        {0x02, 0xFFF6, TELEM_FRSKY_TEMP1, -10},  {0x05, 41, TELEM_FRSKY_TEMP2, 41},
        {0x03, 1500, TELEM_FRSKY_RPM, 1500},     {0x04, 75, TELEM_FRSKY_FUEL, 75},
        {0x30, 0xFF38, TELEM_FRSKY_VARIO, -200}, {0x39, 1200, TELEM_FRSKY_VOLT3, 12000},
        {0x39, 2500, TELEM_FRSKY_VOLT3, 500}, /* 2000 and above: already in hundredths */
        {0x28, 153, TELEM_FRSKY_CURRENT, 153},
    };
    for (auto &c : cases) {
        // Cleared for each case, as two of them share TELEM_FRSKY_VOLT3 and the mark of the first
        // would hide a missing one in the second.
        memset((void *)Telemetry.updated, 0, sizeof(Telemetry.updated));
        FRSKY_HubValue(&hub, c.id, c.value);
        EXPECT_EQ(c.want, Telemetry.value[c.telem]) << std::hex << (int)c.id;
        EXPECT_TRUE(marked(c.telem)) << std::hex << (int)c.id;
    }
    /* ids the hub does not define leave the store alone */
    s32 before[TELEM_VALUE_COUNT];
    memcpy(before, Telemetry.value, sizeof(before));
    for (u8 id : {0x00, 0x07, 0x08, 0x14, 0x24, 0x3C, 0x3F})
        FRSKY_HubValue(&hub, id, 0x1234);
    EXPECT_EQ(0, memcmp(before, Telemetry.value, sizeof(before)));
}

TEST_F(FrskyHubValues, CellsTheirSumAndMinimum)
{
    /* cell number in bits 4-7, the reading (2 mV) in bits 0-3 and 8-15 */
    FRSKY_HubValue(&hub, 0x06, 0x0208); /* cell 1: 0x802 = 2050 -> 4.10 V */
    EXPECT_EQ(410, Telemetry.value[TELEM_FRSKY_CELL1]);
    EXPECT_EQ(410, Telemetry.value[TELEM_FRSKY_MIN_CELL]);
    FRSKY_HubValue(&hub, 0x06, 0xD017); /* cell 2: 0x7D0 = 2000 -> 4.00 V */
    EXPECT_EQ(400, Telemetry.value[TELEM_FRSKY_CELL2]);
    EXPECT_EQ(400, Telemetry.value[TELEM_FRSKY_MIN_CELL]);
    EXPECT_EQ(810, Telemetry.value[TELEM_FRSKY_ALL_CELL]);
    // 2017 * 2 mV is 4.034 V, cut to 403, so the sum is 410 + 403 = 813.
    FRSKY_HubValue(&hub, 0x06, 0xE117); /* cell 2 again: 0x7E1 = 2017 -> 4.03 V */
    EXPECT_EQ(813, Telemetry.value[TELEM_FRSKY_ALL_CELL]) << "the new reading replaces the old in the sum";
    EXPECT_EQ(403, Telemetry.value[TELEM_FRSKY_MIN_CELL]);
    FRSKY_HubValue(&hub, 0x06, 0xD077); /* cell 8: not stored, not counted */
    EXPECT_EQ(813, Telemetry.value[TELEM_FRSKY_ALL_CELL]);
    // The index counts from 0, so 1 is cell 2; the rejected cell 8 has not moved it.
    EXPECT_EQ(1, hub.last_cell);
}

TEST_F(FrskyHubValues, BarometricAltitudeInTwoParts)
{
    hub_values({{0x21, 50}});
    EXPECT_FALSE(marked(TELEM_FRSKY_ALTITUDE)) << "the part after the point alone means nothing";
    hub_values({{0x10, 70}, {0x21, 12}});
    EXPECT_EQ(0, Telemetry.value[TELEM_FRSKY_ALTITUDE]) << "the first reading, 70.12 m, is the ground";
    // With two-digit parts a 5 means 0.05 m, hence 7105 and not 7150.
    hub_values({{0x10, 71}, {0x21, 5}});
    EXPECT_EQ(7105 - 7012, Telemetry.value[TELEM_FRSKY_ALTITUDE]) << "centimetres once a part above 9 was seen";
    // 0xFFFD is -3, and the part is taken away from it: -300 - 50 = -350.
    hub_values({{0x10, 0xFFFD}, {0x21, 50}});
    EXPECT_EQ(-350 - 7012, Telemetry.value[TELEM_FRSKY_ALTITUDE]) << "below zero the part counts down";
    /* a sensor of low precision (parts 0-9) */
    memset(&hub, 0, sizeof(hub));
    // Zeroing the hub has dropped the old ground of 70.12 m, so the height now counts from the
    // reading that starts with 50.
    hub_values({{0x10, 50}, {0x21, 5}, {0x10, 52}, {0x21, 7}});
    EXPECT_EQ(200, Telemetry.value[TELEM_FRSKY_ALTITUDE]);
}

TEST_F(FrskyHubValues, VoltageInTwoParts)
{
    // A first part of another quantity (0x10, altitude) must not let the voltage's second part
    // through.
    hub_values({{0x10, 3}, {0x3B, 6}});
    EXPECT_FALSE(marked(TELEM_FRSKY_VOLTA)) << "only after its first part";
    hub_values({{0x3A, 12}, {0x3B, 6}});
    EXPECT_EQ((12 * 21000 + 6 * 2100) / 110, Telemetry.value[TELEM_FRSKY_VOLTA]);
}

TEST_F(FrskyHubValues, GpsPartsMakeAReading)
{
    hub_values({{0x01, 120}, {0x09, 50}});
    EXPECT_EQ(120500, Telemetry.gps.altitude) << "120.50 m in mm";
    hub_values({{0x11, 10}, {0x19, 80}});
    EXPECT_EQ(5556u, Telemetry.gps.velocity) << "10.80 knots in mm/s";
    // 1324 is 13 degrees 24 minutes and 5678 is ten-thousandths of a minute. The store counts in
    // thousandths of an arc second: 60000 to a minute, so 6 to each ten-thousandth.
    hub_values({{0x12, 1324}, {0x1A, 5678}});
    EXPECT_FALSE(marked(TELEM_GPS_LONG)) << "stored once the hemisphere comes";
    hub_values({{0x22, 'E'}});
    EXPECT_EQ((13 * 60 + 24) * 60000 + 5678 * 6, Telemetry.gps.longitude);
    // The hemisphere alone is enough here: the degrees and minutes sent before are used again with
    // the other sign.
    hub_values({{0x22, 'W'}});
    EXPECT_EQ(-((13 * 60 + 24) * 60000 + 5678 * 6), Telemetry.gps.longitude);
    hub_values({{0x13, 5230}, {0x1B, 1234}, {0x23, 'N'}});
    EXPECT_EQ((52 * 60 + 30) * 60000 + 1234 * 6, Telemetry.gps.latitude);
    hub_values({{0x23, 'S'}});
    EXPECT_EQ(-((52 * 60 + 30) * 60000 + 1234 * 6), Telemetry.gps.latitude);
    // Month and day share one word, as do minute (high byte) and hour (low byte); the seconds come
    // last and complete the time.
    hub_values({{0x15, 7 << 8 | 30}, {0x16, 21}, {0x17, 34 << 8 | 12}});
    EXPECT_FALSE(marked(TELEM_GPS_TIME));
    hub_values({{0x18, 45}});
    EXPECT_EQ(21u << 26 | 7u << 22 | 30u << 17 | 12u << 12 | 34u << 6 | 45u, Telemetry.gps.time);
    char str[40];
    EXPECT_STREQ("12:34:45 2021-07-30", TELEMETRY_GetValueStr(str, TELEM_GPS_TIME));
    for (int id : {TELEM_GPS_ALT, TELEM_GPS_SPEED, TELEM_GPS_LONG, TELEM_GPS_LAT, TELEM_GPS_TIME})
        EXPECT_TRUE(marked(id)) << id;
}

TEST_F(FrskyHubValues, DischargeIntegratesTheCurrent)
{
    FRSKY_HubValue(&hub, 0x28, 200); /* 20.0 A */
    EXPECT_EQ(0, Telemetry.value[TELEM_FRSKY_DISCHARGE]);
    TEST_AdvanceMs(1800000); /* half an hour */
    FRSKY_HubValue(&hub, 0x28, 100);
    // The whole interval is charged at the new reading, 10.0 A, not the earlier 20.0 A. Tenths of
    // an ampere times milliseconds, divided by 36000, give mAh: 5000 here.
    EXPECT_EQ(100 * 1800000 / 36000, Telemetry.value[TELEM_FRSKY_DISCHARGE]) << "mAh";
    // 100 * 360 / 36000 is exactly 1 mAh, which shows that short intervals add to the total.
    TEST_AdvanceMs(360);
    FRSKY_HubValue(&hub, 0x28, 100);
    EXPECT_EQ(5001, Telemetry.value[TELEM_FRSKY_DISCHARGE]);
}
