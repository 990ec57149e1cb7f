#pragma once

// The dynamic envelope-scaling model: how far the parts of an envelope above
// and below its cepstrally smoothed mean are scaled, as two curves over a
// frequency axis, with the work vectors that the scaling fills. As an entry
// of a time-varying parameter file it holds K triples (frequency, above-mean
// factor, below-mean factor) at a time.

#include "grelm/GrelmVectorDC.h"
#include "grelm/QVXError.h"
#include "grelm/cplx.h"

struct Globals;

namespace qvx_internal {

// Shared by the entry records of time-varying parameter files.
// out = a (tb - x) / (tb - ta) + b (x - ta) / (tb - ta), with b's length and
// orientation; points that a lacks are b's own.
void interpolateCurve(grelm::Container::GrelmVectorDC<float>& out, grelm::Container::GrelmVectorDC<float> const& a,
                      grelm::Container::GrelmVectorDC<float> const& b, double ta, double tb, double x);
// Splits values into count equal blocks, one per curve, in order.
template <class Values>
void readCurveBlocks(grelm::Container::GrelmVectorDC<float>* const* curves, int count, Values const& values)
{
    int const K = values.size() / count;
    for (int v = 0; v < count; ++v) {
        curves[v]->resize(K);
        curves[v]->setColumn(values.isColumn());
        for (int i = 0; i < K; ++i)
            (*curves[v])[i] = values[v * K + i];
    }
}

struct FBpf_DynScale {
    using Vector = grelm::Container::GrelmVectorDC<float>;

    // Values per point in a parameter file: frequency, above-mean and below-mean factor.
    static constexpr int kValuesPerPoint = 3;

    FBpf_DynScale() = default;
    FBpf_DynScale(FBpf_DynScale const&) = default;
    // Copies the time and the three curves; the smoothing set-up and the work stay.
    FBpf_DynScale& operator=(FBpf_DynScale const& other);

    // Gives every curve K points (new points 0).
    void resize(int K);
    int pointCount() const { return mFreqs.size(); }
    // Stores value j of an entry read from a file (triples interleaved).
    void storeValue(int j, float value);
    // The curves at time x between entries a and b; the time is the caller's.
    void interpolate(FBpf_DynScale const& a, FBpf_DynScale const& b, double x);
    // The curves from element k of an array of parameter vectors, laid out
    // blockwise: all frequencies, then the above-mean and the below-mean factors.
    template <class Array>
    void read_rtparam_vector(Array const& array, int k);
    // The lifter that keeps the cepstral coefficients below the quefrency of
    // the cut-off (Hz) for a cepstrum of n points at the given rate.
    void init_cep_smoothing(double cutoff, double rate, int n);

    Globals* mGlobals = nullptr;
    double mSampleRate = 0.0;
    double mTime = -4.611686018427388e18;
    Vector mFreqs;
    Vector mAboveMeanScale;
    Vector mBelowMeanScale;
    // Work: the real cepstrum (2n - 2 values; its first n hold the
    // interpolated above-mean scale once the smoothing is done) and the
    // dynamic mean envelope.
    Vector mScaleWorkA;
    Vector mScaleWorkB;
    // The cepstral window, 2n - 2 values for an n-bin envelope.
    Vector mLifter;
    // Work: the deviations from the mean and the interpolated below-mean scale.
    Vector mScaleWorkC;
    Vector mScaleWorkD;
    // Work: the spectrum of the envelope and of the windowed cepstrum.
    grelm::Container::GrelmVectorDC<grelm::grelm_cplx_class::cplx<float>> mScaleSpectrum;
    int mLifterOrder = 0;
    int mValuesRead = 0;
};

template <class Array>
void FBpf_DynScale::read_rtparam_vector(Array const& array, int k)
{
    auto const values = array(k);
    int const c = values.size();
    if (c % 3 != 0)
        throw qvx_2_99_94::InternalError(
            "FBpf_DynScale::number of parameters of scaling vector has to be a multiple of 3", -1);
    Vector* const curves[3] = {&mFreqs, &mAboveMeanScale, &mBelowMeanScale};
    readCurveBlocks(curves, 3, values);
}

} // namespace qvx_internal
