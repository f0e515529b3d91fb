/* Labels, buttons, images and rectangles. */
#include "gui_fixture.h"

namespace {

// Checks how labels, buttons, images and rectangles look and react, by comparing the simulated
// screen with expected pixels. Expected frames come from three sources: direct LCD calls, small
// pixel drawings written in the test, and stored golden pictures. A test that builds its reference
// with LCD calls does so before the widget is refreshed, since both share one screen and the
// reference step wipes it. Redraw flags are checked after a refresh has cleared them, so that a
// later change is what sets them.
class GuiWidgets : public GuiTest {};

/* Text width as the label measures it (one spacing pixel after the last glyph). */
static u16 TextWidth(const char *s)
{
    u16 w, h;
    // The measurement depends on the font currently set in the LCD layer, so the label font is
    // chosen first.
    LCD_SetFont(Display.font[DEFAULT_FONT].font);
    LCD_GetStringDimensions((const u8 *)s, &w, &h);
    return w;
}

/* The frame of text printed alone at (x, y) in a colour. */
static std::string Reference(int x, int y, const char *s, u16 color = 0xFFFF)
{
    LCD_Clear(0);
    LCD_SetFont(Display.font[DEFAULT_FONT].font);
    LCD_SetFontColor(color);
    LCD_PrintStringXY(x, y, s);
    std::string f = TEST_FramePBM();
    // The screen is left blank for the widget under test. Calling this after the widget has been
    // drawn would erase what is to be compared.
    LCD_Clear(0);
    return f;
}

TEST_F(GuiWidgets, ZeroWidthBoxLabelDrawsAsPlainTextOnePixelRight)
{
    static guiLabel_t l;
    LabelDesc d = Desc(LABEL_BOX);
    // With width 0 there is nothing to draw a box around, so LABEL_BOX turns into LABEL_NO_BOX.
    // The null press callback also leaves the label unselectable.
    GUI_CreateLabelBox(&l, 20, 10, 0, 9, &d, NULL, NULL, "Name");
    EXPECT_EQ(LABEL_NO_BOX, l.desc.style);
    EXPECT_FALSE(l.header.flags & OBJ_SELECTABLE);
    u16 w, h;
    Measure("Name", &w, &h);
    // Text starts one pixel right of x, and the spare height is halved with rounding up: a text 7
    // high in 9 gives (9 - 7 + 1) / 2 = 1, so y is 11.
    std::string want = Reference(21, 10 + (9 - h + 1) / 2, "Name");
    GUI_RefreshScreen();
    ExpectFrame(want);
}

TEST_F(GuiWidgets, UnderlineKeepsItsStyleAtZeroSize)
{
    static guiLabel_t l;
    LabelDesc d = Desc(LABEL_UNDERLINE);
    GUI_CreateLabelBox(&l, 0, 0, 0, 0, &d, NULL, NULL, "U");
    // Unlike LABEL_BOX above, an underline label is not turned into plain text when its size is
    // zero.
    EXPECT_EQ(LABEL_UNDERLINE, l.desc.style);
}

TEST_F(GuiWidgets, TextPositionByStyle)
{
    /* A box 40 wide and 12 high at (10, 20); where the text starts. */
    const char *txt = "Ab";
    // Right and centred labels reckon with one pixel more than the measured width. For tw = 13,
    // right-aligned text starts at 10 + 40 - 13 = 37 and centred text at 10 + 14 + 1 = 25.
    int tw = TextWidth(txt) + 1;
    u16 w, h;
    Measure(txt, &w, &h);
    int ty = 20 + (12 - h + 1) / 2;
    struct {
        enum LabelType style;
        int x;
    } cases[] = {
        {LABEL_RIGHT, 10 + 40 - tw},
        {LABEL_LEFT, 11},
        {LABEL_NO_BOX, 11},
        {LABEL_CENTER, 10 + (40 - tw + 1) / 2 + 1},
        {LABEL_TRANSPARENT, 10 + (40 - tw + 1) / 2 + 1},
    };
    for (auto &c : cases) {
        // The same static label is created again for each style, so it must leave the object list
        // first.
        GUI_RemoveAllObjects();
        LCD_Clear(0);
        static guiLabel_t l;
        LabelDesc d = Desc(c.style);
        GUI_CreateLabelBox(&l, 10, 20, 40, 12, &d, NULL, NULL, txt);
        std::string want = Reference(c.x, ty, txt);
        GUI_RefreshScreen();
        ExpectFrame(want, "style " + std::to_string(c.style));
    }
}

TEST_F(GuiWidgets, RightLabelFortyWideWithTwentyWideText)
{
    /* Build a text that measures 20 (21 with the extra pixel): it starts at x + 19. */
    static char txt[16];
    // The font's glyph widths are not fixed here, so a suitable text is searched for: m copies of
    // one character followed by n of another. At most 12 characters are written, which leaves room
    // for the terminator in txt[16].
    bool found = false;
    const char set[] = "il1.:!aAbBmMwW ";
    for (const char *p = set; *p && !found; p++)
        for (const char *q = set; *q && !found; q++)
            for (int m = 0; m <= 6 && !found; m++)
                for (int n = 0; n <= 6 && !found; n++) {
                    // Clearing the buffer first removes the tail of a longer earlier attempt and
                    // ends the new text with a zero.
                    memset(txt, 0, sizeof(txt));
                    memset(txt, *p, m);
                    memset(txt + m, *q, n);
                    // The txt[0] test rejects the empty text that m = n = 0 produces. Once found
                    // is set, the loop conditions stop before txt can be overwritten.
                    found = txt[0] && TextWidth(txt) == 20;
                }
    ASSERT_TRUE(found) << "no 20-pixel text in this font";
    static guiLabel_t l;
    LabelDesc d = Desc(LABEL_RIGHT);
    GUI_CreateLabelBox(&l, 30, 0, 40, 10, &d, NULL, NULL, txt);
    u16 w, h;
    Measure(txt, &w, &h);
    // 40 - (20 + 1) = 19, so the text ends one pixel before the right edge of the box.
    std::string want = Reference(30 + 19, (10 - h + 1) / 2, txt);
    GUI_RefreshScreen();
    ExpectFrame(want);
}

/* Text longer than its widget is cut at the widget's box: every pixel outside
 * the box keeps what was there (a neighbour's drawing), for each kind of
 * widget that draws text. */
static const char *long_text_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)dir;
    // The selector's data pointer is the text itself, so the same long string is shown whatever
    // step is asked for.
    return (const char *)data;
}

