/*
 * Implements the envelope steps that need no analysis frame. These are setting up the
 * true-envelope estimator from a mode word, the all-pole (LPC) log envelope of a windowed signal,
 * the order of the true envelope for one frame, and one true-envelope estimate from an amplitude
 * spectrum. Both envelope routines return natural-log envelopes of fftSize/2 + 1 bins. When there
 * is nothing to model, they fall back to flatEnvelope's floor level with zero phase.
 * prepareLpcEnvelope resolves the plans that lpcEnvelope later looks up by size, and
 * connectTrueEnvelope keeps the estimator's warping break matched to the sample rate.
 */
#include "envelope/FrameEnvelope.h"

#include <algorithm>
#include <cmath>

#include "grelm/QVXError.h"
#include "grelm/Expression.h"
#include "fft/LinearPrediction.h"
#include "grelm/SpectralUtilities.h"
#include "grelm/basic_ops.h"

namespace grelm::sig_proc {

namespace {

// Lower bound on the polynomial magnitude before the log, so a bin where the polynomial vanishes
// gives a large finite value rather than infinity.
constexpr float kEpsilon = 1.1920929e-07f;

// Resizes both vectors to bins and writes log(cEnvMin), the log of the amplitude floor, in every
// bin; the phase, when given, is written as zero.
void flatEnvelope(Container::GrelmVectorDC<float>& env, Container::GrelmVectorDC<float>* envPhase, int bins)
{
    env.resize(bins);
    std::fill(env.begin(), env.end(), std::log(cEnvMin));
    if (envPhase) {
        envPhase->resize(bins);
        std::fill(envPhase->begin(), envPhase->end(), 0.0f);
    }
}

} // namespace

void configureTrueEnvelope(TrueEnvData<float>& e, int mode, bool keepPhase)
{
    using E = TrueEnvData<float>;
    // The mode word becomes the flag set as it stands; only the lifter bits are corrected
    // afterwards.
    e.mFlags = mode;
    // Hamming wins when both lifter bits are set: the Nuttall bit is cleared, so the flags and the
    // lifter type agree.
    if (mode & E::kHammingLifter) {
        e.mFlags &= ~E::kNuttallLifter;
        e.mLifterType = 3;
        e.mLifterScale = 1.2;
    } else if (mode & E::kNuttallLifter) {
        e.mLifterType = 16;
        e.mLifterScale = 1.8;
    } else {
        e.mFlags &= ~(E::kHammingLifter | E::kNuttallLifter);
        // Lifter type 0 with scale 1 is the plain lifter, which FftEnvelope::print names
        // rectangular.
        e.mLifterType = 0;
        e.mLifterScale = 1.0;
    }
    // The estimator always gets log input, because trueEnvelopeFrame takes the log of the
    // amplitudes before calling it.
    e.mFlags |= E::kLogInput;
    if (keepPhase)
        e.mFlags |= E::kKeepPhase;
    e.mMaxIter = 200;
}

void connectTrueEnvelope(TrueEnvData<float>& e, double sampleRate)
{
    // The break is rounded through float before the comparison, so the same rate always yields the
    // same stored value and the early return can trigger. For example, 44100 Hz gives about
    // 0.02268.
    double const brk = static_cast<float>(1000.0 / sampleRate);
    if (brk == e.mWarpBreak)
        return;
    e.mWarpBreak = brk;
    // The warping vectors are emptied so that nothing built for the old break is kept.
    e.mWarpGrid.resize(0);
    e.mWarpPos.resize(0);
}

void prepareLpcEnvelope(LpcEnvelopeScratch& s, int fftSize)
{
    int const n = fftSize;
    // A frame's signal holds at most n + 2 values and the order stays below
    // n, so lpc transforms at most 4 n points.
    s.plans.resolve<double>(n);
    // For example, n = 1024 resolves the size 1024 and the powers of two up to 4096.
    s.plans.resolvePowersOfTwoUpTo<double>(4 * n);
    s.signal.reserve(n + 2);
    s.coefficients.reserve(n);
    s.autocorrelation.reserve(4 * n);
    s.work.reserve(n + 2);
}

void lpcEnvelope(Container::GrelmVectorDC<float>& env, Container::GrelmVectorDC<float>* envPhase, double order,
                 int fftSize, LpcEnvelopeScratch& s)
{
    int const n = fftSize;
    int const bins = n / 2 + 1;
    // The float frame is widened to double for the recursion.
    s.signal.resize(env.size());
    for (int i = 0; i < env.size(); ++i)
        s.signal[i] = env[i];
    // The order is truncated and then clamped to 0 .. n-1. For example, 35.7 with n = 512 gives
    // 35, and a negative order gives 0.
    int const p = std::clamp(static_cast<int>(order), 0, n - 1);
    double const g = lpc(s.signal, p, s.coefficients, s.autocorrelation,
                         s.plans.forSize<double>(lpcFftSize(p, s.signal.size())));
    // A silent frame has no prediction error to scale the model by.
    if (!(g > 0)) {
        flatEnvelope(env, envPhase, bins);
        return;
    }
    // work holds n + 2 values, a pair for each bin 0 .. n/2; w[2k] is read as the magnitude of the
    // polynomial and w[2k+1] as its phase.
    s.work.resize(n + 2);
    double const* w = s.work.data();
    if (!polynomialSpectrum(s.coefficients, n, s.work.data(), s.plans.forSize<double>(n)))
        GrelmError("calcEnvelope:: Error in realfft");
    env.resize(bins);
    for (int k = 0; k < bins; ++k)
        env[k] = static_cast<float>(w[2 * k]);
    env.setColumn(s.work.isColumn());
    // The log gain of the model is log sqrt(n g), and the envelope is this minus log|A|. For
    // example, n = 1024 and g = 0.01 give c ≈ 1.163.
    float const c = static_cast<float>(0.5 * std::log(n * g));
    env = c - Expression::log(Expression::max(env, kEpsilon));
    if (!envPhase)
        return;
    envPhase->resize(bins);
    float* ph = envPhase->data();
    // The model's phase is minus the polynomial's phase.
    ph[0] = static_cast<float>(-w[1]);
    // Unwraps the phase bin by bin: a jump of more than half a turn from the previous bin is
    // removed by subtracting the nearest whole number of turns.
    for (int k = 1; k < bins; ++k) {
        float v = static_cast<float>(-w[2 * k + 1]);
        float const d = v - ph[k - 1];
        if (std::fabs(d) > 3.1415927f)
            v = v - 6.2831855f * std::round(d * 0.15915494f);
        ph[k] = v;
    }
    // The Nyquist phase is forced to 0 after unwrapping.
    ph[bins - 1] = 0.0f;
}

int trueEnvelopeOrder(TrueEnvelopeOrder const& s, double parameter, double sampleRate, int fftSize, double f0)
{
    // The largest order the settings may reach; for example, fftSize 1024 gives 511.
    int const maxOrder = (fftSize - 2) / 2;
    int order = s.fixedOrder;
    // A plain order parameter is rounded and clamped to 0 .. maxOrder.
    if (s.hasParameter && !s.maxF0Mode) {
        order = std::clamp(static_cast<int>(std::round(parameter)), 0, maxOrder);
    } else if (s.hasParameter) {
        // A maximum-F0 parameter is limited to sampleRate/(fftSize-2) .. sampleRate/2 and turned
        // into the order sampleRate/(2f). For example, 44100 Hz and f = 500 give 44.1, which
        // rounds to 44.
        double f = std::min(parameter, sampleRate * 0.5);
        f = std::max(f, sampleRate / (fftSize - 2));
        order = static_cast<int>(std::round(sampleRate / (2 * f)));
    }
    // The automatic order only raises the order. With a known F0 it is at least scale ×
    // sampleRate/(2 F0), capped at fftSize/2; for example, F0 = 200 at 44100 Hz gives 110. An F0
    // of exactly 0 takes neither branch.
    if (s.automatic && f0 > 0) {
        int const o2 = std::min(static_cast<int>(s.automaticScale * sampleRate / (2 * f0)), fftSize / 2);
        order = std::max(order, o2);
    } else if (s.automatic && f0 < 0) {
        throw qvx_2_99_94::ParameterError(
            "calcEnvelope:: parameter error:: automatic envelope order selection can only be used if -F0 is known, "
            "you should specify a F0 bpf on the command line.",
            -1);
    }
    // Order 0 would make the estimator's edge zones infinitely wide.
    if (order >= 0)
        order = std::clamp(order, 1, std::max(1, maxOrder));
    return order;
}

int trueEnvelopeFrame(TrueEnvData<float>& e, fft_list_s* cache, Container::GrelmVectorDC<float>& env,
                      Container::GrelmVectorDC<float>* envPhase, Container::GrelmVector<float>& work,
                      bool emptyFrame, int fftSize, int winLength, double vuf, double sampleRate, int order,
                      double threshold)
{
    e.mWinLength = winLength;
    // The voiced limit is 2 vuf / sampleRate, a fraction of half the sample rate; for example,
    // 5000 Hz at 44100 Hz gives about 0.227. A negative vuf gives 1, the whole band.
    e.mVoicedLimit = vuf < 0 ? 1.0 : 2 * vuf / sampleRate;
    // The same emptiness test that FftEnvelope::calc makes, so a direct caller also gets the flat
    // envelope.
    if (emptyFrame || !(basic_ops::max_elem(env) > cEnvMin)) {
        flatEnvelope(env, envPhase, fftSize / 2 + 1);
        return -1;
    }
    // Amplitudes below cEnvMin are raised to the floor before the log, so no bin takes log 0.
    env = Expression::log(Expression::max(env, cEnvMin));
    int const m = e.getTrueEnvL(env, work, threshold, order, cache);
    lf_clear_cache(cache);
    env = work;
    // The phase comes from the estimator's phase view, with the Nyquist entry set to 0 as on the
    // LPC path.
    if (envPhase) {
        *envPhase = e.mPhaseView;
        if (envPhase->size() > 0)
            (*envPhase)[envPhase->size() - 1] = 0.0f;
    }
    return m;
}

} // namespace grelm::sig_proc
