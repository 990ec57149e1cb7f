/*
 * Sink of a channel that turns each input frame into a tagged record and appends it to the shared
 * data queue. connect records the output sample rate and prefills pools with ten records of each
 * kind the writer will need. run then chooses by frame content: whole frames, formant or F0
 * entries, transient records, Vuf values or spectra. takeRecord first reuses an entry from the
 * queue's free list, then one from the matching pool, and only then allocates.
 */
#include "framework/Ocanal_Data_Mem.h"

#include <algorithm>
#include <type_traits>
#include <memory>

#include "framework/CodeE.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

constexpr int kPrefill = 10;
constexpr int kRawFftWriter = 0xa00;
constexpr int kF0Writer = 0x102;
constexpr int kVufSelector = 8;

// Transient information: start and end offsets, then two further values.
constexpr int kInfoTransient = 1;
constexpr int kInfoFormants = 5;
constexpr int kInfoF0 = 6;

// The frame kinds that putTransient reads as analysis frames.
bool isAnalysisFrame(DataFrame const& frame)
{
    return frame.mFrameKind == 1 || frame.mFrameKind == 3;
}

template <class Vector, class Source>
void copyValues(Vector& out, Source const& src)
{
    // Resized first, then copied one element at a time, so the element types may differ.
    out.resize(static_cast<std::size_t>(src.size()));
    for (int i = 0; i < src.size(); ++i)
        out[static_cast<std::size_t>(i)] = src[i];
}

} // namespace

Ocanal_Data_Mem::Ocanal_Data_Mem(Globals* globals, int channel) : Module(globals, 0x702, 0x1000, channel, 0)
{
    mKind = MODULE_FEMALE;
}

Ocanal_Data_Mem* new_ocanal_data_mem(Globals* globals, int channel)
{
    auto* module = new Ocanal_Data_Mem(globals, channel);
    module->mName = "ocanal-mem module";
    globals->outputIsData = true;
    return module;
}

bool Ocanal_Data_Mem::transientBands() const
{
    return (mGlobals->outputTransientMode & 4) != 0;
}

template <class R, class Make>
R* Ocanal_Data_Mem::takeRecord(Pool<R>& pool, Make make)
{
    P_handle::DataQueue& queue = mGlobals->dataQueue;
    if (IODataTag* item = queue.take_free()) {
        // A reused entry must carry this record's tag: a mismatch throws for frame records and
        // stops the run for the rest.
        if (item->mTag != R::kTag) {
            if constexpr (R::kTag == DataFrameTagged::kTag)
                throw qvx_2_99_94::InternalError(
                    "qvx::ocanal-data-mem::run:: mismatch in internal output queue, did not find a DataFrame\n", -1);
            MessageDie("ocanal-data-mem:wrong tag in list\n");
        }
        return static_cast<R*>(item);
    }
    if (!pool.empty()) {
        R* record = pool.front();
        // Nulled before the pop, so the pool no longer holds it.
        pool.front() = nullptr;
        pool.pop_front();
        return record;
    }
    return make();
}

DataFrame* Ocanal_Data_Mem::connect(DataFrame* input)
{
    Module::connect(input);
    mGlobals->outputSampleRate = input->mSampleRate;
    // Only the last channel's connect marks the outputs as connected.
    if (mChannel == mGlobals->channels - 1)
        mGlobals->outputsConnected = true;
    prefill(*input);
    return mInput;
}

