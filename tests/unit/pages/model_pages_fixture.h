/* The model setup pages' tests: the page fixture in a data directory of
 * their own (a fresh copy of the bundled one for each test, since they load,
 * copy and write models), the bundled transmitter settings and model 1 read
 * as at start-up, and the protocol commands of DEVO recorded. */
#pragma once
#include "config/cfg_tempdir.h"
#include "config/modelfile.h"
#include "config/txfile.h"
#include "page_fixture.h"
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"
#include <ctype.h>
#include <sys/stat.h>
#include <vector>

class ModelPages : public PageTest
{
  protected:
    char own_[64];
    static inline std::vector<int> cmds_;
    static inline ProtoCmdFunc devo_;
    /* DEVO's own answers, each command noted */
    static uintptr_t recording_devo(enum ProtoCmds cmd)
    {
        cmds_.push_back(cmd);
        return devo_(cmd);
    }
    void SetUp() override
    {
        PageTest::SetUp();
        strcpy(own_, "/tmp/orv_model_XXXXXX");
        ASSERT_TRUE(mkdtemp(own_));
        std::string cmd = std::string("cp -r ") + ORV_SOURCE_DIR + "/filesystem/devo12e/. " + own_;
        ASSERT_EQ(0, system(cmd.c_str()));
        ASSERT_EQ(0, chdir(own_));
        /* the three example models the lists are drawn with, whatever else is bundled */
        ASSERT_EQ(0, system("rm -f models/model[4-9].ini models/model[1-9][0-9]*.ini"));
        FONT_Reset();
        CONFIG_LoadTx();
        Transmitter.splash_delay = 0;
        devo_ = PROTOCOL_CmdsOf(PROTOCOL_DEVO);
        PROTOCOL_SetCmds(PROTOCOL_DEVO, recording_devo);
        proto_state = 0;
        CONFIG_ReadModel(1);
        CONFIG_ReadDisplay();
        gui.throttle = gui.elevator = 0; /* the throttle low (either stick mode): safe to start */
        MIXER_CalcChannels();
        cmds_.clear();
        TEST_ClearConsole();
    }
    void TearDown() override
    {
        PageTest::TearDown();
        PROTOCOL_DeInit();
        PROTOCOL_SetCmds(PROTOCOL_DEVO, devo_);
        PROTO_Cmds = NULL;
        proto_state = 0;
        std::string cmd = std::string("rm -rf ") + own_;
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << own_;
    }
    static int Count(int cmd)
    {
        int n = 0;
        for (int c : cmds_)
            n += c == cmd;
        return n;
    }
    /* Shows the page as a menu entry would, above the main page. */
    void Open(enum PageID id, int page = 0)
    {
        Start();
        PAGE_PushByID(PAGEID_MODELMNU, 0);
        PAGE_PushByID(id, page);
        GUI_RefreshScreen();
    }
    static std::string File(const std::string &path) { return TestReadFile(path); }
    static void WriteFile(const std::string &path, const std::string &text) { TestWriteFile(path, text); }
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
    /* The text of the selected widget (label, button or selector). */
    static std::string SelectedText()
    {
        guiObject_t *o = GUI_GetSelected();
        if (!o)
            return "<none>";
        switch (o->Type) {
        case Label: {
            guiLabel_t *l = (guiLabel_t *)o;
            return l->strCallback ? l->strCallback(o, l->cb_data) : (const char *)l->cb_data;
        }
        case Button: {
            guiButton_t *b = (guiButton_t *)o;
            return b->strCallback ? b->strCallback(o, b->cb_data) : (const char *)b->cb_data;
        }
        case TextSelect: {
            guiTextSelect_t *t = (guiTextSelect_t *)o;
            return t->ValueCB(o, 0, t->cb_data);
        }
        default: return "<other>";
        }
    }
    /* ---- the on-screen keyboard of the setup page ---- */
    static guiKeyboard_t *Kb() { return &gui_objs.u.modelpage.keyboard; }
    static void KeyAt(int row, int col, bool hold = false)
    {
        while (Kb()->last_row != row)
            Press(BUT_DOWN);
        while (Kb()->last_col != col)
            Press(Kb()->last_col < col ? BUT_RIGHT : BUT_LEFT);
        if (hold)
            Hold(BUT_ENTER);
        else
            Press(BUT_ENTER);
    }
    /* Letters and spaces on the letter keyboard, digits on the numeric one. */
    static void Type(const std::string &text)
    {
        static const char *const alpha[3] = {"QWERTYUIOP", "ASDFGHJKL", "\tZXCVBNM"};
        static const char *const num[4] = {"123", "456", "789", "0"};
        for (char c : text) {
            bool numeric = Kb()->type == KEYBOARD_NUM;
            const char *const *rows = numeric ? num : alpha;
            int nrows = numeric ? 4 : 3;
            if (c == ' ') {
                KeyAt(3, 1);
                continue;
            }
            if (!numeric && isalpha((unsigned char)c) && !!(Kb()->flags & 1) != !!isupper((unsigned char)c))
                KeyAt(2, 0); /* CAPS */
            char k = numeric ? c : (char)toupper((unsigned char)c);
            for (int r = 0; r < nrows; r++) {
                const char *p = strchr(rows[r], k);
                if (p) {
                    KeyAt(r, (int)(p - rows[r]));
                    break;
                }
            }
        }
    }
    static void ClearText() { Kb()->type == KEYBOARD_NUM ? KeyAt(2, 3, true) : KeyAt(2, 8, true); }
    static void Done() { Kb()->type == KEYBOARD_NUM ? KeyAt(3, 1) : KeyAt(3, 2); }

    /* DOWN n times, then one user-interface tick. */
    static void Next(int n)
    {
        for (int i = 0; i < n; i++)
            Press(BUT_DOWN);
        Tick();
    }
};
