/* Main-page layout lines of [gui-128x64] and layout/default.ini. */
#include "config/layout.h"
#include "config/ini.h"
#include "config/modelfile.h"
#include "inputs.h"
#include "pages/128x64x1/pages.h"
#include "telemetry.h"
#include "timer.h"

// Turns the main-page elements and quickpage choices of the current model into text lines and
// back. Each line the handler accepts fills the first unused slot of Model.pagecfg2, so line order
// in the file is slot order, and the writer stops at the first unused slot. Position and type are
// packed into the element's three blob bytes, and the shown value goes into src, whose meaning
// depends on the element type. Names are matched in their untranslated form, so reading and
// writing have to run with translation off.
#define BOX_TIMER_FIRST 1
#define BOX_TELEM_FIRST 5
#define BOX_TELEM_COUNT 58
#define BOX_SOURCE_OFFSET 40
#define FIRST_CHANNEL_SRC (INPUT_COUNT + 1)

static const char *const elem_names[ELEM_LAST] = {"Small-box", "Big-box", "Toggle",  "Bargraph", "V-trim",
                                                  "H-trim",    "Model",   "Battery", "TxPower"};

// The word is built byte by byte, lowest byte first, so its layout does not depend on the
// processor's byte order. set_word is the exact reverse.
static u32 elem_word(const struct elem *e) { return e->blob[0] | (u32)e->blob[1] << 8 | (u32)e->blob[2] << 16; }

static void set_word(struct elem *e, u32 w)
{
    e->blob[0] = (u8)w;
    e->blob[1] = (u8)(w >> 8);
    e->blob[2] = (u8)(w >> 16);
}

unsigned ELEM_X(const struct elem *e) { return elem_word(e) & 0x1FF; }
unsigned ELEM_Y(const struct elem *e) { return (elem_word(e) >> 9) & 0x1FF; }
unsigned ELEM_TYPE(const struct elem *e) { return (elem_word(e) >> 18) & 0x0F; }
int ELEM_USED(const struct elem *e) { return ELEM_X(e) || ELEM_Y(e); }

void ELEM_SET_XY(struct elem *e, unsigned x, unsigned y)
{
    // The mask clears the 18 position bits and keeps the type above them. Coordinates beyond 511
    // lose their upper bits here, so callers have to limit them first.
    set_word(e, (elem_word(e) & ~0x3FFFFu) | (x & 0x1FF) | (y & 0x1FF) << 9);
}

void create_element(struct elem *elem, int type, const s16 *data)
{
    // With x=10, y=20 and type 3 the word is 10 + 20*512 + 3*262144 = 796682. An element placed at
    // 0,0 counts as unused whatever its type.
    set_word(elem, ((u32)data[0] & 0x1FF) | ((u32)data[1] & 0x1FF) << 9 | ((u32)type & 0x0F) << 18);
    for (int i = 0; i < 3; i++)
        elem->extra[i] = (u8)data[2 + i];
    elem->src = (u8)data[5];
}

// The type field has four bits and can hold more than there are names, so a number past the table
// gives an empty text.
const char *LAYOUT_ElemName(int type) { return type >= 0 && type < ELEM_LAST ? elem_names[type] : ""; }

/* 0 none, 1-4 timers, 5-62 telemetry values, 63 on a source number + 40. */
static const char *box_source_name(char *str, unsigned src, char *(*source_name)(char *, unsigned))
{
    if (src == 0)
        return source_name(str, 0);
    // Timers are counted from 0 and telemetry values from 1: box value 1 is timer 0, box value 5
    // is telemetry value 1 and 62 is value 58.
    if (src < BOX_TELEM_FIRST)
        return TIMER_Name(str, src - BOX_TIMER_FIRST);
    if (src < BOX_TELEM_FIRST + BOX_TELEM_COUNT)
        return TELEMETRY_Name(str, (int)(src - BOX_TELEM_FIRST + 1));
    return source_name(str, src - BOX_SOURCE_OFFSET);
}

const char *GetBoxSource(char *str, unsigned src) { return box_source_name(str, src, INPUT_SourceName); }
const char *GetBoxSourceReal(char *str, unsigned src) { return box_source_name(str, src, INPUT_SourceNameReal); }

