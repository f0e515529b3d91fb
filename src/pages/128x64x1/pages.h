/* The page manager: the page table, page changes and the EXIT stack, quick
 * pages, the standard header and the page memory every page builds in. */
#pragma once
#include "common.h"
#include "model.h"

struct guiHeader;

enum PageID {
    PAGEID_MAIN = 0,
    PAGEID_MENU,
    PAGEID_SETTIMER,
    PAGEID_MODELMNU,
    PAGEID_TXMENU,
    PAGEID_USB,
    PAGEID_DEBUGLOG,
    PAGEID_ABOUT,
    PAGEID_MODEL,
    PAGEID_MIXER,
    PAGEID_REVERSE,
    PAGEID_DREXP,
    PAGEID_SUBTRIM,
    PAGEID_TRAVELADJ,
    PAGEID_THROCURVES,
    PAGEID_PITCURVES,
    PAGEID_THROHOLD,
    PAGEID_GYROSENSE,
    PAGEID_SWASH,
    PAGEID_FAILSAFE,
    PAGEID_SWITCHASSIGN,
    PAGEID_TIMER,
    PAGEID_TELEMCFG,
    PAGEID_TRIM,
    PAGEID_DATALOG,
    PAGEID_MAINCFG,
    PAGEID_TXCFG,
    PAGEID_CHANMON,
    PAGEID_TELEMMON,
    PAGEID_RANGE,
    PAGEID_SPLASH,
    PAGEID_EDITLIMIT,
    PAGEID_MIXTEMPL,
    PAGEID_EDITCURVE,
    PAGEID_LOADSAVE,
    PAGEID_REORDER,
    PAGEID_LANGUAGE,
    PAGEID_CALIB,
    PAGEID_TRIMEDIT,
    PAGEID_TGLEDIT,
    PAGEID_PROTOCFG,
    PAGEID_TYPECFG,
    PAGEID_TRAINCFG,
    PAGEID_LAYOUT,
    PAGEID_LAST,
};

/* Menu codes: upper four bits the menu, lower bits the mixer modes listed in. */
#define MENU_MAIN 0x10
#define MENU_MODEL 0x20
#define MENU_TX 0x30
#define MENU_MASK 0xf0
#define MENU_MODE_MASK 0x0f

struct page {
    void (*init)(int page);
    void (*event)(void);
    void (*exit)(void);
    const char *pageName; /* English title, translated when shown; 0 for sub-pages */
    u8 menu;              /* menu code */
};
extern const struct page pages[PAGEID_LAST];

#define PAGE_STACK_SIZE 6

/* What the file list (PAGEID_LOADSAVE) lists and does; its page argument. */
enum loadSaveType {
    LOAD_MODEL = 0,
    SAVE_MODEL,
    LOAD_TEMPLATE,
    LOAD_ICON,
    LOAD_LAYOUT,
};

void PAGE_Init(void);
void PAGE_Event(void);
void PAGE_Exit(void);
void PAGE_Test(void);

void PAGE_ChangeByID(enum PageID id, s8 menuPage);
void PAGE_PushByID(enum PageID id, int page);
void PAGE_Pop(void);
int PAGE_GetCurrentID(void);
int PAGE_GetID(void);
u8 PAGE_SetModal(u8 modal);
u8 PAGE_GetModal(void);
void PAGE_SetActionCB(unsigned (*callback)(u32 button, unsigned flags, void *data));
/* The button function every page starts with (EXIT: back one page, held:
 * the main page); pages with their own function hand it what they leave. */
unsigned default_button_action_cb(u32 button, unsigned flags, void *data);
/* The stack depth above entry 0 (0 = the main page level). */
int PAGE_StackDepth(void);

const char *PAGE_GetName(int i);
int PAGE_GetNumPages(void);
int PAGE_GetStartPage(void);
int PAGE_IsValidQuickPage(int page);
void PAGE_ChangeQuick(int dir);
unsigned PAGE_QuickPage(u32 buttons, u8 flags, void *data);
/* The quick-page position after `cur` (0 main page, 1-4 the slots) in
 * direction dir over the given four slots. */
