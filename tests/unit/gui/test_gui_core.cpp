/* The object list, the redraw levels, selection and button routing. */
#include "gui_fixture.h"

namespace {

/* Labels that count their draws and record their presses. */
struct Probe {
    guiLabel_t label;
    const char *text;
    int draws;
    // Filled by probe_press in call order: 0 for the press, 1 for each long press and -1 for the
    // release.
    std::vector<int> presses;
};

const char *probe_text(guiObject_t *obj, const void *data)
{
    (void)obj;
    // The cast drops const so that the draw can be counted. That is allowed because the probes
    // themselves are not const objects.
    Probe *p = (Probe *)data;
    p->draws++;
    return p->text;
}

void probe_press(guiObject_t *obj, s8 press_type, const void *data)
{
    (void)obj;
    ((Probe *)data)->presses.push_back(press_type);
}

// Kept at file level because notify receives only the object and no user data. Deselection is
// recorded too, as a null entry.
std::vector<guiObject_t *> notified;
void notify(guiObject_t *obj) { notified.push_back(obj); }

class GuiCore : public GuiTest {
  protected:
    Probe p[6];
    // Builds a label in slot i of p, so i must be 0 to 5. Whether it can be selected depends only
    // on whether it gets a press callback. The probe itself is the callback data, which ties the
    // counters to their label.
    guiObject_t *Make(int i, int y, bool selectable, const char *text = "Item")
    {
        // Wipes the whole slot, including the label inside it with its flags and next pointer. A
        // slot may therefore be reused only after its old label has left the object list.
        p[i] = Probe();
        p[i].text = text;
        LabelDesc d = Desc(LABEL_LEFT);
        return GUI_CreateLabelBox(&p[i].label, 0, y, 60, 9, &d, probe_text,
                                  selectable ? probe_press : NULL, &p[i]);
    }
    void SetUp() override
    {
        GuiTest::SetUp();
        // The vector outlives the fixture, so entries from an earlier test would be counted here.
        notified.clear();
    }
};

TEST_F(GuiCore, DownAndUpWalkTheSelectableObjectsAndWrap)
{
    guiObject_t *a = Make(0, 0, true);
    Make(1, 10, false); /* not selectable */
    guiObject_t *c = Make(2, 20, true);
    guiObject_t *d = Make(3, 30, true);
    GUI_SetHidden(d, 1); /* hidden: skipped */
    guiObject_t *e = Make(4, 40, true);

    struct {
        int button;
        guiObject_t *expect;
    } steps[] = {
        {BUT_DOWN, a}, /* nothing selected: the first one */
        {BUT_DOWN, c}, {BUT_DOWN, e},
        {BUT_DOWN, a}, /* past the last: back to the first */
        {BUT_UP, e},   /* before the first: the last */
        {BUT_UP, c},   {BUT_UP, a},
    };
    // The steps are one continuous walk and not independent cases: each click starts from the
    // object the previous one selected, so their order matters.
    for (auto &s : steps) {
        Click(s.button);
        EXPECT_EQ(s.expect, GUI_GetSelected()) << "after " << (s.button == BUT_DOWN ? "DOWN" : "UP");
    }
}

TEST_F(GuiCore, SelectFirstSelectableSkipsHiddenAndPlainObjects)
{
    struct {
        const char *layout; /* per object: s selectable, h hidden selectable, p plain */
        int want;           /* index of the object selected, -1 for none */
    } cases[] = {
        {"hps", 2}, {"sph", 0}, {"pph", -1}, {"", -1}, {"phhs", 3},
    };
    for (auto &c : cases) {
        // The list must be emptied before Make reuses the slots, since the labels of the previous
        // layout are still linked through them.
        GUI_RemoveAllObjects();
        notified.clear();
        GUI_SelectionNotify(notify);
        guiObject_t *objs[6] = {};
        // The position in the layout string is also the probe slot and the row. In "hps", object 0
        // is hidden and object 1 is plain, so object 2 is the first candidate. An empty string
        // creates nothing and must leave nothing selected.
        for (int i = 0; c.layout[i]; i++) {
            objs[i] = Make(i, i * 10, c.layout[i] != 'p');
            if (c.layout[i] == 'h')
                GUI_SetHidden(objs[i], 1);
        }
        GUI_Select1stSelectableObj();
        guiObject_t *want = c.want < 0 ? nullptr : objs[c.want];
        EXPECT_EQ(want, GUI_GetSelected()) << c.layout;
        // Finding a candidate notifies exactly once. Finding none must stay silent, without a null
        // notification.
        EXPECT_EQ(want ? 1u : 0u, notified.size()) << c.layout;
        GUI_SelectionNotify(NULL);
    }
}

TEST_F(GuiCore, UpWithNothingSelectedSelectsTheFirst)
{
    guiObject_t *a = Make(0, 0, true);
    Make(1, 10, true);
    // With no selection to move from, UP does not wrap to the last object as it does from the
    // first one. It starts at the top, just like DOWN.
    Click(BUT_UP);
    EXPECT_EQ(a, GUI_GetSelected());
}

TEST_F(GuiCore, HoldingDownKeepsMovingEveryLongPressRepeat)
{
    guiObject_t *objs[5];
    for (int i = 0; i < 5; i++)
        objs[i] = Make(i, i * 10, true);
    // Selecting directly gives a known start without a click, so each later step in the list comes
    // from the held button.
    GUI_SetSelected(objs[0]);
    Down(BUT_DOWN);
    Hold(490);
    EXPECT_EQ(objs[0], GUI_GetSelected()); /* the press alone does not move */
    Hold(20);                              /* first long press after 500 ms */
    EXPECT_EQ(objs[1], GUI_GetSelected());
    // The times add up: 490 + 20 = 510 ms gave the first move, and 610 and 710 ms give one more
    // each, a repeat about every 100 ms.
    Hold(100);
    EXPECT_EQ(objs[2], GUI_GetSelected());
    Hold(100);
    EXPECT_EQ(objs[3], GUI_GetSelected());
    Up(BUT_DOWN); /* and the release after a long press moves once more */
    EXPECT_EQ(objs[4], GUI_GetSelected());
}

TEST_F(GuiCore, SelectionNotifyAndExit)
{
    guiObject_t *a = Make(0, 0, true);
    GUI_SelectionNotify(notify);
    Click(BUT_DOWN);
    ASSERT_EQ(a, GUI_GetSelected());
    GUI_SetSelected(a); /* the same again: no notification */
    Click(BUT_EXIT);
    EXPECT_EQ(nullptr, GUI_GetSelected());
    // Three selection calls reach the toolkit but only two change anything: none to a, then a to
    // none on EXIT.
    ASSERT_EQ(2u, notified.size());
    EXPECT_EQ(a, notified[0]);
    EXPECT_EQ(nullptr, notified[1]);
    // Losing the selection has to mark the label dirty, or it would stay on the screen in its
    // selected look.
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(a));
}

