/*
 * Turns the magnitude of a half spectrum into a minimum-phase spectrum by folding its real
 * cepstrum. It also builds the linear map from log magnitudes to that phase by folding unit
 * impulses. Both functions go through minimumPhaseLogSpectrum and keep all scratch in caller-owned
 * vectors, so repeated calls reuse storage.
 */
#include "transform/Spec2MinPhaseSpec3.h"

#include <algorithm>
#include <cmath>

#include "fft/FftTransforms.h"

namespace qvx_internal {

namespace {

template <class V>
void sizeTo(V& v, int n)
{
    // Resizes only when the size changes, so work vectors that already fit keep their storage.
    if (v.size() != n)
        v.resize(n);
}

// logWork holds the log magnitudes of bins 0..n-1; leaves in specWork the
// spectrum of the minimum-phase cepstrum (bins 0..n-2, bin n-1's real part
// packed into specWork[0].im).
void minimumPhaseLogSpectrum(CplxVector& logWork, grelm::Container::GrelmVector<float>& cepstrumWork,
                             CplxVector& specWork, int n)
{
    int const M = 2 * n - 2;
    int const half = M / 2;
    sizeTo(cepstrumWork, M);
    sizeTo(specWork, half);
    // Packs the Nyquist value into bin 0's imaginary part, the layout the real inverse FFT reads;
    // this overwrites logWork[0].im.
    logWork[0].im = logWork[n - 1].re;
    grelm::sig_proc::realifft_vec(logWork, cepstrumWork, M, nullptr);

    // Folding the anticausal half onto the causal one gives the minimum-phase cepstrum.
    for (int i = 1; i < half; ++i)
        cepstrumWork[i] *= 2.0f;
    // For n = 5, M = 8: points 1..3 are doubled, 5..7 are zeroed, and 0 and 4 are kept once.
    for (int i = half + 1; i < M; ++i)
        cepstrumWork[i] = 0.0f;
    grelm::sig_proc::realfft_vec(cepstrumWork, specWork, M, nullptr);
}

} // namespace

CplxVector& Spec2MinPhaseSpec3(CplxVector const& in, CplxVector& out, CplxVector& logWork,
                               grelm::Container::GrelmVector<float>& cepstrumWork, CplxVector& specWork)
{
    constexpr float kPowerFloor = 1.1920929e-07f;
    int const n = in.size();
    sizeTo(out, n);
    out.setColumn(in.isColumn());
    // Zero or one bin has no cepstrum to fold, so each output is just the floored magnitude with
    // zero phase.
    if (n < 2) {
        for (int k = 0; k < n; ++k)
            out[k] = {std::sqrt(std::max(in[k].re * in[k].re + in[k].im * in[k].im, kPowerFloor)), 0.0f};
        return out;
    }
    sizeTo(logWork, n);
    for (int k = 0; k < n; ++k) {
        float const power = in[k].re * in[k].re + in[k].im * in[k].im;
        logWork[k] = {0.5f * std::log(std::max(power, kPowerFloor)), 0.0f};
    }
    minimumPhaseLogSpectrum(logWork, cepstrumWork, specWork, n);

    int const half = n - 1;
    // The forward FFT leaves DC in specWork[0].re and Nyquist in specWork[0].im, and both get zero
    // phase.
    out[0] = {std::exp(specWork[0].re), 0.0f};
    out[half] = {std::exp(specWork[0].im), 0.0f};
    for (int k = 1; k < half; ++k) {
        float const mag = std::exp(specWork[k].re);
        // The imaginary part is the phase; fmod wraps it into (-2π, 2π) before cos and sin.
        float const phi = std::fmod(specWork[k].im, 6.2831855f);
        out[k] = {mag * std::cos(phi), mag * std::sin(phi)};
    }
    return out;
}

int minimumPhaseOperator(int n, int rows, grelm::Container::GrelmVector<float>& op, CplxVector& logWork,
                         grelm::Container::GrelmVector<float>& cepstrumWork, CplxVector& specWork)
{
    // Rounds up to a multiple of 4: rows = 5 gives 8, and rows = 0 gives 4.
    int const stride = (std::max(rows, 1) + 3) / 4 * 4;
    sizeTo(op, n * stride);
    std::fill(op.begin(), op.end(), 0.0f);
    if (n < 2)
        return stride;
    sizeTo(logWork, n);
    // Only bins 1..last-1 are written, so bin 0, the Nyquist bin and any rows past it keep the
    // zero from the fill; n = 5 with rows = 5 writes bins 1..3.
    int const last = std::min(rows, n - 1);
    for (int j = 0; j < n; ++j) {
        std::fill(logWork.begin(), logWork.end(), grelm::grelm_cplx_class::cplx<float>(0.0f, 0.0f));
        logWork[j].re = 1.0f;
        minimumPhaseLogSpectrum(logWork, cepstrumWork, specWork, n);
        for (int k = 1; k < last; ++k)
            op[j * stride + k] = specWork[k].im;
    }
    return stride;
}

} // namespace qvx_internal
