/* The protocol manager. Owns the one active protocol of the current model:
 * loads its command function, starts it once the model is safe, keeps the
 * binding state, answers the pages' questions and probes the radio modules. */
#include "protocol/protocol.h"
#include "clock.h"
#include "mixer.h"
#include "mixer_map.h"
#include "model.h"
#include "music.h"
#include "pages/128x64x1/pages.h"
#include "stdmixer.h"
#include "telemetry.h"
#include "tx.h"

// Position k names the input that drives output channel k + 1. PROTOCOL_MapChannel reads exactly
// five entries, so an order may not be shorter.
const u8 EATRG[5] = {INP_ELEVATOR, INP_AILERON, INP_THROTTLE, INP_RUDDER, INP_GEAR1};
const u8 TAERG[5] = {INP_THROTTLE, INP_AILERON, INP_ELEVATOR, INP_RUDDER, INP_GEAR1};
const u8 AETRG[5] = {INP_AILERON, INP_ELEVATOR, INP_THROTTLE, INP_RUDDER, INP_GEAR1};

const char *const MODULE_NAME[TX_MODULE_LAST] = {"CYRF6936", "A7105", "CC2500", "NRF24l01", "MultiMod"};

// Looked up by protocol number, as are the two tables below, so a new protocol needs its entry at
// the same place in all three. An entry left out at the end becomes NULL without a compile error.
const char *const ProtocolNames[PROTOCOL_COUNT] = {
    "None",     /* PROTOCOL_NONE */
    "DEVO",     /* PROTOCOL_DEVO */
    "WK2801",   /* PROTOCOL_WK2801 */
    "WK2601",   /* PROTOCOL_WK2601 */
    "WK2401",   /* PROTOCOL_WK2401 */
    "DSM2",     /* PROTOCOL_DSM2 */
    "DSMX",     /* PROTOCOL_DSMX */
    "J6Pro",    /* PROTOCOL_J6PRO */
    "Flysky",   /* PROTOCOL_FLYSKY */
    "AFHDS-2A", /* PROTOCOL_AFHDS2A */
    "Hubsan4",  /* PROTOCOL_HUBSAN */
    "Joysway",  /* PROTOCOL_JOYSWAY */
    "Frsky",    /* PROTOCOL_FRSKY2WAY */
    "Frsky-V8", /* PROTOCOL_FRSKY1WAY */
    "FrskyX",   /* PROTOCOL_FRSKYX */
    "Skyartec", /* PROTOCOL_SKYARTEC */
    "S-FHSS",   /* PROTOCOL_SFHSS */
    "V202",     /* PROTOCOL_V202 */
    "SLT",      /* PROTOCOL_SLT */
    "HiSky",    /* PROTOCOL_HiSky */
    "YD717",    /* PROTOCOL_YD717 */
    "SymaX",    /* PROTOCOL_SymaX */
    "CFlie",    /* PROTOCOL_CFlie */
    "H377",     /* PROTOCOL_H377 */
    "HM830",    /* PROTOCOL_HM830 */
    "KN",       /* PROTOCOL_KN */
    "ESky150",  /* PROTOCOL_ESKY150 */
    "ESky",     /* PROTOCOL_ESKY */
    "BlueFly",  /* PROTOCOL_BLUEFLY */
    "CX10",     /* PROTOCOL_CX10 */
    "CG023",    /* PROTOCOL_CG023 */
    "HonTai",   /* PROTOCOL_HONTAI */
    "FY326",    /* PROTOCOL_FY326 */
    "Bayang",   /* PROTOCOL_BAYANG */
    "H8-3D",    /* PROTOCOL_H8_3D */
    "MJXq",     /* PROTOCOL_MJXQ */
    "MT99XX",   /* PROTOCOL_MT99XX */
    "ASSAN",    /* PROTOCOL_ASSAN */
    "FQ777",    /* PROTOCOL_FQ777 */
    "iNAV",     /* PROTOCOL_INAV */
    "Q303",     /* PROTOCOL_Q303 */
    "PPM",      /* PROTOCOL_PPM */
    "USBHID",   /* PROTOCOL_USBHID */
    "TESTRF",   /* PROTOCOL_TESTRF */
};

