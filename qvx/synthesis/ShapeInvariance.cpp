/*
 * Gives a frame shape-invariant phases. prepare takes the shape master's record when it is valid,
 * else runs the search, then applies the delay to the frame's analysis phases, moving transient
 * bins. It then rebuilds the phase tracks by decoding the frame's frequencies (mEnvB) with that
 * delay and blends them with the second candidate's track, then stores the sinusoid spectrum for
 * the next search. mAltAnaPhase carries the second candidate from applyDelay into rebuildTracks,
 * and an empty mAltAnaPhase means nothing is blended.
 */
#include "synthesis/ShapeInvariance.h"

#include <algorithm>

#include "grelm/Phase.h"
#include "grelm/QVXError.h"
#include "synthesis/MoveTransients.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Bins from .. to of dst from src, where both have them.
template <class V>
void copyBins(V& dst, V const& src, int from, int to)
{
    // The range is clamped to both vectors: from -2, to 5 with sizes 4 and 10 copies bins 0 to 3.
    for (int i = std::max(from, 0); i <= to && i < dst.size() && i < src.size(); ++i)
        dst[i] = src[i];
}

} // namespace

void ShapeInvariance::setup(std::vector<SWindow> const& windows, int fftSize, double sampleRate)
{
    mFftSize = fftSize;
    // The shape frame is oversampling times the FFT size plus two values, e.g. 4098 for S = 4 and
    // N = 1024.
    mShapeFrame.resize(mSearch.params().oversampling * fftSize + 2, true);
    mShapeFrame.mSampleRate = sampleRate;
    mSearch.setup(windows, fftSize, sampleRate);
}

void ShapeInvariance::reset()
{
    mSearch.reset();
    mAltPhase.clear();
}

ShapeDelaySearch::Frame ShapeInvariance::searchFrame(DataFrame const& in, int win, double nominal, bool transient,
                                                     int L, Memories const& memories)
{
    // After a reset, or after a frame without mEnvB cleared phaseWork, the search compares against
    // the running sinusoid phases instead.
    FloatVector const& synthesisPhase = memories.phaseWork.empty() ? memories.lastSinPhase : memories.phaseWork;
    return {in, win, nominal, transient, L, synthesisPhase, memories.lastSinSpectrum, memories.mapped};
}

bool ShapeInvariance::search(ShapeDelaySearch::Frame const& frame, bool search)
{
    // Drops the previous frame's second candidate so that it cannot be blended into this one.
    mAltAnaPhase.clear();
    return mSearch.search(frame, search);
}

double ShapeInvariance::prepare(DataFrame& in, int win, double nominal, bool transient, int L,
                                Memories const& memories, SynthDecodeContext& decode, ShapeDelayInfo const& published)
{
    // A valid published record replaces the search entirely.
    if (published.mValid)
        mSearch.record() = published;
    else
        search(searchFrame(in, win, nominal, transient, L, memories), true);
    ShapeDelayInfo const& info = mSearch.record();
    // A skipped record leaves the frame's phases and bin mask untouched.
    if (!info.mSkipped)
        applyDelay(in, memories, transient);
    if (!in.mEnvB.empty()) {
        rebuildTracks(in, memories, decode, L);
    } else {
        memories.phaseWork.clear();
        mAltPhase.clear();
    }
    keepForNextSearch(in, memories, L);
    return info.mDelay;
}

void ShapeInvariance::applyDelay(DataFrame& in, Memories const& memories, bool transient)
{
    ShapeDelayInfo const& info = mSearch.record();
    if (info.mFound) {
        if (transient && !in.mBinMask.empty()) {
            // The phase step per bin and per sample of delay, 2π/N (about 0.00614 for N = 1024).
            float const perBin = static_cast<float>(kTwoPi / mFftSize);
            moveTransients(in.mEnvA, in.mBinMask, in.mInfoInts, perBin, static_cast<float>(info.mDelay));
            moveTransients(in.mPha, in.mBinMask, in.mInfoInts, perBin, static_cast<float>(info.mDelay));
        }
        if (info.mHasAlt)
            mAltAnaPhase = in.mPha;
        // Both tracks start from mEnvA, so decodeTrack continues them rather than falling back to
        // its first phases.
        memories.lastSinPhase = in.mPha;
        memories.phaseWork = in.mEnvA;
        mAltPhase = in.mEnvA;
        return;
    }
    // With no delay found, only transient frames are changed.
    if (!transient)
        return;
    // Index 2 is read below, so a transient frame needs at least four info values.
    if (in.mInfoValues.size() < 4)
        throw qvx_2_99_94::InternalError(
            "<<Module_Synthese::prepareShapeInvariant()>>\n mSpecInfo not present for transient frame\n", -1);
    // A strong transient: the whole frame restarts from its analysis phases.
    if (in.mInfoValues[2] > 0.9f)
        for (int i = 0; i < in.mBinMask.size(); ++i)
            in.mBinMask[i] = true;
}

