/* The toolkit core: the object list, the three redraw levels, the modal
 * layer, selection and the routing of the six navigation buttons. */
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// GUI_DrawBackground compares against this size to recognise the whole-screen clear.
#define LCD_W 128
#define LCD_H 64

#define NAV_BUTTONS                                                                          \
    (CHAN_ButtonMask(BUT_LEFT) | CHAN_ButtonMask(BUT_RIGHT) | CHAN_ButtonMask(BUT_DOWN) |   \
     CHAN_ButtonMask(BUT_UP) | CHAN_ButtonMask(BUT_ENTER) | CHAN_ButtonMask(BUT_EXIT))
// These three act on the selected widget; UP and DOWN move the selection and EXIT leaves it.
#define MASK_LRE (CHAN_ButtonMask(BUT_LEFT) | CHAN_ButtonMask(BUT_RIGHT) | CHAN_ButtonMask(BUT_ENTER))

// Head of the current list. It is normally the page, but GUI_SwapList can put a scrollable's row
// list here, and every walk and append then works on that list.
static guiObject_t *objHEAD;
static guiObject_t *objSELECTED;
// The widget that took the press in progress; its long presses and release are routed here.
static guiObject_t *objTOUCHED;
static u8 touched_removed; /* the widget that took the current press is gone */
static guiObject_t *objDIALOG;
// The button fired by EXIT, or by ENTER when nothing is selected, while a dialog is open.
static guiObject_t *objModalButton;
static void (*select_notify)(guiObject_t *obj);
static buttonAction_t button_action;
static buttonAction_t button_modalaction;
// Redraw level for the next refresh. During GUI_DrawScreen it also tells widgets that the screen
// has just been cleared.
static enum FULL_REDRAW FullRedraw;

/* ---------------- lists ---------------- */

void GUI_AppendObject(guiObject_t *obj)
{
    // The object must not be linked already: clearing next would drop its followers, and the walk
    // below would then end at the object and link it to itself.
    obj->next = NULL;
    if (!objHEAD) {
        objHEAD = obj;
    } else {
        guiObject_t *o = objHEAD;
        while (o->next)
            o = o->next;
        // Appending at the tail matters, since list order is the drawing order, the selection
        // order and the extent of the modal layer.
        o->next = obj;
    }
    obj->flags |= OBJ_USED | OBJ_DIRTY;
}

// The caller has to swap the returned head back in, or the page list is lost.
guiObject_t *GUI_SwapList(guiObject_t *head)
{
    guiObject_t *old = objHEAD;
    objHEAD = head;
    return old;
}

// Compares pointers without reading obj, so it can be asked about a widget that has since been
// removed.
int GUI_InList(guiObject_t *obj)
{
    for (guiObject_t *o = objHEAD; o; o = o->next)
        if (o == obj)
            return 1;
    return 0;
}

guiObject_t *GUI_GetDialog(void) { return objDIALOG; }

void GUI_SetDialog(guiObject_t *dialog, guiObject_t *modal_button)
{
    objDIALOG = dialog;
    objModalButton = modal_button;
}

// Tears down what the type owns, clears every shared pointer to the object, then unlinks it from
// the current list. For a dialog the loop removes its successor until none is left; the GUI_InList
// test ends it when the dialog is not in the current list, where removing the successor would
// never change obj->next.
void GUI_RemoveObj(guiObject_t *obj)
{
    switch (obj->Type) {
    case Dialog:
        GUI_HandleModalButtons(0);
        /* Its buttons, and anything created while it was open, go with it. */
        while (obj->next && GUI_InList(obj))
            GUI_RemoveObj(obj->next);
        objDIALOG = NULL;
        objModalButton = NULL;
        break;
    case Keyboard:
        // The action record lives inside the widget, so it must be unregistered before the owner
        // reuses that memory.
        BUTTON_UnregisterCallback(&((guiKeyboard_t *)obj)->action);
        break;
    case Scrollbar:
        BUTTON_UnregisterCallback(&((guiScrollbar_t *)obj)->action);
        break;
    case Scrollable: {
        guiScrollable_t *s = (guiScrollable_t *)obj;
        // Rows sit in their own list and the scroll bar is embedded in the same record, so neither
        // would go away by unlinking the scrollable alone. The bar is removed only if it was
        // linked.
        GUI_RemoveScrollableObjs(obj);
        if (s->scrollbar.header.flags & OBJ_USED)
            GUI_RemoveObj((guiObject_t *)&s->scrollbar);
        break;
    }
    default:
        break;
    }
    // The flag makes handle_buttons swallow the rest of this press instead of giving it to another
    // widget.
    if (objTOUCHED == obj) {
        objTOUCHED = NULL;
        touched_removed = 1;
    }
    // The selection is dropped without calling select_notify.
    if (objSELECTED == obj)
        objSELECTED = NULL;
    if (objModalButton == obj)
        objModalButton = NULL;
    obj->flags &= ~OBJ_USED;
    if (objHEAD == obj) {
        objHEAD = obj->next;
    } else {
        for (guiObject_t *o = objHEAD; o; o = o->next) {
            if (o->next == obj) {
                o->next = obj->next;
                break;
            }
        }
    }
    obj->next = NULL;
    // With objects left, refresh_list still skips the full redraw while a dialog is open; an empty
    // list asks for an unconditional one.
    FullRedraw = objHEAD ? REDRAW_IF_NOT_MODAL : REDRAW_EVERYTHING;
}

