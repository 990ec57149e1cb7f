#pragma once

// The run's set of typed break-point functions (transpositions, dilation,
// window lengths), with their defaults, extreme values over a time window,
// and pools reserved ahead so that the interface's setters, which run on the
// audio thread, refill a function without allocating.

#include <algorithm>

#include "grelm/BPF.h"
#include "grelm/CodeNames.h"
#include "grelm/QVXError.h"

enum BPTypeE : int {
    BP_TRANSPOSITION = 0,
    BP_TRANSPOSITION_NC = 1,
    BP_TRANSPOSITION_KE = 2,
    BP_DILATION = 3,
    // Despite their names, 4 and 5 are the window lengths (seconds) of input
    // tracks 0 and 1.
    BP_ANALYSIS_WINDOW = 4,
    BP_SYNTHESIS_WINDOW = 5,
    BP_TYPE6 = 6,
    BP_NUM_TYPES = 7,
};

class BreakPointDesc {
public:
    explicit BreakPointDesc(grelm::allocator::aligned_allocator<BPF::Point_t> const& alloc = {});
    BreakPointDesc(BreakPointDesc const&) = delete;
    BreakPointDesc& operator=(BreakPointDesc const&) = delete;
    ~BreakPointDesc();

    // Grows every typed function's pool until it holds n nodes.
    void reserve(int n);
    // Empties the function of that type and gives it the single point (0, value).
    void initBP(BPTypeE type, double value);
    void initBPdefaults();

    double readBPminval(BPTypeE type) const;
    double readBPmaxval(BPTypeE type) const;
    template <class OP>
    double readBPminval(BPTypeE type1, BPTypeE type2, OP const& op) const;
    template <class OP>
    double readBPmaxval(BPTypeE type1, BPTypeE type2, OP const& op) const;
    // The lowest value over the stretch that reaches from t (forwards or
    // backwards) by the largest value met so far divided by rate.
    double readBPMinSegLen(BPTypeE type, double t, double rate, bool forward) const;

    BPF& operator[](BPTypeE type) { return mBPF[type]; }
    BPF const& operator[](BPTypeE type) const { return mBPF[type]; }

    BPF mTmpBPF;
    BPF mTmpBPF2;
    double mStartTime;
    double mEndTime;
    BPF mBPF[BP_NUM_TYPES];

private:
    template <class Pick>
    double readExtreme(BPTypeE type, char const* place, Pick pick) const;
    template <class OP, class Pick>
    double readExtreme2(BPTypeE type1, BPTypeE type2, OP const& op, char const* place, Pick pick) const;
};

void Print_Transposition_Params(TranspositionModeE mode, BreakPointDesc* desc);

template <class OP, class Pick>
double BreakPointDesc::readExtreme2(BPTypeE type1, BPTypeE type2, OP const& op, char const* place, Pick pick) const
{
    BPF const& f1 = mBPF[type1];
    BPF const& f2 = mBPF[type2];
    if (f1.empty())
        throw qvx_2_99_94::InternalError(place, "called for empty BPF type1", -1);
    if (f2.empty())
        throw qvx_2_99_94::InternalError(place, "called for empty BPF type2", -1);
    // A function's value at one of its own point times: the extreme of its two sides.
    auto atPoint = [&](BPF const& f, double t) { return pick(f(t, true), f(t, false)); };
    double result = pick(op(f1(mStartTime, true), f2(mStartTime, true)), op(f1(mEndTime, true), f2(mEndTime, true)));
    for (BPF::Point_t const& p : f1)
        if (p.time >= mStartTime && p.time < mEndTime)
            result = pick(result, static_cast<double>(op(p.value, atPoint(f2, p.time))));
    for (BPF::Point_t const& p : f2)
        if (p.time >= mStartTime && p.time < mEndTime)
            result = pick(result, static_cast<double>(op(atPoint(f1, p.time), p.value)));
    return result;
}

template <class OP>
double BreakPointDesc::readBPminval(BPTypeE type1, BPTypeE type2, OP const& op) const
{
    return readExtreme2(type1, type2, op, "readBPminval(BPTypeE type1, BPTypeE type2, const OP& op)::",
                        [](double a, double b) { return std::min(a, b); });
}

template <class OP>
double BreakPointDesc::readBPmaxval(BPTypeE type1, BPTypeE type2, OP const& op) const
{
    return readExtreme2(type1, type2, op, "readBPmaxval(BPTypeE type1, BPTypeE type2, const OP& op)::",
                        [](double a, double b) { return std::max(a, b); });
}
