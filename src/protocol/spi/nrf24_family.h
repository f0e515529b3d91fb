/* Rules every nRF24L01 protocol shares, written once. A protocol file holds
 * only what is its own and calls these for the rest:
 *
 *  start      NRF24_Start (stop the timer, clear the state, note the power),
 *             set up the chip, derive ids, then NRF24_Arm (bind state,
 *             first timer call)
 *  ids        PROTO_ModelIdState / PROTO_Advance (family.h): the 0xB2C54A2F
 *             recipe, fed with Model.fixed_id when it is nonzero
 *  bind       NRF24_BindCueStart at the start of the bind phase,
 *             NRF24_BindDone at its end (bind state cleared, optional cue)
 *  packets    NRF24_ApplyPower after each packet (a power change takes effect
 *             on the next packet); NRF24_Trace for the per-packet console line
 *  status     NRF24_WaitSent ("Packet not sent yet", 100 us retries) and
 *             NRF24_TxStatus / NRF24_ReadAckPayload for acknowledged links
 *  chip       NRF24_SwitchBanks: the BK2421 check and its bank-1 set-up
 *  commands   NRF24_DefaultCmd answers what a protocol does not answer itself
 *  channels   NRF24_Channel, NRF24_On, NRF24_Stick; the conversions every chip
 *             shares (linear, pulse width, sign-magnitude, split 10-bit)
 *             are in family.h
 *
 * Channel values are s32 with full throw at +-10000; channel n counts from 1
 * in the protocol's channel order. */
#pragma once
#include "common.h"
#include "protocol/protocol.h"
#include "protocol/spi/family.h"

/* ---- life cycle ---- */

/* First step of PROTOCMD_INIT / PROTOCMD_BIND: stops the protocol timer,
 * clears the protocol's state record (every start rebuilds it from the model)
 * and notes the model's power in it as the one applied. */
void NRF24_Start(void *state, size_t size, u8 *tx_power);
/* Last step of a start: announces a bind of `bind_ms` (0: none; 0xFFFFFFFF: no
 * end time) and arms the timer for its first call after `first_delay` us. */
void NRF24_Arm(u32 bind_ms, unsigned first_delay, u16 (*callback)(void));
/* Answers shared by the family: PROTOCMD_DEINIT and PROTOCMD_RESET stop the
 * timer and reset the chip (1, or -1 if the reset failed), PROTOCMD_CURRENT_ID
 * is Model.fixed_id, PROTOCMD_TELEMETRYSTATE unsupported, anything else 0. */
uintptr_t NRF24_DefaultCmd(enum ProtoCmds cmd);
/* PROTOCMD_GETOPTIONS: puts every out-of-range value of Model.proto_opts back
 * to its default (the first value of a list, 0 or the nearest limit of a
 * number) and returns the table. */
uintptr_t NRF24_Options(const char *const *table);

/* ---- binding ---- */

void NRF24_BindCueStart(void);
/* Ends the bind (bind state 0) and, with `cue`, plays the done-binding tune. */
void NRF24_BindDone(int cue);

/* ---- packets ---- */

/* Applies a change of Model.tx_power; `tx_power` holds the power last applied. */
void NRF24_ApplyPower(u8 *tx_power);
/* One console line: `head`, then " %02x" for bytes[from .. len-1], then a line
 * feed, written at once (it runs on the tick). */
void NRF24_Trace(const char *head, const u8 *bytes, int from, int len);

/* ---- transmit status ---- */

#define NRF24_NOT_SENT_RETRY 100 /* us until the next look at an unsent packet */
#define NRF24_ACK_RETRY 500      /* us until the next look at an unacknowledged packet */
/* Retries of an unsent packet before it is given up: 15 x 100 us is more
 * than the longest frame takes to leave at 250 kbit/s (about 1.4 ms), so only
 * a chip that never reports (the bus without a chip) runs out of them. */
#define NRF24_NOT_SENT_TRIES 15

/* Before the next packet of a protocol that checks the transmit status: 0 when
 * the last one has left (TX_DS) or its retries are used up; otherwise prints
 * "Packet not sent yet\n" and returns the delay to look again. `tries` counts
 * the retries of the current packet. */
u16 NRF24_WaitSent(u8 *tries);

enum NRF24_TxState { NRF24_TX_PENDING = 0, NRF24_TX_ACKED, NRF24_TX_LOST };
/* The state of the last packet on an auto-acknowledged link: acknowledged
 * (TX_DS), lost after the chip's retransmits (MAX_RT), or still pending. The
 * flags are left for the caller to clear. */
enum NRF24_TxState NRF24_TxStatus(void);
/* An acknowledge payload waiting in the receive FIFO (RX_DR): reads it into
 * `buf` (at most `max` bytes), clears RX_DR and returns its length; 0 when
 * none is there. A width the chip reports above 32 is a corrupt frame: the
 * FIFO is flushed and 0 returned. */
int NRF24_ReadAckPayload(u8 *buf, int max);

/* ---- BK2421 ---- */

/* A bank-1 register of the BK2421 and the bytes written to it. */
struct NRF24_BankReg {
    u8 reg;
    u8 len;
    u8 data[11];
};
/* Switches banks ("Trying to switch banks\n"); a chip that then shows bank 1 in
 * STATUS is a BK2421 ("BK2421 detected\n") and gets `table` written; otherwise
 * "nRF24L01 detected\n". Switches back and returns 1 for a BK2421. */
int NRF24_SwitchBanks(const struct NRF24_BankReg *table, int count);

/* ---- channel conversions ---- */

/* Channel n (from 1), 0 past the twelve outputs. */
s32 NRF24_Channel(int n);
/* 1 when channel n is above 0 (a switch flag). */
int NRF24_On(int n);
/* Channel n held to full throw, then scaled onto low .. high (high < low runs
 * backwards): the stick values most of the family send. */
s32 NRF24_Stick(int n, s32 low, s32 high);
