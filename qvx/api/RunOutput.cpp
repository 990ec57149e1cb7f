/*
 * Hands a run's output to the caller in one of two ways. Arithmetic sample types are read straight
 * from the output buffer, never asking for more than the current output level. Every other type is
 * taken from the front of the data queue, one queued item per caller record, converted by the
 * copyRecord overload that QueuedAs selects. Both paths run under the floating-point mode guard
 * and can report the level left afterwards.
 */
#include <algorithm>

#include "api/RunInterface.h"
#include "api/RunSteps.h"
#include "framework/DataFrame.h"
#include "framework/P_handle.h"
#include "program/QVXFloatingPointMode.h"

// Taking output: samples from the output buffer, records and frames from the
// front of the data queue while the front item is of the kind asked for.

namespace qvx_2_99_94 {

namespace {

constexpr char kGuardName[] = " int getOutput(P_handle *ph, OTYPE* out, int obuf_frames, int *obuflevel)";

// Empty tag that keeps the queue-reading overload of getOutput apart from the public template of
// the same name.
struct IsNoStandardType {};

void copyRecord(ComplexSpecInfoTagged const& from, ComplexSpecInfo& to)
{
    to.channel = from.mChannel;
    to.time = from.mTime;
    to.spectrum = from.mSpec;
}

void copyRecord(AmPhFrSpecInfoTagged const& from, AmPhFrSpecInfo& to)
{
    to.channel = from.mChannel;
    to.time = from.mTime;
    to.binCount = static_cast<int>(from.mAmpVec.size());
    to.amplitudes = from.mAmpVec;
    to.phases = from.mPhaseVec;
    to.frequencies = from.mFreqVec;
}

void copyRecord(F0InfoTagged const& from, F0Info& to)
{
    to.channel = from.mChannel;
    to.time = from.mTime;
    // Copies the whole fixed-size source array, so to.values must have room for as many elements
    // as mValues.
    std::copy(std::begin(from.mValues), std::end(from.mValues), to.values);
}

void copyRecord(FormantInfoTagged const& from, FormantInfo& to)
{
    to.channel = from.mChannel;
    to.time = from.mTime;
    std::copy(std::begin(from.mValues), std::end(from.mValues), to.values);
}

void copyRecord(TransientInfoTagged const& from, TransientInfo& to)
{
    to.channel = from.mChannel;
    to.time = from.mTime;
    to.start = from.mStart;
    to.end = from.mEnd;
    to.value3 = from.mValue3;
    to.value4 = from.mValue4;
}

void copyRecord(TransientInfoTagged const& from, ExtendedTransientInfo& to)
{
    copyRecord(from, static_cast<TransientInfo&>(to));
    // bandCount reports every band in the record, even when fewer fit. With capacity 4 and 6 band
    // rows, bandCount is 6 and only bands 0 to 3 are written. A negative capacity writes none, and
    // each edge array is skipped on its own when it is null.
    to.bandCount = from.mBands.rows();
    int const n = std::min(std::max(to.capacity, 0), to.bandCount);
    for (int b = 0; b < n; ++b) {
        if (to.lowerEdges)
            to.lowerEdges[b] = from.mBands(b, 0);
        if (to.upperEdges)
            to.upperEdges[b] = from.mBands(b, 1);
    }
}

void copyRecord(VufInfoTagged const& from, VufInfo& to)
{
    to.channel = from.mChannel;
    to.time = from.mTime;
    // Negative frequencies are reported as 0.
    to.vuFrequency = std::max(0.0f, from.mVuf);
}

// The caller's pointer must already point at a frame, and the queued frame is assigned into it.
void copyRecord(DataFrameTagged const& from, DataFrame*& to) { to->assignTo(from.mFrame); }

// The queued record that a caller's record is copied from.
template <class T>
struct QueuedAs {
    using type = typename T::Queued;
};
// Frame pointers have no nested Queued type, so the queued kind is named here.
template <>
struct QueuedAs<DataFrame*> {
    using type = DataFrameTagged;
};

template <class T>
int getOutput(P_handle* run, T* out, int count, int* level, IsNoStandardType)
{
    using Queued = typename QueuedAs<T>::type;
    int taken = 0;
    // Stops at the first item of another kind and leaves it queued. An empty queue or a count of 0
    // takes nothing.
    while (taken < count && !run->dataQueue.empty() && run->dataQueue.front()->mTag == Queued::kTag) {
        copyRecord(static_cast<Queued const&>(*run->dataQueue.front()), out[taken]);
        run->dataQueue.pop_front();
        ++taken;
    }
    if (level)
        *level = qvx_internal::outputLevel(run);
    return taken;
}

} // namespace

template <class T>
int getOutput(P_handle* run, T* out, int count, int* level)
{
    // A negative count returns 0 before the guard is set up and leaves level untouched.
    if (count < 0)
        return 0;
    qvx_internal::QVXFloatingPointMode guard(kGuardName);
    if constexpr (std::is_arithmetic_v<T>) {
        // The request is cut to the current output level first: a count of 512 with 300 frames
        // ready asks for 300.
        int const n = run->outputBuffer.getData(out, std::min(count, qvx_internal::outputLevel(run)));
        if (level)
            *level = qvx_internal::outputLevel(run);
        return n;
    } else {
        return getOutput(run, out, count, level, IsNoStandardType{});
    }
}

template int getOutput<double>(P_handle*, double*, int, int*);
template int getOutput<float>(P_handle*, float*, int, int*);
template int getOutput<int>(P_handle*, int*, int, int*);
template int getOutput<short>(P_handle*, short*, int, int*);
template int getOutput<DataFrame*>(P_handle*, DataFrame**, int, int*);
template int getOutput<ComplexSpecInfo>(P_handle*, ComplexSpecInfo*, int, int*);
template int getOutput<AmPhFrSpecInfo>(P_handle*, AmPhFrSpecInfo*, int, int*);
template int getOutput<F0Info>(P_handle*, F0Info*, int, int*);
template int getOutput<FormantInfo>(P_handle*, FormantInfo*, int, int*);
template int getOutput<TransientInfo>(P_handle*, TransientInfo*, int, int*);
template int getOutput<ExtendedTransientInfo>(P_handle*, ExtendedTransientInfo*, int, int*);
template int getOutput<VufInfo>(P_handle*, VufInfo*, int, int*);

} // namespace qvx_2_99_94