void GUI_RemoveAllObjects(void)
{
    // Restarts from the head each time, because removing a dialog takes its followers along.
    while (objHEAD)
        GUI_RemoveObj(objHEAD);
    // Needed for a list that was already empty, where GUI_RemoveObj never ran.
    FullRedraw = REDRAW_EVERYTHING;
}

// Removes obj and everything after it: from A, B, C, D, passing C leaves A and B. NULL or an
// object outside the current list changes nothing.
void GUI_RemoveHierObjects(guiObject_t *obj)
{
    if (!obj)
        return;
    // The head has no predecessor for the search below to find.
    if (obj == objHEAD) {
        GUI_RemoveAllObjects();
        return;
    }
    guiObject_t *prev = objHEAD;
    while (prev && prev->next != obj)
        prev = prev->next;
    if (!prev)
        return;
    // Reads prev->next afresh each round, since one removal can unlink several objects.
    while (prev->next)
        GUI_RemoveObj(prev->next);
    FullRedraw = REDRAW_IF_NOT_MODAL;
}

int GUI_IsEmpty(void) { return objHEAD == NULL; }

/* ---------------- drawing ---------------- */

void GUI_DrawObject(guiObject_t *obj)
{
    switch (obj->Type) {
    case Button: GUI_DrawButton(obj); break;
    case Label: GUI_DrawLabel(obj); break;
    case Image: GUI_DrawImage(obj); break;
    case Dialog: GUI_DrawDialog(obj); break;
    case XYGraph: GUI_DrawXYGraph(obj); break;
    case BarGraph: GUI_DrawBarGraph(obj); break;
    case TextSelect: GUI_DrawTextSelect(obj); break;
    case Keyboard: GUI_DrawKeyboard(obj); break;
    case Scrollbar: GUI_DrawScrollbar(obj); break;
    case Scrollable: GUI_DrawScrollable(obj); break;
    case Rect: GUI_DrawRect(obj); break;
    default: break;
    }
    // Cleared for types without a drawing function too, so they do not stay dirty.
    obj->flags &= ~OBJ_DIRTY;
}

void GUI_DrawObjects(void)
{
    // Draws regardless of the dirty flag. A hidden object only loses its flag, because the cleared
    // screen has already erased it.
    for (guiObject_t *o = objHEAD; o; o = o->next) {
        if (o->flags & OBJ_HIDDEN)
            o->flags &= ~OBJ_DIRTY;
        else
            GUI_DrawObject(o);
    }
}

void GUI_DrawScreen(void)
{
    // The order matters: the clear comes first, then the raised level makes dialogs draw their
    // frame and turns the widgets' own background clears into no-ops, and only afterwards does the
    // level drop to dirty-only.
    GUI_DrawBackground(0, 0, LCD_W, LCD_H);
    FullRedraw = REDRAW_IF_NOT_MODAL;
    GUI_DrawObjects();
    FullRedraw = REDRAW_ONLY_DIRTY;
    LCD_ForceUpdate();
}

/* The modal layer of a list: the open dialog when it is in this list, else
 * the first visible modal object. */
static guiObject_t *modal_in(guiObject_t *head)
{
    // The walk goes on past the first modal object, because an open dialog further down takes
    // precedence.
    guiObject_t *first = NULL;
    for (guiObject_t *o = head; o; o = o->next) {
        if (o == objDIALOG)
            return o;
        if (!first && (o->flags & (OBJ_USED | OBJ_MODAL | OBJ_HIDDEN)) == (OBJ_USED | OBJ_MODAL))
            first = o;
    }
    return first;
}

