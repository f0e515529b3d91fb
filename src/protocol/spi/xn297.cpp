/* XN297 frames built in software and sent through the nRF24L01. */
#include "protocol/spi/xn297.h"
#include "protocol/spi/nrf24l01.h"

// Builds a complete frame in a 32-byte buffer that the nRF24L01 sends as plain payload, and undoes
// the same coding on reception. The address length, addresses, scrambling and CRC settings sit in
// static variables that the setters fill and the payload calls read. XN297_SetTXAddr comes first,
// because it sets the address length that XN297_SetRXAddr, the size limit and the scrambling
// offsets depend on. XN297_Configure must follow NRF24L01_SetTxRxMode, whose CONFIG values turn
// the chip's own CRC back on.
#define PREAMBLE_BYTE 0x55 /* leads a frame with a 3-byte address */
#define CRC_BYTES 2
#define CHIP_CRC_BITS 0x0C /* EN_CRC and CRCO of CONFIG */
#define XN297_EN_CRC 0x08

/* Fixed by the XN297 chip. */
static const u8 xn297_scramble[] = {
    0xE3, 0xB1, 0x4B, 0xEA, 0x85, 0xBC, 0xE5, 0x66, 0x0D, 0xAE, 0x8C, 0x88, 0x12, 0x69, 0xEE, 0x1F, 0xC7, 0x62,
    0x97, 0xD5, 0x0B, 0x79, 0xCA, 0xCC, 0x1B, 0x5D, 0x19, 0x10, 0x24, 0xD3, 0xDC, 0x3F, 0x8E, 0xC5, 0x2F,
};

/* CRC output masks by address length - 3 + payload length. */
static const u16 xn297_crc_xorout_scrambled[] = {
    0x0000, 0x3448, 0x9BA7, 0x8BBB, 0x85E1, 0x3E8C, 0x451E, 0x18E6, 0x6B24, 0xE7AB, 0x3828, 0x814B, 0xD461, 0xF494,
    0x2503, 0x691D, 0xFE8B, 0x9BA7, 0x8B17, 0x2920, 0x8B5F, 0x61B1, 0xD391, 0x7401, 0x2138, 0x129F, 0xB3A0, 0x2988,
};

static const u16 xn297_crc_xorout[] = {
    0x0000, 0x3D5F, 0xA6F1, 0x3A23, 0xAA16, 0x1CAF, 0x62B2, 0xE0EB, 0x0821, 0xBE07, 0x5F1A, 0xAF15, 0x4F0A, 0xAD24,
    0x5E48, 0xED34, 0x068C, 0xF2C9, 0x1852, 0xDF36, 0x129D, 0xB17C, 0xD5F5, 0x70D7, 0xB798, 0x5133, 0x67DB, 0xD94E,
};

/* The nRF address that matches the XN297 preamble; a 3-byte address frame
 * carries the preamble's last byte in its payload instead. */
static const u8 preamble_addr[NRF24L01_ADDR_MAX] = {0x55, 0x0F, 0x71, 0x0C, 0x00};
// The chip sends the highest address byte first, so a 3-byte address goes out as 0C 71 0F, and the
// 0x55 at the head of the payload completes the pattern.
static const u8 preamble_addr_short[NRF24L01_ADDR_MAX] = {0x0F, 0x71, 0x0C, 0x00, 0x00};

static int xn297_addr_len = XN297_ADDR_MAX;
static u8 xn297_tx_addr[XN297_ADDR_MAX];
static u8 xn297_rx_addr[XN297_ADDR_MAX];
static u8 xn297_scramble_enabled = XN297_SCRAMBLED;
static u8 xn297_crc;

static int limit_len(int len)
{
    return len < XN297_ADDR_MIN ? XN297_ADDR_MIN : len > XN297_ADDR_MAX ? XN297_ADDR_MAX : len;
}

// Unlike XN297_ScrambleByte, this gives 0 while scrambling is off, so callers can XOR with it
// unconditionally.
static u8 scramble_at(int i) { return xn297_scramble_enabled && i < NUM_ELEMS(xn297_scramble) ? xn297_scramble[i] : 0; }

