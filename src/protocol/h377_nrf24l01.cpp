/* The H377 protocol on the nRF24L01: HiSky's "Default" air format (a
 * 10-byte packet of eight 10-bit channels per 900 us on 20 hop channels,
 * hisky_nrf24l01.h) for six channels, binding when asked and at every start
 * of a model whose fixed id is 0 or 100-108. Every command and every packet
 * is echoed on the debug console. */
#include "clock.h"
#include "model.h"
#include "protocol/hisky_nrf24l01.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"

#define H377_CHANNELS 6
#define BIND_ID_LOW 100 /* fixed ids that always bind */
#define BIND_ID_HIGH 108

static const char *const cmd_names[] = {
    "PROTOCMD_INIT",       "PROTOCMD_DEINIT",          "PROTOCMD_BIND",          "PROTOCMD_CHECK_AUTOBIND",
    "PROTOCMD_NUMCHAN",    "PROTOCMD_DEFAULT_NUMCHAN", "PROTOCMD_CURRENT_ID",    "PROTOCMD_GETOPTIONS",
    "PROTOCMD_SETOPTIONS", "PROTOCMD_TELEMETRYSTATE",  "PROTOCMD_TELEMETRYTYPE", "PROTOCMD_RESET",
};

static const struct HiskyAir air = {9, 20, 10, HISKY_BuildDefault, NULL, "=>H377 : chan 0x%02x, bind %d, data %02x"};

static int binds_at_start(void)
{
    return Model.fixed_id == 0 || (Model.fixed_id >= BIND_ID_LOW && Model.fixed_id <= BIND_ID_HIGH);
}

uintptr_t H377_Cmds(enum ProtoCmds cmd)
{
    tfp_printf("=>H377 : cmd %d %s\n", cmd, (unsigned)cmd < NUM_ELEMS(cmd_names) ? cmd_names[cmd] : "?");
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: HISKY_Start(&air, cmd == PROTOCMD_BIND || binds_at_start()); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return binds_at_start();
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return H377_CHANNELS;
    default: return NRF24_DefaultCmd(cmd);
    }
}