// NULL means the protocol prefers no order: PROTOCOL_MapChannel then returns its caller's default.
const u8 *const ProtocolChannelMap[PROTOCOL_COUNT] = {
    NULL,  /* PROTOCOL_NONE */
    EATRG, /* PROTOCOL_DEVO */
    EATRG, /* PROTOCOL_WK2801 */
    EATRG, /* PROTOCOL_WK2601 */
    EATRG, /* PROTOCOL_WK2401 */
    TAERG, /* PROTOCOL_DSM2 */
    TAERG, /* PROTOCOL_DSMX */
    AETRG, /* PROTOCOL_J6PRO */
    AETRG, /* PROTOCOL_FLYSKY */
    AETRG, /* PROTOCOL_AFHDS2A */
    AETRG, /* PROTOCOL_HUBSAN */
    AETRG, /* PROTOCOL_JOYSWAY */
    AETRG, /* PROTOCOL_FRSKY2WAY */
    AETRG, /* PROTOCOL_FRSKY1WAY */
    AETRG, /* PROTOCOL_FRSKYX */
    AETRG, /* PROTOCOL_SKYARTEC */
    AETRG, /* PROTOCOL_SFHSS */
    AETRG, /* PROTOCOL_V202 */
    AETRG, /* PROTOCOL_SLT */
    AETRG, /* PROTOCOL_HiSky */
    AETRG, /* PROTOCOL_YD717 */
    AETRG, /* PROTOCOL_SymaX */
    AETRG, /* PROTOCOL_CFlie */
    AETRG, /* PROTOCOL_H377 */
    TAERG, /* PROTOCOL_HM830 */
    TAERG, /* PROTOCOL_KN */
    TAERG, /* PROTOCOL_ESKY150 */
    AETRG, /* PROTOCOL_ESKY */
    AETRG, /* PROTOCOL_BLUEFLY */
    AETRG, /* PROTOCOL_CX10 */
    AETRG, /* PROTOCOL_CG023 */
    AETRG, /* PROTOCOL_HONTAI */
    AETRG, /* PROTOCOL_FY326 */
    AETRG, /* PROTOCOL_BAYANG */
    AETRG, /* PROTOCOL_H8_3D */
    AETRG, /* PROTOCOL_MJXQ */
    AETRG, /* PROTOCOL_MT99XX */
    AETRG, /* PROTOCOL_ASSAN */
    AETRG, /* PROTOCOL_FQ777 */
    AETRG, /* PROTOCOL_INAV */
    AETRG, /* PROTOCOL_Q303 */
    NULL,  /* PROTOCOL_PPM */
    NULL,  /* PROTOCOL_USBHID */
    NULL,  /* PROTOCOL_TESTRF */
};

/* Protocols that are not built yet have no command function: selecting one
 * leaves the model without a running protocol. */
