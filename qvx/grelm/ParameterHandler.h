#pragma once

// One numeric setting of a module that may be a constant, a real-time slot
// ("@n@", written by the interface's setters on another thread) or a
// break-point file, turned into a value at any analysis time. The zero-aware
// form yields 0 inside any segment with a zero end (curves where 0 means off).

#include <string>

#include "grelm/BreakPointLib.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/VectorRange.h"

// The highest real-time slot a text may name: a slot sizes the run's array
// of real-time values.
inline constexpr int kMaxParameterSlot = 65535;

// The slot number at p (blanks before it skipped), as atoi reads it; p moves
// past its digits. A number beyond kMaxParameterSlot is refused with
// ParameterError naming text.
int readParameterSlot(char const*& p, std::string const& text);

template <bool ZeroAware>
class ParameterHandler {
public:
    using Local = grelm::Container::GrelmVectorDC<double>;

    ParameterHandler();
    ParameterHandler(ParameterHandler const&) = delete;
    ParameterHandler& operator=(ParameterHandler const&) = delete;
    ~ParameterHandler();

    // Interprets mText; true when a source is set.
    bool init_nosc_from_local(Local& local, int column, float value);
    // As above; an empty text on a fresh handler makes value the constant.
    bool init_from_local(Local& local, int column, float value);
    // The value at time t (seconds).
    float operator()(double t, Local const& local) const;

    BreakPoint* mRecord = nullptr;
    grelm::Container::VectorRange<float> mTimes{nullptr, 0};
    grelm::Container::VectorRange<float> mValues{nullptr, 0};
    std::string mText;
    int mSlot = -1;
    float mConstant = 0.0f;
    bool mValid = false;
    std::string mMessage;
    mutable int mIndex = 0;
    mutable double mLastTime = -4.611686018427388e18;

private:
    void setSlot(Local& local, float value);
    void loadFile(int column);
};

extern template class ParameterHandler<false>;
extern template class ParameterHandler<true>;
