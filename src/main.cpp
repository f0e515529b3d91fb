/* Start-up and the main loop. */
#include "autodimmer.h"
#include "battery.h"
#include "buttons.h"
#include "clock.h"
#include "common.h"
#include "config/display.h"
#include "config/modelfile.h"
#include "config/txfile.h"
#include "datalog.h"
#include "gui/gui.h"
#include "inputs.h"
#include "main.h"
#include "mixer.h"
#include "music.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"
#include "screen/128x64x1/lcd.h"
#include "telemetry.h"
#include "timer.h"
#include "tx.h"

volatile u8 priority_ready;
static u8 settings_loaded;

int MAIN_SettingsLoaded(void) { return settings_loaded; }

/* Bits of priority_ready are set on the tick and cleared here; a locked
 * and-instruction cannot be split by the tick, so no set bit is lost. */
static void clear_ready(int bit) { __atomic_fetch_and(&priority_ready, (u8) ~(1 << bit), __ATOMIC_SEQ_CST); }

void Init(void)
{
    PWR_Init();
    CLOCK_Init();
    UART_Initialize();
    tfp_printf("Start\n");
    Initialize_ButtonMatrix();
    SPIFlash_Init();
    LCD_Init();
    CHAN_Init();
    SPITouch_Init();
    SOUND_Init();
    BACKLIGHT_Init();
    BACKLIGHT_Brightness(1);
    AUTODIMMER_Init();
    SPI_FlashBlockWriteEnable(1);
    PPMin_TIM_Init();
}

void medium_priority_cb(void) { MIXER_CalcChannels(); }

void TOUCH_Handler(void) {}

void EventLoop(void)
{
    CLOCK_ResetWatchdog();
    clear_ready(MEDIUM_PRIORITY);

    if (PWR_CheckPowerSwitch()) {
        if (!(BATTERY_Check() & 0x01)) {
            PAGE_Test();
            CONFIG_SaveModelIfNeeded();
            CONFIG_SaveTxIfNeeded();
        }
        if (Transmitter.music_shutdown) {
            MUSIC_Play(MUSIC_SHUTDOWN);
            /* the tune plays on while the main thread idles */
            u32 until = CLOCK_getms() + 700;
            for (u32 now; (now = CLOCK_getms()) < until;)
                PWR_Wait(until - now);
        }
        PWR_Shutdown();
    }

    BUTTON_Handler();
    TOUCH_Handler();
    INPUT_CheckChanges();
    MUSIC_PlayQueued();

    if (priority_ready & (1 << LOW_PRIORITY)) {
        clear_ready(LOW_PRIORITY);
        PAGE_Event();
        PROTOCOL_CheckDialogs();
        TIMER_Update();
        TELEMETRY_Alarm();
        BATTERY_Check();
        AUTODIMMER_Update();
        DATALOG_Update();
        GUI_RefreshScreen();
    }
}

int main(void)
{
    Init();
    if (PWR_CheckPowerSwitch())
        PWR_Shutdown();
    LCD_Clear(0);

    if ((ScanButtons() & CHAN_ButtonMask(BUT_ENTER)) || !FS_Mount(NULL, "")) {
        LCD_DrawUSBLogo(128, 64);
        USB_Connect();
    }

    CONFIG_LoadTx();
    SPI_ProtoInit();
    CONFIG_ReadDisplay();
    CONFIG_ReadModel(CONFIG_GetCurrentModel());
    CONFIG_ReadLang(Transmitter.language);
    settings_loaded = 1;

    BACKLIGHT_Brightness(Transmitter.backlight);
    LCD_Contrast(Transmitter.contrast);
    LCD_SetFont(Display.font[0].font);
    LCD_SetFontColor(Display.font[0].font_color);

    MUSIC_Play(MUSIC_STARTUP);

    GUI_HandleButtons(1);
    MIXER_Init();
    PAGE_Init();
    CLOCK_StartWatchdog();
    DATALOG_Init();

    priority_ready = 0;
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);

    while (!(priority_ready & (1 << LOW_PRIORITY))) {
    }

    PROTOCOL_InitModules();
    GUI_DrawScreen();

    while (1) {
        if (priority_ready)
            EventLoop();
        PWR_Sleep();
    }
}
