/* Rules shared by the protocols on the CYRF6936 (DEVO, DSM2/DSMX, WK2x01,
 * J6Pro, ...), written once. A protocol file holds only its own set-up tables,
 * ids, packets and phases; around them:
 *
 *   stop      PROTOCMD_DEINIT and PROTOCMD_RESET answer CYRF_StopAndReset().
 *   transmit  CYRF_WriteDataPacket, then CYRF_WaitTxDone(polls) reads the
 *             transmit status until it shows the transmission complete;
 *             CYRF_TxFailed(status) tells a chip that needs setting up again
 *             (a transmit error, or its start bit never cleared).
 *   receive   CYRF_SetTxRxMode(RX_EN) and CYRF_StartReceive() open a window;
 *             CYRF_ReadReceived(packet) at its end reads a clean packet.
 *
 * Ids and channel conversions that are not particular to this chip are in
 * family.h. */
#pragma once
#include "common.h"
#include "protocol/spi/cyrf6936.h"
#include "protocol/spi/family.h"

/* The answer to PROTOCMD_DEINIT and PROTOCMD_RESET: stops the protocol timer,
 * then 1 when the chip answers its reset, else -1. */
uintptr_t CYRF_StopAndReset(void);
/* Reads CYRF_04_TX_IRQ_STATUS up to `polls` times until the transmit-complete
 * bit is set; returns the last reading (without that bit: not complete). */
u8 CYRF_WaitTxDone(int polls);
/* 1 when the transmission behind `status` (CYRF_WaitTxDone's reading) failed:
 * the TXB15 buffer flag without the complete bit, or CYRF_02_TX_CTRL still
 * holding its start bit (read only when the status does not show the first). */
int CYRF_TxFailed(u8 status);
/* The end of a receive window: when CYRF_07_RX_IRQ_STATUS shows a packet
 * received without error (its low bits read 0x02, twice, the readings ORed),
 * acknowledges it (0x80), reads the byte count (at most the chip's 16) and
 * that many bytes into `packet`, and returns the count. -1 when there is no
 * clean packet: nothing is read. Bytes beyond the count are left as they are. */
int CYRF_ReadReceived(u8 *packet);
