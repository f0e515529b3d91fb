/* The telemetry monitor: the live values of the receiver in fixed layouts,
 * one set per telemetry family, a basic screen and a GPS screen (RIGHT and
 * LEFT switch). A value not received lately shows inverted; a value whose
 * alarm sounds flickers. */
#include "pages/128x64x1/pagemem.h"
#include "telemetry.h"

// Shows live telemetry on table-driven screens and refreshes the labels on each event. show_page
// builds the header and a scrollable list from the layout that screen() picks by telemetry family
// and current_page, and row_cb turns layout entries into labels. Label i belongs to layout entry
// i, which is how PAGE_TelemtestEvent finds the label to restyle or redraw. tp.telem holds the
// last snapshot, against which the next event compares. In the telemetry_off state only a message
// is shown, and events and paging do nothing.
#define tp (pagemem.u.telemtest_page)
#define gui (&gui_objs.u.telemtest1)

enum TeleMetryMonitorType { telemetry_basic = 0, telemetry_gps = 1, telemetry_off = 2 };

/* One label of a layout: the low nibble of row_type is the row it belongs
 * to, the high nibble its kind. */
struct telem_layout {
    // TYPE_VALUE | 3 is 0x83, a value in row 3, so a layout can have at most 16 rows. Entries have
    // to be sorted by row, because the loops stop at the first entry of a later one.
    u8 row_type;
    u8 x;
    u8 width;
    // A telemetry id, a caption number or a printed index, depending on the kind; 0 ends the list,
    // so no real entry may use it.
    u8 source;
};
struct telem_layout2 {
    const struct telem_layout *header;
    const struct telem_layout *layout;
    // Number of list rows, one more than the highest row in the layout.
    u8 num_items;
    u8 row_height; /* in units of line_space */
};

enum {
    TYPE_INDEX = 0x10,
    TYPE_HEADER = 0x20,
    TYPE_LABEL = 0x30,
    TYPE_LABEL3 = 0x40,
    TYPE_VALUE = 0x80,
    TYPE_VALUE2 = 0x90,
    TYPE_VALUE4 = 0xA0,
};
// Value kinds are those with the top bit set, so a further kind of value must have 0x80 in its
// number.
#define IS_VALUE(e) ((e).row_type & 0x80)
#define ROW(e) ((e).row_type & 0x0f)
#define KIND(e) ((e).row_type & 0xf0)

/* Caption numbers of TYPE_HEADER entries. */
enum {
    CAP_TEMP = 1,
    CAP_VOLT,
    CAP_RPM,
    CAP_GPS,
    CAP_A,
    CAP_B,
    CAP_L,
    CAP_R,
    CAP_F,
    CAP_H,
    CAP_RXV,
    CAP_BAT,
    CAP_DSM,
    CAP_CELLS,
    CAP_MISC,
    CAP_ARROW = 255,
};

/* The caption arrow (which way the other screen lies) and the end of a list. */
static constexpr struct telem_layout ARROW = {TYPE_HEADER, 117, 10, CAP_ARROW};
// Its zero source stops the loops over a table, so each table needs it as the last entry.
static constexpr struct telem_layout END = {0, 0, 0, 0};

static const struct telem_layout devo_header[] = {
    {TYPE_HEADER, 8, 35, CAP_TEMP}, {TYPE_HEADER, 48, 35, CAP_VOLT}, {TYPE_HEADER, 87, 35, CAP_RPM}, ARROW, END};
static const struct telem_layout devo_layout[] = {
    {TYPE_INDEX | 0, 0, 8, 1},
    {TYPE_VALUE | 0, 8, 35, TELEM_DEVO_TEMP1},
    {TYPE_VALUE | 0, 48, 35, TELEM_DEVO_VOLT1},
    {TYPE_VALUE | 0, 87, 35, TELEM_DEVO_RPM1},
    {TYPE_INDEX | 1, 0, 8, 2},
    {TYPE_VALUE | 1, 8, 35, TELEM_DEVO_TEMP2},
    {TYPE_VALUE | 1, 48, 35, TELEM_DEVO_VOLT2},
    {TYPE_VALUE | 1, 87, 35, TELEM_DEVO_RPM2},
    {TYPE_INDEX | 2, 0, 8, 3},
    {TYPE_VALUE | 2, 8, 35, TELEM_DEVO_TEMP3},
    {TYPE_VALUE | 2, 48, 35, TELEM_DEVO_VOLT3},
    {TYPE_INDEX | 3, 0, 8, 4},
    {TYPE_VALUE | 3, 8, 35, TELEM_DEVO_TEMP4},
    END,
};