// Draws one list. The page is refreshed with top set to 1; row lists recurse with 0, so the choice
// of a full redraw is made once, for the page.
static void refresh_list(guiObject_t *head, int top)
{
    guiObject_t *m = modal_in(head);
    if (top && FullRedraw != REDRAW_ONLY_DIRTY) {
        // REDRAW_IF_NOT_MODAL repaints the whole screen unless a dialog is the modal layer; then
        // it is lowered to dirty-only and the page beneath stays as it is. REDRAW_EVERYTHING
        // repaints even under a dialog.
        if (!m || m->Type != Dialog || FullRedraw == REDRAW_EVERYTHING) {
            GUI_DrawScreen();
            return;
        }
        FullRedraw = REDRAW_ONLY_DIRTY;
    }
    // Objects ahead of the modal one are not drawn and keep their dirty flags.
    guiObject_t *start = m ? m : head;
    // Newly hidden boxes are erased in a pass of their own, before any drawing, so that erasing
    // one cannot wipe a widget drawn in this same refresh.
    for (guiObject_t *o = start; o; o = o->next) {
        if ((o->flags & (OBJ_HIDDEN | OBJ_DIRTY)) == (OBJ_HIDDEN | OBJ_DIRTY)) {
            GUI_DrawBackground(o->box.x, o->box.y, o->box.width, o->box.height);
            o->flags &= ~OBJ_DIRTY;
        }
    }
    for (guiObject_t *o = start; o; o = o->next) {
        if (o->flags & OBJ_HIDDEN)
            continue;
        // A scrollable with rows is not drawn as a whole: its row list becomes the current list
        // for the recursion, which draws just the dirty rows, and the page list is then put back.
        // One without rows takes the ordinary path below.
        if (o->Type == Scrollable && ((guiScrollable_t *)o)->head) {
            guiObject_t *saved = GUI_SwapList(((guiScrollable_t *)o)->head);
            refresh_list(objHEAD, 0);
            GUI_SwapList(saved);
            o->flags &= ~OBJ_DIRTY;
            continue;
        }
        if (o->flags & OBJ_DIRTY) {
            // The level is dirty-only by now, so this background call really fills the box.
            if (o->flags & OBJ_TRANSPARENT)
                GUI_DrawBackground(o->box.x, o->box.y, o->box.width, o->box.height);
            GUI_DrawObject(o);
        }
    }
}

void GUI_RefreshScreen(void)
{
    refresh_list(objHEAD, 1);
    LCD_ForceUpdate();
}

void _GUI_Redraw(guiObject_t *obj) { obj->flags |= OBJ_DIRTY; }
// Takes effect at the next refresh, and includes the page under an open dialog.
void GUI_RedrawAllObjects(void) { FullRedraw = REDRAW_EVERYTHING; }
int GUI_ObjectNeedsRedraw(guiObject_t *obj) { return (obj->flags & OBJ_DIRTY) != 0; }
enum FULL_REDRAW GUI_GetFullRedraw(void) { return FullRedraw; }

void GUI_SetHidden(guiObject_t *obj, u8 state)
{
    u8 hidden = (obj->flags & OBJ_HIDDEN) ? 1 : 0;
    // Any nonzero state counts as hidden. An unchanged state returns early and causes no redraw.
    if (hidden == (state ? 1 : 0))
        return;
    if (state)
        obj->flags |= OBJ_HIDDEN;
    else
        obj->flags &= ~OBJ_HIDDEN;
    // Needed both ways: refresh_list erases a dirty hidden object and draws a dirty visible one.
    obj->flags |= OBJ_DIRTY;
}

int GUI_IsHidden(guiObject_t *obj) { return (obj->flags & OBJ_HIDDEN) != 0; }

void GUI_DrawBackground(u16 x, u16 y, u16 w, u16 h)
{
    if (w == 0 || h == 0)
        return;
    if (FullRedraw != REDRAW_ONLY_DIRTY) {
        /* The screen was just cleared: only the whole-screen clear counts. */
        if (!(x == 0 && y == 0 && w == LCD_W && h == LCD_H))
            return;
    }
    if (objDIALOG)
        GUI_DialogDrawBackground(x, y, w, h);
    else
        LCD_FillRect(x, y, w, h, 0);
}

