/* Transmit/receive mode, shared by every radio-chip driver. */
#pragma once

enum TXRX_State { TXRX_OFF = 0, TX_EN = 1, RX_EN = 2 };
