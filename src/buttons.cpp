/* Button events: each scan turns the button state into press, release and
 * long-press events and offers them down the chain of registrations. */
#include "buttons.h"
#include "autodimmer.h"

// Compares each scan of the buttons with the last one and offers the differences to a linked chain
// of handlers, stopping at the first callback that returns nonzero. BUTTON_Handler finds the edges
// and times the long press; exec_callbacks walks the chain. The chain links the callers' own
// buttonAction_t structs, so a registered one must stay alive until it is unregistered.
static buttonAction_t *buttonHEAD;
static buttonAction_t *buttonPressed;
static u8 interrupt_longpress;

static u32 last_buttons;
static u32 last_buttons_pressed;
static u32 long_press_at;
static u8 longpress_release;
static u32 last_button_time;

void BUTTON_Reset(void)
{
    buttonHEAD = NULL;
    buttonPressed = NULL;
    interrupt_longpress = 0;
    last_buttons = 0;
    last_buttons_pressed = 0;
    long_press_at = 0;
    longpress_release = 0;
    last_button_time = 0;
}

void BUTTON_UnregisterCallback(buttonAction_t *action)
{
    // Walking the address of each link lets the head be removed like any other entry; an action
    // not in the chain changes nothing.
    for (buttonAction_t **p = &buttonHEAD; *p; p = &(*p)->next) {
        if (*p == action) {
            *p = action->next;
            action->next = NULL;
            break;
        }
    }
}

unsigned BUTTON_RegisterCallback(buttonAction_t *action, u32 button, unsigned flags,
                                 unsigned (*callback)(u32, unsigned, void *), void *data)
{
    // Linking an action twice would break the chain or close it into a loop, so its old entry goes
    // first.
    BUTTON_UnregisterCallback(action);
    // Priority entries go to the front, the newest asked first; the others join the tail, the
    // oldest asked first.
    if (flags & BUTTON_PRIORITY) {
        action->next = buttonHEAD;
        buttonHEAD = action;
    } else {
        buttonAction_t **p = &buttonHEAD;
        for (; *p; p = &(*p)->next) {
            buttonAction_t *a = *p;
            if (!(a->flags & BUTTON_PRIORITY) && (a->button & button) && (a->flags & flags))
                tfp_printf("WARNING: Button %08x with flags %d is already assigned\n", button, flags);
        }
        action->next = NULL;
        *p = action;
    }
    action->button = button;
    action->flags = (u8)flags;
    action->callback = callback;
    action->data = data;
    return 1;
}

static void exec_callbacks(u32 buttons, unsigned flags)
{
    for (buttonAction_t *a = buttonHEAD; a; a = a->next) {
        if (!(a->button & buttons) || !(a->flags & flags))
            continue;
        // A release goes only to the action that took the last press or long press. The pointer is
        // just compared, never followed.
        if ((flags & BUTTON_RELEASE) && a != buttonPressed)
            continue;
        if (a->callback(buttons, flags, a->data)) {
            buttonPressed = (flags & (BUTTON_PRESS | BUTTON_LONGPRESS)) ? a : NULL;
            return;
        }
    }
}

void BUTTON_InterruptLongPress(void) { interrupt_longpress = 1; }

void BUTTON_Handler(void)
{
    u32 now = CLOCK_getms();
    if (now < last_button_time)
        return;
    u32 b = ScanButtons();
    u32 prev = last_buttons;
    u32 pressed = b & ~prev;
    u32 released = ~b & prev;
    if (b != prev)
        last_button_time = now;
    /* A callback may run a loop of its own that scans again (the stick
     * calibration does): that scan must not see this change a second time. */
    last_buttons = b;

    if (pressed && !longpress_release) {
        AUTODIMMER_Check();
        exec_callbacks(pressed, BUTTON_PRESS);
        last_buttons_pressed = pressed;
        long_press_at = now + BUTTON_LONGPRESS_FIRST_MS;
        longpress_release = 0;
        interrupt_longpress = 0;
    }
    if (released) {
        interrupt_longpress = 0;
        exec_callbacks(released, longpress_release ? BUTTON_RELEASE | BUTTON_HAD_LONGPRESS : BUTTON_RELEASE);
        longpress_release = 0;
    }
    // Needs a scan without any change. Pressed at 1000 ms, the first long press comes on a scan
    // after 1500, the next after 1600.
    if (b && b == prev && !interrupt_longpress && now > long_press_at) {
        exec_callbacks(last_buttons_pressed, BUTTON_LONGPRESS);
        longpress_release = 1;
        long_press_at += BUTTON_LONGPRESS_REPEAT_MS;
    }
}
