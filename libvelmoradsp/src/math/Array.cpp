#include "math/Array.h"

#include <algorithm>

namespace kvx {

namespace {

// Plain loops over restrict-qualified arrays, which the compiler vectorises.
template <typename T>
void scaleInPlace(T* __restrict data, T k, unsigned long n) noexcept
{
    if (k == T(1))
        return;
    if (k == T(0)) {
        std::fill_n(data, n, T(0));
    } else if (k == T(-1)) {
        for (unsigned long i = 0; i < n; ++i)
            data[i] = -data[i];
    } else {
        for (unsigned long i = 0; i < n; ++i)
            data[i] *= k;
    }
}

template <typename T>
void scale(T* __restrict out, T const* __restrict in, T k, unsigned long n) noexcept
{
    if (k == T(1)) {
        std::copy_n(in, n, out);
    } else if (k == T(0)) {
        std::fill_n(out, n, T(0));
    } else if (k == T(-1)) {
        for (unsigned long i = 0; i < n; ++i)
            out[i] = -in[i];
    } else {
        for (unsigned long i = 0; i < n; ++i)
            out[i] = in[i] * k;
    }
}

template <typename T>
void scaleInto(T* out, T const* in, T k, unsigned long n) noexcept
{
    if (out == in)
        scaleInPlace(out, k, n);
    else
        scale(out, in, k, n);
}

} // namespace

void Array::Mul(double* data, double k, unsigned long n) noexcept { scaleInPlace(data, k, n); }
void Array::Mul(float* data, float k, unsigned long n) noexcept { scaleInPlace(data, k, n); }
void Array::Mul(double* out, double const* in, double k, unsigned long n) noexcept { scaleInto(out, in, k, n); }
void Array::Mul(float* out, float const* in, float k, unsigned long n) noexcept { scaleInto(out, in, k, n); }

void Array::Fill(float* data, float value, unsigned long n) noexcept
{
    std::fill_n(data, n, value);
}

void Array::DoubleToSingle(float* __restrict out, double const* __restrict in, unsigned long n) noexcept
{
    for (unsigned long i = 0; i < n; ++i)
        out[i] = static_cast<float>(in[i]);
}

void Array::SingleToDouble(double* __restrict out, float const* __restrict in, unsigned long n) noexcept
{
    for (unsigned long i = 0; i < n; ++i)
        out[i] = static_cast<double>(in[i]);
}

} // namespace kvx
