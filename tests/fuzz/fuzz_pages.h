/* Shared by the fuzz entry points of the pages: a model in its start-up
 * state whose layout comes from the input, and the page manager started as
 * start-up starts it. */
#pragma once
#include "buttons.h"
#include "fuzz_scratch.h"
#include "gui/gui.h"
#include "model.h"
#include "pages/128x64x1/pages.h"
#include "testhost.h"
#include "tx.h"

/* Fills the layout elements and quick pages from the input and moves past
 * what it took. */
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
