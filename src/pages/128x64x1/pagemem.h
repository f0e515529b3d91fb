/* Page memory: the widgets and the state of the page shown, in two unions,
 * so that no page allocates. Only the pages include this. */
#pragma once
#include "config/display.h"
#include "gui/gui.h"
#include "inputs.h"
#include "model.h"
#include "pages/128x64x1/pages.h"
#include "stdmixer.h"
#include "telemetry.h"
#include "tx.h"

/* Rows a list page can show at once; row callbacks ignore rows beyond it. */
#define PAGE_MAX_ROWS 10

struct dialog_obj {
    guiDialog_t dialog;
};

struct about_obj {
    guiLabel_t label[3];
};

struct splash_obj {
    guiImage_t image;
    guiLabel_t version;
};

union mainpage_elem {
    guiLabel_t box;
    guiBarGraph_t bar;
    guiImage_t img;
};
struct mainpage_obj {
    guiLabel_t name;
    union mainpage_elem elem[LAYOUT_ELEM_COUNT];
};

struct menu_obj {
    guiScrollable_t scrollable;
    guiLabel_t idx[PAGE_MAX_ROWS];
    guiLabel_t name[PAGE_MAX_ROWS];
};

struct usb_obj {
    guiLabel_t label;
};

struct debuglog_obj {
    guiScrollable_t scrollable;
    guiLabel_t line[PAGE_MAX_ROWS];
};

/* Rows of the main page configuration list built at once. */
#define MAINCFG_ROWS 7
struct mainconfig_obj {
    guiScrollable_t scrollable;
    union {
        guiLabel_t label;
        guiButton_t button;
    } col1[MAINCFG_ROWS];
    guiTextSelect_t value[MAINCFG_ROWS];
};

struct mainlayout_obj {
    LabelDesc desc[5];
    guiRect_t editelem; /* the move mark */
    guiLabel_t xlbl;
    guiLabel_t ylbl;
    guiLabel_t x;
    guiLabel_t y;
    guiLabel_t elem[LAYOUT_ELEM_COUNT];
};

/* Icons of the toggle icon list built at once: eight per row, as many rows
 * as the tallest list window holds. */
#define TGLICO_LIST_ICONS 40
struct toggleselect_obj {
    guiButton_t revert;
    guiLabel_t togglelabel[3];
    guiRect_t separator;
    guiImage_t toggleicon[3];
    guiScrollable_t scrollable;
    guiImage_t symbolicon[TGLICO_LIST_ICONS];
};

/* The mixer list: one row per output and virtual channel. */
struct advmixer_obj {
    guiScrollable_t scrollable;
    guiButton_t limit[PAGE_MAX_ROWS]; /* opens the limits, or renames a virtual channel */
    guiLabel_t name[PAGE_MAX_ROWS];   /* a cyclic virtual channel's name */
    guiButton_t tmpl[PAGE_MAX_ROWS];
    guiLabel_t src[PAGE_MAX_ROWS];
    guiKeyboard_t keyboard;
};

/* The mixer editor: the title row, the graphs and two slots per window row. */
union mixcfg_label {
    guiLabel_t label;
    guiButton_t button;
};
union mixcfg_value {
    guiTextSelect_t select;
    guiButton_t button;
};
struct advmixcfg_obj {
    guiLabel_t chan;
    guiTextSelect_t tmpl;
    guiButton_t save;
    guiBarGraph_t bar;
    guiXYGraph_t graph;
    guiScrollable_t scrollable;
    union mixcfg_label label[PAGE_MAX_ROWS];
    union mixcfg_value value[PAGE_MAX_ROWS];
    guiRect_t rule[PAGE_MAX_ROWS];
};

/* The curve editor. */
struct advcurve_obj {
    guiTextSelect_t name;
    guiButton_t save;
    guiRect_t rect;
    guiLabel_t pointlbl;
    guiTextSelect_t point;
    guiLabel_t valuelbl;
    guiTextSelect_t value;
    guiLabel_t smoothlbl;
    guiTextSelect_t smooth;
    guiXYGraph_t graph;
};

/* The limits editor of one output channel. */
struct advlimit_obj {
    guiLabel_t title;
    guiButton_t revert;
    guiScrollable_t scrollable;
    guiLabel_t label[PAGE_MAX_ROWS];
    guiTextSelect_t value[PAGE_MAX_ROWS];
};

