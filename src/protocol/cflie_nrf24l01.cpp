/* The CFlie protocol: the Crazyflie quadcopter's radio link (its real-time
 * protocol, CRTP) on the nRF24L01. Every packet is acknowledged, and the
 * acknowledges carry the quad's own packets back (dynamic payloads).
 *
 *  - Radio channel and bit rate come from the model's fixed id (id % 100 the
 *    channel, id / 100 the rate: 0 250 kbit/s, 1 1 Mbit/s, 2 2 Mbit/s);
 *    without one (or with a rate beyond 2) one-byte packets search channels
 *    0-125 at each rate in turn until one is acknowledged, under a bind
 *    state without end time and the bind cues.
 *  - Commander packets (port 3): roll, pitch, yaw rate as floats and the
 *    thrust, one 10000 us after each acknowledge, the outcome looked at every
 *    500 us meanwhile.
 *  - With "Telemetry" "On" the log port (5) is walked between commander
 *    packets: the table of contents is read for "pm.vbatMV" and
 *    "pm.extVbatMV", the log blocks are reset, one block holding both is
 *    created and started, and from then on its data in the acknowledges
 *    gives the battery voltages. The chip's retransmit counts of the command
 *    packets add up to the lost packets.
 *
 * Public facts of the Crazyflie's radio and CRTP used here: the address
 * E7 E7 E7 E7 E7; a header byte of port (bits 4-7) and channel (bits 0-1);
 * 0xFF the empty (link) packet; the commander's 15 bytes (header 0x30,
 * roll, pitch and yaw as little-endian floats, thrust u16); the log port's
 * TOC channel 0 (GET_ITEM 0: id, type, "group\0name\0"; GET_INFO 1: count),
 * control channel 1 (CREATE_BLOCK 0, START_BLOCK 3 with a period in 10 ms,
 * RESET 5; answers command, block id, error) and data channel 2 (block id,
 * a 3-byte time stamp, the values); the variable types 1-7 (u8, u16, u32,
 * s8, s16, s32, float). Defined here: block id 1, a period of 100 ms, the
 * variable type written twice into the block's type byte (the fetched type
 * and the stored one are the same), a request sent again after 10
 * unanswered log slots, the radio's retransmits 500 us apart, three of them.
 */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24_family.h"
#include "protocol/spi/nrf24l01.h"
#include "telemetry.h"

#define ADDR_LEN 5
#define CFLIE_CHANNELS 5
#define COMMAND_SIZE 15
#define COMMAND_PERIOD 10000
#define MAX_CHANNEL 125
#define NUM_RATES 3
#define BIND_FOREVER 0xFFFFFFFF
#define REQUEST_SLOTS 10 /* log slots before an unanswered request goes again */

/* CRTP */
#define CRTP_HEADER(port, chan) ((u8)((port) << 4 | (chan)))
#define CRTP_PORT(h) ((h) >> 4)
#define CRTP_CHAN(h) ((h)&0x03)
#define CRTP_EMPTY 0xFF
#define PORT_COMMANDER 3
#define PORT_LOG 5
enum { LOG_TOC = 0, LOG_CONTROL = 1, LOG_DATA = 2 };
enum { TOC_GET_ITEM = 0, TOC_GET_INFO = 1 };
enum { CONTROL_CREATE_BLOCK = 0, CONTROL_START_BLOCK = 3, CONTROL_RESET = 5 };
enum { LOG_UINT8 = 1, LOG_UINT16, LOG_UINT32, LOG_INT8, LOG_INT16, LOG_INT32, LOG_FLOAT };
#define BLOCK_ID 1
#define BLOCK_PERIOD 10 /* x 10 ms */
#define TIMESTAMP_LEN 3

enum { OPT_TELEMETRY = 0 };
enum { CF_SEARCH = 0, CF_DATA };
/* steps of the log walk */
enum { WALK_INFO = 0, WALK_ITEMS, WALK_RESET, WALK_CREATE, WALK_START, WALK_RUNNING, WALK_FAILED };
enum { VAR_VBAT = 0, VAR_EXTVBAT, NUM_VARS };

static const char *const cflie_opts[] = {
    "Telemetry", "Off", "On", NULL, NULL,
};

static const u8 cflie_addr[ADDR_LEN] = {0xE7, 0xE7, 0xE7, 0xE7, 0xE7};
static const u8 rates[NUM_RATES] = {NRF24L01_BR_250K, NRF24L01_BR_1M, NRF24L01_BR_2M};
static const char *const var_names[NUM_VARS] = {"vbatMV", "extVbatMV"};
static const u8 var_telem[NUM_VARS] = {TELEM_DSM_FLOG_VOLT2, TELEM_DSM_FLOG_VOLT1};

