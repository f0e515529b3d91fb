/* The telemetry store: names, formats with their unit conversions, the
 * 16-bit reads, freshness windows and the alarm watch. */
#include <gtest/gtest.h>
#include <unistd.h>

#include "model.h"
#include "music.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testhost.h"
#include "tx.h"
#include "../music/tune_dir.h"

namespace
{

// Starts each test from an empty store with default transmitter settings. The clearing of
// Telemetry also clears the capability bits that select the family, so a test that sets no type
// works with Devo.
class Telem : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        TEST_Reset();
        MODEL_Clear(&Model, 1);
        TX_SetDefaults(&Transmitter);
        memset(&Telemetry, 0, sizeof(Telemetry));
        TELEMETRY_ResetState();
        // With no protocol commands set, the alarm watch runs; SwitchedOffTelemetryIsNotWatched
        // below installs a callback that stops it.
        PROTO_Cmds = NULL;
    }
    // Formats the value passed in, not the stored one; the GPS time is the exception. The text is
    // copied into a string before buf goes out of scope.
    static std::string Str(int id, s32 v)
    {
        char buf[64];
        return TELEMETRY_GetValueStrByValue(buf, id, v);
    }
    // The same id means different things in different families, so the result depends on the last
    // TELEMETRY_SetType. This holds for Short as well.
    static std::string Name(int id)
    {
        char buf[64];
        return TELEMETRY_Name(buf, id);
    }
    static std::string Short(int id)
    {
        char buf[64];
        return TELEMETRY_ShortName(buf, id);
    }
};

TEST_F(Telem, FamilyBitsAndCounts)
{
    struct Case {
        int type, count;
        u16 bits;
    } cases[] = {{TELEM_DEVO, 9, 0}, {TELEM_DSM, 58, 1}, {TELEM_FRSKY, 23, 2}};
    for (const Case &c : cases) {
        // The upper bits are set and the two family bits are clear before each call, so 0xF0 must
        // become 0xF1 for DSM and 0xF2 for FrSky, and stay 0xF0 for Devo.
        Telemetry.capabilities = 0xF0;
        TELEMETRY_SetType(c.type);
        EXPECT_EQ(c.type, TELEMETRY_Type());
        EXPECT_EQ(c.count, TELEMETRY_GetNumTelemSrc());
        EXPECT_EQ(0xF0 | c.bits, Telemetry.capabilities); /* other bits kept */
    }
    Telemetry.capabilities = 3; /* DSM wins */
    EXPECT_EQ(TELEM_DSM, TELEMETRY_Type());
}

TEST_F(Telem, NumberFormatter)
{
    // The same number scales differently by family: FrSky volts are in hundredths and Devo volts
    // in tenths, so 1234 is 12.3V in one and 123V in the other. Scaled values show about three
    // digits and are cut, not rounded: 12345 hundredths give 123V. Unscaled ones such as an RPM of
    // 30600 are shown in full. A status code without a text and an id outside the family both give
    // an empty string; 59 + 7 is 66, one past TELEM_GPS_HEADING.
    struct Case {
        int type, id;
        s32 value;
        const char *text;
    } cases[] = {
        {TELEM_FRSKY, TELEM_FRSKY_VOLT1, 1234, "12.3V"},
        {TELEM_FRSKY, TELEM_FRSKY_VOLT1, 123, "1.23V"},
        {TELEM_FRSKY, TELEM_FRSKY_VOLT1, 5, "0.05V"},
        {TELEM_FRSKY, TELEM_FRSKY_VOLT1, 12345, "123V"},
        {TELEM_FRSKY, TELEM_FRSKY_VOLT1, 0, "0V"},
        {TELEM_FRSKY, TELEM_FRSKY_VOLT1, -5, "-0.05V"},
        {TELEM_DEVO, TELEM_DEVO_VOLT1, -15, "-1.5V"},
        {TELEM_DEVO, TELEM_DEVO_VOLT1, 1234, "123V"},
        {TELEM_DEVO, TELEM_DEVO_VOLT1, 72, "7.2V"},
        {TELEM_DEVO, TELEM_DEVO_RPM1, 30600, "30600"},
        {TELEM_FRSKY, TELEM_FRSKY_RSSI, 57, "57d"},
        {TELEM_FRSKY, TELEM_FRSKY_FUEL, 100, "100%"},
        {TELEM_DSM, TELEM_DSM_AMPS1, 100, "19.6A"},
        {TELEM_DSM, TELEM_DSM_PBOX_ALARMV1, 1, "On"},
        {TELEM_DSM, TELEM_DSM_PBOX_ALARMC2, 0, "Off"},
        {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 0x102, "IGNITE"}, /* low byte */
        {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 15, "PRE HEAT"},
        {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 16, "AUTO OFF"}, /* 16-21 land on 10-15 */
        {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 22, "PRE HEAT 2"},
        {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 24, ""},
        {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 26, "MAX STATE"},
        {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 27, ""},
        {TELEM_DSM, TELEM_DSM_JETCAT_OFFCOND, 29, "MAX OFF CONDITION"},
        {TELEM_DSM, TELEM_DSM_JETCAT_OFFCOND, 30, ""},
        {TELEM_DSM, 59 + 7, 5, ""},
        {TELEM_FRSKY, 30, 5, ""},
        {TELEM_DEVO, 10, 5, ""},
        {TELEM_DEVO, 0, 5, ""},
    };
    for (const Case &c : cases) {
        TELEMETRY_SetType(c.type);
        EXPECT_EQ(c.text, Str(c.id, c.value)) << c.type << "/" << c.id << " = " << c.value;
    }
}

