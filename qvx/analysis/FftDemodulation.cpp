// The voiced/unvoiced cut-off of a modulated frame: a partial whose pitch
// or level moves within the window smears its peak, and classification then
// takes it for noise. With "-vu_dem" the frame's windowed samples are first
// flattened (amplitude: divided by their linear level trend; frequency:
// resampled along the frame's F0 track so that the pitch holds still) and
// re-analysed, and the cut-off is estimated on that copy.

#include <algorithm>
#include <cmath>

#include "analysis/Fft.h"
#include "analysis/Module_Resampler.h"
#include "fft/SWindow.h"
#include "fft/libfft.h"
#include "framework/Globals.h"
#include "framework/Module_Canal.h"
#include "grelm/MinMaxLists.h"

namespace {

constexpr float kEps = 1.1920929e-7f;

template <class V>
double sumOfSquares(V const& v)
{
    double s = 0.0;
    for (int i = 0; i < v.size(); ++i)
        s += double(v[i]) * v[i];
    return s;
}

} // namespace

float Fft::estimateVuf(AnaFrame* frame, int firstBin, float sinusoidEnergy)
{
    DataFrame const* buffer = mResamplerInput.get();
    if (buffer && buffer->mBD.size() > 0 && sinusoidEnergy > kEps && frame->mF0 > 0.0) {
        double const E = sumOfSquares(frame->mAmp);
        int demodulatedFirst = -1;
        if (demodulate(frame, demodulatedFirst) && E > kEps && sumOfSquares(mDemodulated.mAmp) > kEps)
            return getVufFromSinuoids2(&mDemodulated, demodulatedFirst, frame->mExtD6);
    }
    return getVufFromSinuoids2(frame, firstBin, frame->mExtD6);
}

bool Fft::frequencyDemodulationApplies(AnaFrame const* frame) const
{
    auto const& f = frame->mExtVec;
    if (!(mDemodMode & 1) || f.empty())
        return false;
    double lo = f[0], hi = f[0];
    for (int i = 0; i < f.size(); ++i) {
        // The dilations divide by the track: a value not above 0 (unknown
        // F0) leaves the frame's frequency alone.
        if (!(f[i] > 0.0))
            return false;
        lo = std::min(lo, f[i]);
        hi = std::max(hi, f[i]);
    }
    float const limit = 4.0f * static_cast<float>(globals()->minWindowSize[track()]) * mMainLobeWidth /
                        static_cast<float>(frame->mWindowLen) * mBinWidth;
    return hi > lo * 1.0000001192092896 && hi - lo < static_cast<double>(limit);
}

bool Fft::demodulate(AnaFrame const* frame, int& firstBin)
{
    bool const frequency = frequencyDemodulationApplies(frame);
    bool const amplitude = (mDemodMode & 2) != 0;
    if (!frequency && !amplitude)
        return false;
    DataFrame& buffer = *mResamplerInput;
    bool changed = false;
    if (buffer.mBD.size() < buffer.mWindowLen) {
        if (!extendWithWindow(buffer))
            return false;
    } else if (amplitude) {
        if (!amplitudeDemodulate(buffer))
            return false;
        changed = true;
    }
    int count = 0;
    if (frequency) {
        frequencyDemodulate(frame, buffer);
        count = mDemodulation.mBD.size();
        changed = true;
    } else if (changed) {
        count = std::min(buffer.mBD.size(), mDemodulation.mConnLimit);
        mDemodulation.resize(count, false);
        std::copy(buffer.mBD.begin(), buffer.mBD.begin() + count, mDemodulation.mBD.begin());
    }
    if (!changed)
        return false;
    reanalyse(frame, mDemodulation, count);
    float energy = 0.0f;
    mDemodulated.mPeakBoundsAlt = mDemodulated.mPeakBounds;
    classifySinusoidsNew(&mDemodulated, mDemodulated.mBinClass, firstBin, energy, mDemodulated.mPeakBoundsAlt);
    return true;
}

