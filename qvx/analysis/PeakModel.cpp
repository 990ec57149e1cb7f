/*
 * Helpers shared by the peak operations for reading a frame's peak record: region bounds, class
 * bytes, restart-mark checks, one peak's sinusoidal parameters and its modelled complex spectrum.
 * estimateSinusoidalParams gives the frequency, amplitude, phase and slope, which a caller can
 * turn into bins with getCplxPeakForSlope.
 */
#include "analysis/PeakModel.h"

#include <algorithm>
#include <cmath>

#include "analysis/PeakSLInfo2.h"
#include "framework/DataFrameAna.h"
#include "grelm/QVXError.h"

namespace qvx_internal {

namespace {

grelm::Container::GrelmVectorDC<int> const& regionBounds(DataFrameAna const* frame)
{
    // An empty alternative list falls back to the plain bounds, so both region helpers always
    // index one list.
    return frame->mPeakBoundsAlt.empty() ? frame->mPeakBounds : frame->mPeakBoundsAlt;
}

} // namespace

int peakRegionLow(DataFrameAna const* frame, int i) { return regionBounds(frame)[i]; }
// Regions are inclusive and adjacent: bounds 10 and 18 give peak i the bins 10 to 17.
int peakRegionHigh(DataFrameAna const* frame, int i) { return regionBounds(frame)[i + 1] - 1; }

int sinusoidDegree(DataFrameAna const* frame, int k)
{
    // The low six bits hold the degree; the top two carry the sinusoid kind (mask 192), so 128 +
    // 40 reads as 40.
    return frame->mBinClass.empty() ? 0 : static_cast<unsigned char>(frame->mBinClass[k]) & 63;
}

bool classified(DataFrameAna const* frame, int k) { return !frame->mBinClass.empty() && frame->mBinClass[k] != 0; }

bool checkedRestartMarks(DataFrameAna const* frame, char const* text)
{
    if (frame->mBinMask.empty())
        return false;
    // Marks are only usable with info kind 1 and at least four values; anything else throws rather
    // than returning false.
    if (frame->mInfoKind != 1 || frame->mInfoValues.size() < 4)
        throw qvx_2_99_94::InternalError(text, -1);
    return true;
}

void estimateSinusoidalParams(PeakProcessor*, DataFrameAna const* frame, PeakSLInfo2<float> const* est, int i,
                              double& freq, double& amp, double& phase, double& slope)
{
    auto const& A = frame->mAmp;
    auto const& P = frame->mPha;
    int const nbins = A.size();
    // The FFT size follows from the real spectrum's bin count: 513 bins give 1024.
    int const N = 2 * nbins - 2;
    int const k = frame->mPeakPos[i];
    if (k >= 1 && k + 1 < nbins) {
        float const lo = A[k - 1], mid = A[k], hi = A[k + 1];
        // The three-bin fit needs a local maximum above float epsilon, with both neighbours within
        // a factor of 10 of it. That keeps every logarithm finite.
        if (lo >= 0.1f * mid && mid >= 1.1920929e-7f && hi >= 0.1f * mid && mid >= lo && mid >= hi) {
            est->getAbeSmithEst(std::log(lo), std::log(mid), std::log(hi), P[k - 1], P[k], P[k + 1], k, freq, phase,
                                amp, slope);
            return;
        }
    }
    // The energy over the peak's minima range gives a linear amplitude; the
    // window's amplitude factor brings it to the spectrum's magnitude scale,
    // on which the peak is rebuilt and removed.
    slope = 0.0;
    // The fallback frequency is the bin's own, divided by the sample rate into cycles per sample.
    freq = frame->mFreq[k] / frame->mSampleRate;
    phase = P[k];
    double energy = 0.0;
    int const first = std::max(0, frame->mPeakBounds[i]);
    // Bounds are clamped into the spectrum, and the sum includes both end bins.
    int const last = std::min(nbins - 1, frame->mPeakBounds[i + 1]);
    for (int j = first; j <= last; ++j)
        energy += double(A[j]) * A[j];
    amp = std::sqrt(energy / N * frame->mWinEnergyNorm) / est->mWindowNorm;
}

void getCplxPeakForSlope(DataFrameAna const* frame, PeakSLInfo2<float> const* est, int k, int lo, int hi,
                         grelm::Container::GrelmVector<grelm::grelm_cplx_class::cplx<float>>& out, double ph,
                         double sl, double x, double a, int M, double windowNorm)
{
    using Cplx = grelm::grelm_cplx_class::cplx<float>;
    int const N = 2 * frame->mAmp.size() - 2;
    int const count = hi - lo + 1;
    out.resize(count);
    int const first = std::max(lo - k, 1 - N / 4);
    int const last = std::min(hi - k, N / 4 - 1);
    for (int j = 0; j < count; ++j)
        out[j] = Cplx();
    if (first <= last) {
        // part starts at the output index of bin k + first, which is first - (lo - k), so bins
        // outside the table's reach stay zero.
        PeakSLInfo2<float>::Range part(out.data() + (first - (lo - k)), last - first + 1);
        // Offsets under 0.0001 bin use the unshifted read.
        if (std::fabs(x) >= 0.0001)
            est->getPeakCplx(sl * M, x, first, last, part);
        else
            est->getPeakCplx(sl * M, first, last, part);
    }
    double energy = 0.0;
    for (int j = 0; j < count; ++j)
        energy += double(out[j].re) * out[j].re + double(out[j].im) * out[j].im;
    // A range beyond the table's reach stays silent rather than 0 / 0.
    if (energy <= 0.0)
        return;
    // The gain is a divided by the fourth root of the modelled lobe's energy, normalised by N, the
    // window norm and the frame's window energy.
    double const gain = a / std::pow(energy / (N * windowNorm * windowNorm) * frame->mWinEnergyNorm, 0.25);
    // One complex factor of size gain and angle ph both scales and rotates every bin.
    Cplx const turn(static_cast<float>(gain * std::cos(ph)), static_cast<float>(gain * std::sin(ph)));
    for (int j = 0; j < count; ++j)
        out[j] = out[j] * turn;
}

} // namespace qvx_internal