TEST_F(Telem, TemperatureAndAltitudeUnits)
{
    // Values are converted before the digits are cut. Devo raw 45 is 25 C, and 25 * 9 / 5 + 32
    // gives 77F. A FrSky altitude of 1234 is 12.34 m, about 40.48 feet, shown as 40.4'. The DSM
    // altitude is in tenths, so 100 is 10 m or 32.8'.
    struct Case {
        int type, id;
        s32 value;
        u8 units;
        const char *text;
    } cases[] = {
        {TELEM_DEVO, TELEM_DEVO_TEMP1, 45, 0, "25C"}, /* raw - 20 */
        {TELEM_DEVO, TELEM_DEVO_TEMP1, 45, TELEMUNIT_FAREN, "77F"},
        {TELEM_DEVO, TELEM_DEVO_TEMP1, 0, TELEMUNIT_FAREN, "0F"}, /* raw 0 shows 0 */
        {TELEM_DEVO, TELEM_DEVO_TEMP1, 10, 0, "-10C"},
        {TELEM_DEVO, TELEM_DEVO_TEMP1, 10, TELEMUNIT_FAREN, "14F"},
        {TELEM_DSM, TELEM_DSM_FPCAP_TEMP, 255, TELEMUNIT_FAREN, "77.9F"}, /* 25.5 C */
        {TELEM_DSM, TELEM_DSM_FLOG_TEMP1, -40, TELEMUNIT_FAREN, "-40F"},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 1000, 0, "100m"},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 100, TELEMUNIT_FEET, "32.8'"},
        {TELEM_FRSKY, TELEM_FRSKY_ALTITUDE, 1234, 0, "12.3m"},
        {TELEM_FRSKY, TELEM_FRSKY_ALTITUDE, 1234, TELEMUNIT_FEET, "40.4'"},
        {TELEM_FRSKY, TELEM_FRSKY_TEMP1, 30, TELEMUNIT_FAREN | TELEMUNIT_FEET, "86F"},
    };
    for (const Case &c : cases) {
        TELEMETRY_SetType(c.type);
        // The unit flags are independent bits, and with none set the texts are in Celsius and
        // metres. With both set, a temperature follows only the Fahrenheit bit.
        Transmitter.telem = c.units;
        EXPECT_EQ(c.text, Str(c.id, c.value)) << c.type << "/" << c.id << " = " << c.value;
    }
}