// Does nothing when called; it is passed so that the label becomes selectable.
static void pressed_cb(guiObject_t *, s8, const void *) {}

TEST_F(GuiWidgets, TextIsCutAtItsWidgetsBox)
{
    const char *txt = "WWWWWWWWWWWWWWWWWWWWWWWWWWWW"; /* far wider than 40 */
    const int x = 30, y = 20, w = 40, h = 12;
    // The position in this table decides which widget is built: 0 to 2 are labels, with 2 centred,
    // 3 is the button and 4 the selector. Reordering the entries would put the wrong names on the
    // cases.
    struct {
        const char *what;
        bool selected;
    } kinds[] = {
        {"label", false}, {"selected label", true}, {"centred label", false}, {"button", false}, {"selector", false}};
    for (size_t k = 0; k < sizeof(kinds) / sizeof(kinds[0]); k++) {
        SCOPED_TRACE(kinds[k].what);
        GUI_RemoveAllObjects();
        GUI_SelectionNotify(NULL);
        /* a neighbour's pattern all round the box */
        LCD_Clear(0);
        for (int j = 0; j < 64; j++)
            for (int i = 0; i < 128; i++)
                if ((i + j) % 3 == 0)
                    LCD_DrawPixelXY(i, j, 0xFFFF);
        // The snapshot is stored row by row, so pixel (i, j) is found again at j * 128 + i.
        std::vector<int> before;
        for (int j = 0; j < 64; j++)
            for (int i = 0; i < 128; i++)
                before.push_back(TEST_Pixel(i, j));
        static guiLabel_t l;
        static guiButton_t b;
        static guiTextSelect_t t;
        LabelDesc d = Desc(k == 2 ? LABEL_CENTER : LABEL_LEFT);
        guiObject_t *obj;
        if (k < 3)
            obj = GUI_CreateLabelBox(&l, x, y, w, h, &d, NULL, kinds[k].selected ? pressed_cb : NULL, txt);
        else if (k == 3)
            obj = GUI_CreateButtonPlateText(&b, x, y, w, h, &d, NULL, 0xFFFF, NULL, txt);
        else
            obj = GUI_CreateTextSelectPlate(&t, x, y, w, h, &d, NULL, long_text_cb, (void *)txt);
        if (kinds[k].selected)
            GUI_SetSelected(obj);
        // Only the objects are drawn here. GUI_DrawScreen would clear the whole screen and with it
        // the pattern that shows stray pixels.
        GUI_DrawObjects();
        int inside = 0;
        for (int j = 0; j < 64; j++)
            for (int i = 0; i < 128; i++) {
                bool in_box = i >= x && i < x + w && j >= y && j < y + h;
                if (in_box)
                    inside += TEST_Pixel(i, j);
                else
                    ASSERT_EQ(before[j * 128 + i], TEST_Pixel(i, j)) << "(" << i << ", " << j << ")";
            }
        EXPECT_GT(inside, 0) << "the text shows inside its box";
    }
}