/* The reorder list. */
struct reorder_obj {
    guiButton_t up;
    guiButton_t down;
    guiTextSelect_t value;
    guiTextSelect_t copy;
    guiButton_t apply;
    guiButton_t insert;
    guiButton_t remove;
    guiButton_t save;
    guiLabel_t name[PAGE_MAX_ROWS];
    guiScrollable_t scrollable;
};

/* Model setup pages: per row a label (or the protocol selector) and a
 * selector or button. */
union modelpage_col1 {
    guiLabel_t label;
    guiTextSelect_t select;
};
union modelpage_col2 {
    guiTextSelect_t select;
    guiButton_t button;
};
struct modelpage_obj {
    guiScrollable_t scrollable;
    union modelpage_col1 col1[PAGE_MAX_ROWS];
    union modelpage_col2 col2[PAGE_MAX_ROWS];
    guiKeyboard_t keyboard;
};
struct modelcfg_obj {
    guiScrollable_t scrollable;
    guiLabel_t label[PAGE_MAX_ROWS];
    guiTextSelect_t value[PAGE_MAX_ROWS];
};
struct modelload_obj {
    guiImage_t image;
    guiScrollable_t scrollable;
    guiLabel_t name[PAGE_MAX_ROWS];
};

/* Channel monitor: two entries per row, four rows on screen. */
#define CHANTEST_ROW_ENTRIES 8
struct chantest_obj {
    guiScrollable_t scrollable;
    guiLabel_t page;
    guiLabel_t chan[CHANTEST_ROW_ENTRIES];
    guiLabel_t value[CHANTEST_ROW_ENTRIES];
    guiBarGraph_t bar[CHANTEST_ROW_ENTRIES];
};

struct range_obj {
    guiLabel_t label;
};

#define TELEMCFG_ROWS 7
struct telemcfg_obj {
    guiScrollable_t scrollable;
    guiLabel_t msg;
    guiLabel_t idx[TELEMCFG_ROWS];
    guiTextSelect_t name[TELEMCFG_ROWS];
    guiTextSelect_t gtlt[TELEMCFG_ROWS];
    guiTextSelect_t value[TELEMCFG_ROWS];
};

/* Telemetry monitor: a label per layout entry, numbered as the entries. */
#define TELEMTEST_HEADERS 7
#define TELEMTEST_BOXES 31
struct telemtest_obj {
    guiScrollable_t scrollable;
    guiLabel_t msg;
    guiLabel_t header[TELEMTEST_HEADERS];
    guiLabel_t box[TELEMTEST_BOXES];
};

struct datalog_obj {
    guiScrollable_t scrollable;
    guiLabel_t title;
    guiLabel_t name[PAGE_MAX_ROWS];
    union {
        guiTextSelect_t ts;
        guiButton_t but;
    } col[PAGE_MAX_ROWS];
};

/* The transmitter configuration list: per window row a section title, a
 * label and a button or selector. */
#define TX_ROWS 6
union tx_value {
    guiButton_t but;
    guiTextSelect_t ts;
};
struct tx_obj {
    guiScrollable_t scrollable;
    guiLabel_t title[TX_ROWS];
    guiLabel_t label[TX_ROWS];
    union tx_value value[TX_ROWS];
};

struct calibrate_obj {
    guiLabel_t title;
    guiLabel_t msg;
    guiLabel_t msg1;
};

#define LANG_ROWS 7
struct lang_obj {
    guiScrollable_t scrollable;
    guiLabel_t label[LANG_ROWS];
};

struct timer_obj {
    guiLabel_t name;
    guiTextSelect_t type;
    guiLabel_t switchlbl;
    guiTextSelect_t src;
    guiLabel_t startlbl;
    guiTextSelect_t start;
    guiLabel_t resetlbl;
    guiTextSelect_t resetsrc;
    guiLabel_t resetpermlbl;
    guiButton_t resetperm;
    guiButton_t setperm;
    guiScrollable_t scrollable;
};

struct settimer_obj {
    guiLabel_t oldtime;
    guiTextSelect_t hms;
    guiTextSelect_t value;
    guiLabel_t addtime;
    guiTextSelect_t addset;
    guiLabel_t newvalue;
};

