/*
 * Resamples a stream of sample frames of code 0x1000 to a new rate, optionally following a
 * transposition that varies within each frame. connect fixes the rate range, designs one
 * Kaiser-windowed lowpass for the lowest ratio and builds polyphase kernel sets whose cutoffs step
 * up toward π. Modules share these sets through a mutex-guarded store. Each run appends the
 * frame's samples to an input buffer and cuts its time map into queued segments measured in input
 * samples. resampleSegments walks that queue with a position quadratic in the output index, and
 * emit passes on only samples of completed segments and shifts consumed input out.
 */
#include "analysis/Module_Resampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <new>
#include <vector>

#include "analysis/ResamplerDesign.h"
#include "grelm/FloatLanes.h"
#include "framework/Connexion.h"
#include "framework/Globals.h"
#include "framework/Module_Canal.h"
#include "grelm/BreakPointDesc.h"
#include "grelm/LangMessages.h"

namespace qvx_internal {
std::mutex mutex_convolution_kernel;
}

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double EPS_SREAL = 1.1920929e-07;
constexpr double kDoubleEps = 2.220446049250313e-16;
// A start position meaning unset: appendInput then takes the buffer start from the first frame's
// first map time.
constexpr std::int64_t kUnsetStart = -4611686018427387904LL;

// The one published kernel block of the process and the design it was made
// for. Every look and every write happens under the mutex: a module that
// publishes while another compares would otherwise be read half-written.
struct KernelStore {
    std::vector<float> block;
    int size = 0;
    float minThetaCut = 0.f;
    float maxThetaCut = 0.f;

    // Cutoffs are compared after rounding to float, the precision they are stored at, so a design
    // recomputed in double with the same values matches.
    bool holds(int n, double minCut, double maxCut) const
    {
        return n == size && static_cast<float>(minCut) == minThetaCut && static_cast<float>(maxCut) == maxThetaCut;
    }
};

KernelStore& kernelStore()
{
    static KernelStore store;
    return store;
}

// The exchange lets only the first overrun of the process, across every module, print its warning.
std::atomic<bool> overrunWarned{false};

// These keys hold a blank after the area and are looked up exactly so; the
// catalogue cannot hold such a key, so the lookup gives the key itself.
char const kFirstOverflow[] = "resampler:cacheoverflow";
char const kAppendOverflow[] = "resampler: cacheoverflow";
char const kEndOverflow[] = "resampler: cacheoverflowatend";
char const kOverrun[] = "resampler: antialiasing filter overrun\n";

// Reached when the output buffer or connection cannot hold the samples; it ends the program.
[[noreturn]] void bufferFull() { MessageDie("\n*** ERROR: %s\n", LookupMessage("resampler:bufsize")); }

} // namespace

ModuleID Module_Resampler::mResamplerID;

Module_Resampler::Module_Resampler(Globals* globals, int channel)
    : Module(globals, 1280, 4096, channel, 0), mWindow(grelm::allocator::aligned_allocator<float>())
{
    mBPDesc = &globals->breakPointDesc;
    if (globals->inputBoundsChannel)
        mChannelStart = &globals->inputBoundsChannel->mStartSample;
}

Module_Resampler::~Module_Resampler() = default;

// Types are told apart by the address of their static ID, not by its contents.
Module* Module_Resampler::matchesType(ModuleID const& id) { return &id == &mResamplerID ? this : nullptr; }

void Module_Resampler::init(double newRate, bool transposition, float stopAttenuation, float transpositionBound,
                            long long startPosition)
{
    mRequestedRate = newRate;
    mTransposition = transposition;
    mStopAtt = stopAttenuation;
    mTranspBound = transpositionBound;
    // Buffer start and output position begin at the given sample, and so do the segment chain and
    // the last input position, in double.
    mBufferStart = mOutPos = startPosition;
    mLastInPos = mQueuedEnd = static_cast<double>(startPosition);
    mFracPos = 0;
    mSegIndex = 0;
    mFirstFrame = true;
    mEndExtended = false;
}

