/* Rules that the radio protocols of every chip share, written once so that each
 * protocol file holds only what is its own:
 *
 *  - transmitter ids from the LFSR generator (rand32_r): the model recipe
 *    (seed 0xB2C54A2F, the model's fixed id fed in when it has one, four
 *    advances), the serial-number recipe of the FrSky family and the building
 *    blocks of the recipes that also use the transmitter's serial number;
 *  - channel conversions: a channel value is -10000 ... 10000 at full throw,
 *    every division truncates toward zero, and products are taken in 64 bits
 *    so that a value far beyond full throw cannot overflow;
 *  - the transmit power: a protocol keeps the power it applied last and
 *    applies Model.tx_power on the next packet after it changed;
 *  - the option values a model file or the options page left in
 *    Model.proto_opts, put back in range before a protocol uses them;
 *  - the usual command answers, for a protocol that gives its own as a
 *    record (struct PROTO_Answers) rather than as a switch of its own.
 *
 * The rules of one chip family (its start-up retries, for instance) live beside
 * that chip's driver, e.g. a7105_family.h. */
#pragma once
#include "common.h"
#include "protocol/protocol.h"

#define PROTO_MODEL_ID_SEED 0xB2C54A2Fu  /* start of the model recipe */
#define PROTO_SERIAL_ID_SEED 0x7649ECA9u /* start of the serial-number recipes */
#define PROTO_SERIAL_BYTES 12            /* MCU_SerialNumber bytes there are */

/* Feeds the four bytes of `fixed_id` into the generator state, low byte first. */
void PROTO_FeedId(u32 *state, u32 fixed_id);
/* Feeds the transmitter's twelve serial-number bytes (MCU_SerialNumber), in
 * order; when `serial` is not null they are copied there too. */
void PROTO_FeedSerial(u32 *state, u8 *serial);
/* Advances the generator `n` times with rand32_r(state, 0). */
void PROTO_Advance(u32 *state, int n);
/* The model recipe: 0xB2C54A2F, Model.fixed_id fed in when it is nonzero,
 * then four advances. A model without a fixed id gets an id that depends only
 * on the recipe; a fixed id gives the model its own receiver pairing. */
u32 PROTO_ModelIdState(void);
/* The serial-number recipe of the FrSky protocols and S-FHSS: 0x7649ECA9,
 * the twelve serial-number bytes, the four bytes of Model.fixed_id (also when
 * it is 0), then one rand32_r(&s, 0), whose result is the id. */
u32 PROTO_SerialId(void);
/* The recipe of protocols whose id is a byte string (a chip's manufacturer id
 * or a table): the four bytes of Model.fixed_id, low byte first, are XORed
 * into id[0..3]. A model without a fixed id keeps the id as it is. */
void PROTO_FoldFixedId(u8 *id);

/* low + (ch + 10000) * (high - low) / 20000; a range given high to low runs
 * backwards (a reversed channel). No limiting: callers limit ch first where
 * their receiver wants it. */
s32 PROTO_ScaleLinear(s32 ch, s32 low, s32 high);
/* center + ch * scale / 10000: `scale` is the swing at full throw. */
s32 PROTO_ScaleCentred(s32 ch, s32 scale, s32 center);
/* 1500 + ch * 500 / 10000: 1000 ... 2000 at full throw. */
s32 PROTO_PulseWidth(s32 ch);
/* |ch| * 127 / 10000 with bit 7 set for a negative value; a magnitude beyond
 * full throw is held at 127 so that it cannot reach the sign bit. */
u8 PROTO_SignMagnitude(s32 ch);
/* Split 10-bit values: the low 8 bits of value k go to out[k] and the two high
 * bits of each group of four into one extra byte after them (the first of the
 * group in the lowest two bits). `count` values give count + (count + 3) / 4
 * bytes; returns that number. */
int PROTO_Split10Bit(const u16 *values, int count, u8 *out);
s32 PROTO_Limit(s32 value, s32 low, s32 high);
/* The 8-bit sum of `n` bytes: the check byte of many receivers' packets. */
u8 PROTO_Sum8(const u8 *bytes, int n);

/* 1 when Model.tx_power differs from `*applied`, which then takes the new
 * value: the caller sets its chip's power. */
int PROTO_PowerChanged(u8 *applied);

/* PROTOCMD_GETOPTIONS: puts every out-of-range value of Model.proto_opts back
 * to its default (the first value of a list, the nearest limit of a number)
 * and returns the table. */
uintptr_t PROTO_CheckOptions(const char *const *table);

/* What a protocol answers to the manager's commands where it follows the
 * family's usual answers. */
struct PROTO_Answers {
    void (*start)(int bind);    /* PROTOCMD_INIT (0) and PROTOCMD_BIND (1) */
    uintptr_t (*stop)(void);    /* PROTOCMD_DEINIT, PROTOCMD_RESET: the chip family's stop and reset */
    u8 autobind;                /* PROTOCMD_CHECK_AUTOBIND: binds on every start */
    u8 max_channels;            /* PROTOCMD_NUMCHAN */
    u8 default_channels;        /* PROTOCMD_DEFAULT_NUMCHAN */
    const char *const *options; /* PROTOCMD_GETOPTIONS (checked), or null */
};
/* The usual answers: start (bind or not), stop and reset, the auto-bind
 * flag, the channel counts, Model.fixed_id as the current id, the option
 * table with its values put back in range, telemetry unsupported, 0 for
 * every other command. */
uintptr_t PROTO_FamilyCmd(enum ProtoCmds cmd, const struct PROTO_Answers *answers);