void Ocanal_Data_Mem::prefill(DataFrame const& in)
{
    int const size = in.mConnLimit;
    int const writer = in.mWriter ? in.mWriter->mType : 0;
    // The raw FFT writer is checked before the frame output flag and needs the full
    // multi-representation code; it gets FFT records only.
    if (writer == kRawFftWriter) {
        if ((in.mCode & eMULTI_REP) != eMULTI_REP)
            throw qvx_2_99_94::LogicError("Ocanal_Data_Mem::connect::left connection indicates writer FFT but does "
                                          "not have mCode eMULTI_REP",
                                          qvx_2_99_94::EXC_LOGIC, -1);
        for (int i = 0; i < kPrefill; ++i)
            mFftPool.push_back(new FftFrameTagged(size));
        return;
    }
    if (mGlobals->dataFrameOutput) {
        for (int i = 0; i < kPrefill; ++i)
            mFramePool.push_back(new DataFrameTagged(size));
        return;
    }
    if (writer == kF0Writer) {
        for (int i = 0; i < kPrefill; ++i)
            mF0Pool.push_back(new F0InfoTagged);
        return;
    }
    // Capacity for half the frame size; a negative limit gives zero.
    std::size_t const half = static_cast<std::size_t>(std::max(size, 0) / 2);
    for (int i = 0; i < kPrefill; ++i) {
        auto polar = std::make_unique<AmPhFrSpecInfoTagged>();
        polar->mAmpVec.reserve(half);
        polar->mFreqVec.reserve(half);
        polar->mPhaseVec.reserve(half);
        mAmPhFrPool.push_back(polar.release());
        auto complex = std::make_unique<ComplexSpecInfoTagged>();
        complex->mSpec.reserve(half);
        mComplexPool.push_back(complex.release());
        auto transient = std::make_unique<TransientInfoTagged>();
        if (transientBands()) {
            // Room for size / 2 rows of two edges, kept when emptied.
            transient->mBands.resize(static_cast<int>(half), 2, 0.0f);
            transient->mBands.resize(0, 2, 0.0f);
        }
        mTransientPool.push_back(transient.release());
        mFormantPool.push_back(new FormantInfoTagged);
        mVufPool.push_back(new VufInfoTagged);
    }
}

int Ocanal_Data_Mem::run(bool)
{
    DataFrame const& in = *mInput;
    if (in.mEndOfData)
        return -1;
    P_handle::DataQueue& queue = mGlobals->dataQueue;
    int const size = in.mConnLimit;
    // Whole-frame copies skip the extended-header check below.
    if (mGlobals->dataFrameOutput) {
        auto* record = takeRecord(mFramePool, [size] { return new DataFrameTagged(size); });
        record->mFrame.assignTo(in);
        queue.push_back(record);
        return 0;
    }
    if (!in.mHasExt)
        in.throwError("Ocanal_Data_Mem::run", "cannot retrieve extended header info\n");
    switch (in.mInfoKind) {
    case kInfoFormants:
        putEntries(mFormantPool, in);
        break;
    case kInfoF0:
        putEntries(mF0Pool, in);
        break;
    case kInfoTransient:
        putTransient(in);
        break;
    default:
        if (mGlobals->outputDataKind == kVufSelector) {
            auto* record = takeRecord(mVufPool, [] { return new VufInfoTagged; });
            record->mChannel = mChannel;
            record->mTime = in.mTime;
            // Negative values are stored as 0.
            record->mVuf = in.mVuf < 0 ? 0.0f : static_cast<float>(in.mVuf);
            queue.push_back(record);
        } else {
            putSpectrum(in);
        }
        break;
    }
    return 0;
}

template <class R>
void Ocanal_Data_Mem::putEntries(Pool<R>& pool, DataFrame const& in)
{
    auto const& values = in.mInfoValues;
    int const width = static_cast<int>(std::extent_v<decltype(R::mValues)>);
    // Values are cut into groups as wide as R's mValues array, one record each: width 3 with 7
    // values gives 2 records and drops the last value.
    for (int k = 0; k + width <= values.size(); k += width) {
        auto* record = takeRecord(pool, [] { return new R; });
        record->mChannel = mChannel;
        record->mTime = in.mTime;
        std::copy(&values[k], &values[k] + width, record->mValues);
        mGlobals->dataQueue.push_back(record);
    }
}

