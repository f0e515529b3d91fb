/* Rules every nRF24L01 protocol shares, written once. A protocol file holds
 * only what is its own and calls these for the rest:
 *
 *  start      NRF24_Start (stop the timer, clear the state, note the power),
 *             set up the chip (NRF24_SetUp or NRF24_SetUpLink,
 *             NRF24_SetAddress), derive ids,
 *             then NRF24_Arm (bind state, first timer call)
 *  ids        PROTO_ModelIdState / PROTO_Advance (family.h): the 0xB2C54A2F
 *             recipe, fed with Model.fixed_id when it is nonzero;
 *             NRF24_IdBytes takes any number of bytes from it, NRF24_HopList
 *             a hop list from the id bytes
 *  bind       NRF24_BindCueStart at the start of the bind phase,
 *             NRF24_BindDone at its end (bind state cleared, optional cue);
 *             NRF24_CountedStep runs a bind of a count of packets, then data
 *  packets    NRF24_Send (plain) or NRF24_SendXN297, NRF24_SendTraced (plain,
 *             with the power and the console line); NRF24_ApplyPower after
 *             each packet (a power change takes effect on the next packet);
 *             NRF24_Trace for the per-packet console line
 *  listening  NRF24_SetMode (transmit or receive, plain or XN297),
 *             NRF24_TakeReply for what the receiver sent
 *  status     NRF24_WaitSent ("Packet not sent yet", 100 us retries) and
 *             NRF24_AckOutcome (500 us looks at an acknowledged packet),
 *             NRF24_TxStatus / NRF24_ReadAckPayload for acknowledged links
 *  chip       NRF24_SwitchBanks: the BK2421 check and its bank-1 set-up
 *  commands   NRF24_DefaultCmd answers what a protocol does not answer itself
 *  channels   NRF24_Channel, NRF24_On, NRF24_Present, NRF24_Stick, NRF24_Byte,
 *             NRF24_Flags; the conversions every chip shares (linear, pulse
 *             width, sign-magnitude, split 10-bit) are in family.h
 *
 * Channel values are s32 with full throw at +-10000; channel n counts from 1
 * in the protocol's channel order. */
#pragma once
#include "common.h"
#include "protocol/protocol.h"
#include "protocol/spi/family.h"
#include "protocol/spi/nrf24l01.h"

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
/* PROTOCMD_GETOPTIONS: PROTO_CheckOptions of family.h (out-of-range values of
 * Model.proto_opts back to their defaults), returning the table. */
uintptr_t NRF24_Options(const char *const *table);

/* ---- chip set-up ---- */

/* The start most of the family shares: driver state to its start values,
 * the protocol's register table, the bit rate and the model's power, the
 * interrupt flags cleared and both FIFOs flushed. The addresses and the mode
 * follow. */
void NRF24_SetUp(const struct NRF24L01_RegValue *table, int count, u8 bitrate);
/* `len` (3-5) address bytes as the transmit address and as pipe 0's receive
 * address, where acknowledges come back; SETUP_AW from the length. */
void NRF24_SetAddress(const u8 *addr, int len);

/* How the receiver hears: plain nRF24L01 frames (the chip's address and CRC)
 * or XN297 frames built by the emulation (xn297.h). */
enum NRF24_Air { NRF24_PLAIN = 0, NRF24_XN297 = 1 };

/* ---- ids and hop lists ---- */

/* `n` id bytes from the model recipe (PROTO_ModelIdState): the four bytes of
 * the state, low first, then four advances before each further four. */
void NRF24_IdBytes(u8 *out, int n);
/* `count` distinct radio channels in low .. high from the id bytes: a state
 * from 0xB2C54A2F with the id bytes fed in, then for each entry the state
 * advanced until low + state % (high - low + 1) is a channel not yet in the
 * list (after 64 tries the next free channel above it). A receiver that
 * has the id can derive the same list. */
void NRF24_HopList(const u8 *id, int id_len, u8 *list, int count, u8 low, u8 high);

/* ---- binding ---- */

void NRF24_BindCueStart(void);
/* Ends the bind (bind state 0) and, with `cue`, plays the done-binding tune. */
void NRF24_BindDone(int cue);

/* ---- packets ---- */

/* One plain payload: the radio channel, the transmit FIFO flushed, the
 * interrupt flags cleared and the packet written. */
void NRF24_Send(u8 channel, const u8 *packet, int len);
/* The same as an XN297 frame (xn297.h), behind the XN297 address last set. */
void NRF24_SendXN297(u8 channel, const u8 *packet, int len);
/* NRF24_Send, then NRF24_ApplyPower, then the console line
 * "chan 0x%02x, bind %d, data %02x" and the other bytes (NRF24_Trace). */
void NRF24_SendTraced(u8 channel, const u8 *packet, int len, int bind, u8 *tx_power);
/* NRF24_Send or NRF24_SendXN297, as the link's air says. */
void NRF24_SendOn(enum NRF24_Air air, u8 channel, const u8 *packet, int len);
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
/* Looks at an unacknowledged packet before it counts as lost: the chip
 * decides within its retransmits (at most 15 x 4 ms), so only a chip that
 * never reports (the bus without a chip) uses them up. */
#define NRF24_ACK_LOOKS 20
/* The outcome of the last packet on an auto-acknowledged link, for a protocol
 * that looks at it every NRF24_ACK_RETRY us: pending (look again), acknowledged,
 * or lost: the chip's retransmits ran out, or `looks` reached NRF24_ACK_LOOKS.
 * A lost packet is dropped (transmit FIFO flushed, MAX_RT cleared) so that
 * the chip sends again; `looks` counts the looks at the current packet and
 * starts again at 0 with an outcome. */