TEST_F(GuiWidgets, SelectedPlainLabelIsInverted)
{
    static guiLabel_t l;
    LabelDesc d = Desc(LABEL_NO_BOX);
    auto press = [](guiObject_t *, s8, const void *) {};
    GUI_CreateLabelBox(&l, 8, 8, 50, 10, &d, NULL, press, "Sel");
    GUI_SetSelected((guiObject_t *)&l);
    u16 w, h;
    Measure("Sel", &w, &h);
    LCD_Clear(0);
    // The expected frame is a lit box with the text printed in colour 0, starting one pixel inside
    // the left edge at 9.
    LCD_FillRect(8, 8, 50, 10, 1);
    LCD_SetFontColor(0);
    LCD_PrintStringXY(9, 8 + (10 - h + 1) / 2, "Sel");
    std::string want = TEST_FramePBM();
    LCD_Clear(0);
    GUI_RefreshScreen();
    ExpectFrame(want);
}

TEST_F(GuiWidgets, TallBracketBoxGetsTopAndBottomBrackets)
{
    static guiLabel_t l;
    LabelDesc d = Desc(LABEL_BRACKET);
    // The empty text leaves only the brackets to be drawn, so the pixel patterns do not depend on
    // the font.
    GUI_CreateLabelBox(&l, 0, 0, 10, 30, &d, NULL, NULL, "");
    GUI_RefreshScreen();
    /* top: (0,2)-(2,0), (2,0)-(7,0), (7,0)-(9,2); the sides stay empty */
    EXPECT_EQ("..######..\n"
              ".#......#.\n"
              "#........#\n"
              "..........\n",
              Area(0, 0, 10, 4));
    EXPECT_EQ("..........\n"
              "#........#\n"
              ".#......#.\n"
              "..######..\n",
              Area(0, 26, 10, 4));
    // Rows 4 to 25 are checked here, between the four rows compared at the top and the four at the
    // bottom: 4 + 22 + 4 = 30.
    EXPECT_EQ(0, CountOn(0, 4, 10, 22));
}

TEST_F(GuiWidgets, WideBracketBoxGetsSideBrackets)
{
    static guiLabel_t l;
    LabelDesc d = Desc(LABEL_BRACKET);
    // At 20 by 8 the brackets stand at the left and right, each three pixels deep, while the 10 by
    // 30 box above has them at top and bottom.
    GUI_CreateLabelBox(&l, 0, 0, 20, 8, &d, NULL, NULL, "");
    GUI_RefreshScreen();
    EXPECT_EQ("..#..............#..\n"
              ".#................#.\n"
              "#..................#\n"
              "#..................#\n"
              "#..................#\n"
              "#..................#\n"
              ".#................#.\n"
              "..#..............#..\n",
              Area(0, 0, 20, 8));
}

