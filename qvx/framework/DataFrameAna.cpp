/*
 * Builds, sizes, clears and copies analysis frames (kind 1). Each constructor sets the kind; the
 * copying ones run assignTo, then take the writer and readers. assignTo copies the base frame,
 * then analysis data only from a kind 1 or 3 source. unwrapFreqs makes frequencies continuous
 * within each peak's region.
 */
#include "framework/DataFrameAna.h"

#include <algorithm>
#include <cmath>

namespace {

// The same values as mEnvWeights' initialiser, so clearDataAna returns the weights to their state
// at construction.
constexpr float kStartWeights[7] = {-1, -1, 0, -1, -1, -1, -1};

template <class Env>
void copyAmplitude(Env& dst, Env const& src)
{
    // mIsLog and enerNormFact are also set from src directly after the assignment.
    dst = src;
    dst.mIsLog = src.mIsLog;
    dst.enerNormFact = src.enerNormFact;
}

} // namespace

DataFrameAna::DataFrameAna(Allocator const& alloc) : DataFrame(true, alloc)
{
    mFrameKind = 1;
}

DataFrameAna::DataFrameAna(int size, int code, Allocator const& alloc) : DataFrame(size, code, true, alloc)
{
    mFrameKind = 1;
    resizeAna(size);
}

DataFrameAna::DataFrameAna(DataFrame const& src) : DataFrame(true, Allocator())
{
    mFrameKind = 1;
    DataFrameAna::assignTo(src);
    copyConnection(src);
}

DataFrameAna::DataFrameAna(DataFrameAna const& src) : DataFrameAna(static_cast<DataFrame const&>(src)) {}

DataFrameAna* DataFrameAna::clone() const
{
    return new DataFrameAna(*this);
}

void DataFrameAna::resizeAna(int n)
{
    // For n = 1024: h = 512 complex and per-bin values, h + 1 = 513 for phase envelopes, source
    // vectors and flags, q = 256 per-peak values.
    int const h = n >> 1;
    int const q = n >> 2;
    if ((mCode & 0x800) || (mCode & 0x400) || mCode == 0) {
        mCplx.reserve(h);
        mEnv.values.reserve(n);
        mEnvPha.values.reserve(h + 1);
        mExSourceAmp.values.reserve(h + 1);
        mExSourcePha.values.reserve(h + 1);
        mTransBins.reserve(h + 1);
        mCplxAux1.reserve(h);
        mCplxAux2.reserve(h);
        mPeakVal1.reserve(q);
        mPeakVal2.reserve(q);
        mPeakVal3.reserve(q);
        mPeakVal4.reserve(q);
    }
    // The extrema scan lays out a slot per bin before it keeps the peaks.
    mPeakPos.reserve(h + 1);
    mPeakBounds.reserve(h + 1);
    mPeakBoundsAlt.reserve(h + 1);
}

void DataFrameAna::clearDataAna()
{
    mCplx.clear();
    mEnv.values.clear();
    mEnvPha.values.clear();
    mExSourceAmp.values.clear();
    mExSourcePha.values.clear();
    mPeakPos.clear();
    mPeakBounds.clear();
    mPeakBoundsAlt.clear();
    mTransBins.clear();
    mPeakVal1.clear();
    mPeakVal2.clear();
    mPeakVal3.clear();
    mPeakVal4.clear();
    mCplxAux1.clear();
    mCplxAux2.clear();
    mOriCplxRefPos = 0;
    mWinEnergyNorm = -1.0f;
    mEnvValue = -1.0f;
    std::copy(std::begin(kStartWeights), std::end(kStartWeights), mEnvWeights);
}

DataFrame& DataFrameAna::assignTo(DataFrame const& src)
{
    if (&src == this)
        return *this;
    DataFrame::assignTo(src);
    // Kinds 1 and 3 are taken to be laid out as DataFrameAna, which the cast below relies on; from
    // any other frame only the base part is copied and the analysis data is cleared.
    if (src.mFrameKind != 1 && src.mFrameKind != 3) {
        clearDataAna();
        return *this;
    }
    auto const& a = static_cast<DataFrameAna const&>(src);
    mCplx = a.mCplx;
    assignAnalysis(a);
    return *this;
}

