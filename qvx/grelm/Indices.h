#pragma once

// Index types of the library: logical elements, unit-step ranges and the
// strided index from which a strided view is made.

#include <cmath>
#include <type_traits>

#include "grelm/error.h"

namespace grelm::grelm_indices {

// One byte, 0 = false, 1 = true: the element type of comparison results.
struct BoolEl {
    unsigned char v = 0;
    constexpr BoolEl() = default;
    constexpr BoolEl(bool b) : v(b ? 1 : 0) {}
    constexpr operator bool() const { return v != 0; }
    friend constexpr bool operator==(BoolEl a, BoolEl b) { return (a.v != 0) == (b.v != 0); }
};

// Inclusive unit-step range start:end, empty when end < start.
template <class T>
struct Range {
    T start = 0;
    T end = -1;
    bool column = false;

    constexpr Range() = default;
    constexpr Range(T s, T e, bool col = false) : start(s), end(e), column(col) {}

    // Element count: exact for int ranges; float ranges use the tolerant count of countFloat.
    int count() const;

    friend constexpr bool operator==(Range const& a, Range const& b)
    {
        return a.start == b.start && a.end == b.end && a.column == b.column;
    }
};

// Number of elements of the float range s:e with unit step, tolerant to rounding of e.
inline int countFloatRange(float s, float e)
{
    constexpr float eps = 1.1920929e-7f;      // 2^-23
    constexpr float halfEps = 5.9604645e-8f;  // 2^-24
    float span;
    if (s == std::nearbyint(s)) {
        span = (s * e >= 0) ? e - s : (e + (-halfEps) * s) - s;
    } else {
        float const c = e - s;
        span = (std::fabs(e) > std::fabs(s)) ? ((eps * e + e) - s) + eps * c : c + eps * c;
    }
    if (!(e >= s))
        return 0;
    return static_cast<int>(span) + 1;
}

template <class T>
int Range<T>::count() const
{
    if constexpr (std::is_integral_v<T>)
        return end < start ? 0 : static_cast<int>(end - start + 1);
    else
        return countFloatRange(static_cast<float>(start), static_cast<float>(end));
}

// Strided index start:step:end over ints; selects start, start + step, ... without passing end.
struct Slice {
    int start;
    int step;
    int end;

    Slice(int first, int stride, int last) : start(first), step(stride), end(last)
    {
        if (step == 0)
            GrelmError("Slice<INDEX>:: creating slice with offset 0 is not supported\n");
    }

    int count() const
    {
        int const d = end - start;
        if (d == 0)
            return 1;
        if ((d > 0) != (step > 0))
            return 0;
        return d / step + 1;
    }
    int last() const { return start + step * (count() - 1); }
};

} // namespace grelm::grelm_indices
