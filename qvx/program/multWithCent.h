#pragma once

#include <cmath>

// The first value times the transposition factor of the second, in cents:
// a time dilation combined with a transposition.
template <class T>
struct multWithCent {
    T operator()(T value, T cents) const { return value * std::exp2(cents / T(1200)); }
};
