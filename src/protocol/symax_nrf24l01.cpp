/* The SymaX protocol of Syma X-series quadcopters on the nRF24L01 (no XN297
 * emulation). Two air formats, chosen by the option "SymaX5C": the standard
 * one (250 kbit/s, 10-byte packets, four data channels from the address) and
 * the X5C one (1 Mbit/s, 16-byte packets, fixed address and channel lists).
 * Binds on every start; the receiver sends nothing back. */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"

// Runs a timed state machine that sends one opening packet, five bind packets and then control
// packets without end. SYMAX_Cmds starts it through initialize, which fixes the air format, sets
// up the radio and arms symax_callback; each callback does one step and returns the delay to the
// next. All steps share sym: symax_init1 and symax_init2 install the channel list for binding and
// for data, and send_packet builds a packet, sends it and hops along that list. The standard
// format announces its own address while binding and moves to it afterwards, whereas X5C keeps one
// fixed address throughout.
#define PACKET_SIZE_STD 10
#define PACKET_SIZE_X5C 16
#define ADDR_LEN 5
#define BIND_PACKETS 4 /* after the first one */
#define BIND_STATE_MS 17
#define FIRST_DELAY 500 /* us from the start to the first callback */
#define INIT_DELAY 1    /* us after the first packet */
#define PACKET_PERIOD 4000
#define INIT_CHANNEL 8
#define MAX_RF_CHANNELS 17

enum { SYMAX_INIT1 = 0, SYMAX_BIND2, SYMAX_BIND3, SYMAX_DATA };
enum { PROTOOPTS_X5C = 0 };
/* switch flags of channels 6-9 */
enum { FLAG_CH6 = 0x01, FLAG_CH8 = 0x02, FLAG_CH7 = 0x04, FLAG_HEADLESS = 0x08 };

static const char *const symax_opts[] = {
    "SymaX5C", "Off", "On", NULL, NULL,
};

