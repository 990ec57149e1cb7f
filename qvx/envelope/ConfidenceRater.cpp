/*
 * Runs after the F0 method on each step: run queues a copy of the input frame, matches queued
 * frames to the method's result by time, and rates at most one matched frame per call, writing its
 * F0, score, amplitude and confidence into the output frame. Two iterators walk the queue:
 * mMatchPos marks the first frame still waiting for a result, and mRatePos marks the first frame
 * still to rate, never past mMatchPos. doRateF0 chains ratingWindow, fillSegment, periodicity and
 * energyShareAbove, which share mSegment and mWindowValues. Demodulation first rebuilds the
 * frame's signal through buildCurve, the private resampler and warpWindow. setDefaults, setRange
 * and setup must precede run; without connectResampler, demodulate declines and frames are rated
 * undemodulated.
 */
#include "envelope/ConfidenceRater.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "analysis/Module_Analyseur.h"
#include "analysis/Module_Resampler.h"
#include "fft/SWindow.h"
#include "framework/CodeE.h"
#include "framework/Connexion.h"
#include "framework/DataFrame.h"
#include "framework/Globals.h"
#include "framework/Module_Canal.h"

namespace {

// Rounds to nearest, with halves going to the even neighbour under the default rounding mode, so
// 2.5 gives 2.
double nearest(double x) { return std::nearbyint(x); }

// Linear interpolation at t: between(0, 100, 10, 200, 5) gives 150. Equal times give v1 instead of
// dividing by zero.
double between(double t0, double v0, double t1, double v1, double t)
{
    return t1 != t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
}

// w at a fractional position, linear between neighbours, 0 outside.
float windowAt(grelm::Container::GrelmVectorDC<float> const& w, double p)
{
    int const n = w.size();
    // The negated test also turns a NaN position into 0. At exactly n - 1 the fraction is 0, so
    // the missing neighbour adds nothing. With w = {0, 1, 0.5}, p = 1.25 gives 0.875.
    if (!(p >= 0.0) || p > n - 1)
        return 0.0f;
    int const i = static_cast<int>(p);
    double const fr = p - i;
    double const next = i + 1 < n ? w[i + 1] : 0.0;
    return static_cast<float>(w[i] * (1.0 - fr) + next * fr);
}

// A peak of the autocorrelation and its neighbours on either side (absent when not known).
struct Peak {
    // The autocorrelation at the peak lag; below and above hold it at one lag less and one lag
    // more.
    double value;
    std::optional<double> below, above;
    // Set once the climb has moved off the period lag P.
    bool climbed = false;

    // The height of the parabola through the three values, so a peak between lags is not
    // underrated. For example, below 0.8, value 1.0 and above 0.9 give d = 0.3 and 1.0 + 0.01 /
    // 2.4, about 1.0042. A missing neighbour or a zero d keeps the raw value.
    double refined() const
    {
        if (!below || !above)
            return value;
        double const d = 2 * value - *below - *above;
        return d != 0.0 ? value + (*below - *above) * (*below - *above) / (8 * d) : value;
    }
};

} // namespace

// Minus infinity keeps the time test of run's rating gate false until a first result has been
// matched. Both iterators at end mean that no queued frame waits for a match or a rating.
ConfidenceRater::ConfidenceRater() : mLastMatched(-std::numeric_limits<double>::infinity())
{
    mRatePos = mMatchPos = mFrames.end();
}

ConfidenceRater::~ConfidenceRater() = default;

// mLogStep is not touched here; setRange derives it from mQuantStep.
void ConfidenceRater::setDefaults()
{
    mQuantStep = 1.2f;
    mWindowFactor = 4;
    mPartials = 10;
    mDemodulate = false;
}

void ConfidenceRater::setRange(double fmin, double fmax)
{
    // Derived from the current mQuantStep, so a changed step must be set before this call.
    mLogStep = std::log(mQuantStep);
    // The list has band 0 even when the range is narrower than a step.
    int const bands = std::max(1, static_cast<int>(nearest(std::log(fmax / fmin) / mLogStep)));
    // Clearing first drops every cached band window, so bandWindow rebuilds each one at the new
    // step.
    mBandWindows.clear();
    mBandWindows.resize(static_cast<std::size_t>(bands));
}

