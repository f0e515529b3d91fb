/* Fuzz entry point of the transmitter configuration, stick calibration,
 * language, timer and trim pages: the input is mixed into the transmitter
 * settings and the model's timers and trims (as damaged files may leave
 * them), gives the one language file its bytes, picks the page to start on
 * and then drives the pages with a script of buttons and moved inputs. A
 * value the pages change lies in its range, a refused calibration keeps the
 * old values, and nothing reads or writes outside the pages' tables. */
#include "clock.h"
#include "fuzz_pages.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/pagemem.h"
#include "target/common/emu/emu.h"
#include "timer.h"

static int in(s64 v, s64 lo, s64 hi) { return v >= lo && v <= hi; }
#define CHECK(was, now, lo, hi)                                                                                        \
    if ((now) != (was) && !in((now), lo, hi))                                                                          \
        abort();

static void check_tx(const struct Transmitter *was, const struct Transmitter *now)
{
    CHECK(was->mode, now->mode, MODE_1, MODE_4)
    CHECK(was->volume, now->volume, 0, 10)
    CHECK(was->vibration_state, now->vibration_state, 0, 1)
    CHECK(was->power_alarm, now->power_alarm, 0, 60)
    CHECK(was->batt_alarm, now->batt_alarm, 5500, 12000)
    CHECK(was->batt_warning_interval, now->batt_warning_interval, 0, 60)
    CHECK(was->music_shutdown, now->music_shutdown, 0, 1)
    CHECK(was->backlight, now->backlight, 0, 10)
    CHECK(was->contrast, now->contrast, 0, 10)
    CHECK(was->auto_dimmer.timer, now->auto_dimmer.timer, 0, 120000)
    CHECK(was->auto_dimmer.backlight_dim_value, now->auto_dimmer.backlight_dim_value, 0, 10)
    CHECK(was->countdown_timer_settings.prealert_time, now->countdown_timer_settings.prealert_time, 0, 60000)
    CHECK(was->countdown_timer_settings.prealert_interval, now->countdown_timer_settings.prealert_interval, 0, 60000)
    CHECK(was->countdown_timer_settings.timeup_interval, now->countdown_timer_settings.timeup_interval, 0, 60000)
    CHECK(was->language, now->language, 0, 2)
    for (int i = 0; i < ANALOG_INPUT_COUNT; i++) {
        const struct StickCalibration *c = &now->calibration[i];
        /* a calibration is taken whole and only with a range for every input */
        if (memcmp(c, &was->calibration[i], sizeof(*c)) != 0 && c->max <= c->min)
            abort();
    }
}

static void check_model(const struct Model *was)
{
    for (int t = 0; t < TIMER_COUNT; t++) {
        const struct Timer *a = &was->timer[t], *b = &Model.timer[t];
        CHECK(a->type, b->type, 0, TIMER_LAST - 1)
        CHECK(a->timer, b->timer, 0, 5940)
        CHECK(a->src & SOURCE_MASK, b->src & SOURCE_MASK, 0, NUM_SOURCES)
        CHECK(a->resetsrc & SOURCE_MASK, b->resetsrc & SOURCE_MASK, 0, NUM_SOURCES)
        CHECK(a->val, b->val, 0, 360000000)
    }
    for (int i = 0; i < TRIM_COUNT; i++) {
        const struct Trim *a = &was->trims[i], *b = &Model.trims[i];
        CHECK(a->step, b->step, 1, TRIM_MOMENTARY)
        CHECK(a->pos, b->pos, 0, BUT_LAST - 1)
        CHECK(a->neg, b->neg, 0, BUT_LAST - 1)
        CHECK(a->src & SOURCE_MASK, b->src & SOURCE_MASK, 0, NUM_SOURCES)
        CHECK(a->sw & SOURCE_MASK, b->sw & SOURCE_MASK, 0, NUM_SOURCES)
    }
}

