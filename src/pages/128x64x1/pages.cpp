/* Page manager: the page table, page changes, the EXIT stack and quick pages. */
#include "buttons.h"
#include "pages/128x64x1/pagemem.h"
#include "protocol/protocol.h"

// The M_ values are the low bits of a menu code and are tested as a mask against Model.mixer_mode,
// so M_BOTH has to stay the OR of the other two.
#define M_ADV 0x01
#define M_STD 0x02
#define M_BOTH 0x03

// Indexed directly by enum PageID, so the rows must keep the order of the enum. event and exit may
// be 0 and are tested before each call; init is called untested, so every row needs one.
const struct page pages[PAGEID_LAST] = {
    /* main */ {PAGE_MainInit, PAGE_MainEvent, PAGE_MainExit, "Main page", 0},
    /* menu */ {PAGE_MenuInit, 0, 0, "Main menu", 0},
    /* settimer */ {PAGE_SetTimerInit, 0, PAGE_SetTimerExit, "Set permanent timer", 0},
    /* modelmnu */ {PAGE_ModelMenuInit, 0, 0, "Model menu", MENU_MAIN | M_BOTH},
    /* txmenu */ {PAGE_TxMenuInit, 0, 0, "Transmitter menu", MENU_MAIN | M_BOTH},
    /* usb */ {PAGE_USBInit, PAGE_USBEvent, PAGE_USBExit, "USB", MENU_MAIN | M_BOTH},
    /* debuglog */ {PAGE_DebuglogInit, PAGE_DebuglogEvent, 0, "Debuglog", MENU_MAIN | M_BOTH},
    /* about */ {PAGE_AboutInit, 0, 0, "About Orvalinth", MENU_MAIN | M_BOTH},
    /* model */ {PAGE_ModelInit, PAGE_ModelEvent, PAGE_ModelExit, "Model setup", MENU_MODEL | M_BOTH},
    /* mixer */ {PAGE_MixerInit, 0, 0, "Mixer", MENU_MODEL | M_ADV},
    /* reverse */ {PAGE_ReverseInit, 0, 0, "Reverse", MENU_MODEL | M_STD},
    /* drexp */ {PAGE_DrExpInit, PAGE_DrExpEvent, 0, "D/R & Exp", MENU_MODEL | M_STD},
    /* subtrim */ {PAGE_SubtrimInit, 0, 0, "Subtrim", MENU_MODEL | M_STD},
    /* traveladj */ {PAGE_TravelAdjInit, 0, 0, "Travel adjust", MENU_MODEL | M_STD},
    /* throcurves */ {PAGE_ThroCurvesInit, PAGE_CurvesEvent, 0, "Throttle curves", MENU_MODEL | M_STD},
    /* pitcurves */ {PAGE_PitCurvesInit, PAGE_CurvesEvent, 0, "Pitch curves", MENU_MODEL | M_STD},
    /* throhold */ {PAGE_ThroHoldInit, 0, 0, "Throttle hold", MENU_MODEL | M_STD},
    /* gyrosense */ {PAGE_GyroSenseInit, 0, 0, "Gyro sense", MENU_MODEL | M_STD},
    /* swash */ {PAGE_SwashInit, 0, 0, "Swash", MENU_MODEL | M_STD},
    /* failsafe */ {PAGE_FailSafeInit, 0, 0, "Fail-safe", MENU_MODEL | M_STD},
    /* switchassign */ {PAGE_SwitchAssignInit, 0, 0, "Switch assignment", MENU_MODEL | M_STD},
    /* timer */ {PAGE_TimerInit, PAGE_TimerEvent, 0, "Timers", MENU_MODEL | M_BOTH},
    /* telemcfg */ {PAGE_TelemconfigInit, PAGE_TelemconfigEvent, 0, "Telemetry config", MENU_MODEL | M_BOTH},
    /* trim */ {PAGE_TrimInit, 0, 0, "Trims", MENU_MODEL | M_ADV},
    /* datalog */ {PAGE_DatalogInit, PAGE_DatalogEvent, 0, "Datalog", MENU_MODEL | M_BOTH},
    /* maincfg */ {PAGE_MainLayoutInit, 0, 0, "Main page config", MENU_MODEL | M_BOTH},
    /* txcfg */ {PAGE_TxConfigureInit, 0, 0, "Transmitter config", MENU_TX | M_BOTH},
    /* chanmon */ {PAGE_ChantestInit, PAGE_ChantestEvent, PAGE_ChantestExit, "Channel monitor", MENU_TX | M_BOTH},
    /* telemmon */ {PAGE_TelemtestInit, PAGE_TelemtestEvent, 0, "Telemetry monitor", MENU_TX | M_BOTH},
    /* range */ {PAGE_RangeInit, 0, PAGE_RangeExit, "Range Test", MENU_TX | M_BOTH},
    /* splash */ {PAGE_SplashInit, PAGE_SplashEvent, PAGE_SplashExit, "Welcome", 0},
    /* editlimit */ {PAGE_EditLimitsInit, 0, 0, 0, 0},
    /* mixtempl */ {PAGE_MixTemplateInit, PAGE_MixTemplateEvent, 0, 0, 0},
    /* editcurve */ {PAGE_EditCurvesInit, 0, 0, 0, 0},
    /* loadsave */ {PAGE_LoadSaveInit, 0, 0, 0, 0},
    /* reorder */ {PAGE_ReorderInit, 0, 0, 0, 0},
    /* language */ {PAGE_LanguageInit, 0, 0, 0, 0},
    /* calib */ {PAGE_CalibInit, 0, 0, 0, 0},
    /* trimedit */ {PAGE_TrimEditInit, 0, 0, 0, 0},
    /* tgledit */ {PAGE_ToggleEditInit, 0, 0, 0, 0},
    /* protocfg */ {PAGE_ModelProtoInit, 0, 0, 0, 0},
    /* typecfg */ {PAGE_ModelConfigInit, 0, 0, 0, 0},
    /* traincfg */ {PAGE_TrainConfigInit, 0, 0, 0, 0},
    /* layout */ {PAGE_LayoutEditInit, 0, 0, 0, 0},
};
static_assert(sizeof(pages) / sizeof(pages[0]) == PAGEID_LAST, "one entry per page");

