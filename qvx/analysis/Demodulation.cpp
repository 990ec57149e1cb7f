/*
 * Flattens a frame's windowed samples and re-analyses them, so voicing is judged on a steadier
 * spectrum. setParams makes the resampler for a nonzero mode. setup then sizes the sample buffer,
 * the flattened buffer and the re-analysed frame. Per frame, takeSamples must fill mSamples before
 * process runs. process either extends a short buffer with the window shape or divides out its
 * level trend, resamples along the F0 track where that applies, and hands the result to reanalyse,
 * which transforms it into mReanalysed under the frame's headers.
 */
#include "analysis/Demodulation.h"

#include <algorithm>
#include <cmath>

#include "analysis/Fft.h"
#include "analysis/Module_Resampler.h"
#include "fft/PlanCaches.h"
#include "fft/SWindow.h"
#include "fft/libfft.h"
#include "framework/CodeE.h"
#include "framework/Connexion.h"
#include "framework/Globals.h"
#include "framework/Module_Canal.h"
#include "grelm/MinMaxLists.h"

Demodulation::Demodulation() : mFlattened(false, DataFrame::Allocator()), mReanalysed(DataFrame::Allocator()) {}

Demodulation::~Demodulation() = default;

void Demodulation::setParams(Params const& params, Globals* globals, int channel)
{
    mParams = params;
    // Made once, so a later nonzero mode keeps the first resampler.
    if (mParams.mode != 0 && !mResampler)
        mResampler = std::make_unique<Module_Resampler>(globals, channel);
}

void Demodulation::setup(Module* writer, DataFrame const* input, Globals* globals, int track, double sampleRate,
                         int fftSize, int code, libfft::PlanCaches const& plans)
{
    mGlobals = globals;
    mTrack = track;
    mSampleRate = sampleRate;
    mFftSize = fftSize;
    mPlans = &plans;
    // Without a resampler, only the sizes are kept and no buffers are made.
    if (!mResampler)
        return;
    int const n = fftSize;
    mResampler->mPublishKernels = false;
    mResampler->init(sampleRate, true, 50.0f, 600.0f, 0);
    // The n-sample input buffer feeds the resampler and carries the writer and the input's time.
    mSamples.reset(new_connexion(n, eSIGNAL, true, DataFrame::Allocator()));
    mSamples->mWriter = writer;
    mSamples->mWriterType = writer->mType;
    mSamples->mTime = input->mTime;
    mSamples->mSampleRate = sampleRate;
    mResampler->connect(mSamples.get());
    mReanalysed.mCode = code;
    // n + 2 holds the packed spectrum of an n-point real FFT.
    mReanalysed.resize(n + 2, true);
    mReanalysed.resizeAna(n + 2);
    mFlattened.mCode = eSIGNAL;
    mFlattened.resize(n, true);
}

bool Demodulation::frequencyApplies(AnaFrame const* frame, float frequencyLimit) const
{
    auto const& f = frame->mExtVec;
    if (!(mParams.mode & 1) || f.empty())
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
    // The track must move by more than a relative step of about 1.2e-7 and span less than the
    // limit. With limit 50, {200, 210} applies; {200, 200} does not.
    return hi > lo * 1.0000001192092896 && hi - lo < static_cast<double>(frequencyLimit);
}

bool Demodulation::process(AnaFrame const* frame, float frequencyLimit)
{
    bool const frequency = frequencyApplies(frame, frequencyLimit);
    bool const amplitude = (mParams.mode & 2) != 0;
    if (!frequency && !amplitude)
        return false;
    DataFrame& buffer = *mSamples;
    bool changed = false;
    // A buffer shorter than its window is only extended; amplitude flattening waits, and without
    // frequency flattening process returns false.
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
        count = mFlattened.mBD.size();
        changed = true;
    } else if (changed) {
        // With amplitude flattening alone, the buffer is copied, capped at the flattened frame's
        // connection limit.
        count = std::min(buffer.mBD.size(), mFlattened.mConnLimit);
        mFlattened.resize(count, false);
        std::copy(buffer.mBD.begin(), buffer.mBD.begin() + count, mFlattened.mBD.begin());
    }
    if (!changed)
        return false;
    reanalyse(frame, mFlattened, count);
    return true;
}

