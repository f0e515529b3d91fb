/* The protocol manager: the table of protocols, the one active protocol of the
 * current model, safety, binding, options and the module probe. */
#pragma once
#include "common.h"

enum Protocols {
    PROTOCOL_NONE = 0,
    PROTOCOL_DEVO,
    PROTOCOL_WK2801,
    PROTOCOL_WK2601,
    PROTOCOL_WK2401,
    PROTOCOL_DSM2,
    PROTOCOL_DSMX,
    PROTOCOL_J6PRO,
    PROTOCOL_FLYSKY,
    PROTOCOL_AFHDS2A,
    PROTOCOL_HUBSAN,
    PROTOCOL_JOYSWAY,
    PROTOCOL_FRSKY2WAY,
    PROTOCOL_FRSKY1WAY,
    PROTOCOL_FRSKYX,
    PROTOCOL_SKYARTEC,
    PROTOCOL_SFHSS,
    PROTOCOL_V202,
    PROTOCOL_SLT,
    PROTOCOL_HiSky,
    PROTOCOL_YD717,
    PROTOCOL_SymaX,
    PROTOCOL_CFlie,
    PROTOCOL_H377,
    PROTOCOL_HM830,
    PROTOCOL_KN,
    PROTOCOL_ESKY150,
    PROTOCOL_ESKY,
    PROTOCOL_BLUEFLY,
    PROTOCOL_CX10,
    PROTOCOL_CG023,
    PROTOCOL_HONTAI,
    PROTOCOL_FY326,
    PROTOCOL_BAYANG,
    PROTOCOL_H8_3D,
    PROTOCOL_MJXQ,
    PROTOCOL_MT99XX,
    PROTOCOL_ASSAN,
    PROTOCOL_FQ777,
    PROTOCOL_INAV,
    PROTOCOL_Q303,
    PROTOCOL_PPM,
    PROTOCOL_USBHID,
    PROTOCOL_TESTRF,
    PROTOCOL_COUNT,
};

enum ProtoCmds {
    PROTOCMD_INIT = 0,
    PROTOCMD_DEINIT,
    PROTOCMD_BIND,
    PROTOCMD_CHECK_AUTOBIND,
    PROTOCMD_NUMCHAN,
    PROTOCMD_DEFAULT_NUMCHAN,
    PROTOCMD_CURRENT_ID,
    PROTOCMD_GETOPTIONS,
    PROTOCMD_SETOPTIONS,
    PROTOCMD_TELEMETRYSTATE,
    PROTOCMD_TELEMETRYTYPE,
    PROTOCMD_RESET,
};

enum { PROTO_TELEM_UNSUPPORTED = -1, PROTO_TELEM_OFF = 0, PROTO_TELEM_ON = 1 };

/* Pin states asked of SPI_ProtoGetPinConfig. */
enum { CSN_PIN = 0, ENABLED_PIN, DISABLED_PIN, RESET_PIN };

/* One command function per protocol; the result's meaning depends on the
 * command (a number, or a pointer for PROTOCMD_GETOPTIONS); 0 = not handled. */
typedef uintptr_t (*ProtoCmdFunc)(enum ProtoCmds cmd);

/* Flags of proto_state. */
enum {
    PROTO_INIT = 0x01,
    PROTO_READY = 0x02,
    PROTO_BINDING = 0x04,
    PROTO_BINDDLG = 0x08,
    PROTO_MODULEDLG = 0x10,
};

#define NUM_PROTO_OPTS 4

extern const char *const ProtocolNames[PROTOCOL_COUNT];
extern const u8 *const ProtocolChannelMap[PROTOCOL_COUNT];
extern const u8 EATRG[5];
extern const u8 TAERG[5];
extern const u8 AETRG[5];
extern const char *const MODULE_NAME[TX_MODULE_LAST];

/* Module-wide manager state (read by the tests and the pages). */
extern ProtoCmdFunc PROTO_Cmds;
extern volatile u8 proto_state;
extern volatile u32 bind_time;

