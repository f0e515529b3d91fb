/* The emulator window: the doubled frame, the read-outs and the keyboard. */
#include "config/modelfile.h"
#include "config/txfile.h"
#include "inputs.h"
#include "main.h"
#include "mixer.h"
#include "pages/128x64x1/pages.h"
#include "target/common/emu/desktop/tick.h"
#include "target/common/emu/emu.h"
#include "target/common/emu/keys.h"
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <stdlib.h>

static const int image_ypos = 100;

class mywin : public Fl_Window {
  public:
    mywin(int w, int h) : Fl_Window(w, h) {}
    int handle(int event) override;
};

class image_box : public Fl_Box {
  public:
    image_box(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
    void draw() override;
};

static mywin *main_window;
static image_box *image;

void image_box::draw()
{
    const int w = LCD_WIDTH * EMU_SCALE;
    EMU_ScaleFrame();
    fl_draw_image(gui.scaled_img, this->x(), this->y(), w, LCD_HEIGHT * EMU_SCALE, 3, w * 3);
}

int mywin::handle(int event)
{
    int shift = Fl::event_state(FL_SHIFT) ? 1 : 0;
    switch (event) {
    case FL_KEYDOWN:
        redraw();
#ifdef ORV_PROBE
        /* test-only build: F9 plays a 440 Hz request for 500 ms */
        if (Fl::event_key() == FL_F + 9) {
            SOUND_SetFrequency(440, 100);
            SOUND_Start(500, NULL);
            return 1;
        }
#endif
        EMU_KeyDown(Fl::event_key(), Fl::event_text(), shift);
        return 1;
    case FL_KEYUP:
        EMU_KeyUp(Fl::event_key(), Fl::event_text(), shift);
        return 1;
    case FL_PUSH:
    case FL_DRAG:
        EMU_MousePush(Fl::event_x(), Fl::event_y());
        return 1;
    case FL_RELEASE:
        EMU_MouseRelease();
        return 1;
    case FL_FOCUS:
    case FL_UNFOCUS:
        return 1;
    default:
        return Fl_Window::handle(event);
    }
}

/* Every key event of the emulator's window goes to its key handler before
 * FLTK routes it: with a read-out or no widget focused, FLTK would hand the
 * key elsewhere, and an Escape that nobody took closes the window (FLTK's
 * default). Here Escape is only ever EXIT. Other windows (the close dialog)
 * get their events as usual. */
static int dispatch_event(int event, Fl_Window *w)
{
    if (w == main_window && (event == FL_KEYDOWN || event == FL_KEYUP))
        return main_window->handle(event);
    return Fl::handle_(event, w);
}

static void close_window(Fl_Widget *widget, void *param)
{
    (void)widget;
    (void)param;
    char label[64];
    snprintf(label, sizeof(label), "%s && %s\n", _tr("Save"), _tr("Exit"));
    int choice = fl_choice(" ", label, _tr("Exit"), NULL);
    /* saving is firmware work: take it back from an idle-time tick first */
    TICK_SetIdle(0);
    /* in the USB mode of start-up nothing was read, so nothing is saved */
    if (choice == 0 && MAIN_SettingsLoaded()) {
        PAGE_Test(); /* a running range test gives the model its own power back first */
        CONFIG_SaveModelIfNeeded();
        CONFIG_SaveTxIfNeeded();
    }
    PWR_Shutdown();
}

static void set_text(Fl_Output *o, s32 value, const char *kind, int idx)
{
    (void)kind;
    (void)idx;
    char txt[32];
    snprintf(txt, sizeof(txt), "%6.2f%%", value * 100.0 / 10000);
    if (!o->value() || strcmp(o->value(), txt) != 0) {
        o->value(txt);
#ifdef ORV_PROBE
        /* test-only build: report every read-out change on the console */
        char line[64];
        int n = snprintf(line, sizeof(line), "readout %s%d = %s\n", kind, idx, txt);
        printstr(line, n);
#endif
    }
}

/* The values the read-outs show: a value is formatted only when it changed,
 * since this runs on every pass of the window system's event loop. */
static s32 shown_raw[22], shown_ch[12];
static u8 shown_any;

static void update_channels(void *param)
{
    (void)param;
    if (!gui.final[11])
        return;
    for (int i = 0; i < 22; i++) {
        s32 v = CHAN_ReadInput(i + 1);
        if (!shown_any || v != shown_raw[i])
            set_text((Fl_Output *)gui.raw[i], v, "raw", i + 1);
        shown_raw[i] = v;
    }
    for (int i = 0; i < 12; i++) {
        s32 v = Channels[i];
        if (!shown_any || v != shown_ch[i])
            set_text((Fl_Output *)gui.final[i], v, "ch", i + 1);
        shown_ch[i] = v;
    }
    shown_any = 1;
#ifdef ORV_PROBE
    static u32 last_buttons = 0xFFFFFFFF;
    if (gui.buttons != last_buttons) {
        last_buttons = gui.buttons;
        char line[32];
        int n = snprintf(line, sizeof(line), "buttons %05x\n", (unsigned)gui.buttons);
        printstr(line, n);
    }
#endif
}

static char labels[34][16];

/* A read-out's width for its widest value ("-100.00%"; a channel reaches
 * -150.00%, as wide) in its font, and at least `base`: a narrower field
 * cut the text off. */
static int readout_width(int base)
{
    fl_font(FL_HELVETICA, 10);
    int need = (int)(fl_width("-150.00%") + 0.999) + Fl::box_dw(FL_DOWN_BOX) + 6;
    return need > base ? need : base;
}

void LCD_Init(void)
{
    Fl::visual(FL_RGB);
    const int w = LCD_WIDTH * EMU_SCALE, h = LCD_HEIGHT * EMU_SCALE;
    const int win_h = h > 328 ? h : 328;
    const int raw_w = readout_width(60), ch_w = readout_width(50);
    int win_w = w + 340;
    if (526 + raw_w > win_w)
        win_w = 526 + raw_w;
    if (536 + ch_w > win_w)
        win_w = 536 + ch_w;
    main_window = new mywin(win_w, win_h);
    main_window->label("Orvalinth Devo 12E");
    image = new image_box(0, image_ypos, w, h);
    memset(&gui, 0, sizeof(gui));
    for (int i = 0; i < 22; i++) {
        char name[32];
        if (i <= 3)
            strlcpy(name, tx_stick_names[i], sizeof(name));
        else
            INPUT_SourceName(name, i + 1);
        /* the label buffer holds 16 bytes; a long name is cut */
        strlcpy(labels[i], name, 16);
        tfp_snprintf(labels[i] + strlen(labels[i]), 16 - (int)strlen(labels[i]), " [%s]", emu_shortcuts[i]);
        int x = i <= 10 ? 366 : 526;
        int y = i <= 10 ? 20 * i + 5 : 20 * i - 215;
        Fl_Output *o = new Fl_Output(x, y, raw_w, 15, labels[i]);
        o->textsize(10);
        o->labelsize(10);
        gui.raw[i] = o;
    }
    for (int i = 0; i < 4; i++) {
        for (int col = 0; col < 3; col++) {
            int ch = i + 4 * col;
            snprintf(labels[22 + ch], 16, "Ch%d", ch + 1);
            Fl_Output *o = new Fl_Output(316 + 110 * col, 243 + 20 * i, ch_w, 15, labels[22 + ch]);
            o->textsize(10);
            o->labelsize(10);
            gui.final[ch] = o;
        }
    }
    main_window->end();
    Fl::event_dispatch(dispatch_event);
    main_window->show();
    main_window->callback(close_window);
    Fl::add_check(update_channels);
    Fl::wait();
    /* A key already held when the window appears sends no key event: ENTER
     * held at start-up (USB mode) is read from the keyboard's state. */
    if (Fl::get_key(FL_Enter) || Fl::get_key(FL_KP_Enter))
        EMU_KeyDown(FL_Enter, "\r", 0);
    gui.last_redraw = CLOCK_getms();
    gui.init = 1;
}

void EMU_CheckEvents(void) { Fl::check(); }
void EMU_Flush(void) { Fl::flush(); }
void EMU_ShowFrame(void)
{
    if (image)
        image->redraw();
    Fl::check();
}