TEST_F(GuiCore, RemovingTheSelectedObjectLeavesNothingSelected)
{
    guiObject_t *a = Make(0, 0, true);
    guiObject_t *b = Make(1, 10, true);
    GUI_SetSelected(b);
    GUI_RemoveObj(b);
    EXPECT_EQ(nullptr, GUI_GetSelected());
    // Removal only unlinks the object. Its memory belongs to the fixture, so the flags can still
    // be read here.
    EXPECT_FALSE(b->flags & OBJ_USED);
    Click(BUT_DOWN);
    EXPECT_EQ(a, GUI_GetSelected());
}

TEST_F(GuiCore, MakingTheSelectionUnselectableDeselectsSilently)
{
    guiObject_t *a = Make(0, 0, true);
    GUI_SelectionNotify(notify);
    GUI_SetSelected(a);
    // Draws first so that the label is no longer dirty. The redraw check below then proves that
    // GUI_SetSelectable marked it.
    GUI_DrawScreen();
    GUI_SetSelectable(a, 0);
    EXPECT_EQ(nullptr, GUI_GetSelected());
    EXPECT_EQ(1u, notified.size()); /* only the selection itself */
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(a));
    EXPECT_FALSE(GUI_IsSelectable(a));
}

TEST_F(GuiCore, RefreshDrawsOnlyDirtyObjects)
{
    Make(0, 0, false, "One");
    guiObject_t *b = Make(1, 10, false, "Two");
    GUI_RefreshScreen(); /* first refresh after creation draws everything once */
    EXPECT_EQ(1, p[0].draws);
    EXPECT_EQ(1, p[1].draws);
    GUI_RefreshScreen();
    EXPECT_EQ(1, p[0].draws);
    EXPECT_EQ(1, p[1].draws);
    // Only marks the object; the drawing waits for the refresh. That one call raises the count of
    // b from 1 to 2 and leaves its neighbour at 1.
    GUI_Redraw(b);
    GUI_RefreshScreen();
    EXPECT_EQ(1, p[0].draws);
    EXPECT_EQ(2, p[1].draws);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(b));
    GUI_RedrawAllObjects();
    GUI_RefreshScreen();
    EXPECT_EQ(2, p[0].draws);
    EXPECT_EQ(3, p[1].draws);
}

