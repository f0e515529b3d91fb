/* Gyro sense: the gyro's output channel and its gain for each position of
 * the gyro switch. */
#include "mixer_list.h"
#include "pages/128x64x1/pagemem.h"
#include "pages/128x64x1/standard/standard.h"

// Edits the mixers that put the gyro gain on an output channel, one mixer per position of the gyro
// switch. find_mixers decides which of two channels is in use and whether its mixers match the
// switch; the widgets are created only if they do. Changing the channel moves the mixers over and
// looks them up again, while the gain editors write to them in place.
#define gui (&gui_objs.u.stdgyro)
#define sp (pagemem.u.std_page)

#define VALUE_X 63
#define VALUE_W 60
#define MAX_POSITIONS 3

// Tries AUX2 first and takes GEAR only if AUX2 has no mixers. One more than allowed is requested,
// so a surplus mixer fails the check.
static int find_mixers(void)
{
    sp.gyro_output = GYROOUTPUT_AUX2;
    sp.mixer_count = (u8)STDMIX_GetMixers(sp.mixer, GYROOUTPUT_AUX2, MAX_POSITIONS + 1);
    if (!sp.mixer_count) {
        sp.gyro_output = GYROOUTPUT_GEAR;
        sp.mixer_count = (u8)STDMIX_GetMixers(sp.mixer, GYROOUTPUT_GEAR, MAX_POSITIONS + 1);
    }
    return sp.mixer_count == STDMIX_SwitchPositions(SWITCHFUNC_GYROSENSE) && sp.mixer_count <= MAX_POSITIONS;
}

static const char *output_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    u8 changed;
    // The two outputs are channels 5 and 7, so a step of 2 goes from one to the other and skips
    // channel 6.
    int out = GUI_TextSelectHelper(sp.gyro_output, GYROOUTPUT_GEAR, GYROOUTPUT_AUX2, dir, 2, 2, &changed);
    if (changed) {
        struct Mixer mixers[MAX_POSITIONS];
        int n = sp.mixer_count;
        // Copies are taken before the templates of both channels change, then written back with
        // the new destination.
        for (int i = 0; i < n; i++) {
            mixers[i] = *sp.mixer[i];
            mixers[i].dest = (u8)out;
        }
        MIXER_SetTemplate(out, MIXERTEMPLATE_EXPO_DR);
        MIXER_SetTemplate(out == GYROOUTPUT_GEAR ? GYROOUTPUT_AUX2 : GYROOUTPUT_GEAR, MIXERTEMPLATE_NONE);
        MIXER_SetMixers(mixers, (unsigned)n);
        // Refreshes the pointers and gyro_output, from which the text below is made.
        find_mixers();
    }
    static char str[16];
    tfp_snprintf(str, sizeof(str), sp.gyro_output == GYROOUTPUT_GEAR ? "%s/%s5" : "%s/%s7",
                 sp.gyro_output == GYROOUTPUT_GEAR ? "GEAR" : "AUX2", _tr("Ch"));
    return str;
}

static const char *value_label_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    static char str[16];
    tfp_snprintf(str, sizeof(str), "%s %d", _tr("Value"), (int)(uintptr_t)data);
    return str;
}

static const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    struct Mixer *m = sp.mixer[(uintptr_t)data % MAX_POSITIONS];
    if (!m)
        return "";
    // Maps the scalar's -100 to 100 onto 0 to 100 percent: -100 is 0%, 0 is 50%, 50 is 75%. An odd
    // scalar is rounded, 51 also showing 75%, so it is written back only after a change and
    // viewing leaves it as it was.
    int p = (m->scalar + 100) / 2;
    u8 changed;
    p = GUI_TextSelectHelper(p, 0, 100, dir, 1, 2, &changed);
    if (changed)
        m->scalar = (s8)(2 * p - 100);
    static char str[8];
    tfp_snprintf(str, sizeof(str), "%d%%", p);
    return str;
}

void PAGE_GyroSenseInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_GYROSENSE));
    if (!find_mixers()) {
        STDMIX_ShowInvalid(&gui->msg, (u16)(HEADER_HEIGHT + 1 + LINE_SPACE));
        return;
    }
    u16 y = HEADER_HEIGHT + 1;
    GUI_CreateLabelBox(&gui->label[0], 0, y, VALUE_X - 1, LINE_HEIGHT, DEFAULT_DESC, NULL, NULL, _tr("Channel"));
    GUI_CreateTextSelectPlate(&gui->value[0], VALUE_X, y, VALUE_W, LINE_HEIGHT, DEFAULT_DESC, NULL, output_cb, NULL);
    // Slot 0 holds the channel row, so position i uses slot i + 1.
    for (int i = 0; i < sp.mixer_count; i++) {
        y = (u16)(y + LINE_SPACE);
        void *pos = (void *)(uintptr_t)i;
        GUI_CreateLabelBox(&gui->label[i + 1], 0, y, VALUE_X - 1, LINE_HEIGHT, DEFAULT_DESC, value_label_cb, NULL, pos);
        GUI_CreateTextSelectPlate(&gui->value[i + 1], VALUE_X, y, VALUE_W, LINE_HEIGHT, DEFAULT_DESC, NULL, value_cb,
                                  pos);
    }
    GUI_SetSelected((guiObject_t *)&gui->value[0]);
}