#define TRIM_ROWS 7
struct trim_obj {
    guiLabel_t steplbl;
    guiLabel_t trimposlbl;
    guiButton_t src[TRIM_ROWS];
    guiTextSelect_t item[TRIM_ROWS];
    guiLabel_t name[TRIM_ROWS];
    guiScrollable_t scrollable;
};
/* The trim editor's list is the scrollable of the trim list's set: both
 * sets share the page widget memory and it lies past everything here. */
struct trim2_obj {
    guiButton_t save;
    guiLabel_t label[TRIM_ROWS];
    guiTextSelect_t value[TRIM_ROWS];
};

/* Standard-mode pages. */
#define STDCURVE_POINTS 9
struct stdchan_obj {
    guiScrollable_t scrollable;
    guiLabel_t name[PAGE_MAX_ROWS];
    guiTextSelect_t value[PAGE_MAX_ROWS];
};
struct stdtravel_obj {
    guiLabel_t dnlbl;
    guiLabel_t uplbl;
    guiScrollable_t scrollable;
    guiLabel_t name[PAGE_MAX_ROWS];
    guiTextSelect_t down[PAGE_MAX_ROWS];
    guiTextSelect_t up[PAGE_MAX_ROWS];
};
struct stddrexp_obj {
    guiTextSelect_t type;
    guiScrollable_t scrollable;
    guiLabel_t name[PAGE_MAX_ROWS];
    guiTextSelect_t rate[PAGE_MAX_ROWS];
    guiTextSelect_t expo[PAGE_MAX_ROWS];
    guiXYGraph_t graph;
    guiLabel_t msg;
};
struct stdcurve_obj {
    guiTextSelect_t mode;
    guiTextSelect_t hold;
    guiLabel_t vallbl[STDCURVE_POINTS];
    guiTextSelect_t val[STDCURVE_POINTS];
    guiXYGraph_t graph;
    guiLabel_t msg;
};
struct stdthold_obj {
    guiLabel_t label[2];
    guiTextSelect_t value[2];
};
struct stdgyro_obj {
    guiLabel_t label[4];
    guiTextSelect_t value[4];
    guiLabel_t msg;
};
struct stdswash_obj {
    guiTextSelect_t type;
    guiLabel_t label[3];
    guiTextSelect_t value[3];
};
struct stdswitch_obj {
    guiScrollable_t scrollable;
    guiLabel_t label[PAGE_MAX_ROWS];
    guiTextSelect_t value[PAGE_MAX_ROWS];
};

struct gui_objs {
    struct dialog_obj dialog;
    union {
        struct about_obj about;
        struct splash_obj splash;
        struct mainpage_obj mainpage;
        struct menu_obj menu;
        struct usb_obj usb;
        struct debuglog_obj debuglog;
        struct mainconfig_obj mainconfig;
        struct mainlayout_obj mainlayout;
        struct toggleselect_obj toggleselect;
        struct advmixer_obj advmixer;
        struct advmixcfg_obj advmixcfg;
        struct advcurve_obj advcurve;
        struct advlimit_obj advlimit;
        struct reorder_obj reorder;
        struct modelpage_obj modelpage;
        struct modelcfg_obj modelcfg;
        struct modelload_obj modelload;
        struct stdchan_obj stdchan;
        struct stdtravel_obj stdtravel;
        struct stddrexp_obj stddrexp;
        struct stdcurve_obj stdcurve;
        struct stdthold_obj stdthold;
        struct stdgyro_obj stdgyro;
        struct stdswash_obj stdswash;
        struct stdswitch_obj stdswitch;
        struct chantest_obj chantest;
        struct range_obj range;
        struct telemcfg_obj telemcfg;
        struct telemtest_obj telemtest1;
        struct datalog_obj datalog;
        struct tx_obj tx;
        struct calibrate_obj calibrate;
        struct lang_obj lang;
        struct timer_obj timer;
        struct settimer_obj settimer;
        struct trim_obj trim;
        struct trim2_obj trim2;
    } u;
};
extern struct gui_objs gui_objs;

