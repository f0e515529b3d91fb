/* The standard-mode pages' tests: model 1 of the scratch data directory
 * made a standard helicopter from the bundled template (DEVO's channel
 * order: ELE, AIL, THR, RUD, GEAR). */
#pragma once
#include "config/template.h"
#include "mixer/channel_mixers.h"
#include "mixer_list.h"
#include "model_pages_fixture.h"
#include "pages/128x64x1/standard/standard.h"
#include "stdmixer.h"

class StdPages : public ModelPages
{
  protected:
    void SetUp() override
    {
        ModelPages::SetUp();
        ASSERT_EQ(1, CONFIG_ReadTemplate("heli_std.ini"));
        ASSERT_EQ((u32)MIXER_STANDARD, Model.mixer_mode);
    }
    static std::vector<struct Mixer> Mixers(int ch) { return ChannelMixers(ch); }
    static std::vector<u8> Switches(int ch) { return ChannelSwitches(ch); }
    static std::string Text(guiTextSelect_t *t) { return t->ValueCB(&t->header, 0, t->cb_data); }
    static std::string LabelText(guiLabel_t *l)
    {
        return l->strCallback ? l->strCallback(&l->header, l->cb_data) : (const char *)l->cb_data;
    }
    static std::string Header() { return LabelText(&headerLabel); }
    static bool Shown(void *obj)
    {
        guiObject_t *o = (guiObject_t *)obj;
        return (o->flags & OBJ_USED) && !(o->flags & OBJ_HIDDEN);
    }
    /* Presses b n times (a long press steps by the long step). */
    static void Step(int b, int n, bool long_press = false)
    {
        for (int i = 0; i < n; i++) {
            if (long_press)
                Hold(b);
            else
                Press(b);
        }
    }
    static void Select(void *obj)
    {
        GUI_SetSelected((guiObject_t *)obj);
        Tick();
    }
};
