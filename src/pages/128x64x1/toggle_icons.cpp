/* Toggle icons: numbered pictures from up to four strip files of 8-pixel
 * wide icons. Icon number = file * 64 + position in the strip. */
#include "pages/128x64x1/toggle_icons.h"
#include "screen/128x64x1/lcd.h"

static const char *const toggle_files[TGLICO_FILES] = {
    "media/toggle0.bmp",
    "media/toggle1.bmp",
    "media/toggle2.bmp",
    "media/toggle3.bmp",
};

/* Icon count of file i in byte i; looked up again while no file was found. */
static u32 count;

static u32 get_icon_info(void)
{
    if (count == 0) {
        for (int i = 0; i < TGLICO_FILES; i++) {
            u16 w, h;
            if (LCD_ImageDimensions(toggle_files[i], &w, &h)) {
                u32 n = w / 8 > 64 ? 64 : w / 8; /* positions above 63 cannot be numbered */
                count |= n << (8 * i);
            }
        }
    }
    return count;
}

struct ImageMap TGLICO_GetImage(int idx)
{
    u32 info = get_icon_info();
    int file = (idx >> 6) & 0x03;
    int pos = idx & 0x3f;
    if (pos >= (int)((info >> (8 * file)) & 0xff)) {
        file = 0;
        pos = 0;
    }
    struct ImageMap map = {toggle_files[file], 0, 0, (u16)(8 * pos), 0};
    return map;
}

void TGLICO_ResetCount(void) { count = 0; }

static int file_icons(u32 info, int file) { return (int)((info >> (8 * file)) & 0xff); }

int get_toggle_icon_count(void)
{
    u32 info = get_icon_info();
    int n = 0;
    for (int i = 0; i < TGLICO_FILES; i++)
        n += file_icons(info, i);
    return n;
}

int get_next_icon(int idx)
{
    u32 info = get_icon_info();
    int file = (idx >> 6) & 0x03;
    int pos = (idx & 0x3f) + 1;
    if (idx >= 0 && pos < file_icons(info, file))
        return file * 64 + pos;
    for (file = idx < 0 ? 0 : file + 1; file < TGLICO_FILES; file++)
        if (file_icons(info, file))
            return file * 64;
    return -1;
}
