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
    MAIN_ClearReady(MEDIUM_PRIORITY);

    if (PWR_CheckPowerSwitch())
        MAIN_PowerOff();

    BUTTON_Handler();
    TOUCH_Handler();
    INPUT_CheckChanges();
    MUSIC_PlayQueued();

    if (priority_ready & (1 << LOW_PRIORITY)) {
        MAIN_ClearReady(LOW_PRIORITY);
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
    /* fed once before the mixer and the protocol start: the emulated board
     * places its sticks at their rest positions on this first call, so that a
     * bind begun at power-up does not take their arrival for a stick move */
    CLOCK_ResetWatchdog();
    DATALOG_Init();

    priority_ready = 0;
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);

    /* idle (the tick runs meanwhile) until the first user-interface tick */
    while (!(priority_ready & (1 << LOW_PRIORITY)))
        PWR_Wait(1);

    PROTOCOL_InitModules();
    GUI_DrawScreen();

    while (1) {
        if (priority_ready)
            EventLoop();
        PWR_Sleep();
    }
}