u8 XN297_BitReverse(u8 b)
{
    // Swaps nibbles, then bit pairs, then neighbouring bits: 0x16 becomes 0x61, 0x94 and finally
    // 0x68.
    b = (u8)((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = (u8)((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = (u8)((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

u16 XN297_Crc16Update(u16 crc, u8 byte)
{
    // The byte enters at the top and is shifted out high bit first. From a CRC of 0, byte 0x01
    // reaches 0x8000 after seven shifts and 0x1021 after the eighth.
    crc ^= (u16)(byte << 8);
    for (int i = 0; i < 8; i++)
        crc = (u16)((crc & 0x8000) ? (crc << 1) ^ XN297_CRC_POLY : crc << 1);
    return crc;
}

void XN297_SetScrambledMode(u8 mode) { xn297_scramble_enabled = mode; }

void XN297_Configure(u8 flags)
{
    // Flags of 0x0E turn the frame CRC on and write 0x02 to CONFIG.
    xn297_crc = (flags & XN297_EN_CRC) != 0;
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, flags & (u8)~CHIP_CRC_BITS);
}

void XN297_SetTXAddr(const u8 *addr, int len)
{
    len = limit_len(len);
    xn297_addr_len = len;
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, (u8)(len - 2));
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, len == 3 ? preamble_addr_short : preamble_addr, NRF24L01_ADDR_MAX);
    memcpy(xn297_tx_addr, addr, (size_t)len);
}

void XN297_SetRXAddr(const u8 *addr, int len)
{
    len = limit_len(len);
    /* bytes past `len` stay 0 rather than being read past the caller's address */
    memset(xn297_rx_addr, 0, sizeof(xn297_rx_addr));
    memcpy(xn297_rx_addr, addr, (size_t)len);
    u8 buf[NRF24L01_ADDR_MAX] = {0};
    // Mirrors the transmit side, where the last address byte goes out first and takes scrambling
    // byte 0. With five bytes, buf[4] pairs with scrambling byte 0 and buf[0] with byte 4.
    for (int i = 0; i < xn297_addr_len; i++)
        buf[i] = xn297_rx_addr[i] ^ scramble_at(xn297_addr_len - 1 - i);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, (u8)(len - 2));
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, buf, NRF24L01_ADDR_MAX);
}

u8 XN297_ScrambleByte(int i) { return i >= 0 && i < NUM_ELEMS(xn297_scramble) ? xn297_scramble[i] : 0; }

u16 XN297_CrcXorOut(int addr_len, int payload_len, int scrambled)
{
    int idx = addr_len - XN297_ADDR_MIN + payload_len;
    if (idx < 0 || idx >= NUM_ELEMS(xn297_crc_xorout))
        return 0;
    return scrambled ? xn297_crc_xorout_scrambled[idx] : xn297_crc_xorout[idx];
}

int XN297_MaxPayload(void)
{
    // Room for the CRC is kept even when it is off. Addresses of 3, 4 and 5 bytes allow 26, 26 and
    // 25 payload bytes, which holds the mask index in XN297_WritePayload to 27, the last table
    // entry.
    return NRF24L01_MAX_PAYLOAD - xn297_addr_len - CRC_BYTES - (xn297_addr_len == XN297_ADDR_MIN ? 1 : 0);
}

u8 XN297_WritePayload(const u8 *msg, int len)
{
    u8 buf[NRF24L01_MAX_PAYLOAD];
    int last = 0;
    if (len < 0)
        len = 0;
    if (len > XN297_MaxPayload())
        len = XN297_MaxPayload();
    if (xn297_addr_len == XN297_ADDR_MIN)
        buf[last++] = PREAMBLE_BYTE;
    // The CRC skips the preamble byte and covers address and payload in their scrambled form, so
    // it has to be computed after both are in the buffer.
    int crc_from = last;
    for (int i = 0; i < xn297_addr_len; i++)
        buf[last++] = xn297_tx_addr[xn297_addr_len - 1 - i] ^ scramble_at(i);
    for (int i = 0; i < len; i++)
        buf[last++] = XN297_BitReverse(msg[i]) ^ scramble_at(xn297_addr_len + i);
    if (xn297_crc) {
        u16 crc = XN297_CRC_INIT;
        for (int i = crc_from; i < last; i++)
            crc = XN297_Crc16Update(crc, buf[i]);
        int idx = xn297_addr_len - XN297_ADDR_MIN + len;
        crc ^= xn297_scramble_enabled ? xn297_crc_xorout_scrambled[idx] : xn297_crc_xorout[idx];
        buf[last++] = (u8)(crc >> 8);
        buf[last++] = (u8)(crc & 0xFF);
    }
    return NRF24L01_WritePayload(buf, (u8)last);
}

u8 XN297_ReadPayload(u8 *msg, int len)
{
    if (len < 0)
        len = 0;
    if (len > NRF24L01_MAX_PAYLOAD)
        len = NRF24L01_MAX_PAYLOAD;
    u8 status = NRF24L01_ReadPayload(msg, (u8)len);
    // Sending reverses a byte and then scrambles it, so undoing it with the reversal first needs
    // the scrambling byte reversed too. The chip has already consumed the address, hence the
    // offset.
    for (int i = 0; i < len; i++)
        msg[i] = XN297_BitReverse(msg[i]) ^ XN297_BitReverse(scramble_at(xn297_addr_len + i));
    return status;
}