static ProtoCmdFunc protocol_cmds[PROTOCOL_COUNT] = {
    NULL,      /* PROTOCOL_NONE */
    DEVO_Cmds, /* PROTOCOL_DEVO */
    WK2x01_Cmds, /* PROTOCOL_WK2801 */
    WK2x01_Cmds, /* PROTOCOL_WK2601 */
    WK2x01_Cmds, /* PROTOCOL_WK2401 */
    DSM2_Cmds, /* PROTOCOL_DSM2 */
    DSM2_Cmds, /* PROTOCOL_DSMX */
    J6PRO_Cmds, /* PROTOCOL_J6PRO */
    FLYSKY_Cmds,  /* PROTOCOL_FLYSKY */
    AFHDS2A_Cmds, /* PROTOCOL_AFHDS2A */
    HUBSAN_Cmds,  /* PROTOCOL_HUBSAN */
    JOYSWAY_Cmds, /* PROTOCOL_JOYSWAY */
    FRSKY2WAY_Cmds, /* PROTOCOL_FRSKY2WAY */
    FRSKY1WAY_Cmds, /* PROTOCOL_FRSKY1WAY */
    FRSKYX_Cmds, /* PROTOCOL_FRSKYX */
    SKYARTEC_Cmds, /* PROTOCOL_SKYARTEC */
    SFHSS_Cmds, /* PROTOCOL_SFHSS */
    V202_Cmds, /* PROTOCOL_V202 */
    SLT_Cmds,  /* PROTOCOL_SLT */
    HiSky_Cmds, /* PROTOCOL_HiSky */
    YD717_Cmds, /* PROTOCOL_YD717 */
    SYMAX_Cmds, /* PROTOCOL_SymaX */
    CFlie_Cmds, /* PROTOCOL_CFlie */
    H377_Cmds, /* PROTOCOL_H377 */
    HM830_Cmds, /* PROTOCOL_HM830 */
    KN_Cmds,   /* PROTOCOL_KN */
    ESKY150_Cmds, /* PROTOCOL_ESKY150 */
    ESKY_Cmds, /* PROTOCOL_ESKY */
    BlueFly_Cmds, /* PROTOCOL_BLUEFLY */
    CX10_Cmds, /* PROTOCOL_CX10 */
    CG023_Cmds, /* PROTOCOL_CG023 */
    HonTai_Cmds, /* PROTOCOL_HONTAI */
    FY326_Cmds, /* PROTOCOL_FY326 */
    Bayang_Cmds, /* PROTOCOL_BAYANG */
    H8_3D_Cmds, /* PROTOCOL_H8_3D */
    MJXq_Cmds, /* PROTOCOL_MJXQ */
    MT99XX_Cmds, /* PROTOCOL_MT99XX */
    ASSAN_Cmds, /* PROTOCOL_ASSAN */
    FQ777_Cmds, /* PROTOCOL_FQ777 */
    INAV_Cmds, /* PROTOCOL_INAV */
    Q303_Cmds, /* PROTOCOL_Q303 */
    PPMOUT_Cmds, /* PROTOCOL_PPM */
    USBHID_Cmds, /* PROTOCOL_USBHID */
    TESTRF_Cmds, /* PROTOCOL_TESTRF */
};

// NULL while nothing is loaded; send and has_protocol test for that before a command goes out.
ProtoCmdFunc PROTO_Cmds;
// PROTO_INIT is set once a start was tried and PROTO_READY once it was allowed; the other flags
// track binding and the open dialogs. PROTOCOL_DeInit clears them all.
volatile u8 proto_state;
// The CLOCK_getms time at which binding ends, or 0xFFFFFFFF for no end. It means something only
// while PROTO_BINDING is set.
volatile u32 bind_time;
static s32 ail_start, ele_start;

#define MAX_CHANNELS 12
#define STICK_MOVE_LIMIT 3000 /* 15 % of the raw span of 20000 */
#define SWITCH_SETTLE_PASSES 20

// The ranges depend on the order of the protocol numbers, so a new protocol must be placed among
// those of its own chip. Whatever falls outside them, such as PPM or USBHID, gets TX_MODULE_LAST,
// which stands for no radio module.
static int get_module(int protocol)
{
    if (protocol >= PROTOCOL_DEVO && protocol <= PROTOCOL_J6PRO)
        return CYRF6936;
    if (protocol >= PROTOCOL_FLYSKY && protocol <= PROTOCOL_JOYSWAY)
        return A7105;
    if (protocol >= PROTOCOL_FRSKY2WAY && protocol <= PROTOCOL_SFHSS)
        return CC2500;
    if (protocol >= PROTOCOL_V202 && protocol <= PROTOCOL_Q303)
        return NRF24L01;
    return TX_MODULE_LAST;
}

int PROTOCOL_GetModule(int protocol) { return get_module(protocol); }

ProtoCmdFunc PROTOCOL_CmdsOf(int protocol)
{
    if (protocol < 0 || protocol >= PROTOCOL_COUNT)
        return NULL;
    return protocol_cmds[protocol];
}

// Returns the replaced function so that the caller can put it back. NULL may mean a refused number
// or an empty entry. A protocol already loaded keeps its function in PROTO_Cmds until the next
// PROTOCOL_Load.
ProtoCmdFunc PROTOCOL_SetCmds(int protocol, ProtoCmdFunc cmds)
{
    if (protocol <= PROTOCOL_NONE || protocol >= PROTOCOL_COUNT)
        return NULL;
    ProtoCmdFunc old = protocol_cmds[protocol];
    protocol_cmds[protocol] = cmds;
    return old;
}

