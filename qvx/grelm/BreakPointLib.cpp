/*
 * Holds a break-point function as points in the record's parallel x and y arrays, relies on x
 * ascending, and evaluates by linear interpolation with the end values held outside the range.
 * bpf_AddBreakPoint keeps the order by inserting in place. bisect is the shared search used by
 * evaluation, insertion and removal to find an exact hit or the two neighbouring points that
 * enclose a value. valueAt builds on it to give the neighbour indexes that the interval mean
 * needs. Records come from bpf_CreateBreakPoint and grow through bpf_ReallocBreakPoint.
 */
#include "grelm/BreakPointLib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Where v lies among the abscissas: an exact hit at m, or the bracket lo < v < hi.
struct Bracket {
    int lo;
    int hi;
    int hit; // -1 when v falls between lo and hi
};

// Equality is tested only at each probe m; otherwise the loop narrows until lo and hi are
// neighbours. With x = 0, 1, 2, 3 and v = 2.5: m = 2, v > x[2], so lo = 2 and the result is the
// bracket 2..3.
Bracket bisect(BreakPoint const* bp, float v)
{
    int lo = 0;
    int hi = bp->count - 1;
    int s = bp->count;
    while (hi - lo > 1) {
        int const m = s / 2;
        if (v > bp->x[m]) {
            lo = m;
            s = m + hi;
        } else if (v == bp->x[m]) {
            return {lo, hi, m};
        } else {
            hi = m;
            s = m + lo;
        }
    }
    return {lo, hi, -1};
}

float evaluate(BreakPoint* bp, float v, bool forceZeros)
{
    int const n = bp->count;
    // x[0] is read first, so the record must hold at least one point. The two range tests leave v
    // strictly inside, so the bracket strictly encloses it.
    if (v <= bp->x[0])
        return bp->y[0];
    if (v >= bp->x[n - 1])
        return bp->y[n - 1];
    Bracket const b = bisect(bp, v);
    if (b.hit >= 0)
        return bp->y[b.hit];
    // With forceZeros, a zero at either end of the bracket makes the whole gap zero. Between (0,
    // 0) and (2, 4), v = 1 gives 0 instead of 2.
    if (forceZeros && (bp->y[b.lo] == 0.0f || bp->y[b.hi] == 0.0f))
        return 0.0f;
    float const f = (v - bp->x[b.lo]) / (bp->x[b.hi] - bp->x[b.lo]);
    return (1.0f - f) * bp->y[b.lo] + f * bp->y[b.hi];
}

// Opens up place i by moving the points from i on one place up.
void openAt(BreakPoint* bp, int i)
{
    // count must be below capacity, since the last point moved lands at index count.
    std::memmove(bp->x + i + 1, bp->x + i, sizeof(float) * static_cast<std::size_t>(bp->count - i));
    std::memmove(bp->y + i + 1, bp->y + i, sizeof(float) * static_cast<std::size_t>(bp->count - i));
}

// The value of the function at t, and the index of the first point after t
// (after) and of the last point before t (before).
float valueAt(BreakPoint* bp, float t, int& after, int& before)
{
    int const n = bp->count;
    // t equal to x[0] or x[n-1] passes these tests and reaches bisect, so exact hits at the
    // bracket ends are checked afterwards.
    if (t < bp->x[0]) {
        after = 0;
        before = -1;
        return bp->y[0];
    }
    if (t > bp->x[n - 1]) {
        after = n;
        before = n - 1;
        return bp->y[n - 1];
    }
    Bracket b = bisect(bp, t);
    if (b.hit < 0 && t == bp->x[b.lo])
        b.hit = b.lo;
    else if (b.hit < 0 && t == bp->x[b.hi])
        b.hit = b.hi;
    if (b.hit >= 0) {
        // On an exact hit the point itself is neither before nor after t, so its neighbours are
        // one place away on each side.
        after = b.hit + 1;
        before = b.hit - 1;
        return bp->y[b.hit];
    }
    after = b.hi;
    before = b.lo;
    float const f = (t - bp->x[b.lo]) / (bp->x[b.hi] - bp->x[b.lo]);
    return (1.0f - f) * bp->y[b.lo] + f * bp->y[b.hi];
}

} // namespace

BreakPoint* bpf_CreateBreakPoint(int capacity)
{
    if (capacity < 0)
        return nullptr;
    auto* bp = static_cast<BreakPoint*>(std::malloc(sizeof(BreakPoint)));
    if (!bp)
        return nullptr;
    // The arrays get at least one float even for capacity 0, and calloc starts them at zero.
    std::size_t const bytes = sizeof(float) * static_cast<std::size_t>(std::max(capacity, 1));
    bp->x = static_cast<float*>(std::calloc(1, bytes));
    bp->y = static_cast<float*>(std::calloc(1, bytes));
    if (!bp->x || !bp->y) {
        std::free(bp->x);
        std::free(bp->y);
        std::free(bp);
        return nullptr;
    }
    bp->capacity = capacity;
    bp->count = 0;
    return bp;
}