int PAGE_NextQuickPos(const u8 *slots, int cur, int dir);
int PAGE_TelemStateCheck(char *str, int strlen);

/* Menus. */
void PAGE_MenuInit(int page);
void PAGE_ModelMenuInit(int page);
void PAGE_TxMenuInit(int page);

/* Pages built here. */
void PAGE_MainInit(int page);
void PAGE_MainEvent(void);
void PAGE_MainExit(void);
void PAGE_SplashInit(int page);
void PAGE_SplashEvent(void);
void PAGE_SplashExit(void);
/* The splash delay runs once per start; tests start more than once. */
void PAGE_SplashReset(void);
void PAGE_AboutInit(int page);
void PAGE_DebuglogInit(int page);
void PAGE_DebuglogEvent(void);
void PAGE_USBInit(int page);
void PAGE_USBEvent(void);
void PAGE_USBExit(void);
/* Model setup pages. */
void PAGE_ModelInit(int page);
void PAGE_ModelEvent(void);
void PAGE_ModelExit(void);
/* Start-up: the list opens at its top. */
void PAGE_ModelResetPosition(void);
/* Helicopter swash settings, protocol options, trainer / PPM input. */
void PAGE_ModelConfigInit(int page);
void PAGE_ModelProtoInit(int page);
void PAGE_TrainConfigInit(int page);
/* The file list; page is what it lists and what ENTER does with a row. */
void PAGE_LoadSaveInit(int page);

/* Telemetry monitor and alarms. */
void PAGE_TelemtestInit(int page);
void PAGE_TelemtestEvent(void);
void PAGE_TelemconfigInit(int page);
void PAGE_TelemconfigEvent(void);
/* Start-up state: the telemetry monitor's basic screen. */
void PAGE_TelemtestReset(void);
/* Start-up state: the alarm list at its top. */
void PAGE_TelemconfigReset(void);
/* Channel monitor and range test. */
void PAGE_ChantestInit(int page);
void PAGE_ChantestEvent(void);
void PAGE_ChantestExit(void);
/* Start-up state: the channel monitor shows the mixer outputs. */
void PAGE_ChantestReset(void);
void PAGE_RangeInit(int page);
void PAGE_RangeExit(void);
/* Starts (1) or stops (0) the range test; the power is the model's. */
void RANGE_test(int start);
/* Data logger settings. */
void PAGE_DatalogInit(int page);
void PAGE_DatalogEvent(void);
/* Start-up state: the list at its top. */
void PAGE_DatalogReset(void);
/* Standard-mode pages. */
void PAGE_ReverseInit(int page);
void PAGE_DrExpInit(int page);
void PAGE_DrExpEvent(void);
void PAGE_SubtrimInit(int page);
void PAGE_TravelAdjInit(int page);
void PAGE_ThroCurvesInit(int page);
void PAGE_PitCurvesInit(int page);
void PAGE_CurvesEvent(void);
/* Start-up: every curve point generated again. */
void PAGE_CurvesReset(void);
void PAGE_ThroHoldInit(int page);
void PAGE_GyroSenseInit(int page);
void PAGE_SwashInit(int page);
void PAGE_FailSafeInit(int page);
void PAGE_SwitchAssignInit(int page);

/* Main page configuration list, its layout editor and the toggle icon page. */
void PAGE_MainLayoutInit(int page);
void PAGE_LayoutEditInit(int page);
void PAGE_ToggleEditInit(int page);

/* The advanced mixer pages: the mixer list, the mixer editor (PAGEID_MIXTEMPL),
 * the curve editor and the limits editor. */