void ConfidenceRater::setup(Globals& globals, int track, int fftSize, double f0Max)
{
    mGlobals = &globals;
    mTrack = track;
    mFftSize = fftSize;
    mF0Max = f0Max;
    // One empty slot per analysis window of the track; inverseWindow fills a slot on first use.
    // The old slots are dropped, so no inverse of a previous window set survives.
    int const count = static_cast<int>(globals.windows[track].size());
    mInverseWindows.clear();
    mInverseWindows.resize(static_cast<std::size_t>(std::max(count, 0)));
}

void ConfidenceRater::clear()
{
    while (mFrames.begin() != mFrames.end())
        mFrames.pop_front();
    // Both iterators pointed into the emptied queue; end restores the state of no pending frame.
    mRatePos = mMatchPos = mFrames.end();
}

void ConfidenceRater::release(Queue::iterator upTo)
{
    // upTo must be reachable from the head; the frame at upTo itself stays.
    while (mFrames.begin() != upTo)
        mFrames.pop_front();
}

int ConfidenceRater::run(DataFrame* in, DataFrame* out, int status)
{
    // 1. Queue a copy of the input frame.
    if (in && !in->mEndOfData) {
        if (!in->mHasExt)
            in->throwError("ConfidenceRater::run::in", "cannot retrieve extended header info\n");
        // A pooled frame is reused with its earlier capacity. A new one reserves fftSize + 2
        // samples and (fftSize + 2) / 2 + 1 bins, which is 1026 and 514 for an FFT of 1024.
        FrameData* d = mFrames.take_free();
        if (!d) {
            d = new FrameData;
            int const n = mFftSize + 2;
            d->signal.reserve(n);
            d->spectrum.reserve(n / 2 + 1);
        }
        // Half of the window length over the rate. buildCurve and prune compare it with
        // differences of mTime, looking this far on either side of the frame's time.
        d->halfWindow = in->mWindowLen / in->mSampleRate / 2;
        d->noData = in->mSilent;
        d->time = in->mTime;
        d->sampleRate = in->mSampleRate;
        d->windowLength = in->mWindowLen;
        // The results are cleared for reuse. A confidence of -1 marks a frame never rated, and it
        // appears as 0 in the output.
        d->f0 = d->score = d->ampl = 0.0f;
        d->confidence = -1.0f;
        // A silent frame copies no samples, so its buffers keep what a previous use left. doRateF0
        // never reads them, because noData makes it return first.
        if (!d->noData) {
            d->signal.resize(in->mBD.size());
            std::copy(in->mBD.begin(), in->mBD.end(), d->signal.begin());
            d->spectrum.resize(in->mAmp.size());
            for (int k = 0; k < in->mAmp.size(); ++k)
                d->spectrum[k] = in->mAmp[k];
        }
        // End means no frame waits. The flags are read before the push, so an idle iterator lands
        // on the new frame while a busy one keeps its place.
        bool const rateAtEnd = mRatePos == mFrames.end();
        bool const matchAtEnd = mMatchPos == mFrames.end();
        mFrames.push_back(d);
        if (rateAtEnd)
            mRatePos = std::prev(mFrames.end());
        if (matchAtEnd)
            mMatchPos = std::prev(mFrames.end());
    }
    // 2. Match the method's result by time.
    if (!out->mHasExt)
        out->throwError("ConfidenceRater::run::out", "cannot retrieve extended header info\n");
    // Only these three statuses bring a result in out; any other status skips matching.
    if (status == ISACTIV || status == ISLOOP || status == ISZERO) {
        // At most one frame is matched per call. Frames older than out's time got no result and
        // are passed over as noData; a frame later than out waits for a later result. With queued
        // times 0.00, 0.01 and 0.02 and out at 0.01, the first is passed over, the second takes
        // out's values, and mMatchPos stops on the third.
        for (; mMatchPos != mFrames.end(); ++mMatchPos) {
            FrameData& d = **mMatchPos;
            if (d.time < out->mTime) {
                d.noData = true;
                mLastMatched = d.time;
                continue;
            }
            if (d.time == out->mTime) {
                auto const& v = out->mInfoValues;
                // Missing info values read as 0.
                d.f0 = v.size() > 0 ? v[0] : 0.0f;
                d.score = v.size() > 1 ? v[1] : 0.0f;
                d.ampl = v.size() > 2 ? v[2] : 0.0f;
                mLastMatched = d.time;
                ++mMatchPos;
            }
            break;
        }
    }
    // 3. Rate the oldest matched frame; with demodulation only once the
    // results reach half a window past it, so that its curve is known.
    if (mRatePos != mMatchPos &&
        (!mDemodulate || status == ISEOF || (*mRatePos)->time + (*mRatePos)->halfWindow <= mLastMatched)) {
        // One frame is rated per call. Its four values replace whatever the method wrote in out.
        FrameData& d = **mRatePos;
        doRateF0(d);
        out->mInfoValues.resize(0);
        for (float v : {d.f0, d.score, d.ampl, std::max(d.confidence, 0.0f)})
            out->mInfoValues.push_back(v);
        out->mTime = d.time;
        ++mRatePos;
        // Without demodulation, every frame up to the next one to rate goes back. With
        // demodulation, prune keeps the neighbours that later curves need.
        if (mDemodulate)
            prune();
        else
            release(mRatePos);
        // ISLOOP passes through; any other status, ISEOF included, becomes ISACTIV.
        return status == ISLOOP ? ISLOOP : ISACTIV;
    }
    // Nothing was rated: the step reports ISSKIP, or ISEOF at the end of data.
    if (mDemodulate)
        prune();
    return status == ISEOF ? ISEOF : ISSKIP;
}