// Unlike modal_in, this answers with the open dialog even while a row list is the current list.
// The selection walks start at the result, which keeps the selection inside the modal layer.
guiObject_t *GUI_IsModal(void)
{
    if (objDIALOG)
        return objDIALOG;
    for (guiObject_t *o = objHEAD; o; o = o->next)
        if ((o->flags & (OBJ_USED | OBJ_MODAL | OBJ_HIDDEN)) == (OBJ_USED | OBJ_MODAL))
            return o;
    return NULL;
}

void GUI_GetSize(guiObject_t *obj, int *width, int *height)
{
    *width = obj->box.width;
    *height = obj->box.height;
}

void GUI_DrawImageHelper(u16 x, u16 y, const struct ImageMap *map, u8 idx)
{
    // Pictures of a strip are stacked downwards: with height 15 and y_off 0, idx 2 starts at row
    // 30.
    LCD_DrawWindowedImageFromFile(x, y, map->file, map->width, map->height, map->x_off,
                                  map->y_off + map->height * idx);
}

/* ---------------- selection ---------------- */

guiObject_t *GUI_GetSelected(void) { return objSELECTED; }

void GUI_SetSelectedRaw(guiObject_t *obj) { objSELECTED = obj; }

// NULL is ignored, so this cannot clear the selection. Old and new widget both become dirty, as
// each may look different when selected.
void GUI_SetSelected(guiObject_t *obj)
{
    if (!obj || obj == objSELECTED)
        return;
    if (objSELECTED)
        objSELECTED->flags |= OBJ_DIRTY;
    // Set before the notification, so the callback already sees the new selection through
    // GUI_GetSelected.
    objSELECTED = obj;
    if (select_notify)
        select_notify(obj);
    obj->flags |= OBJ_DIRTY;
}

void GUI_SetSelectable(guiObject_t *obj, u8 selectable)
{
    if (selectable) {
        obj->flags |= OBJ_SELECTABLE;
    } else {
        obj->flags &= ~OBJ_SELECTABLE;
        // A widget that can no longer be selected must not keep the selection; it is marked dirty
        // to be redrawn without it.
        if (obj == objSELECTED) {
            objSELECTED = NULL;
            obj->flags |= OBJ_DIRTY;
        }
    }
}

int GUI_IsSelectable(guiObject_t *obj) { return (obj->flags & OBJ_SELECTABLE) != 0; }

static int can_select(guiObject_t *o)
{
    return (o->flags & (OBJ_HIDDEN | OBJ_SELECTABLE)) == OBJ_SELECTABLE;
}

void GUI_Select1stSelectableObj(void)
{
    for (guiObject_t *o = objHEAD; o; o = o->next) {
        if (can_select(o)) { /* a hidden object is not selectable */
            GUI_SetSelected(o);
            return;
        }
    }
}

void GUI_SelectionNotify(void (*notify_cb)(guiObject_t *obj)) { select_notify = notify_cb; }


// Searches forward from orig and wraps. With A, hidden B and C, the next after A is C and the next
// after C is A again; a lone selectable widget yields itself.
guiObject_t *GUI_GetNextSelectable(guiObject_t *orig)
{
    if (!objHEAD)
        return NULL;
    guiObject_t *after = orig;
    // A row object is not in the page list, so its scrollable is asked first. Once that has no
    // further object, the search goes on behind the scrollable; if no parent is found it starts at
    // the top.
    if (orig && (orig->flags & OBJ_SCROLLABLE)) {
        guiScrollable_t *s = GUI_FindScrollableParent(orig);
        if (s) {
            guiObject_t *n = GUI_ScrollableGetNextSelectable(s, orig);
            if (n)
                return n;
            after = (guiObject_t *)s;
        } else {
            after = NULL;
        }
    }
    // Runs at most twice: once behind the starting point, and once from the modal object or the
    // head.
    for (;;) {
        guiObject_t *o;
        if (after) {
            o = after->next;
        } else {
            guiObject_t *m = GUI_IsModal();
            o = m ? m : objHEAD;
        }
        for (; o; o = o->next) {
            if (!can_select(o))
                continue;
            // A scrollable is not returned itself; it is asked for one of its objects, with no
            // current one given.
            if (o->Type == Scrollable)
                return GUI_ScrollableGetNextSelectable((guiScrollable_t *)o, NULL);
            return o;
        }
        if (!after)
            return NULL;
        after = NULL; /* wrap to the top */
    }
}

