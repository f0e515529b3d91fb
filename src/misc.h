/* Small utilities: CRC-32, UTF-8, bounded copy, strict integers, the LFSR generator. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#define LFSR_FEEDBACK 0x80200003u
#define LFSR_INTAP 31

uint32_t Crc(const void *buffer, uint32_t size);
const char *utf8_to_u32(const char *str, uint32_t *ch);
/* glibc 2.36 has no strlcpy of its own. */
extern "C" size_t strlcpy(char *dst, const char *src, size_t bufsize);
void tempstring_cpy(const char *src);
int exact_atoi(const char *str);
void update_lfsr(uint32_t *lfsr, uint8_t b);
uint32_t rand32_r(uint32_t *seed, uint8_t update);
uint32_t rand32(void);
int fexists(const char *file);
/* 1 for a regular file (a directory of that name does not count). */
int fisfile(const char *file);
void Delay(uint32_t count);
void wait_press(void);
void wait_release(void);
/* USB mode of start-up: waits for the power switch, then ends the program. */
[[noreturn]] void USB_Connect(void);
