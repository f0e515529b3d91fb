/* Placeholder for the common dialogs of the pages (issue 11 replaces this
 * file with the real dialogs and deletes it). Until then the protocol
 * manager's dialogs are reported on the console, and the safety dialog starts
 * the protocol as soon as every source is safe, as the real one does. */
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"

void PAGE_ShowSafetyDialog(void)
{
    if (!PROTOCOL_CheckSafe())
        PROTOCOL_Init(1);
}

void PAGE_ShowBindingDialog(u8 update)
{
    if (!update)
        tfp_printf("Binding...\n");
}

void PAGE_CloseBindingDialog(void) { tfp_printf("Binding done\n"); }

void PAGE_ShowModuleDialog(const char **missing)
{
    for (int i = 0; i < TX_MODULE_LAST; i++)
        if (missing[i])
            tfp_printf("Missing module: %s\n", missing[i]);
}

int PAGE_DialogVisible(void) { return 0; }

void PAGE_ShowTelemetryAlarm(void) {}

void PAGE_ShowLowBattDialog(void) { tfp_printf("%s\n", _tr("Battery too low,\ncan't save!")); }
