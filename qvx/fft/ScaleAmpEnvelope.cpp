/*
 * Helpers for scaleAmpEnvelope: two checks that throw before any envelope value changes, and the
 * cepstral smoothing that yields the dynamic mode's mean envelope. smoothEnvelope treats the n
 * log-envelope bins as the real, even spectrum of N = 2n − 2 points, inverse-transforms it,
 * weights each of the N samples by mLifter and transforms back, keeping the real parts in
 * mScaleWorkB. The model's work vectors are reused between calls.
 */
#include "fft/ScaleAmpEnvelope.h"

namespace scale_amp_detail {

void checkBase(qvx_internal::EnvScalingBase const* base, int envelopeSize)
{
    if (!base || base->mNumBins == 0) {
        ComplexMessageBlocked("base %p, sz %d \n", static_cast<void const*>(base), base ? base->mNumBins : 0);
        throw qvx_2_99_94::QVXError("scaleAmpEnvelope::", "envelope scaling base is not properly initialized",
                                    qvx_2_99_94::EXC_GENERAL, -1);
    }
    if (base->mNumBins != envelopeSize)
        throw qvx_2_99_94::QVXError("scaleAmpEnvelope::", "size of envscaling base does not fit size of envelope",
                                    qvx_2_99_94::EXC_GENERAL, -1);
}

void checkDynamicModel(qvx_internal::FBpf_DynScale const* dyn)
{
    char const* problem = nullptr;
    // Only the first failing condition, in this order, is reported.
    if (!dyn)
        problem = "envelope scaling with dynamic mean envelope selected but dynamic scale model not provided";
    else if (dyn->mLifter.size() == 0)
        problem = "envelope scaling with dynamic mean envelope selected but dynamic scale model window function not "
                  "initialized";
    else if (!dyn->mGlobals)
        problem = "envelope scaling with dynamic mean envelope selected but dynamic scale model global pointer not "
                  "initialized";
    else if (dyn->mSampleRate == 0.0)
        problem = "envelope scaling with dynamic mean envelope selected input sample rate not initialized";
    if (problem)
        throw qvx_2_99_94::InternalError("scaleAmpEnvelope::error::", problem, -1);
}

void smoothEnvelope(float const* env, int n, qvx_internal::FBpf_DynScale& dyn)
{
    // 513 bins give N = 1024 samples and a packed spectrum of 512 pairs; mLifter is read at all N
    // indices.
    int const N = 2 * n - 2;
    // Work vectors change size only with the envelope's length.
    if (dyn.mScaleWorkA.size() != N) {
        dyn.mScaleWorkA.resize(N);
        dyn.mScaleWorkB.resize(n);
        dyn.mScaleWorkC.resize(n);
        dyn.mScaleWorkD.resize(n);
        dyn.mScaleSpectrum.resize(n - 1);
    }
    auto& spectrum = dyn.mScaleSpectrum;
    // The log envelope as the zero-phase spectrum of an N-point signal, packed
    // (bin 0 and the Nyquist bin share the first pair).
    spectrum[0] = {env[0], env[n - 1]};
    for (int k = 1; k < n - 1; ++k)
        spectrum[k] = {env[k], 0.0f};
    grelm::sig_proc::realifft_vec(spectrum, dyn.mScaleWorkA, N, nullptr);
    for (int i = 0; i < N; ++i)
        dyn.mScaleWorkA[i] *= dyn.mLifter[i];
    grelm::sig_proc::realfft_vec(dyn.mScaleWorkA, spectrum, N, nullptr);
    auto& mean = dyn.mScaleWorkB;
    // Bin 0 and the Nyquist bin come back from the packed first pair; the imaginary parts of the
    // other bins are dropped.
    mean[0] = spectrum[0].re;
    for (int k = 1; k < n - 1; ++k)
        mean[k] = spectrum[k].re;
    mean[n - 1] = spectrum[0].im;
}

} // namespace scale_amp_detail