// The list links forward only, so this walks from the top and remembers the last selectable object
// before place. With A, B and C, the one before C is B; A has none before it and wraps to C. With
// orig NULL the walk runs to the end and gives the last one.
guiObject_t *GUI_GetPrevSelectable(guiObject_t *orig)
{
    guiObject_t *place = orig;
    if (orig && (orig->flags & OBJ_SCROLLABLE)) {
        guiScrollable_t *s = GUI_FindScrollableParent(orig);
        if (s) {
            guiObject_t *p = GUI_ScrollableGetPrevSelectable(s, orig);
            if (p)
                return p;
            place = (guiObject_t *)s;
        }
    }
    guiObject_t *m = GUI_IsModal();
    guiObject_t *o = m ? m : objHEAD;
    guiObject_t *found = NULL;
    for (; o && o != place; o = o->next)
        if (can_select(o))
            found = o;
    // A non-NULL o means the walk stopped at place, so the rest of the list is still to be
    // searched for the wrap.
    if (!found && o) {
        for (o = o->next; o; o = o->next)
            if (can_select(o))
                found = o;
    }
    if (!found)
        found = place; /* a scrollable in orig's place wraps within itself */
    if (!found)
        return NULL;
    if (found->Type == Scrollable)
        return GUI_ScrollableGetPrevSelectable((guiScrollable_t *)found, NULL);
    return found;
}

/* ---------------- input ---------------- */

static s8 press_type_of(unsigned flags)
{
    // Release is tested first and wins if both flags are set. The results are -1 for release, 0
    // for press and 1 for long press, so >= 0 means the button is down.
    if (flags & BUTTON_RELEASE)
        return -1;
    if (flags & BUTTON_LONGPRESS)
        return 1;
    return 0;
}

// Returns nonzero when the widget used the button. Text selectors take LEFT, RIGHT and ENTER;
// buttons, labels and images take ENTER alone.
int GUI_ObjButton(guiObject_t *obj, u32 button, unsigned flags)
{
    s8 press_type = press_type_of(flags);
    if (obj->Type == TextSelect) {
        if (button & MASK_LRE) {
            if (press_type >= 0)
                objTOUCHED = obj;
            GUI_PressTextSelect(obj, button, press_type);
            return 1;
        }
        return 0;
    }
    if (!(button & CHAN_ButtonMask(BUT_ENTER)))
        return 0;
    /* The widget taking a press receives its release (set before the touch
     * operation, whose callback may remove the widget). */
    if (press_type >= 0 && (obj->Type == Button || obj->Type == Label || obj->Type == Image))
        objTOUCHED = obj;
    switch (obj->Type) {
    case Button:
        return GUI_TouchButton(obj, press_type);
    case Label:
        GUI_TouchLabel(obj, NULL, press_type);
        return 1;
    case Image:
        GUI_TouchImage(obj, NULL, press_type);
        return 1;
    default:
        return 0;
    }
}

static void change_selection(guiObject_t *obj)
{
    if (obj && obj != objSELECTED)
        GUI_SetSelected(obj);
}

// LEFT, RIGHT and ENTER go to a widget; UP, DOWN and EXIT are handled here. A nonzero result
// reports the event as taken.
static unsigned handle_buttons(u32 button, unsigned flags, void *data)
{
    (void)data;
    // Read before anything is dispatched, because the widget's callback may close the dialog and
    // the event must still count as modal.
    int modal = GUI_IsModal() != NULL;
    if (button & MASK_LRE) {
        guiObject_t *target = objSELECTED;
        if (!(flags & (BUTTON_RELEASE | BUTTON_LONGPRESS))) {
            /* a new press: it belongs to whoever takes it now */
            objTOUCHED = NULL;
            touched_removed = 0;
        } else if (objTOUCHED) {
            /* Long presses and the release belong to the widget that took
             * the press, even if the selection moved while it was held. */
            target = objTOUCHED;
        } else if (touched_removed) {
            /* That widget is gone (its press changed the page): the rest of
             * the press must not act on a widget of the new page. */
            if (flags & BUTTON_RELEASE)
                touched_removed = 0;
            return 1;
        }
        /* A hidden widget takes no input, even when selected; the release of
         * a press it took while shown still goes to it to finish that press. */
        int finishing = (flags & BUTTON_RELEASE) && target == objTOUCHED;
        if (target && (target->flags & OBJ_HIDDEN) && !finishing)
            target = NULL;
        int taken = target ? GUI_ObjButton(target, button, flags) : 0;
        // Cleared only after the dispatch, since both the target choice and the finishing test
        // above depend on it.
        if (flags & BUTTON_RELEASE)
            objTOUCHED = NULL;
        // While something is modal, even an unused button is reported as taken.
        return taken || modal;
    }
    // UP and DOWN act on each long-press event and on the release, not on the initial press.
    if (flags & (BUTTON_RELEASE | BUTTON_LONGPRESS)) {
        if (button & (CHAN_ButtonMask(BUT_DOWN) | CHAN_ButtonMask(BUT_UP))) {
            guiObject_t *obj;
            // With nothing selected, UP searches forward like DOWN.
            if ((button & CHAN_ButtonMask(BUT_DOWN)) || !objSELECTED)
                obj = GUI_GetNextSelectable(objSELECTED);
            else
                obj = GUI_GetPrevSelectable(objSELECTED);
            change_selection(obj);
            return 1;
        }
        // EXIT waits for the release. In a dialog it closes with state 0, the same result as
        // Cancel; on a page it drops the selection and notifies with NULL.
        if ((button & CHAN_ButtonMask(BUT_EXIT)) && (flags & BUTTON_RELEASE) && objSELECTED) {
            if (objDIALOG) {
                DialogClose(objDIALOG, 0);
            } else {
                objSELECTED->flags |= OBJ_DIRTY;
                objSELECTED = NULL;
                if (select_notify)
                    select_notify(NULL);
            }
        }
        return 1;
    }
    // An EXIT press with nothing to deselect is reported as not taken, unless something is modal.
    if ((button & CHAN_ButtonMask(BUT_EXIT)) && !objSELECTED)
        return modal;
    return 1;
}