static uintptr_t send(enum ProtoCmds cmd) { return PROTO_Cmds ? PROTO_Cmds(cmd) : 0; }

static int has_protocol(void) { return PROTO_Cmds && Model.protocol != PROTOCOL_NONE; }

static int has_switch(void) { return Transmitter.module_enable[MULTIMOD].port != 0; }

int PROTOCOL_HasModule(int protocol)
{
    int m = get_module(protocol);
    // A protocol that needs no radio module counts as having it.
    return m == TX_MODULE_LAST || Transmitter.module_enable[m].port != 0;
}

int PROTOCOL_HasPowerAmp(int protocol)
{
    int m = get_module(protocol);
    return m != TX_MODULE_LAST && (Transmitter.module_poweramp & (1 << m));
}

int PROTOCOL_SetSwitch(int module)
{
    if (!has_switch())
        return 0;
    unsigned code = (unsigned)SPI_ProtoGetPinConfig(module, CSN_PIN);
    // The XOR flips the low four bits of the code: 2 goes out as 13.
    return SPI_ConfigSwitch(0x0F, 0x0F ^ code);
}

static void switch_settle(int module)
{
    // The range test has to come first, because module is used as an array index just below.
    if (module < 0 || module >= TX_MODULE_LAST || !has_switch())
        return;
    if (Transmitter.module_enable[module].port != 0xFFFFFFFFu)
        return;
    // The volatile counter keeps the compiler from removing the empty loop.
    for (volatile int i = 0; i < SWITCH_SETTLE_PASSES; i = i + 1) {
    }
}

// The wait comes before the select here and after the release in PROTO_CS_HI, so the switch gets
// time on both sides of a transfer.
void PROTO_CS_LO(int module)
{
    switch_settle(module);
    PROTOSPI_select(module, 1);
}

void PROTO_CS_HI(int module)
{
    PROTOSPI_select(module, 0);
    switch_settle(module);
}

void PROTOCOL_Load(int no_dlg)
{
    (void)no_dlg;
    // Cleared first, so that a missing module leaves no protocol loaded instead of the previous
    // one.
    PROTO_Cmds = NULL;
    if (!PROTOCOL_HasModule(Model.protocol)) {
        tfp_printf("Module is not defined!\n");
        return;
    }
    PROTO_Cmds = PROTOCOL_CmdsOf(Model.protocol);
    PROTOCOL_SetSwitch(get_module(Model.protocol));
    // This question already goes to the new command function, so PROTO_Cmds must be set by now.
    // Without telemetry the old Telemetry contents stay as they are.
    if (PROTOCOL_GetTelemetryState() != PROTO_TELEM_UNSUPPORTED) {
        memset(&Telemetry, 0, sizeof(Telemetry));
        TELEMETRY_SetType(PROTOCOL_GetTelemetryType());
    }
}

void PROTOCOL_DeInit(void)
{
    // The timer stops before the protocol is shut down, so that no further callback is scheduled
    // into a protocol that is being closed. PROTO_Cmds and Model.protocol must still belong to the
    // running protocol here.
    CLOCK_StopTimer();
    if (has_protocol())
        send(PROTOCMD_DEINIT);
    proto_state = 0;
}

void PROTOCOL_Init(u8 force)
{
    // While the missing-module dialog is up only a forced start goes through;
    // PROTOCOL_CheckDialogs tries again once it is closed.
    if (!force && (proto_state & PROTO_MODULEDLG))
        return;
    PROTOCOL_DeInit();
    PROTOCOL_Load(0);
    proto_state = PROTO_INIT;
    // Leaves PROTO_INIT without PROTO_READY, the state PROTOCOL_WaitingForSafe reports. It lasts
    // until a later call passes the check or is forced.
    if (!force && PROTOCOL_CheckSafe())
        return;
    // The state is not assigned again after this, so a binding flag set while PROTOCMD_INIT runs
    // is kept.
    proto_state |= PROTO_READY;
    if (has_protocol())
        send(PROTOCMD_INIT);
    else
        CLOCK_StopTimer();
}

