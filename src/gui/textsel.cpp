/* Text selectors: the value editor of every settings page. The page's
 * callback owns the value; the selector only steps it and shows its text. */
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

#define ZONE 4 /* width of the LEFT/RIGHT zones at the edges */

s32 GUI_TextSelectHelper(s32 value, s32 min, s32 max, s8 dir, u32 shortstep, u32 longstep,
                         u8 *changed)
{
    s32 old = value;
    if (dir > 0 && value < max)
        value += (dir >= 2) ? (s32)longstep : (s32)shortstep;
    else if (dir < 0 && value > min)
        value -= (dir <= -2) ? (s32)longstep : (s32)shortstep;
    if (value > max) {
        value = max;
    } else if (value < min) {
        value = min;
    } else if (shortstep > 1) {
        /* Round half away from zero, so negative values land on the same
         * grid as their positive mirror images. */
        s32 step = (s32)shortstep;
        if (value >= 0)
            value = step * ((value + step / 2) / step);
        else
            value = -step * ((-value + step / 2) / step);
    }
    if (changed)
        *changed = value != old;
    return value;
}
