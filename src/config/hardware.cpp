/* hardware.ini reader. */
#include "config/hardware.h"
#include "config/ini.h"
#include "tx.h"
#include <stdlib.h>
#include <strings.h>

// Maps the keys of the ini file onto fields of the global Transmitter. Keys before the first
// section are general ones; those in the modules section join a 7-character prefix to a module
// name, which module_index turns into the index used for pins, configuration and amplifier bits.
// The parse result is dropped, so errors are not passed on to the caller.
#define MODULE_PREFIX_LEN 7

// The order fixes each module's index and its bit in module_poweramp: index 2 is bit 0x04.
static const char *const module_names[TX_MODULE_LAST] = {"CYRF6936", "A7105", "CC2500", "NRF24l01", "MultiMod"};

static int module_index(const char *name)
{
    for (int i = 0; i < TX_MODULE_LAST; i++) {
        if (strcasecmp(name, module_names[i]) == 0)
            return i;
    }
    return -1;
}

static int hardware_handler(void *user, const char *section, const char *name, const char *value)
{
    (void)user;
    if (!section[0]) {
        if (strcasecmp(name, "txid") == 0)
            Transmitter.txid = (u32)strtol(value, NULL, 16);
        return 1;
    }
    if (strcasecmp(section, "modules") != 0)
        return 0;
    // Tested before the length check below, which would reject so short a name.
    if (strcasecmp(name, "force") == 0) {
        if (atoi(value))
            Transmitter.extra_hardware |= 0x02;
        return 1;
    }
    if (strlen(name) <= MODULE_PREFIX_LEN)
        return 0;
    int m = module_index(name + MODULE_PREFIX_LEN);
    if (m < 0)
        return 0;
    // The pin setter's result is reduced to 1 or 0 because ini_parse_file takes only 1 as success.
    if (strncasecmp(name, "enable-", MODULE_PREFIX_LEN) == 0)
        return MCU_SetPin(&Transmitter.module_enable[m], value) ? 1 : 0;
    if (strncasecmp(name, "has_pa-", MODULE_PREFIX_LEN) == 0) {
        if (atoi(value))
            Transmitter.module_poweramp |= (u8)(1 << m);
        else
            Transmitter.module_poweramp &= (u8) ~(1 << m);
        return 1;
    }
    if (strncasecmp(name, "config-", MODULE_PREFIX_LEN) == 0) {
        Transmitter.module_config[m] = (u8)strtol(value, NULL, 16);
        return 1;
    }
    return 0;
}

void CONFIG_LoadHardware(void) { CONFIG_IniParse("hardware.ini", hardware_handler, NULL); }
