/*
 * Cross-synthesises two spectra per bin. Amplitudes become c0*a1 + c1*a2 + c4*(a1*a2)^e,
 * frequencies c2*f1 + c3*f2, and phase 0 is the weighted sum of both. When in1 is coded
 * eLINAMPFREQPS and the frequency weights lean far enough toward one input, that input's phases,
 * bin mask and lock offsets are copied; its masked bins are thinned by amplitude and its lock
 * flanks narrowed by LockWalk. Otherwise all locks and phases are cleared. new_cross builds the
 * mixer, registers the amplitude exponent among the run-time slots, and takes the coefficients as
 * constants, a slot list or a file.
 */
#include "framework/SPCross.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "framework/CodeE.h"
#include "framework/DataFrame.h"
#include "framework/Globals.h"
#include "framework/Module_Mixer.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

constexpr int kCrossValues = 5;
constexpr float kEps = FLT_EPSILON;

// The five slots of a list "@c0,c1,c2,c3,c4@" (blanks allowed around the
// numbers), read and bounded as the parameter handler reads its slots.
int readSlotList(std::string const& text, int slots[kCrossValues])
{
    // Parsing starts after the leading '@'. Each slot must start with a digit and be followed by
    // ',' or, after the fifth, '@'. A wrong separator returns the count including the slot just
    // read, so both '@1,2;3,4,5@' and '@1,2@' return 2.
    char const* p = text.c_str() + 1;
    int read = 0;
    for (; read < kCrossValues; ++read) {
        while (*p == ' ')
            ++p;
        if (*p < '0' || *p > '9')
            break;
        slots[read] = readParameterSlot(p, text);
        while (*p == ' ')
            ++p;
        if (*p != (read + 1 < kCrossValues ? ',' : '@'))
            return read + 1;
        ++p;
    }
    return read;
}

bool isSlotList(std::string const& text)
{
    // Only '@', blanks, digits and commas framed by '@' pass. Any other text is opened as a
    // coefficient file by new_cross.
    return text.size() >= 2 && text.front() == '@' && text.back() == '@' &&
           text.find_first_not_of("@ 0123456789,") == std::string::npos;
}

// Walks the phase-lock offsets of the dominant input: each flank of bins
// locked to a centre keeps the bins within k times its width of the centre.
class LockWalk {
public:
    LockWalk(grelm::Container::GrelmVectorDC<signed char> const& in,
             grelm::Container::GrelmVectorDC<signed char>& out, float k)
        : in(in), out(out), k(k)
    {
    }

    // Takes one bin. A positive offset opens or continues a left flank, and a negative one a right
    // flank. A zero closes the open flank at j and marks j as a centre with offset 0.
    void step(int j, int lastPhase)
    {
        int const o = in[j];
        if (o > 0) {
            // A positive offset after a right flank ends that flank at j and starts a new left
            // flank here.
            if (state == Right)
                writeRight(j);
            if (state != Left)
                start = j;
            state = Left;
        } else if (o < 0) {
            // A negative offset before any centre, or straight after a left flank, has no centre
            // to lock to, so the run stops. lastPhase only appears in the error text.
            if (state == Start || state == Left) {
                std::fprintf(stderr, "mixercross 2 : phase coding error center missing: %d end %d\n", j, lastPhase);
                MessageDie("\n*** ERROR: %s\n", LookupMessage("mixercross2"));
            }
            if (state == AfterZero)
                start = j;
            // Only the latest negative offset of a right flank is kept; writeRight derives its
            // limit from it.
            extent = o;
            state = Right;
        } else {
            finish(j);
            out[j] = 0;
            state = AfterZero;
        }
    }

    // Writes a flank still open at end (no zero after it).
    void finish(int end)
    {
        if (state == Right)
            writeRight(end);
        else if (state == Left)
            writeLeft(end);
    }

private:
    enum State { Start, AfterZero, Left, Right };

