/* Curves: every type's mapping of a channel value, integer arithmetic only
 * (the graphs on the pages use the same evaluation as the mixer). */
#include "curves.h"

// Maps a channel value between -10000 and 10000 to another, by the curve's type and its small
// signed points. CURVE_Evaluate returns a CURVE_NONE input as it is and clamps the others. It
// works out the threshold types itself; expo and deadband pick a point by the input's sign. Point
// curves go to interpolate or, with CURVE_SMOOTH set, to hermite_spline, which gets its slopes
// from tangent. No state is kept between calls.
#define CHAN_MAX 10000
#define CHAN_MIN (-10000)

static const char *const curve_names[CURVE_LAST] = {
    "1-to-1",   "Fixed",   "Min/Max", "Zero/Max", "> 0",     "< 0",      "ABSVAL",   "EXPO %d",
    "Deadband", "3 Point", "5 Point", "7 Point",  "9 Point", "11 Point", "13 Point",
};

static unsigned num_points(unsigned type)
{
    switch (type) {
    case CURVE_NONE:
    case CURVE_FIXED: return 0;
    case CURVE_MIN_MAX:
    case CURVE_ZERO_MAX:
    case CURVE_GT_ZERO:
    case CURVE_LT_ZERO:
    case CURVE_ABSVAL: return 1;
    case CURVE_EXPO:
    case CURVE_DEADBAND: return 2;
    // Point curves follow the order of curve_names: 3 Point, at index 9, gives 2 * 9 - 15 = 3, and
    // each later type adds two.
    default: return 2 * type - 15;
    }
}

unsigned CURVE_NumPoints(const struct Curve *curve) { return num_points(curve->type & CURVE_TYPE_MASK); }

const char *CURVE_GetName(char *str, const struct Curve *curve)
{
    unsigned type = curve->type & CURVE_TYPE_MASK;
    if (type >= CURVE_LAST)
        return _tr("Unknown");
    if (type == CURVE_GT_ZERO || type == CURVE_LT_ZERO)
        return curve_names[type];
    if (type == CURVE_EXPO) {
        tfp_snprintf(str, CURVE_NAME_MAX, _tr_format(curve_names[type]), curve->points[0]);
        return str;
    }
    return _tr(curve_names[type]);
}

/* Cube blended with the identity by k percent, rounded to the nearest unit. */
static u32 expou(u32 a, u32 k)
{
    // Dividing between the multiplications keeps the cube within 32 bits for a up to 10000. With a
    // = 5000 and k = 50, c is 1250 and the blend 3125.
    u32 c = (a * a / 10000) * a / 10000;
    return (c * k + (100 - k) * a + 50) / 100;
}

static s32 expo(s32 x, const struct Curve *curve)
{
    int neg = x < 0;
    int k = neg ? curve->points[1] : curve->points[0];
    if (k == 0)
        return x;
    /* the blend is defined for -100..100; stored values beyond act as the bound */
    if (k > 100)
        k = 100;
    if (k < -100)
        k = -100;
    u32 a = (u32)(neg ? -x : x);
    s32 y;
    // A negative k measures the same blend from the top end, which bends the curve the other way:
    // a = 5000 and k = -50 give 10000 - 3125 = 6875.
    if (k < 0)
        y = CHAN_MAX - (s32)expou(CHAN_MAX - a, (u32)-k);
    else
        y = (s32)expou(a, (u32)k);
    return neg ? -y : y;
}

static s32 deadband(s32 x, const struct Curve *curve)
{
    int neg = x < 0;
    // The cast reads the signed point as 0 to 255, in steps of 10 channel units, so the band can
    // reach 2550.
    s32 k = (u8)(neg ? curve->points[1] : curve->points[0]);
    s32 a = neg ? -x : x;
    s32 factor;
    if (k == 0)
        factor = 10000;
    else if (a < k * 10)
        factor = 0;
    else {
        // Makes the output start at 0 on the band's edge and still reach 10000: k = 100 and a =
        // 5500 give inner 5000. Here a is at least k * 10, so the division by it cannot meet zero.
        s32 inner = (1000 * (a - 10000) + (1000 - k) * 10000) / (1000 - k);
        factor = 10000 * inner / a;
    }
    return x * factor / 10000;
}

static s32 interpolate(s32 x, const s8 *points, int n)
{
    s32 step = 20000 / (n - 1);
    for (int i = 0; i < n - 1; i++) {
        s32 xi = CHAN_MIN + i * step;
        s32 p1 = (xi / 100) * 100;
        s32 p2 = ((xi + step) / 100) * 100;
        if (x >= p1 && x <= p2)
            return 100 * ((x - p1) * (points[i + 1] - points[i]) / (p2 - p1) + points[i]);
    }
    // Reached when rounding leaves the last bound short of the top: with 7 points step is 3333 and
    // that bound is 9900.
    return points[n - 1] * 100;
}