u8 PROTOCOL_WaitingForSafe(void) { return (proto_state & (PROTO_INIT | PROTO_READY)) == PROTO_INIT; }

// Returns 0 when not binding, 0xFFFFFFFF for a bind without end, otherwise the milliseconds left,
// at least 1.
u32 PROTOCOL_Binding(void)
{
    if (!(proto_state & PROTO_BINDING))
        return 0;
    // One copy of the volatile value, so that the test and the subtraction use the same end time.
    u32 end = bind_time;
    if (end == 0xFFFFFFFFu)
        return 0xFFFFFFFFu;
    // The unsigned difference stays right when the clock wraps: end 0x10 and now 0xFFFFFFF0 give
    // 32 ms. Read as signed it shows an end already passed, which holds for spans below 2^31 ms.
    u32 now = CLOCK_getms();
    /* A countdown that has run out still counts as binding until the
     * protocol ends it. */
    if ((s32)(end - now) <= 0)
        return 1;
    return end - now;
}

void PROTOCOL_SetBindState(u32 msec)
{
    if (!msec) {
        proto_state &= ~PROTO_BINDING;
        return;
    }
    // The end time is stored before the flag is set, so whoever sees the flag finds the new time.
    bind_time = msec == 0xFFFFFFFFu ? 0xFFFFFFFFu : CLOCK_getms() + msec;
    proto_state |= PROTO_BINDING;
    // Notes the present stick positions, from which later calls with init 0 measure movement.
    PROTOCOL_SticksMoved(1);
}

int PROTOCOL_SticksMoved(int init)
{
    s32 ail = CHAN_ReadInput(MIXER_MapChannel(INP_AILERON));
    s32 ele = CHAN_ReadInput(MIXER_MapChannel(INP_ELEVATOR));
    if (init) {
        ail_start = ail;
        ele_start = ele;
        return 0;
    }
    s32 dele = ele_start - ele, dail = ail_start - ail;
    if (dele < 0)
        dele = -dele;
    if (dail < 0)
        dail = -dail;
    // Both axes add up: 2000 on one and 1001 on the other is a move, 3000 in total is not.
    return dele + dail > STICK_MOVE_LIMIT;
}

int PROTOCOL_MapChannel(int input, int default_ch)
{
    if (Model.protocol >= PROTOCOL_COUNT)
        return default_ch;
    const u8 *map = ProtocolChannelMap[Model.protocol];
    if (!map)
        return default_ch;
    // The result counts mixer channels after the raw inputs: throttle gives INPUT_COUNT + 2 with
    // EATRG but INPUT_COUNT + 0 with TAERG.
    for (int k = 0; k < 5; k++)
        if (map[k] == input)
            return INPUT_COUNT + k;
    return default_ch;
}

// Returns one bit per safety entry that is not met, bit i for Model.safety[i]; 0 means the
// protocol may start.
u64 PROTOCOL_CheckSafe(void)
{
    volatile s32 *raw = MIXER_GetInputs();
    u64 unsafe = 0;
    for (int i = 0; i < NUM_ELEMS(Model.safety); i++) {
        u8 how = Model.safety[i];
        if (how == SAFE_NONE)
            continue;
        // Entry 0 follows the throttle to wherever the protocol puts it, by default the third
        // channel. Each later entry i stands for source i - 1, the raw inputs first and then the
        // mixer channels.
        int ch = i == 0 ? PROTOCOL_MapChannel(INP_THROTTLE, INPUT_COUNT + 2) : i - 1;
        s32 val;
        if (ch < INPUT_COUNT)
            val = raw[ch + 1] / 100;
        else
            val = MIXER_GetChannel(ch - INPUT_COUNT, APPLY_SAFETY) / 100;
        // Division by 100 drops the fraction towards zero, so SAFE_MIN needs -9900 or lower (-9899
        // becomes -98 and fails), SAFE_ZERO accepts -199 to 199, and SAFE_MAX needs at least 9900.
        if ((how == SAFE_MIN && val >= -98) || (how == SAFE_ZERO && (val < -1 || val > 1)) ||
            (how == SAFE_MAX && val <= 98))
            unsafe |= (u64)1 << i;
    }
    return unsafe;
}