struct main_page {
    s16 battery;                 /* last shown voltage, mV */
    s32 elem[LAYOUT_ELEM_COUNT]; /* last shown value of each element */
};
struct usb_page {
    buttonAction_t action;
};
struct menu_page {
    u8 menu_id;
};
/* Shared by the main page configuration list and its layout editor. */
struct layout_page {
    u8 newelem;    /* type chosen for "Add" */
    u8 long_press; /* a long ENTER on an element label: ignored until released */
    u16 selected_x;
    u16 selected_y;
    u16 selected_w;
    u16 selected_h;
    int selected_for_move; /* element being moved, -1 none */
};
struct toggle_select_page {
    u8 tglicons[3]; /* the element's icons when the page was opened */
    u8 tglidx;      /* the element */
};

/* The curve editor's working copy of one mixer curve. */
struct curve_edit {
    struct Curve curve;     /* the copy being edited */
    struct Curve *curveptr; /* the curve it came from, in a working mixer of the editor */
    s8 pointnum;            /* point edited; expo/dead band: 0 positive, 1 negative, -1 both */
    u8 reverse;             /* the mixer's source is inverted: the plot is mirrored */
};

#define MIXPAGE_NUM_MIXERS 10
/* Shared by the mixer list, the mixer editor, the curve editor and the limits
 * editor: the editor works on copies that reach the model only on save. */
struct mixer_page {
    buttonAction_t action;
    guiObject_t *firstObj; /* first widget of the editor's view (after the title row) */
    struct Mixer mixer[MIXPAGE_NUM_MIXERS];
    struct Mixer *mixer_ptr[4];
    struct Mixer *cur_mixer;      /* the working mixer shown and edited */
    struct Limit *limit;          /* the channel's limits in the model */
    u8 channel;                   /* 0-11 outputs, 12-21 virtual channels */
    u8 num_mixers;                /* mixers a save stores */
    u8 num_complex_mixers;        /* mixers of the Complex view */
    u8 link_curves;               /* Expo&DR: bit 0 mid rate, bit 1 low rate use the high-rate curve */
    s32 raw[NUM_SOURCES + 1];     /* inputs as last graphed */
    u8 list[MIXED_CHANNEL_COUNT]; /* order list handed to the reorder page */
    enum TemplateType cur_template;
    struct curve_edit edit;
    struct Limit origin_limit;    /* the limits editor's copy for "Revert" */
    char virtname[VIRT_NAME_LEN]; /* a virtual channel's name while the keyboard edits it */
    int kb_done;                  /* the keyboard's result: 1 done, 0 cancelled */
    u8 rename_ch;                 /* the virtual channel being renamed (12-21) */
    u16 view_pos;                 /* the editor's selected position while a sub-page is shown */
    u8 restore_view;              /* select view_pos again when the editor is rebuilt */
};

/* The model setup page and its file list. */
#define LOADSAVE_MAX_FILES 64 /* names of one folder the file list shows */
#define LOADSAVE_NAME_LEN 13  /* 8.3 names */
#define LOADSAVE_ROW_LEN 48
struct model_page {
    char iconstr[MODEL_ICON_LEN]; /* the icon previewed */
    char fixed_id[7];             /* the fixed ID as shown */
    u8 file_state;                /* setup page: the file operation; file list: the layout files */
    u8 last_mixermode;
    u8 last_txpower; /* restored when a protocol with an amplifier is chosen */
    u16 total_items; /* rows of the file list */
    u8 menu_type;    /* loadSaveType */
    u8 modeltype;    /* whose default icon is shown */
    u8 restart;      /* the protocol is to be started anew at restart_at */
    u32 restart_at;
    char text[MODEL_NAME_LEN]; /* the keyboard's text */
    u16 file_count;
    char files[LOADSAVE_MAX_FILES][LOADSAVE_NAME_LEN]; /* the folder's names, sorted */
    char row[PAGE_MAX_ROWS][LOADSAVE_ROW_LEN];         /* the texts of the rows shown */
};