void DataFrameAna::assignAnalysis(DataFrameAna const& a)
{
    mWinEnergyNorm = a.mWinEnergyNorm;
    mOriCplxRefPos = a.mOriCplxRefPos;
    copyAmplitude(mEnv, a.mEnv);
    mEnvPha = a.mEnvPha;
    copyAmplitude(mExSourceAmp, a.mExSourceAmp);
    mExSourcePha = a.mExSourcePha;
    mPeakPos = a.mPeakPos;
    mPeakBounds = a.mPeakBounds;
    mPeakBoundsAlt = a.mPeakBoundsAlt;
    mTransBins = a.mTransBins;
    mPeakVal1 = a.mPeakVal1;
    mPeakVal2 = a.mPeakVal2;
    mPeakVal3 = a.mPeakVal3;
    mPeakVal4 = a.mPeakVal4;
    mCplxAux1 = a.mCplxAux1;
    mCplxAux2 = a.mCplxAux2;
    mEnvValue = a.mEnvValue;
    std::copy(std::begin(a.mEnvWeights), std::end(a.mEnvWeights), mEnvWeights);
    mEnvUsePrevFrame = a.mEnvUsePrevFrame;
}

// The frequency estimate from phase differences is ambiguous by multiples of
// sr/|H|; inside a peak's region a jump beyond the peak's own slope is one
// such multiple and is taken back. Peaks whose region or position does not
// fit the frequency vector are left alone, as is a frame without peaks.
void DataFrameAna::unwrapFreqs(int N)
{
    int const size = mFreq.size();
    if (size == 0 || mNoUnwrap || mPeakPos.empty())
        return;
    // f is the ambiguity step in Hz and g the region half-width in bins beyond which a peak is
    // unwrapped: sr 44100, hop 256, N 2048 give f ≈ 172.3 and g = 4.
    double const hop = std::fabs(mHop2);
    float const f = static_cast<float>(mSampleRate / hop);
    float const g = static_cast<float>(N / (2 * hop));
    float* F = mFreq.data();
    int const peaks = mPeakPos.size();
    int const k0 = (!mPeakBounds.empty() && mPeakPos[0] == mPeakBounds[0]) ? 1 : 0;
    for (int k = k0; k < peaks; ++k) {
        if (k + 1 >= mPeakBoundsAlt.size())
            break;
        int const p = mPeakPos[k];
        int const lo = mPeakBoundsAlt[k];
        int const hi = mPeakBoundsAlt[k + 1];
        // p stays off both ends so F[p - 1] and F[p + 1] exist, and the region lo..hi - 1 must
        // hold p and fit the vector.
        if (p < 1 || p > size - 2 || lo < 0 || lo > p || hi <= p || hi > size)
            continue;
        if (!(p - lo > g || hi - 1 - p > g))
            continue;
        // With F = 990, 1000, 1012 around p and f ≈ 172.3, t = 10 + 86.1 ≈ 96.1; only a larger
        // jump counts as a wrap.
        float const t = std::fabs(std::min(F[p + 1] - F[p], F[p] - F[p - 1])) + 0.5f * f;
        float prev = F[p];
        for (int i = p - 1; i >= lo; --i) {
            if (prev - F[i] > t)
                F[i] += f;
            // prev takes the corrected value, so each bin is compared with its already corrected
            // neighbour; at most one multiple of f is undone per bin.
            prev = F[i];
        }
        int const u = std::min(hi - 1, size - 2);
        prev = F[p];
        for (int i = p + 1; i <= u; ++i) {
            if (F[i] - prev > t)
                F[i] -= f;
            prev = F[i];
        }
    }
}