bool Fft::extendWithWindow(DataFrame& buffer)
{
    int const n = buffer.mBD.size();
    int const L = buffer.mWindowLen;
    auto const& w = globals()->getWindow(track(), L)->window();
    int const W = w.size();
    // The shape is scaled by the last filled sample over its window value;
    // a window value not above 0 gives no scale.
    if (n < 1 || n > W || !(w[n - 1] > 0.0f))
        return false;
    float const scale = buffer.mBD[n - 1] / w[n - 1];
    buffer.resize(L, true);
    for (int i = n; i < L; ++i)
        buffer.mBD[i] = i < W - 1 ? scale * w[i] : 0.0f;
    return true;
}

bool Fft::amplitudeDemodulate(DataFrame& buffer)
{
    auto& x = buffer.mBD;
    int const n = x.size();
    double const h = (n - 1) / 2.0;
    double level = 0.0, trend = 0.0, ramp = 0.0;
    for (int i = 0; i < n; ++i) {
        double const r = i - h;
        level += std::fabs(x[i]);
        trend += std::fabs(x[i]) * r;
        ramp += r * r;
    }
    float const mean = static_cast<float>(level / n);
    float const slope = static_cast<float>(std::max(trend / ramp, 0.9 * mean / h));
    // The divisor is linear in i: where it is not above 0 at either end
    // (a silent buffer, a steep trend) the samples stay as they are.
    float const first = static_cast<float>(-h) * slope + mean;
    float const last = static_cast<float>(h) * slope + mean;
    if (!(first > 0.0f) || !(last > 0.0f))
        return false;
    for (int i = 0; i < n; ++i)
        x[i] /= static_cast<float>(i - h) * slope + mean;
    return true;
}

void Fft::frequencyDemodulate(AnaFrame const* frame, DataFrame& buffer)
{
    auto const& f = frame->mExtVec;
    int const K = f.size();
    int const L = frame->mWindowLen;
    double const sr = mSampleRate;
    buffer.mEndOfData = false;
    // One sub-segment factor of 1 per interval (as many as the header
    // holds); without counts the resampler cuts each interval by its time.
    buffer.mAuxD.resize(std::min(K - 1, buffer.mAuxD.capacity()));
    for (double& v : buffer.mAuxD)
        v = 1.0;
    buffer.mAuxI = decltype(buffer.mAuxI)();
    // The samples keep their length: no stretch.
    buffer.mStretch.clear();
    mResampler->init(sr, true, 50.0f, 1.5f, 0);
    auto& t = buffer.mMapTimes;
    auto& d = buffer.mTranspMap;
    t.resize(K);
    d.resize(K);
    double const step = static_cast<double>(L) / (K - 1);
    for (int i = 0; i < K; ++i)
        t[i] = i * step / sr;
    buffer.mRunningTime = t[K - 1];
    double const F = getMeanPL(t, f);
    for (int i = 0; i < K; ++i)
        d[i] = F / f[i];
    double const c = Module_Canal::getMeanDilate(buffer, sr);
    for (int i = 0; i < K; ++i)
        d[i] *= c;

    DataFrame const& out = *mResampler->mOutput;
    int const capacity = std::min(L, mDemodulation.mConnLimit);
    int count = 0;
    auto take = [&] {
        int const m = std::min(out.mBD.size(), capacity - count);
        mDemodulation.resize(count + std::max(m, 0), false);
        for (int i = 0; i < m; ++i)
            mDemodulation.mBD[count + i] = out.mBD[i];
        count += std::max(m, 0);
    };
    mResampler->run(true);
    buffer.mEndOfData = true;
    take();
    mResampler->run(true);
    take();
}

void Fft::reanalyse(AnaFrame const* frame, DataFrame const& samples, int count)
{
    AnaFrame& s = mDemodulated;
    int const n = mFftSize;
    int const L = frame->mWindowLen;
    s.resize(n + 2, false);
    s.resizeAna(n + 2);
    static_cast<FrameHeaderBase&>(s) = *frame;
    static_cast<FrameHeaderExt&>(s) = *frame;
    s.mWindowLen = L;
    s.mSilent = false;
    float* p = s.mBD.data();
    int const m = std::min(count, L);
    for (int i = 0; i < n + 2; ++i)
        p[i] = i < m ? samples.mBD[i] : 0.0f;
    libfft::realfft(p, p, n, 1, mPlans.forSize(n));
    libfft::carpactopol(p, p + n, p);
    getMinMaxLists(s.mAmp, s.mPeakBounds, s.mPeakPos);
}
