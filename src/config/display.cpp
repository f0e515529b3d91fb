/* media/config.ini reader: the 21 label styles and the widget colour sets. */
#include "config/display.h"
#include "config/ini.h"
#include "screen/128x64x1/lcd.h"
#include <stdlib.h>
#include <strings.h>

// Fills the global Display from the theme file, one key at a time. CONFIG_ReadDisplay sets the
// defaults and starts the parser, which hands each line to display_handler; from there a font
// section goes to handle_style and the rest to handle_widgets. Colours pass through get_color, so
// a bad one is reported and the old value stays. Styles met on the way are noted in styles_seen,
// and those without a section are filled in after the parse.
struct display_settings Display;

/* The styles the theme gave a section, bit i for style i. */
static u32 styles_seen;

// The position of a name is its DispFont value, so both lists must keep the same order:
// "bigboxneg" is entry 12, as is BIGBOXNEG_FONT. A missing name would leave a null pointer for the
// search in handle_style.
const char *const DISPLAY_StyleNames[LAST_FONT] = {
    "default",     "modelname",  "title",     "bigbox",       "smallbox", "battery",   "batt_alarm",
    "tiny",        "micro",      "bold",      "narrow",       "small",    "bigboxneg", "smallboxneg",
    "dialogtitle", "dialogbody", "normalbox", "normalboxneg", "section",  "textsel",   "button",
};

// The box_type words a theme may use; LabelType values not listed here cannot be chosen from the
// file.
static const struct {
    const char *name;
    enum LabelType type;
} box_types[] = {
    {"none", LABEL_NO_BOX},       {"center", LABEL_CENTER},       {"fill", LABEL_FILL},
    {"outline", LABEL_BOX},       {"squarebox", LABEL_SQUAREBOX}, {"underline", LABEL_UNDERLINE},
    {"inverted", LABEL_INVERTED},
};

// Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF8000 gives 31, 32 and 0, packed as
// 0xFC00.
u16 DISPLAY_Color565(u32 v)
{
    return (u16)((((v >> 19) & 0x1F) << 11) | (((v >> 10) & 0x3F) << 5) | ((v >> 3) & 0x1F));
}

/* A colour is a hex number (rrggbb); anything else leaves the field as it
 * was (a theme's "font_color=zz" made the text colour 0: invisible). */
static int get_color(const char *value, u16 *color)
{
    char *end;
    long v = strtol(value, &end, 16);
    // The first test catches a value without any hex digit, the empty one included; the second
    // catches characters left over after the number.
    if (end == value || *end) {
        tfp_printf("Couldn't parse colour: %s\n", value);
        return 0;
    }
    *color = DISPLAY_Color565((u32)v);
    return 1;
}

static void set_color(u16 *field, const char *value)
{
    u16 c;
    if (get_color(value, &c))
        *field = c;
}

// Ignores case and looks only at the start, so a longer section name that begins with the word
// matches too.
static int prefix(const char *section, const char *word) { return strncasecmp(section, word, strlen(word)) == 0; }

/* A colour key of a name/field table. */
struct color_key {
    const char *name;
    u16 *field;
};

// Returns 1 as soon as the name is known, even if its colour was rejected: get_color has reported
// that already, and a 0 would let the caller treat the key as unknown.
static int set_color_key(const struct color_key *keys, int count, const char *name, const char *value)
{
    for (int i = 0; i < count; i++) {
        if (strcasecmp(name, keys[i].name) == 0) {
            set_color(keys[i].field, value);
            return 1;
        }
    }
    return 0;
}

static void set_flag(u8 flag, int on)
{
    if (on)
        Display.flags |= flag;
    else
        Display.flags &= (u8)~flag;
}