static struct {
    u8 packet[NRF24L01_MAX_PAYLOAD];
    u8 phase;
    u8 channel;
    u8 rate;
    u8 waiting; /* a packet is out */
    u8 looks;
    u8 telemetry;
    u8 log_slot; /* the next packet may be a log request */
    u8 walk;
    u8 toc_count, toc_next;
    u8 slots; /* log slots since the request went out */
    struct {
        u8 found, id, type;
    } var[NUM_VARS];
    u8 in_block[NUM_VARS]; /* the block's variables, in order */
    u8 block_vars;
    u32 lost; /* retransmits counted */
    u8 tx_power;
} cf;

/* ---- commander ---- */

static void put_float(u8 *at, float f)
{
    u32 bits;
    memcpy(&bits, &f, sizeof(bits));
    for (int i = 0; i < 4; i++)
        at[i] = (u8)(bits >> (8 * i));
}

/* AETRG: roll from the aileron, pitch from the elevator, thrust from the
 * throttle, yaw from the rudder; channel 5 below 0 flies in X mode. */
static int build_command(void)
{
    float roll = -(float)NRF24_Channel(1) / 200;
    float pitch = -(float)NRF24_Channel(2) / 200;
    float yaw = -(float)NRF24_Channel(4) / 25;
    if (NRF24_Channel(5) < 0) {
        float r = roll;
        roll = (pitch + r) * 181 / 256;
        pitch = (pitch - r) * 181 / 256;
    }
    /* held to full throw: beyond it 3 * ch - 30001 would wrap to a low thrust */
    u16 thrust = (u16)(3 * PROTO_Limit(NRF24_Channel(3), -10000, 10000) - 30001);
    if (thrust <= 5999)
        thrust = 0;
    cf.packet[0] = CRTP_HEADER(PORT_COMMANDER, 0);
    put_float(&cf.packet[1], roll);
    put_float(&cf.packet[5], pitch);
    put_float(&cf.packet[9], yaw);
    cf.packet[13] = (u8)thrust;
    cf.packet[14] = (u8)(thrust >> 8);
    return COMMAND_SIZE;
}

/* ---- the log walk ---- */

/* The request of the present step, or 0 when there is none. */
static int build_request(void)
{
    u8 *p = cf.packet;
    switch (cf.walk) {
    case WALK_INFO:
        p[0] = CRTP_HEADER(PORT_LOG, LOG_TOC);
        p[1] = TOC_GET_INFO;
        return 2;
    case WALK_ITEMS:
        p[0] = CRTP_HEADER(PORT_LOG, LOG_TOC);
        p[1] = TOC_GET_ITEM;
        p[2] = cf.toc_next;
        return 3;
    case WALK_RESET:
        p[0] = CRTP_HEADER(PORT_LOG, LOG_CONTROL);
        p[1] = CONTROL_RESET;
        return 2;
    case WALK_CREATE: {
        p[0] = CRTP_HEADER(PORT_LOG, LOG_CONTROL);
        p[1] = CONTROL_CREATE_BLOCK;
        p[2] = BLOCK_ID;
        int n = 3;
        for (int k = 0; k < cf.block_vars; k++) {
            u8 t = cf.var[cf.in_block[k]].type;
            p[n++] = (u8)(t << 4 | t);
            p[n++] = cf.var[cf.in_block[k]].id;
        }
        return n;
    }
    case WALK_START:
        p[0] = CRTP_HEADER(PORT_LOG, LOG_CONTROL);
        p[1] = CONTROL_START_BLOCK;
        p[2] = BLOCK_ID;
        p[3] = BLOCK_PERIOD;
        return 4;
    default: return 0;
    }
}

static void next_step(u8 walk)
{
    cf.walk = walk;
    cf.slots = 0;
}

/* The variables found make the block, in a fixed order; none found: the
 * walk ends here. */
static void items_done(void)
{
    cf.block_vars = 0;
    for (int k = 0; k < NUM_VARS; k++)
        if (cf.var[k].found)
            cf.in_block[cf.block_vars++] = (u8)k;
    if (cf.block_vars) {
        next_step(WALK_RESET);
    } else {
        tfp_printf("CFlie: no battery values in the log\n");
        next_step(WALK_FAILED);
    }
}

static int type_size(u8 type)
{
    switch (type) {
    case LOG_UINT8:
    case LOG_INT8: return 1;
    case LOG_UINT16:
    case LOG_INT16: return 2;
    case LOG_UINT32:
    case LOG_INT32:
    case LOG_FLOAT: return 4;
    default: return 0;
    }
}