u8 PROTOCOL_AutoBindEnabled(void)
{
    if (!has_protocol())
        return 1;
    return (u8)send(PROTOCMD_CHECK_AUTOBIND);
}

void PROTOCOL_Bind(void)
{
    if (!(proto_state & PROTO_INIT))
        PROTOCOL_Init(0);
    // While the start still waits for a safe model PROTO_READY is missing, and the bind request is
    // dropped.
    if ((proto_state & PROTO_READY) && has_protocol())
        send(PROTOCMD_BIND);
}

static int capped_channels(enum ProtoCmds cmd)
{
    if (!has_protocol())
        return MAX_CHANNELS;
    int n = (int)send(cmd);
    // A protocol that answers 16 is cut to 12; KN's 11 passes unchanged.
    return n > MAX_CHANNELS ? MAX_CHANNELS : n;
}

int PROTOCOL_NumChannels(void) { return capped_channels(PROTOCMD_NUMCHAN); }
int PROTOCOL_DefaultNumChannels(void) { return capped_channels(PROTOCMD_DEFAULT_NUMCHAN); }

u32 PROTOCOL_CurrentID(void) { return has_protocol() ? (u32)send(PROTOCMD_CURRENT_ID) : 0; }

const char **PROTOCOL_GetOptions(void)
{
    if (!has_protocol())
        return NULL;
    // Asking can change the model: PPM fills in or limits its option values before it returns the
    // table.
    return (const char **)send(PROTOCMD_GETOPTIONS);
}

void PROTOCOL_SetOptions(void)
{
    if (has_protocol())
        send(PROTOCMD_SETOPTIONS);
}

int PROTOCOL_GetTelemetryState(void)
{
    if (!has_protocol())
        return PROTO_TELEM_UNSUPPORTED;
    return (int)(intptr_t)send(PROTOCMD_TELEMETRYSTATE);
}

int PROTOCOL_GetTelemetryType(void)
{
    if (!has_protocol())
        return TELEM_DEVO;
    return (int)send(PROTOCMD_TELEMETRYTYPE);
}

void PROTOCOL_CheckDialogs(void)
{
    if (proto_state & PROTO_MODULEDLG) {
        if (PAGE_DialogVisible())
            return;
        // The flag must go before the call, since an unforced PROTOCOL_Init returns at once while
        // it is set.
        proto_state &= ~PROTO_MODULEDLG;
        PROTOCOL_Init(0);
        return;
    }
    if (PROTOCOL_WaitingForSafe()) {
        PAGE_ShowSafetyDialog();
    } else if (PROTOCOL_Binding()) {
        // The flag passed is still clear on the first showing and set on later ones.
        PAGE_ShowBindingDialog(proto_state & PROTO_BINDDLG);
        proto_state |= PROTO_BINDDLG;
    } else if (proto_state & PROTO_BINDDLG) {
        // Reached once after binding ends, because the flag that leads here is cleared below.
        PAGE_CloseBindingDialog();
        MUSIC_Play(MUSIC_DONE_BINDING);
        proto_state &= ~PROTO_BINDDLG;
    }
}

