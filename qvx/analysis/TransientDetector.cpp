// The detector's settings, its set-up at connection and for each window, and
// the beat positions that lower the confidence near a beat.

#include "analysis/TransientDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/ParametresAnalyseur.h"
#include "analysis/TransientStatistics.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "grelm/TextLines.h"
#include "grelm/error.h"

namespace {

constexpr double kNoTime = 4611686018427387904.0;

} // namespace

void TransientDetector::setParams(ParametresAnalyseur const& p, Globals const* globals, int track, bool detect,
                                  bool uFlag, VectorDC<double>& slots, int channel)
{
    mGlobals = globals;
    mTrack = track;
    Params& q = mParams;
    q.preserve = p.transientPreserve != 0;
    q.beatFile = p.beatPosFile;
    // Beat positions are read only when detecting with a file named.
    if (detect && !q.beatFile.empty()) {
        q.beatValues[0] = p.beatPosN;
        q.beatValues[1] = p.beatPosA;
        q.beatValues[2] = p.beatPosB;
        readBeatPositions(q.beatFile);
    }
    // Global transient information needs both preservation and the track's request.
    q.globalInfo = q.preserve && globals->globalTransientRequest[track];
    q.minMaxFactor = p.pdMinMax;
    auto initLevel = [&](Handler& h, std::string const& text) {
        h.mText = text;
        // No constant fallback: an empty text leaves the level handler unset.
        h.init_nosc_from_local(slots, channel, 0.0f);
    };
    initLevel(q.minAmpLevel, p.tdMinAmpLevel);
    initLevel(q.minRelLevel, p.tdMinRelLevel);
    q.minOffset = p.tdMinOffset;
    q.maxKeepTime = p.tdMaxKeepTime;
    q.algorithm = p.tdAlgorithm;
    q.activityFactor = std::fabs(p.tdActTime);
    q.historyFactor = p.tdHistTime;
    q.harmPartials = p.harmPartials;
    q.harmFurther = p.harmBandwidthFactor;
    q.bandVectorRequest = p.harmIntegration;
    // actThreshold is the larger of -|tdActTime| and tdHoff, while activityFactor uses
    // |tdActTime|.
    q.actThreshold = std::max(-std::fabs(p.tdActTime), p.tdHoff);
    q.evalStrength = p.tdEvalStrength;
    q.evalExponent = p.tdEvalExponent;
    // A non-positive Gauss threshold keeps the confidence already set.
    if (p.tdGaussThreshold > 0.0f)
        q.confidence = p.tdGaussThreshold * p.tdGaussThreshold;
    q.threshFactor = p.tdThreshFactor;
    q.harmCoverCriterion = p.harmCoverCriterion;
    // A non-positive harmonic factor falls back to the general threshold factor.
    q.harmThreshFactor = p.harmThreshFactor > 0.0f ? p.harmThreshFactor : q.threshFactor;
    q.harmCoverLimit = p.harmCoverLimit;
    q.bandEntropyFactor = p.tdBandEntries;
    q.bandLow = p.tdBandLow;
    q.bandHigh = p.tdBandHigh;
    q.clickLength = p.tdClickLength;
    q.ksc = p.tdKsc;
    q.durFactor = p.tdDurationFactor;
    q.histSpacing = q.preserve && uFlag;
}

void TransientDetector::setup(int fftSize, double sampleRate, libfft::PlanCaches& plans, bool keepSpectra,
                              bool detect)
{
    mFftSize = fftSize;
    mSampleRate = sampleRate;
    mSamplePeriod = 1.0 / sampleRate;
    mPlans = &plans;
    mKeepSpectra = keepSpectra;
    int const n = fftSize, half = n / 2;
    // Band edges become bins as round(Hz * n / rate), clamped to half. Example: 5000 Hz at n =
    // 2048 and 44100 Hz gives 232.2, so bin 232. A high edge not above the low edge means the full
    // half.
    mBandHighBin = mParams.bandHigh > mParams.bandLow
                       ? static_cast<float>(std::min<double>(std::nearbyint(mParams.bandHigh * n / sampleRate), half))
                       : static_cast<float>(half);
    mBandLowBin = static_cast<float>(
        std::min<double>(std::max<double>(std::nearbyint(mParams.bandLow * n / sampleRate), 0.0), half));
    // The detection buffers are reserved only when detecting.
    if (!detect)
        return;
    mTransSpectrum.reserve(half + 1);
    mBinPower.reserve(half + 1);
    mLateScreen.reserve(half + 1);
    mTransEnvelope.reserve(n);
}

