/* Placeholders of common dialogs until the dialog pages land (delete this
 * file then): the warning goes to the console only. */
#include "pages.h"

void PAGE_ShowLowBattDialog(void) { tfp_printf("Battery too low,\ncan't save!\n"); }