Module* new_resampler(Globals* g, int channel)
{
    Module_Resampler* m = nullptr;
    try {
        m = new Module_Resampler(g, channel);
    } catch (std::bad_alloc const& e) {
        MessageDie(LookupMessage("general:bad_alloc"), "new_resampler", e.what());
    }
    m->mKind = MODULE_BI;
    m->mName = "temporal resampling module";
    Parametres const& p = g->parametres;
    // Without input bounds, the stream starts at sample 0.
    long long const start = m->mChannelStart ? *m->mChannelStart : 0;
    m->init(p.resampleRate, p.transpositionGiven, static_cast<float>(p.resampleSourceRate),
            static_cast<float>(p.resampleTargetRate), start);
    return m;
}

void Module_Resampler::setRateRange(double inputRate)
{
    // A requested rate wins; otherwise the module keeps the input's rate.
    double const rate = mRequestedRate > 0 ? mRequestedRate : inputRate;
    if (!mTransposition) {
        // Without a requested rate the input's own: a rate of 0 would make every step infinite.
        mNewRate = mFilterRate = mMinNewRate = mMaxNewRate = rate;
        return;
    }
    BPF const& P = (*mBPDesc)[BP_TRANSPOSITION];
    BPF const& Q = (*mBPDesc)[BP_TRANSPOSITION_NC];
    auto plus = [](double a, double b) { return a + b; };
    // The transposition at time 0 adds both curves in cents, an empty curve counting 0. The filter
    // rate is the rate lowered by that amount, so +1200 cents halves it.
    double const atStart = (P.empty() ? 0.0 : P(0.0, true)) + (Q.empty() ? 0.0 : Q(0.0, true));
    mNewRate = rate;
    mFilterRate = rate * std::pow(2.0, -atStart / 1200);
    ModulationParams const& mod = mGlobals->parametres.pitchModulation;
    // A modulation depth widens the range only when a modulation frequency is set.
    double const m = mod.minFreq > 0 ? mod.maxDepth : 0.0;
    double const highest = mBPDesc->readBPmaxval(BP_TRANSPOSITION, BP_TRANSPOSITION_NC, plus);
    double const lowest = mBPDesc->readBPminval(BP_TRANSPOSITION, BP_TRANSPOSITION_NC, plus);
    // The range always covers the bound. With rate 48000, highest 1200 cents, no modulation and
    // bound 0, the lowest rate is 24000; if lowest is above 0, the highest rate stays 48000.
    mMinNewRate = rate * std::pow(2.0, -std::max(highest + m, mTranspBound) / 1200);
    mMaxNewRate = rate * std::pow(2.0, -std::min(lowest - m, mTranspBound) / 1200);
}

DataFrame* Module_Resampler::connect(DataFrame* in)
{
    mKind = MODULE_BI;
    // Only frames of code 0x1000 are accepted; anything else is fatal.
    if (in->mCode != 0x1000)
        MessageDie("\n*** ERROR: %s\n", LookupMessage("resampler:connectformaterror"));
    mOldRate = in->mSampleRate;
    setRateRange(mOldRate);

    // The filter is designed for the smallest output-to-input ratio, the narrowest band the
    // transposition can need.
    ResamplerDesign const d = designResamplerFilter(mStopAtt, mMinNewRate / mOldRate);
    mFilterOver = d.filterOver;
    mKaiserBeta = d.kaiserBeta;
    mTransition = d.transition;
    mHalfLength = d.halfLength;
    mStopAtt = d.stopAtt;

    int const h = mHalfLength;
    int const capacity = in->mConnLimit;
    // Twice the filter half-length plus what a full input can become at the highest rate. For
    // example, h 32, capacity 1024 and equal rates give 2 × (32 + 2048) = 4160.
    mConnectionSize = 2 * (h + static_cast<int>(std::ceil(2.0 * capacity * mMaxNewRate / mOldRate)));
    DataFrame* out = new_connexion(mConnectionSize, 0x1000, false, DataFrame::Allocator{});
    out->mWriter = this;
    mOutput = out;
    mvOutBuffer.resize(mConnectionSize);
    std::fill(mvOutBuffer.begin(), mvOutBuffer.end(), 0.f);
    mPendingOut = 0;
    // Room for filter history on both sides plus two full inputs.
    mvInBuffer.resize(4 * h + 2 * capacity + 2);
    std::fill(mvInBuffer.begin(), mvInBuffer.end(), 0.f);
    // The first h slots are zero history ahead of the first sample until appendInput replaces
    // them.
    mInFill = h;
    // The output time map holds a point per segment that a frame completes.
    out->mMapTimes.reserve(64);
    out->mTranspMap.reserve(64);
    out->mStretch.reserve(64);
    mGlobals->reserveHeader(*out);
    Module::connect(in);
    // Each queued segment keeps its own time map of at least two points.
    mSegMapPoints = std::max(static_cast<int>(mInput->mMapTimes.capacity()), 2);
    mConnectLengthening = mGlobals->stepLengthening();
    reserveForRange();
    setup_convolution_kernels(mPublishKernels);
    out->mSampleRate = mNewRate;
    return in;
}

