/* tx.ini: the transmitter settings file. */
#pragma once
#include "common.h"

#include "tx.h"
void CONFIG_LoadTx(void);
/* 1 when tx.ini was replaced; 0 when it could not be written (the old file
 * is then kept whole, and a message says so). */
int CONFIG_WriteTx(void);
/* Writes tx.ini when the record changed since it was read or last saved;
 * 0 when that write failed (it is tried again at the next call). */
int CONFIG_SaveTxIfNeeded(void);
