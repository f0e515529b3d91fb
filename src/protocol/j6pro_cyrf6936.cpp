/* J6Pro receivers on the CYRF6936: 16-byte packets of eight 10-bit channels
 * (twelve slots), each frame sent on three quiet radio channels and the first
 * again; binds only when asked, through an exchange with the receiver on
 * fixed radio channels. */
#include "clock.h"
#include "misc.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/cyrf_family.h"

#define PACKET_SIZE 16
#define BIND_PACKET_SIZE 9
#define REPLY_SIZE 15
#define SLOTS 12         /* channel slots in a packet */
#define VALUE_CHANNELS 8 /* the slots that carry a channel */
#define EMPTY_SLOT 0x0FF /* the others: low byte 0xFF, high bits 0 */
#define MAX_CHANNELS 12
#define DEFAULT_CHANNELS 6
#define HOPS 4 /* transmissions per frame: three channels, the first again */
#define SCAN_CHANNELS 3
#define SOP_CODES 19
#define PREAMBLE 0x333302
#define FIRST_DELAY 2400
#define HOP_DELAY 3550    /* between two transmissions of a frame */
#define FRAME_REST 13900  /* after the last: 24550 us a frame */
#define BIND_CHANNEL 82   /* the bind packet */
#define LISTEN_CHANNEL 83 /* the receiver's reply */
#define ANSWER_CHANNEL 84 /* our answer */
#define BIND_SEND_DELAY 3000
#define LISTEN_DELAY 30000
#define ANSWER_FIRST_DELAY 2000
#define RETRY_DELAY 500
#define ANSWER_DELAY 4600
#define TX_POLLS 20
#define REPLY_IRQ 0x1A  /* CYRF_07_RX_IRQ_STATUS: complete, 1 and 8 bytes received */
#define REPLY_REQUEST 3 /* byte 0 of the receiver's reply */
#define REPLY_ANSWER 5  /* byte 0 of our answer */

enum J6ProState {
    J6PRO_BIND = 0,
    J6PRO_BIND_SEND,    /* 1 */
    J6PRO_BIND_LISTEN,  /* 2 */
    J6PRO_BIND_CHECK,   /* 3 */
    J6PRO_BIND_ANSWER1, /* 4 ... 9: the answer, six times */
    J6PRO_BIND_ANSWER6 = J6PRO_BIND_ANSWER1 + 5,
    J6PRO_BIND_DONE, /* 10 */
    J6PRO_CHAN_1,    /* 11 ... 14: the frame's four transmissions */
    J6PRO_CHAN_2,
    J6PRO_CHAN_3,
    J6PRO_CHAN_4,
};

static const struct CYRF_RegValue j6pro_setup[] = {
    {CYRF_28_CLK_EN, 0x02},        {CYRF_32_AUTO_CAL_TIME, 0x3C}, {CYRF_35_AUTOCAL_OFFSET, 0x14},
    {CYRF_1C_TX_OFFSET_MSB, 0x05}, {CYRF_1B_TX_OFFSET_LSB, 0x55}, {CYRF_06_RX_CFG, 0x4A},
    {CYRF_03_TX_CFG, 0x2F},        {CYRF_12_DATA64_THOLD, 0x0E},  {CYRF_10_FRAMING_CFG, 0xEE},
    {CYRF_1F_TX_OVERRIDE, 0x00},   {CYRF_1E_RX_OVERRIDE, 0x00},
};

static struct {
    enum J6ProState state;
    u8 packet[PACKET_SIZE];
    u8 reply[PACKET_SIZE];
    u8 id[6];
    u8 radio_ch[HOPS];
} j6;

/* The protocol's codes (its data code, the bind SOP code and the 19 SOP codes
 * of the data phase) are defined by this project, not taken from a receiver:
 * one byte stream from the generator rand32_r, started at CODE_SEED, four
 * bytes a step, low byte first. Bytes 0-15 are the data code, 16-23 the bind
 * SOP code, 24 + 8k ... 31 + 8k SOP code k. */
#define CODE_SEED 0x4A36F39Bu
#define DATA_CODE_AT 0
#define BIND_SOP_AT 16
#define SOP_AT(k) (24 + 8 * (k))

static void code_bytes(int at, u8 *out, int n)
{
    u32 s = CODE_SEED;
    u32 word = 0;
    for (int i = 0; i < at + n; i++) {
        if (i % 4 == 0)
            word = rand32_r(&s, 0);
        if (i >= at)
            out[i - at] = (u8)(word >> (8 * (i % 4)));
    }
}

static void config_sop(int at)
{
    u8 code[8];
    code_bytes(at, code, 8);
    CYRF_ConfigSOPCode(code);
}

static void cyrf_init(void)
{
    CYRF_WriteRegisterTable(j6pro_setup, NUM_ELEMS(j6pro_setup));
    u8 data_code[16];
    code_bytes(DATA_CODE_AT, data_code, 16);
    CYRF_ConfigDataCode(data_code, 16);
    CYRF_WritePreamble(PREAMBLE);
}

static void build_bind_pkt(void)
{
    j6.packet[0] = 0x01;
    j6.packet[1] = 0x01;
    j6.packet[2] = 0x56;
    memcpy(j6.packet + 3, j6.id, 6);
}

