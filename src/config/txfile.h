/* tx.ini: the transmitter settings file. */
#pragma once
#include "common.h"

#include "tx.h"
void CONFIG_LoadTx(void);
void CONFIG_WriteTx(void);
void CONFIG_SaveTxIfNeeded(void);