static const u8 bind_rx_tx_addr[ADDR_LEN] = {0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
static const u8 rx_tx_addr_x5c[ADDR_LEN] = {0x6D, 0x6A, 0x73, 0x73, 0x73};
static const u8 start_chans_1[] = {10, 26, 42, 58};
static const u8 start_chans_2[] = {42, 10, 66, 34};
static const u8 start_chans_3[] = {26, 58, 18, 50};
static const u8 bind_chans_std[] = {75, 48, 64, 32};
static const u8 bind_chans_x5c[] = {39, 27, 57, 40, 36, 34, 46, 54, 25, 33, 41, 20, 30, 18, 45, 24};
static const u8 data_chans_x5c[] = {29, 47, 38, 61, 21, 43, 37, 36, 39, 44, 28, 62, 57, 45, 34};
// Sent once on INIT_CHANNEL in both formats; its 15 bytes match neither packet size, so its length
// is passed separately from packet_size.
static const u8 first_packet[] = {0xF9, 0x96, 0x82, 0x1B, 0x20, 0x08, 0x08, 0xF2,
                                  0x7D, 0xEF, 0xFF, 0x00, 0x00, 0x00, 0x00};

static const struct NRF24L01_RegValue symax_setup[] = {
    {NRF24L01_00_CONFIG, 0x0C},     /* CRC 16 bit, powered down */
    {NRF24L01_01_EN_AA, 0x00},      /* no auto-acknowledge */
    {NRF24L01_02_EN_RXADDR, 0x3F},  /* every pipe */
    {NRF24L01_03_SETUP_AW, 0x03},   /* 5-byte addresses */
    {NRF24L01_04_SETUP_RETR, 0xFF}, /* (unused without acknowledge) */
    {NRF24L01_05_RF_CH, 0x08},
};

static const struct NRF24L01_RegValue symax_setup2[] = {
    {NRF24L01_07_STATUS, 0x70},     {NRF24L01_08_OBSERVE_TX, 0x00},  {NRF24L01_09_CD, 0x00},
    {NRF24L01_0C_RX_ADDR_P2, 0xC3}, {NRF24L01_0D_RX_ADDR_P3, 0xC4},  {NRF24L01_0E_RX_ADDR_P4, 0xC5},
    {NRF24L01_0F_RX_ADDR_P5, 0xC6}, {NRF24L01_11_RX_PW_P0, 0x0A},    {NRF24L01_12_RX_PW_P1, 0x0A},
    {NRF24L01_13_RX_PW_P2, 0x0A},   {NRF24L01_14_RX_PW_P3, 0x0A},    {NRF24L01_15_RX_PW_P4, 0x0A},
    {NRF24L01_16_RX_PW_P5, 0x0A},   {NRF24L01_17_FIFO_STATUS, 0x00},
};

// Register 0x04 comes back in the last two rows, where bits 1 and 2 of its first byte are raised
// and dropped again, so those rows must keep their order.
static const struct NRF24_BankReg bk2421_bank1[] = {
    {0x00, 4, {0x40, 0x4B, 0x01, 0xE2}},
    {0x01, 4, {0xC0, 0x4B, 0x00, 0x00}},
    {0x02, 4, {0xD0, 0xFC, 0x8C, 0x02}},
    {0x03, 4, {0x99, 0x00, 0x39, 0x21}},
    {0x04, 4, {0xF9, 0x96, 0x82, 0x1B}},
    {0x05, 4, {0x24, 0x06, 0x7F, 0xA6}},
    {0x06, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x07, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x08, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x09, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x0A, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x0B, 4, {0x00, 0x00, 0x00, 0x00}},
    {0x0C, 4, {0x00, 0x12, 0x73, 0x00}},
    {0x0D, 4, {0x46, 0xB4, 0x80, 0x00}},
    {0x0E, 11, {0x41, 0x10, 0x04, 0x82, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF}},
    {0x04, 4, {0xFF, 0x96, 0x82, 0x1B}},
    {0x04, 4, {0xF9, 0x96, 0x82, 0x1B}},
};

static struct {
    u8 packet[PACKET_SIZE_X5C];
    u8 packet_size;
    u8 x5c; /* the air format, fixed at the start */
    // Bind packets still to send; loaded in SYMAX_BIND2 and counted down in SYMAX_BIND3.
    u16 counter;
    // Restarts at 0 with each new channel list, so its parity tells which of the two packets on a
    // channel comes next.
    u32 packet_counter;
    u8 tx_power;
    u8 throttle, rudder, elevator, aileron, flags;
    u8 rx_tx_addr[ADDR_LEN];
    // Index into chans, kept below num_rf_channels; it returns to 0 whenever the list is replaced,
    // as the new one may be shorter.
    u8 current_chan;
    u8 chans[MAX_RF_CHANNELS];
    u8 num_rf_channels;
    u8 phase;
} sym;

/* Sign and magnitude of channel n, held to full throw first. */
static u8 sign_magnitude(int n) { return PROTO_SignMagnitude(PROTO_Limit(NRF24_Channel(n), -10000, 10000)); }

static void read_controls(void)
{
    sym.aileron = sign_magnitude(1);
    sym.elevator = sign_magnitude(2);
    sym.rudder = sign_magnitude(4);
    u8 t = sign_magnitude(3);
    // Unfolds sign and magnitude into one straight 0-255 scale: 0xFF gives 0, 0x80 gives 127, 0x00
    // gives 128 and 0x7F gives 255.
    sym.throttle = (u8)((t & 0x80) ? 127 - (t & 0x7F) : 128 + t);
    // These bits are internal; each packet builder places them in its own positions, and only the
    // standard packet carries FLAG_HEADLESS.
    sym.flags = (u8)((NRF24_On(6) ? FLAG_CH6 : 0) | (NRF24_On(7) ? FLAG_CH7 : 0) | (NRF24_On(8) ? FLAG_CH8 : 0) |
                     (NRF24_On(9) ? FLAG_HEADLESS : 0));
}

static u8 checksum_std(void)
{
    // XOR of the first nine bytes plus 0x55, wrapped to a byte. If the four stick bytes and all
    // flags are 0, only p[5] = 0xC0 counts, and 0xC0 + 0x55 gives 0x15.
    u8 sum = sym.packet[0];
    for (int i = 1; i < PACKET_SIZE_STD - 1; i++)
        sum ^= sym.packet[i];
    return (u8)(sum + 0x55);
}

static void build_packet_std(int bind)
{
    u8 *p = sym.packet;
    if (bind) {
        // The bind packet carries the address last byte first, so p[0] is the fixed 0xA2. The
        // receiver needs it because data packets go out on that address.
        for (int i = 0; i < ADDR_LEN; i++)
            p[i] = sym.rx_tx_addr[ADDR_LEN - 1 - i];
        p[5] = p[6] = p[7] = 0xAA;
    } else {
        read_controls();
        p[0] = sym.throttle;
        p[1] = sym.elevator;
        p[2] = sym.rudder;
        p[3] = sym.aileron;
        p[4] = (u8)((sym.flags & FLAG_CH8 ? 0x80 : 0) | (sym.flags & FLAG_CH7 ? 0x40 : 0));
        // Shifting a stick byte right by two frees bits 6 and 7 for constants or flags; an
        // elevator of 0x90 becomes 0x24 and then 0xE4.
        p[5] = (u8)((sym.elevator >> 2) | 0xC0);
        p[6] = (u8)((sym.rudder >> 2) | (sym.flags & FLAG_CH6 ? 0x40 : 0));
        p[7] = (u8)((sym.aileron >> 2) | (sym.flags & FLAG_HEADLESS ? 0x80 : 0));
    }
    p[8] = 0x00;
    // Must come last, since it covers everything written above.
    p[9] = checksum_std();
}

/* The trim byte of a stick: one range for the positive side, another
 * (counting the other way) for the negative. */
static u8 trim_up(u8 v) { return (u8)((v & 0x80) ? 64 + (v & 0x7F) / 4 : 32 + (127 - v) / 4); }
// Both helpers stay within 32-95 and run in opposite directions. Here 0xFF gives 32, 0x80 gives
// 63, 0x00 gives 64 and 0x7F gives 95, while trim_up gives 95, 64, 63 and 32 for the same bytes.
static u8 trim_down(u8 v) { return (u8)((v & 0x80) ? 32 + (127 - (v & 0x7F)) / 4 : 64 + v / 4); }

static void build_packet_x5c(int bind)
{
    u8 *p = sym.packet;
    // The buffer is reused, so clearing it removes the previous packet and leaves the bytes not
    // set below at 0, as the checksum expects.
    memset(p, 0, PACKET_SIZE_X5C);
    p[7] = 0xAE;
    p[8] = 0xA9;
    if (bind) {
        p[14] = 0xC0;
        p[15] = 0x17; /* fixed: the bind packet has no checksum */
        return;
    }
    read_controls();
    p[0] = sym.throttle;
    p[1] = sym.rudder;
    p[2] = sym.elevator ^ 0x80;
    p[3] = sym.aileron;
    p[4] = trim_up(sym.rudder);
    p[5] = trim_down(sym.elevator);
    p[6] = trim_up(sym.aileron);
    p[14] = (u8)(0x04 | (sym.flags & FLAG_CH6 ? 0x01 : 0) | (sym.flags & FLAG_CH8 ? 0x10 : 0) |
                 (sym.flags & FLAG_CH7 ? 0x08 : 0));
    // Plain sum of the first 15 bytes, wrapped to a byte. With every stick byte from
    // sign_magnitude at 0x00 and no flags set, the throttle is 128 and the total of 793 leaves
    // 0x19.
    u8 sum = 0;
    for (int i = 0; i < PACKET_SIZE_X5C - 1; i++)
        sum += p[i];
    p[15] = sum;
}

static void send_packet(int bind)
{
    if (sym.x5c)
        build_packet_x5c(bind);
    else
        build_packet_std(bind);
    u8 chan = sym.chans[sym.current_chan];
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_07_IRQ_FLAGS);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x2E); /* TX_DS masked, CRC 16 bit, powered up, transmit */
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, chan);
    // Drops any packet still waiting, so that the chip does not send old data on the new channel.
    // The flush has to come before the payload write.
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(sym.packet, sym.packet_size);
    char head[48];
    tfp_snprintf(head, sizeof(head), "pkt %d: chan 0x%02x, bind %d, data %02x", (int)sym.packet_counter, chan, bind,
                 sym.packet[0]);
    NRF24_Trace(head, sym.packet, 1, sym.packet_size);
    /* two packets per radio channel */
    if (sym.packet_counter++ & 1)
        sym.current_chan = (u8)((sym.current_chan + 1) % sym.num_rf_channels);
    NRF24_ApplyPower(&sym.tx_power);
}