const char *PAGE_GetName(int i)
{
    // Sub-pages carry a null title and get the same empty text as an id outside the table.
    if (i < 0 || i >= PAGEID_LAST || !pages[i].pageName)
        return "";
    return _tr(pages[i].pageName);
}

int PAGE_GetNumPages(void) { return PAGEID_LAST; }
int PAGE_GetStartPage(void) { return 1; }

int PAGE_IsValidQuickPage(int page)
{
    if (page < 0 || page >= PAGEID_LAST || page == PAGEID_SPLASH)
        return 0;
    // A page qualifies when its menu code names a menu and its mode bits contain the model's mode.
    // With mixer_mode 2, a page with mode bits 1 gives 1 & 2 = 0 and is refused, while one with 3
    // gives 2 and passes.
    u8 mode = pages[page].menu & MENU_MODE_MASK;
    return (pages[page].menu & MENU_MASK) && (mode & Model.mixer_mode) == Model.mixer_mode;
}

int PAGE_NextQuickPos(const u8 *slots, int cur, int dir)
{
    /* Ids below 2 mark an empty slot; ids beyond the table are treated alike */
    int pos = cur;
    do {
        // The positions form a ring with the main page at 0. Adding QUICKPAGE_COUNT is one step
        // back modulo the ring size: with four slots, 0 goes to 4 % 5 = 4 and 1 goes to 5 % 5 = 0.
        // Any dir below 1 counts as back. The loop ends at position 0 at the latest, so four empty
        // slots give the main page.
        pos = (pos + (dir >= 1 ? 1 : QUICKPAGE_COUNT)) % (QUICKPAGE_COUNT + 1);
    } while (pos != 0 && (slots[pos - 1] < 2 || slots[pos - 1] >= PAGEID_LAST));
    return pos;
}

/* ---- manager state ---- */
struct gui_objs gui_objs;
struct pagemem pagemem;
guiLabel_t headerLabel;
LabelDesc labelDesc;

