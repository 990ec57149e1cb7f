// The envelope moved along the frequency axis: by a time-varying warping
// function, and against the frame's transposition (envelope preservation),
// optionally only above a pivot frequency.

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/FrameHeader.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"
#include "transform/EnvelopeProcessor.h"

namespace qvx_internal {

namespace {

// 2^-23, the gap between 1 and the next float. Below it a transposition counts as 1 and an
// envelope-transposition factor counts as off.
float const EPS_SREAL = std::ldexp(1.0f, -23);

// Resizes only when the length differs, so a vector reused frame after frame at the same length is
// left as it is.
template <class V>
void setLength(V& v, int n)
{
    if (v.size() != n)
        v.resize(n);
}

// A position truncated to a whole bin of 0 .. top, limited before the
// conversion: warp points and pivots may lie far past the axis (or overflow
// a float), and converting such a value to an integer is undefined.
int truncatedTo(float position, int top)
{
    // The negated test also sends NaN to 0. For example, -3 and NaN give 0, 1e30 with top 512
    // gives 512, and 7.9 gives 7.
    if (!(position > 0.0f))
        return 0;
    if (position >= static_cast<float>(top))
        return top;
    return static_cast<int>(position);
}

// The value of x at position q, linear between bins, the end values beyond.
float at(grelm::Container::GrelmVectorDC<float> const& x, double q)
{
    // x must hold at least one value, since x[0] and x[L - 1] are read.
    int const L = x.size();
    if (!(q > 0.0))
        return x[0];
    if (q >= L - 1)
        return x[L - 1];
    // Example: q = 2.25 with x[2] = 1 and x[3] = 3 gives 1 + 0.25 · 2 = 1.5; the step is done in
    // double.
    int const i = static_cast<int>(q);
    double const f = q - i;
    return static_cast<float>(x[i] + f * (static_cast<double>(x[i + 1]) - x[i]));
}

// The first local maximum of an envelope, refined between bins.
float firstMaximum(grelm::Container::GrelmVectorDC<float> const& a)
{
    int const L = a.size();
    // If no rising-then-falling triple exists, the last bin is returned unrefined, or bin 1 when
    // there are fewer than three values.
    int m = L < 3 ? 1 : L - 1;
    // A plateau counts at its first bin, since a[i + 2] may equal a[i + 1].
    for (int i = 0; i + 2 < L; ++i)
        if (a[i + 1] > a[i] && a[i + 2] <= a[i + 1]) {
            m = i + 1;
            break;
        }
    // Refinement needs both neighbours. Example: {1, 4, 2, ...} gives m = 1 and a result of about
    // 1.167.
    float const d = m > 0 && m < L - 1 ? getMaxLoc(a[m - 1], a[m], a[m + 1]) : 0.0f;
    return static_cast<float>(m) + d;
}

} // namespace

// Returns the offset of the vertex of the parabola through (-1, a), (0, b), (1, c), in log values
// when all three are positive. When b is the largest, the offset lies within ±0.5. Example: a = 1,
// b = 4, c = 2 gives h ≈ -1.04 and an offset ≈ 0.167, toward the larger neighbour.
float getMaxLoc(float a, float b, float c)
{
    float const eps = EPS_SREAL;
    // Three values equal within a relative float epsilon have no curvature to locate.
    if (std::fabs(a - b) < std::max(a, b) * eps && std::fabs(a - c) < std::max(a, c) * eps)
        return 0.0f;
    double la = a, lb = b, lc = c;
    double const tiny = std::numeric_limits<double>::min();
    // A value at or below the smallest normal double has no usable log, so all three stay linear.
    if (a > tiny && b > tiny && c > tiny) {
        la = std::log(la);
        lb = std::log(lb);
        lc = std::log(lc);
    }
    double const h = (la + lc - 2.0 * lb) / 2.0;
    // A curvature this small would divide by almost zero, so the middle bin is kept.
    if (std::fabs(h) < (std::fabs(a) + std::fabs(c)) * eps)
        return 0.0f;
    return static_cast<float>((lc - la) / 2.0 / (-2.0 * h));
}

// T and O are matching breakpoints in bins. Output bin positions T read x at positions O, linearly
// between breakpoints, and x is read between bins by linear interpolation.
void freqDistort(grelm::Container::GrelmVector<float> const& T, grelm::Container::GrelmVector<float> const& O,
                 grelm::Container::GrelmVectorDC<float> const& x, grelm::Container::GrelmVectorDC<float>& y)
{
    if (T.size() != O.size())
        throw qvx_2_99_94::InternalError(
            "freqDistort::Target and Original frequency warping vectors have different size\n", -1);
    int const L = x.size();
    if (T.size() == 0) {
        y = x;
        return;
    }
    float lo = T[0], hi = T[0];
    for (int j = 1; j < T.size(); ++j) {
        lo = std::min(lo, T[j]);
        hi = std::max(hi, T[j]);
    }
    // With the rising order checked below, this bound puts every bin 0..L-1 inside some segment.
    // NaN bounds fail the test too.
    if (!(lo <= 0.0f && hi >= static_cast<float>(L - 1)))
        throw qvx_2_99_94::InternalError(
            "freqDistort::Target frequency warping vector has to cover the complete frequency axis\n", -1);
    setLength(y, L);
    y.setColumn(x.isColumn());
    for (int j = 0; j + 1 < T.size(); ++j) {
        float const t0 = T[j], t1 = T[j + 1], o0 = O[j], o1 = O[j + 1];
        // A zero-width segment, or one with a NaN end, maps no bin of its own.
        if (!(t1 != t0))
            continue;
        // A falling segment stops the run after the earlier segments have already been written
        // into y.
        if (t1 < t0) {
            std::string text;
            CreateMessageString(text, "%s", LookupMessage("envelope-warp:targfreq_decreasing"));
            throw qvx_2_99_94::ParameterFileError(text, -1);
        }
        // Each segment fills bins ceil(t0)..floor(t1). The ends are nudged outward by a relative
        // 1e-7, so an end a rounding step short of a bin still reaches it. A bin on a shared
        // breakpoint is written by both segments, and the later one stands.
        int const B = truncatedTo(std::floor(t1 * 1.0000001f), L - 1);
        int const E = truncatedTo(std::ceil(t0 * 0.9999999f), L - 1);
        if (B < E)
            continue;
        // A segment mapped onto itself copies its bins directly, with no interpolation rounding.
        if (o0 == t0 && o1 == t1) {
            for (int k = E; k <= B; ++k)
                y[k] = x[k];
            continue;
        }
        // Example: T = {0, 512} and O = {0, 768} (tau 1.5) give s = 1.5. Bin 100 reads x at 150,
        // and bins past 341 read x's last value.
        double const s = (static_cast<double>(o1) - o0) / (static_cast<double>(t1) - t0);
        double const q0 = std::max(0.0, E - static_cast<double>(t0));
        for (int k = 0; k <= B - E; ++k)
            y[E + k] = at(x, o0 + s * (q0 + k));
    }
}

void EnvelopeProcessor::warpEnvelope(FrameHeader const& header, float f0, AmpEnv const& inAmp, PhaseEnv const& inPha,
                                     AmpEnv& outAmp, PhaseEnv& outPha)
{
    if (inAmp.values.size() == 0)
        throw qvx_2_99_94::LogicError(
            " qvx::EnvelopeProcessor::warpEnvelope:: envelope transformation requested but no envelope available!!",
            qvx_2_99_94::EXC_LOGIC, -1);
    int const N = mFftSize;
    float const c = static_cast<float>(N / 2);
    float const tau = static_cast<float>(header.mTransposition);
    bool const transposed = std::fabs(tau - 1.0f) > EPS_SREAL;
    // T and O are the processor's work vectors, which prepEnvWeights also writes (mWorkPha), so
    // they hold nothing across calls.
    auto& T = mWorkAmp;
    auto& O = mWorkPha;
    // Maps bin 0 to 0 and the top bin c to c · tau, so output bin k reads the input envelope at k
    // · tau.
    auto full = [&] {
        setLength(T, 2);
        setLength(O, 2);
        T[0] = O[0] = 0.0f;
        T[1] = c;
        O[1] = c * tau;
    };
    if (mWarpParams.inUse()) {
        mWarpParams.fct_interpol(header);
        auto const& entry = mWarpParams.mCurrent;
        int const K = entry.pointCount();
        setLength(T, K);
        setLength(O, K);
        T.setColumn(entry.mTargetFreqs.isColumn());
        O.setColumn(entry.mSourceFreqs.isColumn());
        for (int i = 0; i < K; ++i) {
            // Hz becomes bins by N · f / rate. For example, 1000 Hz at N = 1024 and 44100 Hz is
            // bin 23.2.
            T[i] = static_cast<float>(N * static_cast<double>(entry.mTargetFreqs[i]) / mSampleRate);
            O[i] = static_cast<float>(N * static_cast<double>(entry.mSourceFreqs[i]) / mSampleRate);
        }
        // This is the negation of the pass-through condition below. Transposition is compensated
        // by stretching the source positions by tau, and a table with no points falls back to the
        // full map.
        if (transposed && (mAnalysisIndex == 0 || mTransMode == 0)) {
            if (K > 0)
                for (int i = 0; i < K; ++i)
                    O[i] *= tau;
            else
                full();
        }
    } else {
        // With nothing to warp, the envelope and its flags pass through unchanged.
        if (!transposed || (mAnalysisIndex != 0 && mTransMode != 0)) {
            outAmp.assignComponent(inAmp.values, inAmp.mCont);
            outAmp.mIsLog = inAmp.mIsLog;
            outAmp.enerNormFact = inAmp.enerNormFact;
            outPha.assignComponent(inPha.values, inPha.mCont);
            return;
        }
        full();
        if (mEnvTrans > EPS_SREAL) {
            float p;
            // The pivot is mEnvTrans in Hz, or mEnvTrans times f0, as a bin. For a negative f0 it
            // is mEnvTrans times the refined bin of the envelope's first maximum.
            if (f0 >= 0.0f || mEnvTransInHz) {
                float const F = mEnvTransInHz ? mEnvTrans : mEnvTrans * f0;
                p = static_cast<float>(N * (F * mSamplePeriod));
            } else {
                p = firstMaximum(inAmp.values) * mEnvTrans;
            }
            // A pivot at or past the top of the compensated band (a high f0
            // times the factor) compensates fully, as createWarpScale's map
            // does, instead of stopping the run on an ordinary frame.
            int const top = static_cast<int>(c * std::min(1.0f, tau));
            int const e = truncatedTo(p, top);
            // Example: c = 512, tau = 0.8 and p = 100 give top 409, T = {0, 100, 512} and O = {0,
            // 100, 409.6}. Bins below the pivot stay put.
            if (e > 0 && e < top) {
                setLength(T, 3);
                setLength(O, 3);
                T[1] = O[1] = p;
                T[2] = c;
                O[2] = c * tau;
            }
        }
    }
    // The map ends at c, which covers the last bin only for envelopes of at most N/2 + 1 bins.
    freqDistort(T, O, inAmp.values, outAmp.values);
    outAmp.enerNormFact = inAmp.enerNormFact;
    outAmp.mCont = inAmp.mCont;
    outAmp.mIsLog = inAmp.mIsLog;
    // Without mWithPhase, outPha is left untouched.
    if (mWithPhase) {
        freqDistort(T, O, inPha.values, outPha.values);
        outPha.mCont = inPha.mCont;
    }
}

// For each bin of range, gives the source position under warpEnvelope's pivoted map: i itself up
// to the pivot bin, then a line from (pivot, pivot) to (c, tau · c). Without a pivot strictly
// inside 0..top, it gives tau · i. Example: c = 512, tau = 0.8 and pivot 100 make bin 300 read
// 250.3 and bin 512 read 409.6.
void EnvelopeProcessor::createWarpScale(float tau, float pivot, grelm::grelm_indices::Range<int> const& range,
                                        FloatVector& out)
{
    int const c = mFftSize / 2;
    int const n = range.end - range.start + 1;
    setLength(out, n);
    int const top = static_cast<int>(c * std::min(1.0f, tau));
    int const e = truncatedTo(pivot, top);
    bool const pivoted = e > 0 && e < top;
    for (int j = 0; j < n; ++j) {
        int const i = range.start + j;
        if (pivoted && i > e)
            out[j] = (i - pivot) * (tau * c - pivot) / (c - pivot) + pivot;
        else
            out[j] = pivoted ? static_cast<float>(i) : tau * i;
    }
}

// Sets range to bins 0..N/2 and fills out with the warp scale, taking the pivot as warpEnvelope
// does. Without an envelope-transposition factor the scale is plain tau · i.
void EnvelopeProcessor::getWarpFun(FloatVector const& amp, grelm::grelm_indices::Range<int>& range, FloatVector& out,
                                   float tau, float f0)
{
    int const N = mFftSize;
    range = grelm::grelm_indices::Range<int>(0, N / 2);
    if (!(mEnvTrans > EPS_SREAL)) {
        setLength(out, N / 2 + 1);
        for (int i = 0; i <= N / 2; ++i)
            out[i] = tau * i;
        return;
    }
    float p;
    if (f0 >= 0.0f || mEnvTransInHz) {
        float const F = mEnvTransInHz ? mEnvTrans : mEnvTrans * f0;
        // The cap at N lies past top, so such a pivot yields the unpivoted map.
        p = std::min(static_cast<float>(N * (F * mSamplePeriod)), static_cast<float>(N));
    } else {
        // firstMaximum takes a GrelmVectorDC, so amp is copied into a new one on each call.
        grelm::Container::GrelmVectorDC<float> copy;
        copy.resize(amp.size());
        for (int i = 0; i < amp.size(); ++i)
            copy[i] = amp[i];
        p = firstMaximum(copy) * mEnvTrans;
    }
    createWarpScale(tau, p, range, out);
}

} // namespace qvx_internal
