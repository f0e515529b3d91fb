/* XN297 emulation on the nRF24L01. An XN297 frame differs from an nRF24L01
 * frame in preamble, bit order, scrambling and CRC, so the whole frame (address,
 * payload, CRC) is built here and sent as a plain nRF24L01 payload behind a fixed
 * nRF address that matches the XN297 preamble; received payloads get their bit
 * order and scrambling undone. The chip's own CRC is switched off for it.
 *
 * The state (address length and addresses, scrambling, CRC) is shared by every
 * nRF24L01 protocol; each sets it at its start. */
#pragma once
#include "common.h"

enum { XN297_UNSCRAMBLED = 0, XN297_SCRAMBLED = 1 };

#define XN297_ADDR_MIN 3
#define XN297_ADDR_MAX 5
#define XN297_CRC_INIT 0xB5D2
#define XN297_CRC_POLY 0x1021

void XN297_SetScrambledMode(u8 mode);
/* CONFIG without the chip's CRC bits; bit 0x08 (EN_CRC) of `flags` turns the
 * XN297 CRC of transmitted frames on instead. */
void XN297_Configure(u8 flags);
/* `len` is held to 3-5; it becomes the address length of both directions. */
void XN297_SetTXAddr(const u8 *addr, int len);
void XN297_SetRXAddr(const u8 *addr, int len);
/* Builds and sends one frame; returns the chip's status. A payload longer than
 * the 32-byte frame can hold is cut to fit. */
u8 XN297_WritePayload(const u8 *msg, int len);
/* Reads `len` bytes (at most 32) and undoes bit order and scrambling; the
 * received CRC is not checked. Returns the chip's status. */
u8 XN297_ReadPayload(u8 *msg, int len);

/* Helpers the emulation is made of, for the protocols that build frames of
 * their own. */
u8 XN297_BitReverse(u8 b);
u16 XN297_Crc16Update(u16 crc, u8 byte);
/* The longest payload a frame with the current address can carry. */
int XN297_MaxPayload(void);
/* The chip's fixed tables, for a receiver of XN297 frames: the scrambling
 * byte of frame position i (0 past the table), and the CRC output mask of a
 * frame with an `addr_len` address and a `payload_len` payload (0 when no
 * frame has that size). */
u8 XN297_ScrambleByte(int i);
u16 XN297_CrcXorOut(int addr_len, int payload_len, int scrambled);
