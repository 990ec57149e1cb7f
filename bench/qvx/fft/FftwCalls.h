/*
 * Pairs each Kind with the FFTW plan that computes it, through the Fftw<T> traits for float and
 * double, and with the libfft call that does the same, through ourTransform. fill gives both sides
 * identical, repeatable input. Planning with FFTW_MEASURE runs trial transforms on the arrays it
 * is given and overwrites them, so a caller plans first and fills afterwards.
 */
#pragma once

// What the FFT benchmarks time and FFTW's calls for it in each precision, planned with
// FFTW_MEASURE, and the library's matching call.

#include <fftw3.h>

#include <cstddef>

#include "fft/libfft.h"

enum class Kind { RealForward, RealInverse, ComplexForward, ComplexInverse };

// Anything not matched falls to the default, so ComplexInverse shares its name with any
// out-of-range value.
inline const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::RealForward:
        return "real forward";
    case Kind::RealInverse:
        return "real inverse";
    case Kind::ComplexForward:
        return "complex forward";
    default:
        return "complex inverse";
    }
}

template <class T>
struct Fftw;

template <>
struct Fftw<float> {
    using Plan = fftwf_plan;
    // Counts scalars, not complex values: a half-spectrum of n = 8 is 5 complex values, so 10
    // here.
    static void* alloc(std::size_t values) { return fftwf_malloc(values * sizeof(float)); }
    static void free(void* p) { fftwf_free(p); }
    static Plan plan(Kind kind, int n, float* in, float* out)
    {
        // fftwf_complex is a pair of floats, so a float buffer is read as interleaved real and
        // imaginary parts.
        auto* cin = reinterpret_cast<fftwf_complex*>(in);
        auto* cout = reinterpret_cast<fftwf_complex*>(out);
        // r2c reads n reals and writes n/2+1 complex values; c2r goes the other way and, by FFTW's
        // default for it, may overwrite its input.
        if (kind == Kind::RealForward)
            return fftwf_plan_dft_r2c_1d(n, in, cout, FFTW_MEASURE);
        if (kind == Kind::RealInverse)
            return fftwf_plan_dft_c2r_1d(n, cin, out, FFTW_MEASURE);
        return fftwf_plan_dft_1d(n, cin, cout, kind == Kind::ComplexForward ? FFTW_FORWARD : FFTW_BACKWARD,
                                 FFTW_MEASURE);
    }
    static void execute(Plan p) { fftwf_execute(p); }
    static void destroy(Plan p) { fftwf_destroy_plan(p); }
};

template <>
struct Fftw<double> {
    using Plan = fftw_plan;
    static void* alloc(std::size_t values) { return fftw_malloc(values * sizeof(double)); }
    static void free(void* p) { fftw_free(p); }
    static Plan plan(Kind kind, int n, double* in, double* out)
    {
        auto* cin = reinterpret_cast<fftw_complex*>(in);
        auto* cout = reinterpret_cast<fftw_complex*>(out);
        if (kind == Kind::RealForward)
            return fftw_plan_dft_r2c_1d(n, in, cout, FFTW_MEASURE);
        if (kind == Kind::RealInverse)
            return fftw_plan_dft_c2r_1d(n, cin, out, FFTW_MEASURE);
        return fftw_plan_dft_1d(n, cin, cout, kind == Kind::ComplexForward ? FFTW_FORWARD : FFTW_BACKWARD,
                                FFTW_MEASURE);
    }
    static void execute(Plan p) { fftw_execute(p); }
    static void destroy(Plan p) { fftw_destroy_plan(p); }
};

template <class T>
void fill(T* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        values[i] = static_cast<T>((i * 7919 % 1000) / 500.0 - 1.0);
}

// Our transform of `kind`, from `in` to `out` (the other way round for the inverses, as
// the library's calls take them); 1 when done.
template <class T>
int ourTransform(Kind kind, T* in, T* out, int n, fft_list_s* plans)
{
    switch (kind) {
    case Kind::RealForward:
        return libfft::realfft(in, out, n, 1, plans);
    case Kind::RealInverse:
        return libfft::realfft(out, in, n, -1, plans);
    case Kind::ComplexForward:
        return libfft::complexfft(in, out, n, 1, plans);
    default:
        return libfft::complexfft(out, in, n, -1, plans);
    }
}