TEST_F(Telem, GpsTexts)
{
    // Positions are in thousandths of an arc second. 123456789 holds 34 degrees of 3600000, then
    // 17 minutes of 60000, and leaves 36789, which is 36.789 seconds; the sign only picks the
    // letter. Altitude is in mm and speed in mm/s, so 10000 is 10 m/s or 36 km/h. Heading is in
    // tenths of a degree and loses its decimal from 100 degrees on, as 1234 shows.
    struct Case {
        int id;
        s32 value;
        u8 units;
        const char *text;
    } cases[] = {
        {TELEM_GPS_LAT, -123456789, 0, "S  34\xc2\xb0 17' 36.789\""},
        {TELEM_GPS_LAT, 0, 0, "N   0\xc2\xb0 00' 00.000\""},
        {TELEM_GPS_LONG, 648000000, 0, "E 180\xc2\xb0 00' 00.000\""},
        {TELEM_GPS_LONG, -1, 0, "W   0\xc2\xb0 00' 00.001\""},
        {TELEM_GPS_ALT, 123456, 0, " 123.456m"},
        {TELEM_GPS_ALT, -1500, 0, "-1.500m"},
        {TELEM_GPS_ALT, 1000, TELEMUNIT_FEET, " 3.280ft"},
        {TELEM_GPS_SPEED, 10000, 0, "36.000km/h"},
        {TELEM_GPS_SPEED, 10000, TELEMUNIT_FEET, "22.370mph"},
        {TELEM_GPS_SATCOUNT, 9, 0, "9"},
        {TELEM_GPS_HEADING, 1234, 0, "123"},
        {TELEM_GPS_HEADING, 123, 0, "12.3"},
    };
    for (const Case &c : cases) {
        Transmitter.telem = c.units;
        EXPECT_EQ(c.text, Str(c.id, c.value)) << c.id << " = " << c.value;
    }
    /* the time is always the stored one */
    Telemetry.gps.time = (u32)26 << 26 | 12 << 22 | 24 << 17 | 7 << 12 | 5 << 6 | 9;
    // The packed time holds the year since 2000 from bit 26 up, the month from bit 22, the day
    // from 17, the hour from 12, the minute from 6 and the second from 0. The 0 passed as the
    // value plays no part. The hour is padded with a space, the minute and second with a zero.
    EXPECT_EQ(" 7:05:09 2026-12-24", Str(TELEM_GPS_TIME, 0));
}

TEST_F(Telem, Names)
{
    // The number in a constant need not match the label: TELEM_FRSKY_VOLT3 is shown as Volt5. An
    // unknown id gives an empty name in Devo and DSM, but FrSky falls back to FrST and the id. GPS
    // ids have proper short names only, so the long name of the heading in FrSky becomes FrST65.
    struct Case {
        int type, id;
        const char *name, *shortname;
    } cases[] = {
        {TELEM_DEVO, 0, "None", "None"},
        {TELEM_DEVO, TELEM_DEVO_VOLT3, "TelemV3", "Volt3"},
        {TELEM_DEVO, TELEM_DEVO_TEMP1, "TelemT1", "Temp1"},
        {TELEM_DEVO, TELEM_DEVO_RPM2, "TelemRPM2", "RPM2"},
        {TELEM_DEVO, 10, "", ""},
        {TELEM_DEVO, TELEM_GPS_LAT, "", "Latitude"},
        {TELEM_DSM, TELEM_DSM_FLOG_FADESL, "FadesL", "FadesL"},
        {TELEM_DSM, TELEM_DSM_FLOG_VOLT1, "Volt1", "RxV"},
        {TELEM_DSM, TELEM_DSM_FLOG_VOLT2, "Volt2", "Bat"},
        {TELEM_DSM, TELEM_DSM_PBOX_CAPACITY2, "Pbox.C2", "Pbox.C2"},
        {TELEM_DSM, TELEM_DSM_GFORCE_ZMIN, "g min Z", "g min Z"},
        {TELEM_DSM, TELEM_DSM_JETCAT_PUMPVOLT, "Jc.V2", "Jc.V2"},
        {TELEM_DSM, TELEM_DSM_VARIO_CLIMBRATE6, "Var.CR6", "Var.CR6"},
        {TELEM_DSM, TELEM_DSM_ESC_TEMP2, "ESC.T2", "ESC.T2"},
        {TELEM_DSM, TELEM_DSM_ESC_OUTPUT, "ESC.PWR", "ESC.PWR"},
        {TELEM_DSM, 59 + 10, "", ""},
        {TELEM_FRSKY, TELEM_FRSKY_RSSI, "TelemRSSI", "RSSI"},
        {TELEM_FRSKY, TELEM_FRSKY_VOLT2, "TelemV2", "Volt2"},
        {TELEM_FRSKY, TELEM_FRSKY_VOLT3, "TelemV5", "Volt5"},
        {TELEM_FRSKY, TELEM_FRSKY_VOLTA, "TelemVAmp", "VoltA"},
        {TELEM_FRSKY, TELEM_FRSKY_LQI, "LQI", "LQI"},
        {TELEM_FRSKY, TELEM_FRSKY_CELL6, "C6", "C6"},
        {TELEM_FRSKY, TELEM_FRSKY_DISCHARGE, "DIS", "DIS"},
        {TELEM_FRSKY, 30, "FrST30", "FrST30"},
        {TELEM_FRSKY, TELEM_GPS_HEADING, "FrST65", "Heading"},
    };
    for (const Case &c : cases) {
        TELEMETRY_SetType(c.type);
        EXPECT_EQ(c.name, Name(c.id)) << c.type << "/" << c.id;
        EXPECT_EQ(c.shortname, Short(c.id)) << c.type << "/" << c.id;
    }
}

