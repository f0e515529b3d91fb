/* Shared by the tests of the main page configuration, the layout editor and
 * the toggle icon page: placing elements, reading them back, and the pages'
 * widgets. */
#pragma once
#include "config/layout.h"
#include "inputs.h"
#include "page_fixture.h"
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"
#include <string>

class LayoutTest : public PageTest
{
  protected:
    void SetUp() override
    {
        PageTest::SetUp();
        Model.protocol = PROTOCOL_NONE;
        PROTOCOL_Load(0);
    }
    void TearDown() override
    {
        Model.protocol = PROTOCOL_NONE;
        PROTOCOL_Load(0);
        PageTest::TearDown();
    }

    static struct elem *E(int i) { return &Model.pagecfg2.elem[i]; }
    /* Element slot i at (x, y) with a source and toggle icons. */
    static void Place(int i, int type, int x, int y, int src = 0, int e0 = 0, int e1 = 0, int e2 = 0)
    {
        s16 data[6] = {(s16)x, (s16)y, (s16)e0, (s16)e1, (s16)e2, (s16)src};
        create_element(E(i), type, data);
    }
    static int Count()
    {
        int n = 0;
        while (n < LAYOUT_ELEM_COUNT && ELEM_USED(E(n)))
            n++;
        return n;
    }
    /* The text a label, button or selector shows now. */
    static std::string Text(guiObject_t *obj)
    {
        switch (obj->Type) {
        case Label: {
            guiLabel_t *l = (guiLabel_t *)obj;
            return l->strCallback ? l->strCallback(obj, l->cb_data) : (const char *)l->cb_data;
        }
        case Button: {
            guiButton_t *b = (guiButton_t *)obj;
            return b->strCallback ? b->strCallback(obj, b->cb_data) : (const char *)b->cb_data;
        }
        case TextSelect: {
            guiTextSelect_t *t = (guiTextSelect_t *)obj;
            return t->ValueCB(obj, 0, t->cb_data);
        }
        default: return "";
        }
    }
    static std::string Selected() { return GUI_GetSelected() ? Text(GUI_GetSelected()) : "(none)"; }
    static void Redraw() { GUI_RefreshScreen(); }

    /* Opens the main page configuration as the model menu does. */
    void OpenConfig()
    {
        Start();
        PAGE_PushByID(PAGEID_MENU, 0);
        PAGE_PushByID(PAGEID_MODELMNU, 0);
        PAGE_PushByID(PAGEID_MAINCFG, 0);
        Redraw();
    }
};