    // Scales an offset and rounds it: 6 with k 0.5 gives 3, and -6 gives -3.
    int limit(int offset) const { return static_cast<int>(std::nearbyint(static_cast<float>(offset) * k)); }

    // Zeroes the bins before the first whose offset is at most the scaled first offset, then
    // copies the rest. Example: offsets 6,5,4,3,2,1 with k 0.5 (limit 3) become 0,0,0,3,2,1.
    void writeLeft(int end)
    {
        int const L = limit(in[start]);
        bool copying = false;
        for (int i = start; i < end; ++i) {
            copying = copying || in[i] <= L;
            out[i] = copying ? in[i] : 0;
        }
    }

    // Copies offsets until the first one below the scaled extent, then zeroes the rest. Example:
    // -1 to -6 with k 0.5 (limit -3) become -1,-2,-3,0,0,0.
    void writeRight(int end)
    {
        int const L = limit(extent);
        bool zeroing = false;
        for (int i = start; i < end; ++i) {
            zeroing = zeroing || in[i] < L;
            out[i] = zeroing ? 0 : in[i];
        }
    }

    grelm::Container::GrelmVectorDC<signed char> const& in;
    grelm::Container::GrelmVectorDC<signed char>& out;
    float k;
    State state = Start;
    int start = 0;
    int extent = 0;
};

void clearLocks(DataFrame* out)
{
    // Used whenever no input's locks are taken: every offset and every phase of out become 0.
    std::fill(out->mSyncOffset.begin(), out->mSyncOffset.end(), static_cast<signed char>(0));
    for (int i = 0; i < out->mPha.size(); ++i)
        out->mPha[i] = 0;
}

// The amplitude below which a masked bin of s loses its mark: between the
// smallest and the largest masked amplitude on a log scale, the lower the
// more s dominates.
float maskThreshold(DataFrame const& s, float k)
{
    float largest = 0;
    float smallest = std::numeric_limits<float>::max();
    bool any = false;
    for (int j = 0; j < s.mBinMask.size() && j < s.mAmp.size(); ++j) {
        if (!s.mBinMask[j])
            continue;
        any = true;
        largest = std::max(largest, s.mAmp[j]);
        smallest = std::min(smallest, s.mAmp[j]);
    }
    // With no masked bin, a zero largest amplitude or all masked amplitudes equal, this returns 0.
    // Then only masked bins with amplitude 0 or below lose their mark.
    if (!any || !(largest > 0) || !(smallest < largest))
        return 0;
    // Both ends are floored at FLT_EPSILON before the log. Example: smallest 0.01, largest 1 and k
    // 0.5 give exp(ln 0.01 * 0.5) = 0.1; k 1 gives the smallest and k 0 the largest.
    double const lo = std::log(std::max(kEps, smallest));
    double const hi = std::log(static_cast<double>(std::max(kEps, largest)));
    return static_cast<float>(std::exp(lo + (hi - lo) * (1.0 - k)));
}

