/* PPM output on the trainer port: one pulse per channel, its width the
 * channel's value around a centre width, separated by a fixed low time. The
 * board's PWM timer turns the pulse list into the signal; no radio module. */
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/family.h"
#include "target.h"

#define PPM_MAX_CHANNELS 12
#define PPM_NUMCHAN_NO_OPTIONS 10 /* what NUMCHAN answers before the options are set */
#define PPM_DEFAULT_NUMCHAN 6
#define FIRST_DELAY 1000
#define FRAME_PERIOD 3000 /* us between two pulse lists handed to the timer */

enum { OPT_CENTER_PW = 0, OPT_DELTA_PW, OPT_NOTCH_PW, OPT_FRAME_SIZE };

/* Defaults a model gets while "Center PW" is 0 (a model new to PPM). */
#define DEFAULT_CENTER_PW 1100
#define DEFAULT_DELTA_PW 400
#define DEFAULT_NOTCH_PW 400
#define DEFAULT_FRAME_SIZE 22500

/* Steps: 3276810 is 10 with a long step of 50, 32768100 100 and 500. */
static const char *const ppm_opts[] = {
    "Center PW",  "1000",  "1800",  "3276810",  NULL, /* OPT_CENTER_PW */
    "Delta PW",   "100",   "700",   "3276810",  NULL, /* OPT_DELTA_PW */
    "Notch PW",   "100",   "500",   "3276810",  NULL, /* OPT_NOTCH_PW */
    "Frame Size", "10000", "30000", "32768100", NULL, /* OPT_FRAME_SIZE */
    NULL,
};

/* One width per channel, then the 0 that ends the list (read by the board's
 * timer while the next frame is being built). */
static volatile u16 pulses[PPM_MAX_CHANNELS + 1];
static u8 num_channels;

/* A model new to PPM ("Center PW" 0) gets the defaults; values a model file
 * left outside their ranges are brought back to the nearest limit. */
static uintptr_t check_options(void)
{
    if (!Model.proto_opts[OPT_CENTER_PW]) {
        Model.proto_opts[OPT_CENTER_PW] = DEFAULT_CENTER_PW;
        Model.proto_opts[OPT_DELTA_PW] = DEFAULT_DELTA_PW;
        Model.proto_opts[OPT_NOTCH_PW] = DEFAULT_NOTCH_PW;
        Model.proto_opts[OPT_FRAME_SIZE] = DEFAULT_FRAME_SIZE;
    }
    return PROTO_CheckOptions(ppm_opts);
}

static u16 ppmout_cb(void)
{
    for (int i = 0; i < num_channels; i++) {
        s32 width = PROTO_ScaleCentred(Channels[i], Model.proto_opts[OPT_DELTA_PW], Model.proto_opts[OPT_CENTER_PW]);
        /* the widths are not limited, except that a width of 0 would end the
         * list early and one outside 16 bits would wrap */
        pulses[i] = (u16)PROTO_Limit(width, 1, 0xFFFF);
    }
    pulses[num_channels] = 0;
    PPM_Enable((unsigned)Model.proto_opts[OPT_NOTCH_PW], pulses);
    return FRAME_PERIOD;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    /* the trainer port is taken by the PPM input */
    if (Model.num_ppmin >> 6)
        return;
    PWM_Initialize();
    num_channels = Model.num_channels < PPM_MAX_CHANNELS ? Model.num_channels : PPM_MAX_CHANNELS;
    check_options();
    CLOCK_StartTimer(FIRST_DELAY, ppmout_cb);
}

/* The channels that fit the frame: (Frame Size - Notch PW) over the longest
 * channel period (Center PW + Delta PW + Notch PW). */
static int channels_in_frame(void)
{
    const s16 *o = Model.proto_opts;
    if (!o[OPT_CENTER_PW])
        return PPM_NUMCHAN_NO_OPTIONS;
    s32 period = (s32)o[OPT_CENTER_PW] + o[OPT_DELTA_PW] + o[OPT_NOTCH_PW];
    /* a model file may hold any 16-bit value: a period of 0 or less fits no
     * sensible frame, so the count falls back to all channels */
    if (period <= 0)
        return PPM_MAX_CHANNELS;
    s32 n = ((s32)o[OPT_FRAME_SIZE] - o[OPT_NOTCH_PW]) / period;
    return n > PPM_MAX_CHANNELS || n < 0 ? PPM_MAX_CHANNELS : (int)n;
}

uintptr_t PPMOUT_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_DEINIT: PWM_Stop(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN: return (uintptr_t)channels_in_frame();
    case PROTOCMD_DEFAULT_NUMCHAN: return PPM_DEFAULT_NUMCHAN;
    case PROTOCMD_GETOPTIONS: return check_options();
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
