/* What the standard-mode pages share: the per-channel list, channel names,
 * a function's mixers, single-mixer evaluation for the graphs' markers,
 * titles naming a function's switch, flight-mode names and the nine point
 * editors of a 9-point curve. */
#pragma once
#include "gui/gui.h"
#include "model.h"
#include "stdmixer.h"

enum PitThroMode { PITTHROMODE_NORMAL = 0, PITTHROMODE_IDLE1, PITTHROMODE_IDLE2, PITTHROMODE_HOLD };
enum CurvesMode { CURVESMODE_PITCH = 0, CURVESMODE_THROTTLE };
#define MAX_SCALAR 125

/* The frame of the per-channel pages. */
struct page_defs {
    const char *title;             /* English, translated when shown */
    guiTextSelectValueCB value_cb; /* data: the channel index */
    guiTextSelectSelectCB press_cb;
};
void STANDARD_Init(const struct page_defs *page_defs);

/* "1-THR" ... "6-PIT", "7-AUX2" ...; data: the channel index. */
const char *STDMIX_channelname_cb(guiObject_t *obj, const void *data);
/* Pointers to the first count used mixers of channel dest in list order,
 * nulls for the rest; returns how many were found. */
int STDMIX_GetMixers(struct Mixer **mixers, int dest, int count);
/* One mixer alone for input x, clamped to min ... max. */
s32 STDMIX_EvalMixerCb(s32 x, const struct Mixer *mixer, s32 max, s32 min);
/* The graphs' marker: the mixer's source as it stands (within the full
 * throw) and the mixer's value there; 0 when there is no mixer. */
u8 STDMIX_Marker(const struct Mixer *mixer, s16 *x, s16 *y);
/* "<page name> - <switch>": data holds the page id in its low 16 bits and
 * the FunctionSwitch whose switch is named in the high bits. */
const char *STDMIX_TitleString(guiObject_t *obj, const void *data);
#define STDMIX_TITLE(page, function) ((const void *)(uintptr_t)((page) | ((function) << 16)))
/* "Normal", "Idle Up 1", "Idle Up 2", "Thr hold" (translated). */
const char *STDMIX_ModeName(int mode);
/* The number of positions of a function's switch (0 when it is none). */
int STDMIX_SwitchPositions(int function);

/* Nine point editors of a 9-point curve: "L" (point 0) and "H" (point 8),
 * "M" (4), "2" "3" (1, 2), "4" "6" (3, 5), "7" "8" (6, 7). Points 1-7 are
 * enabled when their bit (i - 1) of selectable_bitmap is set; a press on one
 * calls press_cb with the point index as data. */
void STANDARD_DrawCurvePoints(guiLabel_t *vallbl, guiTextSelect_t *val, u8 selectable_bitmap,
                              guiTextSelectSelectCB press_cb, guiTextSelectValueCB set_pointval_cb);
/* The points between user-set points (bitmap bits) and the ends, made linear. */
void STDMIX_RegeneratePoints(s8 *points, u8 selectable_bitmap);

/* The XY graph area beside a page's editors. */
#define STD_GRAPH_X 77
#define STD_GRAPH_SIZE 50
/* Only the message of a standard model whose mixers have lost their shape. */
void STDMIX_ShowInvalid(guiLabel_t *label, u16 y);