grelm::Container::GrelmVectorDC<float> const& ConfidenceRater::inverseWindow(int index)
{
    // Built on first use per window index. Each value is 1 over the window value floored at 0.001,
    // so 0.5 gives 2 and a zero end gives 1000 rather than infinity.
    auto& slot = mInverseWindows[static_cast<std::size_t>(index)];
    if (!slot) {
        auto const& w = mGlobals->windows[mTrack][static_cast<std::size_t>(index)].window();
        slot = std::make_unique<grelm::Container::GrelmVectorDC<float>>();
        slot->resize(w.size());
        for (int i = 0; i < w.size(); ++i)
            (*slot)[i] = 1.0f / std::max(w[i], 0.001f);
    }
    return *slot;
}

SWindow const& ConfidenceRater::bandWindow(int band, double sr)
{
    // Built once per band until setRange clears the list. For example, step 1.2, band 3, factor 4,
    // rate 44100 and an F0 maximum of 1000 Hz give 1.728 · 4 · 44.1, about 304.8, so 305 samples.
    // The length is never under 2.
    auto& slot = mBandWindows[static_cast<std::size_t>(band)];
    if (!slot) {
        Globals* g = mGlobals;
        auto const& windows = g->windows[mTrack];
        // The shape's name comes from the track's last analysis window, or from the analyser's
        // window name when the track has none.
        char const* name = windows.empty() ? g->analyseur[mTrack].windowName.c_str() : windows.back().name();
        int const length = static_cast<int>(
            nearest(std::pow(mQuantStep, band) * mWindowFactor * sr / mF0Max));
        slot = std::make_unique<SWindow>(grelm::allocator::aligned_allocator<float>());
        slot->init(name, std::max(length, 2), 0.0f);
    }
    return *slot;
}

void ConfidenceRater::doRateF0(FrameData& d)
{
    // 1.
    float const f = d.f0;
    // With no result or no F0, the confidence stays at -1.
    if (d.noData || f == 0.0f)
        return;
    // 2.
    bool const demodulated = mDemodulate && demodulate(d);
    // 3.
    int const M = fillSegment(d, ratingWindow(d), demodulated);
    // 4. to 6.
    std::optional<double> const value = periodicity(d.sampleRate, f, M);
    // Less than a period in the segment leaves the confidence at -1. A value that is not positive,
    // NaN included, gives 0.
    if (!value)
        return;
    // 7. Weighted by the share of energy above the fundamental's peak.
    if (!(*value > 0.0)) {
        d.confidence = 0.0f;
        return;
    }
    // Both factors are non-negative here, so the product is clamped only from above, to 1.
    d.confidence = static_cast<float>(std::min(*value * energyShareAbove(d), 1.0));
}