// The page being shown. It can differ from the top of the stack, because quick pages and the
// splash page are entered without a push.
static u8 cur_page;
// While nonzero, page changes, pushes and pops are all refused without a message.
static u8 modal;
// Entry 0 stands for the main page and pushes start at entry 1, so a size of 6 allows five pages
// above it.
static u8 _page_stack[PAGE_STACK_SIZE];
static u8 *page_stack = _page_stack;
// Set on entering the main page and cleared on entering the main menu; other pages leave it alone.
// Pages reached by quick keys therefore keep the quick keys, and pages opened through the menu do
// not have them.
static u8 quick_page_enabled;
static unsigned (*ActionCB)(u32 button, unsigned flags, void *data);
static buttonAction_t button_action;
static guiScrollable_t *page_scrollable;
// Points to the caller's own variable, which holds the row offset between visits to a list page.
static u16 *current_selected;

/* Takes only EXIT: held it goes back to the main page, released one page back. */
unsigned default_button_action_cb(u32 button, unsigned flags, void *data)
{
    (void)data;
    if (!(button & CHAN_ButtonMask(BUT_EXIT)))
        return 0;
    if (flags & BUTTON_LONGPRESS) {
        // Dropping the stack to entry 0 first makes the pop below land on the main page from any
        // depth. While modal is set the pop is refused, so the stack must stay as it is.
        if (!modal)
            page_stack = _page_stack;
        PAGE_Pop();
    } else if (flags & BUTTON_RELEASE) {
        PAGE_Pop();
    }
    return 1;
}

static unsigned page_button_cb(u32 button, unsigned flags, void *data)
{
    if (GUI_IsModal())
        return 0; /* a dialog takes its own buttons */
    // Quick pages come before the page's own function, so a long UP or DOWN does not reach
    // ActionCB while they are enabled.
    if (quick_page_enabled && PAGE_QuickPage(button, flags, data))
        return 1;
    return ActionCB ? ActionCB(button, flags, data) : 0;
}

void PAGE_Init(void)
{
    // The change to the splash page below runs the exit function of this page, so PAGE_MainExit
    // must cope with a main page that has not been built since this reset.
    cur_page = PAGEID_MAIN;
    modal = 0;
    page_stack = _page_stack;
    _page_stack[0] = PAGEID_MAIN;
    // Cleared before the first page change, which would otherwise save a row offset through
    // pointers left from an earlier start.
    page_scrollable = NULL;
    current_selected = NULL;
    ActionCB = default_button_action_cb;
    GUI_RemoveAllObjects();
    memset(&gui_objs, 0, sizeof(gui_objs));
    PAGE_ResetSafety();
    PAGE_MenuResetPositions();
    PAGE_MainLayoutResetPosition();
    PAGE_MixerResetPosition();
    PAGE_ChantestReset();
    PAGE_TelemtestReset();
    PAGE_TelemconfigReset();
    PAGE_DatalogReset();
    PAGE_CurvesReset();
    PAGE_TxConfigureResetPosition();
    PAGE_TimerResetPosition();
    PAGE_TrimResetPosition();
    PAGE_ModelResetPosition();
    // Registered once for all six buttons; pages swap only ActionCB behind it.
    BUTTON_RegisterCallback(&button_action,
                            CHAN_ButtonMask(BUT_LEFT) | CHAN_ButtonMask(BUT_RIGHT) | CHAN_ButtonMask(BUT_DOWN) |
                                CHAN_ButtonMask(BUT_UP) | CHAN_ButtonMask(BUT_ENTER) | CHAN_ButtonMask(BUT_EXIT),
                            BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY, page_button_cb, NULL);
    labelDesc.font = DEFAULT_DESC->font;
    labelDesc.style = LABEL_LEFT;
    labelDesc.font_color = labelDesc.fill_color = labelDesc.outline_color = 0xffff;
    PAGE_ChangeByID(PAGEID_SPLASH, 0);
}

