#pragma once

namespace kvx {

// Vector arithmetic on raw sample arrays of n values (n = 0 does nothing).
// The factors 0, 1 and -1 are met exactly and cost a fill, nothing or a sign
// change, so that silence, pass-through and inversion stay cheap.
class Array {
public:
    Array() = delete;

    static void Mul(double* data, double k, unsigned long n) noexcept;
    static void Mul(float* data, float k, unsigned long n) noexcept;
    // When out and in are the same array, the in-place form.
    static void Mul(double* out, double const* in, double k, unsigned long n) noexcept;
    static void Mul(float* out, float const* in, float k, unsigned long n) noexcept;
    static void Fill(float* data, float value, unsigned long n) noexcept;
    // Values beyond single precision's range become infinities, as the
    // processor's conversion makes them.
    static void DoubleToSingle(float* out, double const* in, unsigned long n) noexcept;
    static void SingleToDouble(double* out, float const* in, unsigned long n) noexcept;
};

} // namespace kvx