void PAGE_MixerInit(int page);
/* Start-up: the mixer list opens on its first row. */
void PAGE_MixerResetPosition(void);
void PAGE_MixTemplateInit(int page);
void PAGE_MixTemplateEvent(void);
void PAGE_EditCurvesInit(int page);
void PAGE_EditLimitsInit(int ch);
struct mixer_page;
/* Stores the edited channel's template and mixers in the model, with the
 * saving tune; 1 when stored, 0 when the mixers did not fit (a warning is
 * shown and the model is left as it was). */
int PAGE_SaveMixerSetup(const struct mixer_page *mp);

/* The reorder list: entries 1..count of the caller's list can be moved and
 * copied, and (max_allowed > 0) inserted (value 255) and removed, up to
 * max_allowed entries; text_cb names an entry by its value; return_page gets
 * the list when the user saves (EXIT leaves without calling it). The list
 * buffer must hold max(count, max_allowed) entries and outlive the page. */
void PAGE_ShowReorderList(u8 *list, u8 count, u8 selected, u8 max_allowed, const char *(*text_cb)(u8 idx),
                          void (*return_page)(u8 *list));
void PAGE_ReorderInit(int page);
#define REORDER_NEW_ENTRY 255

/* Transmitter configuration, stick calibration and language list. */
void PAGE_TxConfigureInit(int page);
/* Start-up: the lists of these pages open on their first entry. */
void PAGE_TxConfigureResetPosition(void);
void PAGE_TimerResetPosition(void);
void PAGE_TrimResetPosition(void);
void PAGE_CalibInit(int page);
/* Before a save while the calibration runs (power-off, closing the window):
 * puts back the values from before it unless it has finished. */
void PAGE_CalibBeforeSave(void);
void PAGE_LanguageInit(int page);
/* Timer pages. */
void PAGE_TimerInit(int page);
void PAGE_TimerEvent(void);
void TIMERPAGE_Show(struct guiHeader *obj, const void *data);
void PAGE_SetTimerInit(int index);
void PAGE_SetTimerExit(void);
/* The permanent timer's new value: amount, plus oldvalue when adding; over
 * 100 hours it is 0. */
u32 SETTIMER_NewValue(u32 oldvalue, u32 amount, int add);
/* Trim list and trim editor; the step selector's positions and steps. */
void PAGE_TrimInit(int page);
void PAGE_TrimEditInit(int page);
int TRIMPAGE_StepPosition(unsigned step);
unsigned TRIMPAGE_PositionStep(int position);

/* Main page layout helpers, shared with the layout editor. */
int MAINPAGE_FindNextElem(unsigned type, int idx);
void GetElementSize(unsigned type, u16 *w, u16 *h);
int GetWidgetLoc(struct elem *elem, u16 *x, u16 *y, u16 *w, u16 *h);
/* The translated element name of a type ("" for an unknown one). */
const char *GetElemName(int type);
/* Elements counted within their type group (boxes together, trims together),
 * in list order from 0: the number of element idx, the element with number n
 * (-1 if none), and the size of the group. */
int elem_abs_to_rel(int idx);
int elem_rel_to_abs(int type, int n);
int elem_get_count(int type);

/* Common dialogs. */
void PAGE_ShowSafetyDialog(void);
void PAGE_ShowBindingDialog(u8 update);
void PAGE_CloseBindingDialog(void);
void PAGE_ShowWarning(const char *title, const char *str);
/* 1 when the low-battery warning is up (shown now, or already); 0 while
 * another dialog or modal layer is open, when the caller asks again later. */
int PAGE_ShowLowBattDialog(void);
void PAGE_ShowInvalidModule(void);
void PAGE_ShowModuleDialog(const char **missing);
void PAGE_ShowInvalidStandardMixerDialog(void *guiObj);
void PAGE_ShowResetPermTimerDialog(struct guiHeader *obj, int timer);
int PAGE_DialogVisible(void);
/* The telemetry alarm warning of the telemetry pages. */
void PAGE_ShowTelemetryAlarm(void);
/* Test hook and start-up: every safety item checked again. */
void PAGE_ResetSafety(void);

/* The build version text of the splash and about pages. */
extern const char *PAGE_BuildVersion;