TEST_F(GuiCore, HidingClearsTheBoxAndShowingDrawsItAgain)
{
    guiObject_t *a = Make(0, 0, false, "Shown");
    GUI_RefreshScreen();
    int lit = CountOn(0, 0, 60, 9);
    // Guards the comparison at the end: if the label had drawn nothing, 0 would equal 0 and prove
    // nothing.
    ASSERT_GT(lit, 0);
    GUI_SetHidden(a, 1);
    GUI_SetHidden(a, 1); /* no change */
    EXPECT_TRUE(GUI_IsHidden(a));
    GUI_RefreshScreen();
    EXPECT_EQ(0, CountOn(0, 0, 60, 9));
    // The box was cleared without asking the hidden label for its text, so the count stays at its
    // first draw.
    EXPECT_EQ(1, p[0].draws);
    GUI_SetHidden(a, 0);
    GUI_RefreshScreen();
    EXPECT_EQ(lit, CountOn(0, 0, 60, 9));
    EXPECT_EQ(2, p[0].draws);
}

TEST_F(GuiCore, HiddenObjectsAreNotSelectableAndGetNoInput)
{
    guiObject_t *a = Make(0, 0, true);
    GUI_SetHidden(a, 1);
    Click(BUT_DOWN);
    EXPECT_EQ(nullptr, GUI_GetSelected());
    Click(BUT_ENTER);
    EXPECT_TRUE(p[0].presses.empty());
}

/* A widget hidden while selected takes no buttons and no moved inputs; the
 * buttons pass on to the handlers behind, and it takes them again once shown. */