void PAGE_ChangeByID(enum PageID id, s8 menuPage)
{
    // The unsigned cast turns a negative id into a large one, so one comparison covers both ends
    // of the table.
    if ((unsigned)id >= PAGEID_LAST || modal || GUI_IsModal())
        return;
    // Must run before the objects are removed, because the offset is worked out from the object
    // selected now.
    PAGE_SaveCurrentPos();
    page_scrollable = NULL;
    current_selected = NULL;
    // The old page leaves while cur_page still names it and its objects still exist.
    if (pages[cur_page].exit)
        pages[cur_page].exit();
    GUI_SelectionNotify(NULL);
    cur_page = id;
    BUTTON_InterruptLongPress();
    if (pages[id].init == PAGE_MainInit)
        quick_page_enabled = 1;
    else if (pages[id].init == PAGE_MenuInit)
        quick_page_enabled = 0;
    PAGE_RemoveAllObjects();
    // Reset before init, so that a page can install its own function there and no page inherits
    // the one before it.
    ActionCB = default_button_action_cb;
    pages[id].init(menuPage);
    // Both pointers were cleared above, so they are set here only if init called
    // PAGE_SetScrollable; the list then reopens on the row saved at the last visit.
    if (page_scrollable && current_selected)
        GUI_SetSelected(GUI_ShowScrollableRowOffset(page_scrollable, *current_selected));
}

void PAGE_PushByID(enum PageID id, int page)
{
    if ((unsigned)id >= PAGEID_LAST || modal || GUI_IsModal())
        return; /* the change would be refused: keep the stack as it is */
    // With a size of 6 the push is refused at depth 5, and the current page stays. The page
    // argument passes through an s8 on its way to init, so only -128 to 127 arrive unchanged.
    if (page_stack - _page_stack >= PAGE_STACK_SIZE - 1) {
        tfp_printf("ERROR: Page stack limit(%d) exceeded\n", PAGE_STACK_SIZE);
        return;
    }
    *++page_stack = id;
    PAGE_ChangeByID(id, page);
}

void PAGE_Pop(void)
{
    if (modal || GUI_IsModal())
        return; /* the change would be refused: keep the stack naming the page shown */
    if (page_stack > _page_stack) {
        page_stack--;
        // From depth 2 the first pop shows entry 1 and the second reaches entry 0 and falls
        // through to the main page. The page returned to is built again with argument 0, not the
        // one it was pushed with.
        if (page_stack > _page_stack) {
            PAGE_ChangeByID((enum PageID) * page_stack, 0);
            return;
        }
    }
    PAGE_ChangeByID(PAGEID_MAIN, 0);
}

// Answers from the stack, whereas PAGE_GetID answers from the page shown. On a quick page opened
// from the main page this gives PAGEID_MAIN and PAGE_GetID gives the quick page.
int PAGE_GetCurrentID(void) { return page_stack == _page_stack ? (int)PAGEID_MAIN : *page_stack; }
int PAGE_GetID(void) { return cur_page; }
int PAGE_StackDepth(void) { return (int)(page_stack - _page_stack); }

void PAGE_Event(void)
{
    if (pages[cur_page].event)
        pages[cur_page].event();
}

void PAGE_Exit(void)
{
    // cur_page is unchanged, so a later page change runs the same exit function again.
    if (pages[cur_page].exit)
        pages[cur_page].exit();
}

u8 PAGE_SetModal(u8 _modal)
{
    // The old value is returned so that a caller can put it back afterwards.
    u8 old = modal;
    modal = _modal;
    return old;
}
u8 PAGE_GetModal(void) { return modal; }

// Holds until the next page change, which restores the default function.
void PAGE_SetActionCB(unsigned (*callback)(u32 button, unsigned flags, void *data)) { ActionCB = callback; }

void PAGE_SetScrollable(guiScrollable_t *scroll, u16 *selected)
{
    // Call this from init, since a page change clears both pointers just before. The variable
    // behind selected is written when the page is left, so it must outlive the page.
    page_scrollable = scroll;
    current_selected = selected;
}

void PAGE_SaveCurrentPos(void)
{
    if (page_scrollable && current_selected)
        *current_selected = GUI_ScrollableGetObjRowOffset(page_scrollable, GUI_GetSelected());
}

