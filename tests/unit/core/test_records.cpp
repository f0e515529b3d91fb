/*
 * Checks the default values and access rules of the global Model and Transmitter records. The
 * tests first fill a record with garbage or with distinctive settings, then call the clear or
 * default function and read the fields back. MODEL_Clear has two forms: with 1 it resets
 * everything, with 0 it keeps settings such as the name and protocol. The tests share the global
 * records, so each one sets up the state it needs before checking it.
 */
#include "model.h"
#include "tx.h"
#include "testhost.h"
#include <gtest/gtest.h>

TEST(Records, FullClearDefaults)
{
    // Garbage rather than zeros, so that a field expected to be 0 passes only if the clear really
    // wrote it.
    memset(&Model, 0x5A, sizeof(Model));
    MODEL_Clear(&Model, 1);
    EXPECT_EQ(0u, Model.fixed_id);
    EXPECT_EQ(MODELTYPE_HELI, Model.type);
    EXPECT_EQ(0, Model.protocol);
    EXPECT_EQ(MIXER_ADVANCED, (int)Model.mixer_mode);
    EXPECT_EQ(1500, Model.ppmin_centerpw);
    EXPECT_EQ(400, Model.ppmin_deltapw);
    EXPECT_STREQ("", Model.name);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(60, Model.swashmix[i]);
    for (int i = 0; i < MIXER_COUNT; i++) {
        // A cleared mixer has source 0 but still carries scalar 100 and the trim flag, so it is
        // not an all-zero record.
        EXPECT_EQ(0, Model.mixers[i].src);
        EXPECT_EQ(100, Model.mixers[i].scalar);
        EXPECT_EQ(MIXER_USE_TRIM, Model.mixers[i].flags);
    }
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++) {
        EXPECT_EQ(150, Model.limits[i].max);
        EXPECT_EQ(150, Model.limits[i].min);
        EXPECT_EQ(100, Model.limits[i].servoscale);
        EXPECT_EQ(0, Model.limits[i].servoscale_neg);
        EXPECT_EQ(0, Model.limits[i].subtrim);
    }
    for (int i = 0; i < TRIM_COUNT; i++)
        EXPECT_EQ(1, Model.trims[i].step);
    // Unmapped inputs hold -1, because 0 would be a valid channel index.
    for (int i = 0; i < PPM_INPUT_COUNT; i++)
        EXPECT_EQ(-1, Model.ppm_map[i]);
    EXPECT_EQ(0u, Model.pagecfg2.elem[0].blob[0]);
}

TEST(Records, FullClearIsRepeatable)
{
    /* the CRC decides saving, so two clears from different garbage must agree */
    memset(&Model, 0x11, sizeof(Model));
    MODEL_Clear(&Model, 1);
    u32 a = Crc(&Model, sizeof(Model));
    // 0xEE is the bitwise complement of 0x11, so any byte the clear leaves unwritten, padding
    // included, differs between the two passes and shows up in the CRC.
    memset(&Model, 0xEE, sizeof(Model));
    MODEL_Clear(&Model, 1);
    EXPECT_EQ(a, Crc(&Model, sizeof(Model)));
}

TEST(Records, PartialClearKeepsTheRest)
{
    MODEL_Clear(&Model, 1);
    strcpy(Model.name, "Keep");
    Model.protocol = 3;
    Model.limits[2].max = 120;
    // Set on the same limit as the changed max, to show that a partial clear treats the two fields
    // differently.
    Model.limits[2].flags = CH_REVERSE;
    Model.swash_type = SWASH_TYPE_120;
    Model.swash_invert = 7;
    Model.templates[4] = MIXERTEMPLATE_COMPLEX;
    Model.mixers[0].src = 5;
    Model.mixers[0].scalar = 30;
    Model.trims[0].src = 1;
    Model.trims[0].step = 10;
    MODEL_Clear(&Model, 0);
    EXPECT_STREQ("Keep", Model.name);
    EXPECT_EQ(3, Model.protocol);
    EXPECT_EQ(150, Model.limits[2].max); /* limits get their defaults again */
    // The reverse flag survives while max goes from 120 back to 150, so a partial clear must not
    // wipe the limit record as a whole.
    EXPECT_EQ(CH_REVERSE, Model.limits[2].flags);
    EXPECT_EQ(SWASH_TYPE_NONE, Model.swash_type);
    EXPECT_EQ(0, Model.swash_invert);
    EXPECT_EQ(0, Model.templates[4]);
    EXPECT_EQ(0, Model.mixers[0].src);
    EXPECT_EQ(100, Model.mixers[0].scalar);
    EXPECT_EQ(0, Model.trims[0].src);
    EXPECT_EQ(1, Model.trims[0].step);
}

