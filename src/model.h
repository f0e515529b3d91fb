/* The current model record and everything it is made of. */
#pragma once
#include "common.h"

#define OUTPUT_CHANNEL_COUNT 12
#define VIRTUAL_CHANNEL_COUNT 10
/* 12 + 10 = 22, so mixed-channel indices run 0-21. Mixer.dest holds such an index and
   Model.templates has one entry for each. */
#define MIXED_CHANNEL_COUNT (OUTPUT_CHANNEL_COUNT + VIRTUAL_CHANNEL_COUNT)
#define INPUT_COUNT (INP_LAST - 1)
#define ANALOG_INPUT_COUNT 8
#define PPM_INPUT_COUNT 8
/* A source byte has only seven bits for the number, so this sum must stay at or below 127; growing
   one of the counts eats into that room. */
#define SOURCE_COUNT (INPUT_COUNT + OUTPUT_CHANNEL_COUNT + VIRTUAL_CHANNEL_COUNT + PPM_INPUT_COUNT)
#define MIXER_COUNT 88
#define TRIM_COUNT 10
#define TIMER_COUNT 4
#define TELEM_ALARM_COUNT 6
#define PROTO_OPT_COUNT 4
#define CURVE_POINT_COUNT 13
#define LAYOUT_ELEM_COUNT 27
#define QUICKPAGE_COUNT 4
#define MODEL_NAME_LEN 24
#define MODEL_ICON_LEN 24
#define VIRT_NAME_LEN 10
#define DATALOG_SOURCE_BYTES 15

/* The top bit of a source byte inverts it and the rest is its number: 0x85 is source 5 inverted.
   Test for "no source" through SOURCE_MASK, since 0x80 is nonzero yet names no source. */
#define SOURCE_INVERTED 0x80
#define SOURCE_MASK 0x7f

enum ModelType { MODELTYPE_HELI = 0, MODELTYPE_PLANE, MODELTYPE_MULTI, MODELTYPE_LAST };

enum TxPower {
    TXPOWER_100uW = 0,
    TXPOWER_300uW,
    TXPOWER_1mW,
    TXPOWER_3mW,
    TXPOWER_10mW,
    TXPOWER_30mW,
    TXPOWER_100mW,
    TXPOWER_150mW,
    /* Sizes RADIO_TX_POWER_VAL, so a new level goes before this entry and needs a name at the same
       position in that table. */
    TXPOWER_LAST,
};
/* The names of the power levels, as files and pages show them. */
extern const char *const RADIO_TX_POWER_VAL[TXPOWER_LAST];

enum SwashType {
    SWASH_TYPE_NONE = 0,
    SWASH_TYPE_120,
    SWASH_TYPE_120X,
    SWASH_TYPE_140,
    SWASH_TYPE_90,
    SWASH_TYPE_LAST,
};

enum TemplateType {
    MIXERTEMPLATE_NONE = 0,
    MIXERTEMPLATE_SIMPLE,
    MIXERTEMPLATE_EXPO_DR,
    MIXERTEMPLATE_COMPLEX,
    MIXERTEMPLATE_CYC1,
    MIXERTEMPLATE_CYC2,
    MIXERTEMPLATE_CYC3,
};

enum CurveType {
    CURVE_NONE = 0,
    CURVE_FIXED,
    CURVE_MIN_MAX,
    CURVE_ZERO_MAX,
    CURVE_GT_ZERO,
    CURVE_LT_ZERO,
    CURVE_ABSVAL,
    CURVE_EXPO,
    CURVE_DEADBAND,
    /* The multi-point types must stay adjacent and in order: the curve editor tests for them as a
       range and steps from one to the next by adding or subtracting one. */
    CURVE_3POINT,
    CURVE_5POINT,
    CURVE_7POINT,
    CURVE_9POINT,
    CURVE_11POINT,
    CURVE_13POINT,
    CURVE_LAST,
};
/* Splits Curve.type: 0x8a is type 10 (CURVE_5POINT) with smoothing on. Comparing the unmasked
   value with a CurveType fails for smoothed curves. */
#define CURVE_TYPE_MASK 0x7f
#define CURVE_SMOOTH 0x80

enum MuxType { MUX_REPLACE = 0, MUX_MULTIPLY, MUX_ADD, MUX_MAX, MUX_MIN, MUX_DELAY, MUX_LAST };
/* Splits Mixer.flags: 0x12 is MUX_ADD (2) with the trim bit set. */
#define MIXER_MUX_MASK 0x0f
#define MIXER_USE_TRIM 0x10

enum LimitFlags { CH_REVERSE = 0x01, CH_FAILSAFE_EN = 0x02 };
enum LimitMask {
    APPLY_REVERSE = 1,
    APPLY_LIMITS = 2,
    APPLY_SAFETY = 4,
    APPLY_SUBTRIM = 8,
    APPLY_SCALAR = 16,
    APPLY_SPEED = 128,
    /* Also sets bits 32 and 64, which have no name here; the named bits alone add up to 159. */
    APPLY_ALL = 255,
};

enum Safety { SAFE_NONE = 0, SAFE_MIN, SAFE_ZERO, SAFE_MAX };
enum MixerMode { MIXER_ADVANCED = 1, MIXER_STANDARD = 2 };
enum PPMInMode { PPM_IN_OFF = 0, PPM_IN_TRAIN1, PPM_IN_TRAIN2, PPM_IN_SOURCE };
/* Splits Model.num_ppmin: 0x48 is a count of 8 with mode 1, PPM_IN_TRAIN1. */
#define PPMIN_COUNT_MASK 0x3f

