/* The range test: the model's transmit power drops to the lowest level while
 * ENTER has it running, and comes back however the page is left. The
 * protocol takes the model's power setting on its own. */
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"

#define rp (pagemem.u.range_page)
#define gui (&gui_objs.u.range)

/* The test is offered only with an amplifier, and from a power above the lowest. */
static int possible(void) { return PROTOCOL_HasPowerAmp(Model.protocol) && rp.old_power != TXPOWER_100uW; }

static const char *power_name(u8 power) { return power < TXPOWER_LAST ? RADIO_TX_POWER_VAL[power] : ""; }

static const char *text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    static char text[160];
    if (!possible())
        return _tr("No range test possible.");
    if (!rp.testing)
        return _tr("Press ENT to start test.");
    tfp_snprintf(text, sizeof(text), "%s %s\n%s %s\n%s", _tr("Power reduced to"), power_name(Model.tx_power),
                 _tr("from"), power_name(rp.old_power), _tr("Press ENT to stop test."));
    return text;
}

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    if (!(button & CHAN_ButtonMask(BUT_ENTER)))
        return default_button_action_cb(button, flags, data);
    if (flags & BUTTON_RELEASE)
        RANGE_test(!rp.testing);
    return 1;
}

void RANGE_test(int start)
{
    start = start ? 1 : 0;
    if (start == rp.testing)
        return;
    if (start) {
        rp.old_power = Model.tx_power;
        Model.tx_power = TXPOWER_100uW;
    } else {
        Model.tx_power = rp.old_power;
    }
    rp.testing = start;
    GUI_Redraw(&gui->label);
}

void PAGE_RangeInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    rp.testing = 0;
    rp.old_power = Model.tx_power;
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_RANGE));
    GUI_CreateLabelBox(&gui->label, 0, 15, 128, 49, DEFAULT_DESC, text_cb, NULL, NULL);
    if (possible())
        PAGE_SetActionCB(action_cb);
}

void PAGE_RangeExit(void) { RANGE_test(0); }