bool Demodulation::extendWithWindow(DataFrame& buffer) const
{
    int const n = buffer.mBD.size();
    int const L = buffer.mWindowLen;
    auto const& w = mGlobals->getWindow(mTrack, L)->window();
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

bool Demodulation::amplitudeDemodulate(DataFrame& buffer) const
{
    auto& x = buffer.mBD;
    int const n = x.size();
    // Centring the index on h makes level, trend and ramp give a least-squares line through |x|.
    double const h = (n - 1) / 2.0;
    double level = 0.0, trend = 0.0, ramp = 0.0;
    for (int i = 0; i < n; ++i) {
        double const r = i - h;
        level += std::fabs(x[i]);
        trend += std::fabs(x[i]) * r;
        ramp += r * r;
    }
    float const mean = static_cast<float>(level / n);
    // The slope is raised to at least 0.9 mean / h, which keeps the line's start at no more than a
    // tenth of the mean. For x = {1, 2, 3}: h = 1, mean 2, slope 1 raised to 1.8; the divisors
    // 0.2, 2 and 3.8 give 5, 1 and 0.79.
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

void Demodulation::frequencyDemodulate(AnaFrame const* frame, DataFrame& buffer)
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
    // The resampler is re-initialised with settings of its own, not setup's.
    mResampler->init(sr, true, 50.0f, 1.5f, 0);
    auto& t = buffer.mMapTimes;
    auto& d = buffer.mTranspMap;
    t.resize(K);
    d.resize(K);
    // The K track values are spread evenly over the window: K = 3 and L = 1024 at 48000 Hz give
    // times 0, 10.67 ms and 21.33 ms.
    double const step = static_cast<double>(L) / (K - 1);
    for (int i = 0; i < K; ++i)
        t[i] = i * step / sr;
    buffer.mRunningTime = t[K - 1];
    double const F = getMeanPL(t, f);
    // Each dilation is the mean F0 over the value at that time, so a lower F0 dilates more; all
    // are then scaled by getMeanDilate.
    for (int i = 0; i < K; ++i)
        d[i] = F / f[i];
    double const c = Module_Canal::getMeanDilate(buffer, sr);
    for (int i = 0; i < K; ++i)
        d[i] *= c;

    DataFrame const& out = *mResampler->mOutput;
    int const capacity = std::min(L, mFlattened.mConnLimit);
    int count = 0;
    // Appends the resampler's latest output to mFlattened, never past capacity.
    auto take = [&] {
        int const m = std::min(out.mBD.size(), capacity - count);
        mFlattened.resize(count + std::max(m, 0), false);
        for (int i = 0; i < m; ++i)
            mFlattened.mBD[count + i] = out.mBD[i];
        count += std::max(m, 0);
    };
    // The first run has the buffer not yet ended; a second run, with it ended, drains the rest,
    // and each run's output is appended.
    mResampler->run(true);
    buffer.mEndOfData = true;
    take();
    mResampler->run(true);
    take();
}

void Demodulation::reanalyse(AnaFrame const* frame, DataFrame const& samples, int count)
{
    AnaFrame& s = mReanalysed;
    int const n = mFftSize;
    int const L = frame->mWindowLen;
    s.resize(n + 2, false);
    s.resizeAna(n + 2);
    // Takes both headers of the frame, then the window length, and marks the copy as not silent.
    static_cast<FrameHeaderBase&>(s) = *frame;
    static_cast<FrameHeaderExt&>(s) = *frame;
    s.mWindowLen = L;
    s.mSilent = false;
    float* p = s.mBD.data();
    int const m = std::min(count, L);
    // Up to the window length of samples, zero-padded to n + 2.
    for (int i = 0; i < n + 2; ++i)
        p[i] = i < m ? samples.mBD[i] : 0.0f;
    // In-place forward FFT with the plan for n, then carpactopol on the same buffer and the peak
    // lists rebuilt from the copy's amplitudes.
    libfft::realfft(p, p, n, 1, mPlans->forSize(n));
    libfft::carpactopol(p, p + n, p);
    getMinMaxLists(s.mAmp, s.mPeakBounds, s.mPeakPos);
}
