/* Stop, transmit status and receive check of the CYRF6936 protocols. */
#include "protocol/spi/cyrf_family.h"
#include "clock.h"
#include "target.h"

#define RX_STATUS_MASK (CYRF_RXBERR_IRQ | CYRF_RXC_IRQ | CYRF_RXE_IRQ)

uintptr_t CYRF_StopAndReset(void)
{
    CLOCK_StopTimer();
    return CYRF_Reset() ? 1 : (uintptr_t)-1;
}

u8 CYRF_WaitTxDone(int polls)
{
    u8 status = 0;
    for (int i = 0; i < polls; i++) {
        status = CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS);
        if (status & CYRF_TXC_IRQ)
            break;
    }
    return status;
}

int CYRF_TxFailed(u8 status)
{
    /* the buffer was taken but the transmission never completed */
    return (status & (CYRF_TXB15_IRQ | CYRF_TXC_IRQ)) == CYRF_TXB15_IRQ ||
           (CYRF_ReadRegister(CYRF_02_TX_CTRL) & CYRF_TX_GO);
}

int CYRF_ReadReceived(u8 *packet)
{
    u8 reg = CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    /* a complete flag is read again: the chip may add an error to it */
    if ((reg & (CYRF_RXC_IRQ | CYRF_RXE_IRQ)) == CYRF_RXC_IRQ)
        reg |= CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    if ((reg & RX_STATUS_MASK) != CYRF_RXC_IRQ)
        return -1;
    CYRF_WriteRegister(CYRF_07_RX_IRQ_STATUS, 0x80);
    u8 count = CYRF_ReadRegister(CYRF_09_RX_COUNT);
    if (count > CYRF_RX_BUFFER_SIZE)
        count = CYRF_RX_BUFFER_SIZE;
    CYRF_ReadDataPacketLen(packet, count);
    return count;
}
