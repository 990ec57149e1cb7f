/*
 * Moves a frame's sinusoid bins by per-bin offsets and detrends their phase, caching the result so
 * that a repeated call for the same frame returns it again.
 */
#include "synthesis/MappedSinSpectrum.h"

#include <algorithm>

#include "fft/libfft.h"
#include "grelm/QVXError.h"

namespace {

bool isZero(DataFrame::Cplx const& v) { return v.real() == 0.f && v.imag() == 0.f; }

} // namespace

bool MappedSinSpectrum::sameFrame(Spectrum const& S, double t) const
{
    int const n = S.size();
    // The cache key is the size, the time and the value of the first nonzero bin.
    return mMapped.size() == n && t == mTime && mRefIndex < n && S[mRefIndex].real() == mRefValue.real() &&
           S[mRefIndex].imag() == mRefValue.imag();
}

MappedSinSpectrum::Spectrum const& MappedSinSpectrum::of(Offsets const& offset, Spectrum const& S, int L, int last,
                                                         double t, int ref, int fftSize)
{
    if (S.empty() || last == 0 || (offset.empty() && ref == 1))
        return S;
    if (sameFrame(S, t))
        return mMapped;
    if (ref == 0)
        throw qvx_2_99_94::InternalError("Module_Synthese::mappedSinCplx:: RefPos is uninitialized \n", -1);

    int const n = S.size();
    int const top = std::min(last, n - 1);
    mRefIndex = 0;
    mRefValue = S[0];
    mTime = t;
    // With no nonzero bin up to top, nothing is mapped and bin 0 becomes the reference.
    int first = top + 1;
    for (int i = 0; i <= top; ++i)
        if (!isZero(S[i])) {
            first = i;
            mRefIndex = i;
            mRefValue = S[i];
            break;
        }

    if (!offset.empty()) {
        mMapped.resize(n);
        for (Cplx& v : mMapped)
            v = Cplx(0.f, 0.f);
        for (int i = first; i <= top; ++i)
            mMapped[i + offset[i]] += S[i];
    } else {
        mMapped = S;
    }
    // A ref of 1 skips the phase detrending; any other nonzero value detrends the bins up to top.
    if (ref != 1) {
        float* data = reinterpret_cast<float*>(mMapped.data());
        libfft::phdetrendc(data, data + 2 * (top + 1), data, L, fftSize, 1);
    }
    return mMapped;
}