enum NRF24_TxState NRF24_AckOutcome(u8 *looks);
/* The outcome at a single look, for a protocol whose packet period leaves
 * the chip time to decide: a packet still pending counts as lost (and is
 * dropped). */
enum NRF24_TxState NRF24_AckOnce(void);
/* The state of the last packet on an auto-acknowledged link: acknowledged
 * (TX_DS), lost after the chip's retransmits (MAX_RT), or still pending. The
 * flags are left for the caller to clear. */
enum NRF24_TxState NRF24_TxStatus(void);
/* An acknowledge payload waiting in the receive FIFO (RX_DR): reads it into
 * `buf` (at most `max` bytes), clears RX_DR and returns its length; 0 when
 * none is there. A width the chip reports above 32 is a corrupt frame: the
 * FIFO is flushed and 0 returned. */
int NRF24_ReadAckPayload(u8 *buf, int max);

/* ---- hopping ---- */

#define NRF24_MAX_HOPS 16
/* A hop list and the position of the next channel in it. */
struct NRF24_Hops {
    u8 chan[NRF24_MAX_HOPS];
    u8 count;
    u8 next;
};
/* `count` (at most 16) channels from the id bytes (NRF24_HopList), the first
 * one next. */
void NRF24_HopsFromId(struct NRF24_Hops *h, const u8 *id, int id_len, int count, u8 low, u8 high);
/* The next channel of the list, each in turn. */
u8 NRF24_NextHop(struct NRF24_Hops *h);
/* One packet: NRF24_SendOn, then a changed Model.tx_power applied (it takes
 * effect with the next packet). */
void NRF24_Transmit(enum NRF24_Air air, u8 channel, const u8 *packet, int len, u8 *tx_power);

/* ---- listening ---- */

/* The start of a link without acknowledges, the kind most toy receivers
 * keep: NRF24_SetUp with no auto-acknowledge, pipe 0 only, no retransmits and
 * `payload` bytes per received packet; then `addr` (3-5 bytes) as the address
 * of both directions (an XN297 link: scrambled XN297 addresses) and transmit
 * mode. */
void NRF24_SetUpLink(enum NRF24_Air air, const u8 *addr, int len, u8 payload, u8 bitrate);
/* `addr` (3-5 bytes) as the address of both directions: NRF24_SetAddress on
 * a plain link, the XN297 transmit and receive addresses on an XN297 link. */
void NRF24_LinkAddress(enum NRF24_Air air, const u8 *addr, int len);
/* Transmit or receive mode (NRF24L01_SetTxRxMode); on an XN297 link the
 * chip's CRC is then switched off again and the XN297 CRC on (XN297_Configure). */
void NRF24_SetMode(enum TXRX_State mode, enum NRF24_Air air);
/* A packet waiting in the receive FIFO (RX_DR, or a pipe number in STATUS:
 * the flag is cleared by a change of mode): reads `len` bytes (at most 32)
 * into `buf`, undoing the XN297 bit order and scrambling on an XN297 link,
 * clears the flags, flushes the FIFO and returns 1; 0 when nothing came. */
int NRF24_TakeReply(u8 *buf, int len, enum NRF24_Air air);

/* ---- binding by a count of packets ---- */

/* A bind of a fixed count of packets, then data: the shape of most toy
 * protocols' callbacks. The record lives in the protocol's state (cleared by
 * NRF24_Start); `left` is set to the count of bind packets before the first
 * call. */
struct NRF24_Counted {
    u8 phase; /* NRF24_COUNTED_START before the first call, then _BIND, _DATA */
    u16 left; /* bind packets still to go */
};
/* A start without a bind sets `phase` to NRF24_COUNTED_DATA: no cue, data
 * from the first call. */
enum { NRF24_COUNTED_START = 0, NRF24_COUNTED_BIND, NRF24_COUNTED_DATA };
/* `packets` bind packets to come (from the start phase), or with 0 none
 * (the data phase at once). */
void NRF24_CountedBegin(struct NRF24_Counted *c, u16 packets);
enum { NRF24_CUE_START = 1, NRF24_CUE_DONE = 2, NRF24_CUES = 3 };
/* One callback's work: at the first call the start cue (with NRF24_CUE_START),
 * then send(1) while bind packets are left; after the last one `own` (when
 * not null) becomes the link's address and the bind ends (the done cue with
 * NRF24_CUE_DONE); from then on send(0). */
void NRF24_CountedStep(struct NRF24_Counted *c, void (*send)(int bind), int cues, enum NRF24_Air air, const u8 *own,
                       int len);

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
/* The usual bank-1 set-up (Bayang's, also the RF test's); SymaX has its own. */
#define NRF24_BK2421_BANK1_COUNT 10
extern const struct NRF24_BankReg NRF24_BK2421_Bank1[NRF24_BK2421_BANK1_COUNT];

/* ---- channel conversions ---- */

/* Channel n (from 1), 0 past the twelve outputs. */
s32 NRF24_Channel(int n);
/* 1 when channel n is above 0 (a switch flag). */
int NRF24_On(int n);
/* 1 when channel n is within the model's channel count (Model.num_channels):
 * protocols send a fixed value in place of a channel the model leaves out. */
int NRF24_Present(int n);
/* Channel n held to full throw, then scaled onto low .. high (high < low runs
 * backwards): the stick values most of the family send. */
s32 NRF24_Stick(int n, s32 low, s32 high);
/* Channel n held to full throw as one byte, (ch * 255 / 10000 + 256) / 2:
 * 0 ... 255, 128 at the centre. */
u8 NRF24_Byte(int n);

/* A switch flag: `bit` is set when channel `channel` is above 0. */
struct NRF24_Flag {
    u8 channel;
    u8 bit;
};
/* The flags of a table, ORed together. */
u8 NRF24_Flags(const struct NRF24_Flag *flags, int count);