static const u8 start_pages[6] = {PAGEID_TXCFG,    PAGEID_LANGUAGE, PAGEID_TIMER,
                                  PAGEID_SETTIMER, PAGEID_TRIM,     PAGEID_TRIMEDIT};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_new_model();
    CONFIG_ReadLang(0);
    fuzz_mix_in(&Transmitter.mode, 1, &data, &size);
    fuzz_mix_in(&Transmitter.volume, 1, &data, &size);
    fuzz_mix_in(&Transmitter.backlight, 2, &data, &size); /* and contrast */
    fuzz_mix_in(&Transmitter.batt_alarm, 2, &data, &size);
    fuzz_mix_in(&Transmitter.auto_dimmer, sizeof(Transmitter.auto_dimmer), &data, &size);
    fuzz_mix_in(&Transmitter.countdown_timer_settings, sizeof(Transmitter.countdown_timer_settings), &data, &size);
    fuzz_mix_in(&Transmitter.ignore_buttons, sizeof(Transmitter.ignore_buttons), &data, &size);
    fuzz_mix_in(Transmitter.calibration, sizeof(Transmitter.calibration), &data, &size);
    fuzz_mix_in(Model.timer, sizeof(Model.timer), &data, &size);
    fuzz_mix_in(Model.trims, sizeof(Model.trims), &data, &size);
    u8 setup[3] = {0, 0, 0}; /* start page, its argument, language file length */
    fuzz_mix_in(setup, sizeof(setup), &data, &size);
    Model.mixer_mode = (setup[0] & 0x80) ? MIXER_STANDARD : MIXER_ADVANCED;
    size_t lang = setup[2] < size ? setup[2] : size;
    fuzz_write_file("language/lang.fuz", data, lang);
    data += lang;
    size -= lang;
    TIMER_Init();
    gui.aileron = gui.elevator = gui.throttle = gui.rudder = 5;
    gui.aux4 = gui.aux5 = gui.aux6 = gui.aux7 = 5;
    MIXER_CalcChannels();

    fuzz_start_pages();
    /* the calibration runs a loop of its own: the script moves every input
     * through its range, then ENTER or EXIT end it */
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    TEST_SetSleepHook([](u32 n) {
        int pos = (int)(n / 40) % 11;
        gui.aileron = gui.elevator = gui.throttle = gui.rudder = pos;
        gui.aux4 = gui.aux5 = gui.aux6 = gui.aux7 = pos;
        u32 phase = n % 600;
        gui.buttons = phase >= 500 && phase < 550 ? CHAN_ButtonMask(n < 3000 ? BUT_ENTER : BUT_EXIT) : 0;
    });
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID((enum PageID)start_pages[(setup[0] & 0x7F) % 6], setup[1] % 10);
    GUI_DrawScreen();
    /* each byte: a button (bits 0-2; 6 and 7 flip a switch or move a stick by
     * bits 5-7), held for a long press (bit 3), a user-interface tick (bit 4) */
    for (size_t i = 0; i < size && i < 600; i++) {
        u8 b = data[i];
        struct Transmitter tx = Transmitter;
        static struct Model model;
        model = Model;
        fuzz_user_action(b, 1);
        if (b & 16) {
            TEST_AdvanceMs(100);
            PAGE_Event();
            TIMER_Update();
        }
        GUI_RefreshScreen();
        check_tx(&tx, &Transmitter);
        check_model(&model);
        int id = PAGE_GetID();
        if (id != PAGEID_TXCFG && id != PAGEID_LANGUAGE && id != PAGEID_TIMER && id != PAGEID_SETTIMER &&
            id != PAGEID_TRIM && id != PAGEID_TRIMEDIT)
            break; /* left for pages of their own (the USB page waits for a button) */
    }
    TEST_SetSleepHook(nullptr);
    while (GUI_IsModal() && GUI_GetSelected())
        fuzz_scan(CHAN_ButtonMask(BUT_EXIT)), fuzz_scan(0);
    PAGE_SetModal(0);
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    GUI_RemoveAllObjects();
    CONFIG_ReadLang(0);
    return 0;
}
