/* hardware.ini: optional radio modules and the transmitter id. */
#pragma once
#include "common.h"

/* Reads hardware.ini into the hardware fields of Transmitter (module pins,
 * amplifiers, per-module configuration, txid); a missing file adds nothing. */
void CONFIG_LoadHardware(void);
