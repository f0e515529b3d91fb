/* The transmitter as a USB joystick: eight axes from channels 1-8 and four
 * buttons from channels 9-12 in a 9-byte report, sent through the board's USB
 * device whenever it has taken the previous one. No radio module. */
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/family.h"
#include "target.h"

#define HID_AXES 8
#define HID_BUTTONS 4
#define HID_REPORT_SIZE (HID_AXES + 1)
#define HID_MAX_CHANNELS 12
#define HID_DEFAULT_NUMCHAN 6
#define FIRST_DELAY 1000
#define REPORT_PERIOD 50000 /* us between two reports */
#define AXIS_MAX 127

volatile u8 PrevXferComplete;

static s8 packet[HID_REPORT_SIZE];
static u8 num_channels;

static void build_report(void)
{
    for (int i = 0; i < HID_AXES; i++)
        packet[i] = i < num_channels ? (s8)PROTO_Limit(Channels[i] / 100, -AXIS_MAX, AXIS_MAX) : 0;
    /* a button is a channel beyond the axes, pressed while positive; like an
     * axis it is reported only when the model sends that channel */
    u8 buttons = 0;
    for (int i = 0; i < HID_BUTTONS; i++)
        if (HID_AXES + i < num_channels && Channels[HID_AXES + i] / 100 > 0)
            buttons |= (u8)(1 << i);
    packet[HID_AXES] = (s8)buttons;
}

static u16 usbhid_cb(void)
{
    if (PrevXferComplete) {
        build_report();
        HID_Write(packet, HID_REPORT_SIZE);
    }
    return REPORT_PERIOD;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    num_channels = Model.num_channels;
    PrevXferComplete = 1;
    HID_Enable();
    CLOCK_StartTimer(FIRST_DELAY, usbhid_cb);
}

uintptr_t USBHID_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_DEINIT: HID_Disable(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN: return HID_MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN: return HID_DEFAULT_NUMCHAN;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
