/* The build version text: the build target and the source revision. */
#include "pages/128x64x1/pages.h"

/* Not const: tests pin it so that pictures do not change with each revision. */
const char *PAGE_BuildVersion = "emu_devo12e-" ORV_REVISION;
