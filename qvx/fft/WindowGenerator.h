#pragma once

#include "fft/libfft.h"

namespace libfft_window {

// Coefficients of the cosine-sum windows w = a0 − a1·cos x + a2·cos 2x − a3·cos 3x,
// x = 2πi/(N − 1), by window type; the triangular, Gaussian and Kaiser rows are unused.
struct CosineSum {
    double a0, a1, a2, a3;
};
extern const CosineSum kCosineSums[18];

// Samples the window of `type` at size n into w and, when not null, its time-weighted
// form w·(i − c) (c = (n − 1)/2), derivative, time-weighted derivative and second
// derivative, all with respect to the sample index. p is the Gaussian's width parameter
// or the Kaiser window's beta. Returns 0 (writing nothing) for a type outside 0 … 17 and
// for a Gaussian with p of 0 or NaN, otherwise 1; sizes below 1 write nothing and size 1
// gives the single sample 1 (companions 0).
template <class T>
int window(const lf_WindowType& type, const int& n, T* w, T p, T* tw, T* dw, T* tdw, T* ddw);

} // namespace libfft_window