static s32 read_value(const u8 *at, u8 type)
{
    u32 raw = 0;
    for (int i = type_size(type) - 1; i >= 0; i--)
        raw = raw << 8 | at[i];
    switch (type) {
    case LOG_INT8: return (s8)raw;
    case LOG_INT16: return (s16)raw;
    case LOG_INT32: return (s32)raw;
    case LOG_FLOAT: {
        float f;
        memcpy(&f, &raw, sizeof(f));
        if (f != f)
            return 0; /* not a number */
        return f > 2e9f ? 2000000000 : f < -2e9f ? -2000000000 : (s32)f;
    }
    default: return (s32)raw;
    }
}

static void set_value(int id, s32 value)
{
    Telemetry.value[id] = value;
    TELEMETRY_SetUpdated(id);
}

/* A TOC item: id, type, then "group\0name\0". */
static void toc_item(const u8 *p, int len)
{
    if (len < 4 || p[2] != cf.toc_next)
        return; /* not the one asked for (an answer to an earlier request) */
    const char *text = (const char *)&p[4];
    int rest = len - 4;
    int glen = (int)strnlen(text, (size_t)rest);
    if (glen == 2 && !memcmp(text, "pm", 2) && glen + 1 < rest) {
        const char *name = text + glen + 1;
        int nlen = (int)strnlen(name, (size_t)(rest - glen - 1));
        u8 type = p[3] & 0x0F;
        for (int k = 0; k < NUM_VARS; k++)
            if ((int)strlen(var_names[k]) == nlen && !memcmp(name, var_names[k], (size_t)nlen) && type_size(type)) {
                cf.var[k].found = 1;
                cf.var[k].id = p[2];
                cf.var[k].type = type;
            }
    }
    cf.toc_next++;
    cf.slots = 0;
    int all = 1;
    for (int k = 0; k < NUM_VARS; k++)
        all &= cf.var[k].found;
    if (all || cf.toc_next >= cf.toc_count)
        items_done();
}

static void log_data(const u8 *p, int len)
{
    if (cf.walk != WALK_RUNNING || len < 2 || p[1] != BLOCK_ID)
        return;
    int at = 2 + TIMESTAMP_LEN;
    for (int k = 0; k < cf.block_vars; k++) {
        int v = cf.in_block[k];
        int size = type_size(cf.var[v].type);
        if (at + size > len)
            return;
        set_value(var_telem[v], read_value(&p[at], cf.var[v].type) / 10);
        at += size;
    }
}

/* A packet of the quad's that came with an acknowledge. */
static void take_reply(const u8 *p, int len)
{
    if (len < 2 || CRTP_PORT(p[0]) != PORT_LOG)
        return;
    switch (CRTP_CHAN(p[0])) {
    case LOG_TOC:
        if (p[1] == TOC_GET_INFO && cf.walk == WALK_INFO && len >= 3) {
            cf.toc_count = p[2];
            cf.toc_next = 0;
            if (cf.toc_count)
                next_step(WALK_ITEMS);
            else
                items_done();
        } else if (p[1] == TOC_GET_ITEM && cf.walk == WALK_ITEMS) {
            toc_item(p, len);
        }
        break;
    case LOG_CONTROL:
        if (len < 3)
            break;
        if (p[1] == CONTROL_RESET && cf.walk == WALK_RESET)
            next_step(WALK_CREATE);
        else if (len >= 4 && p[2] == BLOCK_ID && p[1] == CONTROL_CREATE_BLOCK && cf.walk == WALK_CREATE)
            next_step(p[3] == 0 ? WALK_START : WALK_FAILED);
        else if (len >= 4 && p[2] == BLOCK_ID && p[1] == CONTROL_START_BLOCK && cf.walk == WALK_START)
            next_step(p[3] == 0 ? WALK_RUNNING : WALK_FAILED);
        break;
    case LOG_DATA: log_data(p, len); break;
    default: break;
    }
}

/* ---- link ---- */

/* Without a radio module the host makes up the battery values. */
static void emulated_report(void) { set_value(TELEM_DSM_FLOG_VOLT2, 370 + (s32)(rand32() % 51)); }

static void count_retransmits(void)
{
    cf.lost += NRF24L01_ReadReg(NRF24L01_08_OBSERVE_TX) & 0x0F;
    if (cf.telemetry)
        set_value(TELEM_DSM_FLOG_FRAMELOSS, (s32)cf.lost);
}

static void send(int len)
{
    NRF24_SendTraced(cf.channel, cf.packet, len, cf.phase == CF_SEARCH, &cf.tx_power);
    cf.waiting = 1;
}

