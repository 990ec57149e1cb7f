#pragma once

// One entry of a frequency-warping function: K source frequencies and the
// target frequencies they move to, at a time.

#include "fft/FBpf_DynScale.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/QVXError.h"

namespace qvx_internal {

struct FBpf_Distortion {
    using Vector = grelm::Container::GrelmVectorDC<float>;

    // Values per point in a parameter file: source, then target frequency.
    static constexpr int kValuesPerPoint = 2;

    // Gives both vectors K points (new points 0).
    void resize(int K);
    // Room for K points, so that entries up to K long take nothing from the heap.
    void reserve(int K);
    int pointCount() const { return mSourceFreqs.size(); }
    // Stores value j of an entry read from a file (pairs interleaved).
    void storeValue(int j, float value);
    // The frequencies at time x between entries a and b; the time is the caller's.
    void interpolate(FBpf_Distortion const& a, FBpf_Distortion const& b, double x);
    // The pairs from element k of an array of parameter vectors, laid out
    // blockwise: all source frequencies, then all targets.
    template <class Array>
    void read_rtparam_vector(Array const& array, int k);

    double mTime = -4.611686018427388e18;
    Vector mSourceFreqs;
    Vector mTargetFreqs;
    int mValuesRead = 0;
};

template <class Array>
void FBpf_Distortion::read_rtparam_vector(Array const& array, int k)
{
    auto const values = array(k);
    int const c = values.size();
    if (c % 2 != 0)
        throw qvx_2_99_94::InternalError("FBpf_Distortion::number of breakpoints has to be even", -1);
    Vector* const curves[2] = {&mSourceFreqs, &mTargetFreqs};
    readCurveBlocks(curves, 2, values);
}

} // namespace qvx_internal