void TransientDetector::setWindow(float const* w, int len, float mainLobeWidth)
{
    mMainLobeWidth = mainLobeWidth;
    // The window's time spread relative to its length.
    double num = 0.0, den = 0.0;
    // RMS distance of the samples from the window's middle, taken with 1-based positions around
    // (len + 1) / 2, weighted by w², then divided by len.
    for (int i = 1; i <= len; ++i) {
        double const v = w[i - 1] * (i - (len + 1) / 2.0);
        num += v * v;
        den += double(w[i - 1]) * w[i - 1];
    }
    mWinDuration = static_cast<float>(std::sqrt(num / den) / len);
    // Its energy centre, from which the candidate and active thresholds follow.
    double c = 0.0, e = 0.0;
    for (int i = 0; i < len; ++i) {
        double const v = double(i) * w[i];
        c += (i - (len - 1) / 2.0) * v * v;
        e += v * v;
    }
    // A signed offset of the energy centre of i * w from the middle, relative to the length. It
    // scales both detection thresholds.
    mWinCentre = static_cast<float>(c / (len * e));
    mThreshScaled = mParams.threshFactor * mWinCentre;
    mHarmThreshScaled = mParams.harmThreshFactor * mWinCentre;
    int const lo = std::max(static_cast<int>(mBandLowBin), 1);
    int const hi = std::min(static_cast<int>(mBandHighBin), mFftSize / 2 - 1);
    // An empty clamped band falls back to bins 1 to half - 1.
    mTransDetBand = lo <= hi ? Band(lo, hi) : Band(1, mFftSize / 2 - 1);
    getTDBands();
    if (mParams.harmPartials > 0 && mParams.harmFurther > 0.0f)
        getTDHarmBands();
    // Example threshFactor 0: (e^1.4 + 0.9) * 0.05 ≈ 0.248 sample periods.
    mAvTransTime = (std::exp(1.4 - 0.7087 * mParams.threshFactor) + 0.9) * 0.05 * mSamplePeriod;
    mActTime = mParams.activityFactor * mAvTransTime;
    // A non-positive history factor makes the history time one sample period minus the average
    // transient time.
    mHistTime = mParams.historyFactor > 0.0f ? mParams.historyFactor * mAvTransTime : mSamplePeriod - mAvTransTime;
}

int TransientDetector::longestWindow() const
{
    int const longest = mGlobals->maxWindowSize[mTrack];
    // Falls back to the FFT size when the run records no window size for the track.
    return longest > 0 ? longest : mFftSize;
}

void TransientDetector::reserveHistory(int columns)
{
    mHistTrMaxN.reserve(static_cast<std::size_t>(mHistBandCount));
    mHistTrN.reserve(static_cast<std::size_t>(mHistBandCount) * static_cast<std::size_t>(columns));
    mHistTimes.reserve(columns);
    mPastColumns.reserve(columns);
    mPastWeights.reserve(columns);
    // Grows the free pool until used and free entries together reach columns.
    while (static_cast<int>(mHistOrder.count + mHistOrder.freeCount) < columns)
        mHistOrder.add_free(0);
}

void TransientDetector::reset()
{
    mEndSeen = false;
    mDetectTime = -kNoTime;
    mBeatCursor = 0;
    while (!mHistOrder.empty())
        mHistOrder.pop_front();
}

void TransientDetector::readBeatPositions(std::string const& file)
{
    std::FILE* stream = std::fopen(file.c_str(), "r");
    if (!stream)
        MessageDie("\n*** ERROR: cannot open the beat position file %s\n", file.c_str());
    mBeats.clear();
    // Lines that do not start with a number are skipped.
    while (char const* line = next_line(stream)) {
        double t;
        if (next_number(&line, &t, NUM_DOUBLE, false)) {
            mBeats.resize(mBeats.size() + 1);
            mBeats[mBeats.size() - 1] = t;
        }
    }
    std::fclose(stream);
    mBeatCursor = 0;
}

double TransientDetector::beatModulatedConfidence(double T)
{
    double g = mParams.confidence;
    int const n = mBeats.size();
    if (n == 0)
        return g;
    int& c = mBeatCursor;
    // The cursor is clamped, then moved back past later beats and forward past earlier ones, so
    // rising times move it only a little.
    c = std::min(c, n - 1);
    while (c > 0 && mBeats[c] > T)
        --c;
    while (c < n - 1 && mBeats[c] < T)
        ++c;
    // c now names the first beat at or after T, or the last one.
    if (!(mBeats[c] > T) || c == 0)
        return g;
    double b0 = mBeats[c - 1], b1 = mBeats[c];
    float const sub = mParams.beatValues[0];
    // Example: beats 1.0 and 2.0, subdivision 4, T = 1.6 gives len 0.25 and b0 = 1 + trunc(2.4) *
    // 0.25 = 1.5, so b1 = 1.75 and delta = min(0.1, 0.15) = 0.1.
    if (sub > 1.0f) {
        double const len = (b1 - b0) / sub;
        b0 += std::trunc((T - b0) * sub / (b1 - b0)) * len;
        b1 = b0 + len;
    }
    double const delta = std::min(T - b0, b1 - T);
    // Passes the distance to the nearer (sub)beat with beat values 1 and 2.
    return qvx_internal::beatConfidence(g, delta, mParams.beatValues[1], mParams.beatValues[2]);
}
