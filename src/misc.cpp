/* Small utilities shared by every module. */
#include "common.h"
#include <stdlib.h>

// Computes CRC-32 bit by bit without a table (size 0 gives 0) and holds independent helpers for
// text, pseudo-random numbers, file checks and blocking waits. The random functions fall back on
// one static state when the caller passes no seed. The button and USB waits poll the power switch
// themselves, since the main loop does not run meanwhile.
u32 Crc(const void *buffer, u32 size)
{
    const u8 *p = (const u8 *)buffer;
    u32 crc = 0xFFFFFFFFu;
    for (u32 i = 0; i < size; i++) {
        crc ^= p[i];
        for (int b = 0; b < 8; b++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Returns the position after the character, or NULL when the first byte cannot start one. C3 A9
// gives (0x03 << 6) | 0x29 = 0xE9. At the terminator *ch is 0 and the result points past it, so a
// caller has to stop on *ch.
const char *utf8_to_u32(const char *str, u32 *ch)
{
    u8 lead = (u8)str[0];
    int extra;
    u32 val;
    if (lead < 0x80) {
        *ch = lead;
        return str + 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        val = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        val = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        val = lead & 0x07;
    } else if ((lead & 0xFC) == 0xF8) {
        extra = 4;
        val = lead & 0x03;
    } else if ((lead & 0xFE) == 0xFC) {
        extra = 5;
        val = lead & 0x01;
    } else {
        return NULL;
    }
    for (int i = 1; i <= extra; i++)
        val = (val << 6) | ((u8)str[i] & 0x3F);
    *ch = val;
    return str + 1 + extra;
}

// Returns the full source length, so a result of bufsize or more means the text was cut: "abcdef"
// into 4 bytes stores "abc" and returns 6.
extern "C" size_t strlcpy(char *dst, const char *src, size_t bufsize)
{
    size_t len = strlen(src);
    if (bufsize > 0) {
        size_t n = len < bufsize - 1 ? len : bufsize - 1;
        memcpy(dst, src, n);
        dst[n] = 0;
    }
    return len;
}

void tempstring_cpy(const char *src) { strlcpy(tempstring, src, sizeof(tempstring)); }

int exact_atoi(const char *str)
{
    char *end;
    long v = strtol(str, &end, 10);
    // "12x" and an empty string give 0, the same as a real "0".
    if (end == str || *end != 0)
        return 0;
    return (int)v;
}

void update_lfsr(uint32_t *lfsr, uint8_t b)
{
    // Bits of b enter lowest first; the complement keeps an all-zero state from staying zero.
    for (int i = 0; i < 8; i++) {
        *lfsr = (*lfsr >> 1) ^ ((*lfsr & 1) ? LFSR_FEEDBACK : 0) ^ ~((u32)(b & 1) << LFSR_INTAP);
        b >>= 1;
    }
}

static u32 rand_seed = 0xB2C54A2Fu;

u32 rand32_r(u32 *seed, u8 update)
{
    if (!seed)
        seed = &rand_seed;
    update_lfsr(seed, update);
    return *seed;
}

u32 rand32(void) { return rand32_r(NULL, 0); }

int fexists(const char *file)
{
    FILE *fh = fopen(file, "r");
    if (!fh)
        return 0;
    fclose(fh);
    return 1;
}

int fisfile(const char *file)
{
    FILE *fh = fopen(file, "r");
    if (!fh)
        return 0;
    /* reading a directory fails: only a regular file gives data or EOF */
    int c = fgetc(fh);
    int ok = c != EOF || !ferror(fh);
    fclose(fh);
    return ok;
}

void Delay(u32 count)
{
    // The volatile counter keeps the compiler from removing the empty loop.
    for (volatile u32 i = 0; i < count; i++) {
    }
}

static void wait_button(int press)
{
    const char *word = press ? "Press" : "Release";
    tfp_printf("Wait %s\n", word);
    while (1) {
        CLOCK_ResetWatchdog();
        if (PWR_CheckPowerSwitch())
            PWR_Shutdown();
        int down = (ScanButtons() & CHAN_ButtonMask(BUT_ENTER)) != 0;
        if (down == press)
            break;
        PWR_Wait(10); /* idle, not spin, until the button changes */
    }
    /* "%sed" of "Release" would read "Releaseed" */
    tfp_printf("%s\n", press ? "Pressed" : "Released");
}

void wait_press(void) { wait_button(1); }
void wait_release(void) { wait_button(0); }

void USB_Connect(void)
{
    USB_Enable(0, 1);
    while (!PWR_CheckPowerSwitch())
        PWR_Sleep();
    PWR_Shutdown();
}