// Fires a dialog button straight on the press: the button is put into objTOUCHED, and
// GUI_TouchRelease then delivers a release to it. UP, DOWN and the other buttons are declined on a
// press.
static unsigned handle_modalbuttons(u32 button, unsigned flags, void *data)
{
    (void)data;
    if (flags & BUTTON_RELEASE)
        return 1;
    if (button & (CHAN_ButtonMask(BUT_ENTER) | CHAN_ButtonMask(BUT_EXIT))) {
        // For a dialog without buttons objModalButton is NULL, and GUI_TouchRelease then does
        // nothing.
        if ((button & CHAN_ButtonMask(BUT_EXIT)) || !objSELECTED)
            objTOUCHED = objModalButton;
        else
            objTOUCHED = objSELECTED;
        GUI_TouchRelease();
        return 1;
    }
    return 0;
}

void GUI_HandleButtons(u8 enable)
{
    if (enable)
        BUTTON_RegisterCallback(&button_action, NAV_BUTTONS,
                                BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY,
                                handle_buttons, NULL);
    else
        BUTTON_UnregisterCallback(&button_action);
}

// Switched on by GUI_CreateDialog and off when GUI_RemoveObj takes the dialog away. The mask has
// every bit set, where GUI_HandleButtons asks for the navigation buttons alone.
void GUI_HandleModalButtons(u8 enable)
{
    if (enable)
        BUTTON_RegisterCallback(&button_modalaction, 0xFFFFFFFF,
                                BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY,
                                handle_modalbuttons, NULL);
    else
        BUTTON_UnregisterCallback(&button_modalaction);
}

void GUI_TouchRelease(void)
{
    // The local copy keeps the switch independent of objTOUCHED, which the widget's callback may
    // clear by removing the widget.
    guiObject_t *obj = objTOUCHED;
    if (obj) {
        switch (obj->Type) {
        case Button: GUI_TouchButton(obj, -1); break;
        case Label: GUI_TouchLabel(obj, NULL, -1); break;
        case Image: GUI_TouchImage(obj, NULL, -1); break;
        case TextSelect: GUI_TouchTextSelect(obj, NULL, -1); break;
        /* The keyboard and the scroll bar act on presses only on this display
         * (no touch panel), so a release has nothing to finish for them. */
        default: break;
        }
    }
    objTOUCHED = NULL;
}

// Passes an input to the selected text selector, provided it is visible and has an InputValueCB;
// otherwise the input is ignored.
void GUI_HandleInput(int source, int value)
{
    guiObject_t *obj = objSELECTED;
    if (!obj || obj->Type != TextSelect || (obj->flags & OBJ_HIDDEN))
        return;
    guiTextSelect_t *select = (guiTextSelect_t *)obj;
    if (!select->InputValueCB)
        return;
    select->InputValueCB(obj, source, value, select->cb_data);
    // The string returned by the callback is not used here; the dirty flag has the selector drawn
    // again at the next refresh.
    obj->flags |= OBJ_DIRTY;
}

u8 GUI_CheckTouch(struct touch *coords, u8 long_press)
{
    (void)coords;
    (void)long_press;
    return 0;
}