/* Box value name: timer, then telemetry value, then a channel-like source. */
static u8 parse_box_value(const char *section, const char *value)
{
    char str[40];
    for (int i = 0; i < TIMER_COUNT; i++)
        if (!mapstrcasecmp(TIMER_Name(str, i), value))
            return (u8)(BOX_TIMER_FIRST + i);
    for (int i = 1; i <= BOX_TELEM_COUNT; i++) {
        const char *n = TELEMETRY_Name(str, i);
        // Telemetry values without a name are skipped, otherwise an empty text would match the
        // first of them.
        if (n[0] && !mapstrcasecmp(n, value))
            return (u8)(BOX_TELEM_FIRST + i - 1);
    }
    unsigned src = CONFIG_ParseSource(section, value) & SOURCE_MASK;
    // Sources below the first mixed channel, such as sticks and switches, give 0. The first
    // channel, INPUT_COUNT + 1, is stored as INPUT_COUNT + 41, which box_source_name undoes.
    return src >= FIRST_CHANNEL_SRC ? (u8)(src + BOX_SOURCE_OFFSET) : 0;
}

/* Up to five 16-bit numbers; *rest is left at the first character that is
 * not part of the list. Only the end of the value completes a number in
 * progress. */
static int parse_numbers(const char *value, s32 *out, const char **rest)
{
    int count = 0, neg = 0, have = 0;
    s32 num = 0;
    const char *p = value;
    for (;; p++) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            // Digits stop counting once the number has six of them, so it stays below 1000000 and
            // cannot overflow. The caller limits it to the field afterwards.
            if (num < 100000)
                num = num * 10 + (c - '0');
            have = 1;
        } else if (c == '-') {
            neg = 1;
        } else if (c == ',') {
            if (count < 5)
                out[count++] = neg ? -num : num;
            num = 0;
            neg = 0;
            have = 0;
            // After the fifth number the list is complete. Stepping over its comma leaves rest at
            // the name, so "10,20,1,2,0,GEAR" gives five numbers and "GEAR".
            if (count == 5) {
                p++;
                break;
            }
        } else {
            /* a name glued to a number ends the list and drops that number */
            have = c == '\0' && have;
            break;
        }
    }
    if (have && count < 5)
        out[count++] = neg ? -num : num;
    *rest = p;
    return count;
}

static int quickpage_line(const char *section, const char *name, const char *value)
{
    // Just one digit is read: "quickpage1" gives 0, while a missing digit or '0' gives a negative
    // index and is refused. Refused lines still return 1, so they do not make CONFIG_ReadLayout
    // discard the whole layout.
    int n = name[9] - '1';
    if (n < 0 || n >= QUICKPAGE_COUNT) {
        tfp_printf("%s: Only %d quickpages are supported\n", section, QUICKPAGE_COUNT);
        return 1;
    }
    for (int i = 0; i < PAGE_GetNumPages(); i++) {
        const char *page = PAGE_GetName(i);
        if (page[0] && !mapstrcasecmp(page, value)) {
            Model.pagecfg2.quickpage[n] = (u8)i;
            return 1;
        }
    }
    tfp_printf("%s: Unknown page '%s' for quickpage%d\n", section, value, n + 1);
    return 1;
}