void transferLocks(DataFrame const* in1, DataFrame const* in2, DataFrame* out, float c2, float c3, float psScale)
{
    auto& sync = out->mSyncOffset;
    // The output lock vector takes the longer input's length. Entries past the dominant input's
    // locks are zeroed at the end.
    int const size = std::max(in1->mSyncOffset.size(), in2->mSyncOffset.size());
    sync.resize(size);
    // R is in1's share of the frequency weights. Locks are taken only when R exceeds 1-Q (in1) or
    // falls below Q (in2). Example: c2 0.9, c3 0.1 and Q 0.3 give R 0.9 > 0.7, so in1 dominates
    // with w 0.9 and k = (0.3-1+0.9)/0.3 ≈ 0.67. k is 0 at the threshold and 1 at w 1.
    float const R = c2 / (c2 + c3);
    float const Q = psScale;
    if (Q <= R && R <= 1 - Q) {
        clearLocks(out);
        return;
    }
    bool const first = R > 1 - Q;
    DataFrame const& S = first ? *in1 : *in2;
    float const w = first ? R : 1 - R;
    float const k = (Q - 1 + w) / Q;
    for (int i = 0; i < out->mPha.size() && i < S.mPha.size(); ++i)
        out->mPha[i] = S.mPha[i];
    out->mBinMask = S.mBinMask;
    float const B = maskThreshold(S, k);
    auto const& lock = S.mSyncOffset;
    int const n = std::min(lock.size(), size);
    LockWalk walk(lock, sync, k);
    for (int j = 0; j < n; ++j) {
        // A masked bin keeps its mark only when its amplitude is above the threshold B.
        if (!out->mBinMask.empty() && j < out->mBinMask.size() && out->mBinMask[j] && B >= S.mAmp[j])
            out->mBinMask[j] = false;
        walk.step(j, S.mPha.size() - 1);
    }
    // Closes a flank still open after the last bin, then zeroes offsets beyond the dominant
    // input's locks.
    walk.finish(n);
    std::fill(sync.begin() + n, sync.end(), static_cast<signed char>(0));
}

} // namespace

void crossMix(DataFrame const* in1, DataFrame const* in2, DataFrame* out, float c0, float c1, float c2, float c3,
              float c4, float e, float psScale)
{
    // An exponent within 10 FLT_EPSILON of 1 uses the plain product and skips pow. Example: a1 2,
    // a2 3 and c4 0.5 give a cross term of 3.
    bool const product = std::fabs(e - 1) < 10 * kEps;
    // The loop runs over out's amplitudes, so both inputs must hold at least as many. Frequencies
    // below are sized by in2 instead.
    for (int i = 0; i < out->mAmp.size(); ++i) {
        float const a1 = in1->mAmp[i];
        float const a2 = in2->mAmp[i];
        float const cross = product ? c4 * a1 * a2 : c4 * std::pow(a1 * a2, e);
        out->mAmp[i] = c0 * a1 + c1 * a2 + cross;
    }
    int const bins = in2->mFreq.size();
    out->mFreq.resize(bins);
    out->mFreq.setColumn(in2->mFreq.isColumn());
    for (int i = 0; i < bins; ++i)
        out->mFreq[i] = c2 * in1->mFreq[i] + c3 * in2->mFreq[i];
    // Locks are taken only when in1 is of the eLINAMPFREQPS representation and c2 + c3 is
    // positive, because transferLocks divides by that sum.
    if ((in1->mCode & eMULTI_REP) == eLINAMPFREQPS && c2 + c3 > kEps)
        transferLocks(in1, in2, out, c2, c3, psScale);
    else
        clearLocks(out);
    // Phase 0 is mixed after the transfer, so it overrides the copied or cleared value there.
    if (out->mPha.size() > 0)
        out->mPha[0] = c2 * in1->mPha[0] + c3 * in2->mPha[0];
}

int SPCross::fct_read(Module_Mixer* mixer)
{
    if (!readLine(kCrossValues))
        return -1;
    // With an "lpc" first analyser, the second and fourth values read are set to 0.
    if (mixer->mGlobals && mixer->mGlobals->analyseur[0].kind == "lpc") {
        mNextValues[1] = 0;
        mNextValues[3] = 0;
    }
    return 1;
}

