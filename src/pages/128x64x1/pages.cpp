/* Page manager: the page table, page changes, the EXIT stack and quick pages. */
#include "pages/128x64x1/pages.h"

#define M_ADV 0x01
#define M_STD 0x02
#define M_BOTH 0x03

/* Pages not built yet show PAGE_UnavailableInit under their own title. */
#define UNAVAILABLE 0
#define PAGE_MainInit 0
#define PAGE_MainEvent 0
#define PAGE_MainExit 0
#define PAGE_MenuInit 0
#define PAGE_ModelMenuInit 0
#define PAGE_TxMenuInit 0
#define PAGE_USBInit 0
#define PAGE_USBEvent 0
#define PAGE_USBExit 0
#define PAGE_DebuglogInit 0
#define PAGE_DebuglogEvent 0
#define PAGE_AboutInit 0
#define PAGE_SplashInit 0
#define PAGE_SplashEvent 0
#define PAGE_SplashExit 0
const struct page pages[PAGEID_LAST] = {
    /* main */ {PAGE_MainInit, PAGE_MainEvent, PAGE_MainExit, "Main page", 0},
    /* menu */ {PAGE_MenuInit, 0, 0, "Main menu", 0},
    /* settimer */ {UNAVAILABLE, 0, 0, "Set permanent timer", 0},
    /* modelmnu */ {PAGE_ModelMenuInit, 0, 0, "Model menu", MENU_MAIN | M_BOTH},
    /* txmenu */ {PAGE_TxMenuInit, 0, 0, "Transmitter menu", MENU_MAIN | M_BOTH},
    /* usb */ {PAGE_USBInit, PAGE_USBEvent, PAGE_USBExit, "USB", MENU_MAIN | M_BOTH},
    /* debuglog */ {PAGE_DebuglogInit, PAGE_DebuglogEvent, 0, "Debuglog", MENU_MAIN | M_BOTH},
    /* about */ {PAGE_AboutInit, 0, 0, "About Orvalinth", MENU_MAIN | M_BOTH},
    /* model */ {UNAVAILABLE, 0, 0, "Model setup", MENU_MODEL | M_BOTH},
    /* mixer */ {UNAVAILABLE, 0, 0, "Mixer", MENU_MODEL | M_ADV},
    /* reverse */ {UNAVAILABLE, 0, 0, "Reverse", MENU_MODEL | M_STD},
    /* drexp */ {UNAVAILABLE, 0, 0, "D/R & Exp", MENU_MODEL | M_STD},
    /* subtrim */ {UNAVAILABLE, 0, 0, "Subtrim", MENU_MODEL | M_STD},
    /* traveladj */ {UNAVAILABLE, 0, 0, "Travel adjust", MENU_MODEL | M_STD},
    /* throcurves */ {UNAVAILABLE, 0, 0, "Throttle curves", MENU_MODEL | M_STD},
    /* pitcurves */ {UNAVAILABLE, 0, 0, "Pitch curves", MENU_MODEL | M_STD},
    /* throhold */ {UNAVAILABLE, 0, 0, "Throttle hold", MENU_MODEL | M_STD},
    /* gyrosense */ {UNAVAILABLE, 0, 0, "Gyro sense", MENU_MODEL | M_STD},
    /* swash */ {UNAVAILABLE, 0, 0, "Swash", MENU_MODEL | M_STD},
    /* failsafe */ {UNAVAILABLE, 0, 0, "Fail-safe", MENU_MODEL | M_STD},
    /* switchassign */ {UNAVAILABLE, 0, 0, "Switch assignment", MENU_MODEL | M_STD},
    /* timer */ {UNAVAILABLE, 0, 0, "Timers", MENU_MODEL | M_BOTH},
    /* telemcfg */ {UNAVAILABLE, 0, 0, "Telemetry config", MENU_MODEL | M_BOTH},
    /* trim */ {UNAVAILABLE, 0, 0, "Trims", MENU_MODEL | M_ADV},
    /* datalog */ {UNAVAILABLE, 0, 0, "Datalog", MENU_MODEL | M_BOTH},
    /* maincfg */ {UNAVAILABLE, 0, 0, "Main page config", MENU_MODEL | M_BOTH},
    /* txcfg */ {UNAVAILABLE, 0, 0, "Transmitter config", MENU_TX | M_BOTH},
    /* chanmon */ {UNAVAILABLE, 0, 0, "Channel monitor", MENU_TX | M_BOTH},
    /* telemmon */ {UNAVAILABLE, 0, 0, "Telemetry monitor", MENU_TX | M_BOTH},
    /* range */ {UNAVAILABLE, 0, 0, "Range Test", MENU_TX | M_BOTH},
    /* splash */ {PAGE_SplashInit, PAGE_SplashEvent, PAGE_SplashExit, "Welcome", 0},
    /* editlimit */ {UNAVAILABLE, 0, 0, 0, 0},
    /* mixtempl */ {UNAVAILABLE, 0, 0, 0, 0},
    /* editcurve */ {UNAVAILABLE, 0, 0, 0, 0},
    /* loadsave */ {UNAVAILABLE, 0, 0, 0, 0},
    /* reorder */ {UNAVAILABLE, 0, 0, 0, 0},
    /* language */ {UNAVAILABLE, 0, 0, 0, 0},
    /* calib */ {UNAVAILABLE, 0, 0, 0, 0},
    /* trimedit */ {UNAVAILABLE, 0, 0, 0, 0},
    /* tgledit */ {UNAVAILABLE, 0, 0, 0, 0},
    /* protocfg */ {UNAVAILABLE, 0, 0, 0, 0},
    /* typecfg */ {UNAVAILABLE, 0, 0, 0, 0},
    /* traincfg */ {UNAVAILABLE, 0, 0, 0, 0},
    /* layout */ {UNAVAILABLE, 0, 0, 0, 0},
};
static_assert(sizeof(pages) / sizeof(pages[0]) == PAGEID_LAST, "one entry per page");

const char *PAGE_GetName(int i)
{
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
    u8 mode = pages[page].menu & MENU_MODE_MASK;
    return (pages[page].menu & MENU_MASK) && (mode & Model.mixer_mode) == Model.mixer_mode;
}

int PAGE_NextQuickPos(const u8 *slots, int cur, int dir)
{
    int pos = cur;
    do {
        pos = (pos + (dir >= 1 ? 1 : QUICKPAGE_COUNT)) % (QUICKPAGE_COUNT + 1);
    } while (pos != 0 && slots[pos - 1] < 2);
    return pos;
}

void PAGE_Init(void) {}
void PAGE_Event(void) {}
void PAGE_Test(void) {}