void PROTOCOL_InitModules(void)
{
    static const char *missing[TX_MODULE_LAST];
    int found_missing = 0;
    memset(missing, 0, sizeof(missing));
    PROTOCOL_SetSwitch(TX_MODULE_LAST);
    // Probing borrows Model.protocol, since PROTOCOL_Load works from it; the model's own value is
    // put back after the loops.
    u8 saved = Model.protocol;
    for (int m = 0; m < MULTIMOD; m++) {
        if (!Transmitter.module_enable[m].port)
            continue;
        // Tries the module's protocols in turn until one gives a clear answer to PROTOCMD_RESET: 0
        // moves on to the next, a negative value means the module is absent, a positive one that
        // it is there.
        for (int p = 1; p < PROTOCOL_COUNT; p++) {
            if (get_module(p) != m)
                continue;
            Model.protocol = (u8)p;
            PROTOCOL_Load(1);
            if (!PROTO_Cmds)
                continue;
            int res = (int)(intptr_t)PROTO_Cmds(PROTOCMD_RESET);
            if (res == 0)
                continue;
            if (res < 0) {
                missing[m] = MODULE_NAME[m];
                found_missing = 1;
                // With the port at 0 PROTOCOL_HasModule fails, and PROTOCOL_Load refuses this
                // module's protocols. Bit 0x02 of extra_hardware keeps the port despite the failed
                // probe.
                if (!(Transmitter.extra_hardware & 0x02))
                    Transmitter.module_enable[m].port = 0;
            }
            break;
        }
    }
    if (has_switch() && PROTOCOL_SetSwitch(TX_MODULE_LAST) == 0) {
        missing[MULTIMOD] = MODULE_NAME[MULTIMOD];
        found_missing = 1;
    }
    Model.protocol = saved;
    // Forgets the last probed protocol, so that PROTOCOL_Init does not send it a PROTOCMD_DEINIT.
    PROTO_Cmds = NULL;
    if (found_missing) {
        proto_state |= PROTO_MODULEDLG;
        PAGE_ShowModuleDialog(missing);
    } else {
        PROTOCOL_Init(0);
    }
}

void PROTOCOL_ChangeProtocol(int protocol)
{
    u8 old = Model.protocol;
    // Has to run before Model.protocol changes, so that the old protocol gets the shutdown. The
    // new one is only loaded below; this method does not start it.
    PROTOCOL_DeInit();
    Model.protocol = (u8)protocol;
    PROTOCOL_Load(1);
    Model.num_channels = (u8)PROTOCOL_DefaultNumChannels();
    if (!PROTOCOL_HasPowerAmp(Model.protocol))
        Model.tx_power = TXPOWER_150mW;
    // The same option index means something else in each protocol, so old values may not carry
    // over. PPM takes a zero centre width as the sign to fill in its defaults.
    memset(Model.proto_opts, 0, sizeof(Model.proto_opts));
    /* a standard-mode model keeps its fixed functions: its own engine reorders it */
    if (Model.mixer_mode == MIXER_STANDARD)
        STDMIXER_SetChannelOrderByProtocol();
    else
        RemapChannelsForProtocol(old < PROTOCOL_COUNT ? ProtocolChannelMap[old] : NULL);
}

/* ---- option tables ---- */

int PROTOCOL_OptionValueCount(const char *const *values)
{
    int n = 0;
    while (values[n])
        n++;
    return n;
}

int PROTOCOL_OptionIsNumeric(const char *const *values)
{
    int n = PROTOCOL_OptionValueCount(values);
    // A number option has a low limit, a high limit and perhaps a packed step. Longer lists, such
    // as the four MT99XX formats, are choices by name.
    if (n != 2 && n != 3)
        return 0;
    int lo = exact_atoi(values[0]), hi = exact_atoi(values[1]);
    // One limit may be 0, but two zeros are taken as text, which relies on exact_atoi giving 0 for
    // words such as "No" and "Yes".
    if (!lo && !hi)
        return 0;
    return n == 2 || exact_atoi(values[2]) != 0;
}

int PROTOCOL_OptionStep(const char *const *values, int long_step)
{
    // The low 16 bits hold the short step and the high 16 bits the long one: 3276810 is 50 * 65536
    // + 10. A missing short step becomes 1, a missing long step the short one.
    u32 packed = PROTOCOL_OptionValueCount(values) == 3 ? (u32)exact_atoi(values[2]) : 0;
    int small = packed & 0xFFFF;
    if (!small)
        small = 1;
    if (!long_step)
        return small;
    int big = (packed >> 16) & 0xFFFF;
    return big ? big : small;
}

// A table is a run of groups, each a name, its values and a NULL, with one more NULL at the end.
// For option 2 of the KN table two groups of four entries are skipped, and the result points at
// "WLToys". A negative or too large opt gives NULL.
const char *const *PROTOCOL_OptionValues(const char *const *table, int opt)
{
    if (!table)
        return NULL;
    for (int k = 0; *table; k++) {
        if (k == opt)
            return table + 1;
        table++;
        while (*table)
            table++;
        // Steps over the group's NULL, onto the next name or the NULL that ends the table.
        table++;
    }
    return NULL;
}
