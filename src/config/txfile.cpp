/* tx.ini reader and writer. Placeholder until the settings-file work lands:
 * the defaults only, nothing is written. */
#include "config/txfile.h"

void CONFIG_LoadTx(void)
{
    TX_SetDefaults(&Transmitter);
    MCU_InitModules();
}
void CONFIG_WriteTx(void) {}
void CONFIG_SaveTxIfNeeded(void) {}