// A few periods, centred in the frame; null when the whole frame rates.
SWindow const* ConfidenceRater::ratingWindow(FrameData const& d)
{
    double const sr = d.sampleRate;
    int const Lf = d.windowLength;
    // The rating span is mWindowFactor periods: 4 periods of 220 Hz at 44100 Hz round to 802
    // samples. A span no shorter than the frame rates the whole frame.
    int const L = static_cast<int>(nearest(mWindowFactor * sr / d.f0));
    if (L >= Lf)
        return nullptr;
    SWindow const* W = mGlobals->getWindow(mTrack, L);
    int const length = W->window().size();
    // The globals' window for L is kept only if its length is within one step ratio of L;
    // otherwise the band window for the F0's distance in steps below the maximum is used. With a
    // 1000 Hz maximum, an F0 of 220 Hz gives log 4.545 / log 1.2, about 8.3, so band 8, clamped
    // into the list.
    if (static_cast<double>(std::max(length, L)) / std::min(length, L) > mQuantStep) {
        int const bands = static_cast<int>(mBandWindows.size());
        int const band = std::clamp(
            static_cast<int>(nearest(std::log(mF0Max / d.f0) / mLogStep)), 0, bands - 1);
        W = &bandWindow(band, sr);
    }
    // A window longer than the frame rates the whole frame.
    return W->window().size() > Lf ? nullptr : W;
}

int ConfidenceRater::fillSegment(FrameData const& d, SWindow const* W, bool demodulated)
{
    Globals* g = mGlobals;
    int const track = mTrack;
    int const Lf = d.windowLength;
    // Whole frame: the samples as they are, zero-padded to the frame's window length, with the
    // analysis window or the warped window as their window values.
    if (!W) {
        int const M = Lf;
        auto const& w = g->getWindow(track, Lf)->window();
        mSegment.resize(M);
        mWindowValues.resize(M);
        for (int j = 0; j < M; ++j) {
            mSegment[j] = j < d.signal.size() ? d.signal[j] : 0.0f;
            if (demodulated)
                mWindowValues[j] = j < mWarped.size() ? mWarped[j] : 0.0f;
            else
                mWindowValues[j] = j < w.size() ? w[j] : 0.0f;
        }
        return M;
    }
    int const M = W->window().size();
    // The segment is centred: a 2048-sample frame and an 802-sample window start at sample 623.
    int const start = (Lf - M) / 2;
    // The inverse of the analysis window at the frame's length, used to undo the analysis
    // windowing before W is applied.
    auto const& inv = inverseWindow(g->getWindowIndex(track, Lf));
    mSegment.resize(M);
    mWindowValues.resize(M);
    for (int j = 0; j < M; ++j) {
        int const at = start + j;
        float const w = W->window()[j];
        // The resampled signal carries the warped window, so dividing by it swaps that weighting
        // for W's.
        if (demodulated) {
            // Where the warped window is 0 the sample is 0: no division.
            float const v = at < mWarped.size() ? mWarped[at] : 0.0f;
            mSegment[j] = v != 0.0f ? d.signal[at] * w / v : 0.0f;
            mWindowValues[j] = v != 0.0f ? w : 0.0f;
        } else {
            // Multiplying by the inverse analysis window swaps the analysis weighting for W's.
            // Past the inverse's length the sample is 0.
            mSegment[j] = at < inv.size() ? d.signal[at] * w * inv[at] : 0.0f;
            mWindowValues[j] = w;
        }
    }
    return M;
}

