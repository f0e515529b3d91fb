/* Curves: the shaping of a mixer's source, in fixed point. */
#pragma once
#include "common.h"
#include "model.h"

s32 CURVE_Evaluate(s32 xval, const struct Curve *curve);
unsigned CURVE_NumPoints(const struct Curve *curve);
/* The type's name; an expo name is formatted into str, which holds
 * CURVE_NAME_MAX bytes (a longer translation is cut). */
#define CURVE_NAME_MAX 24
const char *CURVE_GetName(char *str, const struct Curve *curve);