/* Command functions of the protocols that are built. */
uintptr_t DEVO_Cmds(enum ProtoCmds cmd);
uintptr_t DSM2_Cmds(enum ProtoCmds cmd);
uintptr_t FLYSKY_Cmds(enum ProtoCmds cmd);
uintptr_t AFHDS2A_Cmds(enum ProtoCmds cmd);
uintptr_t HUBSAN_Cmds(enum ProtoCmds cmd);
uintptr_t FRSKY2WAY_Cmds(enum ProtoCmds cmd);
uintptr_t FRSKYX_Cmds(enum ProtoCmds cmd);
/* Joysway on the A7105; Frsky-V8, Skyartec and S-FHSS on the CC2500 */
uintptr_t JOYSWAY_Cmds(enum ProtoCmds cmd);
uintptr_t FRSKY1WAY_Cmds(enum ProtoCmds cmd);
uintptr_t SKYARTEC_Cmds(enum ProtoCmds cmd);
uintptr_t SFHSS_Cmds(enum ProtoCmds cmd);
uintptr_t SYMAX_Cmds(enum ProtoCmds cmd);
uintptr_t Bayang_Cmds(enum ProtoCmds cmd);
/* nRF24L01 protocols of the family's first half */
uintptr_t V202_Cmds(enum ProtoCmds cmd);
uintptr_t SLT_Cmds(enum ProtoCmds cmd);
uintptr_t ESKY_Cmds(enum ProtoCmds cmd);
uintptr_t HiSky_Cmds(enum ProtoCmds cmd);
uintptr_t H377_Cmds(enum ProtoCmds cmd);
uintptr_t BlueFly_Cmds(enum ProtoCmds cmd);
uintptr_t KN_Cmds(enum ProtoCmds cmd);
uintptr_t ESKY150_Cmds(enum ProtoCmds cmd);
uintptr_t YD717_Cmds(enum ProtoCmds cmd);
uintptr_t HM830_Cmds(enum ProtoCmds cmd);
uintptr_t CFlie_Cmds(enum ProtoCmds cmd);
/* nRF24L01 protocols of the family's second half */
uintptr_t CX10_Cmds(enum ProtoCmds cmd);
uintptr_t CG023_Cmds(enum ProtoCmds cmd);
uintptr_t HonTai_Cmds(enum ProtoCmds cmd);
uintptr_t FY326_Cmds(enum ProtoCmds cmd);
uintptr_t H8_3D_Cmds(enum ProtoCmds cmd);
uintptr_t MJXq_Cmds(enum ProtoCmds cmd);
uintptr_t MT99XX_Cmds(enum ProtoCmds cmd);
uintptr_t ASSAN_Cmds(enum ProtoCmds cmd);
uintptr_t FQ777_Cmds(enum ProtoCmds cmd);
uintptr_t INAV_Cmds(enum ProtoCmds cmd);
uintptr_t Q303_Cmds(enum ProtoCmds cmd);
/* CYRF6936 protocols */
uintptr_t WK2x01_Cmds(enum ProtoCmds cmd);
uintptr_t J6PRO_Cmds(enum ProtoCmds cmd);
/* protocols without a radio module */
uintptr_t PPMOUT_Cmds(enum ProtoCmds cmd);
uintptr_t USBHID_Cmds(enum ProtoCmds cmd);
uintptr_t TESTRF_Cmds(enum ProtoCmds cmd);

/* The module a protocol needs (TX_MODULE_LAST for none or out of range). */
int PROTOCOL_GetModule(int protocol);
/* The command function of the table for a protocol id, or null. */
ProtoCmdFunc PROTOCOL_CmdsOf(int protocol);
/* Test hook: replaces the command function of a protocol; returns the old one. */
ProtoCmdFunc PROTOCOL_SetCmds(int protocol, ProtoCmdFunc cmds);

void PROTOCOL_Init(u8 force);
void PROTOCOL_DeInit(void);
void PROTOCOL_Load(int no_dlg);
u8 PROTOCOL_WaitingForSafe(void);
u32 PROTOCOL_Binding(void);
void PROTOCOL_SetBindState(u32 msec);
int PROTOCOL_SticksMoved(int init);
int PROTOCOL_MapChannel(int input, int default_ch);
u64 PROTOCOL_CheckSafe(void);
u8 PROTOCOL_AutoBindEnabled(void);
void PROTOCOL_Bind(void);
int PROTOCOL_NumChannels(void);
int PROTOCOL_DefaultNumChannels(void);
u32 PROTOCOL_CurrentID(void);
const char **PROTOCOL_GetOptions(void);
void PROTOCOL_SetOptions(void);
int PROTOCOL_GetTelemetryState(void);
int PROTOCOL_GetTelemetryType(void);
void PROTOCOL_CheckDialogs(void);
int PROTOCOL_HasModule(int protocol);
int PROTOCOL_HasPowerAmp(int protocol);
int PROTOCOL_SetSwitch(int module);
void PROTOCOL_InitModules(void);
/* A protocol change from the model page: stop, load, channel count, power,
 * options cleared, channels reordered for the new protocol (advanced mode:
 * mixers remapped from the old order; standard mode: by its engine). */
void PROTOCOL_ChangeProtocol(int protocol);

/* Chip select of a module; frames every chip transfer. */
void PROTO_CS_LO(int module);
void PROTO_CS_HI(int module);

/* Option tables: name, values..., null; the table ends in two nulls. */
/* 1 when the option whose value list starts at `values` is numeric. */
int PROTOCOL_OptionIsNumeric(const char *const *values);
/* Number of value strings of the option at `values`. */
int PROTOCOL_OptionValueCount(const char *const *values);
/* Short (bits 0-15, 0 = 1) and long (bits 16-31, 0 = short) steps of a numeric option. */
int PROTOCOL_OptionStep(const char *const *values, int long_step);
/* The values of option `opt` in a table, or null when there is none. */
const char *const *PROTOCOL_OptionValues(const char *const *table, int opt);