TEST_F(GuiCore, HiddenSelectionGetsNoInput)
{
    // The callbacks below are lambdas passed as plain function pointers, so they cannot capture
    // locals. Static variables are reachable without a capture, but keep their values between runs
    // and so are cleared first.
    static std::vector<u32> behind_saw;
    static std::vector<int> steps;
    static int inputs;
    behind_saw.clear();
    steps.clear();
    inputs = 0;
    static buttonAction_t behind;
    // Registered for presses only, so one button held through long presses and released should add
    // exactly one entry.
    BUTTON_RegisterCallback(&behind, 0x3F000, BUTTON_PRESS,
                            [](u32 b, unsigned, void *) -> unsigned {
                                behind_saw.push_back(b);
                                return 1;
                            },
                            NULL);
    guiObject_t *label = Make(0, 0, true);
    static guiTextSelect_t ts;
    LabelDesc d = Desc(LABEL_CENTER);
    // ENTER is logged as 100, which cannot be mistaken for a step of -1 or 1.
    GUI_CreateTextSourcePlate(
        &ts, 0, 20, 50, 10, &d, [](guiObject_t *, void *) { steps.push_back(100); },
        [](guiObject_t *, int dir, void *) -> const char * {
            // The toolkit also calls this with dir 0 just to get the text. Only real steps are
            // recorded.
            if (dir)
                steps.push_back(dir);
            return "v";
        },
        [](guiObject_t *, int, int, void *) -> const char * {
            inputs++;
            return "v";
        },
        NULL);
    guiObject_t *sel = (guiObject_t *)&ts;
    struct {
        guiObject_t *obj;
        int button;
    } cases[] = {
        {label, BUT_ENTER}, {sel, BUT_LEFT}, {sel, BUT_RIGHT}, {sel, BUT_ENTER},
    };
    for (auto &c : cases) {
        behind_saw.clear();
        // Selecting comes before hiding, because the case under test is a widget that already
        // holds the selection when it disappears.
        GUI_SetSelected(c.obj);
        GUI_SetHidden(c.obj, 1);
        Down(c.button);
        Hold(600); /* long presses too */
        Up(c.button);
        EXPECT_TRUE(p[0].presses.empty()) << c.button;
        EXPECT_TRUE(steps.empty()) << c.button;
        // Exactly one mask is expected: an empty vector would mean that the hidden widget
        // swallowed the press.
        EXPECT_EQ(std::vector<u32>{CHAN_ButtonMask(c.button)}, behind_saw) << c.button;
        GUI_SetHidden(c.obj, 0);
    }
    GUI_SetSelected(sel);
    GUI_SetHidden(sel, 1);
    GUI_HandleInput(3, 10000);
    EXPECT_EQ(0, inputs);
    /* shown again: everything reaches it */
    GUI_SetHidden(sel, 0);
    GUI_HandleInput(3, 10000);
    EXPECT_EQ(1, inputs);
    Click(BUT_LEFT);
    // The log has been empty since the start, so this also shows that no step was stored up while
    // the widget was hidden.
    EXPECT_EQ(std::vector<int>{-1}, steps);
    GUI_SetSelected(label);
    Click(BUT_ENTER);
    EXPECT_EQ((std::vector<int>{0, -1}), p[0].presses);
    /* hidden in the middle of a press it took: the press is finished, and the
     * next one after showing it again steps exactly once */
    steps.clear();
    GUI_SetSelected(sel);
    Down(BUT_RIGHT);
    GUI_SetHidden(sel, 1);
    Up(BUT_RIGHT);
    GUI_SetHidden(sel, 0);
    // Drops whatever the interrupted press logged. Only the single step of the next click is to be
    // counted.
    steps.clear();
    Click(BUT_RIGHT);
    EXPECT_EQ(std::vector<int>{1}, steps);
    // The action is static and would stay registered after this test, taking presses in the
    // following ones.
    BUTTON_UnregisterCallback(&behind);
}

TEST_F(GuiCore, AfterRemoveAllTheNextRefreshClearsTheWholeScreen)
{
    Make(0, 0, false, "Old");
    GUI_RefreshScreen();
    // No object owns these pixels, so neither redrawing nor hiding a widget could remove them.
    // Only a clear of the full screen does.
    LCD_FillRect(100, 50, 10, 10, 1); /* something drawn outside any widget */
    GUI_RemoveAllObjects();
    EXPECT_TRUE(GUI_IsEmpty());
    // Placed at row 20, clear of the old label in rows 0 to 8, so that drawing the new label
    // cannot be what erases the old one.
    Make(1, 20, false, "New");
    GUI_RefreshScreen();
    EXPECT_EQ(0, CountOn(100, 50, 10, 10));
    EXPECT_EQ(0, CountOn(0, 0, 60, 9));
    EXPECT_GT(CountOn(0, 20, 60, 9), 0);
}

