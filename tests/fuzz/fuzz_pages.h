/* Shared by the fuzz entry points of the pages: a model in its start-up
 * state whose layout comes from the input, and the page manager started as
 * start-up starts it. */
#pragma once
#include "buttons.h"
#include "fuzz_scratch.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "model.h"
#include "pages/128x64x1/pages.h"
#include "target/common/emu/emu.h"
#include "testhost.h"
#include "tx.h"

/* A cleared model and the transmitter's defaults, in the scratch directory. */
static inline void fuzz_new_model(void)
{
    fuzz_enter_scratch();
    TEST_Reset();
    BUTTON_Reset();
    TX_SetDefaults(&Transmitter);
    Transmitter.splash_delay = 0;
    MODEL_Clear(&Model, 1);
}

/* Fills the layout elements and quick pages from the input and moves past
 * what it took. */
static inline void fuzz_model_with_layout(const uint8_t **data, size_t *size)
{
    fuzz_new_model();
    size_t n = *size < sizeof(Model.pagecfg2) ? *size : sizeof(Model.pagecfg2);
    if (n)
        memcpy(&Model.pagecfg2, *data, n);
    *data += n;
    *size -= n;
}

/* The toolkit's buttons and the page manager, straight to the main page. */
static inline void fuzz_start_pages(void)
{
    GUI_RemoveAllObjects();
    GUI_HandleButtons(1);
    PAGE_Init();
}

/* XORs the next input bytes into a record's field (as a damaged file may
 * leave it) and moves past what it took. */
static inline void fuzz_mix_in(void *field, size_t n, const uint8_t **data, size_t *size)
{
    u8 *p = (u8 *)field;
    for (size_t i = 0; i < n && *size; i++, (*data)++, (*size)--)
        p[i] ^= **data;
}

/* One scan of the buttons, then the 5 ms to the next. */
static inline void fuzz_scan(u32 buttons)
{
    gui.buttons = buttons;
    BUTTON_Handler();
    TEST_AdvanceMs(5);
}

/* One byte of a button script as a user's action: bits 0-2 pick one of the
 * six navigation buttons, pressed and released (held for a long press when
 * bit 3 is set). With `controls`, 6 and 7 in bits 0-2 instead flip a switch
 * or move a stick, picked by bits 5-7. */
static inline void fuzz_user_action(u8 b, int controls)
{
    static const int nav[] = {BUT_LEFT, BUT_RIGHT, BUT_UP, BUT_DOWN, BUT_ENTER, BUT_EXIT};
    if (controls && (b & 7) >= 6) {
        int *inputs[8] = {&gui.rud_dr, &gui.ele_dr, &gui.ail_dr,  &gui.gear,
                          &gui.mix,    &gui.fmod,   &gui.aileron, &gui.throttle};
        int *c = inputs[b >> 5];
        *c = (c == &gui.aileron || c == &gui.throttle) ? (*c + 3) % 11 : *c + 1;
        MIXER_CalcChannels();
        INPUT_CheckChanges();
        return;
    }
    u32 mask = CHAN_ButtonMask(nav[(b & 7) % 6]);
    fuzz_scan(mask);
    for (int t = 0; t < ((b & 8) ? 110 : 1); t++)
        fuzz_scan(mask);
    fuzz_scan(0);
}
