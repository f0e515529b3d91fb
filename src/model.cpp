/* The model and transmitter records, their clears and defaults. */
#include "model.h"
#include "tx.h"

// Holds the one model record and the one transmitter record that the other modules work on, with
// bounded access to the limits and the routines that fill in defaults. Clearing zeroes memory
// first and then sets the fields whose default is not 0, so the order of the two steps matters.
struct Model Model;
struct Transmitter Transmitter;

const char *const RADIO_TX_POWER_VAL[TXPOWER_LAST] = {"100uW", "300uW", "1mW", "3mW", "10mW", "30mW", "100mW", "150mW"};

struct Mixer *MIXER_GetAllMixers(void) { return Model.mixers; }
struct Trim *MIXER_GetAllTrims(void) { return Model.trims; }

// Virtual channels have no limits of their own and give NULL, which callers must expect.
struct Limit *MIXER_GetLimit(int ch)
{
    if (ch < 0 || ch >= OUTPUT_CHANNEL_COUNT)
        return NULL;
    return &Model.limits[ch];
}

void MIXER_SetLimit(int ch, const struct Limit *limit)
{
    if (ch < 0 || ch >= OUTPUT_CHANNEL_COUNT)
        return;
    Model.limits[ch] = *limit;
}

u8 MIXER_GetTemplate(int ch) { return Model.templates[ch]; }
void MIXER_SetTemplate(int ch, u8 value) { Model.templates[ch] = value; }

void MIXER_SetDefaultLimit(struct Limit *limit)
{
    limit->max = 150;
    limit->min = 150;
    limit->servoscale = 100;
    // 0 makes the negative side use servoscale as well.
    limit->servoscale_neg = 0;
}

void MIXER_InitMixer(struct Mixer *mixer, int ch)
{
    // Sources count from 1 and channels from 0, so channel 0 starts from input 1.
    mixer->src = ch + 1;
    mixer->dest = ch;
    mixer->scalar = 100;
    mixer->offset = 0;
    mixer->sw = 0;
    // Other bits of the curve type, like the mixer's flags, stay as they were.
    mixer->curve.type = (mixer->curve.type & ~(u32)(CURVE_TYPE_MASK | CURVE_SMOOTH)) | CURVE_EXPO;
    memset(mixer->curve.points, 0, sizeof(mixer->curve.points));
}

void MODEL_SetDefaults(struct Model *m)
{
    m->mixer_mode = MIXER_ADVANCED;
    for (int i = 0; i < 3; i++)
        m->swashmix[i] = 60;
    for (int i = 0; i < MIXER_COUNT; i++) {
        m->mixers[i].scalar = 100;
        m->mixers[i].flags |= MIXER_USE_TRIM;
    }
    for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
        MIXER_SetDefaultLimit(&m->limits[i]);
    for (int i = 0; i < TRIM_COUNT; i++)
        m->trims[i].step = 1;
    // -1 means not mapped; a cleared 0 would count as channel 0 in MIXER_GetChannel.
    for (int i = 0; i < PPM_INPUT_COUNT; i++)
        m->ppm_map[i] = -1;
    m->ppmin_centerpw = 1500;
    m->ppmin_deltapw = 400;
}

void MODEL_Clear(struct Model *m, int full)
{
    if (full) {
        memset(m, 0, sizeof(*m));
    } else {
        // Limit fields the defaults do not set, such as speed, subtrim and safety switch, survive
        // a partial clear; the end points, servo scales, swash mix and PPM settings still return
        // to their defaults.
        memset(m->mixers, 0, sizeof(m->mixers));
        memset(m->templates, 0, sizeof(m->templates));
        memset(m->trims, 0, sizeof(m->trims));
        m->swash_type = SWASH_TYPE_NONE;
        m->swash_invert = 0;
    }
    MODEL_SetDefaults(m);
}

void TX_SetDefaults(struct Transmitter *t)
{
    memset(t, 0, sizeof(*t));
    t->current_model = 1;
    t->language = 0;
    t->backlight = 5;
    t->contrast = 5;
    t->mode = MODE_2;
    t->batt_alarm = 8000;
    t->batt_critical = 7500;
    t->batt_warning_interval = 30;
    t->splash_delay = 35;
    t->volume = 10;
    t->auto_dimmer.timer = 20000;
    t->auto_dimmer.backlight_dim_value = 0;
    t->countdown_timer_settings.prealert_time = 30000;
    t->countdown_timer_settings.prealert_interval = 10000;
    t->countdown_timer_settings.timeup_interval = 10000;
}
