/* Shared by the tests of the advanced mixer pages: a small aeroplane model on
 * a protocol with a channel order, sticks centred, helpers that reach the
 * pages through their widgets. */
#pragma once
#include "mixer_list.h"
#include "page_fixture.h"
#include "pages/128x64x1/advanced/mixer_page.h"
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"
#include "target/common/emu/emu.h"
#include <string>
#include <vector>

#define MP (pagemem.u.mixer_page)

class MixerPageTest : public PageTest
{
  protected:
    void SetUp() override
    {
        PageTest::SetUp();
        gui.aileron = gui.elevator = gui.throttle = gui.rudder = 5; /* centred */
        gui.aux4 = gui.aux5 = gui.aux6 = gui.aux7 = 5;
        Model.type = MODELTYPE_PLANE;
        Model.protocol = PROTOCOL_DEVO;
        Model.num_channels = 8;
        MIXER_CalcChannels();
    }

    /* A mixer of channel ch from src with a curve type and scale. */
    static struct Mixer Mix(int ch, u8 src, unsigned curve = CURVE_EXPO, s8 scale = 100, u8 sw = 0)
    {
        struct Mixer m;
        memset(&m, 0, sizeof(m));
        MIXER_InitMixer(&m, ch);
        m.src = src;
        m.curve.type = curve;
        m.scalar = scale;
        m.sw = sw;
        return m;
    }
    /* Gives channel ch a template and these mixers. */
    static void SetChannel(int ch, u8 tmpl, std::vector<struct Mixer> mixers)
    {
        MIXER_SetTemplate(ch, tmpl);
        ASSERT_TRUE(MIXER_SetMixers(mixers.data(), mixers.size()));
    }
    static std::vector<struct Mixer> Mixers(int ch)
    {
        struct Mixer m[MIXER_COUNT];
        unsigned n = MIXER_GetMixers(ch, m, MIXER_COUNT);
        return std::vector<struct Mixer>(m, m + n);
    }

    /* The main page, then the mixer list. */
    void OpenList()
    {
        Start();
        PAGE_PushByID(PAGEID_MIXER, 0);
        GUI_RefreshScreen();
    }
    /* The mixer list, then ENTER on the template button of the row of channel ch. */
    void OpenEditor(int ch)
    {
        OpenList();
        SelectWidget((guiObject_t *)TemplateButtonOf(ch));
        Press(BUT_ENTER);
        ASSERT_EQ(PAGEID_MIXTEMPL, PAGE_GetID());
        GUI_RefreshScreen();
    }
    static guiButton_t *TemplateButtonOf(int ch)
    {
        /* rows are the outputs, then the virtual channels */
        int row = ch < OUTPUT_CHANNEL_COUNT ? ch : ch - OUTPUT_CHANNEL_COUNT + Model.num_channels;
        guiScrollable_t *s = &gui_objs.u.advmixer.scrollable;
        GUI_SetSelected(GUI_ShowScrollableRowCol(s, row, 1));
        return (guiButton_t *)GUI_GetSelected();
    }
    /* Moves the selection with DOWN until obj is selected. */
    static void SelectWidget(guiObject_t *obj)
    {
        for (int i = 0; i < 40 && GUI_GetSelected() != obj; i++)
            Press(BUT_DOWN);
        ASSERT_EQ(obj, GUI_GetSelected());
    }
    /* The text a selector or label would show. */
    static std::string Text(guiObject_t *obj)
    {
        if (!obj)
            return "<none>";
        switch (obj->Type) {
        case TextSelect: {
            guiTextSelect_t *s = (guiTextSelect_t *)obj;
            return s->ValueCB(obj, 0, s->cb_data);
        }
        case Label: {
            guiLabel_t *l = (guiLabel_t *)obj;
            return l->strCallback ? l->strCallback(obj, l->cb_data) : (const char *)l->cb_data;
        }
        case Button: {
            guiButton_t *b = (guiButton_t *)obj;
            return b->strCallback ? b->strCallback(obj, b->cb_data) : (const char *)b->cb_data;
        }
        default: return "<?>";
        }
    }
    static std::string SelectedText() { return Text(GUI_GetSelected()); }
    /* Moves the selection with DOWN until the selected widget shows text. */
    static void SelectText(const std::string &text)
    {
        for (int i = 0; i < 60 && SelectedText() != text; i++)
            Press(BUT_DOWN);
        ASSERT_EQ(text, SelectedText());
    }
    /* DOWN until the selected widget follows a label with this text (the
     * editor's rows: label above, value below). */
    static void SelectRow(guiScrollable_t *s, int row)
    {
        guiObject_t *obj = GUI_ShowScrollableRowCol(s, row, 0);
        ASSERT_TRUE(obj);
        GUI_SetSelected(obj);
    }
    /* Holds button b for ms (long-press steps every 100 ms after the first 500). */
    static void HoldFor(int b, u32 ms)
    {
        Down(b);
        GuiTest::Hold(ms);
        Up(b);
        TEST_AdvanceMs(5);
        Scan();
    }
    /* Presses repeated. */
    static void PressN(int b, int n)
    {
        for (int i = 0; i < n; i++)
            Press(b);
    }
};