static void show_header(const char *title, u8 font, u8 width, u8 height)
{
    LabelDesc desc = {font, LABEL_UNDERLINE, 0xffff, 0, 1};
    GUI_CreateLabelBox(&headerLabel, 0, 0, width, height, &desc, NULL, NULL, title);
}

void PAGE_ShowHeader(const char *title) { show_header(title, DEFAULT_DESC->font, 128, HEADER_HEIGHT); }
void PAGE_ShowHeaderWithHeight(const char *title, u8 font, u8 width, u8 height)
{
    show_header(title, font, width, height);
}
void PAGE_ShowHeader_SetLabel(const char *(*label_cb)(guiObject_t *obj, const void *data), void *data)
{
    (void)label_cb;
    (void)data;
}
void PAGE_RemoveHeader(void) {}

void PAGE_RemoveAllObjects(void)
{
    if (GUI_IsEmpty())
        return;
    GUI_RemoveAllObjects();
    memset(&gui_objs, 0, sizeof(gui_objs));
    BUTTON_InterruptLongPress();
}

void PAGE_ChangeQuick(int dir)
{
    const u8 *slots = Model.pagecfg2.quickpage;
    int pos = 0;
    for (int i = 0; i < QUICKPAGE_COUNT; i++) {
        // If a page sits in two slots the first one counts as the current position. A page in no
        // slot leaves pos at 0, as if the step began on the main page.
        if (slots[i] >= 2 && slots[i] < PAGEID_LAST && slots[i] == cur_page) {
            pos = i + 1;
            break;
        }
    }
    pos = PAGE_NextQuickPos(slots, pos, dir);
    // No push takes place, so the stack depth stays the same and EXIT from depth 0 leads to the
    // main page.
    PAGE_ChangeByID(pos == 0 ? PAGEID_MAIN : (enum PageID)slots[pos - 1], 0);
}

unsigned PAGE_QuickPage(u32 buttons, u8 flags, void *data)
{
    (void)data;
    // Short presses are handed back with 0 so that the page's own function still sees them.
    if (!(flags & BUTTON_LONGPRESS))
        return 0;
    if (buttons & CHAN_ButtonMask(BUT_UP)) {
        PAGE_ChangeQuick(1);
        return 1;
    }
    if (buttons & CHAN_ButtonMask(BUT_DOWN)) {
        PAGE_ChangeQuick(-1);
        return 1;
    }
    return 0;
}

int PAGE_TelemStateCheck(char *str, int strlen)
{
    /* -1 (or 255 as a byte): the protocol has no telemetry; 0: turned off */
    int state = PROTOCOL_GetTelemetryState();
    // str is written only when the result is 0; on 1 it is left untouched.
    if (state < 0 || state == 255) {
        tfp_snprintf(str, strlen, "%s%s%s", _tr("Telemetry"), "\n", _tr("is not supported"));
        return 0;
    }
    if (state == 0) {
        tfp_snprintf(str, strlen, "%s%s%s", _tr("Telemetry"), "\n", _tr("is turned off"));
        return 0;
    }
    return 1;
}

void PAGE_Test(void)
{
    /* The range test lowers the radio power while it runs: leave and re-enter
     * it so that the model is saved with the user's power setting */
    if (cur_page == PAGEID_RANGE) {
        // Called directly because PAGE_ChangeByID refuses while a dialog or modal layer is open.
        // The stack and cur_page keep their values.
        if (pages[cur_page].exit)
            pages[cur_page].exit();
        pages[cur_page].init(0);
    }
    /* a calibration not finished yet is not saved */
    if (cur_page == PAGEID_CALIB)
        PAGE_CalibBeforeSave();
}

/* Some telemetry alarms take the user one page back towards the main page,
 * unless a telemetry page already shows the values. */
void PAGE_ShowTelemetryAlarm(void)
{
    // At depth 0 the pop still goes to the main page, so an alarm there builds that page afresh.
    if (cur_page != PAGEID_TELEMMON && cur_page != PAGEID_TELEMCFG)
        PAGE_Pop();
}