static void build_data_pkt(void)
{
    u16 values[SLOTS];
    for (int i = 0; i < SLOTS; i++)
        values[i] =
            i < VALUE_CHANNELS ? (u16)PROTO_Limit(PROTO_ScaleCentred(Channels[i], 512, 512), 0, 1023) : EMPTY_SLOT;
    j6.packet[0] = 0xAA;
    PROTO_Split10Bit(values, SLOTS, j6.packet + 1);
}

/* The CRC seed of the data phase, defined by this project: the id's even
 * bytes XORed into the high byte, its odd bytes into the low one. */
static u16 crc_seed(void)
{
    const u8 *id = j6.id;
    return (u16)((id[0] ^ id[2] ^ id[4]) << 8 | (id[1] ^ id[3] ^ id[5]));
}

static void data_setup(void)
{
    CYRF_FindBestChannels(j6.radio_ch, SCAN_CHANNELS, 5, 8, 77);
    j6.radio_ch[3] = j6.radio_ch[0];
    const u8 *id = j6.id;
    u8 sum = (u8)(id[0] + id[1] + id[2] + id[3] - id[5]);
    config_sop(SOP_AT(sum % SOP_CODES));
    CYRF_ConfigCRCSeed(crc_seed());
}

/* A reply is the receiver's request (byte 0) naming our id in bytes 3-8. */
static int reply_valid(void)
{
    if ((CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS) & REPLY_IRQ) != REPLY_IRQ)
        return 0;
    if (CYRF_ReadRegister(CYRF_09_RX_COUNT) != REPLY_SIZE)
        return 0;
    CYRF_ReadDataPacketLen(j6.reply, REPLY_SIZE);
    return j6.reply[0] == REPLY_REQUEST && !memcmp(j6.reply + 3, j6.id, 6);
}

static u16 j6pro_cb(void)
{
    switch (j6.state) {
    case J6PRO_BIND:
        CYRF_SetPower(TXPOWER_150mW);
        config_sop(BIND_SOP_AT);
        CYRF_ConfigCRCSeed(0);
        build_bind_pkt();
        j6.state = J6PRO_BIND_SEND;
        /* fallthrough */
    case J6PRO_BIND_SEND:
        /* back from listening the amplifier must be switched to transmit */
        CYRF_SetTxRxMode(TX_EN);
        CYRF_ConfigRFChannel(BIND_CHANNEL);
        CYRF_WriteDataPacketLen(j6.packet, BIND_PACKET_SIZE);
        j6.state = J6PRO_BIND_LISTEN;
        return BIND_SEND_DELAY;
    case J6PRO_BIND_LISTEN:
        CYRF_WaitTxDone(TX_POLLS);
        CYRF_ConfigRFChannel(LISTEN_CHANNEL);
        CYRF_SetTxRxMode(RX_EN);
        CYRF_StartReceive();
        j6.state = J6PRO_BIND_CHECK;
        return LISTEN_DELAY;
    case J6PRO_BIND_CHECK:
        if (!reply_valid()) {
            j6.state = J6PRO_BIND_SEND;
            return RETRY_DELAY;
        }
        memcpy(j6.packet, j6.reply, REPLY_SIZE);
        j6.packet[0] = REPLY_ANSWER;
        CYRF_SetTxRxMode(TX_EN);
        CYRF_ConfigRFChannel(ANSWER_CHANNEL);
        j6.state = J6PRO_BIND_ANSWER1;
        return ANSWER_FIRST_DELAY;
    default: /* J6PRO_BIND_ANSWER1 ... J6PRO_BIND_ANSWER6 */
        CYRF_WriteDataPacketLen(j6.packet, REPLY_SIZE);
        j6.state = (enum J6ProState)(j6.state + 1);
        return ANSWER_DELAY;
    case J6PRO_BIND_DONE:
        PROTOCOL_SetBindState(0);
        data_setup();
        j6.state = J6PRO_CHAN_1;
        /* fallthrough */
    case J6PRO_CHAN_1:
        /* each frame: the model's power and the channels of the moment */
        CYRF_SetPower(Model.tx_power);
        build_data_pkt();
        /* fallthrough */
    case J6PRO_CHAN_2:
    case J6PRO_CHAN_3:
    case J6PRO_CHAN_4:
        CYRF_ConfigRFChannel(j6.radio_ch[j6.state - J6PRO_CHAN_1]);
        CYRF_WriteDataPacket(j6.packet);
        if (j6.state == J6PRO_CHAN_4) {
            j6.state = J6PRO_CHAN_1;
            return FRAME_REST;
        }
        j6.state = (enum J6ProState)(j6.state + 1);
        return HOP_DELAY;
    }
}

static void initialize(int bind)
{
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    CYRF_GetMfgData(j6.id);
    PROTO_FoldFixedId(j6.id);
    if (bind) {
        j6.state = J6PRO_BIND;
        PROTOCOL_SetBindState(0xFFFFFFFF);
    } else {
        data_setup();
        j6.state = J6PRO_CHAN_1;
    }
    CLOCK_StartTimer(FIRST_DELAY, j6pro_cb);
}

uintptr_t J6PRO_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: initialize(0); return 0;
    case PROTOCMD_BIND: initialize(1); return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET: return CYRF_StopAndReset();
    case PROTOCMD_CHECK_AUTOBIND: return 0;
    case PROTOCMD_NUMCHAN: return MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN: return DEFAULT_CHANNELS;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