std::optional<double> ConfidenceRater::periodicity(double sr, float f, int M) const
{
    // 4. The autocorrelation, corrected for the window's.
    int const P = static_cast<int>(nearest(sr / f));
    if (M <= P)
        return std::nullopt;
    double Ew = 0.0, Es = 0.0;
    for (int j = 0; j < M; ++j) {
        Ew += double(mWindowValues[j]) * mWindowValues[j];
        Es += double(mSegment[j]) * mSegment[j];
    }
    // A silent segment or window rates 0 rather than none, so the confidence becomes 0.
    if (Ew == 0.0 || Es == 0.0)
        return 0.0;
    // The gain makes r(0) exactly 1: Ew / Es times Es / Ew.
    double const gain = Ew / Es;
    auto r = [&](int tau) {
        // Lags outside the segment, or with no window overlap, give -1, which no climb step can
        // prefer.
        if (tau > M - 1 || tau < 0)
            return -1.0;
        double num = 0.0, den = 0.0;
        for (int j = 0; j < M - tau; ++j) {
            num += double(mSegment[j]) * mSegment[j + tau];
            den += double(mWindowValues[j]) * mWindowValues[j + tau];
        }
        return den != 0.0 ? gain * num / den : -1.0;
    };
    // 5. Climb from P towards longer and shorter lags within 3 %.
    double const atP = r(P);
    // Moves one lag at a time while r rises, recording the last value passed as the inner
    // neighbour and the first fall as the outer one. Reaching the limit leaves the outer neighbour
    // unset, so refined returns the raw value.
    auto climb = [&](int step, int limit) {
        Peak p{atP, {}, {}};
        int tau = P;
        double value = atP;
        for (;;) {
            if (step > 0 ? tau >= limit : tau <= limit)
                break;
            double const next = r(tau + step);
            if (next > value) {
                (step > 0 ? p.below : p.above) = value;
                tau += step;
                value = next;
                p.climbed = true;
                continue;
            }
            (step > 0 ? p.above : p.below) = next;
            break;
        }
        p.value = value;
        return p;
    };
    // The limits lie 3 % of the frequency on either side. For 220 Hz at 44100 Hz, the climb
    // reaches lag 207 upwards and 195 downwards, kept within the segment and above lag 0.
    Peak const up = climb(1, std::min(static_cast<int>(nearest(sr / (0.97 * f))), M - 1));
    Peak const down = climb(-1, std::max(1, static_cast<int>(nearest(sr / (1.03 * f)))));
    // 6.
    if (!up.climbed && !down.climbed) {
        Peak p{atP, down.below, up.above};
        return p.below && p.above && *p.below != *p.above ? p.refined() : atP;
    }
    // If one side rose, its refined peak is used. If both rose from a dip at P, the higher refined
    // peak is used.
    if (up.climbed != down.climbed)
        return (up.climbed ? up : down).refined();
    return std::max(up.refined(), down.refined());
}

double ConfidenceRater::energyShareAbove(FrameData const& d) const
{
    auto const& X = d.spectrum;
    // Bins of the amplitude spectrum: 44100 / 1024 is about 43.07 Hz each, so an F0 of 220 Hz
    // starts at bin 5. An empty spectrum gives bin 0 and a share of 0.
    double const binWidth = d.sampleRate / mFftSize;
    int k = std::clamp(static_cast<int>(nearest(d.f0 / binWidth)), 0, std::max(X.size() - 1, 0));
    int const k0 = k;
    // First steps down to a peak at or below the F0 bin, stopping before half that bin, then down
    // the peak's lower flank to the trough. Energy counts as above from the bin after the trough.
    while (k - 1 > k0 / 2 && X[k - 1] >= X[k])
        --k;
    while (k > 0 && X[k - 1] <= X[k])
        --k;
    double above = 0.0, all = 0.0;
    for (int i = 0; i < X.size(); ++i) {
        double const e = double(X[i]) * X[i];
        all += e;
        if (i > k)
            above += e;
    }
    return all > 0.0 ? above / all : 0.0;
}

