/* Radio packets read back from the module bus at the chip level. Each chip's
 * register writes and commands are followed as that chip takes them
 * (CYRF6936, A7105, CC2500, nRF24L01 with XN297 frames unwrapped), and every
 * transmission becomes one record: the chip, its channel and power registers,
 * the settings that address the receiver, and the payload. The headless host
 * feeds it every bus event; it only reads, it never answers the bus. */
#pragma once
#include "common.h"

#define RADIO_MAX_PAYLOAD 64

struct RadioPacket {
    int chip;   /* enum TxModule */
    u8 channel; /* the chip's channel register */
    u8 power;   /* the chip's power setting, as written */
    u8 len;
    u8 data[RADIO_MAX_PAYLOAD];
    /* What else addresses the receiver: CYRF6936 CRC seed and SOP code, A7105
     * id, CC2500 address, nRF24L01 bit rate and address, XN297 frame. */
    char detail[112];
};

typedef void (*RadioPacketSink)(const struct RadioPacket *p, void *ctx);

/* Forgets every chip's registers; packets go to sink from now on. */
void RADIOLOG_Init(RadioPacketSink sink, void *ctx);
/* The bus events, in the order they happen (PROTOSPI_select, _xfer, _read3wire). */
void RADIOLOG_Select(int module, int selected);
void RADIOLOG_Transfer(u8 out);
void RADIOLOG_Read3Wire(void);
/* The packet as one line without time or newline:
 * "CYRF6936 ch=23 power=7 crc=0000 sop=3C37CC91E2F8CC91 len=16: 8A 00 ...". */
void RADIOLOG_Format(const struct RadioPacket *p, char *buf, int size);
/* The chip names used in the lines ("CYRF6936" ...), "?" for others. */
const char *RADIOLOG_ChipName(int chip);
