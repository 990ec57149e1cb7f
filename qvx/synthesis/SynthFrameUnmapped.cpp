// Randomisation of the phases of noise-like regions before a frame becomes a
// spectrum. Stretched noise decoded with phases advanced from its frequencies
// sounds tonal ("phasy"); turning each noise region by a random angle, more
// above the voiced/unvoiced cut-off, keeps it noise, and each randomised
// region is scaled by the gain that overlap-add of decorrelated frames needs
// to keep the level.

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdio>

#include "grelm/QVXError.h"
#include "grelm/SpectralUtilities.h"
#include "synthesis/Module_Synthese.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Once per process, whichever module gets there first.
std::atomic<bool> overflowWarned{false};

} // namespace

bool SynthFrame::needPhaseRandomization(double timeRatio, DataFrame const& in) const
{
    Module_Synthese const& m = *mSynth;
    bool const stretchChange = timeRatio > 1.1 || std::fabs(in.mHop2 - in.mHop) > 0.1 * in.mHop;
    return m.mRndForce || (m.mShapeInv != 0 && (stretchChange || (m.mRndVufke && in.mTransposition > 1.1)));
}

SynthFrame::FloatVector const& SynthFrame::post_process_unmapped_phases(DataFrame const& in, FloatVector& phase,
                                                                        FloatVector& tmpPhase, FloatVector& outPhase)
{
    Module_Synthese& m = *mSynth;
    // 1-3.
    if (in.mFreq.empty() || mVuf < 0 || m.mFirstFrame || !needPhaseRandomization(mTimeRatio, in)) {
        m.mvUnmappedWork1 = phase;
        return phase;
    }
    // 4.
    if (!in.mHasExt)
        in.throwError("Module_Synthese::postProcessVUFShape", "cannot retrieve extended header info\n");
    float v = static_cast<float>(mVuf);
    v = getPrewarpedVufPosition(m.mRndVufke, static_cast<float>(in.mTransposition), v, static_cast<float>(in.mExtD6));
    int const bins = mAmp.size();
    int const lo = std::clamp(static_cast<int>(std::nearbyint(v / m.mBinWidth)), 1, std::max(bins - 1, 1));

    // 5. Noise-like bins: unclassified below the sinusoids' end, all above; transient bins never.
    auto const& classes = in.mBinClass;
    auto const& transient = in.mBinMask;
    int const count = classes.size();
    auto& flags = m.mvUnmappedFlags;
    if (flags.size() != count)
        flags.resize(count);
    int const last = m.getLastSinBin(in);
    int const top = std::min({lo + 1, last, count});
    auto steady = [&](int i) { return transient.empty() || i >= transient.size() || !transient[i]; };
    for (int i = 0; i < count; ++i) {
        if (i == 0)
            flags[i] = 0;
        else if (i < top)
            flags[i] = classes[i] == 0 && steady(i);
        else
            flags[i] = steady(i);
    }

    // 6. The gains of the overlap factor; a gap of 0 (frames that do not
    // advance) overlaps without bound, which the factor's cap 2W limits.
    double const W = mWinSize;
    double const gap = m.mLastVufGap;
    float const overlap = static_cast<float>(gap == 0.0 ? 2 * W : std::min(2 * W, std::nearbyint(W / gap)));
    if (overlap != m.mRndState)
        selectGains(overlap);

    // 7.
    if (&m.mvUnmappedWork2 == &outPhase)
        throw qvx_2_99_94::InternalError("post_process_unmapped_phases", "outPhase and tmp phhase vectors cannot be the same",
                                         -1);
    // The previous frame's phases stand for themselves when their length changed.
    if (m.mvUnmappedWork1.size() != phase.size())
        m.mvUnmappedWork1 = phase;
    int const span = static_cast<int>(std::nearbyint(std::min(static_cast<double>(m.mVufEnd) / m.mBinWidth, 2147483647.0)));
    int const hi = std::max(lo + (2 * m.mFFTSize) / mWinSize, span);
    randomize_phase_in_amppha_frame(phase, tmpPhase, mAmp, outPhase, m.mvUnmappedWork2, lo, m.mVufC, m.mRndSin,
                                    m.mRndVoi, hi, m.mvUnmappedWork1, in.mFreq, m.mvUnmappedWork3, flags,
                                    static_cast<float>(m.mLastVufGap), m.mShapeInv != 0);
    // 8.
    m.mvUnmappedWork1 = phase;
    return outPhase;
}

void SynthFrame::selectGains(float overlap)
{
    Module_Synthese& m = *mSynth;
    Globals const& g = *m.mGlobals;
    m.mRndState = overlap;
    auto const& factors = g.mvVUFCompOverlaps;
    auto const& table = g.mVUFCompTable;
    int const rows = table.rows();
    int const columns = table.cols();
    auto& gains = m.mvUnmappedWork3;
    gains.resize(rows);
    int k = factors.size() - 1;
    for (int i = 0; i < factors.size(); ++i)
        if (factors[i] > 0.95f * overlap) {
            k = i;
            break;
        }
    if (k < 0 || columns == 0)
        return;
    if (k < columns) {
        for (int r = 0; r < rows; ++r)
            gains[r] = table(r, k);
        if (k > 0 && factors[k] > 1.05f * overlap) {
            float const a = factors[k - 1], b = factors[k];
            for (int r = 0; r < rows; ++r)
                gains[r] = (table(r, k - 1) * (b - overlap) + table(r, k) * (overlap - a)) / (b - a);
        }
        return;
    }
    float const scale = g.mvVUFCompFullGains[k] / table(rows - 1, columns - 1);
    for (int r = 0; r < rows; ++r)
        gains[r] = table(r, columns - 1) * scale;
}