TEST_F(GuiWidgets, SetLabelDescRedrawsOnlyOnChange)
{
    static guiLabel_t l;
    LabelDesc d = Desc(LABEL_LEFT);
    GUI_CreateLabelBox(&l, 0, 0, 40, 10, &d, NULL, NULL, "x");
    GUI_RefreshScreen();
    // A copy at another address shows that the descriptor's contents are compared, not its
    // pointer.
    LabelDesc same = d;
    GUI_SetLabelDesc(&l, &same);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw((guiObject_t *)&l));
    LabelDesc other = d;
    other.style = LABEL_INVERTED;
    GUI_SetLabelDesc(&l, &other);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw((guiObject_t *)&l));
    EXPECT_EQ(LABEL_INVERTED, l.desc.style);
}

TEST_F(GuiWidgets, LabelFontZeroTakesTheDefaultStyleFont)
{
    static guiLabel_t l;
    LabelDesc d = Desc(LABEL_LEFT);
    // Font 0 means no choice was made; the label's own descriptor then holds the default font.
    d.font = 0;
    GUI_CreateLabelBox(&l, 0, 0, 40, 10, &d, NULL, NULL, "x");
    EXPECT_EQ(Display.font[DEFAULT_FONT].font, l.desc.font);
}

/* Every label style, plain (left) and selected (right). */
TEST_F(GuiWidgets, GoldenLabelStyles)
{
    static const enum LabelType styles[] = {
        LABEL_NO_BOX, LABEL_CENTER,  LABEL_FILL,    LABEL_TRANSPARENT, LABEL_LEFT,     LABEL_RIGHT,
        LABEL_BOX,    LABEL_SQUAREBOX, LABEL_BRACKET, LABEL_UNDERLINE,  LABEL_INVERTED,
    };
    // Two styles share a row of 10 pixels, each in a 64-pixel half: i = 5 lands at (64, 20) and
    // the last, i = 10, at (0, 50). The bound must match the number of styles, and a thirteenth
    // would start at y = 60 and run off the screen.
    for (int i = 0; i < 11; i++) {
        LabelDesc d = Desc(styles[i], styles[i] == LABEL_FILL ? 0xFFFF : 0);
        // A filled label has a lit background, so its text needs colour 0 to be visible.
        if (styles[i] == LABEL_FILL)
            d.font_color = 0;
        int x = (i % 2) * 64, y = (i / 2) * 10;
        GUI_DrawLabelHelper(x, y, 30, 9, "Ab1", &d, 0);
        GUI_DrawLabelHelper(x + 32, y, 30, 9, "Ab1", &d, 1);
    }
    ExpectGolden("gui_labels");
}

/* ---- buttons ---- */

static int button_calls;
static int button_long;
// The long-press flag is read inside the callback, because that is where a page would ask for it;
// the test then checks the value seen at that moment.
static void button_cb(guiObject_t *obj, const void *data)
{
    (void)data;
    button_calls++;
    button_long = GUI_IsButtonLongPress(obj);
}

TEST_F(GuiWidgets, ButtonActsOnReleaseAndKnowsAboutLongPress)
{
    // The counter is static and keeps its value between tests, so it starts from zero here.
    button_calls = 0;
    static guiButton_t b;
    GUI_CreateButton(&b, 0, 0, BUTTON_DEVO10, NULL, 0, button_cb, "Go");
    EXPECT_EQ(37, b.header.box.width);
    EXPECT_EQ(15, b.header.box.height);
    GUI_SetSelected((guiObject_t *)&b);
    /* short press */
    Down(BUT_ENTER);
    EXPECT_EQ(0, button_calls);
    Up(BUT_ENTER);
    EXPECT_EQ(1, button_calls);
    EXPECT_EQ(0, button_long);
    /* long press: one call, on release, which sees the long press */
    Down(BUT_ENTER);
    Hold(800);
    // The count is still 1 while the button is held past the long press; the second call has to
    // wait for the release.
    EXPECT_EQ(1, button_calls);
    Up(BUT_ENTER);
    EXPECT_EQ(2, button_calls);
    EXPECT_EQ(1, button_long);
}

