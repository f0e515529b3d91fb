/* The transparent states: pictures with see-through pixels and bar graphs
 * whose unfilled part shows the background. */
#include "../screen/screen_fixture.h"
#include "gui_fixture.h"

namespace {

class GuiTransparent : public GuiTest {
  protected:
    /* A 9 x 7 ring: lit edge, cleared inside, see-through corners and centre. */
    static void WritePictures()
    {
        const std::vector<std::string> ring = {
            "-#######-", "#.......#", "#..---..#", "#..---..#",
            "#..---..#", "#.......#", "-#######-",
        };
        Write("ring1555.bmp", MakeBmp(9, 7, Pixels(ring, BMP_1555), BMP_1555));
        Write("ring565.bmp", MakeBmp(9, 7, Pixels(ring, BMP_565), BMP_565));
    }
    static void Write(const char *path, const std::string &bytes)
    {
        FILE *fh = fopen(path, "wb");
        ASSERT_TRUE(fh) << path;
        fwrite(bytes.data(), 1, bytes.size(), fh);
        fclose(fh);
    }
};

TEST_F(GuiTransparent, PictureKindSetsTheTransparentBit)
{
    WritePictures();
    static guiImage_t img;
    struct {
        const char *file;
        bool transparent;
    } cases[] = {
        {"ring1555.bmp", true},
        {"ring565.bmp", false},
        {"missing.bmp", false},
    };
    for (auto &c : cases) {
        GUI_CreateImageOffset(&img, 0, 0, 9, 7, 0, 0, c.file, NULL, NULL);
        EXPECT_EQ(c.transparent, (img.header.flags & OBJ_TRANSPARENT) != 0) << c.file;
        GUI_RemoveObj((guiObject_t *)&img);
    }
    /* changing the picture takes the new one's kind, both ways */
    GUI_CreateImageOffset(&img, 0, 0, 9, 7, 0, 0, "ring565.bmp", NULL, NULL);
    GUI_ChangeImage(&img, "ring1555.bmp", 0, 0);
    EXPECT_TRUE(img.header.flags & OBJ_TRANSPARENT);
    GUI_ReplaceImage(&img, "ring565.bmp", 0, 0);
    EXPECT_FALSE(img.header.flags & OBJ_TRANSPARENT);
}

/* A transparent picture redrawn over whatever was under it: its box is
 * cleared first, so see-through pixels show the background, not old pixels. */
TEST_F(GuiTransparent, TransparentPictureRedrawsOverACleanBox)
{
    WritePictures();
    static guiImage_t img;
    GUI_CreateImageOffset(&img, 20, 10, 9, 7, 0, 0, "ring1555.bmp", NULL, NULL);
    GUI_RefreshScreen();
    std::string drawn = Area(19, 9, 11, 9);
    EXPECT_EQ("...........\n"
              "..#######..\n"
              ".#.......#.\n"
              ".#.......#.\n"
              ".#.......#.\n"
              ".#.......#.\n"
              ".#.......#.\n"
              "..#######..\n"
              "...........\n",
              drawn);
    LCD_FillRect(19, 9, 11, 9, 1);
    GUI_Redraw(&img);
    GUI_RefreshScreen();
    EXPECT_EQ(drawn, Area(19, 9, 11, 9));
}

TEST_F(GuiTransparent, GoldenTransparentStates)
{
    WritePictures();
    static guiImage_t img[2];
    static guiBarGraph_t bar[2];
    static s32 vals[2] = {2500, -5000};
    auto cb = [](guiObject_t *, s8, const void *) {};
    auto value = [](void *data) -> s32 { return *(s32 *)data; };
    /* plain and selected see-through pictures */
    GUI_CreateImageOffset(&img[0], 4, 4, 9, 7, 0, 0, "ring1555.bmp", cb, NULL);
    GUI_CreateImageOffset(&img[1], 20, 4, 9, 7, 0, 0, "ring1555.bmp", cb, NULL);
    GUI_SetSelected((guiObject_t *)&img[1]);
    /* bars whose lit background gives way to the screen's background */
    Display.bargraph.bg_color = 0xFFFF;
    Display.flags |= BAR_TRANSPARENT;
    GUI_CreateBarGraph(&bar[0], 4, 20, 60, 10, -10000, 10000, BAR_HORIZONTAL, value, &vals[0]);
    GUI_CreateBarGraph(&bar[1], 70, 4, 10, 50, -10000, 10000, BAR_VERTICAL, value, &vals[1]);
    LCD_FillRect(0, 0, 128, 64, 1);
    GUI_DrawScreen();
    /* a dirty refresh over old pixels gives the same picture */
    std::string full = TEST_FramePBM();
    LCD_FillRect(5, 21, 58, 8, 1);
    LCD_FillRect(71, 5, 8, 48, 1);
    GUI_Redraw(&bar[0]);
    GUI_Redraw(&bar[1]);
    GUI_RefreshScreen();
    ExpectFrame(full, "after a dirty refresh");
    ExpectGolden("gui_transparent");
}

} // namespace