// A segment per point of the input's time map, held until the output passes
// it: a fall of the transposition lengthens what each block brings, so the
// records and their maps are sized for the lowest.
void Module_Resampler::reserveForRange()
{
    int const points = mSegMapPoints;
    double const lengthening = std::max(mConnectLengthening, mGlobals->rangeLengthening());
    // Segments wait until the output passes them: a lengthening of 1.5 keeps room for ceil(3) + 2
    // = 5 blocks of map points.
    int const blocks = static_cast<int>(std::ceil(2 * lengthening)) + 2;
    reserveSegments(mSegRoom, blocks * points, points, static_cast<int>(mGlobals->rtParams.size()));
}

void Module_Resampler::setup_convolution_kernels(bool publish)
{
    double const ratio = mMinNewRate / mOldRate;
    // Cutoffs are in radians per input sample. A downward ratio of 0.5 makes the lowest π/2, and
    // the sets step from there by a twentieth of the gap to π. A negligible gap leaves the step at
    // 0, and then only set 0 is used.
    mMinThetaCut = ratio < 1 ? kPi * ratio : kPi;
    mMaxThetaCut = kPi;
    mThetaCutStep = kPi - mMinThetaCut > 1.3951473992034527e-14 ? 0.05 * (kPi - mMinThetaCut) : 0.0;
    int const F = mFilterOver;
    int const h = mHalfLength;
    // Each phase holds S = 2h + 3 taps, one more than the 2h + 2 that interpolate reads, so phase
    // 0 can be read one tap on inside the set. T covers every set and phase.
    int const S = 2 * h + 3;
    int const T = kKernelSets * F * S;
    try {
        mKernelBlock.resize(T);
    } catch (std::bad_alloc const& e) {
        MessageDie(LookupMessage("general:bad_alloc"), "resampler::setup_convolution_kernels", e.what());
    }
    std::fill(mKernelBlock.begin(), mKernelBlock.end(), 0.f);
    for (int k = 0; k < kKernelSets; ++k)
        mKernels[k] = mKernelBlock.data() + static_cast<std::size_t>(k) * F * S;

    {
        std::lock_guard<std::mutex> const lock(qvx_internal::mutex_convolution_kernel);
        KernelStore const& store = kernelStore();
        // A published block with the same size and cutoffs is copied whole instead of designed;
        // the window is then set by name only, which is what print shows.
        if (store.holds(T, mMinThetaCut, mMaxThetaCut)) {
            std::copy(store.block.begin(), store.block.end(), mKernelBlock.begin());
            mWindow.init("kaiser");
            return;
        }
    }

    // The prototype lowpass spans F(2h + 1) points of the oversampled grid, with M points on each
    // side of its centre.
    int const L = F * (2 * h + 1);
    mWindow.init("kaiser", L, static_cast<float>(mKaiserBeta));
    auto const& w = mWindow.window();
    int const M = (L - 1) / 2;
    std::vector<float> g(M + 1);
    // Every set is designed, with or without transposition: a block published
    // without transposition serves a module with it too.
    for (int k = 0; k < kKernelSets; ++k) {
        float* set = mKernelBlock.data() + static_cast<std::size_t>(k) * F * S;
        // The cutoff is lowered by half the transition band, so that the band ends at the set's
        // nominal cutoff.
        float const theta = static_cast<float>(mMinThetaCut + k * mThetaCutStep - mTransition / 2.0);
        // g is the windowed sinc at oversampled offset i, and g[0] is its limit at 0. Values at or
        // below the smallest normal float are stored as 0.
        g[0] = static_cast<float>(theta * static_cast<double>(w[M]) / kPi);
        for (int i = 1; i <= M; ++i) {
            double const v = w[M + i] * std::sin(i * static_cast<double>(theta) / F) / (i * kPi / F);
            g[i] = std::fabs(v) <= 1.1754944e-38 ? 0.f : static_cast<float>(v);
        }
        float sum = 0.f;
        for (int i = 1; i <= M; ++i)
            sum += g[i];
        // Scaling makes all 2M + 1 taps sum to F, so each of the F phases, one tap in F, sums to
        // about 1 and passes a constant unchanged.
        float const scale = static_cast<float>(F / (g[0] + 2.0 * sum));
        for (int i = -M; i <= M; ++i) {
            // Offset i lands at n = (h + 1)F + i, stored as phase n mod F and tap n / F. For i = 0
            // that is phase 0, tap h + 1, the centre that appendInput aligns with the current
            // input sample.
            int const n = (h + 1) * F + i;
            set[(n % F) * S + n / F] = g[std::abs(i)] * scale;
        }
    }
    if (!publish)
        return;
    std::lock_guard<std::mutex> const lock(qvx_internal::mutex_convolution_kernel);
    KernelStore& store = kernelStore();
    // Checked again under the lock: another module may have published the same design since the
    // first look, and then the stored block stays.
    if (store.holds(T, mMinThetaCut, mMaxThetaCut))
        return;
    store.block.assign(mKernelBlock.begin(), mKernelBlock.end());
    store.size = T;
    store.minThetaCut = static_cast<float>(mMinThetaCut);
    store.maxThetaCut = static_cast<float>(mMaxThetaCut);
}

