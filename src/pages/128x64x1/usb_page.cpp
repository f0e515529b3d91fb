/* The USB page: ENTER switches the transmitter into USB drive mode until
 * ENTER is pressed again; the model is saved before and read back after. */
#include "config/modelfile.h"
#include "pages/128x64x1/pagemem.h"
#include "tx.h"

#define gui (&gui_objs.u.usb)
#define up (pagemem.u.usb_page)

static const char *usb_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    static char text[80];
    tfp_snprintf(text, sizeof(text), "%s %s", _tr("Press ENT to turn \nUSB drive"), data ? _tr("Off") : _tr("On"));
    return text;
}

static void draw_page(int enable)
{
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("USB"));
    GUI_CreateLabelBox(&gui->label, 0, 15, 128, 40, DEFAULT_DESC, usb_text_cb, NULL, enable ? (const void *)1 : NULL);
}

static unsigned usb_cb(u32 button, unsigned flags, void *data)
{
    (void)button;
    (void)data;
    if (flags & BUTTON_RELEASE) {
        draw_page(1);
        GUI_RefreshScreen();
        CONFIG_SaveModelIfNeeded();
        USB_Enable(1, 1);
        wait_release();
        wait_press();
        wait_release();
        USB_Disable();
        /* the model files may have changed over USB */
        CONFIG_ReadModel(Transmitter.current_model);
        draw_page(0);
    }
    return 1;
}

void PAGE_USBInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    draw_page(0);
    BUTTON_RegisterCallback(&up.action, CHAN_ButtonMask(BUT_ENTER), BUTTON_PRESS | BUTTON_RELEASE | BUTTON_PRIORITY,
                            usb_cb, NULL);
}

void PAGE_USBEvent(void) {}

void PAGE_USBExit(void) { BUTTON_UnregisterCallback(&up.action); }
