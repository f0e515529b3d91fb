/* Skyartec receivers on the CC2500: seven channels in a 20-byte packet, sent
 * in a cycle of twelve 3000 us steps (six transmissions, each followed by an
 * idle step). The radio channel, sync word and address of every data packet
 * come from the 32-bit id. Every start binds: while the bind counter lasts
 * the first step of each cycle sends a bind packet carrying the id on the
 * fixed bind settings (all four 125) instead. No receive path.
 *
 * Defined for this emulator, the receivers' own values not being published:
 * the register set-up table, and the id of a model without a fixed id (the
 * chip's PARTNUM and VERSION fed into the generator from 0xB2C54A2F). */
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/cc2500_family.h"

#define DATA_SIZE 20 /* the length byte (19) and 19 bytes */
#define BIND_SIZE 12 /* the length byte (11) and 11 bytes */
#define CHANNELS 7
#define FIRST_DELAY 10000
#define STEP_DELAY 3000
#define STEPS 12
#define STEP_POWER 11 /* the idle step that also applies a changed power */
#define BIND_CYCLES 10000
#define BIND_SETTING 125 /* sync word, address and radio channel of the bind packets */
#define ID_MULTIPLIER 65537u
#define CH_CENTER 640
#define CH_MAX 1280

static const struct CC2500_RegValue skyartec_setup[] = {
    {CC2500_03_FIFOTHR, 0x07},  {CC2500_06_PKTLEN, 0x13},   {CC2500_07_PKTCTRL1, 0x05}, {CC2500_08_PKTCTRL0, 0x05},
    {CC2500_0B_FSCTRL1, 0x09},  {CC2500_0C_FSCTRL0, 0x00},  {CC2500_0D_FREQ2, 0x5D},    {CC2500_0E_FREQ1, 0x93},
    {CC2500_0F_FREQ0, 0xB1},    {CC2500_10_MDMCFG4, 0x2D},  {CC2500_11_MDMCFG3, 0x20},  {CC2500_12_MDMCFG2, 0x73},
    {CC2500_13_MDMCFG1, 0x22},  {CC2500_14_MDMCFG0, 0xF8},  {CC2500_15_DEVIATN, 0x50},  {CC2500_17_MCSM1, 0x00},
    {CC2500_18_MCSM0, 0x18},    {CC2500_19_FOCCFG, 0x1D},   {CC2500_1A_BSCFG, 0x1C},    {CC2500_1B_AGCCTRL2, 0xC7},
    {CC2500_1C_AGCCTRL1, 0x00}, {CC2500_1D_AGCCTRL0, 0xB2}, {CC2500_21_FREND1, 0xB6},   {CC2500_22_FREND0, 0x10},
};

static struct {
    u8 packet[DATA_SIZE];
    u8 step; /* 0-11 */
    u32 id;
    u16 bind_count; /* bind packets still to send */
    u8 tx_power;
} sky;

static void put_be16(u8 *p, u16 v)
{
    p[0] = (u8)(v >> 8);
    p[1] = (u8)v;
}

static u8 xor_of(const u8 *p, int from, int to)
{
    u8 x = 0;
    for (int i = from; i <= to; i++)
        x ^= p[i];
    return x;
}

/* 640 + ch * 640 / 10000, below 0 sent as 0, at most 1280. */
static u16 channel_value(int ch)
{
    return (u16)PROTO_Limit(PROTO_ScaleCentred(Channels[ch], CH_CENTER, CH_CENTER), 0, CH_MAX);
}

static void skyartec_build_data_packet(void)
{
    u8 *p = sky.packet;
    p[0] = DATA_SIZE - 1;
    p[1] = (u8)(sky.id >> 16);
    p[2] = 1;
    for (int i = 0; i < CHANNELS; i++)
        put_be16(p + 3 + 2 * i, i < Model.num_channels ? channel_value(i) : CH_CENTER);
    p[17] = xor_of(p, 3, 16);
    p[18] = xor_of(p, 3, 14);
    p[19] = (u8)(p[3] + p[5] + p[7] + p[9] + p[11] + p[13]);
}

static void skyartec_build_bind_packet(void)
{
    u8 *p = sky.packet;
    p[0] = BIND_SIZE - 1;
    p[1] = BIND_SETTING;
    p[2] = 1;
    p[3] = 1;
    p[4] = (u8)(sky.id >> 24);
    p[5] = (u8)(sky.id >> 16);
    p[6] = (u8)(sky.id >> 8);
    p[7] = (u8)sky.id;
    p[8] = p[9] = 0;
    p[10] = (u8)(sky.id >> 16);
    p[11] = xor_of(p, 3, 10);
}

/* Sync word, address and radio channel: id bits 0-7, 8-15, 16-23, 24-31. */
static void load_link(u32 link)
{
    CC2500_WriteReg(CC2500_04_SYNC1, (u8)link);
    CC2500_WriteReg(CC2500_05_SYNC0, (u8)(link >> 8));
    CC2500_WriteReg(CC2500_09_ADDR, (u8)(link >> 16));
    CC2500_WriteReg(CC2500_0A_CHANNR, (u8)(link >> 24));
}

static void send(void)
{
    if (sky.step == 0 && sky.bind_count) {
        load_link(BIND_SETTING * 0x01010101u);
        skyartec_build_bind_packet();
        CC2500_WriteData(sky.packet, BIND_SIZE);
        if (--sky.bind_count == 0)
            tfp_printf("Done binding\n");
        return;
    }
    load_link(sky.id);
    skyartec_build_data_packet();
    CC2500_WriteData(sky.packet, DATA_SIZE);
}

static u16 skyartec_cb(void)
{
    if (sky.step % 2 == 0) {
        send();
    } else {
        CC2500_Strobe(CC2500_SIDLE);
        if (sky.step == STEP_POWER)
            CC2500_ApplyPowerChange(&sky.tx_power);
    }
    sky.step = (u8)((sky.step + 1) % STEPS);
    return STEP_DELAY;
}

static u32 skyartec_id(void)
{
    if (Model.fixed_id)
        return (Model.fixed_id * ID_MULTIPLIER) ^ PROTO_MODEL_ID_SEED;
    u32 s = PROTO_MODEL_ID_SEED;
    rand32_r(&s, CC2500_ReadReg(CC2500_30_PARTNUM));
    rand32_r(&s, CC2500_ReadReg(CC2500_31_VERSION));
    return s;
}

/* Every start binds: the receiver needs nothing else to pair. */
static void skyartec_start(int bind)
{
    (void)bind;
    CLOCK_StopTimer();
    memset(&sky, 0, sizeof(sky));
    CC2500_StartTransmitter(skyartec_setup, NUM_ELEMS(skyartec_setup), NULL, 0, &sky.tx_power);
    sky.id = skyartec_id();
    sky.bind_count = BIND_CYCLES;
    CLOCK_StartTimer(FIRST_DELAY, skyartec_cb);
}

static const struct PROTO_Answers skyartec_answers = {skyartec_start, CC2500_StopAndReset, 1, CHANNELS, CHANNELS, NULL};

uintptr_t SKYARTEC_Cmds(enum ProtoCmds cmd) { return PROTO_FamilyCmd(cmd, &skyartec_answers); }