void ConfidenceRater::connectResampler(Globals* globals, int channel, int size, double sampleRate)
{
    // The resampler and its input connection are owned here and fed only by demodulate.
    mResampler = std::make_unique<Module_Resampler>(globals, channel);
    mResampler->mPublishKernels = false;
    mResampler->init(sampleRate, true, 50.0f, 1.5f, 0);
    mResamplerInput.reset(new_connexion(size, eSIGNAL, true, DataFrame::Allocator()));
    mResamplerInput->mSampleRate = sampleRate;
    mResampler->connect(mResamplerInput.get());
    // Room for the curve and the warped window, so that rating allocates nothing.
    mCurveTimes.reserve(64);
    mCurveRatios.reserve(64);
    mWarped.reserve(size);
}

void ConfidenceRater::prune()
{
    // Nothing is behind the rating position, or nothing is left to rate, so the queue is kept.
    if (mRatePos == mFrames.begin() || mRatePos == mFrames.end())
        return;
    // Head frames go while the frame after them is still older than the next frame's window start.
    // The head therefore stays as the last frame before that window, for buildCurve's interpolated
    // start, and mRatePos is never popped.
    double const keepFrom = (*mRatePos)->time - (*mRatePos)->halfWindow;
    for (;;) {
        Queue::iterator const next = std::next(mFrames.begin());
        if (next == mRatePos || !((*next)->time < keepFrom))
            break;
        mFrames.pop_front();
    }
    // A head without an F0 can start no curve, so it goes too. It is never mRatePos, which the
    // first test keeps off the head.
    if ((*mFrames.begin())->f0 == 0.0f)
        mFrames.pop_front();
}

bool ConfidenceRater::buildCurve(FrameData const& d)
{
    mCurveTimes.clear();
    mCurveRatios.clear();
    double const from = d.time - d.halfWindow, to = d.time + d.halfWindow;
    double const f = d.f0;
    // Only matched frames, those before mMatchPos, form the curve. If none lies at or after the
    // window start, there is no curve.
    Queue::iterator it = mFrames.begin();
    while (it != mMatchPos && (*it)->time < from)
        ++it;
    if (it == mMatchPos)
        return false;
    // The start F0 at the window's start is the first frame's F0, or an interpolation from the
    // frame before it when that frame has an F0.
    double fs = (*it)->f0;
    if ((*it)->time != from && it != mFrames.begin()) {
        FrameData const& before = **std::prev(it);
        if (before.f0 != 0.0f)
            fs = between(before.time, before.f0, (*it)->time, (*it)->f0, from);
    }
    // A frame without an F0 inside the span leaves the curve unknown: its
    // ratio would divide by 0.
    if (!(fs > 0.0))
        return false;
    double lo = fs, hi = fs;
    // Widens the F0 range; returns false once the range spans more than an octave, as 200 to 410
    // Hz does.
    auto within = [&](double F) {
        lo = std::min(lo, F);
        hi = std::max(hi, F);
        return !(hi > 2.0 * lo);
    };
    auto append = [&](double t, double F) {
        mCurveTimes.push_back(t - from);
        // Each point holds the time from the window's start and d's F0 over the curve's F0, so d
        // itself gives 1.
        mCurveRatios.push_back(f / F);
    };
    append(from, fs);
    double lastTime = from, last = fs;
    // Any frame in the window without an F0, or outside the octave, rejects the whole curve.
    for (; it != mMatchPos && (*it)->time <= to; ++it) {
        double const F = (*it)->f0;
        if (!(F > 0.0) || !within(F))
            return false;
        append((*it)->time, F);
        lastTime = (*it)->time;
        last = F;
    }
    // The last point is held to the window's end, or interpolated toward the next matched frame
    // when that frame's F0 differs.
    if (lastTime < to) {
        double F = last;
        if (it != mMatchPos && (*it)->f0 > 0.0f && (*it)->f0 != last) {
            F = between(lastTime, last, (*it)->time, (*it)->f0, to);
            if (!within(F))
                return false;
        }
        append(to, F);
    }
    // Too flat: with an F0 of 220 Hz, 10 partials and 4 periods, an F0 range of 13.75 Hz or less
    // gives no demodulation.
    return hi - lo > 2.5 * f / (mPartials * mWindowFactor);
}