static const struct telem_layout frsky_header[] = {
    {TYPE_HEADER, 8, 35, CAP_MISC}, {TYPE_HEADER, 48, 35, CAP_BAT}, {TYPE_HEADER, 87, 35, CAP_CELLS}, ARROW, END};
static const struct telem_layout frsky_layout[] = {
    {TYPE_INDEX | 0, 0, 8, 1},
    {TYPE_VALUE | 0, 8, 35, TELEM_FRSKY_RSSI},
    {TYPE_VALUE | 0, 48, 35, TELEM_FRSKY_VOLT1},
    {TYPE_VALUE | 0, 86, 35, TELEM_FRSKY_CELL1},
    {TYPE_INDEX | 1, 0, 8, 2},
    {TYPE_VALUE | 1, 8, 35, TELEM_FRSKY_TEMP1},
    {TYPE_VALUE | 1, 48, 35, TELEM_FRSKY_VOLT2},
    {TYPE_VALUE | 1, 86, 35, TELEM_FRSKY_CELL2},
    {TYPE_INDEX | 2, 0, 8, 3},
    {TYPE_VALUE | 2, 8, 35, TELEM_FRSKY_TEMP2},
    {TYPE_VALUE | 2, 48, 35, TELEM_FRSKY_VOLT3},
    {TYPE_VALUE | 2, 86, 35, TELEM_FRSKY_CELL3},
    {TYPE_INDEX | 3, 0, 8, 4},
    {TYPE_VALUE | 3, 8, 35, TELEM_FRSKY_RPM},
    {TYPE_VALUE | 3, 48, 35, TELEM_FRSKY_MIN_CELL},
    {TYPE_VALUE | 3, 86, 35, TELEM_FRSKY_CELL4},
    {TYPE_INDEX | 4, 0, 8, 5},
    {TYPE_VALUE | 4, 8, 35, TELEM_FRSKY_FUEL},
    {TYPE_VALUE | 4, 48, 35, TELEM_FRSKY_ALL_CELL},
    {TYPE_VALUE | 4, 86, 35, TELEM_FRSKY_CELL5},
    {TYPE_INDEX | 5, 0, 8, 6},
    {TYPE_VALUE | 5, 8, 35, TELEM_FRSKY_ALTITUDE},
    {TYPE_VALUE | 5, 48, 35, TELEM_FRSKY_VOLTA},
    {TYPE_VALUE | 5, 86, 35, TELEM_FRSKY_CELL6},
    {TYPE_INDEX | 6, 0, 8, 7},
    {TYPE_VALUE | 6, 8, 35, TELEM_FRSKY_VARIO},
    {TYPE_VALUE | 6, 48, 35, TELEM_FRSKY_CURRENT},
    {TYPE_VALUE | 6, 86, 35, TELEM_FRSKY_DISCHARGE},
    {TYPE_INDEX | 7, 0, 8, 8},
    {TYPE_VALUE | 7, 8, 35, TELEM_FRSKY_LQI},
    {TYPE_VALUE | 7, 48, 35, TELEM_FRSKY_LRSSI},
    END,
};

