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
/* The number of icons in all strips. */
int get_toggle_icon_count(void);
/* The icon after idx in strip order, -1 after the last; idx -1 asks for the first. */
int get_next_icon(int idx);
/* Opens the toggle icon page for the element index data, if it has a source. */
void TGLICO_Select(guiObject_t *obj, const void *data);