bool ConfidenceRater::demodulate(FrameData& d)
{
    if (!mResampler || !buildCurve(d))
        return false;
    double const sr = d.sampleRate;
    // The span is capped at the input connection's limit.
    int const Lf = std::min(d.windowLength, mResamplerInput->mConnLimit);
    int const K = mCurveTimes.size();
    DataFrame& in = *mResamplerInput;
    // Re-initialised with this frame's rate before each frame.
    mResampler->init(sr, true, 50.0f, 1.5f, 0);
    in.mSampleRate = sr;
    in.mEndOfData = false;
    in.resize(Lf, false);
    in.mWindowLen = Lf;
    for (int i = 0; i < Lf; ++i)
        in.mBD[i] = i < d.signal.size() ? d.signal[i] : 0.0f;
    in.mMapTimes = mCurveTimes;
    // The resampled span keeps its length: the ratios over their mean inverse.
    double const c = Module_Canal::getMeanDilate(mCurveTimes.data(), mCurveRatios.data(), K, sr);
    for (int i = 0; i < K; ++i)
        mCurveRatios[i] *= c;
    in.mTranspMap = mCurveRatios;
    // The times are relative, so the last point's time is the span's length.
    in.mTime = in.mRunningTime = mCurveTimes[K - 1];
    in.mStretch.clear();
    in.mAuxI = decltype(in.mAuxI)();
    // One value of 1 per curve segment, up to the vector's capacity.
    in.mAuxD.resize(std::min(K - 1, in.mAuxD.capacity()));
    for (double& v : in.mAuxD)
        v = 1.0;

    DataFrame const& out = *mResampler->mOutput;
    d.signal.resize(Lf);
    int count = 0;
    auto take = [&] {
        for (int i = 0; i < out.mBD.size() && count < Lf; ++i)
            d.signal[count++] = out.mBD[i];
    };
    // A first run with the data, then one at end of data to flush the rest. Output past Lf is
    // dropped and any shortfall is zeroed.
    mResampler->run(true);
    take();
    in.mEndOfData = true;
    mResampler->run(true);
    take();
    for (int i = count; i < Lf; ++i)
        d.signal[i] = 0.0f;
    warpWindow(Lf, sr);
    return true;
}

void ConfidenceRater::warpWindow(int Lf, double sr)
{
    Globals* g = mGlobals;
    auto const& w = g->getWindow(mTrack, Lf)->window();
    mWarped.resize(Lf);
    double start = 0.0;
    int filled = 0;
    for (int k = 0; k + 1 < mCurveTimes.size(); ++k) {
        // Segment k lasts n input samples while the ratio moves linearly from r to r1. It fills m
        // = 2n / (r + r1) output samples, and output u reads input base + r·u + a·u², whose slope
        // reaches r1 and whose position reaches n exactly at u = m. With n 100, r 1 and r1 1.2, m
        // is about 90.9 and a is 0.0011.
        double const n = (mCurveTimes[k + 1] - mCurveTimes[k]) * sr;
        double a = 0.0, r = 0.0, m = 0.0;
        // A segment shorter than the smallest double step adds no samples.
        if (n >= 2.220446049250313e-16) {
            double const r1 = mCurveRatios[k + 1];
            r = mCurveRatios[k];
            a = (r1 * r1 - r * r) / (4.0 * n);
            m = 2.0 * n / (r + r1);
        }
        int const first = std::min(static_cast<int>(nearest(start)), Lf);
        int const end = std::min(static_cast<int>(nearest(start + m)), Lf);
        double const base = std::floor(mCurveTimes[k] * sr);
        // Rounding can make segments overlap by a sample; starting from filled keeps the earlier
        // segment's values.
        for (int j = std::max(first, filled); j < end; ++j) {
            double const u = j - first;
            mWarped[j] = windowAt(w, (a * u + r) * u + base);
        }
        filled = std::max(filled, end);
        start += m;
    }
    // Samples past the curve get a window value of 0, so fillSegment zeroes them.
    for (int j = filled; j < Lf; ++j)
        mWarped[j] = 0.0f;
}