static const struct telem_layout dsm_header[] = {{TYPE_HEADER, 90, 35, CAP_DSM}, ARROW, END};
static const struct telem_layout dsm_layout[] = {
    {TYPE_HEADER | 0, 0, 8, CAP_A},
    {TYPE_VALUE | 0, 7, 35, TELEM_DSM_FLOG_FADESA},
    {TYPE_HEADER | 0, 43, 8, CAP_B},
    {TYPE_VALUE | 0, 50, 35, TELEM_DSM_FLOG_FADESB},
    {TYPE_HEADER | 0, 86, 8, CAP_F},
    {TYPE_VALUE | 0, 93, 35, TELEM_DSM_FLOG_FRAMELOSS},
    {TYPE_HEADER | 1, 0, 8, CAP_L},
    {TYPE_VALUE | 1, 7, 35, TELEM_DSM_FLOG_FADESL},
    {TYPE_HEADER | 1, 43, 8, CAP_R},
    {TYPE_VALUE | 1, 50, 35, TELEM_DSM_FLOG_FADESR},
    {TYPE_HEADER | 1, 86, 8, CAP_H},
    {TYPE_VALUE | 1, 93, 35, TELEM_DSM_FLOG_HOLDS},
    {TYPE_HEADER | 2, 0, 25, CAP_TEMP},
    {TYPE_VALUE | 2, 25, 35, TELEM_DSM_FLOG_TEMP1},
    {TYPE_HEADER | 2, 61, 25, CAP_RXV},
    {TYPE_VALUE | 2, 86, 35, TELEM_DSM_FLOG_VOLT1},
    {TYPE_HEADER | 3, 0, 25, CAP_BAT},
    {TYPE_VALUE | 3, 25, 35, TELEM_DSM_FLOG_VOLT2},
    {TYPE_HEADER | 3, 61, 25, CAP_RPM},
    {TYPE_VALUE | 3, 86, 35, TELEM_DSM_FLOG_RPM1},
    END,
};

static const struct telem_layout gps_header[] = {{TYPE_HEADER, 90, 35, CAP_GPS}, ARROW, END};
// Each GPS row is four text lines high: the first caption and its value, then the second caption
// and its value. The time row uses only the upper half.
static const struct telem_layout gps_layout[] = {
    {TYPE_LABEL | 0, 0, 0, TELEM_GPS_LAT},
    {TYPE_VALUE2 | 0, 0, 121, TELEM_GPS_LAT},
    {TYPE_LABEL3 | 0, 0, 0, TELEM_GPS_LONG},
    {TYPE_VALUE4 | 0, 0, 121, TELEM_GPS_LONG},
    {TYPE_LABEL | 1, 0, 0, TELEM_GPS_ALT},
    {TYPE_VALUE2 | 1, 0, 121, TELEM_GPS_ALT},
    {TYPE_LABEL3 | 1, 0, 0, TELEM_GPS_SPEED},
    {TYPE_VALUE4 | 1, 0, 121, TELEM_GPS_SPEED},
    {TYPE_LABEL | 2, 0, 0, TELEM_GPS_TIME},
    {TYPE_VALUE2 | 2, 0, 121, TELEM_GPS_TIME},
    END,
};

// Indexed by current_page: the basic screen first, then GPS.
static const struct telem_layout2 devo_page[] = {{devo_header, devo_layout, 4, 1}, {gps_header, gps_layout, 3, 4}};
static const struct telem_layout2 dsm_page[] = {{dsm_header, dsm_layout, 4, 1}, {gps_header, gps_layout, 3, 4}};
static const struct telem_layout2 frsky_page[] = {{frsky_header, frsky_layout, 8, 1}, {gps_header, gps_layout, 3, 4}};

/* The screen shown, kept across visits; ticks seen, for the flicker. */
static u8 current_page;
static u32 count;
/* The explanation shown instead of the values. */
static char msg[64];

// Call it only with current_page at basic or GPS; telemetry_off is 2 and would index past the two
// entries of a table. Types other than DEVO and DSM get the FrSky screens.
static const struct telem_layout2 *screen(void)
{
    switch (TELEMETRY_Type()) {
    case TELEM_DEVO: return &devo_page[current_page];
    case TELEM_DSM: return &dsm_page[current_page];
    default: return &frsky_page[current_page];
    }
}

static const char *header_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    // Has to stay in the enum's order from CAP_A on: CAP_RXV is 11 and CAP_A is 5, so the index is
    // 6, "RxV".
    static const char *const fixed[] = {"A", "B", "L", "R", "F", "H", "RxV", "Bat", "DSM", "Cells", "Misc"};
    int cap = (int)(uintptr_t)data;
    switch (cap) {
    case CAP_TEMP: return _tr("Temp");
    case CAP_VOLT: return _tr("Volt");
    case CAP_RPM: return _tr("RPM");
    case CAP_GPS: return _tr("GPS");
    case CAP_ARROW: return current_page == telemetry_gps ? "<-" : "->";
    }
    return cap >= CAP_A && cap <= CAP_MISC ? fixed[cap - CAP_A] : "";
}