// Picks the set whose cutoff is at or below the rate's. With input 48000, minimum cut π/2 and step
// π/40, a rate of 36000 gives cut 3π/4, and (π/4)/(π/40) truncates to about set 10. Rates at or
// above the input's use π.
int Module_Resampler::get_antialiasing_filter(double rate)
{
    if (mThetaCutStep <= 0)
        return 0;
    double const cut = rate < mOldRate ? kPi * rate / mOldRate : kPi;
    int k = static_cast<int>((cut - mMinThetaCut) / mThetaCutStep);
    if (k < 0)
        k = 0;
    // Past the last set, the warning is given once per process and the last set is used.
    if (k > kKernelSets - 1) {
        if (!overrunWarned.exchange(true))
            ComplexWarning("\n*** WARNING: %s\n", LookupMessage(kOverrun));
        k = kKernelSets - 1;
    }
    return k;
}

// Positions in a segment follow pos(n) = C + Bn + An² for output index n, with a step rising
// linearly from b to e. A = (e² − b²)/4D and length 2D/(b + e) give pos(length) = C + D and a
// final step of e. For D 300, b 1, e 2: length 200, A 0.0025, and 200 + 0.0025 × 40000 = 300.
void Module_Resampler::set_resampling_parameters_abc()
{
    SegInfo const& seg = *mSegQueue.front();
    double const D = seg.mEnd - seg.mStart;
    auto const& dil = seg.mHeader.mTranspMap;
    mCoefC = seg.mStart;
    if (mTransposition) {
        if (dil.empty())
            grelm::GrelmError("min/max_elem called for empty vector \n");
        // The factors come from the segment's two-point map, scaled by input rate over requested
        // rate when a rate was requested.
        double const r = mRequestedRate > 0 ? mOldRate / mRequestedRate : 1.0;
        double const b = dil[0] * r;
        double const e = dil[dil.size() - 1] * r;
        // A segment shorter than double epsilon advances nothing, and its length D, below one
        // output, closes it as soon as it is reached.
        if (D >= kDoubleEps) {
            mCoefA = (e * e - b * b) / (4 * D);
            mCoefB = b;
            mSegLength = 2 * D / (b + e);
        } else {
            mCoefA = mCoefB = 0;
            mSegLength = D;
        }
        // The segment's largest factor lowers the filter rate, choosing the narrowest cutoff that
        // segment needs.
        mFilterRate = outputRate() / *std::max_element(dil.begin(), dil.end());
        return;
    }
    // Without transposition the step is constant: 48000 to 32000 gives B = 1.5, and a segment of
    // 300 input samples lasts 200 outputs.
    mCoefA = 0;
    mCoefB = mOldRate / mNewRate;
    mSegLength = D / mCoefB;
    if (D < kDoubleEps) {
        mCoefB = 0;
        mSegLength = D;
    }
}

