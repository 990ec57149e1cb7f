/*
 * Supplies one envelope-manipulation parameter vector per frame, either from a text parameter file
 * of timed entries or from a real-time slot in the run's globals. fct_init must run first: it
 * picks the source, and for a file it reads the leading point count K and then the first one or
 * two entries. fct_read moves mLater into mEarlier and parses the next entry into mLater; when the
 * file is seekable and indexing was asked for, it also records where that entry starts.
 * fct_interpol brings mCurrent to each frame's time. It reads forward, rewinds through the
 * recorded positions when time goes back, and interpolates between the two entries it holds.
 */
#include "transform/EnvManipParamsBase.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "fft/FBpf_DynScale.h"
#include "framework/FrameHeader.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "grelm/ParamFiles.h"
#include "grelm/QVXError.h"
#include "grelm/TextLines.h"
#include "transform/FBpf_Distortion.h"

namespace qvx_internal {

namespace {

// A time earlier than any entry's. It lets times before the first entry fall between mEarlier and
// mLater, or on mEarlier.
constexpr double kBeforeAll = -4.611686018427388e18;
// Larger counts are taken for a damaged file rather than allocated.
constexpr int kMaxPointCount = 65536;

// A number at *cursor, moving past it; false when the line holds no more.
bool readNumber(char const** cursor, double& value)
{
    // A null cursor means the line is used up. In that case nothing is parsed and the caller
    // fetches the next line.
    return *cursor && next_number(cursor, &value, NUM_DOUBLE, false) == 1;
}

} // namespace

template <class T>
EnvManipParamsBase<T>::EnvManipParamsBase(Globals* globals, int analysisIndex)
    : mGlobals(globals), mAnalysisIndex(analysisIndex)
{
}

template <class T>
EnvManipParamsBase<T>::~EnvManipParamsBase()
{
    // The standard input was opened elsewhere, so only a file opened here is closed.
    if (mFile && mFile != stdin)
        std::fclose(mFile);
}

template <class T>
bool EnvManipParamsBase<T>::fct_init(char const* text, bool buildIndex)
{
    mText = text;
    if (!text)
        return false;
    std::size_t const length = std::strlen(text);
    // Example: "@3@" selects slot 3. atoi stops at the closing '@'.
    if (length > 0 && text[0] == '@' && text[length - 1] == '@') {
        if (length == 1)
            throw qvx_2_99_94::InternalError("qvx::EnvDistortFreqParams:: parameter position missing in real time "
                                             "control parameter for envelope distortion\n",
                                             -1);
        mSlot = std::atoi(text + 1);
        auto& values = mGlobals->rtParams;
        // The shared real-time vector grows with NaN entries until the slot index exists. For slot
        // 3 and an empty vector, four NaNs are pushed; if the vector is already longer, it is left
        // as is.
        while (values.size() < mSlot + 1)
            values.push_back(std::numeric_limits<double>::quiet_NaN());
        return true;
    }

    mFile = std::strcmp(text, "-") == 0 ? stdin : openParamFile(text, false);
    // A pipe gets no positions recorded (mLineStart stays -1), so it can never be read backwards.
    mSeekable = !file_is_pipe(mFile);
    mBuildIndex = buildIndex;
    readPointCount();
    mAtEnd = false;

    mEarlier.mTime = kBeforeAll;
    if (fct_read() == -1)
        throw qvx_2_99_94::ParameterFileError("EnvDistortFreqParams::fct_init ",
                                              LookupMessage("envelope-warp:incomplete_entry"), -1);
    // The first entry's time is checked here. A positive time means frames before it must still
    // get values.
    if (mLater.mTime > 0.0) {
        // The first entry also holds for every time before it.
        mEarlier = mLater;
        mEarlier.mTime = kBeforeAll;
    } else {
        // The first entry starts at or before time 0. A second read makes it mEarlier and the next
        // entry mLater.
        fct_read();
    }
    return true;
}

template <class T>
void EnvManipParamsBase<T>::readPointCount()
{
    if (!nextLine())
        throw qvx_2_99_94::ParameterFileError("EnvDistortFreqParams::fct_init",
                                              LookupMessage("envelope-warp:paramfileempty"), -1);
    // This is kept so that a rewind to the first entry can tell when that entry shares the count's
    // line.
    mCountLineStart = mLineStart;
    int K = 0;
    next_number(&mCursor, &K, NUM_INT, true);
    // A negative count or one above the limit raises an error instead of being clamped.
    if (K < 0 || K > kMaxPointCount)
        throw qvx_2_99_94::ParameterFileError("EnvDistortFreqParams::fct_init",
                                              "number of parameter points per entry out of range 0 ... 65536", -1);
    // fct_read takes K from mCurrent's size, so every entry read later has K points.
    mCurrent.resize(K);
}

template <class T>
bool EnvManipParamsBase<T>::nextLine()
{
    // The position is taken before the line is consumed, so it names the line's start.
    mLineStart = mSeekable ? std::ftell(mFile) : -1;
    mCursor = next_line2(mFile, mLine);
    return mCursor != nullptr;
}

template <class T>
long EnvManipParamsBase<T>::entryPosition() const
{
    // A copy of the cursor is used, so the probe consumes nothing. If the current line still holds
    // a number, the next entry begins on it; otherwise it begins where the file stands now.
    if (mCursor) {
        char const* p = mCursor;
        double ignored = 0.0;
        if (readNumber(&p, ignored))
            return mLineStart;
    }
    return std::ftell(mFile);
}

template <class T>
void EnvManipParamsBase<T>::remember(long position, double time)
{
    if (position < 0)
        return;
    // Only positions with non-decreasing times are kept, so the front is the earliest entry.
    // Negative positions (pipes) are never stored.
    if (mPositions.empty() || time >= mPositions.back().second)
        mPositions.emplace_back(position, time);
}

template <class T>
int EnvManipParamsBase<T>::fct_read()
{
    // The start is found before any parsing moves the cursor.
    long const position = mFile && mSeekable && mBuildIndex ? entryPosition() : -1;
    mEarlier = mLater;
    int const K = mCurrent.pointCount();
    // Example: K = 3 points of pairs need 6 values after the time.
    int const needed = K * T::kValuesPerPoint;
    mLater.resize(K);
    mLater.mValuesRead = 0;

    bool timeRead = false;
    while (mFile) {
        double value = 0.0;
        // The first number of every line of an entry is its time.
        if (!readNumber(&mCursor, value)) {
            if (!nextLine())
                break;
            continue;
        }
        // A continuation line's leading number overwrites the time, and its values carry on from
        // mValuesRead.
        mLater.mTime = value;
        timeRead = true;
        while (mLater.mValuesRead < needed && readNumber(&mCursor, value))
            mLater.storeValue(mLater.mValuesRead++, static_cast<float>(value));
        // With K = 0 nothing is needed, so the time alone completes an entry.
        if (mLater.mValuesRead == needed) {
            // The rest of the line belongs to no entry.
            mCursor = nullptr;
            remember(position, mLater.mTime);
            return 1;
        }
        // The line ran out before the entry was full, so reading goes on with the next line.
        mCursor = nullptr;
    }
    // The file ended after a time but before all values, which is a truncated entry. Ending before
    // any time is the normal end.
    if (timeRead)
        throw qvx_2_99_94::ParameterFileError("EnvDistortFreqParams::fct_read ",
                                              LookupMessage("envelope-warp:incomplete_entry"), -1);
    mAtEnd = true;
    return -1;
}

template <class T>
int EnvManipParamsBase<T>::fct_interpol(FrameHeader const& header)
{
    if (!header.mHasExt)
        header.throwError("EnvDistortFreqParams<FBPF>::fct_interpol", "cannot retrieve extended header info\n");
    double const t = header.mTime;

    if (mSlot >= 0) {
        // A missing slot reads as NaN. NaN fails both comparisons below, so it selects the empty
        // entry.
        double const value = mSlot < header.mRtParams.size() ? header.mRtParams[mSlot] : std::nan("");
        // Example: 2.4 rounds to 2 and picks the frame's third vector.
        double const k = std::nearbyint(value);
        // A value that names no vector of the frame selects an empty entry.
        if (k >= 0.0 && k < header.mExtData.count())
            mCurrent.read_rtparam_vector(header.mExtData, static_cast<int>(k));
        else
            mCurrent.resize(0);
        mCurrent.mTime = t;
        return 1;
    }
    // Repeated calls for the same time return at once, because mCurrent keeps its stamp.
    if (t == mCurrent.mTime)
        return 1;

    // Time went back before the held pair, so reading restarts from the earliest recorded entry.
    if (t < mEarlier.mTime) {
        if (mPositions.empty())
            throw qvx_2_99_94::InternalError("EnvDistortFreqParams::fct_interpol:: no position info available cannot "
                                             "seek backwards\n",
                                             -1);
        long const first = mPositions.front().first;
        if (mSeekable && std::fseek(mFile, first, SEEK_SET) == 0) {
            mAtEnd = false;
            mCursor = nullptr;
            // The first entry may begin on the line of the point count.
            if (first == mCountLineStart && nextLine()) {
                int K = 0;
                // This skips the count K at the line's start, so the next read sees the entry's
                // time.
                next_number(&mCursor, &K, NUM_INT, false);
            }
        }
        // Two reads refill mEarlier and mLater from the restart point.
        fct_read();
        fct_read();
    }
    // Reading stops at the first entry not earlier than t, or at the end of the file.
    while (mLater.mTime < t && !mAtEnd)
        fct_read();

    double const te = mEarlier.mTime;
    double const tl = mLater.mTime;
    // Example: te = 1.0, tl = 2.0 and t = 1.5 interpolate halfway. Times outside the pair copy the
    // nearer entry.
    if (t <= te)
        mCurrent = mEarlier;
    else if (tl <= t)
        mCurrent = mLater;
    else if (tl - te > 0.0)
        mCurrent.interpolate(mEarlier, mLater, t);
    else
        mCurrent = mLater;
    mCurrent.mTime = t;
    return 1;
}

// Only these two record types are instantiated. The template bodies live in this source.
template class EnvManipParamsBase<FBpf_Distortion>;
template class EnvManipParamsBase<FBpf_DynScale>;

} // namespace qvx_internal