static int handle_style(const char *section, const char *name, const char *value)
{
    // Skips "font" and the one separator character, whatever it is. display_handler has checked
    // for at least 6 characters, so the style name here is not empty.
    const char *style = section + 5;
    int idx = -1;
    for (int i = 0; i < LAST_FONT; i++) {
        if (strcasecmp(style, DISPLAY_StyleNames[i]) == 0) {
            idx = i;
            break;
        }
    }
    if (idx < 0) {
        tfp_printf("Couldn't parse font: %s\n", section);
        return 0;
    }
    LabelDesc *d = &Display.font[idx];
    // Set for a known style whatever the key, so a section with a single key keeps zeros in its
    // other fields instead of taking the default style's look.
    styles_seen |= 1u << idx;
    if (strcasecmp(name, "font") == 0) {
        d->font = FONT_GetFromString(value);
    } else if (strcasecmp(name, "font_color") == 0) {
        set_color(&d->font_color, value);
    } else if (strcasecmp(name, "bg_color") == 0) {
        set_color(&d->fill_color, value);
    } else if (strcasecmp(name, "outline_color") == 0) {
        set_color(&d->outline_color, value);
    } else if (strcasecmp(name, "box_type") == 0) {
        // A word not in the table leaves the box style as it was.
        for (int i = 0; i < NUM_ELEMS(box_types); i++) {
            if (strcasecmp(value, box_types[i].name) == 0)
                d->style = box_types[i].type;
        }
    }
    return 1;
}

/* [bargraph] and [trim]: one colour set and one transparency flag each. */
static int handle_bar(struct disp_bargraph *bar, u8 flag, const char *name, const char *value)
{
    if (strcasecmp(name, "transparent") == 0) {
        set_flag(flag, atoi(value) != 0);
        return 1;
    }
    // Shorthand for all three foreground colours. Lines apply in file order, so a later
    // fg_color_neg changes just that one, while a later fg_color overwrites all three.
    if (strcasecmp(name, "fg_color") == 0) {
        u16 color;
        if (get_color(value, &color))
            bar->fg_color_pos = bar->fg_color_neg = bar->fg_color_zero = color;
        return 1;
    }
    const struct color_key keys[] = {
        {"bg_color", &bar->bg_color},           {"fg_color_pos", &bar->fg_color_pos},
        {"fg_color_neg", &bar->fg_color_neg},   {"fg_color_zero", &bar->fg_color_zero},
        {"outline_color", &bar->outline_color},
    };
    // The result is dropped on purpose of the return below: an unknown key in a bar section is
    // accepted without a message.
    set_color_key(keys, NUM_ELEMS(keys), name, value);
    return 1;
}

static int handle_general(const char *name, const char *value)
{
    if (strcasecmp(name, "bat_icon") == 0) {
        set_flag(SHOW_BAT_ICON, atoi(value) != 0);
        return 1;
    }
    // Accepted so that it raises no message, but it sets nothing.
    if (strcasecmp(name, "header_time") == 0)
        return 1;
    const struct {
        const char *name;
        u8 *field;
    } metrics[] = {
        {"header_height", &Display.metrics.header_height},
        {"header_widget_height", &Display.metrics.header_widget_height},
        {"line_height", &Display.metrics.line_height},
        {"line_space", &Display.metrics.line_space},
    };
    for (int i = 0; i < NUM_ELEMS(metrics); i++) {
        if (strcasecmp(name, metrics[i].name) == 0) {
            *metrics[i].field = (u8)atoi(value);
            return 1;
        }
    }
    return 0;
}

