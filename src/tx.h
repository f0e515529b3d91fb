/* The transmitter settings record. */
#pragma once
#include "common.h"
#include "model.h"

enum Mode { MODE_1 = 1, MODE_2, MODE_3, MODE_4 };

struct StickCalibration {
    u16 max;
    u16 min;
    u16 zero;
};

struct TouchCalibration {
    s32 xscale;
    s32 yscale;
    s32 xoffset;
    s32 yoffset;
};

struct AutoDimmer {
    u32 timer; /* ms of inactivity before dimming, 0 = off */
    u8 backlight_dim_value;
};

struct CountDownTimerSettings {
    u32 prealert_time;
    u16 prealert_interval;
    u16 timeup_interval;
};

#define MODEL_SLOT_LAST 255 /* models/model1.ini ... models/model255.ini */

struct Transmitter {
    u8 current_model;
    u8 language;
    u8 backlight;
    u8 contrast;
    u8 telem; /* bit 6 feet, bit 7 Fahrenheit */
    u8 music_shutdown;
    u8 extra_hardware;
    u8 mode; /* Mode */
    u16 batt_alarm;
    u16 batt_critical;
    u16 batt_warning_interval;
    u8 power_alarm;
    u8 splash_delay;
    u8 volume;
    u8 module_poweramp;
    u8 vibration_state;
    u32 ignore_src;
    u32 ignore_buttons;
    struct mcu_pin module_enable[TX_MODULE_LAST];
    u8 module_config[TX_MODULE_LAST];
    u32 txid;
    struct StickCalibration calibration[ANALOG_INPUT_COUNT];
    struct TouchCalibration touch;
    struct AutoDimmer auto_dimmer;
    struct CountDownTimerSettings countdown_timer_settings;
};

#define TELEMUNIT_FEET 0x40
#define TELEMUNIT_FAHRENHEIT 0x80
#define TELEMUNIT_FAREN TELEMUNIT_FAHRENHEIT

extern struct Transmitter Transmitter;

/* Zeroes the record, then sets the defaults used before tx.ini is read. */
void TX_SetDefaults(struct Transmitter *t);