static void send_next(void)
{
    int len = 0;
    if (cf.telemetry && cf.log_slot && cf.walk < WALK_RUNNING) {
        if (cf.slots++ < REQUEST_SLOTS)
            len = cf.slots == 1 ? build_request() : 0;
        else
            cf.slots = 0; /* unanswered: ask again at the next slot */
    }
    cf.log_slot = !cf.log_slot;
    send(len ? len : build_command());
}

static void next_search_step(void)
{
    if (++cf.channel > MAX_CHANNEL) {
        cf.channel = 0;
        cf.rate = (u8)((cf.rate + 1) % NUM_RATES);
        NRF24L01_SetBitrate(rates[cf.rate]);
    }
}

static u16 cflie_callback(void)
{
    if (cf.waiting) {
        enum NRF24_TxState state = NRF24_AckOutcome(&cf.looks);
        if (state == NRF24_TX_PENDING)
            return NRF24_ACK_RETRY;
        cf.waiting = 0;
        if (cf.phase == CF_SEARCH) {
            if (state == NRF24_TX_ACKED) {
                cf.phase = CF_DATA;
                NRF24_BindDone(1);
                return COMMAND_PERIOD;
            }
            next_search_step();
        } else {
            count_retransmits();
            if (state == NRF24_TX_ACKED) {
                /* read even without telemetry, so that the FIFO never fills */
                u8 reply[NRF24L01_MAX_PAYLOAD];
                int len = NRF24_ReadAckPayload(reply, sizeof(reply));
                if (len && cf.telemetry)
                    take_reply(reply, len);
                if (cf.telemetry && PROTO_EmulatedTelemetry())
                    emulated_report();
            }
            return COMMAND_PERIOD;
        }
    }
    if (cf.phase == CF_SEARCH) {
        cf.packet[0] = CRTP_EMPTY;
        send(1);
    } else {
        send_next();
    }
    return NRF24_ACK_RETRY;
}

/* FEATURE is locked on the nRF24L01 until ACTIVATE 0x73 (which toggles it,
 * so it is sent only when a write did not take). */
static void enable_ack_payloads(void)
{
    const u8 features = 1 << NRF2401_1D_EN_DPL | 1 << NRF2401_1D_EN_ACK_PAY;
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, features);
    if (NRF24L01_ReadReg(NRF24L01_1D_FEATURE) != features) {
        NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
        NRF24L01_WriteReg(NRF24L01_1D_FEATURE, features);
    }
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 1 << NRF24L01_1C_DYNPD_P0);
}

static void initialize(void)
{
    NRF24_Start(&cf, sizeof(cf), &cf.tx_power);
    cf.telemetry = Model.proto_opts[OPT_TELEMETRY] == 1;
    u32 rate = Model.fixed_id / 100;
    int search = Model.fixed_id == 0 || rate >= NUM_RATES;
    if (Model.fixed_id && search)
        tfp_printf("CFlie: fixed id %u names no bit rate: searching\n", (unsigned)Model.fixed_id);
    cf.rate = search ? 0 : (u8)rate;
    cf.channel = search ? 0 : (u8)(Model.fixed_id % 100);
    static const struct NRF24L01_RegValue setup[] = {
        {NRF24L01_01_EN_AA, 1 << NRF24L01_01_ENAA_P0},
        {NRF24L01_02_EN_RXADDR, 1 << NRF24L01_02_ERX_P0},
        {NRF24L01_04_SETUP_RETR, 0x13}, /* 500 us apart, three */
    };
    NRF24_SetUp(setup, NUM_ELEMS(setup), rates[cf.rate]);
    enable_ack_payloads();
    NRF24_SetAddress(cflie_addr, ADDR_LEN);
    NRF24L01_SetTxRxMode(TX_EN);
    cf.phase = search ? CF_SEARCH : CF_DATA;
    if (search)
        NRF24_BindCueStart();
    NRF24_Arm(search ? BIND_FOREVER : 0, 500, cflie_callback);
}

uintptr_t CFlie_Cmds(enum ProtoCmds cmd)
{
    tfp_printf("CFlie_Cmds %d\n", cmd);
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND: initialize(); return 0;
    case PROTOCMD_DEINIT:
        CLOCK_StopTimer();
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x00);
        return 0;
    case PROTOCMD_RESET: return 0;
    case PROTOCMD_CHECK_AUTOBIND: return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN: return CFLIE_CHANNELS;
    case PROTOCMD_GETOPTIONS: return NRF24_Options(cflie_opts);
    case PROTOCMD_TELEMETRYSTATE:
        return (uintptr_t)(Model.proto_opts[OPT_TELEMETRY] == 1 ? PROTO_TELEM_ON : PROTO_TELEM_OFF);
    case PROTOCMD_TELEMETRYTYPE: return TELEM_DSM;
    default: return NRF24_DefaultCmd(cmd);
    }
}