// Returns 1 when a key was taken, 0 when no section knew it. A block that does not know the key
// falls through to the next tests and so to the final 0. The key tables hold addresses inside
// Display and are built on each call.
static int handle_widgets(const char *section, const char *name, const char *value)
{
    if (prefix(section, "general") && handle_general(name, value))
        return 1;
    if (prefix(section, "select")) {
        if (strcasecmp(name, "width") == 0) {
            Display.select_width = (u8)atoi(value);
            return 1;
        }
        if (strcasecmp(name, "color") == 0) {
            set_color(&Display.select_color, value);
            return 1;
        }
    }
    if (prefix(section, "keyboard")) {
        struct disp_keyboard *k = &Display.keyboard;
        if (strcasecmp(name, "font") == 0) {
            k->font = FONT_GetFromString(value);
            return 1;
        }
        const struct color_key keys[] = {
            {"bg_color", &k->fill_color}, {"bg_key1", &k->bg_key1}, {"fg_key1", &k->fg_key1}, {"bg_key2", &k->bg_key2},
            {"fg_key2", &k->fg_key2},     {"bg_key3", &k->bg_key3}, {"fg_key3", &k->fg_key3},
        };
        if (set_color_key(keys, NUM_ELEMS(keys), name, value))
            return 1;
    }
    if (prefix(section, "listbox")) {
        struct disp_listbox *l = &Display.listbox;
        if (strcasecmp(name, "font") == 0) {
            l->font = FONT_GetFromString(value);
            return 1;
        }
        const struct color_key keys[] = {
            {"bg_color", &l->bg_color},
            {"fg_color", &l->fg_color},
            {"bg_select", &l->bg_select},
            {"fg_select", &l->fg_select},
        };
        if (set_color_key(keys, NUM_ELEMS(keys), name, value))
            return 1;
    }
    if (prefix(section, "scrollbar")) {
        const struct color_key keys[] = {
            {"bg_color", &Display.scrollbar.bg_color},
            {"fg_color", &Display.scrollbar.fg_color},
        };
        if (set_color_key(keys, NUM_ELEMS(keys), name, value))
            return 1;
    }
    // From here on the whole section name must match, not just its start.
    if (strcasecmp(section, "xygraph") == 0) {
        struct disp_xygraph *g = &Display.xygraph;
        const struct color_key keys[] = {
            {"bg_color", &g->bg_color},     {"fg_color", &g->fg_color},       {"axis_color", &g->axis_color},
            {"grid_color", &g->grid_color}, {"point_color", &g->point_color}, {"outline_color", &g->outline_color},
        };
        if (set_color_key(keys, NUM_ELEMS(keys), name, value))
            return 1;
    }
    if (strcasecmp(section, "bargraph") == 0)
        return handle_bar(&Display.bargraph, BAR_TRANSPARENT, name, value);
    if (strcasecmp(section, "trim") == 0)
        return handle_bar(&Display.trim, TRIM_TRANSPARENT, name, value);
    return 0;
}

static int display_handler(void *user, const char *section, const char *name, const char *value)
{
    (void)user;
    // The length test guarantees a style name after the separator; a shorter font section falls
    // through and is reported as unhandled.
    if (strncasecmp(section, "font", 4) == 0 && strlen(section) >= 6)
        return handle_style(section, name, value);
    if (handle_widgets(section, name, value))
        return 1;
    // Still returns 1: an unknown key gets a message but does not count as a parse error, unlike
    // an unknown style, for which handle_style returns 0.
    tfp_printf("Could not handle [%s] %s=%s\n", section, name, value);
    return 1;
}

u8 CONFIG_ReadDisplay(void)
{
    memset(&Display, 0, sizeof(Display));
    // Set before the parse so that the theme can override it. The copying below has to wait until
    // after the parse, since the default style's section may stand anywhere in the file.
    Display.font[DEFAULT_FONT].font = 7;
    Display.font[DEFAULT_FONT].font_color = 0xFFFF;
    styles_seen = 0;
    int res = CONFIG_IniParse("media/config.ini", display_handler, NULL);
    /* A style the theme leaves out would draw with no font in colour 0,
     * that is not at all: it looks like the default style instead. */
    for (int i = 0; i < LAST_FONT; i++)
        if (i != DEFAULT_FONT && !(styles_seen & (1u << i)))
            Display.font[i] = Display.font[DEFAULT_FONT];
    return (u8)res;
}
