/* First-generation Flysky receivers on the A7105, and the toy models that use
 * the same air protocol with switch bits in spare packet bytes ("WLToys ext."):
 * one 21-byte packet per period on a 16-step hop sequence derived from the
 * 32-bit id. There is no receive path. */
#include "clock.h"
#include "misc.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/a7105_family.h"
#include "tx.h"

// Transmits only: initialize() sets up the chip, settles the id, derives the hop table from it and
// starts a timer whose callback builds and sends one packet per call. While counter is not zero
// the callback sends bind packets, afterwards data packets along the hop table. Both kinds come
// from flysky_build_packet(), which calls apply_extension() last because that sets bits in, or
// replaces, slot bytes already written. The id must be final before calc_hops() reads it.
#define PACKET_SIZE 21
#define NUM_HOPS 16
#define NUM_SLOTS 8 /* channel slots of a packet */
#define PERIOD 1510
#define PERIOD_CX20 3984
#define FIRST_DELAY 2400
#define BIND_PACKETS 3
#define BIND_CHANNEL 1
#define CALIBRATION_ID 0x5475C52Au
#define ID_LIMIT 999999
#define PKT_BIND 0xAA
#define PKT_DATA 0x55

enum { EXT_OFF = 0, EXT_V9X9, EXT_V6X6, EXT_V912, EXT_CX20 };
enum { PROTOOPTS_WLTOYS = 0 };

static const char *const flysky_opts[] = {
    "WLToys ext.", "Off", "V9x9", "V6x6", "V912", "CX20", NULL, NULL,
};

/* Register image written at set-up, registers 0x00-0x32 (0xFF: left alone). */
static const u8 A7105_regs[] = {
    0xFF, 0x42, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21, 0x05, 0x00, 0x50, 0x9E,
    0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80, 0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F, 0x13, 0xC3,
    0x00, 0xFF, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00, 0x01, 0x0F, 0xFF,
};
static_assert(sizeof(A7105_regs) == A7105_REGISTER_COUNT, "one entry per register 0x00-0x32");

/* Hop seeds: each row gives the 16 hops of an id, two nibbles per byte. */
static const u8 tx_channels[8][4] = {
    {0x12, 0x34, 0x56, 0x78}, {0x18, 0x27, 0x36, 0x45}, {0x41, 0x82, 0x36, 0x57}, {0x84, 0x13, 0x65, 0x72},
    {0x87, 0x64, 0x15, 0x32}, {0x76, 0x84, 0x13, 0x52}, {0x71, 0x62, 0x84, 0x35}, {0x71, 0x86, 0x43, 0x52},
};

static const u8 V912_X17_SEQ[10] = {20, 49, 64, 73, 73, 73, 73, 73, 73, 73};

static u32 id;
static u8 packet[PACKET_SIZE];
static u16 counter;
static u16 packet_period;
static u8 hopping_frequency[NUM_HOPS];
// Counts bind packets too, so data starts at hop 3 after three of them. The wrap from 255 to 0
// does not disturb the 16-step sequence, as 256 is a multiple of 16.
static u8 hopping_frequency_no;
static u8 tx_power;
static u8 seq_counter;

// Read from the model on every call, so packet bytes follow a changed option at once, while
// registers, period and hop table keep what initialize() gave them.
static int extension(void) { return Model.proto_opts[PROTOOPTS_WLTOYS]; }

static int flysky_init(void)
{
    u8 regs[A7105_REGISTER_COUNT];
    memcpy(regs, A7105_regs, sizeof(regs));
    if (extension() == EXT_CX20) {
        regs[A7105_0E_DATA_RATE] = 0x01;
        regs[A7105_1F_CODE_I] = 0x1F;
        regs[A7105_20_CODE_II] = 0x1E;
    }
    // The chip gets the same id for every model; the model's own id travels in packet bytes 1-4.
    A7105_WriteID(CALIBRATION_ID);
    A7105_WriteRegImage(regs, NUM_ELEMS(regs));
    A7105_Strobe(A7105_STANDBY);
    if (!A7105_CalibrateIF(0))
        return 0;
    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_26_VCO_SBCAL_II, 0x3B);
    // Hops lie between 1 (10 - 9) and 160, so calibrating at 0 and 0xA0 spans them. A failure
    // returns 0 before transmit mode and power are set.
    if (!A7105_CalibrateVCO(0x00, 1) || !A7105_CalibrateVCO(0xA0, 1))
        return 0;
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x08);
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    return 1;
}

// Each table nibble n gives two neighbouring hops, n * 10 and n * 10 + 80, both lowered by the
// offset. An odd id fills the table backwards. Without the CX20 option, a low id byte of 0x23
// means row 1 and offset 2, so the first nibble, 1, puts 8 in hop 15 and 88 in hop 14.
static void calc_hops(void)
{
    int row = (id & 0x0F) >> 1;
    int offset = (id >> 4) & 0x0F;
    for (int i = 0; i < NUM_HOPS; i++) {
        u8 c = tx_channels[row][i / 4];
        int t = ((i & 2) ? (c & 0x0F) : (c >> 4)) * 10;
        if (i & 1)
            t += 80;
        // The offset is still subtracted afterwards: with offset 4, a t of 160 becomes 45 and then
        // 41.
        if (extension() == EXT_CX20) {
            /* the CX20 stays off the band's two ends */
            if (t == 10)
                t = 65;
            else if (t == 160)
                t = offset <= 3 ? 55 : offset <= 8 ? 45 : 41;
        }
        hopping_frequency[(id & 1) ? 15 - i : i] = (u8)(t - offset);
    }
}

static int on(int k) { return Channels[k - 1] > 0; }