/* Up to 22 inputs and 8 PPM inputs in the stick-input view. */
#define CHANTEST_MAX_ENTRIES (INPUT_COUNT + PPM_INPUT_COUNT)
struct chantest_page {
    u8 type; /* monitor_type */
    u8 num_bars;
    u8 is_locked;
    u8 ch[CHANTEST_MAX_ENTRIES];        /* the value-list index of each entry */
    s16 pctvalue[CHANTEST_MAX_ENTRIES]; /* the last shown value, percent */
    buttonAction_t action;
};
struct range_page {
    int testing;
    u8 old_power; /* TxPower */
};
struct telemtest_page {
    struct Telemetry telem; /* the store as the previous tick saw it */
    LabelDesc font;
};
enum calibType { CALIB_NONE = 0, CALIB_TOUCH, CALIB_STICK, CALIB_STICK_TEST, SET_CLOCK };
struct tx_configure_page {
    u8 enable; /* calibType being run */
    u8 state;  /* the calibration: the input refused last (from 1), or 0 */
    u8 selected;
    struct touch coords;
    struct touch coords1;
    struct StickCalibration calibration[ANALOG_INPUT_COUNT]; /* the values before a calibration */
};
/* The language list: the names of the rows on screen. */
#define LANG_NAME_MAX 32
struct lang_page {
    char name[LANG_ROWS][LANG_NAME_MAX];
};
/* The permanent-timer page. */
enum { TIMER_SECONDS = 321, TIMER_MINUTES = 322, TIMER_HOURS = 323 };
enum { SET_BUTTON = 100, ADD_BUTTON = 101 };
struct timer_page {
    struct {
        u8 index;
        u8 second;
        u8 minute;
        u8 hour;
        u32 oldvalue;
        u32 newvalue;
        u16 hms;
        u8 addset;
        u8 applied; /* ENTER on Set/Add gave a new value */
    } permanent;
};
struct trim_page {
    u8 modifying_trim;
    u8 index;
    struct Trim trim;
};
/* The standard-mode pages: the function channel's mixers they edit. */
struct std_page {
    struct Mixer *mixer[5]; /* one more than a function has: a mixer too many shows */
    u8 mixer_count;
    u8 drexp_type;       /* 0 AIL, 1 ELE, 2 RUD */
    u8 current_pit_mode; /* the D/R row graphed */
    u8 pit_mode;         /* PitThroMode shown on the curves page */
    u8 curve_mode;       /* CurvesMode */
    u8 pit_hold_state;
    u8 gyro_output;               /* 4: channel 5, 6: channel 7 */
    u8 switches[SWITCHFUNC_LAST]; /* the assignment being edited */
    s32 raw[INPUT_COUNT + 1];     /* inputs as last graphed */
};
struct pagemem {
    union {
        struct main_page main_page;
        struct mixer_page mixer_page;
        struct usb_page usb_page;
        struct menu_page menu_page;
        struct layout_page layout_page;
        struct toggle_select_page toggle_select_page;
        struct model_page model_page;
        struct std_page std_page;
        struct chantest_page chantest_page;
        struct range_page range_page;
        struct telemtest_page telemtest_page;
        struct tx_configure_page tx_configure_page;
        struct lang_page lang_page;
        struct timer_page timer_page;
        struct trim_page trim_page;
    } u;
    u8 modal_page;
};
extern struct pagemem pagemem;

/* The header label and the shared left-aligned descriptor pages adjust. */
extern guiLabel_t headerLabel;
extern LabelDesc labelDesc;

/* The display metrics the page layouts follow; a theme without them (a
 * missing media/config.ini) gets those of the bundled theme. */
#define METRIC(m, def) (Display.metrics.m ? Display.metrics.m : (def))
#define HEADER_HEIGHT METRIC(header_height, 11)
#define HEADER_WIDGET_HEIGHT METRIC(header_widget_height, 10)
#define LINE_HEIGHT METRIC(line_height, 9)
#define LINE_SPACE METRIC(line_space, 10)

/* The style descriptors of the display settings, by name. */
#define DEFAULT_DESC (&Display.font[DEFAULT_FONT])

void PAGE_ShowHeader(const char *title);
void PAGE_ShowHeaderWithHeight(const char *title, u8 font, u8 width, u8 height);
void PAGE_ShowHeader_SetLabel(const char *(*label_cb)(guiObject_t *obj, const void *data), void *data);
void PAGE_RemoveHeader(void);
void PAGE_RemoveAllObjects(void);
void PAGE_SetScrollable(guiScrollable_t *scroll, u16 *selected);
void PAGE_SaveCurrentPos(void);
/* Start-up: every menu opens on its first entry. */
void PAGE_MenuResetPositions(void);
/* Start-up: the main page configuration list opens at its top. */
void PAGE_MainLayoutResetPosition(void);
