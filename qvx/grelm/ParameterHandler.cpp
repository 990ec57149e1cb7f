/*
 * Turns a setting's text into one of three sources and evaluates it. init_nosc_from_local sorts
 * mText into a real-time slot, a break-point file or a number, and init_from_local falls back to
 * the caller's value when the text is empty. operator() then returns the constant, reads the
 * slot's entry in the shared array of doubles, or interpolates the loaded record. For the record
 * it remembers the last segment, so that rising times search forward from there.
 */
#include "grelm/ParameterHandler.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

int readParameterSlot(char const*& p, std::string const& text)
{
    while (*p == ' ')
        ++p;
    long slot = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // The limit is checked after every digit, so a long digit run is refused before slot can
        // overflow: "65536" is refused at its last digit.
        slot = slot * 10 + (*p - '0');
        if (slot > kMaxParameterSlot)
            throw qvx_2_99_94::ParameterError("<<ParameterHandler>>",
                                              "real-time slot beyond " + std::to_string(kMaxParameterSlot) +
                                                  " in \"" + text + "\"\n",
                                              -1);
    }
    return static_cast<int>(slot);
}

namespace {

bool onlyOf(std::string const& text, char const* allowed) { return text.find_first_not_of(allowed) == std::string::npos; }

bool isSlotText(std::string const& text)
{
    return !text.empty() && text.front() == '@' && text.back() == '@' && onlyOf(text, "@ 0123456789");
}

// The slot number after the first "@", as atoi reads it.
int slotNumber(std::string const& text)
{
    char const* p = text.c_str() + 1;
    return readParameterSlot(p, text);
}

// Points a view at other elements (assigning to a view copies elements).
void rebind(grelm::Container::VectorRange<float>& view, float* data, int size)
{
    std::destroy_at(&view);
    std::construct_at(&view, data, size);
}

} // namespace

template <bool Z>
ParameterHandler<Z>::ParameterHandler() = default;

template <bool Z>
ParameterHandler<Z>::~ParameterHandler()
{
    bpf_FreeBreakPoint(mRecord);
}

template <bool Z>
void ParameterHandler<Z>::setSlot(Local& local, float value)
{
    mSlot = slotNumber(mText);
    int const old = local.size();
    // New entries are filled with NaN, so slots not yet written read as NaN; for slot 4 in an
    // array of 2 the size becomes 5.
    if (old < mSlot + 1)
        local.resize(mSlot + 1, std::numeric_limits<double>::quiet_NaN());
    std::atomic_ref<double>(local[mSlot]).store(value, std::memory_order_relaxed);
}

template <bool Z>
void ParameterHandler<Z>::loadFile(int column)
{
    BreakPoint* record = bpf_LoadBreakPoint(mText.c_str(), column);
    if (!record)
        record = bpf_LoadBreakPoint(mText.c_str(), -1);
    if (!record)
        MessageDie(LookupMessage("general:bpffilereaderror"), mText.c_str(), column);
    // The old record is freed only once the new one is in hand.
    bpf_FreeBreakPoint(mRecord);
    mRecord = record;
    rebind(mTimes, record->x, record->count);
    rebind(mValues, record->y, record->count);
    // Equal neighbouring times are allowed as a jump; when the error is thrown the new record
    // stays installed.
    for (int i = 1; i < record->count; ++i)
        if (record->x[i] < record->x[i - 1]) {
            CreateMessageString(mMessage, LookupMessage("general:badtimeorder"), mText.c_str());
            throw qvx_2_99_94::ParameterFileError("<<ParameterHandler>>", mMessage, -1);
        }
}

template <bool Z>
bool ParameterHandler<Z>::init_nosc_from_local(Local& local, int column, float value)
{
    if (mText.empty())
        return mValid;
    // Order matters: a slot text is tested first, any character outside a number's set makes the
    // text a file name, and only what remains is read as a number.
    if (isSlotText(mText)) {
        setSlot(local, value);
    } else if (!onlyOf(mText, "0123456789.eE+-")) {
        loadFile(column);
    } else {
        mConstant = static_cast<float>(std::atof(mText.c_str()));
    }
    mValid = true;
    return true;
}

template <bool Z>
bool ParameterHandler<Z>::init_from_local(Local& local, int column, float value)
{
    if (init_nosc_from_local(local, column, value))
        return mValid;
    mConstant = value;
    mValid = true;
    return true;
}

template <bool Z>
float ParameterHandler<Z>::operator()(double t, Local const& local) const
{
    int const n = mRecord ? mRecord->count : 0;
    if (n == 0) {
        if (mSlot == -1)
            return mConstant;
        // A slot that no stage published is missing from every frame.
        if (mSlot >= local.size())
            throw qvx_2_99_94::InternalError("internal error: real-time slot " + std::to_string(mSlot) +
                                                 " beyond the run's " + std::to_string(local.size()) + " values\n",
                                             -1);
        return static_cast<float>(std::atomic_ref<double>(const_cast<double&>(local[mSlot])).load(std::memory_order_relaxed));
    }
    float const* x = mRecord->x;
    float const* y = mRecord->y;
    // The cached index is reused only while time does not go back; an earlier time restarts the
    // search at 0.
    int index = t >= mLastTime ? mIndex : 0;
    // index ends at the first point later than t, so the segment runs from x[index-1] to x[index];
    // with x = {0, 1, 2} and t = 1.5, index is 2.
    while (index < n && x[index] <= t)
        ++index;
    mIndex = index;
    mLastTime = t;
    if (index == 0)
        return y[0];
    if (index == n)
        return y[n - 1];
    double const x0 = x[index - 1];
    double const x1 = x[index];
    if constexpr (Z) {
        if (y[index] == 0.0f || y[index - 1] == 0.0f)
            return 0.0f;
    }
    // A segment narrower than float epsilon times x1 counts as a jump and takes the right value,
    // which avoids dividing by a near-zero width.
    if (x1 - x0 > 1.1920928955078125e-07 * x1)
        return static_cast<float>(((x1 - t) * y[index - 1] + (t - x0) * y[index]) / (x1 - x0));
    return y[index];
}

template class ParameterHandler<false>;
template class ParameterHandler<true>;
