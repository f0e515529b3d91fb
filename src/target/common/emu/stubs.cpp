/* Board stubs that answer the same on every host. */
#include "common.h"
#include "tx.h"
#include <ctype.h>
#include <stdlib.h>

volatile u8 ppmSync;
volatile s32 ppmChannels[8];
volatile u8 ppmin_num_channels;

void Initialize_ButtonMatrix(void) {}
void SPIFlash_Init(void) {}
u8 emu_flash_write_enable = 1;
void SPI_FlashBlockWriteEnable(unsigned enable) { emu_flash_write_enable = enable ? 1 : 0; }
u32 ReadFlashID(void) { return 0; }
void SPITouch_Init(void) {}
void UART_Initialize(void) {}
void BACKLIGHT_Init(void) {}
void USB_Enable(unsigned type, unsigned use_interrupt)
{
    (void)type;
    (void)use_interrupt;
}
void USB_Disable(void) {}
void PPMin_TIM_Init(void) {}
void PPMin_Start(void) {}
void PPMin_Stop(void) {}

// The list in pulses has to end with a zero entry, since that is what stops the loop.
void EMU_PrintPPM(unsigned low_time, volatile u16 *pulses)
{
    /* one line in one write: it comes from the tick */
    char line[128]; /* 12 channels need 92 bytes; a longer list is cut */
    tfp_snprintf(line, sizeof(line), "PPM: low=%d ", low_time);
    size_t len = strlen(line);
    // Eight spare bytes cover the longest step: five digits and a space for a u16, then the
    // newline and the terminating zero. With len at most 119 here, the line ends within its 128
    // bytes.
    for (int i = 0; pulses[i] && len + 8 < sizeof(line); i++) {
        tfp_snprintf(line + len, (int)(sizeof(line) - len), "%04d ", pulses[i]);
        len += strlen(line + len);
    }
    line[len++] = '\n';
    line[len] = 0;
    tfp_printf("%s", line);
}

int CYRF_Reset(void) { return 1; }
int A7105_Reset(void) { return 1; }
int CC2500_Reset(void) { return 1; }
int SPI_ConfigSwitch(unsigned csn_high, unsigned csn_low)
{
    (void)csn_high;
    (void)csn_low;
    return 1;
}
int SPI_ProtoGetPinConfig(int module, int state)
{
    (void)module;
    (void)state;
    return 0;
}
void SPI_ProtoInit(void) {}
void SPI_AVRProgramInit(void) {}

void MCU_InitModules(void)
{
    // The same pair MCU_SetPin stores for "B12": the port value of letter B and bit 12, 0x1000.
    Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBBu;
    Transmitter.module_enable[CYRF6936].pin = 1 << 12;
    Transmitter.module_poweramp = 1;
}

// Turns a name such as "A5" into a port value and a pin mask. Both are stored after parsing
// succeeds, so a malformed name returns 0 and leaves the old setting in place.
int MCU_SetPin(struct mcu_pin *port, const char *name)
{
    // Shares its index with Transmitter.module_enable, so the two orders must match.
    static const char *const module_names[4] = {"CYRF6936", "A7105", "CC2500", "NRF24L01"};
    if (strcasecmp(name, "None") == 0) {
        port->port = 0;
        port->pin = 0;
        return 1;
    }
    u32 portval;
    switch (toupper((unsigned char)name[0])) {
    case 'A': portval = 0xAAAAAAAAu; break;
    case 'B': portval = 0xBBBBBBBBu; break;
    case 'C': portval = 0xCCCCCCCCu; break;
    case 'D': portval = 0xDDDDDDDDu; break;
    case 'E': portval = 0xEEEEEEEEu; break;
    case 'G': portval = 0xABCDEFABu; break;
    case 'F':
    case 'S': portval = 0xFFFFFFFFu; break;
    default: return 0;
    }
    u32 pinval;
    // The all-ones port selects hexadecimal: "S1F" gives the value 0x1F itself, while "A5" takes
    // the decimal branch and gives bit 5, 0x20.
    if (portval == 0xFFFFFFFFu) {
        char *end;
        pinval = (u32)strtoul(name + 1, &end, 16);
        if (end == name + 1 || *end)
            return 0;
    } else {
        char *end;
        long n = strtol(name + 1, &end, 10);
        if (end == name + 1 || *end || n < 0 || n > 15)
            return 0;
        pinval = 1u << n;
    }
    port->port = portval;
    port->pin = (u16)pinval;
    for (int i = 0; i < 4; i++) {
        // The match is by address, so port has to point into Transmitter itself; a copy of an
        // entry would not be found.
        if (port == &Transmitter.module_enable[i]) {
            tfp_printf("Set %s Enable: %s ", module_names[i], name);
            tfp_printf("port: %08x pin: %04x\n", port->port, port->pin);
            return 1;
        }
    }
    return 0;
}

void MCU_SerialNumber(u8 *var, int len)
{
    static const u8 data[12] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    if (len > 12)
        len = 12;
    // Leaving here keeps a negative length from turning into a huge size_t in the copies below.
    if (len <= 0)
        return;
    if (Transmitter.txid == 0) {
        memcpy(var, data, (size_t)len);
        return;
    }
    // The start value is fixed and the four txid bytes are fed in lowest first, so txid is the one
    // input that varies.
    u32 s = 0x4D3AB5D0u;
    for (int i = 0; i < 4; i++)
        rand32_r(&s, (u8)(Transmitter.txid >> (8 * i)));
    u32 vals[4];
    for (int i = 0; i < 4; i++)
        vals[i] = rand32_r(&s, 0);
    u8 out[12];
    // The first draw is discarded; the other three words supply the 12 bytes, and a shorter len
    // takes the leading ones.
    memcpy(out, &vals[1], 12);
    memcpy(var, out, (size_t)len);
}
