/* Board functions: the only way the firmware reaches the outside world.
 * Two hosts implement them: the desktop emulator (src/target) and the test
 * host (tests/testhost). */
#pragma once
#include <stdint.h>
#include <stdio.h>

/* ---- power and clock ---- */
void PWR_Init(void);
int PWR_CheckPowerSwitch(void);
[[noreturn]] void PWR_Shutdown(void);
void PWR_Sleep(void);
/* The main thread idles for ms milliseconds: window events are dispatched
 * and the tick goes on (for waits outside the main loop, which PWR_Sleep
 * does not end because nobody clears the ready bits there). */
void PWR_Wait(uint32_t ms);
unsigned PWR_ReadVoltage(void);
void CLOCK_Init(void);
uint32_t CLOCK_getms(void);
void CLOCK_StartWatchdog(void);
void CLOCK_ResetWatchdog(void);
void RTC_Init(void);
uint32_t RTC_GetValue(void);
void RTC_SetValue(uint32_t value);

/* ---- console ---- */
/* Writes exactly len bytes to the debug console in one call (safe on the tick). */
void printstr(const char *ptr, int len);

/* ---- screen layer (128 x 64, one bit) ---- */
enum DrawDir { DRAW_NWSE = 0, DRAW_SWNE = 1 };
void LCD_Init(void);
void LCD_Clear(unsigned color);
void LCD_DrawStart(unsigned x0, unsigned y0, unsigned x1, unsigned y1, enum DrawDir dir);
void LCD_DrawPixel(unsigned color);
void LCD_DrawPixelXY(unsigned x, unsigned y, unsigned color);
/* `count` pixels at the cursor, exactly as that many LCD_DrawPixel calls
 * (solid runs: filled rectangles, fast lines). */
void LCD_DrawPixels(unsigned color, uint32_t count);
void LCD_DrawStop(void);
void LCD_ForceUpdate(void);
void LCD_Contrast(unsigned contrast);

/* ---- sticks, switches, buttons, touch ---- */
void CHAN_Init(void);
int32_t CHAN_ReadInput(int channel);
int32_t CHAN_ReadRawInput(int channel);
uint32_t ScanButtons(void);
void Initialize_ButtonMatrix(void);
void SPITouch_Init(void);
/* A touch point (this board has no touch panel; the emulator's mouse stands in). */
struct touch {
    uint16_t x;
    uint16_t y;
    uint16_t z1;
    uint16_t z2;
};
uint8_t SPITouch_IRQ(void);
struct touch SPITouch_GetCoords(void);
void SPITouch_Calibrate(int32_t xscale, int32_t yscale, int32_t xoff, int32_t yoff);

/* ---- tone output ---- */
void SOUND_Init(void);
/* Loads one period of a tone; freq 0 is a rest; volume 0-100. */
void SOUND_SetFrequency(unsigned freq, unsigned volume);
/* Plays for msec, then asks next_note_cb for the next duration (0 ends). */
void SOUND_Start(unsigned msec, uint16_t (*next_note_cb)(void));
void SOUND_StartWithoutVibrating(unsigned msec, uint16_t (*next_note_cb)(void));
void SOUND_Stop(void);

/* ---- backlight, flash, uart, usb, ppm ---- */
void BACKLIGHT_Init(void);
void BACKLIGHT_Brightness(unsigned brightness);
void SPIFlash_Init(void);
void SPI_FlashBlockWriteEnable(unsigned enable);
uint32_t ReadFlashID(void);
void UART_Initialize(void);
void UART_SetDataRate(uint32_t rate);
uint8_t UART_Send(uint8_t *data, uint16_t len);
void USB_Enable(unsigned type, unsigned use_interrupt);
void USB_Disable(void);
/* The USB joystick: HID_Write hands the board one report of `len` bytes. The
 * board clears PrevXferComplete while a report is on its way and sets it
 * when the next one can be taken (the firmware defines it). */
void HID_Enable(void);
void HID_Disable(void);
void HID_Write(int8_t *packet, uint8_t len);
extern volatile uint8_t PrevXferComplete;
void PPMin_TIM_Init(void);
void PPMin_Start(void);
void PPMin_Stop(void);
/* PPM output on the trainer port: PWM_Initialize takes the timer, PPM_Enable
 * gives it the next frame (the low time between pulses and the pulse widths
 * in us, ended by a 0), PWM_Stop lets it go. */
void PPM_Enable(unsigned low_time, volatile uint16_t *pulses);
void PWM_Initialize(void);
void PWM_Stop(void);
extern volatile uint8_t ppmSync;
extern volatile int32_t ppmChannels[8];
extern volatile uint8_t ppmin_num_channels;

/* ---- radio-module bus ---- */
struct mcu_pin {
    uint32_t port;
    uint16_t pin;
};
enum TxModule { CYRF6936 = 0, A7105, CC2500, NRF24L01, MULTIMOD, TX_MODULE_LAST };
uint8_t PROTOSPI_xfer(uint8_t byte);
uint8_t PROTOSPI_read3wire(void);
/* Chip-select edge of module `module` (selected 1 = low); PROTO_CS_LO/HI
 * call it so that the test host's recording bus sees every transaction. */
void PROTOSPI_select(int module, int selected);
int CYRF_Reset(void);
int A7105_Reset(void);
int CC2500_Reset(void);
int SPI_ConfigSwitch(unsigned csn_high, unsigned csn_low);
int SPI_ProtoGetPinConfig(int module, int state);
void SPI_ProtoInit(void);
void SPI_AVRProgramInit(void);
void MCU_InitModules(void);
int MCU_SetPin(struct mcu_pin *port, const char *name);
void MCU_SerialNumber(uint8_t *var, int len);
void _usleep(uint32_t usec);
/* 1 when no radio module is fitted and protocols with telemetry make up their
 * receiver's reports, so the telemetry pages show values (the desktop). */
int PROTO_EmulatedTelemetry(void);

/* ---- file system (rooted in the data directory) ---- */
int FS_Mount(void *FAT, const char *drive);
int FS_OpenDir(const char *path);
int FS_ReadDir(char *path);
void FS_CloseDir(void);
void fempty(FILE *fh);
/* A value that changes when the open file's contents may have changed (its
 * size, modification time or identity); 0 when it cannot tell. */
uint64_t FS_FileStamp(FILE *fh);