TEST_F(GuiCore, RemoveHierObjectsRemovesTheTail)
{
    guiObject_t *a = Make(0, 0, false);
    guiObject_t *b = Make(1, 10, false);
    guiObject_t *c = Make(2, 20, false);
    static guiLabel_t stranger;
    memset(&stranger, 0, sizeof(stranger));
    GUI_RemoveHierObjects((guiObject_t *)&stranger); /* not in the list: nothing */
    EXPECT_TRUE(c->flags & OBJ_USED);
    // Removes b and everything created after it, here c. The object before it stays and becomes
    // the end of the list.
    GUI_RemoveHierObjects(b);
    EXPECT_TRUE(a->flags & OBJ_USED);
    EXPECT_FALSE(b->flags & OBJ_USED);
    EXPECT_FALSE(c->flags & OBJ_USED);
    EXPECT_EQ(nullptr, a->next);
    GUI_RemoveHierObjects(a);
    EXPECT_TRUE(GUI_IsEmpty());
}

TEST_F(GuiCore, EnterGoesToTheSelectedLabelAsPressLongPressAndRelease)
{
    Make(0, 0, true);
    Click(BUT_DOWN);
    Down(BUT_ENTER);
    Hold(610); /* long presses at about 505 and 605 ms */
    Up(BUT_ENTER);
    // Press, two long presses, release. Holding for 610 ms passes the first repeat but not the
    // next.
    std::vector<int> want = {0, 1, 1, -1};
    EXPECT_EQ(want, p[0].presses);
}

TEST_F(GuiCore, ReleaseGoesToTheWidgetThatTookThePress)
{
    guiObject_t *a = Make(0, 0, true);
    guiObject_t *b = Make(1, 10, true);
    GUI_SetSelected(a);
    Down(BUT_ENTER);
    Hold(510);
    GUI_SetSelected(b); /* a page moves the selection on the long press */
    Up(BUT_ENTER);
    // The release follows the press and not the selection: a gets its -1 although b is selected by
    // then, and b sees no release without a press.
    std::vector<int> want_a = {0, 1, -1};
    EXPECT_EQ(want_a, p[0].presses);
    EXPECT_TRUE(p[1].presses.empty());
}

/* A menu entry that opens a new page on the press: the page's button must
 * not be fired by the long presses and the release of that same press. */
static guiButton_t new_page_button;
static int new_page_fired;
static void open_new_page(guiObject_t *obj, s8 press_type, const void *data)
{
    (void)obj;
    (void)data;
    if (press_type != 0)
        return;
    // This runs inside the press callback of the entry itself, so the entry leaves the list while
    // the button is still being handled. The caller may not count on the pressed object still
    // being listed afterwards.
    GUI_RemoveAllObjects();
    GUI_CreateButton(&new_page_button, 0, 0, BUTTON_DEVO10, NULL, 0,
                     [](guiObject_t *, const void *) { new_page_fired++; }, "Ok");
    GUI_SetSelected((guiObject_t *)&new_page_button);
}

TEST_F(GuiCore, ThePressThatChangesThePageDoesNotActOnTheNewOne)
{
    static guiLabel_t entry;
    new_page_fired = 0;
    LabelDesc d = Desc(LABEL_LEFT);
    GUI_CreateLabelBox(&entry, 0, 0, 60, 9, &d, NULL, open_new_page, NULL);
    GUI_SetSelected((guiObject_t *)&entry);
    Down(BUT_ENTER);
    // Confirms that the page changed on the press. Without this, the zero count below could just
    // mean that the new button was never there.
    ASSERT_EQ((guiObject_t *)&new_page_button, GUI_GetSelected());
    Hold(700); /* long presses */
    Up(BUT_ENTER);
    EXPECT_EQ(0, new_page_fired);
    EXPECT_FALSE(GUI_IsButtonLongPress((guiObject_t *)&new_page_button));
    /* the next press is the new page's own */
    Click(BUT_ENTER);
    EXPECT_EQ(1, new_page_fired);
}

TEST_F(GuiCore, LeftAndRightDoNothingToALabel)
{
    Make(0, 0, true);
    Click(BUT_DOWN);
    Click(BUT_LEFT);
    Click(BUT_RIGHT);
    EXPECT_TRUE(p[0].presses.empty());
}