TEST_F(Telem, ValueReadsAndRanges)
{
    TELEMETRY_SetType(TELEM_DEVO);
    Telemetry.value[TELEM_DEVO_TEMP2] = 255;
    // A Devo temperature of 255 is read internally as 0xFFFF, and the public read turns that into
    // 0. The text is then 0C, not -20C, because a raw 0 skips the offset.
    EXPECT_EQ(0xFFFF, _TELEMETRY_GetValue(&Telemetry, TELEM_DEVO_TEMP2));
    EXPECT_EQ(0, TELEMETRY_GetValue(TELEM_DEVO_TEMP2));
    char buf[32];
    EXPECT_STREQ("0C", TELEMETRY_GetValueStr(buf, TELEM_DEVO_TEMP2));
    // Only the low 16 bits count here, so 0x10028 reads as 0x28.
    Telemetry.value[TELEM_DEVO_TEMP2] = 0x10028; /* read as 16 bits */
    EXPECT_EQ(0x28, TELEMETRY_GetValue(TELEM_DEVO_TEMP2));
    // 32766 is the highest value here that still gets through. -1 is 0xFFFF in 16 bits and so
    // reads as 0, just like 65535.
    struct Case {
        s32 raw, value;
    } cases[] = {{32767, 0}, {65535, 0}, {-1, 0}, {32766, 32766}, {100, 100}};
    for (const Case &c : cases) {
        Telemetry.value[TELEM_DEVO_RPM1] = c.raw;
        EXPECT_EQ(c.value, TELEMETRY_GetValue(TELEM_DEVO_RPM1)) << c.raw;
    }
    TELEMETRY_SetType(TELEM_DSM);
    Telemetry.value[TELEM_DSM_AMPS1] = 0xFFFE; /* sign-extended */
    EXPECT_EQ(-2, TELEMETRY_GetValue(TELEM_DSM_AMPS1));
    // The same bits give -2 for the current above and 65534 here, because this value is not cut to
    // 16 bits.
    Telemetry.value[TELEM_DSM_FLOG_RPM1] = 0xFFFE; /* full s32 */
    EXPECT_EQ(0xFFFE, TELEMETRY_GetValue(TELEM_DSM_FLOG_RPM1));
    // GPS values come from their own fields in Telemetry.gps, not from the value array.
    Telemetry.gps.satcount = 12;
    Telemetry.gps.heading = 3599;
    EXPECT_EQ(12, TELEMETRY_GetValue(TELEM_GPS_SATCOUNT));
    EXPECT_EQ(3599, TELEMETRY_GetValue(TELEM_GPS_HEADING));
    EXPECT_EQ(250, TELEMETRY_GetMaxValue(TELEM_DSM_VARIO_CLIMBRATE6));
    EXPECT_EQ(-762, TELEMETRY_GetMinValue(TELEM_DSM_AMPS1));
    // An id with no known range gives 0 instead of failing.
    EXPECT_EQ(0, TELEMETRY_GetMaxValue(200));
    TELEMETRY_SetType(TELEM_DEVO);
    // This is a raw 0 less the 20 that the formatter takes off Devo temperatures.
    EXPECT_EQ(-20, TELEMETRY_GetMinValue(TELEM_DEVO_TEMP4));
}

