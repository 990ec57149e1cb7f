#pragma once

#include <cmath>

#include "grelm/BreakPointDesc.h"

// The first value times the transposition factor of the second, in cents:
// a time dilation combined with a transposition.
template <class T>
struct multWithCent {
    T operator()(T value, T cents) const { return value * std::exp2(cents / T(1200)); }
};

// The largest dilation times transposition factor of a run is asked by the
// option checks; built once in multWithCent.cpp.
extern template double BreakPointDesc::readBPmaxval<multWithCent<double>>(BPTypeE, BPTypeE,
                                                                           multWithCent<double> const&) const;
