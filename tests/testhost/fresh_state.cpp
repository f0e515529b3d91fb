/* The firmware's shared records back to what a freshly started process has,
 * so that one test never sees what another left behind (a model, a running
 * protocol, a registered button handler, a queued tune, captured console
 * text). */
#include "buttons.h"
#include "config/display.h"
#include "config/language.h"
#include "datalog.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "model.h"
#include "music.h"
#include "pages/128x64x1/debuglog.h"
#include "protocol/protocol.h"
#include "screen/128x64x1/lcd.h"
#include "telemetry.h"
#include "testhost.h"
#include "tx.h"

void TEST_ResetFirmware(void)
{
    PROTO_Cmds = NULL;
    proto_state = 0;
    bind_time = 0;
    MUSIC_PlayQueued(); /* a tune another test queued is played here, not in the next test */
    SOUND_Stop();
    DATALOG_Close();
    GUI_RemoveAllObjects();
    GUI_SelectionNotify(NULL);
    BUTTON_Reset();
    FONT_Reset();
    LCD_ClearTextClip();
    memset(&Model, 0, sizeof(Model));
    memset(&Transmitter, 0, sizeof(Transmitter));
    memset(&Telemetry, 0, sizeof(Telemetry));
    memset(&Display, 0, sizeof(Display));
    memset((void *)Channels, 0, sizeof(Channels));
    TELEMETRY_ResetState();
    INPUT_ResetChanges();
    CONFIG_ReadLang(0);
    DEBUGLOG_Clear();
    TEST_Reset();
}