TEST_F(Telem, FreshForFiveToTenSeconds)
{
    TELEMETRY_Alarm(); /* the first window starts */
    EXPECT_EQ(0u, TELEMETRY_IsUpdated(TELEM_ANY_UPDATED));
    TEST_SetMs(100);
    TELEMETRY_SetUpdated(TELEM_DEVO_VOLT2);
    TELEMETRY_SetUpdated(TELEM_GPS_HEADING);
    TELEMETRY_SetUpdated(1000); /* out of range: ignored */
    EXPECT_EQ(1u, TELEMETRY_IsUpdated(TELEM_DEVO_VOLT2));
    EXPECT_EQ(1u, TELEMETRY_IsUpdated(TELEM_GPS_HEADING));
    EXPECT_EQ(0u, TELEMETRY_IsUpdated(TELEM_DEVO_VOLT1));
    EXPECT_EQ(1u, TELEMETRY_IsUpdated(TELEM_ANY_UPDATED));
    // Keeps the latest time at which VOLT2 still read as updated, while the clock and the alarm
    // watch move on in steps of 100 ms. The bounds below count from the update at 100 ms.
    u32 last_fresh = 0;
    for (u32 t = 200; t <= 20000; t += 100) {
        TEST_SetMs(t);
        TELEMETRY_Alarm();
        if (TELEMETRY_IsUpdated(TELEM_DEVO_VOLT2))
            last_fresh = t;
    }
    EXPECT_GE(last_fresh - 100, 5000u);
    // This bound also catches a value that was never fresh in the loop: last_fresh would still be
    // 0, and 0 - 100 wraps to a huge unsigned number that passes the check above but not this one.
    EXPECT_LT(last_fresh - 100, 10000u);
    EXPECT_EQ(0u, TELEMETRY_IsUpdated(TELEM_ANY_UPDATED));
}

class TelemAlarm : public Telem
{
  protected:
    /* One value written every tick, alarms watched every 100 ms. */
    void Run(u32 ms, s32 value)
    {
        // The value is written and marked before the clock moves and the alarms are checked, so
        // each check sees a fresh value. A time that is not a multiple of 100 is rounded up to the
        // next tick.
        for (u32 t = 0; t < ms; t += 100) {
            Telemetry.value[TELEM_DEVO_RPM1] = value;
            TELEMETRY_SetUpdated(TELEM_DEVO_RPM1);
            TEST_AdvanceMs(100);
            TELEMETRY_Alarm();
        }
    }
    void SetUp() override
    {
        // This has to come first, because it clears the model and would wipe the alarm slot set up
        // below.
        Telem::SetUp();
        TELEMETRY_SetType(TELEM_DEVO);
        Model.telem_alarm[0] = TELEM_DEVO_RPM1;
        Model.telem_alarm_val[0] = 100;
        TEST_SetMs(1000);
    }
};

TEST_F(TelemAlarm, AboveThresholdWithMuteHysteresis)
{
    // A value equal to the threshold does not raise the alarm; it must be above it.
    Run(1000, 100);
    EXPECT_EQ(0, TELEMETRY_HasAlarm(TELEM_DEVO_RPM1));
    Run(600, 101);
    EXPECT_EQ(1, TELEMETRY_HasAlarm(TELEM_DEVO_RPM1));
    // Muting silences the alarm at once and remembers the value of that moment, 101. From then on
    // the difference to it must exceed the threshold: 201 - 101 is 100 and stays quiet, 202 - 101
    // is 101 and sounds again.
    TELEMETRY_MuteAlarm();
    EXPECT_EQ(0, TELEMETRY_HasAlarm(TELEM_DEVO_RPM1));
    Run(1200, 101); /* 101 - 101 is not above 100: falls quiet */
    EXPECT_EQ(0, TELEMETRY_HasAlarm(TELEM_DEVO_RPM1));
    Run(1200, 201);
    EXPECT_EQ(0, TELEMETRY_HasAlarm(TELEM_DEVO_RPM1));
    Run(1200, 202); /* more than the threshold above the muted value */
    EXPECT_EQ(1, TELEMETRY_HasAlarm(TELEM_DEVO_RPM1));
}

TEST_F(TelemAlarm, AtOrBelowDirection)
{
    // Bit 0 turns slot 0 round, so that it alarms at or below its threshold: 101 is quiet and 100
    // is not.
    Model.telem_flags = 0x01;
    Run(1200, 101);
    EXPECT_EQ(0, TELEMETRY_HasAlarm(TELEM_DEVO_RPM1));
    Run(1200, 100);
    EXPECT_EQ(1, TELEMETRY_HasAlarm(TELEM_DEVO_RPM1));
    // Measured from the muted value, 100 - (100 - 256) is 256, which is no longer at or below 100.
    TELEMETRY_MuteAlarm(); /* mute value 100 - 256 */
    Run(1200, 100);
    EXPECT_EQ(0, TELEMETRY_HasAlarm(TELEM_DEVO_RPM1));
}