static const char *index_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    static char num[4];
    tfp_snprintf(num, sizeof(num), "%d", (int)(uintptr_t)data);
    return num;
}

static const char *name_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    // The buffer is shared by all name labels, so each call overwrites the text of the one before.
    static char name[40];
    char s[32];
    tfp_snprintf(name, sizeof(name), "%s:", TELEMETRY_ShortName(s, (int)(uintptr_t)data));
    return name;
}

static const char *value_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    static char text[40];
    return TELEMETRY_GetValueStr(text, (int)(uintptr_t)data);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)relrow;
    const struct telem_layout *layout = (const struct telem_layout *)data;
    /* captions in the rows stand right against their values */
    LabelDesc caption = *DEFAULT_DESC;
    caption.style = LABEL_RIGHT;
    // The index i counts entries of the whole layout, not of this row, so an entry keeps the same
    // box[i] wherever the list is scrolled.
    for (int i = 0; layout[i].source && i < TELEMTEST_BOXES; i++) {
        const struct telem_layout *e = &layout[i];
        if (ROW(*e) < absrow)
            continue;
        if (ROW(*e) > absrow)
            break;
        const void *src = (const void *)(uintptr_t)e->source;
        guiLabel_t *label = &gui->box[i];
        switch (KIND(*e)) {
        case TYPE_INDEX:
            GUI_CreateLabelBox(label, e->x, y, e->width, LINE_HEIGHT, &Display.font[TINY_FONT], index_cb, NULL, src);
            break;
        case TYPE_HEADER:
            GUI_CreateLabelBox(label, e->x, y, e->width, LINE_HEIGHT, &caption, header_cb, NULL, src);
            break;
        case TYPE_LABEL:
        case TYPE_LABEL3:
            GUI_CreateLabelBox(label, e->x, y + (KIND(*e) == TYPE_LABEL3 ? 2 * LINE_HEIGHT : 0), e->width, LINE_HEIGHT,
                               &caption, name_cb, NULL, src);
            break;
        case TYPE_VALUE:
        case TYPE_VALUE2:
        case TYPE_VALUE4: {
            int dy = KIND(*e) == TYPE_VALUE ? 0 : KIND(*e) == TYPE_VALUE2 ? LINE_HEIGHT : 3 * LINE_HEIGHT;
            GUI_CreateLabelBox(label, e->x, y + dy, e->width, LINE_HEIGHT, &tp.font, value_cb, NULL, src);
            break;
        }
        }
    }
    // The rows hold labels only, so they have nothing to select.
    return 0;
}

