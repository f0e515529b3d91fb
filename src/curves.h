/* Curves: the shaping of a mixer's source, in fixed point. */
#pragma once
#include "common.h"
#include "model.h"

s32 CURVE_Evaluate(s32 xval, const struct Curve *curve);
unsigned CURVE_NumPoints(const struct Curve *curve);
const char *CURVE_GetName(char *str, const struct Curve *curve);
