/* The main-page layout: element words, the [gui-128x64] lines and
 * layout/default.ini. */
#pragma once
#include "common.h"
#include "model.h"

#define LAYOUT_SECTION "gui-128x64"

/* Element word fields: bits 0-8 x, 9-17 y, 18-21 type. */
unsigned ELEM_X(const struct elem *e);
unsigned ELEM_Y(const struct elem *e);
unsigned ELEM_TYPE(const struct elem *e);
/* A slot is used while x or y is non-zero; the first unused one ends the list. */
int ELEM_USED(const struct elem *e);
void ELEM_SET_XY(struct elem *e, unsigned x, unsigned y);
/* data[0] x, data[1] y, data[2..4] extra, data[5] src. */
void create_element(struct elem *elem, int type, const s16 *data);

/* The element key names ("Small-box" ... "TxPower"), untranslated. */
const char *LAYOUT_ElemName(int type);
/* The name of a box value: "None", a timer, a telemetry value or a source;
 * the Real form with the virtual channels' own names ignored (for files). */
const char *GetBoxSource(char *str, unsigned src);
const char *GetBoxSourceReal(char *str, unsigned src);

int layout_ini_handler(void *user, const char *section, const char *name, const char *value);
int CONFIG_ReadLayout(const char *filename);
/* Writes the [gui-128x64] section of the current model. */
void CONFIG_WriteLayout(FILE *fh);