TEST_F(GuiWidgets, ButtonTouchResults)
{
    static guiButton_t b;
    GUI_CreateButton(&b, 0, 0, BUTTON_DEVO10, NULL, 0, NULL, "Go");
    // The handler is called directly with 0 for a press, 1 for a long press and -1 for a release.
    // A result of 1 means the event was taken and 0 that it was passed on.
    EXPECT_EQ(1, GUI_TouchButton((guiObject_t *)&b, 0));
    EXPECT_EQ(0, GUI_IsButtonLongPress((guiObject_t *)&b));
    EXPECT_EQ(0, GUI_TouchButton((guiObject_t *)&b, 1)); /* long press is passed on */
    EXPECT_EQ(1, GUI_IsButtonLongPress((guiObject_t *)&b));
    EXPECT_EQ(1, GUI_TouchButton((guiObject_t *)&b, -1)); /* no callback: still taken */
    EXPECT_EQ(1, GUI_TouchButton((guiObject_t *)&b, 0));
    EXPECT_EQ(0, GUI_IsButtonLongPress((guiObject_t *)&b)); /* a new press clears it */
}

TEST_F(GuiWidgets, ButtonEnableChangesOnlyTheOutline)
{
    static guiButton_t b;
    GUI_CreateButton(&b, 0, 0, BUTTON_DEVO10, NULL, 0, NULL, "Go");
    EXPECT_TRUE(GUI_IsButtonEnabled((guiObject_t *)&b));
    GUI_RefreshScreen();
    // Enabling a button that is already enabled changes nothing, so the flag cleared by the
    // refresh has to stay clear.
    GUI_ButtonEnable((guiObject_t *)&b, 1);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw((guiObject_t *)&b));
    // Counted before the outline goes, as the baseline for the lower pixel count after disabling.
    int with_outline = CountOn(0, 0, 37, 15);
    GUI_ButtonEnable((guiObject_t *)&b, 0);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw((guiObject_t *)&b));
    GUI_RefreshScreen();
    EXPECT_EQ(0, CountOn(0, 0, 37, 1)); /* no top edge any more */
    EXPECT_LT(CountOn(0, 0, 37, 15), with_outline);
    EXPECT_GT(CountOn(0, 0, 37, 15), 0); /* the text stays */
}

TEST_F(GuiWidgets, ButtonSizes)
{
    EXPECT_EQ(37, GUI_ButtonWidth(BUTTON_DEVO10));
    EXPECT_EQ(15, GUI_ButtonHeight(BUTTON_DEVO10));
    // Of the types tried here, BUTTON_DEVO10 alone has a size; the others report 0 by 0.
    for (enum ButtonType t : {BUTTON_96, BUTTON_48, BUTTON_96x16, BUTTON_64x16, BUTTON_48x16, BUTTON_32x16}) {
        EXPECT_EQ(0, GUI_ButtonWidth(t));
        EXPECT_EQ(0, GUI_ButtonHeight(t));
    }
}

TEST_F(GuiWidgets, GoldenButtons)
{
    static guiButton_t b[4];
    GUI_CreateButton(&b[0], 2, 2, BUTTON_DEVO10, NULL, 0, NULL, "Ok");
    GUI_CreateButton(&b[1], 44, 2, BUTTON_DEVO10, NULL, 0, NULL, "Cancel");
    GUI_CreateButton(&b[2], 86, 2, BUTTON_DEVO10, NULL, 0, NULL, "Off");
    GUI_ButtonEnable((guiObject_t *)&b[2], 0);
    LabelDesc d = Desc(LABEL_CENTER);
    GUI_CreateButtonPlateText(&b[3], 2, 24, 60, 20, &d, NULL, 0, NULL, "Plate");
    // The three standard buttons show the plain, selected and disabled looks side by side, with
    // the plate below as a button of free size.
    GUI_SetSelected((guiObject_t *)&b[1]);
    GUI_DrawScreen();
    ExpectGolden("gui_buttons");
}

/* ---- images ---- */

