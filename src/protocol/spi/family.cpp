/* Id recipes, channel conversions and power tracking shared by the protocols. */
#include "protocol/spi/family.h"
#include "misc.h"
#include "model.h"
#include "protocol/protocol.h"
#include "target.h"

// Derives transmitter ids, converts channel values into packet fields, and answers the usual
// protocol commands. The id code threads one caller-owned generator state through rand32_r, so the
// order in which bytes are fed decides the id, and changing it would give existing models other
// ids. The command dispatcher calls into a protocol's own record and passes an option request
// through the range check first. That check rewrites the model's stored option values in place;
// the rest reads the model and returns its results through the caller's storage.
void PROTO_FeedId(u32 *state, u32 fixed_id)
{
    for (int i = 0; i < 4; i++)
        rand32_r(state, (u8)(fixed_id >> (8 * i)));
}

void PROTO_FeedSerial(u32 *state, u8 *serial)
{
    u8 bytes[PROTO_SERIAL_BYTES];
    // The bytes go to a local buffer first, so a null serial still feeds the generator.
    MCU_SerialNumber(bytes, PROTO_SERIAL_BYTES);
    for (int i = 0; i < PROTO_SERIAL_BYTES; i++)
        rand32_r(state, bytes[i]);
    if (serial)
        memcpy(serial, bytes, PROTO_SERIAL_BYTES);
}

void PROTO_Advance(u32 *state, int n)
{
    for (int i = 0; i < n; i++)
        rand32_r(state, 0);
}

u32 PROTO_ModelIdState(void)
{
    u32 s = PROTO_MODEL_ID_SEED;
    if (Model.fixed_id)
        PROTO_FeedId(&s, Model.fixed_id);
    PROTO_Advance(&s, 4);
    return s;
}

u32 PROTO_SerialId(void)
{
    u32 s = PROTO_SERIAL_ID_SEED;
    PROTO_FeedSerial(&s, NULL);
    PROTO_FeedId(&s, Model.fixed_id);
    return rand32_r(&s, 0);
}

void PROTO_FoldFixedId(u8 *id)
{
    for (int i = 0; i < 4; i++)
        id[i] ^= (u8)(Model.fixed_id >> (8 * i));
}

// With low 200, high 0 and ch 5000 this is 200 + 15000 * -200 / 20000 = 50.
s32 PROTO_ScaleLinear(s32 ch, s32 low, s32 high) { return (s32)(low + ((s64)ch + 10000) * (high - low) / 20000); }

s32 PROTO_ScaleCentred(s32 ch, s32 scale, s32 center) { return (s32)(center + (s64)ch * scale / 10000); }

// Truncation gives a small flat centre: 19 * 500 / 10000 is 0, so values from -19 to 19 all give
// 1500.
s32 PROTO_PulseWidth(s32 ch) { return PROTO_ScaleCentred(ch, 500, 1500); }

u8 PROTO_SignMagnitude(s32 ch)
{
    // Widened before negating, because the lowest s32 has no positive counterpart in 32 bits.
    // -5000 gives 63, then 0xBF with the sign bit; -50 gives 0x80, a zero that keeps its sign.
    s64 magnitude = ch < 0 ? -(s64)ch : ch;
    magnitude = magnitude * 127 / 10000;
    if (magnitude > 127)
        magnitude = 127;
    return (u8)(magnitude | (ch < 0 ? 0x80 : 0));
}

int PROTO_Split10Bit(const u16 *values, int count, u8 *out)
{
    int high_bytes = (count + 3) / 4;
    // The extra bytes are filled by ORing, so they must start at zero.
    memset(out + count, 0, (size_t)high_bytes);
    for (int k = 0; k < count; k++) {
        out[k] = (u8)values[k];
        out[count + k / 4] |= (u8)(((values[k] >> 8) & 0x03) << (2 * (k % 4)));
    }
    return count + high_bytes;
}

s32 PROTO_Limit(s32 value, s32 low, s32 high) { return value < low ? low : value > high ? high : value; }

u8 PROTO_Sum8(const u8 *bytes, int n)
{
    u8 sum = 0;
    for (int i = 0; i < n; i++)
        sum = (u8)(sum + bytes[i]);
    return sum;
}

int PROTO_PowerChanged(u8 *applied)
{
    if (Model.tx_power == *applied)
        return 0;
    *applied = Model.tx_power;
    return 1;
}

uintptr_t PROTO_CheckOptions(const char *const *table)
{
    for (int k = 0; k < NUM_PROTO_OPTS; k++) {
        const char *const *values = PROTOCOL_OptionValues(table, k);
        // A null entry ends the table; the model's later option values stay untouched.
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

uintptr_t PROTO_FamilyCmd(enum ProtoCmds cmd, const struct PROTO_Answers *a)
{
    switch (cmd) {
    case PROTOCMD_INIT: a->start(0); return 0;
    case PROTOCMD_BIND: a->start(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET: return a->stop();
    case PROTOCMD_CHECK_AUTOBIND: return a->autobind;
    case PROTOCMD_NUMCHAN: return a->max_channels;
    case PROTOCMD_DEFAULT_NUMCHAN: return a->default_channels;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS: return a->options ? PROTO_CheckOptions(a->options) : 0;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
