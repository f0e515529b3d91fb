/* Backlight dimmer. Placeholder: never dims. */
#include "autodimmer.h"

void AUTODIMMER_Init(void) {}
void AUTODIMMER_Update(void) {}
