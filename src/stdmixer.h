/* The standard mixer mode: a fixed helicopter set-up over the mixer list.
 * Each function (aileron, elevator, throttle, rudder, pitch, gyro) lives on
 * one mixed channel, holding one replace mixer per position of its switch;
 * this engine keeps the map from functions to channels and switches. */
#pragma once
#include "common.h"

enum FunctionSwitch {
    SWITCHFUNC_FLYMODE = 0,
    SWITCHFUNC_HOLD,
    SWITCHFUNC_GYROSENSE,
    SWITCHFUNC_DREXP_AIL,
    SWITCHFUNC_DREXP_ELE,
    SWITCHFUNC_DREXP_RUD,
    SWITCHFUNC_LAST,
};

/* The two output channels a gyro may be wired to (channels 5 and 7). */
enum { GYROOUTPUT_GEAR = 4, GYROOUTPUT_AUX2 = 6 };

/* Mixed-channel indices (0-11 outputs, 12-21 virtual channels). */
struct MappedSimpleChannels {
    u8 aile;
    u8 elev;
    u8 throttle;
    u8 rudd;
    u8 pitch;
    u8 gear;
    u8 aux2;
    u8 actual_aile; /* output channel of the aileron in the protocol's order */
    u8 actual_elev;
    u8 switches[SWITCHFUNC_LAST]; /* a switch source per function */
};
extern struct MappedSimpleChannels mapped_std_channels;

/* After a model or template load: in standard mode sets the function map
 * and the switch assignment; nothing in advanced mode. */
void STDMIXER_Preset(void);
/* Derives the switch of each function from the mixers. */
void STDMIXER_InitSwitches(void);
/* Rewrites the function channels' mixers for the current switches. */
void STDMIXER_SaveSwitches(void);
/* Moves the throttle and cyclic assignment to the protocol's channel order. */
void STDMIXER_SetChannelOrderByProtocol(void);
/* 1 when the model has the shape the standard pages expect. */
int STDMIXER_ValidateTraditionModel(void);
/* Translated "Advanced" for MIXER_ADVANCED, "Standard" otherwise. */
const char *STDMIXER_ModeName(int mode);