TEST(Records, TransmitterDefaults)
{
    memset(&Transmitter, 0x77, sizeof(Transmitter));
    TX_SetDefaults(&Transmitter);
    EXPECT_EQ(1, Transmitter.current_model);
    EXPECT_EQ(0, Transmitter.language);
    EXPECT_EQ(5, Transmitter.backlight);
    EXPECT_EQ(5, Transmitter.contrast);
    EXPECT_EQ(MODE_2, Transmitter.mode);
    // The alarm level lies above the critical one, so a falling voltage passes the alarm first.
    EXPECT_EQ(8000, Transmitter.batt_alarm);
    EXPECT_EQ(7500, Transmitter.batt_critical);
    EXPECT_EQ(30, Transmitter.batt_warning_interval);
    EXPECT_EQ(35, Transmitter.splash_delay);
    EXPECT_EQ(10, Transmitter.volume);
    EXPECT_EQ(0, Transmitter.music_shutdown);
    EXPECT_EQ(0u, Transmitter.txid);
    EXPECT_EQ(20000u, Transmitter.auto_dimmer.timer);
    EXPECT_EQ(0, Transmitter.auto_dimmer.backlight_dim_value);
    EXPECT_EQ(30000u, Transmitter.countdown_timer_settings.prealert_time);
    EXPECT_EQ(10000, Transmitter.countdown_timer_settings.prealert_interval);
    EXPECT_EQ(10000, Transmitter.countdown_timer_settings.timeup_interval);
    EXPECT_EQ(0u, Transmitter.module_enable[0].port);
}

TEST(Records, LimitAndTemplateAccess)
{
    MODEL_Clear(&Model, 1);
    EXPECT_EQ(&Model.limits[0], MIXER_GetLimit(0));
    EXPECT_EQ(&Model.limits[11], MIXER_GetLimit(11));
    // Valid channels are 0 to 11; an index on either side gives a null pointer, which callers have
    // to check for.
    EXPECT_EQ(nullptr, MIXER_GetLimit(12));
    EXPECT_EQ(nullptr, MIXER_GetLimit(-1));
    struct Limit l = {};
    l.max = 99;
    // The values are copied into the model, so the local l need not outlive the call.
    MIXER_SetLimit(3, &l);
    EXPECT_EQ(99, Model.limits[3].max);
    MIXER_SetLimit(12, &l); /* ignored */
    MIXER_SetTemplate(21, MIXERTEMPLATE_CYC2);
    EXPECT_EQ(MIXERTEMPLATE_CYC2, MIXER_GetTemplate(21));
    // Both getters hand out the model's own arrays, so writing through the result changes the
    // model directly.
    EXPECT_EQ(Model.mixers, MIXER_GetAllMixers());
    EXPECT_EQ(Model.trims, MIXER_GetAllTrims());
}

TEST(Records, InitMixer)
{
    struct Mixer m;
    memset(&m, 0, sizeof(m));
    // Bit 0x100 lies outside the low byte that holds the curve type and smoothing, and has to come
    // through the call unchanged.
    m.curve.type = 0x100 | CURVE_SMOOTH | CURVE_3POINT;
    m.curve.points[4] = 9;
    m.flags = 0x12;
    MIXER_InitMixer(&m, 4);
    // Channel 4 gets source 5, one above its own number, while dest holds the plain 4; source 0 is
    // what a cleared mixer carries.
    EXPECT_EQ(5, m.src);
    EXPECT_EQ(4, m.dest);
    EXPECT_EQ(100, m.scalar);
    EXPECT_EQ(0, m.offset);
    EXPECT_EQ(0, m.sw);
    EXPECT_EQ(0x100u | CURVE_EXPO, m.curve.type); /* bits above 7 kept, smoothing cleared */
    EXPECT_EQ(0, m.curve.points[4]);
    // The flags are left to the caller: the 0x12 set above is neither cleared nor replaced by a
    // default.
    EXPECT_EQ(0x12, m.flags);
}
