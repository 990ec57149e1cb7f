#include "transform/Spec2MinPhaseSpec3.h"

#include <algorithm>
#include <cmath>

#include "fft/FftTransforms.h"

namespace qvx_internal {

namespace {

template <class V>
void sizeTo(V& v, int n)
{
    if (v.size() != n)
        v.resize(n);
}

} // namespace

CplxVector& Spec2MinPhaseSpec3(CplxVector const& in, CplxVector& out, CplxVector& logWork,
                               grelm::Container::GrelmVector<float>& cepstrumWork, CplxVector& specWork)
{
    return Spec2MinPhaseSpec3(in, out, logWork, cepstrumWork, specWork, in.size());
}

CplxVector& Spec2MinPhaseSpec3(CplxVector const& in, CplxVector& out, CplxVector& logWork,
                               grelm::Container::GrelmVector<float>& cepstrumWork, CplxVector& specWork, int outBins)
{
    constexpr float kPowerFloor = 1.1920929e-07f;
    int const n = in.size();
    sizeTo(out, n);
    out.setColumn(in.isColumn());
    if (n < 2) {
        for (int k = 0; k < n; ++k)
            out[k] = {std::sqrt(std::max(in[k].re * in[k].re + in[k].im * in[k].im, kPowerFloor)), 0.0f};
        return out;
    }
    int const M = 2 * n - 2;
    int const half = M / 2;
    sizeTo(logWork, n);
    sizeTo(cepstrumWork, M);
    sizeTo(specWork, half);

    for (int k = 0; k < n; ++k) {
        float const power = in[k].re * in[k].re + in[k].im * in[k].im;
        logWork[k] = {0.5f * std::log(std::max(power, kPowerFloor)), 0.0f};
    }
    logWork[0].im = logWork[n - 1].re;
    grelm::sig_proc::realifft_vec(logWork, cepstrumWork, M, nullptr);

    // Folding the anticausal half onto the causal one gives the minimum-phase cepstrum.
    for (int i = 1; i < half; ++i)
        cepstrumWork[i] *= 2.0f;
    for (int i = half + 1; i < M; ++i)
        cepstrumWork[i] = 0.0f;
    grelm::sig_proc::realfft_vec(cepstrumWork, specWork, M, nullptr);

    out[0] = {std::exp(specWork[0].re), 0.0f};
    if (outBins > half)
        out[half] = {std::exp(specWork[0].im), 0.0f};
    int const end = std::min(half, outBins);
    for (int k = 1; k < end; ++k) {
        float const mag = std::exp(specWork[k].re);
        float const phi = std::fmod(specWork[k].im, 6.2831855f);
        out[k] = {mag * std::cos(phi), mag * std::sin(phi)};
    }
    return out;
}

} // namespace qvx_internal
