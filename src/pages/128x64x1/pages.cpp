/* Page manager. Placeholder: no pages yet. */
#include "pages/128x64x1/pages.h"

void PAGE_Init(void) {}
void PAGE_Event(void) {}
void PAGE_Test(void) {}