static void show_page(void)
{
    const struct telem_layout2 *page = screen();
    PAGE_RemoveAllObjects();
    /* the basic screens of DEVO and FrSky fill the title bar with captions */
    int titled = !(current_page == telemetry_basic && TELEMETRY_Type() != TELEM_DSM);
    // On the DSM and GPS screens the captions start at x 90, which leaves room for the title.
    PAGE_ShowHeader(titled ? _tr("Telemetry monitor") : "");
    // The font is set up before the list because row_cb hands its address to the value labels; for
    // the same reason it lives in tp and not on the stack.
    tp.font = Display.font[TINY_FONT];
    tp.font.font_color = 0xFFFF;
    tp.font.fill_color = 0;
    tp.font.style = LABEL_SQUAREBOX;
    LabelDesc caption = *DEFAULT_DESC;
    caption.style = LABEL_CENTER;
    for (int i = 0; page->header[i].source && i < TELEMTEST_HEADERS; i++) {
        const struct telem_layout *e = &page->header[i];
        GUI_CreateLabelBox(&gui->header[i], e->x, 0, e->width, HEADER_HEIGHT,
                           e->source == CAP_ARROW ? &Display.font[NARROW_FONT] : &caption, header_cb, NULL,
                           (const void *)(uintptr_t)e->source);
    }
    GUI_CreateScrollable(&gui->scrollable, 0, HEADER_HEIGHT, 128, 64 - HEADER_HEIGHT,
                         (u8)(page->row_height * LINE_SPACE), page->num_items, row_cb, NULL, NULL,
                         (void *)page->layout);
    // The first event compares with this snapshot, so values that change after the screen is built
    // are noticed.
    memcpy(&tp.telem, (const void *)&Telemetry, sizeof(tp.telem));
}

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    u32 left = CHAN_ButtonMask(BUT_LEFT), right = CHAN_ButtonMask(BUT_RIGHT);
    // LEFT and RIGHT are taken here even when there is no screen on that side, so the default
    // action does not see them; the switch itself waits for the release. While only the message is
    // shown they pass through.
    if (current_page != telemetry_off && (button & (left | right))) {
        if (flags & BUTTON_RELEASE) {
            if ((button & right) && current_page == telemetry_basic) {
                current_page = telemetry_gps;
                show_page();
            } else if ((button & left) && current_page == telemetry_gps) {
                current_page = telemetry_basic;
                show_page();
            }
        }
        return 1;
    }
    // Muting does not use up the button: ENTER and EXIT still go on to the default action.
    if ((flags & BUTTON_PRESS) && (button & (CHAN_ButtonMask(BUT_ENTER) | CHAN_ButtonMask(BUT_EXIT))))
        TELEMETRY_MuteAlarm();
    return default_button_action_cb(button, flags, data);
}

void PAGE_TelemtestInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_SetActionCB(action_cb);
    if (!PAGE_TelemStateCheck(msg, sizeof(msg))) {
        // Stops the event handler and paging. The next visit that passes the check starts on the
        // basic screen, because telemetry_off is above telemetry_gps.
        current_page = telemetry_off;
        PAGE_RemoveAllObjects();
        GUI_CreateLabelBox(&gui->msg, 20, 10, 0, 0, DEFAULT_DESC, NULL, NULL, msg);
        return;
    }
    if (current_page > telemetry_gps)
        current_page = telemetry_basic;
    show_page();
}

void PAGE_TelemtestEvent(void)
{
    if (current_page == telemetry_off)
        return;
    // True on every fourth event, so a value with an alarm is inverted one tick in four.
    int flicker = ++count % 4 == 0;
    struct Telemetry now;
    // One copy serves both the comparison and the next snapshot, so a change that arrives during
    // the loop is still seen as a difference at the next event.
    memcpy(&now, (const void *)&Telemetry, sizeof(now));
    const struct telem_layout *layout = screen()->layout;
    // Only rows on screen are touched: with first at 2 and 4 visible rows, those are rows 2 to 5.
    int first = GUI_ScrollableCurrentRow(&gui->scrollable);
    int end = first + GUI_ScrollableVisibleRows(&gui->scrollable);
    for (int i = 0; layout[i].source && i < TELEMTEST_BOXES; i++) {
        const struct telem_layout *e = &layout[i];
        if (ROW(*e) < first)
            continue;
        if (ROW(*e) >= end)
            break;
        if (!IS_VALUE(*e))
            continue;
        int id = e->source;
        const LabelDesc *style;
        // A value that is not up to date stays inverted steadily, alarm or not; the flicker shows
        // only on fresh values.
        if ((TELEMETRY_HasAlarm(id) && flicker) || !TELEMETRY_IsUpdated(id)) {
            style = &Display.font[NORMALBOXNEG_FONT];
        } else {
            style = &Display.font[NORMALBOX_FONT];
            // Reads the same id from both snapshots, so a value that stayed the same gets no
            // redraw request here.
            if (_TELEMETRY_GetValue(&now, id) != _TELEMETRY_GetValue(&tp.telem, id))
                GUI_Redraw(&gui->box[i]);
        }
        GUI_SetLabelDesc(&gui->box[i], style);
    }
    memcpy(&tp.telem, &now, sizeof(now));
}

/* Start-up state: the basic screen first (tests start more than once). */
void PAGE_TelemtestReset(void)
{
    current_page = telemetry_basic;
    count = 0;
}