int layout_ini_handler(void *user, const char *section, const char *name, const char *value)
{
    (void)user;
    // This test comes before the section test, so quickpage lines are taken from whichever section
    // reaches this handler.
    if (!strncasecmp(name, "quickpage", 9))
        return quickpage_line(section, name, value);
    if (strcasecmp(section, LAYOUT_SECTION))
        return 1;
    int slot = 0;
    // The search starts afresh for each line. A line that is refused further down has written
    // nothing, so its slot goes to the next one.
    while (slot < LAYOUT_ELEM_COUNT && ELEM_USED(&Model.pagecfg2.elem[slot]))
        slot++;
    if (slot == LAYOUT_ELEM_COUNT) {
        tfp_printf("No free element available (max = %d)\n", LAYOUT_ELEM_COUNT);
        return 1;
    }
    int type = 0;
    while (type < ELEM_LAST && mapstrcasecmp(name, elem_names[type]))
        type++;
    if (type == ELEM_LAST)
        return 1;
    s32 nums[5] = {0, 0, 0, 0, 0};
    const char *rest;
    int count = parse_numbers(value, nums, &rest);
    if (count < 2) {
        tfp_printf("Could not parse coordinates from %s=%s\n", name, value);
        return 1;
    }
    /* x and y have 9 bits, the other numbers (toggle icons, a trim's number)
     * a byte: a number beyond is limited, not wrapped round */
    s16 data[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < count; i++) {
        s32 hi = i < 2 ? 0x1FF : 0xFF;
        s32 v = nums[i] < 0 ? 0 : nums[i] > hi ? hi : nums[i];
        if (v != nums[i])
            tfp_printf("%s: %s=%s: %d is out of range, %d used\n", section, name, value, (int)nums[i], (int)v);
        data[i] = (s16)v;
    }
    /* the name, if any, follows the comma after the last number */
    const char *text = rest;
    switch (type) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        if (count != 2 || !*text)
            return 1;
        data[5] = parse_box_value(section, text);
        break;
    case ELEM_TOGGLE: {
        if (count != 5 || !*text)
            return 1;
        unsigned src = 0;
        char str[40];
        // The search starts at 1 because 0 stands for no source, which is also what an unknown
        // name leaves.
        for (unsigned s = 1; s <= NUM_SOURCES; s++) {
            if (!mapstrcasecmp(INPUT_SourceNameAbbrevSwitchReal(str, s), text)) {
                src = s;
                break;
            }
        }
        data[5] = (s16)src;
        break;
    }
    case ELEM_BAR: {
        if (count != 2 || !*text)
            return 1;
        unsigned src = CONFIG_ParseSource(section, text) & SOURCE_MASK;
        // A bar stores the channel number from 1, not the source number: source INPUT_COUNT + 3
        // becomes 3, and the writer adds INPUT_COUNT again.
        data[5] = (s16)(src >= FIRST_CHANNEL_SRC ? src - INPUT_COUNT : 0);
        break;
    }
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        // The third number of a trim is which trim it shows, and it belongs in src. It is removed
        // from the extra bytes, where parsing had put it.
        data[5] = count > 2 ? data[2] : 0;
        data[2] = 0;
        break;
    default: break;
    }
    create_element(&Model.pagecfg2.elem[slot], type, data);
    return 1;
}

int CONFIG_ReadLayout(const char *filename)
{
    /* a file that does not parse must not leave half a layout behind */
    struct PageCfg2 old = Model.pagecfg2;
    // The slots must be empty first, since the handler appends to the used ones. The quickpages
    // are cleared along with them.
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    if (CONFIG_IniParse(filename, layout_ini_handler, NULL)) {
        tfp_printf("Failed to parse Layout file: %s\n", filename);
        Model.pagecfg2 = old;
        return 0;
    }
    return 1;
}

void CONFIG_WriteLayout(FILE *fh)
{
    char str[40];
    tfp_fprintf(fh, "[%s]\n", LAYOUT_SECTION);
    for (int i = 0; i < LAYOUT_ELEM_COUNT; i++) {
        const struct elem *e = &Model.pagecfg2.elem[i];
        if (!ELEM_USED(e))
            break;
        int type = ELEM_TYPE(e);
        const char *name = LAYOUT_ElemName(type);
        int x = ELEM_X(e), y = ELEM_Y(e);
        switch (type) {
        case ELEM_MODELICO:
        case ELEM_BATTERY:
        case ELEM_TXPOWER: tfp_fprintf(fh, "%s=%d,%d\n", name, x, y); break;
        case ELEM_TOGGLE: {
            // A two-position switch has no third icon, so 0 is written in its place. The number
            // itself must stay, because the reader accepts a toggle only with five.
            int third = INPUT_NumSwitchPos(e->src) == 2 ? 0 : e->extra[2];
            tfp_fprintf(fh, "%s=%d,%d,%d,%d,%d,%s\n", name, x, y, e->extra[0], e->extra[1], third,
                        INPUT_SourceNameAbbrevSwitchReal(str, e->src));
            break;
        }
        case ELEM_BAR:
            tfp_fprintf(fh, "%s=%d,%d,%s\n", name, x, y, INPUT_SourceNameReal(str, e->src + INPUT_COUNT));
            break;
        case ELEM_VTRIM:
        case ELEM_HTRIM: tfp_fprintf(fh, "%s=%d,%d,%d\n", name, x, y, e->src); break;
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX: tfp_fprintf(fh, "%s=%d,%d,%s\n", name, x, y, GetBoxSourceReal(str, e->src)); break;
        default: break; /* an element of an unknown type cannot be written back */
        }
    }
    // Page 0 is the unset state and gets no line.
    for (int i = 0; i < QUICKPAGE_COUNT; i++)
        if (Model.pagecfg2.quickpage[i])
            tfp_fprintf(fh, "%s%d=%s\n", "quickpage", i + 1, PAGE_GetName(Model.pagecfg2.quickpage[i]));
}