void Module_Resampler::appendSegment(DataFrame const& in, double length, double factor, int from, int to,
                                     double stretch)
{
    SegInfo* seg = pushSegment(mSegQueue, mSegRoom, in);
    // Segments chain end to end from mQueuedEnd, each starting where the last queued one ended, in
    // input samples.
    seg->mStart = mQueuedEnd;
    seg->mEnd = mQueuedEnd + length;
    seg->mFactor = factor;
    FrameHeaderBase& h = seg->mHeader;
    h.mWindowLen = -1;
    h.mTransposition = -1.0;
    h.mStretch.resize(1);
    h.mStretch[0] = stretch;
    double const t0 = in.mMapTimes[from], t1 = in.mMapTimes[to];
    // A transposition map shorter than the time map repeats its last value.
    double const f0 = in.mTranspMap[std::min(from, in.mTranspMap.size() - 1)];
    double const f1 = in.mTranspMap[std::min(to, in.mTranspMap.size() - 1)];
    h.mMapTimes.resize(2);
    h.mMapTimes[0] = t0;
    h.mMapTimes[1] = t1;
    h.mTranspMap.resize(2);
    h.mTranspMap[0] = f0;
    h.mTranspMap[1] = f1;
    for (auto* v : {&h.mStretch, &h.mMapTimes, &h.mTranspMap}) {
        v->setColumn(false);
        v->setText(false);
    }
    mQueuedEnd += length;
}

void Module_Resampler::cutSegments(DataFrame const& in)
{
    auto const& times = in.mMapTimes;
    auto const& st = in.mStretch;
    int const T = times.size();
    if (T < 1 || in.mTranspMap.empty())
        return;
    // The running time in input samples gives how far the input advanced since the last frame. The
    // last position never goes back, so a repeated time advances 0.
    double const t = mOldRate * in.mRunningTime;
    double const adv = std::max(t - mLastInPos, 0.0);
    mLastInPos = std::max(mLastInPos, t);
    double const span = times[T - 1] - times[0];
    auto stretchAt = [&st](int i) { return st.empty() ? 1.0 : st[std::min(i, st.size() - 1)]; };
    // A time map of no width yields one segment covering the whole advance, scaled by the last
    // stretch.
    if (std::fabs(span) <= EPS_SREAL) {
        if (adv > 0)
            appendSegment(in, adv * stretchAt(st.size() - 1), 1.0, 0, T - 1, stretchAt(st.size() - 1));
        return;
    }
    auto const& counts = in.mAuxI;
    int total = 0;
    for (int c : counts)
        total += c;
    // When the counts in mAuxI add up to the map's intervals, each interval takes its group's
    // factor from mAuxD and its length from its own width. Otherwise intervals share the advance
    // by width: times 0, 0.01 and 0.03 with an advance of 480 give 160 and 320, times the stretch.
    bool const subSegments = counts.size() > 0 && total == T - 1;
    int sub = 0, left = subSegments ? counts[0] : 0;
    for (int i = 0; i + 1 < T; ++i) {
        double factor = 1.0;
        if (subSegments) {
            // Exhausted groups are skipped, and a zero-width interval still uses up its count
            // before being dropped.
            while (left == 0 && sub + 1 < counts.size())
                left = counts[++sub];
            factor = in.mAuxD[sub];
            --left;
        }
        if (times[i] == times[i + 1])
            continue;
        double const part = times[i + 1] - times[i];
        double const length = (subSegments ? part * mOldRate * factor : part * adv / span) * stretchAt(i);
        appendSegment(in, length, factor, i, i + 1, stretchAt(i));
    }
}

