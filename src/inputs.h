/* Input sources: numbers, names, switch positions, source stepping and the
 * watcher that reports a moved stick or a flipped switch to the GUI. */
#pragma once
#include "common.h"

/* Source numbers above the physical inputs: output channels, virtual
 * channels, PPM inputs. */
#define NUM_SOURCES 52
#define SRC_CH1 23   /* output channel 1 */
#define SRC_VIRT1 35 /* virtual channel 1 */
#define SRC_PPM1 45  /* PPM input 1 */

/* The name functions write at most this many bytes, terminator included: a
 * longer translation is cut at a character boundary. */
#define INPUT_NAME_MAX 24

/* Display names (with position index and the model's virtual channel names). */
char *INPUT_SourceName(char *str, unsigned src);
/* As INPUT_SourceName but virtual channels always "Virt<n>" (file names). */
char *INPUT_SourceNameReal(char *str, unsigned src);
/* Switch positions without their index. */
char *INPUT_SourceNameAbbrevSwitch(char *str, unsigned src);
char *INPUT_SourceNameAbbrevSwitchReal(char *str, unsigned src);
const char *INPUT_ButtonName(unsigned button);

int INPUT_SwitchPos(unsigned src);
int INPUT_NumSwitchPos(unsigned src);
int INPUT_GetFirstSwitch(int sw);
/* Alias names accepted when reading older files; NULL past the end. */
const char *INPUT_MapSourceName(unsigned idx, unsigned *val);

unsigned INPUT_SelectSource(unsigned src, int dir, u8 *changed);
unsigned INPUT_SelectAbbrevSource(unsigned src, int dir);
unsigned INPUT_GetAbbrevSource(unsigned origval, unsigned newval, int dir);
unsigned INPUT_SelectInput(unsigned src, unsigned new_source, u8 *changed);

/* Called on every main-loop pass; returns the source it reported (0 none). */
unsigned INPUT_CheckChanges(void);
/* Forgets what the watcher last reported (start-up state). */
void INPUT_ResetChanges(void);
