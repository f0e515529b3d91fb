/* The standard mixer mode: fixed channel functions over the mixer list. */
#pragma once
#include "common.h"

/* After a model or template load: in standard mode sets the function map
 * and the switch assignment; nothing in advanced mode. */
void STDMIXER_Preset(void);
/* Moves the throttle and cyclic assignment to the protocol's channel order. */
void STDMIXER_SetChannelOrderByProtocol(void);