// Grows to the need or to twice the size, whichever is larger, zero-filling the new part and
// warning with the given key.
void Module_Resampler::growInput(int need, char const* key)
{
    if (need <= mvInBuffer.size())
        return;
    ComplexWarning("\n*** WARNING: %s\n", LookupMessage(key));
    int const old = mvInBuffer.size();
    mvInBuffer.resize(std::max(need, 2 * old));
    std::fill(mvInBuffer.begin() + old, mvInBuffer.end(), 0.f);
}

// The inner products run in four interleaved partial sums: one chain of
// additions per output sample was what bounded the resampler's speed.
float Module_Resampler::interpolate(int kernel, int E, double frac) const
{
    // Output at input position E + frac, reading taps from buffer index E on. A zero fraction uses
    // phase 0 alone; otherwise two neighbouring phases are blended. With F 4 and frac 0.3, pos 2.8
    // weights phases 2 and 3 by 0.2 and 0.8. A fraction of 1 or more uses phase 0.
    int const F = mFilterOver;
    int const S = 2 * mHalfLength + 3;
    int const taps = 2 * mHalfLength + 2;
    int const whole = taps & ~3;
    float const* set = mKernels[kernel];
    float const* x = mvInBuffer.data() + E;
    if (frac < kDoubleEps) {
        grelm::FloatLanes sum = {0.f, 0.f, 0.f, 0.f};
        for (int j = 0; j < whole; j += 4)
            sum += grelm::loadLanes(set + j) * grelm::loadLanes(x + j);
        float y = grelm::laneSum(sum);
        for (int j = whole; j < taps; ++j)
            y += set[j] * x[j];
        return y;
    }
    double const pos = frac < 1 ? F * (1 - frac) : 0.0;
    int const H = static_cast<int>(std::floor(pos));
    double const d = pos - H;
    float const* k0 = set + H * S;
    // The phase after the last is phase 0 one tap on.
    float const* k1 = H + 1 == F ? set + 1 : set + (H + 1) * S;
    grelm::FloatLanes l0 = {0.f, 0.f, 0.f, 0.f}, l1 = {0.f, 0.f, 0.f, 0.f};
    for (int j = 0; j < whole; j += 4) {
        grelm::FloatLanes const v = grelm::loadLanes(x + 1 + j);
        l0 += grelm::loadLanes(k0 + j) * v;
        l1 += grelm::loadLanes(k1 + j) * v;
    }
    float s0 = grelm::laneSum(l0), s1 = grelm::laneSum(l1);
    for (int j = whole; j < taps; ++j) {
        s0 += k0[j] * x[1 + j];
        s1 += k1[j] * x[1 + j];
    }
    return static_cast<float>(s0 * (1 - d) + s1 * d);
}

int Module_Resampler::run(bool)
{
    // The header is copied from the input on each call, then the parts describing the output are
    // rewritten.
    DataFrame const& in = *mInput;
    DataFrame& out = *mOutput;
    static_cast<FrameHeaderBase&>(out) = in;
    out.mCode = in.mCode;
    out.mWriterType = in.mWriterType;
    mOldRate = in.mSampleRate;
    // The header copy brought the input's rate; the samples are at the output's.
    out.mSampleRate = outputRate();
    if (!in.mEndOfData)
        appendInput(in);

    out.resize(0, false);
    out.mWindowLen = 0;
    out.mMapTimes.clear();
    out.mTranspMap.clear();
    out.mStretch.clear();
    out.mEndOfData = false;
    // With nothing queued, the call ends the data if the input did, and otherwise returns 1 with
    // no samples.
    if (mSegQueue.empty()) {
        out.mEndOfData = in.mEndOfData;
        return in.mEndOfData ? -1 : 1;
    }
    set_resampling_parameters_abc();
    // The output rate follows the front segment's starting step.
    mNewRate = mOldRate / mCoefB;
    // The end is padded only once, at the first end-of-data frame.
    if (in.mEndOfData && !mEndExtended)
        extendEnd();

    // These are working copies; emit stores them back along with the consumed input.
    double n = mSegIndex;
    double pos = mFracPos;
    int E = 0;
    int const emitted = resampleSegments(out, E, pos, n);
    emit(out, emitted, E, pos, n);
    return 0;
}

