/* Toggle icons of the main page. */
#pragma once
#include "common.h"
#include "gui/gui.h"

#define TGLICO_FILES 4

/* The picture of icon idx: its strip file and x offset (size left to the caller).
 * A position beyond its file's icons gives icon 0. */
struct ImageMap TGLICO_GetImage(int idx);
/* Forget the icon counts (the files changed). */
void TGLICO_ResetCount(void);