void SPCross::fct_print(Module_Mixer* mixer)
{
    ComplexMessage("\n%s\n", LookupMessage("mixer-cross:moduletype"));
    if (mCoefFile) {
        ComplexParamMess(LookupMessage("mixer:fromfile"), mCoefFileName);
    } else {
        print_amp_coeffs(mixer);
        print_phase_coeffs(mixer);
        print_cross_coeff(mixer);
    }
    ComplexParamMess(LookupMessage("mixer-cross:spsscale"), static_cast<double>(mPsScale));
    // A slot-bound exponent prints an unbounded range, and a recorded one with several values its
    // minimum and maximum. Otherwise it prints the value at time 0 with no run-time slots.
    if (mAmpExponent.mSlot >= 0) {
        double const inf = std::numeric_limits<double>::infinity();
        ComplexParamMess(LookupMessage("mixer-cross:amp2exp2"), -inf, inf);
    } else if (mAmpExponent.mRecord && mAmpExponent.mValues.size() > 1) {
        auto const& v = mAmpExponent.mValues;
        auto const [lo, hi] = std::minmax_element(v.begin(), v.end());
        ComplexParamMess(LookupMessage("mixer-cross:amp2exp2"), static_cast<double>(*lo), static_cast<double>(*hi));
    } else {
        ParameterHandler<false>::Local none;
        ComplexParamMess(LookupMessage("mixer-cross:amp2exp"), static_cast<double>(mAmpExponent(0.0, none)));
    }
}

int SPCross::fct_copy(Module_Mixer*)
{
    copyNext(kCrossValues);
    return 1;
}

int SPCross::fct_interpol(Module_Mixer* mixer)
{
    interpolate(mixer, kCrossValues);
    return 1;
}

int SPCross::fct_ad(Module_Mixer* mixer, DataFrame* in1, DataFrame* in2, DataFrame* out)
{
    // The exponent is read at the mixer's current time from the frame's run-time parameters. It is
    // floored at FLT_EPSILON, so pow never gets a zero or negative exponent.
    float const e = std::max(mAmpExponent(mixer->mCurrentTime, in1->mRtParams), kEps);
    crossMix(in1, in2, out, mixer->mAmpConst1, mixer->mAmpConst2, mixer->mPhaseConst1, mixer->mPhaseConst2,
             mixer->mCrossFactor, e, mPsScale);
    return 0;
}

Module_Mixer* new_cross(Globals* globals, char const* coefficients, Parametres* params, int channel)
{
    std::unique_ptr<Module_Mixer> mixer(new_mixer(globals, params, channel));
    mixer->mName = "spectral cross mixing module";
    auto* model = new SPCross;
    mixer->mModel = model;
    model->mPsScale = params->crossPhaseSync;
    auto& rt = globals->rtParams;
    // The handler grows the run's slots as a vector of its own kind.
    ParameterHandler<false>::Local slots;
    // The run's parameters are copied in and the exponent may add slots. The grown list is then
    // copied back into globals->rtParams.
    slots.resize(rt.size());
    std::copy(rt.begin(), rt.end(), slots.begin());
    model->mAmpExponent.mText = params->crossExponent;
    model->mAmpExponent.init_from_local(slots, channel, 0.5f);
    rt.resize(slots.size());
    std::copy(slots.begin(), slots.end(), rt.begin());
    if (!coefficients)
        return mixer.release();
    std::string const text = coefficients;
    model->mCoefFileName = coefficients;
    if (!isSlotList(text)) {
        model->openCoefficients(mixer.get(), coefficients, kCrossValues);
        return mixer.release();
    }
    int list[kCrossValues] = {};
    // Fewer than five slots stops the run.
    if (readSlotList(text, list) < kCrossValues)
        MessageDie("\n*** ERROR: %s\n", LookupMessage("mixer:fileempty"));
    mixer->mCoefSlots.assign(list, list + kCrossValues);
    // rt grows with NaN to cover the highest slot; slots 3 to 7 give 8 entries. Each listed slot
    // then starts at the mixer's current value for that coefficient.
    int const largest = *std::max_element(list, list + kCrossValues);
    if (rt.size() < largest + 1)
        rt.resize(largest + 1, std::numeric_limits<double>::quiet_NaN());
    for (int i = 0; i < kCrossValues; ++i)
        rt[list[i]] = mixer->coefficient(i);
    return mixer.release();
}

char const* version_mixer_cross()
{
    return "mixer-cross 2.99.94";
}