void Module_Resampler::appendInput(DataFrame const& in)
{
    int const h = mHalfLength;
    // The header's count: the input channel's first chunk is empty but
    // keeps the room of its ring, and those stale samples would take the
    // place of the first input, delaying everything by a chunk.
    int const count = std::clamp(static_cast<int>(in.mWindowLen), 0, static_cast<int>(in.mBD.size()));
    // When the start was left unset, the first frame's first map time, in input samples, fixes it.
    if (mFirstFrame && !in.mMapTimes.empty() && mBufferStart == kUnsetStart) {
        mBufferStart = mOutPos = static_cast<std::int64_t>(mOldRate * in.mMapTimes[0]);
        mLastInPos = mQueuedEnd = static_cast<double>(mBufferStart);
    }
    // The first frame with samples fills h + 1 history slots with its first sample. The filter
    // then starts on a held value rather than zeros, and that sample lands at index h + 1, the
    // kernel centre for E = 0.
    if (mFirstFrame && count > 0) {
        mFirstFrame = false;
        mInFill = h + 1;
        growInput(h + 1 + count, kFirstOverflow);
        std::fill(mvInBuffer.begin(), mvInBuffer.begin() + h + 1, in.mBD[0]);
    }
    cutSegments(in);
    growInput(mInFill + count, kAppendOverflow);
    std::copy(in.mBD.begin(), in.mBD.begin() + count, mvInBuffer.begin() + mInFill);
    mInFill += count;
}

void Module_Resampler::extendEnd()
{
    mEndExtended = true;
    // Pads past the last sample by h plus ten steps, holding its value so the filter can reach the
    // end: h 32 and B 1.5 give 47.
    int const extra = static_cast<int>(mHalfLength + (mCoefB > 1 ? 10 * mCoefB : 10));
    float const last = mvInBuffer[std::max(mInFill - 1, 0)];
    int const need = mInFill + extra;
    if (need > mvInBuffer.size()) {
        ComplexWarning("\n*** WARNING: %s\n", LookupMessage(kEndOverflow));
        mvInBuffer.resize(need);
    }
    std::fill(mvInBuffer.begin() + mInFill, mvInBuffer.begin() + need, last);
    mInFill = need;
}

int Module_Resampler::resampleSegments(DataFrame& out, int& E, double& pos, double& n)
{
    // inc is pos(n + 1) − pos(n) = (2n + 1)A + B; adding 2A after each output keeps it so without
    // squaring n.
    double inc = (2 * n + 1) * mCoefA + mCoefB;
    int kernel = get_antialiasing_filter(mFilterRate);
    SegInfo const* front = mSegQueue.front();
    out.mMapTimes.push_back(front->mHeader.mMapTimes[0]);
    out.mTranspMap.push_back(front->mHeader.mTranspMap[0]);
    // Input must reach past E by the taps read plus a small margin. The 5 / F term is integer
    // division and adds nothing when F exceeds 5.
    int const margin = 2 * mHalfLength + 5 / mFilterOver + 3;
    int emitted = 0;
    bool stop = false;
    while (!stop && !mSegQueue.empty() && E + margin < mInFill) {
        float const y = interpolate(kernel, E, pos - E);
        if (mPendingOut >= mvOutBuffer.size())
            bufferFull();
        mvOutBuffer[mPendingOut++] = y;
        n += 1;
        pos += inc;
        inc += 2 * mCoefA;
        while (!mSegQueue.empty() && n >= mSegLength) {
            SegInfo const* seg = mSegQueue.front();
            FrameHeaderBase const& sh = seg->mHeader;
            out.mMapTimes.push_back(sh.mMapTimes[sh.mMapTimes.size() - 1]);
            out.mStretch.push_back(sh.mStretch[0]);
            out.mTranspMap.push_back(sh.mTranspMap[sh.mTranspMap.size() - 1]);
            out.mTime = sh.mTime;
            out.mRunningTime = sh.mRunningTime;
            // pos moves by pos(L) − pos(n), back to exactly where the segment ends, and n keeps
            // the overshoot into the next segment.
            double const L = mSegLength;
            pos += mCoefB * (L - n) + mCoefA * (L - n) * (L + n);
            n -= L;
            mSegQueue.pop_front();
            if (mSegQueue.empty()) {
                // Past half a sample beyond the last segment's end the sample belongs to the next.
                if (n >= 0.5)
                    --mPendingOut;
            } else {
                set_resampling_parameters_abc();
                // pos restarts from the next segment's start, relative to the buffer's first
                // sample, advanced by the overshoot n.
                pos = mCoefC - mBufferStart + (mCoefA * n + mCoefB) * n;
                inc = (2 * n + 1) * mCoefA + mCoefB;
                SegInfo const& next = *mSegQueue.front();
                auto const& f = next.mHeader.mTranspMap;
                double const f0 = f[0], f1 = f[f.size() - 1];
                // Stops before a segment whose estimated output count, 2D over the sum of its end
                // factors, would not fit in the pending buffer.
                if (mPendingOut + std::ceil(2 * (next.mEnd - next.mStart) / (f0 + f1)) > mvOutBuffer.size())
                    stop = true;
                kernel = get_antialiasing_filter(mFilterRate);
            }
            // Only samples up to the last completed segment are counted for output; later ones
            // stay pending.
            emitted = mPendingOut;
        }
        E = static_cast<int>(pos);
    }
    return emitted;
}