TEST_F(TelemAlarm, StaleValueResetsAndTelemetryOffStops)
{
    Run(1200, 500);
    EXPECT_EQ(1, TELEMETRY_HasAlarm(TELEM_DEVO_RPM1));
    // 12 s is longer than the ten seconds for which a value can stay fresh, so the alarm must have
    // reset by the end.
    for (int i = 0; i < 120; i++) { /* 12 s without a value */
        TEST_AdvanceMs(100);
        TELEMETRY_Alarm();
    }
    EXPECT_EQ(0, TELEMETRY_HasAlarm(TELEM_DEVO_RPM1));
    EXPECT_EQ(0, TELEMETRY_HasAlarm(TELEM_DEVO_VOLT1)); /* watched by no slot */
    /* a slot watching id 0 is never fresh */
    Model.telem_alarm[1] = 0;
    // Even a reading of 0 would be above this threshold, so only the missing freshness of id 0
    // keeps the slot quiet.
    Model.telem_alarm_val[1] = -1000;
    Run(1200, 500);
    EXPECT_EQ(0, TELEMETRY_HasAlarm(0));
}

// Stands in for the command function of a protocol: it reports telemetry as off and answers 0 to
// every other command.
uintptr_t telem_off_cmds(enum ProtoCmds cmd)
{
    return cmd == PROTOCMD_TELEMETRYSTATE ? (uintptr_t)(intptr_t)PROTO_TELEM_OFF : 0;
}

TEST_F(TelemAlarm, SwitchedOffTelemetryIsNotWatched)
{
    // The previous function is kept so that it can be put back below; otherwise the replacement
    // would stay registered after this test.
    ProtoCmdFunc old = PROTOCOL_SetCmds(PROTOCOL_DEVO, telem_off_cmds);
    Model.protocol = PROTOCOL_DEVO;
    Transmitter.module_enable[CYRF6936].port = 1;
    PROTOCOL_Load(1);
    Run(1200, 500);
    EXPECT_EQ(0, TELEMETRY_HasAlarm(TELEM_DEVO_RPM1));
    PROTOCOL_SetCmds(PROTOCOL_DEVO, old);
    // Without protocol commands the watch runs again, which shows that only the off state kept the
    // same value of 500 quiet.
    PROTO_Cmds = NULL;
    Run(1200, 500);
    EXPECT_EQ(1, TELEMETRY_HasAlarm(TELEM_DEVO_RPM1));
}

TEST_F(TelemAlarm, TunesRepeatPerSlotTwoSecondsApart)
{
    /* the tunes come from the bundled sound file */
    char cwd[1024];
    // The working directory belongs to the whole process, so it is saved here and restored at the
    // end for the tests that follow.
    ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
    ASSERT_EQ(0, chdir(ORV_SOURCE_DIR "/filesystem/devo12e"));
    Transmitter.volume = 10;
    // A second slot watches the same value, so two alarms are due at the same time.
    Model.telem_alarm[2] = TELEM_DEVO_RPM1;
    Model.telem_alarm_val[2] = 100;
    test_tones.clear();
    Run(600, 500);
    size_t after_first = test_tones.size();
    EXPECT_GT(after_first, 0u);
    // 600 + 1300 is 1900 ms since the start, still short of the 2 s between repeats.
    Run(1300, 500); /* within 2 s of the first tune: silent */
    EXPECT_EQ(after_first, test_tones.size());
    Run(6000, 500);
    EXPECT_GT(test_tones.size(), after_first);
    ASSERT_EQ(0, chdir(cwd));
}

TEST_F(TelemAlarm, EachSlotSoundsItsOwnTune)
{
    TuneDir dir;
    // Gives each sound event a note of its own, so that the tones heard can be traced back to
    // their events.
    dir.WriteOneNotePerEvent();
    Transmitter.volume = 10;
    for (int slot = 0; slot < TELEM_ALARM_COUNT; slot++) {
        // Clears the alarm state left by the slot before, so that each slot starts afresh.
        TELEMETRY_ResetState();
        memset(Model.telem_alarm, 0, sizeof(Model.telem_alarm));
        Model.telem_alarm[slot] = TELEM_DEVO_RPM1;
        Model.telem_alarm_val[slot] = 100;
        test_tones.clear();
        Run(600, 101); /* every slot comes round once */
        // The tune is found by adding the slot number, so the MUSIC_TELEMALARM constants must stay
        // consecutive and in slot order.
        EXPECT_EQ((std::vector<int>{MUSIC_TELEMALARM1 + slot}), TuneDir::Events()) << "slot " << slot;
    }
}

} // namespace