#define TRIM_ONOFF 191
#define TRIM_TOGGLE 192
#define TRIM_MOMENTARY 193

enum TimerType {
    TIMER_STOPWATCH = 0,
    TIMER_STOPWATCH_PROP,
    TIMER_COUNTDOWN,
    TIMER_COUNTDOWN_PROP,
    TIMER_PERMANENT,
    TIMER_LAST,
};

enum ElemType {
    ELEM_SMALLBOX = 0,
    ELEM_BIGBOX,
    ELEM_TOGGLE,
    ELEM_BAR,
    ELEM_VTRIM,
    ELEM_HTRIM,
    ELEM_MODELICO,
    ELEM_BATTERY,
    ELEM_TXPOWER,
    ELEM_LAST,
};

struct Curve {
    u32 type; /* bits 0-6 CurveType, bit 7 CURVE_SMOOTH */
    /* Expo and dead band keep the positive side in points[0] and the negative side in points[1].
       Dead band values are unsigned tenths of a percent held in the signed byte, so 20.0% (200)
       reads as -56 unless cast to u8. */
    s8 points[CURVE_POINT_COUNT];
};

struct Mixer {
    struct Curve curve;
    u8 src;  /* source byte */
    u8 dest; /* mixed-channel index 0-21 */
    u8 sw;   /* switch byte, 0 = always */
    s8 scalar;
    s8 offset;
    u8 flags; /* bits 0-3 MuxType, bit 4 MIXER_USE_TRIM */
};

struct Limit {
    u8 flags;
    u8 safetysw;
    s16 safetyval;
    u8 max;
    /* Stored as a magnitude and shown negated: 100 here is a lower limit of -100. That is how a
       range down to -250 fits an unsigned byte. */
    u8 min;
    u8 servoscale;
    /* 0 means the negative side follows servoscale; the limits editor offers scales from 1 up, so
       0 is free for this mark. */
    u8 servoscale_neg;
    s8 failsafe;
    u8 speed;
    s16 subtrim; /* tenths of a percent */
};

struct Trim {
    u8 src;
    u8 pos;
    u8 neg;
    u8 step;
    u8 sw;
    s8 value[3];
};

struct Timer {
    u8 src;
    u8 resetsrc;
    /* Convert to the unit of val in 32 bits: even 66 s is 66000 ms, too much for a u16. */
    u16 timer; /* seconds */
    u32 val;   /* ms */
    u8 type;   /* TimerType */
};

struct datalog {
    u8 enable;
    u8 rate;
    u8 source[DATALOG_SOURCE_BYTES];
};

struct elem {
    /* The fields take 22 of the 24 bits. For x 5, y 10 and type 2 the value is 5 + (10 << 9) + (2
       << 18) = 0x081405, stored as 05 14 08. */
    u8 blob[3]; /* 24-bit LE: bits 0-8 x, 9-17 y, 18-21 type */
    u8 src;
    u8 extra[3];
};

struct PageCfg2 {
    struct elem elem[LAYOUT_ELEM_COUNT];
    u8 quickpage[QUICKPAGE_COUNT];
};

struct Model {
    u32 fixed_id;
    u8 type;     /* ModelType */
    u8 protocol; /* Protocols */
    s16 proto_opts[PROTO_OPT_COUNT];
    u8 num_channels;
    u8 num_ppmin; /* bits 0-5 count, bits 6-7 PPMInMode */
    u16 ppmin_centerpw;
    u16 ppmin_deltapw;
    u8 train_sw;
    u8 tx_power;     /* TxPower */
    u8 swash_type;   /* SwashType */
    u8 swash_invert; /* bit 0 ele, bit 1 ail, bit 2 collective */
    u8 swashmix[3];
    char name[MODEL_NAME_LEN];
    char icon[MODEL_ICON_LEN];
    char virtname[VIRTUAL_CHANNEL_COUNT][VIRT_NAME_LEN];
    u8 templates[MIXED_CHANNEL_COUNT];
    /* One entry more than there are sources, so a source number from 0 to SOURCE_COUNT can index
       it directly. */
    u8 safety[SOURCE_COUNT + 1];
    u8 telem_alarm[TELEM_ALARM_COUNT];
    s32 telem_alarm_val[TELEM_ALARM_COUNT];
    u8 telem_flags;
    u32 mixer_mode; /* MixerMode */
    s8 ppm_map[PPM_INPUT_COUNT];
    u32 permanent_timer;
    struct Trim trims[TRIM_COUNT];
    struct Mixer mixers[MIXER_COUNT];
    struct Limit limits[OUTPUT_CHANNEL_COUNT];
    struct Timer timer[TIMER_COUNT];
    struct PageCfg2 pagecfg2;
    struct datalog datalog;
};

extern struct Model Model;

/* Record functions. */
struct Mixer *MIXER_GetAllMixers(void);
struct Trim *MIXER_GetAllTrims(void);
/* Can return NULL, as for virtual channels, so check the result. The limits editor writes through
   this pointer, which changes the model at once. */
struct Limit *MIXER_GetLimit(int ch);
void MIXER_SetLimit(int ch, const struct Limit *limit);
u8 MIXER_GetTemplate(int ch);
void MIXER_SetTemplate(int ch, u8 value);
void MIXER_SetDefaultLimit(struct Limit *limit);
void MIXER_InitMixer(struct Mixer *mixer, int ch);

/* Clears: full = every byte zeroed; otherwise only mixers, templates, trims and
 * the swash type and inversion. Both then set the record's defaults. */
void MODEL_Clear(struct Model *m, int full);
void MODEL_SetDefaults(struct Model *m);