// Completed samples go out and the pending rest moves to the front. Input before E is dropped as
// the buffer start advances by E, and the fraction and segment index carry to the next call.
void Module_Resampler::emit(DataFrame& out, int emitted, int E, double pos, double n)
{
    if (emitted > 0) {
        if (emitted > out.mConnLimit)
            bufferFull();
        out.resize(emitted, false);
        // The header copied from the input carries the input's count: a block
        // one sample longer than its input would lose that sample downstream.
        out.mWindowLen = emitted;
        std::copy(mvOutBuffer.begin(), mvOutBuffer.begin() + emitted, out.mBD.begin());
        std::copy(mvOutBuffer.begin() + emitted, mvOutBuffer.begin() + mPendingOut, mvOutBuffer.begin());
        mOutPos += emitted;
    } else {
        // With no segment completed, the maps are emptied, so the lone start point pushed earlier
        // is not passed on.
        out.mMapTimes.clear();
        out.mTranspMap.clear();
        out.mStretch.clear();
    }
    mPendingOut -= emitted;
    mBufferStart += E;
    mFracPos = std::max(pos - E, 0.0);
    std::copy(mvInBuffer.begin() + E, mvInBuffer.begin() + mInFill, mvInBuffer.begin());
    mInFill -= E;
    mSegIndex = n;
}

// Restarts at the global input position: the queue and pending output are dropped, and the next
// frame is treated as the first.
void Module_Resampler::reset()
{
    std::fill(mvInBuffer.begin(), mvInBuffer.end(), 0.f);
    while (!mSegQueue.empty())
        mSegQueue.pop_front();
    mFirstFrame = true;
    mEndExtended = false;
    mFracPos = 0;
    mSegIndex = 0;
    mPendingOut = 0;
    std::int64_t const at = mGlobals->inputPosition;
    mBufferStart = mOutPos = at;
    mLastInPos = mQueuedEnd = static_cast<double>(at);
}

void Module_Resampler::print()
{
    ComplexMessage("\n%s\n", LookupMessage("resampler:moduletype"));
    if (mTransposition)
        Print_Transposition_Params(static_cast<TranspositionModeE>(mGlobals->analyseur[0].transpositionMode),
                                   mBPDesc);
    // Rates are printed in kilohertz, and only when a rate was requested.
    if (mRequestedRate > 0) {
        ComplexParamMess(LookupMessage("resampler:oldrate"), static_cast<float>(mOldRate) * 0.001);
        ComplexParamMess(LookupMessage("resampler:newrate"), static_cast<float>(mRequestedRate) * 0.001);
    }
    ComplexParamMess(LookupMessage("window:windowtype"), mWindow.name());
    ComplexParamMess(LookupMessage("resampler:windowsize"), 2 * mHalfLength + 1);
    ComplexParamMess(LookupMessage("resampler:stopatt"), mStopAtt);
    ComplexParamMess(LookupMessage("resampler:filterover"), mFilterOver);
}

char const* version_resampler() { return "resample 1.0"; }