TEST_F(GuiWidgets, ImagesDrawSelectFrameAndChange)
{
    // A writable buffer is needed because the test later puts another file name at the same
    // address.
    static char name[32];
    strcpy(name, "media/toggle0.bmp");
    u16 w = 0, h = 0;
    ASSERT_TRUE(LCD_ImageDimensions(name, &w, &h));
    static guiImage_t img;
    auto cb = [](guiObject_t *, s8, const void *) {};
    GUI_CreateImageOffset(&img, 10, 10, w, h, 0, 0, name, cb, NULL);
    EXPECT_TRUE(img.header.flags & OBJ_SELECTABLE);
    GUI_RefreshScreen();
    LCD_Clear(0);
    LCD_DrawWindowedImageFromFile(10, 10, name, w, h, 0, 0);
    std::string plain = TEST_FramePBM();
    LCD_Clear(0);
    // The first refresh left the image clean, so it must be marked again or nothing would be drawn
    // on the cleared screen.
    GUI_Redraw(&img);
    GUI_RefreshScreen();
    ExpectFrame(plain);

    GUI_SetSelected((guiObject_t *)&img);
    GUI_RefreshScreen();
    // The selection frame lies one pixel outside the image: it starts at 10 - 1 = 9 and is w + 2
    // wide.
    EXPECT_EQ(w + 2, CountOn(9, 9, w + 2, 1)); /* the frame's top edge */

    /* Same name, same offsets: nothing to do. */
    GUI_ChangeImage(&img, name, 0, 0);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw((guiObject_t *)&img));
    /* The same buffer holding a new name is seen through the name's CRC. */
    strcpy(name, "media/toggle1.bmp");
    GUI_ChangeImage(&img, name, 0, 0);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw((guiObject_t *)&img));
    // The stored CRC is that of the new name, so the next call with unchanged contents can be
    // recognised.
    EXPECT_EQ(Crc(name, strlen(name)), img.crc);
    GUI_RefreshScreen();
    /* New offsets alone also redraw. */
    GUI_ChangeImage(&img, name, 1, 0);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw((guiObject_t *)&img));
}

TEST_F(GuiWidgets, ReplaceImageTakesTheNewSizeAndClearsTheRest)
{
    u16 w = 0, h = 0;
    ASSERT_TRUE(LCD_ImageDimensions("media/toggle0.bmp", &w, &h));
    static guiImage_t img;
    GUI_CreateImageOffset(&img, 0, 0, w + 20, h + 10, 0, 0, "media/toggle0.bmp", NULL, NULL);
    EXPECT_FALSE(img.header.flags & OBJ_SELECTABLE);
    GUI_RefreshScreen();
    // The whole old area is lit first, so any part that is not cleared would show up in the counts
    // below.
    LCD_FillRect(0, 0, w + 20, h + 10, 1);
    GUI_ReplaceImage(&img, "media/toggle1.bmp", 0, 0);
    // The size was measured on toggle0.bmp but the image now shows toggle1.bmp, so this check
    // relies on both pictures having the same dimensions.
    EXPECT_EQ(w, img.header.box.width);
    EXPECT_EQ(h, img.header.box.height);
    // The counts follow without a refresh, so GUI_ReplaceImage has to clear the freed strips
    // itself.
    EXPECT_EQ(0, CountOn(0, h, w + 20, 10)); /* strip below */
    EXPECT_EQ(0, CountOn(w, 0, 20, h));      /* strip to the right */
}

TEST_F(GuiWidgets, ImageWithAMissingFileDrawsNothingAndDoesNotCrash)
{
    static guiImage_t img;
    GUI_CreateImageOffset(&img, 0, 0, 20, 20, 0, 0, "media/none.bmp", NULL, NULL);
    GUI_RefreshScreen();
    // The area is two pixels larger each way than the 20 by 20 widget, so marks just past its
    // right and bottom edges are caught too.
    EXPECT_EQ(0, CountOn(0, 0, 22, 22));
}

/* ---- rectangles ---- */

