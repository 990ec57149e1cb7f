/*
 * Thin wrappers route each interface call on a QVX handle to the handle's QVXConfigInfo, to the
 * run it owns, or to that run's Globals. The single-input processing calls catch every exception
 * and report -1. Parameter setters either store a value and set constantsPending, for
 * applyPendingConstants to use (process2 calls it before processing), or write through setSlot.
 * Output of the kinds that post-processors deliver comes from the post-processor chosen by an
 * index in the config info. Break-point functions and the F0 curve live in Globals and are edited
 * there directly.
 */
#include "api/HandleFunctions.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "api/RunInterface.h"
#include "framework/Globals.h"
#include "grelm/QVXError.h"

namespace qvx_2_99_94 {

namespace {

// There is no null check here; only deinit and getEnvScalingBase test the handle themselves.
QVXConfigInfo& info(QVX_handleS* h) { return *QVXConfigInfo::of(h); }
// The run is cast to Globals without a check.
Globals& globalsOf(QVX_handleS* h) { return *static_cast<Globals*>(info(h).run); }

template <class In>
int guarded(QVX_handleS* h, In const* in, int frames)
{
    // Any exception thrown while processing becomes -1, so process and process_frame never pass
    // exceptions to their callers.
    try {
        return info(h).process(in, frames);
    } catch (...) {
        return -1;
    }
}

template <class In>
int guardedFrame(QVX_handleS* h, In const* in, int frames, double soundPosition)
{
    try {
        return info(h).processFrame(in, frames, soundPosition);
    } catch (...) {
        return -1;
    }
}

template <class In>
int twoInputs(QVX_handleS* h, In const* in, In const* in2, int frames)
{
    // Only the pending-constant update is inside the try, so exceptions from the two-input process
    // call below reach the caller. Both inputs are given the same frame count.
    try {
        info(h).applyPendingConstants();
    } catch (...) {
        return -1;
    }
    return qvx_2_99_94::process<In, In>(info(h).run, in, frames, in2, frames);
}

// Records of the kinds that a post-processor delivers come from it when there are post-processors.
template <class T>
int postProcessedOutput(QVX_handleS* h, T* out, int count, int index)
{
    QVXConfigInfo& i = info(h);
    if (i.postProcessors.empty())
        return getOutput<T>(i.run, out, count, nullptr);
    // With post-processors present, a negative index gives 0 records, and any other index is used
    // as a position in postProcessors.
    if (index < 0)
        return 0;
    return getOutput<T>(i.postProcessors[static_cast<std::size_t>(index)].handle, out, count, nullptr);
}

bool validType(BPTypeE type) { return type >= 0 && type < BP_NUM_TYPES; }

// For example, 1.5 becomes 1 and -0.2 becomes 0.
double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

} // namespace

int process(QVX_handleS* h, float const* in, int frames) { return guarded(h, in, frames); }
int process(QVX_handleS* h, short const* in, int frames) { return guarded(h, in, frames); }
int process2(QVX_handleS* h, float const* in, float const* in2, int frames) { return twoInputs(h, in, in2, frames); }
int process2(QVX_handleS* h, short const* in, short const* in2, int frames) { return twoInputs(h, in, in2, frames); }

int process_frame(QVX_handleS* h, float const* in, int frames, double soundPosition)
{
    return guardedFrame(h, in, frames, soundPosition);
}

int process_frame(QVX_handleS* h, short const* in, int frames, double soundPosition)
{
    return guardedFrame(h, in, frames, soundPosition);
}

int finish(QVX_handleS* h, int minFrames) { return info(h).processToEof(minFrames); }

void deinit(QVX_handleS* h)
{
    // A null handle is ignored; deleting the config info ends the handle, so it must not be used
    // afterwards.
    if (h)
        delete QVXConfigInfo::of(h);
}

void reset(QVX_handleS* h) { info(h).reset(); }

int getOutput(QVX_handleS* h, float* out, int frames) { return getOutput<float>(info(h).run, out, frames, nullptr); }
int getOutput(QVX_handleS* h, short* out, int frames) { return getOutput<short>(info(h).run, out, frames, nullptr); }

int getOutput(QVX_handleS* h, FormantInfo* out, int count)
{
    return getOutput<FormantInfo>(info(h).run, out, count, nullptr);
}

int getOutput(QVX_handleS* h, AmPhFrSpecInfo* out, int count)
{
    return getOutput<AmPhFrSpecInfo>(info(h).run, out, count, nullptr);
}

int getOutput(QVX_handleS* h, ComplexSpecInfo* out, int count)
{
    return getOutput<ComplexSpecInfo>(info(h).run, out, count, nullptr);
}

int getOutput(QVX_handleS* h, VufInfo* out, int count)
{
    // VUF, F0 and transient records use their own index in the config info, and both transient
    // record kinds share transientIndex.
    return postProcessedOutput(h, out, count, info(h).vufIndex);
}

int getOutput(QVX_handleS* h, F0Info* out, int count) { return postProcessedOutput(h, out, count, info(h).f0Index); }

int getOutput(QVX_handleS* h, TransientInfo* out, int count)
{
    return postProcessedOutput(h, out, count, info(h).transientIndex);
}

int getOutput(QVX_handleS* h, ExtendedTransientInfo* out, int count)
{
    return postProcessedOutput(h, out, count, info(h).transientIndex);
}

int getSpectralOutput(QVX_handleS* h, DataFrame** frames, int steps)
{
    // Spectral and envelope output differ only in the flag passed to takeStepFrames.
    return info(h).takeStepFrames(frames, steps, false);
}

int getEnvelopeOutput(QVX_handleS* h, DataFrame** frames, int steps)
{
    return info(h).takeStepFrames(frames, steps, true);
}

int getOBufSize(QVX_handleS* h) { return info(h).getOBufLevel(); }
void getOBufSizes(QVX_handleS* h, BufferSizes& sizes) { info(h).getOBufLevels(sizes); }
int getFFTSize(QVX_handleS* h, int input) { return getFFTSize(info(h).run, input); }
int getWindowSize(QVX_handleS* h, int input) { return getWindowSize(info(h).run, input); }
int getRequiredSampleFrames(QVX_handleS* h, int input) { return info(h).getRequiredFrames(input); }
int getMaxDelay(QVX_handleS* h, double maxTranspositionCents) { return info(h).getMaxDelay(maxTranspositionCents); }
int getDelay(QVX_handleS* h) { return info(h).getDelay(); }

void reserve_range(QVX_handleS* h, RunRange const& range) { info(h).reserveForRange(range); }
bool isUnderflow(QVX_handleS* h) { return info(h).underflow; }

void set_transpose(QVX_handleS* h, double cents)
{
    // The value is only stored here; the pending flag lets applyPendingConstants take it up later.
    info(h).transposition = cents;
    info(h).constantsPending = true;
}

void set_transpose_keepenv(QVX_handleS* h, double cents)
{
    info(h).keepEnvTransposition = cents;
    info(h).constantsPending = true;
}

void set_transpose_ke(QVX_handleS* h, double cents, double f0max)
{
    set_transpose_keepenv(h, cents);
    // Unlike the cents, f0max goes through a slot and takes effect without the pending flag.
    info(h).setSlot(info(h).f0MaxSlot, f0max);
}

void set_stretch(QVX_handleS* h, double stretch)
{
    info(h).stretch = stretch;
    info(h).constantsPending = true;
}

void set_env_rescale(QVX_handleS* h, double first, double second)
{
    info(h).setSlot(info(h).envRescaleSlots[0], first);
    info(h).setSlot(info(h).envRescaleSlots[1], second);
}

void set_filter_env_rescale(QVX_handleS* h, double first, double second)
{
    info(h).setSlot(info(h).filterEnvRescaleSlots[0], first);
    info(h).setSlot(info(h).filterEnvRescaleSlots[1], second);
}

// The setM* forms forward to the filter setters, so they write the same slots.
void setMEnvRescale(QVX_handleS* h, double first, double second) { set_filter_env_rescale(h, first, second); }
void set_lpcorder(QVX_handleS* h, int order) { info(h).setSlot(info(h).lpcOrderSlot, order); }
void set_lpc_filter_order(QVX_handleS* h, int order) { info(h).setSlot(info(h).filterLpcOrderSlot, order); }
void setMEnvLPCOrder(QVX_handleS* h, int order) { set_lpc_filter_order(h, order); }
void set_f0max(QVX_handleS* h, double frequency) { info(h).setSlot(info(h).f0MaxSlot, frequency); }
void set_tenv_filter_f0max(QVX_handleS* h, double frequency) { info(h).setSlot(info(h).filterF0MaxSlot, frequency); }
void setMEnvF0Max(QVX_handleS* h, double frequency) { set_tenv_filter_f0max(h, frequency); }
// Writes the same slot as the third value of setSNReMixVal, clamped to [0, 1].
void set_noise_err(QVX_handleS* h, double level) { info(h).setSlot(info(h).sinNoiseRemixSlots[2], clamp01(level)); }

void setSNReMixVal(QVX_handleS* h, double sinusoids, double noise, double errorLevel)
{
    info(h).setSlot(info(h).sinNoiseRemixSlots[0], sinusoids);
    info(h).setSlot(info(h).sinNoiseRemixSlots[1], noise);
    info(h).setSlot(info(h).sinNoiseRemixSlots[2], clamp01(errorLevel));
}

void setMVufNoiseErrorLevel(QVX_handleS* h, double level) { info(h).setSlot(info(h).vufNoiseErrorSlot, clamp01(level)); }

void setTrReMixVal(QVX_handleS* h, double first, double second, double third)
{
    info(h).setSlot(info(h).transientRemixSlots[0], first);
    info(h).setSlot(info(h).transientRemixSlots[1], second);
    info(h).setSlot(info(h).transientRemixSlots[2], third);
}

void set_glottis_Rd(QVX_handleS* h, double rd) { info(h).setSlot(info(h).glottisRdSlot, rd); }

void set_crossx_params(QVX_handleS* h, double X, double x, double Y, double y, double qFactor, double qExponent)
{
    info(h).setXMixVal(X, x, Y, y, qFactor, qExponent);
}

int set_env_warp_array(QVX_handleS* h, int n, double const* x, double const* y)
{
    // Template argument 0 selects the envelope warp and 1 the one setMEnvWarp sets; the result of
    // setEnvWarpControlArray is passed back.
    return info(h).setEnvWarpControlArray<0>(n, x, y);
}

int setMEnvWarp(QVX_handleS* h, int n, double const* x, double const* y)
{
    return info(h).setEnvWarpControlArray<1>(n, x, y);
}

int getBPFSize(QVX_handleS* h, BPTypeE type)
{
    // An out-of-range type gives -1, which keeps it apart from an empty function of size 0.
    if (!validType(type))
        return -1;
    return static_cast<int>(globalsOf(h).breakPointDesc[type].size());
}

int getBPFEntries(QVX_handleS* h, BPTypeE type, int first, int count, double* times, double* values)
{
    if (!validType(type) || first < 0 || count < 0)
        return 0;
    BPF const& bpf = globalsOf(h).breakPointDesc[type];
    int const size = static_cast<int>(bpf.size());
    // With size 10, first 7 and count 3 are accepted but count 4 is not; count 0 returns 1 without
    // writing anything.
    if (first + count > size)
        return 0;
    // Walk from the nearer end of the list.
    auto write = [&](int i, BPF::Point_t const& p) {
        if (times)
            times[i] = p.time;
        if (values)
            values[i] = p.value;
    };
    // With size 10, first 7 and count 2, 7 is not below 1, so the walk starts at the end, steps
    // back one and writes index 8 to slot 1, then index 7 to slot 0. Either output array may be
    // null, and then it is skipped.
    if (first < size - (first + count)) {
        auto it = bpf.begin();
        std::advance(it, first);
        for (int i = 0; i < count; ++i, ++it)
            write(i, *it);
    } else {
        auto it = bpf.end();
        std::advance(it, -(size - (first + count)));
        for (int i = count - 1; i >= 0; --i)
            write(i, *--it);
    }
    return 1;
}

int setBPFEntries(QVX_handleS* h, BPTypeE type, int first, int count, double const* times, double const* values)
{
    // Time and value arrays are needed only when count > 0.
    if (!validType(type) || first < 0 || count < 0 || (count > 0 && (!times || !values)))
        return 0;
    BPF& bpf = globalsOf(h).breakPointDesc[type];
    int const size = static_cast<int>(bpf.size());
    // first may equal size, which appends after all existing points.
    if (first > size)
        return 0;
    // The points that stay, checked with the new ones before anything changes.
    std::vector<BPF::Point_t> kept(bpf.begin(), std::next(bpf.begin(), first));
    // New times may not fall below the last kept time or below one another, though equal times
    // pass: with kept points ending at 2.0, a new time of 1.5 is refused and the function stays
    // unchanged.
    double last = kept.empty() ? -std::numeric_limits<double>::infinity() : kept.back().time;
    for (int i = 0; i < count; ++i) {
        if (times[i] < last) {
            setErrorMessage("setBPFEntries::break point times are not in increasing order\n");
            return 0;
        }
        last = times[i];
    }
    // The pending-constants flag is cleared before the list is rewritten.
    info(h).constantsPending = false;
    bpf.clear();
    for (BPF::Point_t const& p : kept)
        bpf.push_back(p);
    for (int i = 0; i < count; ++i)
        bpf.push_back(times[i], values[i]);
    return 1;
}

void setMBpF0(QVX_handleS* h, int channel, int count, double const* times, double const* values)
{
    // Only the first F0 curve is edited. On an empty channel list, one entry for this channel and
    // one empty time and value list are created before the channel is mapped and the points are
    // appended.
    MBPF& curve = globalsOf(h).f0Curves[0];
    if (curve.mChannelList.size() == 0) {
        curve.mChannelList.resize(1, channel);
        curve.mTimes.resize(1);
        curve.mValues.resize(1);
    }
    curve.addChannelToMap(channel);
    for (int i = 0; i < count; ++i)
        curve.push_back(channel, times[i], values[i]);
}

qvx_internal::EnvScalingBase* getEnvScalingBase(QVX_handleS* h)
{
    if (!h)
        throw QVXError("getEnvScalingBase", "qvx_handle supplied is not configured", EXC_GENERAL, 48);
    QVXConfigInfo& i = info(h);
    // A weighting counts only when it has bins. The run is searched first, then the
    // post-processors in order, and the first one found is returned.
    auto weighting = [](P_handle* run) -> qvx_internal::EnvScalingBase* {
        auto& base = static_cast<Globals*>(run)->equalLoudness;
        return base.mNumBins != 0 ? &base : nullptr;
    };
    if (auto* w = weighting(i.run))
        return w;
    for (QVXConfigInfo::PostProcessor const& p : i.postProcessors)
        if (auto* w = weighting(p.handle))
            return w;
    return nullptr;
}

} // namespace qvx_2_99_94