TEST_F(GuiCore, HandlerResultsWithAndWithoutModalLayer)
{
    /* A handler behind the toolkit's sees what the toolkit leaves alone. */
    static std::vector<std::pair<u32, unsigned>> seen;
    // Static for the capture-free lambda below, hence emptied by hand.
    seen.clear();
    static buttonAction_t behind;
    BUTTON_RegisterCallback(&behind, 0x3F000, BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS,
                            [](u32 b, unsigned f, void *) -> unsigned {
                                seen.push_back({b, f});
                                return 1;
                            },
                            NULL);
    // A plain label, so the page is not empty but still offers nothing to select.
    Make(0, 0, false);
    /* Nothing selected, no modal layer: ENTER and the EXIT press pass on. */
    Click(BUT_ENTER);
    Down(BUT_EXIT);
    // Checked while EXIT is still down, so its release is not part of the count. As an ASSERT it
    // also protects the indexing that follows.
    ASSERT_EQ(3u, seen.size()); /* ENTER press, ENTER release, EXIT press */
    EXPECT_EQ(CHAN_ButtonMask(BUT_ENTER), seen[0].first);
    EXPECT_EQ((unsigned)BUTTON_PRESS, seen[2].second);
    Up(BUT_EXIT);
    BUTTON_UnregisterCallback(&behind);
}

TEST_F(GuiCore, HandleInputReachesOnlyASelectedSourceSelector)
{
    static std::vector<std::pair<int, int>> inputs;
    inputs.clear();
    static guiTextSelect_t src, plain;
    LabelDesc d = Desc(LABEL_CENTER);
    // Always returns the same text, so neither selector can change by stepping and only the input
    // callback leaves a trace.
    auto value = [](guiObject_t *, int, void *) -> const char * { return "x"; };
    auto input = [](guiObject_t *, int s, int v, void *) -> const char * {
        inputs.push_back({s, v});
        return "y";
    };
    GUI_CreateTextSourcePlate(&src, 0, 0, 40, 9, &d, NULL, value, input, NULL);
    GUI_CreateTextSelectPlate(&plain, 0, 10, 40, 9, &d, NULL, value, NULL);
    GUI_HandleInput(3, 100); /* nothing selected */
    GUI_SetSelected((guiObject_t *)&plain);
    GUI_HandleInput(3, 100); /* no input callback */
    EXPECT_TRUE(inputs.empty());
    GUI_SetSelected((guiObject_t *)&src);
    // Clears the dirty mark left by creation and selection, so the last check shows that the input
    // itself asked for the redraw.
    GUI_RefreshScreen();
    GUI_HandleInput(16, -10000);
    ASSERT_EQ(1u, inputs.size());
    EXPECT_EQ(16, inputs[0].first);
    EXPECT_EQ(-10000, inputs[0].second);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw((guiObject_t *)&src));
}

TEST_F(GuiCore, TransparentObjectsGetTheirBoxClearedBeforeDrawing)
{
    static guiButton_t b;
    GUI_CreateButton(&b, 10, 10, BUTTON_DEVO10, NULL, 0, NULL, "Ok");
    EXPECT_TRUE(b.header.flags & OBJ_TRANSPARENT);
    GUI_RefreshScreen();
    // A picture of the button on a clean screen, taken as the reference for the redraw over
    // garbage.
    std::string drawn = Area(10, 10, 37, 15);
    LCD_FillRect(10, 10, 37, 15, 1); /* garbage under the button */
    GUI_Redraw(&b);
    GUI_RefreshScreen();
    // A transparent object does not paint its whole box. If the box were not cleared first, lit
    // pixels from the fill would remain and the pictures would differ.
    EXPECT_EQ(drawn, Area(10, 10, 37, 15));
}

TEST_F(GuiCore, NoTouchPanel)
{
    struct touch t = {1, 2, 3, 4};
    // The coordinates are arbitrary; the answer is 0 for both values of the second argument.
    EXPECT_EQ(0, GUI_CheckTouch(&t, 0));
    EXPECT_EQ(0, GUI_CheckTouch(&t, 1));
}

} // namespace
