// The sinusoid spectrum of a frame as the synthesis places it and kept from
// frame to frame, with the phases the synthesis gave it.

#include <algorithm>
#include <cmath>

#include "analysis/CartoFreq.h"
#include "fft/libfft.h"
#include "grelm/Phase.h"
#include "grelm/QVXError.h"
#include "synthesis/LastSinBin.h"
#include "synthesis/Module_Synthese.h"

namespace {

using Cplx = SynthFrame::Cplx;

// True only when both parts are exactly zero.
bool isZero(Cplx const& v) { return v.real() == 0.f && v.imag() == 0.f; }

} // namespace

// Delegates to mMappedSin, adding the FFT size.
grelm::Container::GrelmVectorDC<Cplx> const&
Module_Synthese::mappedSinCplx(grelm::Container::GrelmVectorDC<int> const& offset,
                               grelm::Container::GrelmVectorDC<Cplx> const& S, int L, int last, double t, int ref)
{
    return mMappedSin.of(offset, S, L, last, t, ref, mFFTSize);
}

void Module_Synthese::randomize_phase(grelm::Container::VectorRange<Cplx>& X, FloatVector& P, int lowBin,
                                      float lowAmount, float sinAmount, float belowAmount, int highBin,
                                      FloatVector const& Q, grelm::Container::VectorRange<float>& R,
                                      grelm::Container::VectorRange<float> const& F, FloatVector const& C,
                                      grelm::Container::GrelmVector<unsigned char> const& B, float hop)
{
    mRandomizer.randomizeSpectrum(X, P, lowBin, lowAmount, sinAmount, belowAmount, highBin, Q, R, F, C, B, hop);
}

// The transposition flag is set only when both shape invariance and a transposition mode are on.
int Module_Synthese::getLastSinBin(DataFrame const& in) const
{
    return lastSinBin(in, mBinWidth, mShapeInv != 0 && mTransMode != 0);
}

// Stores the last sinusoid bin b and a copy of the mapped spectrum through its shifted bin b +
// map[b], capped at S's size, with the DC bin zeroed. For example, b = 100 with map[100] = -3
// keeps 98 bins. When b <= 0 both memories are cleared.
void Module_Synthese::keepLastSinSpectrum(DataFrame const& in, int L)
{
    int const b = getLastSinBin(in);
    mLastSinBin = b;
    if (b <= 0) {
        mvLastSinCplx.clear();
        delaySearch().lastSinAmp().clear();
        return;
    }
    // Only the peak-based search gets the amplitudes of bins 0 to b.
    if (shapePeakBased()) {
        ShapeDelaySearch::Amplitudes& amp = delaySearch().lastSinAmp();
        amp.resize(b + 1);
        carToAmpNP(b + 1, reinterpret_cast<float const*>(in.mInfoCplx.data()), amp.data(),
                   grelm::false_tag{});
    }
    auto const& map = in.mInfoInts;
    auto const& S = mappedSinCplx(map, in.mInfoCplx, L, b, in.mRunningTime, in.mInfoCount);
    int const shift = map.empty() || b >= map.size() ? 0 : map[b];
    int const c = std::min(shift + b < 0 ? 0 : shift + b + 1, S.size());
    mvLastSinCplx.resize(c);
    for (int i = 0; i < c; ++i)
        mvLastSinCplx[i] = S[i];
    if (c > 0)
        mvLastSinCplx[0] = Cplx(0.f, 0.f);
}

// Keeps each stored magnitude but gives it the synthesis phase. Phase j goes to bin j + map[j], or
// to bin j when the map is empty. Bins without a map entry, bins out of range and zero bins are
// skipped.
void Module_Synthese::updateLastSinPhase()
{
    if (mShapeInv == 0 || mvLastSinCplx.empty())
        return;
    int const n = mvLastSinCplx.size();
    FloatVector const& phi = mvPhaseWork.empty() ? mvLastSinPhase : mvPhaseWork;
    if (!mCurrentInput->mHasExt)
        mCurrentInput->throwError("Module_Synthese::updateLastSinPhase", "cannot retrieve extended header info\n");
    auto const& map = mCurrentInput->mInfoInts;
    for (int j = 1; j < n && j < phi.size(); ++j) {
        int const target = map.empty() ? j : (j < map.size() ? j + map[j] : -1);
        if (target < 0 || target >= n)
            continue;
        Cplx& v = mvLastSinCplx[target];
        if (isZero(v))
            continue;
        // The magnitude without overflow of the squares.
        float const a = std::fabs(v.real()), b = std::fabs(v.imag());
        float const big = std::max(a, b), small = std::min(a, b);
        float const r = big > 0.f ? small / big : 0.f;
        // For example, (3, 4) gives big 4, r = 0.75 and 4·sqrt(1.5625) = 5.
        float const magnitude = big * std::sqrt(1.f + r * r);
        v = Cplx(magnitude * std::cos(phi[j]), magnitude * std::sin(phi[j]));
    }
    mvLastSinCplx[0] = Cplx(0.f, 0.f);
}

void Module_Synthese::interpolPhaseVectors(grelm::Container::VectorRange<float>& a,
                                           grelm::Container::VectorRange<float> const& b, double w)
{
    // Delegates the blend, with weight w, to the shape-invariance stage.
    mShapeInvariance.blendPhases(a, b, w);
}