static void initialize_rx_tx_addr(void)
{
    u32 s = PROTO_ModelIdState();
    sym.rx_tx_addr[4] = 0xA2;
    // The low byte of the state is taken before each step of the generator, so the first address
    // byte, which later picks the data channels, comes straight from the model's starting state.
    for (u8 i = 0; i < 4; i++) {
        sym.rx_tx_addr[i] = (u8)(s & 0xFF);
        rand32_r(&s, i);
    }
}

/* The four data channels of the standard format follow from the address. */
static void set_channels(u8 a)
{
    // Only the low five bits choose the channels. An address byte of 0xA5 gives 5, and the first
    // branch then yields 15, 31, 47 and 63.
    u8 l = a & 0x1F;
    sym.num_rf_channels = 4;
    if (l < 0x10) {
        // Value 6 shares the channels of 7: 17, 33, 49 and 65.
        if (l == 6)
            l = 7;
        for (int i = 0; i < 4; i++)
            sym.chans[i] = (u8)(start_chans_1[i] + l);
    } else if (l < 0x18) {
        for (int i = 0; i < 4; i++)
            sym.chans[i] = (u8)(start_chans_2[i] + (l & 7));
        // The sum gives 48, 16, 72 and 40 here; the first two then move up to 49 and 17.
        if (l == 0x16) {
            sym.chans[0]++;
            sym.chans[1]++;
        }
    } else if (l < 0x1E) {
        for (int i = 0; i < 4; i++)
            sym.chans[i] = (u8)(start_chans_3[i] + (l & 7));
    } else {
        // Just 0x1E and 0x1F remain for this branch, so the row index is 0 or 1.
        static const u8 last[2][4] = {{0x21, 0x41, 0x18, 0x38}, {0x21, 0x41, 0x19, 0x39}};
        memcpy(sym.chans, last[l - 0x1E], 4);
    }
}

