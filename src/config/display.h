/* media/config.ini: the display theme every widget draws with. */
#pragma once
#include "common.h"

/* How a text widget draws its box. */
enum LabelType {
    LABEL_NO_BOX = 0,
    LABEL_CENTER = 1,
    LABEL_FILL = 2,
    LABEL_TRANSPARENT = 3,
    LABEL_LEFT = 4,
    LABEL_RIGHT = 5,
    LABEL_BOX = 6,
    LABEL_SQUAREBOX = 7,
    LABEL_BRACKET = 8,
    LABEL_UNDERLINE = 9,
    LABEL_INVERTED = 10,
};

/* The look of a text widget: font number (0 = the default style's font),
 * box style and colours. */
typedef struct {
    u8 font;
    enum LabelType style;
    u16 font_color;
    u16 fill_color;
    u16 outline_color;
} LabelDesc;

/* The 21 label styles, by their section names in media/config.ini. */
enum DispFont {
    DEFAULT_FONT = 0,
    MODELNAME_FONT,
    TITLE_FONT,
    BIGBOX_FONT,
    SMALLBOX_FONT,
    BATTERY_FONT,
    BATTALARM_FONT,
    TINY_FONT,
    MICRO_FONT,
    BOLD_FONT,
    NARROW_FONT,
    SMALL_FONT,
    BIGBOXNEG_FONT,
    SMALLBOXNEG_FONT,
    DIALOGTITLE_FONT,
    DIALOGBODY_FONT,
    NORMALBOX_FONT,
    NORMALBOXNEG_FONT,
    SECTION_FONT,
    TEXTSEL_FONT,
    BUTTON_FONT,
    LAST_FONT,
};

enum DispFlags {
    BAR_TRANSPARENT = 0x01,
    TRIM_TRANSPARENT = 0x02,
    SHOW_TIME = 0x40,
    SHOW_BAT_ICON = 0x80,
};

struct disp_keyboard {
    u16 fill_color;
    u16 fg_key1;
    u16 bg_key1;
    u16 fg_key2;
    u16 bg_key2;
    u16 fg_key3;
    u16 bg_key3;
    u8 font;
};

struct disp_listbox {
    u16 font;
    u16 bg_color;
    u16 fg_color;
    u16 bg_select;
    u16 fg_select;
    u16 bg_bar;
    u16 fg_bar;
};

struct disp_scrollbar {
    u16 bg_color;
    u16 fg_color;
};

struct disp_metrics {
    u8 header_height;
    u8 header_widget_height;
    u8 line_height;
    u8 line_space;
};

struct disp_bargraph {
    u16 bg_color;
    u16 fg_color_pos;
    u16 fg_color_neg;
    u16 fg_color_zero;
    u16 outline_color;
};

struct disp_xygraph {
    u16 bg_color;
    u16 fg_color;
    u16 grid_color;
    u16 axis_color;
    u16 point_color;
    u16 outline_color;
};

struct display_settings {
    LabelDesc font[LAST_FONT];
    struct disp_keyboard keyboard;
    struct disp_listbox listbox;
    struct disp_scrollbar scrollbar;
    struct disp_metrics metrics;
    struct disp_bargraph bargraph;
    struct disp_xygraph xygraph;
    struct disp_bargraph trim;
    u16 select_color;
    u8 select_width;
    u8 flags; /* DispFlags */
};

extern struct display_settings Display;

/* Style names in index order (the part of a [font:<name>] section after the separator). */
extern const char *const DISPLAY_StyleNames[LAST_FONT];

/* 24-bit RRGGBB to 16-bit 5-6-5. */
u16 DISPLAY_Color565(u32 rgb);

/* Clears Display, sets the default style (font 7, white text), reads
 * media/config.ini; returns the parse result cut to a byte (0 = success). */
u8 CONFIG_ReadDisplay(void);