void SynthFrame::randomize_phase_in_amppha_frame(FloatVector& phase, FloatVector& tmp,
                                                 grelm::Container::VectorSlice<float>& amp, FloatVector& out,
                                                 FloatVector& pred, int lo, float cVal, float sinAlpha,
                                                 float belowAlpha, int hi, FloatVector const& prev,
                                                 grelm::Container::GrelmVectorDC<float> const& freq,
                                                 FloatVector const& gains,
                                                 grelm::Container::GrelmVector<unsigned char> const& flags, float gap,
                                                 bool withPred)
{
    Module_Synthese& m = *mSynth;
    int const n = std::min({prev.size(), phase.size(), amp.size()});
    if (out.size() != prev.size())
        out.resize(prev.size());
    if (withPred) {
        if (pred.size() != prev.size())
            pred.resize(prev.size());
        float const g = static_cast<float>(gap * kTwoPi / m.mSampleRate);
        for (int i = 0; i < prev.size() && i < freq.size(); ++i)
            pred[i] = prev[i] + freq[i] * g;
    }

    int s = 0;
    while (s < n) {
        // Ascent (a NaN ends it), then descent (a NaN does not).
        int j = s + 1;
        while (j < n && amp[j] >= amp[j - 1])
            ++j;
        while (j < n && !(amp[j] > amp[j - 1]))
            ++j;
        int const end = j;

        float total = 0.f, flagged = 0.f, dev = 0.f;
        for (int i = s; i < end; ++i) {
            total += amp[i];
            if (i < flags.size() && flags[i])
                flagged += amp[i];
            if (withPred)
                dev += wrap(pred[i] - phase[i]) * amp[i];
        }
        bool const noise = flagged > 0.5f * total;
        float alpha = sinAlpha;
        if (noise) {
            int const c = s + (end - s) / 2;
            if (c <= lo)
                alpha = belowAlpha;
            else if (c >= hi)
                alpha = 1.f;
            else
                alpha = std::min(1.f, static_cast<float>(c - lo) * (1.f - cVal) / static_cast<float>(hi - lo) + cVal);
        }
        if (alpha <= FLT_EPSILON) {
            for (int i = s; i < end; ++i)
                out[i] = phase[i];
            s = end;
            continue;
        }
        float const meanDev = withPred && std::fabs(total) > FLT_MIN ? dev / total : 0.f;
        int idx = static_cast<int>(std::nearbyint(alpha / m.mRndStep));
        if (idx > m.mRndTableMaxIndex) {
            if (!overflowWarned.exchange(true))
                std::fprintf(stderr, "ampcompensation overflow alpha = %f alind %d \n", alpha, idx);
            idx = m.mRndTableMaxIndex;
        }
        float const u = m.mRandom();
        float const phi = ((u - 0.5f) * m.mRndPhaseRange * alpha) * 2.f;
        float const gain = idx < gains.size() ? gains[idx] : 1.f;
        if (noise) {
            float const d = meanDev * alpha;
            bool const inTmp = end <= tmp.size();
            for (int i = s; i < end; ++i) {
                if (inTmp)
                    tmp[i] = wrap(tmp[i] + d);
                phase[i] = wrap(phase[i] + d);
            }
        }
        for (int i = s; i < end; ++i) {
            out[i] = phase[i] + phi;
            amp[i] *= gain;
        }
        s = end;
    }
    // Bins beyond the amplitudes keep their phases.
    for (int i = n; i < out.size() && i < phase.size(); ++i)
        out[i] = phase[i];
}

void SynthFrame::fillAfterMapping()
{
    // Pair 0 holds DC and, in its imaginary slot, Nyquist: DC is the real value there.
    int const n = mBD.size() / 2 - 1;
    float* d = mBD.data();
    auto value = [d](int k) {
        return k == 0 ? std::complex<float>(d[0], 0.f) : std::complex<float>(d[2 * k], d[2 * k + 1]);
    };
    int last = -1;
    for (int b = 0; b < n; ++b) {
        std::complex<float> const vb = value(b);
        if (vb == std::complex<float>(0.f, 0.f))
            continue;
        if (last >= 0 && b > last + 1) {
            std::complex<float> const va = value(last);
            float const ampA = std::abs(va), ampB = std::abs(vb);
            float const phaA = std::arg(va), phaB = std::arg(vb);
            for (int i = last + 1; i < b; ++i) {
                float const t = static_cast<float>(i - last) / static_cast<float>(b - last);
                float const amp = ampA + t * (ampB - ampA);
                float const pha = phaA + t * (phaB - phaA);
                d[2 * i] = amp * std::cos(pha);
                d[2 * i + 1] = amp * std::sin(pha);
            }
        }
        last = b;
    }
}