TEST_F(GuiWidgets, RectangleFillAndOutline)
{
    struct {
        enum LabelType style;
        u16 fill, outline;
        int inside, edge; /* lit pixels inside a 10x10 box and on its top edge */
    } cases[] = {
        {LABEL_FILL, 0xFFFF, 0xFFFF, 64, 10},      /* equal colours: filled, no separate outline */
        {LABEL_FILL, 0xFFFF, 0, 64, 0},            /* filled, outline drawn in colour 0 */
        {LABEL_FILL, 0, 0xFFFF, 0, 10},            /* empty inside, outlined */
        {LABEL_TRANSPARENT, 0xFFFF, 0xFFFF, 0, 10}, /* cleared, then outlined */
    };
    for (auto &c : cases) {
        GUI_RemoveAllObjects();
        LCD_Clear(0);
        // Lit pixels beforehand make clearing visible: an area that was merely skipped would still
        // count as lit.
        LCD_FillRect(0, 0, 10, 10, 1); /* what was there before */
        static guiRect_t r;
        LabelDesc d = Desc(c.style, c.fill);
        d.outline_color = c.outline;
        GUI_CreateRect(&r, 0, 0, 10, 10, &d);
        GUI_Redraw(&r);
        GUI_RefreshScreen();
        // A 10 by 10 box has 8 * 8 = 64 pixels inside its outline, and its top edge is 10 wide.
        EXPECT_EQ(c.inside, CountOn(1, 1, 8, 8)) << "style " << c.style << " fill " << c.fill;
        EXPECT_EQ(c.edge, CountOn(0, 0, 10, 1)) << "style " << c.style << " fill " << c.fill;
    }
}

TEST_F(GuiWidgets, RectangleCallbackRunsAfterEachDraw)
{
    static int calls;
    // The counter is static so that the lambda can use it without a capture, which lets it be
    // passed as a plain function pointer.
    calls = 0;
    static guiRect_t r;
    LabelDesc d = Desc(LABEL_FILL, 0xFFFF);
    GUI_CreateRectCB(&r, 0, 0, 10, 10, &d, [](guiObject_t *, const void *data) {
        calls++;
        /* draws after the rectangle: a cleared pixel in the fill stays cleared */
        LCD_DrawPixelXY(5, 5, 0);
        EXPECT_EQ(nullptr, data);
    }, NULL);
    GUI_RefreshScreen();
    EXPECT_EQ(1, calls);
    // If the callback ran before the fill, this pixel would be lit again; its neighbour at (4, 5)
    // proves that the fill took place.
    EXPECT_EQ(0, TEST_Pixel(5, 5));
    EXPECT_EQ(1, TEST_Pixel(4, 5));
}

TEST_F(GuiWidgets, GoldenImagesAndRectangles)
{
    static guiImage_t img[3];
    static guiRect_t rect[3];
    auto cb = [](guiObject_t *, s8, const void *) {};
    /* a model icon, one picture of a strip (window 8 x 11 at offset 16), a hidden one */
    GUI_CreateImageOffset(&img[0], 2, 2, 52, 36, 0, 0, "modelico/plane.bmp", cb, NULL);
    GUI_CreateImageOffset(&img[1], 60, 4, 8, 11, 16, 0, "media/toggle0.bmp", cb, NULL);
    GUI_CreateImageOffset(&img[2], 74, 2, 52, 36, 0, 0, "modelico/heli.bmp", cb, NULL);
    GUI_SetHidden((guiObject_t *)&img[2], 1);
    // The three descriptors give a filled rectangle, an empty one with an outline and a
    // transparent one.
    LabelDesc fill = Desc(LABEL_FILL, 0xFFFF), outline = Desc(LABEL_FILL, 0),
              clear = Desc(LABEL_TRANSPARENT, 0xFFFF);
    GUI_CreateRect(&rect[0], 2, 40, 30, 20, &fill);
    GUI_CreateRect(&rect[1], 36, 40, 30, 20, &outline);
    GUI_CreateRect(&rect[2], 70, 40, 30, 20, &clear);
    GUI_SetSelected((guiObject_t *)&img[1]);
    LCD_FillRect(0, 0, 128, 64, 1); /* the whole-screen clear must take this away */
    GUI_DrawScreen();
    ExpectGolden("gui_images_rects");
}

} // namespace