static void apply_extension(void)
{
    switch (extension()) {
    // A slot value below 4096 leaves the top four bits of its high byte free. The flags go there,
    // in the high bytes of slots 2 and 3, so the channel values survive.
    case EXT_V9X9:
        if (on(5))
            packet[12] |= 0x20;
        if (on(6))
            packet[10] |= 0x40;
        if (on(7))
            packet[10] |= 0x80;
        if (on(8))
            packet[12] |= 0x10;
        break;
    // Bytes 13-20 are replaced outright, so slots 4-7 no longer carry channel values.
    case EXT_V6X6: {
        static const u8 tail[6] = {0x10, 0x10, 0xAA, 0xAA, 0x60, 0x02};
        packet[13] = 0x03;
        packet[14] = 0x00;
        if (on(5))
            packet[14] |= 0x40;
        if (on(6))
            packet[14] |= 0x80;
        if (on(7))
            packet[14] |= 0x10;
        if (on(8))
            packet[14] |= 0x01;
        if (Model.num_channels >= 9 && on(9)) {
            packet[13] |= 0x80;
            packet[14] |= 0x20;
        }
        if (Model.num_channels >= 10 && on(10))
            packet[14] |= 0x08;
        if (Model.num_channels >= 11 && on(11))
            packet[14] |= 0x04;
        if (Model.num_channels >= 12 && on(12))
            packet[14] |= 0x02;
        memcpy(packet + 15, tail, 6);
        break;
    }
    case EXT_V912:
        // Advances before use and on bind packets too: the first packet after initialize() takes
        // entry 1, and entry 0 comes with the tenth, which has 0x02 in byte 18.
        seq_counter = (u8)((seq_counter + 1) % NUM_ELEMS(V912_X17_SEQ));
        packet[12] |= 0x20;
        packet[13] = 0x00;
        packet[14] = 0x00;
        if (on(5))
            packet[14] |= 0x80;
        if (on(6))
            packet[14] |= 0x40;
        packet[15] = 0x27;
        packet[16] = 0x03;
        packet[17] = V912_X17_SEQ[seq_counter];
        packet[18] = seq_counter == 0 ? 0x02 : 0x00;
        packet[19] = 0x00;
        packet[20] = 0x00;
        break;
    case EXT_CX20:
        packet[19] = 0x00;
        // The cast keeps the hop number modulo 16 in the high nibble: hop 3 gives 0x3A.
        packet[20] = (u8)(hopping_frequency_no * 16 + 10);
        break;
    default: break;
    }
}

static void flysky_build_packet(int bind)
{
    memset(packet, 0, PACKET_SIZE);
    packet[0] = bind ? PKT_BIND : PKT_DATA;
    packet[1] = (u8)id;
    packet[2] = (u8)(id >> 8);
    packet[3] = (u8)(id >> 16);
    packet[4] = (u8)(id >> 24);
    // Skipped slots stay zero from the memset: with four model channels, slots 0-4 are filled and
    // bytes 15-20 are left to the extension.
    for (int i = 0; i < NUM_SLOTS; i++) {
        /* the slot just past the model's channel count still carries a value */
        if (i > Model.num_channels)
            continue;
        s32 v = PROTO_ScaleCentred(Channels[i], 497, 1497);
        if (i == 1 && extension() == EXT_CX20)
            v = 3000 - v;
        if (v < 0)
            v = 0;
        packet[5 + 2 * i] = (u8)v;
        packet[6 + 2 * i] = (u8)(v >> 8);
    }
    apply_extension();
}

static u16 flysky_cb(void)
{
    if (counter) {
        flysky_build_packet(1);
        A7105_WriteData(packet, PACKET_SIZE, BIND_CHANNEL);
        if (--counter == 0)
            PROTOCOL_SetBindState(0);
    } else {
        flysky_build_packet(0);
        A7105_WriteData(packet, PACKET_SIZE, hopping_frequency[hopping_frequency_no & 0x0F]);
        A7105_ApplyPowerChange(&tx_power);
    }
    hopping_frequency_no++;
    return packet_period;
}

static void initialize(int bind)
{
    CLOCK_StopTimer();
    packet_period = extension() == EXT_CX20 ? PERIOD_CX20 : PERIOD;
    A7105_StartChip(flysky_init);
    // Without a fixed id the id is a checksum of the model and transmitter settings, reduced to
    // 0-999998, so a change in either can give another id. An offset digit of 10-15 is then moved
    // to 3-8, as from 0xB4 to 0x44, and the packets carry the changed id.
    id = Model.fixed_id;
    if (!id)
        id = (Crc(&Model, sizeof(Model)) + Crc(&Transmitter, sizeof(Transmitter))) % ID_LIMIT;
    /* hop offsets run 0-9 */
    if (((id >> 4) & 0x0F) >= 0x0A)
        id -= 0x70;
    calc_hops();
    tx_power = Model.tx_power;
    A7105_SetPower(tx_power);
    hopping_frequency_no = 0;
    seq_counter = 0;
    // The same condition as in PROTOCMD_CHECK_AUTOBIND: a model without a fixed id binds at each
    // start.
    if (bind || !Model.fixed_id) {
        counter = BIND_PACKETS;
        PROTOCOL_SetBindState((u32)packet_period * 160 / 64);
    } else {
        counter = 0;
    }
    CLOCK_StartTimer(FIRST_DELAY, flysky_cb);
}

uintptr_t FLYSKY_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET: return A7105_StopAndReset();
    case PROTOCMD_CHECK_AUTOBIND: return Model.fixed_id ? 0 : 1;
    case PROTOCMD_NUMCHAN: return 12;
    case PROTOCMD_DEFAULT_NUMCHAN: return 8;
    case PROTOCMD_CURRENT_ID: return id;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)flysky_opts;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