/* Tangent at point i, 10 fractional bits, kept monotone between the points. */
static s32 tangent(const s8 *points, int n, int i)
{
    s32 delta = 200 / (n - 1);
    if (i == 0)
        return ((points[1] - points[0]) * 1024) / delta;
    if (i == n - 1)
        return ((points[i] - points[i - 1]) * 1024) / delta;
    s32 d0 = ((points[i] - points[i - 1]) * 1024) / delta;
    s32 d1 = ((points[i + 1] - points[i]) * 1024) / delta;
    // A flat neighbour or a change of direction makes the curve level here; the test also keeps
    // zero out of the divisions below.
    if (d0 == 0 || d1 == 0 || (d0 > 0) != (d1 > 0))
        return 0;
    s32 m = (d0 + d1) / 2;
    // Limits the tangent to three times the gentler slope: points 0, 10, 100 give d0 = 102, d1 =
    // 921 and a mean of 511, cut to 306.
    if ((m * 1024) / d0 > 3072)
        m = 3 * d0;
    else if ((m * 1024) / d1 > 3072)
        m = 3 * d1;
    return m;
}

static s32 hermite_spline(s32 x, const s8 *points, int n)
{
    s32 step = 20000 / (n - 1);
    if (x < CHAN_MIN)
        x = CHAN_MIN;
    if (x > CHAN_MAX)
        x = CHAN_MAX;
    for (int i = 0; i < n - 1; i++) {
        s32 x0 = CHAN_MIN + i * step;
        // The last segment is stretched to the top, because step may have been rounded down.
        s32 x1 = (i == n - 2) ? CHAN_MAX : x0 + step;
        if (x < x0 || x > x1)
            continue;
        s32 y0 = points[i] * 100;
        s32 y1 = points[i + 1] * 100;
        s32 m0 = tangent(points, n, i);
        s32 m1 = tangent(points, n, i + 1);
        s32 h = x1 - x0;
        s32 t = ((x - x0) * 1024) / h;
        s32 t2 = t * t / 1024;
        s32 t3 = t2 * t / 1024;
        s32 h00 = 2 * t3 - 3 * t2 + 1024;
        s32 h10 = t3 - 2 * t2 + t;
        s32 h01 = -2 * t3 + 3 * t2;
        s32 h11 = t3 - t2;
        s32 y = y0 * h00 + h * (m0 * h10 / 1024) + y1 * h01 + h * (m1 * h11 / 1024);
        return y / 1024;
    }
    return 0;
}

s32 CURVE_Evaluate(s32 x, const struct Curve *curve)
{
    unsigned type = curve->type & CURVE_TYPE_MASK;
    if (type == CURVE_NONE)
        return x;
    if (x > CHAN_MAX)
        x = CHAN_MAX;
    if (x < CHAN_MIN)
        x = CHAN_MIN;
    s32 t = curve->points[0] * 100;
    s32 d;
    switch (type) {
    case CURVE_FIXED: return CHAN_MAX;
    case CURVE_MIN_MAX: return x < t ? CHAN_MIN : CHAN_MAX;
    case CURVE_ZERO_MAX: return x < t ? 0 : CHAN_MAX;
    case CURVE_GT_ZERO:
        d = CHAN_MAX - t;
        if (d <= 0 || x < t)
            return 0;
        // Stretches the span above t over 0 to 10000: t = 2000 and x = 6000 give 4000 * 10000 /
        // 8000 = 5000.
        return (x - t) * 10000 / d;
    case CURVE_LT_ZERO:
        d = CHAN_MIN - t;
        if (d >= 0 || x > t)
            return 0;
        return -((x - t) * 10000) / d;
    case CURVE_ABSVAL:
        d = x < t ? CHAN_MIN - t : CHAN_MAX - t;
        if (x < t ? d >= 0 : d <= 0)
            return 0;
        return (x - t) * 10000 / d;
    case CURVE_EXPO: return expo(x, curve);
    case CURVE_DEADBAND: return deadband(x, curve);
    default: break;
    }
    // Must come before num_points, whose formula would give an unknown type 15 points or more.
    if (type >= CURVE_LAST)
        return x;
    int n = (int)num_points(type);
    if (curve->type & CURVE_SMOOTH)
        return hermite_spline(x, curve->points, n);
    return interpolate(x, curve->points, n);
}