void bpf_FreeBreakPoint(BreakPoint* bp)
{
    if (!bp)
        return;
    std::free(bp->x);
    std::free(bp->y);
    std::free(bp);
}

// On failure the record keeps its old capacity (an array that did grow is
// only larger than the capacity says), so it stays safe to use and to free.
BreakPoint* bpf_ReallocBreakPoint(BreakPoint* bp, int capacity)
{
    if (!bp)
        return bpf_CreateBreakPoint(capacity);
    if (capacity < 0)
        return nullptr;
    std::size_t const bytes = sizeof(float) * static_cast<std::size_t>(std::max(capacity, 1));
    auto* x = static_cast<float*>(std::realloc(bp->x, bytes));
    if (!x)
        return nullptr;
    bp->x = x;
    auto* y = static_cast<float*>(std::realloc(bp->y, bytes));
    if (!y)
        return nullptr;
    bp->y = y;
    bp->capacity = capacity;
    bp->count = std::min(bp->count, capacity);
    return bp;
}

int bpf_AddBreakPoint(BreakPoint* bp, float v, float w)
{
    if (bp->count == bp->capacity && !bpf_ReallocBreakPoint(bp, bp->capacity + 256))
        return 0;
    int const n = bp->count;
    int at;
    // Only an exact interior match overwrites y. An x equal to the first or last abscissa goes in
    // as a new point beside the existing one.
    if (n == 0 || v <= bp->x[0]) {
        at = 0;
    } else if (v >= bp->x[n - 1]) {
        at = n;
    } else {
        Bracket const b = bisect(bp, v);
        if (b.hit >= 0) {
            bp->y[b.hit] = w;
            return 1;
        }
        at = b.hi;
    }
    openAt(bp, at);
    bp->x[at] = v;
    bp->y[at] = w;
    ++bp->count;
    return 1;
}

int bpf_GetBreakPoint(BreakPoint* bp, int index, float* x, float* y)
{
    if (index < 0 || index >= bp->count)
        return 0;
    *x = bp->x[index];
    *y = bp->y[index];
    return 1;
}

int bpf_GetBreakPointNb(BreakPoint* bp) { return bp->count; }
float* bpf_GetBreakPointVectX(BreakPoint* bp) { return bp->x; }
float* bpf_GetBreakPointVectY(BreakPoint* bp) { return bp->y; }
float bpf_EvalBreakPoint(BreakPoint* bp, float x) { return evaluate(bp, x, false); }
float bpf_EvalBreakPointForceZeros(BreakPoint* bp, float x) { return evaluate(bp, x, true); }

float bpf_EvalMeanBreakPoint(BreakPoint* bp, float a, float b)
{
    float const lo = std::min(a, b);
    float const hi = std::max(a, b);
    int const n = bp->count;
    // An interval lying wholly at or beyond one end of the function gets that end's value.
    if (bp->x[0] >= hi)
        return bp->y[0];
    if (bp->x[n - 1] <= lo)
        return bp->y[n - 1];
    int d, unused, f;
    float const atLo = valueAt(bp, lo, d, unused);
    float const atHi = valueAt(bp, hi, unused, f);
    // With no point strictly inside the interval, or an interval too narrow for float to resolve
    // next to its ends, the mean is the average of the two end values.
    if (f < d || hi - lo < 1.1920928955078125e-07f * std::max(std::abs(lo), std::abs(hi)))
        return (atLo + atHi) / 2.0f;
    // Otherwise the mean is the trapezoid area from lo through the inner points to hi, divided by
    // the width. For (0, 0), (1, 2), (2, 0) over 0.5..1.5, the area is 1.5 and so is the mean.
    float sum = 0.5f * ((bp->x[d] - lo) * (atLo + bp->y[d]) + (hi - bp->x[f]) * (atHi + bp->y[f]));
    for (int i = d; i < f; ++i)
        sum += 0.5f * (bp->y[i] + bp->y[i + 1]) * (bp->x[i + 1] - bp->x[i]);
    return sum / (hi - lo);
}

void bpf_ExtractBreakPoint(BreakPoint* bp, float v)
{
    int const n = bp->count;
    if (n == 0)
        return;
    int at;
    if (v <= bp->x[0]) {
        at = 0;
    } else if (v >= bp->x[n - 1]) {
        at = n - 1;
    } else {
        Bracket const b = bisect(bp, v);
        if (b.hit >= 0)
            at = b.hit;
        else
            at = v - bp->x[b.lo] >= bp->x[b.hi] - v ? b.hi : b.lo;
    }
    std::memmove(bp->x + at, bp->x + at + 1, sizeof(float) * static_cast<std::size_t>(n - at - 1));
    std::memmove(bp->y + at, bp->y + at + 1, sizeof(float) * static_cast<std::size_t>(n - at - 1));
    --bp->count;
}

char const* bpf_get_version() { return "bpf library version 1.0  Compiled Nov 16 2013 17:14:02 by unknown Unix user.\n"; }
