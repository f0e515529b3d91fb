/* Dialogs over a page, and the on-screen keyboard. */
#include "gui_fixture.h"
#include "music.h"
#include "tx.h"

namespace {

// The state of each closing in order, 1 for Ok and 0 for Cancel. A second entry would show that a
// dialog reported twice.
std::vector<int> closed;
void dialog_cb(u8 state, void *data)
{
    (void)data;
    closed.push_back(state);
}

/* A small page: a title and two pressable entries whose text can change. */
struct Page {
    guiLabel_t title, entry[2];
    // The entries show these buffers directly, so a test can change a text in place and then ask
    // for a redraw.
    char text[2][16];
    int draws[2];
    std::vector<int> presses;
};
Page page;

const char *entry_text(guiObject_t *obj, const void *data)
{
    (void)obj;
    // The data pointer carries the entry number itself and is not an address, so it must never be
    // dereferenced.
    int i = (int)(intptr_t)data;
    page.draws[i]++;
    return page.text[i];
}
void entry_press(guiObject_t *obj, s8 press_type, const void *data)
{
    (void)obj;
    // Packs entry and press type into one number: pressing entry 1 gives 10, its release 9, and
    // the release of entry 0 gives -1.
    page.presses.push_back((int)(intptr_t)data * 10 + press_type);
}

class GuiDialog : public GuiTest {
  protected:
    guiDialog_t dlg;
    void MakePage()
    {
        // Overwrites the labels along with the counters. If an earlier page is still in the object
        // list, it must be removed before this call.
        page = Page();
        strcpy(page.text[0], "Model name");
        strcpy(page.text[1], "Timer 1");
        LabelDesc d = Desc(LABEL_LEFT);
        GUI_CreateLabelBox(&page.title, 0, 0, 128, 10, &d, NULL, NULL, "Page title");
        for (int i = 0; i < 2; i++)
            GUI_CreateLabelBox(&page.entry[i], 0, 12 + 12 * i, 128, 10, &d, entry_text, entry_press,
                               (void *)(intptr_t)i);
        // Selects the second entry on purpose: when it is selected again after a dialog, that
        // cannot be a fallback to the first selectable object.
        GUI_SetSelected((guiObject_t *)&page.entry[1]);
        GUI_RefreshScreen();
    }
    void SetUp() override
    {
        GuiTest::SetUp();
        closed.clear();
    }
    void TearDown() override
    {
        // The dialog is a member of the fixture and is destroyed with it, so the list must let go
        // of it first.
        GUI_RemoveAllObjects();
        GuiTest::TearDown();
    }
    guiObject_t *Open(enum DialogType t, const char *msg = "Delete model?")
    {
        // With no text callback, the last argument is the message itself. With one, as in the
        // countdown test, it is the data handed to that callback.
        return GUI_CreateDialog(&dlg, 2, 2, 124, 60, "title", NULL, dialog_cb, t, (void *)msg);
    }
};

TEST_F(GuiDialog, OkCancelOpensOnCancel)
{
    MakePage();
    Open(dtOkCancel);
    EXPECT_EQ((guiObject_t *)&dlg.but2, GUI_GetSelected());
    EXPECT_EQ((guiObject_t *)&dlg, GUI_IsModal());
    /* buttons: "Ok" at 2 + (124 - 74) / 2 - 1, "Cancel" at 2 + 62 + 1, row 2 + 60 - 18 */
    EXPECT_EQ(26, dlg.but1.header.box.x);
    EXPECT_EQ(65, dlg.but2.header.box.x);
    EXPECT_EQ(44, dlg.but1.header.box.y);
    Click(BUT_ENTER);
    EXPECT_EQ(std::vector<int>{0}, closed);
    EXPECT_EQ(nullptr, GUI_IsModal());
    /* the page's selection comes back, and the page never saw the ENTER */
    EXPECT_EQ((guiObject_t *)&page.entry[1], GUI_GetSelected());
    EXPECT_TRUE(page.presses.empty());
}

TEST_F(GuiDialog, DownThenEnterPressesOk)
{
    MakePage();
    Open(dtOkCancel);
    // Cancel is the last button, so DOWN wraps to Ok. The page entries are selectable too, but
    // must not be part of the round.
    Click(BUT_DOWN);
    EXPECT_EQ((guiObject_t *)&dlg.but1, GUI_GetSelected()); /* stays among the dialog's buttons */
    Click(BUT_DOWN);
    EXPECT_EQ((guiObject_t *)&dlg.but2, GUI_GetSelected());
    Click(BUT_UP);
    EXPECT_EQ((guiObject_t *)&dlg.but1, GUI_GetSelected());
    Click(BUT_ENTER);
    EXPECT_EQ(std::vector<int>{1}, closed);
    EXPECT_TRUE(page.presses.empty());
}

TEST_F(GuiDialog, ExitFiresTheOnlyButton)
{
    struct {
        enum DialogType type;
        int state;
    } cases[] = {{dtOk, 1}, {dtCancel, 0}, {dtOkCancel, 0}};
    // EXIT presses the single button whichever it is, so a dialog with only Ok reports 1. With
    // both buttons it counts as Cancel and reports 0.
    for (auto &c : cases) {
        closed.clear();
        GUI_RemoveAllObjects();
        MakePage();
        Open(c.type);
        Click(BUT_EXIT);
        EXPECT_EQ(std::vector<int>{c.state}, closed) << c.type;
        EXPECT_EQ(nullptr, GUI_IsModal());
        EXPECT_EQ((guiObject_t *)&page.entry[1], GUI_GetSelected());
    }
}

TEST_F(GuiDialog, NoButtonDialogIsClosedOnlyByItsOwner)
{
    MakePage();
    Open(dtNone, "Binding...");
    // The page's selection is put aside even though the dialog has no button to take its place; it
    // comes back on closing.
    EXPECT_EQ(nullptr, GUI_GetSelected());
    Click(BUT_ENTER);
    Click(BUT_EXIT);
    Click(BUT_DOWN);
    Click(BUT_LEFT);
    EXPECT_TRUE(closed.empty());
    EXPECT_TRUE(page.presses.empty()); /* nothing reached the page */
    EXPECT_EQ((guiObject_t *)&dlg, GUI_IsModal());
    // The state given here is passed on to the callback unchanged, as if a button had been
    // pressed.
    DialogClose((guiObject_t *)&dlg, 1);
    EXPECT_EQ(std::vector<int>{1}, closed);
    EXPECT_EQ((guiObject_t *)&page.entry[1], GUI_GetSelected());
}

TEST_F(GuiDialog, PageBeneathIsNotRedrawnUntilTheDialogCloses)
{
    MakePage();
    Open(dtOk);
    GUI_RefreshScreen();
    std::string with_dialog = TEST_FramePBM();
    // Taken after the dialog is drawn, so any draw caused by opening it is already included.
    int before = page.draws[0];
    strcpy(page.text[0], "Changed!");
    GUI_Redraw(&page.entry[0]);
    GUI_RefreshScreen();
    // The label is dirty but lies under a modal dialog. Drawing it would paint over the dialog, so
    // the refresh must not even ask for its text.
    EXPECT_EQ(before, page.draws[0]);
    ExpectFrame(with_dialog, "after a page label changed beneath the dialog");
    Click(BUT_ENTER);
    GUI_RefreshScreen();
    EXPECT_EQ(before + 1, page.draws[0]); /* the whole page is drawn again */
}

TEST_F(GuiDialog, GoldenDialogOverAPageAndThePageAfter)
{
    MakePage();
    GUI_DrawScreen();
    Open(dtOkCancel, "Delete this\nmodel?");
    GUI_RefreshScreen();
    ExpectGolden("gui_dialog");
    Click(BUT_DOWN);
    GUI_RefreshScreen();
    ExpectGolden("gui_dialog_ok");
    Click(BUT_ENTER);
    GUI_RefreshScreen();
    ExpectGolden("gui_dialog_closed");
}

TEST_F(GuiDialog, MessageFromACallbackIsRedrawnInPlace)
{
    MakePage();
    // Static so that the lambda can read it without a capture, which lets it be passed as a plain
    // callback.
    static int secs;
    secs = 10;
    auto msg = [](guiObject_t *, void *data) -> const char * {
        // The returned pointer is used after the callback has ended, so the buffer must be static.
        static char buf[32];
        snprintf(buf, sizeof(buf), "%s %d", (const char *)data, secs);
        return buf;
    };
    GUI_CreateDialog(&dlg, 2, 2, 124, 60, NULL, msg, dialog_cb, dtCancel, (void *)"Wait");
    GUI_RefreshScreen();
    EXPECT_GT(dlg.txtbox.width, 0);
    EXPECT_EQ(12, dlg.txtbox.x);
    std::string frame = TEST_FramePBM();
    // "Wait 9" is shorter than "Wait 10", so a box that was not cleared would keep remains of the
    // longer text.
    secs = 9;
    GUI_Redraw(&dlg);
    GUI_RefreshScreen();
    std::string later = TEST_FramePBM();
    EXPECT_NE(frame, later);
    secs = 10;
    GUI_Redraw(&dlg);
    GUI_RefreshScreen();
    ExpectFrame(frame, "after the countdown text came back"); /* only the text box was cleared */
    Click(BUT_EXIT);
    EXPECT_EQ(std::vector<int>{0}, closed);
}

TEST_F(GuiDialog, FullRedrawWhileOpenRepaintsTheFrame)
{
    MakePage();
    Open(dtOk);
    GUI_RefreshScreen();
    std::string frame = Area(2, 2, 124, 60);
    GUI_RedrawAllObjects(); /* e.g. a page asks for everything */
    GUI_RefreshScreen();
    // Only the dialog's own area is compared, since a full redraw says nothing certain about what
    // lies around it.
    EXPECT_EQ(frame, Area(2, 2, 124, 60));
}

TEST_F(GuiDialog, ClosingCallbackMayChangeThePage)
{
    MakePage();
    static guiLabel_t other;
    GUI_CreateDialog(&dlg, 2, 2, 124, 60, NULL, NULL,
                     [](u8, void *) {
                         // Empties the list while the dialog is still closing. Whatever closes it
                         // may not touch the old page's selection after this callback without
                         // checking it.
                         GUI_RemoveAllObjects();
                         LabelDesc d = Display.font[DEFAULT_FONT];
                         // Created without a press callback, so it cannot be selected and the
                         // expected selection is none.
                         GUI_CreateLabelBox(&other, 0, 0, 50, 10, &d, NULL, NULL, "New page");
                     },
                     dtOk, (void *)"Go?");
    Click(BUT_ENTER);
    /* the old page's widget is gone: it must not be selected again */
    EXPECT_EQ(nullptr, GUI_GetSelected());
    EXPECT_EQ(nullptr, GUI_IsModal());
}

/* ---- keyboard ---- */

std::vector<int> kb_done;
void kb_cb(guiObject_t *obj, void *data)
{
    // Reads the result through the pointer given at creation, so that pointer must stay valid
    // until the keyboard reports. The tests use a fixture member.
    kb_done.push_back(*(int *)data);
    // The keyboard leaves the list here, in the owner's callback. The tests that look for an empty
    // list after EXIT depend on this.
    GUI_RemoveObj(obj);
}

class GuiKeyboard : public GuiTest {
  protected:
    guiKeyboard_t kb;
    // Edited in place by the keyboard. For the letter layouts the limit plus the final zero must
    // fit in here; the largest limit used is 10.
    char text[24];
    int result;
    void SetUp() override
    {
        GuiTest::SetUp();
        kb_done.clear();
        /* Distinct one-note tunes, so the tone log tells them apart. */
        FILE *fh = fopen("media/sound.ini", "w");
        ASSERT_TRUE(fh);
        fputs("[key_pressing]\nc2 = 10\n[max_len]\na4 = 10\n", fh);
        fclose(fh);
        Transmitter.volume = 10;
        test_tones.clear();
    }
    void Open(enum KeyboardType t, const char *start, s32 max)
    {
        strcpy(text, start);
        // Neither 0 nor 1, so a report made without storing a result would be noticed.
        result = -1;
        GUI_CreateKeyboard(&kb, t, text, max, kb_cb, &result);
        GUI_RefreshScreen();
    }
    static unsigned Freq(const char *note) { return MUSIC_NoteMap()[MUSIC_FindNote(note)].note; }
    /* Moves the cursor to the key with this code, with RIGHT and DOWN. */
    void Goto(char c)
    {
        // Walks the layout row by row: RIGHT until the column wraps to 0, then DOWN. The limit of
        // 60 moves ends the search when the current layout lacks the key.
        for (int tries = 0; tries < 60 && kb.lastchar != (u8)c; tries++) {
            Click(BUT_RIGHT);
            if (kb.last_col == 0)
                Click(BUT_DOWN);
        }
        // A failed ASSERT returns only from this helper; the calling test goes on.
        ASSERT_EQ((u8)c, kb.lastchar);
    }
    // Takes key codes and not the resulting text: letter keys carry capitals, so Type("AB") enters
    // "ab" while CAPS is off.
    void Type(const char *s)
    {
        for (; *s; s++) {
            Goto(*s);
            Click(BUT_ENTER);
        }
    }
};

TEST_F(GuiKeyboard, NumericKeyboardKeepsTheMaximumValue)
{
    // On the numeric layout the limit is the highest value, not a length. From 25, adding 6 would
    // give 256 and is refused, 5 gives exactly 255, and a further 0 would give 2550.
    Open(KEYBOARD_NUM, "25", 255);
    Goto('6');
    Click(BUT_ENTER);
    EXPECT_STREQ("25", text); /* 256 is too much */
    Goto('5');
    Click(BUT_ENTER);
    EXPECT_STREQ("255", text);
    Goto('0');
    Click(BUT_ENTER);
    EXPECT_STREQ("255", text);
    Goto('\x08');
    Click(BUT_ENTER);
    EXPECT_STREQ("25", text);
}

TEST_F(GuiKeyboard, LengthLimitPlaysTheLimitTune)
{
    Open(KEYBOARD_ALPHA, "abcdefgh", 9);
    Goto('Q');
    // Cleared after moving, because each move plays the key tune and would hide what the press
    // itself plays.
    test_tones.clear();
    Click(BUT_ENTER);
    EXPECT_STREQ("abcdefghq", text);
    EXPECT_TRUE(test_tones.empty());
    Click(BUT_ENTER);
    EXPECT_STREQ("abcdefghq", text); /* the tenth is refused */
    ASSERT_FALSE(test_tones.empty());
    // The first tone must be the note of the limit tune, a4, and not the c2 of an ordinary move.
    EXPECT_EQ(Freq("a4"), test_tones[0].freq);
}

TEST_F(GuiKeyboard, MovesPlayTheKeyTuneAndWrap)
{
    Open(KEYBOARD_ALPHA, "", 10);
    EXPECT_EQ('Q', kb.lastchar);
    Click(BUT_LEFT); /* wraps to the end of the row */
    EXPECT_EQ('P', kb.lastchar);
    ASSERT_FALSE(test_tones.empty());
    EXPECT_EQ(Freq("c2"), test_tones[0].freq);
    // The cursor was in the last column of row 0, which row 3 does not have. It is cut back to 2
    // and not restored, so the next DOWN lands on E and not on P.
    Click(BUT_UP); /* wraps from row 0 to row 3, column limited to its last key */
    EXPECT_EQ(3, kb.last_row);
    EXPECT_EQ(6, kb.lastchar); /* DONE */
    Click(BUT_DOWN); /* back to row 0; the column (2) stays */
    EXPECT_EQ(0, kb.last_row);
    EXPECT_EQ('E', kb.lastchar);
    Click(BUT_RIGHT);
    EXPECT_EQ(3, kb.last_col);
    EXPECT_EQ('R', kb.lastchar);
}

TEST_F(GuiKeyboard, LettersAreLowerCaseUnlessCapitalsAreOn)
{
    Open(KEYBOARD_ALPHA, "", 10);
    Type("AB");
    Goto('\x09'); /* CAPS */
    Click(BUT_ENTER);
    Type("C");
    EXPECT_STREQ("abC", text);
}

TEST_F(GuiKeyboard, SpecialLayoutAndBack)
{
    Open(KEYBOARD_ALPHA, "", 10);
    Goto('\x01');
    Click(BUT_ENTER);
    // The same keyboard object switches its layout, so the text typed so far is kept.
    EXPECT_EQ(KEYBOARD_SPECIAL, kb.type);
    Type("7?");
    Goto('\x02');
    Click(BUT_ENTER);
    EXPECT_EQ(KEYBOARD_ALPHA, kb.type);
    Type(" Z");
    EXPECT_STREQ("7? z", text);
}

TEST_F(GuiKeyboard, DeleteAndLongDeleteClears)
{
    Open(KEYBOARD_ALPHA, "abcdef", 10);
    Goto('\x08');
    Click(BUT_ENTER);
    EXPECT_STREQ("abcde", text);
    // The cursor is still on the delete key. The press removes one letter, leaving "abcd", and the
    // long press at about 500 ms clears the rest.
    Down(BUT_ENTER);
    Hold(520);
    Up(BUT_ENTER);
    EXPECT_STREQ("", text);
}

TEST_F(GuiKeyboard, LongPressRepeatsAKey)
{
    Open(KEYBOARD_ALPHA, "", 10);
    Down(BUT_ENTER); /* Q */
    Hold(720);       /* press, then long presses at ~505, 605, 705 */
    Up(BUT_ENTER);
    // One q from the press and three from the long presses; the release adds none.
    EXPECT_STREQ("qqqq", text);
}

TEST_F(GuiKeyboard, ExitKeepsTheTextAndReportsZero)
{
    Open(KEYBOARD_ALPHA, "", 10);
    Type("HI");
    Click(BUT_EXIT);
    EXPECT_EQ(std::vector<int>{0}, kb_done);
    // The buffer is edited directly, so EXIT does not undo the typing. The 0 only tells the owner
    // that DONE was not used, and restoring the old text is up to the owner.
    EXPECT_STREQ("hi", text);
    EXPECT_TRUE(GUI_IsEmpty());
    /* the keyboard is gone: buttons reach the toolkit again */
    EXPECT_EQ(nullptr, GUI_IsModal());
}

TEST_F(GuiKeyboard, DoneReportsOne)
{
    Open(KEYBOARD_ALPHA, "", 10);
    Type("X");
    Goto('\x06');
    Click(BUT_ENTER);
    EXPECT_EQ(std::vector<int>{1}, kb_done);
    EXPECT_STREQ("x", text);
}

TEST_F(GuiKeyboard, GoldenTypingANameToItsMaximumLength)
{
    Open(KEYBOARD_ALPHA, "", 8);
    ExpectGolden("gui_keyboard_empty");
    Type("GLIDER");
    Goto('\x09');
    Click(BUT_ENTER);
    Type("XY");
    // GLIDER and XY make 6 + 2 = 8 letters, exactly the limit given to Open.
    Type("Z"); /* refused: the name is full */
    EXPECT_STREQ("gliderXY", text);
    GUI_RefreshScreen();
    ExpectGolden("gui_keyboard_full");
    Goto('\x01');
    Click(BUT_ENTER);
    GUI_RefreshScreen();
    ExpectGolden("gui_keyboard_symbols");
}

TEST_F(GuiKeyboard, GoldenNumeric)
{
    Open(KEYBOARD_NUM, "12", 1000);
    GUI_RefreshScreen();
    ExpectGolden("gui_keyboard_num");
}

} // namespace
