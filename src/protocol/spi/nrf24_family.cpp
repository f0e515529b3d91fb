/* The shared rules of the nRF24L01 protocols (see the header). */
#include "protocol/spi/nrf24_family.h"
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "music.h"
#include "protocol/spi/nrf24l01.h"

#define FULL_THROW 10000
#define TRACE_LINE 160 /* a head and 31 bytes */

void NRF24_Start(void *state, size_t size, u8 *tx_power)
{
    CLOCK_StopTimer(); /* before the state changes under a running callback */
    memset(state, 0, size);
    *tx_power = Model.tx_power;
}

void NRF24_Arm(u32 bind_ms, unsigned first_delay, u16 (*callback)(void))
{
    if (bind_ms)
        PROTOCOL_SetBindState(bind_ms);
    CLOCK_StartTimer(first_delay, callback);
}

uintptr_t NRF24_DefaultCmd(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET: CLOCK_StopTimer(); return NRF24L01_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}

uintptr_t NRF24_Options(const char *const *table)
{
    for (int k = 0; k < NUM_PROTO_OPTS; k++) {
        const char *const *values = PROTOCOL_OptionValues(table, k);
        if (!values)
            break;
        s16 *v = &Model.proto_opts[k];
        if (PROTOCOL_OptionIsNumeric(values)) {
            int lo = exact_atoi(values[0]), hi = exact_atoi(values[1]);
            if (*v < lo)
                *v = (s16)lo;
            else if (*v > hi)
                *v = (s16)hi;
        } else if (*v < 0 || *v >= PROTOCOL_OptionValueCount(values)) {
            *v = 0;
        }
    }
    return (uintptr_t)table;
}

void NRF24_BindCueStart(void) { MUSIC_Play(MUSIC_TELEMALARM1); }

void NRF24_BindDone(int cue)
{
    PROTOCOL_SetBindState(0);
    if (cue)
        MUSIC_Play(MUSIC_DONE_BINDING);
}

void NRF24_ApplyPower(u8 *tx_power)
{
    if (PROTO_PowerChanged(tx_power))
        NRF24L01_SetPower(*tx_power);
}

void NRF24_Trace(const char *head, const u8 *bytes, int from, int len)
{
    static const char hex[] = "0123456789abcdef";
    char line[TRACE_LINE];
    int n = (int)strlcpy(line, head, sizeof(line));
    if (n > (int)sizeof(line) - 2)
        n = (int)sizeof(line) - 2;
    for (int i = from; i < len && n + 5 <= (int)sizeof(line); i++) {
        line[n++] = ' ';
        line[n++] = hex[bytes[i] >> 4];
        line[n++] = hex[bytes[i] & 0x0F];
    }
    line[n++] = '\n';
    line[n] = 0;
    tfp_printf("%s", line);
}

u16 NRF24_WaitSent(u8 *tries)
{
    if ((NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_TX_DS)) || *tries >= NRF24_NOT_SENT_TRIES) {
        *tries = 0;
        return 0;
    }
    (*tries)++;
    tfp_printf("Packet not sent yet\n");
    return NRF24_NOT_SENT_RETRY;
}

enum NRF24_TxState NRF24_TxStatus(void)
{
    u8 status = NRF24L01_ReadReg(NRF24L01_07_STATUS);
    if (status & (1 << NRF24L01_07_TX_DS))
        return NRF24_TX_ACKED;
    if (status & (1 << NRF24L01_07_MAX_RT))
        return NRF24_TX_LOST;
    return NRF24_TX_PENDING;
}

int NRF24_ReadAckPayload(u8 *buf, int max)
{
    if (!(NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_RX_DR)))
        return 0;
    int width = NRF24L01_GetDynamicPayloadSize();
    int n = 0;
    if (width > NRF24L01_MAX_PAYLOAD) {
        NRF24L01_FlushRx();
    } else {
        n = width < max ? width : max;
        NRF24L01_ReadPayload(buf, (u8)n);
    }
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 1 << NRF24L01_07_RX_DR);
    return n;
}

int NRF24_SwitchBanks(const struct NRF24_BankReg *table, int count)
{
    NRF24L01_Activate(NRF24L01_ACTIVATE_BANK);
    tfp_printf("Trying to switch banks\n");
    int bk2421 = (NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_RBANK)) != 0;
    if (bk2421) {
        tfp_printf("BK2421 detected\n");
        for (int i = 0; i < count; i++)
            NRF24L01_WriteRegisterMulti(table[i].reg, table[i].data, table[i].len);
    } else {
        tfp_printf("nRF24L01 detected\n");
    }
    NRF24L01_Activate(NRF24L01_ACTIVATE_BANK);
    return bk2421;
}

s32 NRF24_Channel(int n) { return n >= 1 && n <= OUTPUT_CHANNEL_COUNT ? Channels[n - 1] : 0; }

int NRF24_On(int n) { return NRF24_Channel(n) > 0; }

s32 NRF24_Stick(int n, s32 low, s32 high)
{
    return PROTO_ScaleLinear(PROTO_Limit(NRF24_Channel(n), -FULL_THROW, FULL_THROW), low, high);
}