void Ocanal_Data_Mem::putTransient(DataFrame const& in)
{
    auto const& values = in.mInfoValues;
    // Fewer than four values produce no record.
    if (values.size() < 4)
        return;
    auto* record = takeRecord(mTransientPool, [] { return new TransientInfoTagged; });
    // Start and end are offsets from the running time.
    double const t = in.mRunningTime;
    record->mChannel = mChannel;
    record->mTime = t;
    record->mStart = t + values[0];
    record->mEnd = t + values[1];
    record->mValue3 = values[2];
    record->mValue4 = values[3];
    // Bands are cleared on every reuse of a record.
    record->mBands.resize(0, 2, 0.0f);
    if (transientBands() && isAnalysisFrame(in)) {
        auto const& ana = static_cast<DataFrameAna const&>(in);
        auto const& peaks = ana.mPeakPos;
        auto const& bounds = ana.mPeakBoundsAlt;
        int const nAmp = in.mAmp.size();
        // A peak counts when its bin index is in range and marked as transient.
        auto flagged = [&](int k) { return peaks[k] >= 0 && peaks[k] < ana.mTransBins.size() && ana.mTransBins[peaks[k]]; };
        int runs = 0;
        // Each run of consecutive flagged peaks becomes one row.
        for (int k = 0; k < peaks.size(); ++k)
            if (flagged(k) && (k == 0 || !flagged(k - 1)))
                ++runs;
        record->mBands.resize(runs, 2, 0.0f);
        // Bin width in Hz: 44100 Hz with 513 amplitudes gives 43.07.
        double const binHz = in.mSampleRate / (2.0 * nAmp - 2.0);
        auto bound = [&](int k) { return k < bounds.size() ? static_cast<double>(bounds[k]) : 0.0; };
        int row = -1;
        bool open = false;
        for (int k = 0; k < peaks.size(); ++k) {
            if (flagged(k) && !open) {
                open = true;
                // A band opens half a bin below the first flagged peak's bound, never below 0, and
                // closes half a bin above the bound of the first unflagged peak, at most nAmp
                // bins.
                record->mBands(++row, 0) = static_cast<float>(std::max(bound(k) - 0.5, 0.0) * binHz);
            } else if (!flagged(k) && open) {
                open = false;
                record->mBands(row, 1) = static_cast<float>(std::min(bound(k) + 0.5, double(nAmp)) * binHz);
            }
        }
        // A band still open at the end closes half a bin below the last bound; with no bounds its
        // end stays 0.
        if (open && !bounds.empty())
            record->mBands(row, 1) = static_cast<float>(std::min(bounds.back() - 0.5, double(nAmp)) * binHz);
    }
    mGlobals->dataQueue.push_back(record);
}

void Ocanal_Data_Mem::putSpectrum(DataFrame const& in)
{
    P_handle::DataQueue& queue = mGlobals->dataQueue;
    int const size = in.mConnLimit;
    // Codes outside these four forms produce no record.
    int const code = in.mCode & eMULTI_REP;
    if (code == eMULTI_REP) {
        auto* record = takeRecord(mFftPool, [size] { return new FftFrameTagged(size); });
        record->mFrame.assignTo(in);
        queue.push_back(record);
    } else if (code == eCOMPLEX) {
        auto* record = takeRecord(mComplexPool, [] { return new ComplexSpecInfoTagged; });
        record->mChannel = mChannel;
        record->mTime = in.mTime;
        int const n = in.mCplxView.size();
        record->mSpec.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            record->mSpec[static_cast<std::size_t>(i)] = {in.mBD[2 * i], in.mBD[2 * i + 1]};
        queue.push_back(record);
    } else if (code == eLINAMPPHASE || code == eLINAMPFREQ || code == eLINAMPFREQPS) {
        auto* record = takeRecord(mAmPhFrPool, [] { return new AmPhFrSpecInfoTagged; });
        record->mChannel = mChannel;
        record->mTime = in.mTime;
        record->mPhaseSync = code == eLINAMPFREQPS;
        copyValues(record->mAmpVec, in.mAmp);
        copyValues(record->mPhaseVec, in.mPha);
        copyValues(record->mFreqVec, in.mFreq);
        queue.push_back(record);
    }
}

void Ocanal_Data_Mem::reset()
{
    P_handle::DataQueue& queue = mGlobals->dataQueue;
    // Empties the shared queue, including records put there by other channels.
    while (!queue.empty())
        queue.pop_front();
    mGlobals->outputFrameCount = 0;
}

void Ocanal_Data_Mem::print()
{
    // The output sample rate, printed in kHz.
    ComplexParamMess(LookupMessage("ocanal-data:srate"), mGlobals->outputSampleRate * 0.001);
}

char const* version_ocanal_data_mem()
{
    return "ocanal-data-mem 2.99.94";
}