static void use_channels(const u8 *list, int count)
{
    // The count must be 1 to MAX_RF_CHANNELS: more would overrun chans, and 0 would make the hop
    // in send_packet divide by zero.
    memcpy(sym.chans, list, (size_t)count);
    sym.num_rf_channels = (u8)count;
}

static void symax_init(void)
{
    // Resets the RF_SETUP shadow, so it has to precede the bit rate and power calls that build on
    // it.
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    // Its first entry powers the chip down again after the TX_EN call; the last CONFIG write of
    // this function powers it back up.
    NRF24L01_WriteRegisterTable(symax_setup, NUM_ELEMS(symax_setup));
    NRF24L01_SetBitrate(sym.x5c ? NRF24L01_BR_1M : NRF24L01_BR_250K);
    sym.packet_size = sym.x5c ? PACKET_SIZE_X5C : PACKET_SIZE_STD;
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteRegisterTable(symax_setup2, NUM_ELEMS(symax_setup2));
    // The standard format starts on the shared bind address and leaves it in symax_init2; X5C
    // stays on this one.
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, sym.x5c ? rx_tx_addr_x5c : bind_rx_tx_addr, ADDR_LEN);
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    NRF24_SwitchBanks(bk2421_bank1, NUM_ELEMS(bk2421_bank1));
    NRF24L01_FlushTx();
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x0E);
    NRF24L01_ReadReg(NRF24L01_00_CONFIG);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0C);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E); /* powered up */
}

static void symax_init1(void)
{
    NRF24L01_FlushTx();
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, INIT_CHANNEL);
    NRF24L01_WritePayload(first_packet, sizeof(first_packet));
    if (sym.x5c) {
        use_channels(bind_chans_x5c, sizeof(bind_chans_x5c));
    } else {
        // The address is made before the first bind packet, which already has to carry it, but the
        // radio does not use it yet.
        initialize_rx_tx_addr();
        use_channels(bind_chans_std, sizeof(bind_chans_std));
    }
    sym.current_chan = 0;
    sym.packet_counter = 0;
}

static void symax_init2(void)
{
    if (sym.x5c) {
        use_channels(data_chans_x5c, sizeof(data_chans_x5c));
    } else {
        set_channels(sym.rx_tx_addr[0]);
        // From here on the radio sends to the address that the bind packets announced.
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, sym.rx_tx_addr, ADDR_LEN);
    }
    sym.current_chan = 0;
    sym.packet_counter = 0;
}

static u16 symax_callback(void)
{
    switch (sym.phase) {
    case SYMAX_INIT1:
        symax_init1();
        sym.phase = SYMAX_BIND2;
        return INIT_DELAY;
    case SYMAX_BIND2:
        sym.counter = BIND_PACKETS;
        send_packet(1);
        sym.phase = SYMAX_BIND3;
        return PACKET_PERIOD;
    case SYMAX_BIND3:
        // With one packet from SYMAX_BIND2 and four from here, binding takes five, on channels 75,
        // 75, 48, 48 and 64 in the standard format. The switch to data happens in the same
        // callback as the last one, so the first control packet follows one period later.
        if (sym.counter) {
            send_packet(1);
            sym.counter--;
        }
        if (sym.counter == 0) {
            symax_init2();
            sym.phase = SYMAX_DATA;
            NRF24_BindDone(1);
        }
        return PACKET_PERIOD;
    default: send_packet(0); return PACKET_PERIOD;
    }
}

static void initialize(void)
{
    NRF24_Start(&sym, sizeof(sym), &sym.tx_power);
    // Set after NRF24_Start has been given the whole structure and before symax_init, which reads
    // it to pick bit rate, packet size and address.
    sym.x5c = Model.proto_opts[PROTOOPTS_X5C] == 1;
    symax_init();
    sym.phase = SYMAX_INIT1;
    NRF24_Arm(BIND_STATE_MS, FIRST_DELAY, symax_callback);
}

uintptr_t SYMAX_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    // Start and bind requests take the same path, since the sequence always begins with binding.
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    // Matches the highest channel that read_controls uses.
    case PROTOCMD_NUMCHAN: return 9;
    case PROTOCMD_DEFAULT_NUMCHAN: return 6;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(symax_opts);
    default: return NRF24_DefaultCmd(cmd);
    }
}