void ShapeInvariance::rebuildTracks(DataFrame& in, Memories const& memories, SynthDecodeContext& decode, int L)
{
    ShapeDelayInfo const& info = mSearch.record();
    FloatVector& phaseWork = memories.phaseWork;
    FloatVector const& lastSinPhase = memories.lastSinPhase;
    int const lastBin = memories.lastSinBin;
    // The Nyquist bin advances by the decoding step less the frame's own
    // time step, as when the frame itself is decoded.
    mShapeFrame.mHop2 = in.mHop2;
    // Filling applies only when no delay was found and the last frame's sinusoids stopped below
    // bin L.
    bool const fill = !info.mFound && lastBin < L;
    // A track starts from its first phases; with no delay found, the bins the
    // last frame's sinusoids did not reach continue from that frame's phases.
    auto decodeTrack = [&](FloatVector& track, FloatVector const& first, double delay) {
        if (track.empty())
            track = first;
        else if (fill)
            copyBins(track, lastSinPhase, lastBin, L);
        mShapeFrame.decodeFreq(in, in.mEnvB, track, delay);
        mShapeFrame.syncPhasesInFrame(decode, in, track, true, true);
    };
    if (!mAltAnaPhase.empty())
        decodeTrack(mAltPhase, mAltAnaPhase, info.mAltDelay);
    decodeTrack(phaseWork, lastSinPhase, info.mDelay);
    if (!mAltAnaPhase.empty()) {
        // Blending stops at bin L and at the shorter track: L = 200 with 513-value tracks blends
        // 201 bins.
        int const n = std::min({L + 1, phaseWork.size(), mAltPhase.size()});
        grelm::Container::VectorRange<float> primary(phaseWork.data(), n);
        grelm::Container::VectorRange<float> const second(mAltPhase.data(), n);
        blendPhases(primary, second, info.mAltWeight);
        // Blending changed the phases, so the track is synchronised again.
        mShapeFrame.syncPhasesInFrame(decode, in, phaseWork, true, true);
    }
}

void ShapeInvariance::keepForNextSearch(DataFrame const& in, Memories const& memories, int L)
{
    SinSpectrum& kept = memories.lastSinSpectrum;
    memories.lastSinBin = L;
    // With no sinusoids, the next search has nothing kept to compare with.
    if (L == 0) {
        kept.clear();
        mSearch.lastSinAmp().clear();
        return;
    }
    auto const& map = in.mInfoInts;
    int const offsetL = map.empty() || L >= map.size() ? 0 : map[L];
    auto const& S = memories.mapped.of(map, in.mInfoCplx, in.mWindowSize, L, in.mRunningTime, in.mInfoCount, mFftSize);
    // Keeps up to bin L plus the map's offset, capped by the spectrum: L = 100, offset 3 and 90
    // values keeps 90. A negative sum keeps nothing.
    int const c = std::min(L + offsetL < 0 ? 0 : L + offsetL + 1, S.size());
    kept.resize(c);
    for (int i = 0; i < c; ++i)
        kept[i] = S[i];
    kept.setColumn(S.isColumn());
    // Only the peak-based search weighs partials by the kept amplitudes.
    if (mSearch.params().peakBased)
        mSearch.keepCurrentAmplitudes(L);
}

void ShapeInvariance::blendPhases(grelm::Container::VectorRange<float>& a,
                                  grelm::Container::VectorRange<float> const& b, double w)
{
    int const n = std::min(a.size(), b.size());
    mPhaseGap.resize(n);
    for (int i = 0; i < n; ++i)
        mPhaseGap[i] = b[i] - a[i];
    // The gaps are wrapped so each phase moves the short way round: a = 3.0 and b = -3.0 give
    // about 0.283, and w = 0.5 moves a to about 3.14, not to 0.
    grelm::sig_proc::wrapPhase(mPhaseGap);
    for (int i = 0; i < n; ++i)
        a[i] = grelm::sig_proc::detail::wrapOne(static_cast<float>(a[i] + w * mPhaseGap[i]));
}
